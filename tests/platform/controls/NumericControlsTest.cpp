/*
 * Tests the models behind number boxes, a strip of labelled number rows, a progress bar and a
 * colour button's bevelled frame, each driven through its setters and then read back.
 * SgNumSpinModel keeps a value in the stored unit and shows it as text in the shown unit. Typed
 * text becomes the value only when Take or Step(0) runs, and only Step or Take fire the change and
 * refusal callbacks. SgVectorFieldModel holds one SgNumSpinModel per row, fills rows from
 * SetVector and tells subscribers of each number the user takes. Each test builds fresh models, so
 * no state passes between cases.
 */
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls/SgColorButtonModel.h"
#include "platform/controls/SgNumSpinModel.h"
#include "platform/controls/SgProgressModel.h"
#include "platform/controls/SgVectorFieldModel.h"
#include "platform/SgDiagHandler.h"

namespace {

// One formatting case: decimals of -1 asks for no fixed count, and trim, though an int, is read as
// a flag.
struct FormatCase {
    int decimals;
    int trim;
    double value;
    const char *text;
};

// A case names itself: printed as raw bytes, its padding would put stray
// memory into the test's name, a different name on each run.
void PrintTo(const FormatCase &c, std::ostream *out)
{
    *out << c.value << " with " << c.decimals << " decimals" << (c.trim ? ", trimmed" : "");
}

class SpinFormatTest : public testing::TestWithParam<FormatCase> {};

// Decimals and trimming are set before SetPos, so the text read afterwards is formatted with both.
TEST_P(SpinFormatTest, ShowsTheValueWithItsDecimals)
{
    const FormatCase &c = GetParam();
    SgNumSpinModel spin;
    spin.SetDecimalPlaces(c.decimals);
    spin.SetTrimTrailingZeros(c.trim);
    spin.SetPos(c.value);
    EXPECT_EQ(spin.GetText(), c.text);
}

// Worked example: 2 decimals with trimming turns 2.0 into "2", and without trimming into "2.00".
// With 3 decimals, -1e-4 rounds to a negative zero, which is shown as "0.000" and not with a sign,
// while -6e-4 rounds to -0.001 and keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpinFormatTest,
    testing::Values(FormatCase{2, 1, 1.5, "1.5"}, FormatCase{2, 1, 2.0, "2"}, FormatCase{2, 0, 1.5, "1.50"},
                    FormatCase{2, 0, 2.0, "2.00"}, FormatCase{-1, 1, 0.125, "0.125"},
                    // A value whose %g form has an exponent keeps it, with the decimals.
                    FormatCase{3, 0, 1.5e-7, "1.500e-07"}, FormatCase{3, 1, 1.5e-7, "1.5e-07"},
                    FormatCase{2, 1, 2e20, "2e+20"}, FormatCase{2, 1, -0.25, "-0.25"},
                    // A value that rounds to zero shows as zero, never as "-0.000".
                    FormatCase{3, 0, -0.0, "0.000"}, FormatCase{3, 0, -1e-4, "0.000"},
                    FormatCase{3, 1, -1e-4, "0"}, FormatCase{3, 0, -6e-4, "-0.001"},
                    FormatCase{0, 0, -0.4, "0"}, FormatCase{-1, 1, -0.0, "0"}));

// The same through a format string of the host's.
TEST(SgNumSpinModelTest, AFormatStringShowsAValueThatRoundsToZeroAsZero)
{
    // Each case gives a format string, the value set, and the text the box must show.
    const struct {
        const char *format;
        double value;
        const char *text;
    } cases[] = {{"%.3f", -0.0, "0.000"}, {"%.3f", -2e-16, "0.000"}, {"%.3f mm", -1e-4, "0.000 mm"},
                 {"%.1f%%", -0.01, "0.0%"}, {"%.3f", -0.002, "-0.002"}, {"%g", -0.0, "0"}};
    // A new box for each case keeps one format from leaking into the next.
    for (const auto &c : cases) {
        SgNumSpinModel spin;
        ASSERT_TRUE(spin.SetFormatString(c.format)) << c.format;
        spin.SetPos(c.value);
        EXPECT_EQ(spin.GetText(), c.text) << c.format << " of " << c.value;
    }
}

// Steps are |max - min| / delta, capped at 32767. For example, 1 / 0.00001 = 100000 is cut to
// 32767, and 10 / 0.5 = 20 whichever end comes first.
TEST(SgNumSpinModelTest, StepsAreTheRangeOverTheDeltaAtMost32767)
{
    SgNumSpinModel spin;
    // A box never given a range reports 100000 steps, above the cap that SetRangeAndDelta applies.
    EXPECT_EQ(spin.GetSteps(), 100000);
    spin.SetRangeAndDelta(0.0, 1.0, 0.00001);
    EXPECT_EQ(spin.GetSteps(), 32767);
    spin.SetRangeAndDelta(0.0, 10.0, 0.5);
    EXPECT_EQ(spin.GetSteps(), 20);
    spin.SetRangeAndDelta(10.0, 0.0, 0.5);
    EXPECT_EQ(spin.GetSteps(), 20);
    // A delta of 0 keeps the steps there were.
    spin.SetRangeAndDelta(0.0, 1.0, 0.0);
    EXPECT_EQ(spin.GetSteps(), 20);
}

// The whole-number position counts deltas from the low end, clamped to 0 .. steps.
TEST(SgNumSpinModelTest, SpinPositionFollowsTheValueInTheRange)
{
    SgNumSpinModel spin;
    spin.SetRangeAndDelta(0.0, 10.0, 0.5);
    spin.SetPos(2.5);
    // (2.5 - 0) / 0.5 = 5.
    EXPECT_EQ(spin.GetIntPos(), 5);
    spin.SetPos(-3.0);
    EXPECT_EQ(spin.GetIntPos(), 0);
    spin.SetPos(30.0);
    // 30 lies past the top, so the position is the step count, 20.
    EXPECT_EQ(spin.GetIntPos(), 20);
}

// One arrow-click case: wrapping on or off, the starting value, signed clicks, and the value
// expected after them.
struct StepCase {
    bool wrap;
    double start;
    int clicks;
    double expected;
};

void PrintTo(const StepCase &c, std::ostream *out)
{
    *out << c.clicks << " from " << c.start << (c.wrap ? ", wrapping" : "");
}

class SpinStepTest : public testing::TestWithParam<StepCase> {};

// The range is 0 .. 10 in steps of 1, so each click moves by 1.0.
TEST_P(SpinStepTest, AnArrowClickStopsOrWrapsAtTheEnds)
{
    const StepCase &c = GetParam();
    SgNumSpinModel spin;
    spin.SetRangeAndDelta(0.0, 10.0, 1.0);
    spin.SetWrap(c.wrap);
    spin.SetPos(c.start);
    spin.Step(c.clicks);
    EXPECT_DOUBLE_EQ(spin.GetPos(), c.expected);
}

// With wrapping, -1 from 0 lands on 10 and +1 from 10 lands on 0. Without wrapping, both stay at
// the end.
INSTANTIATE_TEST_SUITE_P(Cases, SpinStepTest,
                         testing::Values(StepCase{false, 0.0, -1, 0.0}, StepCase{true, 0.0, -1, 10.0},
                                         StepCase{false, 10.0, 1, 10.0}, StepCase{true, 10.0, 1, 0.0},
                                         StepCase{false, 4.0, 1, 5.0}, StepCase{true, 4.0, -1, 3.0},
                                         // Within rounding of the end is no step past it.
                                         StepCase{true, 1.0 - 1e-12, -1, 0.0}));

// The range is in stored units (radians), but the delta of 90 is in shown units (degrees). So one
// click from 0 adds 90 degrees, about pi/2 radians. The default trimming turns "90.0" into "90".
TEST(SgNumSpinModelTest, TheDeltaIsInTheShownUnit)
{
    SgNumSpinModel spin;
    spin.SetRangeAndDelta(-10.0, 10.0, 90.0);
    spin.SetUnitFactor(SgVectorFieldModel::kDegreesPerRadian);
    spin.SetDecimalPlaces(1);
    spin.SetPos(0.0);
    spin.Step(1);
    EXPECT_NEAR(spin.GetPos(), M_PI / 2, 1e-3);
    EXPECT_EQ(spin.GetText(), "90");
}

// SetText alone fires nothing. Step(0) takes the typed text, rounds it to the decimals and fires
// only the after-change callback. A real step, Step(1), fires both callbacks.
TEST(SgNumSpinModelTest, TypedTextIsTakenAndFormattedAgainWithTheAfterCallback)
{
    SgNumSpinModel spin;
    spin.SetDecimalPlaces(2);
    int before = 0;
    int after = 0;
    spin.SetBeforeChange([&](SgNumSpinModel *) { ++before; });
    spin.SetAfterChange([&](SgNumSpinModel *) { ++after; });
    spin.SetText("3.14159");
    spin.Step(0);
    EXPECT_EQ(spin.GetText(), "3.14");
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
    spin.Step(1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 2);
}

// A refused format leaves the last accepted one in place and reports through the diagnostics that
// SgDiagCapture counts. "%%" is a literal percent sign and is accepted, but a lone "%" is refused,
// as are extra conversions and huge widths or precisions. Passing nullptr goes back to plain
// formatting, which shows 2.0 as "2".
TEST(SgNumSpinModelTest, AFormatStringShowsTheValueAndOneWithOtherConversionsIsRefused)
{
    SgDiagCapture capture;
    SgNumSpinModel spin;
    ASSERT_TRUE(spin.SetFormatString("%.3f mm"));
    spin.SetPos(2.0);
    EXPECT_EQ(spin.GetText(), "2.000 mm");
    for (const char *bad : {"%s", "%d", "%.3f %.3f", "%n", "%*f", "100%", "%.999f", "%1000000f"}) {
        EXPECT_FALSE(spin.SetFormatString(bad)) << bad;
        EXPECT_EQ(spin.GetFormatString(), "%.3f mm");
    }
    EXPECT_GT(capture.Count(), 0);
    EXPECT_TRUE(spin.SetFormatString("%.1f%%"));
    spin.SetPos(50.0);
    EXPECT_EQ(spin.GetText(), "50.0%");
    EXPECT_TRUE(spin.SetFormatString(nullptr));
    spin.SetPos(2.0);
    EXPECT_EQ(spin.GetText(), "2");
}

// The text is "0." followed by kMaxDecimals digits, so a decimal count of a million is cut down to
// that limit.
TEST(SgNumSpinModelTest, DecimalsBeyondWhatADoubleHoldsAreCut)
{
    SgNumSpinModel spin;
    spin.SetDecimalPlaces(1000000);
    spin.SetTrimTrailingZeros(0);
    spin.SetPos(0.5);
    EXPECT_EQ(spin.GetText().size(), 2u + SgNumSpinModel::kMaxDecimals);
}

// A factor of 0 is refused and 1.0 is kept, so the stored and shown values stay equal.
TEST(SgNumSpinModelTest, AZeroUnitFactorIsRefused)
{
    SgDiagCapture capture;
    SgNumSpinModel spin;
    spin.SetUnitFactor(0.0);
    EXPECT_EQ(spin.GetUnitFactor(), 1.0);
    spin.SetPos(3.0);
    EXPECT_EQ(spin.GetPos(), 3.0);
}

// Only the fourth row converts between radians and degrees: pi/2 shows as "90.000", while row 2
// shows 1 as "1.000". The strip's rows show three decimals. GetVector returns the row count and
// gives back radians.
TEST(SgVectorFieldModelTest, TheFourthRowShowsDegreesOfAnAngleKeptInRadians)
{
    const char *names[] = {"X", "Y", "Z", "Angle"};
    SgVectorFieldModel panel(4, names);
    const double values[] = {0.0, 0.0, 1.0, M_PI / 2};
    panel.SetVector(values, 4, 0);
    EXPECT_EQ(panel.GetNumSpin(3)->GetText(), "90.000");
    EXPECT_EQ(panel.GetNumSpin(2)->GetText(), "1.000");
    double back[4] = {};
    EXPECT_EQ(panel.GetVector(back), 4);
    EXPECT_NEAR(back[3], M_PI / 2, 1e-4);
}

// A new strip shows its first three rows. SetVector(values, 2, 1) fills rows 1 and 2 with 7 and 8.
TEST(SgVectorFieldModelTest, RowsStartWithThreeShownAndSetVectorShowsItsRowsOnly)
{
    const char *names[] = {"A", "B", "C", "D", "E"};
    SgVectorFieldModel panel(5, names);
    std::vector<bool> shown;
    for (int i = 0; i < 5; ++i)
        shown.push_back(panel.GetRow(i)->shown);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false}));
    const double values[] = {7.0, 8.0};
    panel.SetVector(values, 2, 1);
    shown.clear();
    for (int i = 0; i < 5; ++i)
        shown.push_back(panel.GetRow(i)->shown);
    // Rows before `first` keep what they were; rows after the values hide.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(panel.GetNumSpin(1)->GetText(), "7.000");
    EXPECT_EQ(panel.GetNumSpin(2)->GetText(), "8.000");
}

// Rows are laid out left to right: each row's label starts where the previous row's edit box ends,
// and each edit box is 90 wide with its spin box right after it. The expected left edges grow by
// 12 for each character of the name: one character for "X", three for "Yaw".
TEST(SgVectorFieldModelTest, RowsLieSideBySideWithRoomForTheirNames)
{
    const char *names[] = {"X", "Yaw"};
    SgVectorFieldModel panel(2, names);
    const SgVectorFieldModel::Row &x = *panel.GetRow(0);
    const SgVectorFieldModel::Row &yaw = *panel.GetRow(1);
    EXPECT_EQ(x.edit.left, 100 + 12 + 2);
    EXPECT_EQ(x.edit.right, x.edit.left + 90);
    EXPECT_EQ(x.spinBox.left, x.edit.right);
    EXPECT_EQ(yaw.label.left, x.edit.right);
    EXPECT_EQ(yaw.edit.left, x.edit.right + 10 + 3 * 12 + 2);
}

// The strip's keeper and any panel beside it hear each number the user
// takes, in any row, each until its token goes.
TEST(SgVectorFieldModelTest, EveryListenerHearsANumberTakenInAnyRowUntilItsTokenGoes)
{
    // Four rows, so row 3 is the angle row shown in degrees.
    const char *names[] = {"X", "Y", "Z", "Angle"};
    SgVectorFieldModel panel(4, names);
    std::vector<int> first, second;
    // Each SubscribeTaken returns a token; the listener stays subscribed while its token holds it.
    SgSubscription a = panel.SubscribeTaken([&](int row) { first.push_back(row); });
    SgSubscription b = panel.SubscribeTaken([&](int row) { second.push_back(row); });
    panel.GetNumSpin(0)->SetText("2.5");
    // Typed text reaches listeners only when it is taken, here by Step(0). An arrow click on row 3
    // also counts as a taken number.
    panel.GetNumSpin(0)->Step(0);
    panel.GetNumSpin(3)->Step(1);
    EXPECT_EQ(first, (std::vector<int>{0, 3}));
    EXPECT_EQ(second, (std::vector<int>{0, 3}));
    EXPECT_EQ(panel.GetRow(0)->spin.GetPos(), 2.5);
    // After Reset, listener a hears nothing more, while b still does.
    a.Reset();
    panel.GetNumSpin(1)->Step(-1);
    EXPECT_EQ(first, (std::vector<int>{0, 3})) << "a listener whose token went";
    EXPECT_EQ(second, (std::vector<int>{0, 3, 1}));
    // Values the keeper shows are no numbers the user took.
    const double values[] = {1.0, 2.0};
    // Values set by the program are not reported to listeners, so b still holds three entries.
    panel.SetVector(values, 2, 0);
    EXPECT_EQ(second.size(), 3u);
}

// With null names the strip still builds three rows. Five values starting at row 1 fill only rows
// 1 and 2, so row 2 shows "2.000", and the rest are cut with a diagnostic.
TEST(SgVectorFieldModelTest, VectorsThatDoNotFitAreCutWithAMessage)
{
    SgDiagCapture capture;
    SgVectorFieldModel panel(3, nullptr);
    const double values[] = {1, 2, 3, 4, 5};
    panel.SetVector(values, 5, 1);
    EXPECT_EQ(panel.GetNumSpin(2)->GetText(), "2.000");
    EXPECT_GT(capture.Count(), 0);
    // A null array and a negative first row change nothing, so row 0 keeps its initial "0.000". An
    // index past the rows returns nullptr.
    panel.SetVector(nullptr, 2, 0);
    panel.SetVector(values, 1, -1);
    EXPECT_EQ(panel.GetNumSpin(0)->GetText(), "0.000");
    EXPECT_EQ(panel.GetNumSpin(7), nullptr);
}

// The position is progress times 1000, clamped to 0 .. 1000: 0.5 gives 500, 2.0 gives 1000, and
// NaN gives 0. Abort only raises the flag that IsAborted reads.
TEST(SgProgressModelTest, TheBarHasAThousandSteps)
{
    SgProgressModel progress;
    progress.SetProgress(0.5);
    EXPECT_EQ(progress.GetPosition(), 500);
    progress.SetProgress(2.0);
    EXPECT_EQ(progress.GetPosition(), 1000);
    progress.SetProgress(std::nan(""));
    EXPECT_EQ(progress.GetPosition(), 0);
    EXPECT_FALSE(progress.IsAborted());
    progress.Abort();
    EXPECT_TRUE(progress.IsAborted());
}

} // namespace

namespace {

using Rgb = SgColorButtonModel::Rgb;

// A one-ring bevel uses the light and dark colours as given: white at the top left, grey at the
// bottom right.
TEST(SgColorButtonModelTest, ARaisedFrameOfOneRingIsWhiteOverGrey)
{
    SgColorButtonModel button;
    button.Attach({0, 0, 255}, {255, 255, 255}, {128, 128, 128}, 1);
    const auto rings = button.BevelRings();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].topLeft, (Rgb{255, 255, 255}));
    EXPECT_EQ(rings[0].bottomRight, (Rgb{128, 128, 128}));
}

// Worked from the formula above: ring 1's light is 63 / 2 - 64 = -33, which is 223 mod 256, and
// ring 2's is 21 - 64 = -43, which is 213. Ring 0's dark is 255 / 2 = 127 and ring 2's is 255 / 4
// = 63. So ring 0 gets 127, not the 128 passed in.
TEST(SgColorButtonModelTest, DeeperFramesShadeEachRingAndASunkenOneEndsNearBlack)
{
    SgColorButtonModel button;
    button.Attach({0, 0, 255}, {255, 255, 255}, {128, 128, 128}, 3);
    auto rings = button.BevelRings();
    ASSERT_EQ(rings.size(), 3u);
    // Light (63 / (i + 1) - 64) mod 256, dark 255 / (i + 2).
    EXPECT_EQ(rings[0].topLeft, (Rgb{255, 255, 255}));
    EXPECT_EQ(rings[1].topLeft, (Rgb{223, 223, 223}));
    EXPECT_EQ(rings[2].topLeft, (Rgb{213, 213, 213}));
    EXPECT_EQ(rings[0].bottomRight, (Rgb{127, 127, 127}));
    EXPECT_EQ(rings[2].bottomRight, (Rgb{63, 63, 63}));
    // A negative depth, passed as its unsigned bit pattern, asks for a sunken frame of the same
    // number of rings, with the dark shade on top.
    button.Attach({0, 0, 255}, {255, 255, 255}, {128, 128, 128}, static_cast<unsigned>(-3));
    rings = button.BevelRings();
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[0].topLeft, (Rgb{127, 127, 127})) << "sunken: the dark edges on top";
    EXPECT_EQ(rings[0].bottomRight, (Rgb{255, 255, 255}));
    EXPECT_EQ(rings[2].bottomRight, (Rgb{1, 1, 1}));
}

// A depth of 0x80000000 is capped at 64 rings. GetBGColor reads back the colour that SetBGColor
// set.
TEST(SgColorButtonModelTest, AHugeBevelDrawsABoundedFrame)
{
    SgColorButtonModel button;
    button.Attach({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0x80000000u);
    EXPECT_LE(button.BevelRings().size(), 64u);
    EXPECT_TRUE(button.SetBGColor({1, 2, 3}, true));
    EXPECT_FALSE(button.SetFGColor({1, 2, 3}, false));
    EXPECT_EQ(button.GetBGColor(), (Rgb{1, 2, 3}));
}

} // namespace

// What the user types into a number box of 0 .. 255: a number is kept, one
// out of range is clamped and shown clamped, anything else is refused with a
// message naming the range and the last good value comes back.
TEST(SgNumSpinModelTest, TypedTextIsKeptClampedOrRefusedWithTheRange)
{
    // Each case gives the text typed, what Take must report, and the text shown afterwards.
    const struct {
        const char *typed;
        SgNumSpinModel::Taken taken;
        const char *shown;
    } cases[] = {
        {"12", SgNumSpinModel::Taken::kKept, "12"},        {" 7 ", SgNumSpinModel::Taken::kKept, "7"},
        {"300", SgNumSpinModel::Taken::kClamped, "255"},   {"-5", SgNumSpinModel::Taken::kClamped, "0"},
        {"abc", SgNumSpinModel::Taken::kRefused, "40"},    {"", SgNumSpinModel::Taken::kRefused, "40"},
        {"12abc", SgNumSpinModel::Taken::kRefused, "40"},  {"0x10", SgNumSpinModel::Taken::kRefused, "40"},
        {"nan", SgNumSpinModel::Taken::kRefused, "40"},    {"inf", SgNumSpinModel::Taken::kRefused, "40"},
        {"1e400", SgNumSpinModel::Taken::kRefused, "40"},
    };
    // Each case starts from a fresh 0 .. 255 box holding 40, so a refusal can be seen by 40 coming
    // back.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        SgNumSpinModel spin;
        spin.SetRangeAndDelta(0, 255, 1);
        spin.SetPos(40);
        std::vector<std::string> messages;
        spin.SetRefused([&](SgNumSpinModel *, const std::string &message) { messages.push_back(message); });
        int after = 0;
        spin.SetAfterChange([&](SgNumSpinModel *s) {
            ++after;
            // The after-change callback can ask WasRefused to tell a refusal from a kept or
            // clamped number.
            EXPECT_EQ(s->WasRefused(), c.taken == SgNumSpinModel::Taken::kRefused);
        });
        spin.SetText(c.typed);
        // Surrounding spaces are trimmed, so " 7 " is kept. Trailing letters, hex, "nan", "inf"
        // and "1e400" (which overflows a double) are refused.
        EXPECT_EQ(spin.Take(), c.taken);
        EXPECT_EQ(spin.GetText(), c.shown);
        if (c.taken == SgNumSpinModel::Taken::kRefused) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "Please enter a number from 0 to 255.");
            EXPECT_EQ(spin.GetPos(), 40.0);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        spin.SetText(c.typed);
        // Typing the same text again and taking it with Step(0) raises the after-change count to
        // only 1 in all.
        spin.Step(0);
        EXPECT_EQ(after, 1) << "Enter reports once, refused or not";
    }
}

// The range is named in the shown unit, and the format's own words around
// the number are part of what the box shows, not a refusal.
TEST(SgNumSpinModelTest, RefusalNamesTheRangeInTheShownUnitAndAcceptsTheFormatsWords)
{
    // The range is stored in radians, but the refusal names it in degrees with no decimals: -pi ..
    // pi becomes -180 .. 180.
    SgNumSpinModel spin;
    spin.SetUnitFactor(SgVectorFieldModel::kDegreesPerRadian);
    spin.SetRangeAndDelta(-M_PI, M_PI, 1);
    spin.SetDecimalPlaces(0);
    std::string message;
    spin.SetRefused([&](SgNumSpinModel *, const std::string &text) { message = text; });
    spin.SetText("x");
    EXPECT_EQ(spin.Take(), SgNumSpinModel::Taken::kRefused);
    EXPECT_EQ(message, "Please enter a number from -180 to 180.");

    // The format's own words are part of valid input: "4.5 mm" is kept, but "4.5 cm" is refused
    // and "4.5 mm" is shown again.
    SgNumSpinModel mm;
    ASSERT_TRUE(mm.SetFormatString("%.1f mm"));
    mm.SetRangeAndDelta(0, 10, 1);
    mm.SetPos(2);
    mm.SetRefused([](SgNumSpinModel *, const std::string &) {});
    mm.SetText(mm.GetText());
    EXPECT_EQ(mm.Take(), SgNumSpinModel::Taken::kKept);
    mm.SetText("4.5 mm");
    EXPECT_EQ(mm.Take(), SgNumSpinModel::Taken::kKept);
    EXPECT_EQ(mm.GetText(), "4.5 mm");
    mm.SetText("4.5 cm");
    EXPECT_EQ(mm.Take(), SgNumSpinModel::Taken::kRefused);
    EXPECT_EQ(mm.GetText(), "4.5 mm");
}

// A typed number outside the range is clamped visibly, and a box that asks
// hears it with the range and what was taken (the dialogs' number boxes say
// it as they say a refusal); numbers within the range and arrow clicks
// past an end are no such news.
TEST(SgNumSpinModelTest, AClampedTextIsToldWithTheRangeAndWhatWasTaken)
{
    // Each case gives the typed text, or null for an up-arrow click, and the expected clamp
    // message, or "" for none.
    const struct {
        const char *typed;   // null: an arrow click up
        const char *message; // "" for none
    } cases[] = {
        {"1e308", "Please enter a number from -12 to 12: 1e308 was taken as 12."},
        {"-300", "Please enter a number from -12 to 12: -300 was taken as -12."},
        {" 5 ", ""},
        {"abc", ""},
        {nullptr, ""},
    };
    // The box runs from -12 to 12 and starts at 11.5, so one click up stops at 12 without a
    // message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "arrow");
        SgNumSpinModel spin;
        spin.SetRangeAndDelta(-12, 12, 1);
        spin.SetPos(11.5);
        spin.SetRefused([](SgNumSpinModel *, const std::string &) {});
        std::vector<std::string> told;
        // Only typed numbers outside the range reach this callback. "abc" goes to the refusal
        // callback instead.
        spin.SetClamped([&](SgNumSpinModel *, const std::string &message) { told.push_back(message); });
        if (c.typed) {
            spin.SetText(c.typed);
            spin.Step(0);
        } else {
            spin.Step(1);
        }
        EXPECT_EQ(told, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// The strip shows three decimals of numbers it keeps whole: a row the user
// did not type in, or took without a change, gives back every digit it was
// given, however far outside the arrows' range; a row typed in gives what
// was typed.
TEST(SgVectorFieldModelTest, ARowNotTypedInKeepsEveryDigitOfItsValue)
{
    // The strip shows three decimals, but it keeps the full value until new digits are typed.
    const char *names[] = {"X", "Y", "Z", "Angle"};
    struct Case {
        const char *what;
        int row;
        const char *typed;  // null: Enter on the text as shown
        double expected[4];
    };
    // 5000.123456789 lies outside the arrows' range, yet pressing Enter on it leaves it unchanged,
    // just as it does for the rows inside the range.
    const double given[4] = {-3.14159265, 0.27182818, 5000.123456789, 0.123456789};
    const Case cases[] = {
        {"Z typed", 2, "1", {-3.14159265, 0.27182818, 1.0, 0.123456789}},
        {"Enter on X unchanged", 0, nullptr, {-3.14159265, 0.27182818, 5000.123456789, 0.123456789}},
        {"X typed as it is shown", 0, "-3.142", {-3.14159265, 0.27182818, 5000.123456789, 0.123456789}},
        {"Enter on a number beyond the arrows' range", 2, nullptr,
         {-3.14159265, 0.27182818, 5000.123456789, 0.123456789}},
        {"Enter on the angle unchanged", 3, nullptr, {-3.14159265, 0.27182818, 5000.123456789, 0.123456789}},
        {"X typed with more digits than shown", 0, "2.718281828",
         {2.718281828, 0.27182818, 5000.123456789, 0.123456789}},
    };
    // Each case uses a fresh strip loaded with the same values, so cases do not affect each other.
    for (const Case &c : cases) {
        SgVectorFieldModel panel(4, names);
        panel.SetVector(given, 4, 0);
        SgNumSpinModel *spin = panel.GetNumSpin(c.row);
        if (c.typed)
            spin->SetText(c.typed);
        // Step(0) takes the row's text. If that text matches what is shown, for example "-3.142",
        // the stored value keeps all its digits.
        spin->Step(0);
        double back[4] = {};
        panel.GetVector(back);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(back[i], c.expected[i]) << c.what << ", row " << i;
        // Showing the numbers again (the view does after each change) keeps them.
        panel.GetNumSpin(0)->SetPos(panel.GetNumSpin(0)->GetPos());
        panel.GetVector(back);
        EXPECT_EQ(back[0], c.expected[0]) << c.what << ", shown again";
    }
}
