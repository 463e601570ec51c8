/*
 * Tests the diagnostic layer. SgDiagWarning, SgDiagError and SgDiagInfo take printf-style formats
 * for developers, while SgDiagTellUser carries a plain text, a level and an optional caption meant
 * for the user. By default developer texts go to standard error and user texts to the installed
 * notifier. A handler set with SgDiagSetHandler, or a scoped SgDiagCapture, takes the diagnostics
 * instead, and a log hook sees every diagnostic whatever the handler. The tests also pin how
 * reports made from inside a handler, a hook or a notifier are routed without looping, that
 * captures nest, and that diagnostics from several threads are all kept.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Notifier.h"
#include "platform/SgDiagHandler.h"

namespace {

// Shows nothing; keeps what it was asked to show.
class RecordingNotifier : public Notifier {
public:
    // One recorded Message call, with every argument it was given.
    struct Shown {
        std::string text, caption;
        Buttons buttons;
        Icon icon;
    };
    // The member initialiser installs this notifier and keeps the one it replaced, which the
    // destructor puts back, so the replacement lasts exactly as long as the object.
    RecordingNotifier() : m_previous(SetNotifier(this)) {}
    ~RecordingNotifier() override { SetNotifier(m_previous); }
    int Message(const std::string &text, const std::string &caption, Buttons buttons, Icon icon) override
    {
        m_shown.push_back({text, caption, buttons, icon});
        // Answers with the base class's DefaultAnswer for the button set instead of a fixed value.
        return DefaultAnswer(buttons);
    }
    std::vector<Shown> m_shown;

private:
    Notifier *m_previous;
};

// Installs a log hook for the test's span and removes it after.
class HookScope {
public:
    // SgDiagSetLogHook returns the hook it replaced; the destructor puts that one back, so scopes
    // can nest.
    explicit HookScope(SgDiagLogHook hook) : m_previous(SgDiagSetLogHook(std::move(hook))) {}
    ~HookScope() { SgDiagSetLogHook(std::move(m_previous)); }

private:
    SgDiagLogHook m_previous;
};

} // namespace

TEST(SgDiagnostics, TheDefaultPrintsADevelopersTextOnStandardErrorAsOneLine)
{
    testing::internal::CaptureStderr();
    // This format already ends in a newline and the expected output holds only one, while the next
    // call, whose format has none, gets one added.
    SgDiagWarning("Geometry", "%s: \"segments\" %d is below %d; %d is used\n", "SgBox", 0, 1, 1);
    SgDiagError("Fields", "no room for field %d", 33);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "SgBox: \"segments\" 0 is below 1; 1 is used\nno room for field 33\n")
        << "the final newline of a format is not doubled";
}

TEST(SgDiagnostics, TheDefaultShowsAUserTextThroughTheNotifier)
{
    RecordingNotifier notifier;
    testing::internal::CaptureStderr();
    // The level picks the icon: Error shows Error, Warning shows Warning, Info shows Information;
    // an omitted caption arrives empty, and the first text is shown with Ok buttons.
    SgDiagTellUser(SgDiagLevel::Error, "Reader", "File: a.kvrx Not a valid KVRX file!", "Warning");
    SgDiagTellUser(SgDiagLevel::Warning, "Reader", "Further messages are not shown");
    SgDiagTellUser(SgDiagLevel::Info, "Document", "Done");
    // Standard error must stay empty, since the user texts went to the recording notifier.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a user text goes to the notifier alone";

    ASSERT_EQ(notifier.m_shown.size(), 3u);
    EXPECT_EQ(notifier.m_shown[0].text, "File: a.kvrx Not a valid KVRX file!");
    EXPECT_EQ(notifier.m_shown[0].caption, "Warning");
    EXPECT_EQ(notifier.m_shown[0].buttons, Notifier::Buttons::Ok);
    EXPECT_EQ(notifier.m_shown[0].icon, Notifier::Icon::Error);
    EXPECT_EQ(notifier.m_shown[1].caption, "");
    EXPECT_EQ(notifier.m_shown[1].icon, Notifier::Icon::Warning);
    EXPECT_EQ(notifier.m_shown[2].icon, Notifier::Icon::Information);
}

TEST(SgDiagnostics, TheHeadlessNotifierPrintsAUserTextAsBefore)
{
    testing::internal::CaptureStderr();
    // With no notifier installed by the test, the headless one prints each user text on standard
    // error as caption, colon, text, or the text alone when there is no caption.
    SgDiagTellUser(SgDiagLevel::Error, "Document", "Cannot open 100%.kvrx", "Error");
    SgDiagTellUser(SgDiagLevel::Warning, "Document", "No caption");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Cannot open 100%.kvrx\nNo caption\n");
}

TEST(SgDiagnostics, ACaptureKeepsEveryDiagnosticAndPrintsNothing)
{
    RecordingNotifier notifier;
    testing::internal::CaptureStderr();
    std::vector<SgDiagnostic> kept;
    std::string text;
    {
        SgDiagCapture capture;
        SgDiagWarning("GLRenderAction", "SgFaceSet %s not drawn: %s", "broken", "no sizes");
        SgDiagError("BoundingBoxAction", "bad index");
        SgDiagInfo("GLExtensions", "%d texture units", 4);
        SgDiagTellUser(SgDiagLevel::Error, "Reader", "Not a valid file", "Error");
        // Copies are taken before Clear, which empties both the kept diagnostics and the text.
        kept = capture.GetDiagnostics();
        text = capture.GetText();
        EXPECT_EQ(capture.Count(), 4);
        EXPECT_EQ(capture.Count("Reader"), 1);
        EXPECT_EQ(capture.Count("Lisp"), 0);
        EXPECT_TRUE(capture.Contains("not drawn"));
        // A user text appears in the capture's text with its caption in front.
        EXPECT_TRUE(capture.Contains("Error: Not a valid"));
        EXPECT_FALSE(capture.Contains("GC FAIL"));
        capture.Clear();
        EXPECT_EQ(capture.Count(), 0);
        EXPECT_EQ(capture.GetText(), "");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(notifier.m_shown.empty()) << "the capture took the user text too";

    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].level, SgDiagLevel::Warning);
    EXPECT_EQ(kept[0].package, "GLRenderAction");
    EXPECT_EQ(kept[0].text, "SgFaceSet broken not drawn: no sizes");
    // forUser tells a developer diagnostic from a user text given through SgDiagTellUser.
    EXPECT_FALSE(kept[0].forUser);
    EXPECT_EQ(kept[1].level, SgDiagLevel::Error);
    EXPECT_EQ(kept[1].package, "BoundingBoxAction");
    EXPECT_EQ(kept[2].level, SgDiagLevel::Info);
    EXPECT_EQ(kept[3].package, "Reader");
    EXPECT_TRUE(kept[3].forUser);
    EXPECT_EQ(kept[3].caption, "Error");
    // GetText gives each diagnostic's line followed by a newline, in the order they came.
    EXPECT_EQ(text, "SgFaceSet broken not drawn: no sizes\nbad index\n4 texture units\nError: Not a valid file\n");

    // Gone with its scope: the default prints again.
    testing::internal::CaptureStderr();
    SgDiagWarning("Geometry", "after the capture");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after the capture\n");
}

TEST(SgDiagnostics, CapturesNestAndTheInnermostReceives)
{
    // Only the innermost live capture receives; the outer one gets just the warning made after the
    // inner one ends.
    SgDiagCapture outer;
    {
        SgDiagCapture inner;
        SgDiagWarning("A", "inner");
        EXPECT_EQ(inner.Count(), 1);
    }
    SgDiagWarning("A", "outer");
    ASSERT_EQ(outer.Count(), 1);
    EXPECT_EQ(outer.GetDiagnostics()[0].text, "outer");
}

// What an editor hears while it sets a value: the warnings and errors of
// its own thread, while every diagnostic still reaches the handler in place,
// which is back once the listener goes.
TEST(SgDiagnostics, WarningsHeardAreThoseOfTheThreadAndAllArePassedOn)
{
    SgDiagCapture outer;
    {
        // Only warnings and errors of the thread that made this listener are heard: the info and
        // the other thread's warning are not, yet all four still reach outer.
        SgDiagWarningsHeard heard;
        SgDiagInfo("A", "an info");
        SgDiagWarning("A", "first");
        std::thread([] { SgDiagWarning("B", "from elsewhere"); }).join();
        SgDiagError("A", "second");
        // Heard texts are joined with a semicolon and a space.
        EXPECT_EQ(heard.Joined(), "first; second");
        EXPECT_EQ(outer.Count(), 4) << outer.GetText();
    }
    SgDiagWarning("A", "after");
    EXPECT_EQ(outer.Count(), 5);
    // A listener that heard nothing joins to an empty string.
    SgDiagWarningsHeard quiet;
    EXPECT_EQ(quiet.Joined(), "");
}

TEST(SgDiagnostics, AnInstalledHandlerReplacesTheDefaultUntilRemoved)
{
    std::vector<std::string> seen;
    // SgDiagSetHandler returns the handler it replaced; passing nullptr restores printing to
    // standard error and hands back the installed handler.
    SgDiagHandler previous =
        SgDiagSetHandler([&seen](const SgDiagnostic &d) { seen.push_back(d.package + ": " + d.text); });
    testing::internal::CaptureStderr();
    SgDiagWarning("Settings", "cannot write %s", "/x");
    SgDiagHandler mine = SgDiagSetHandler(nullptr);
    SgDiagWarning("Settings", "back to the default");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "back to the default\n");
    EXPECT_EQ(seen, std::vector<std::string>{"Settings: cannot write /x"});
    EXPECT_TRUE(static_cast<bool>(mine)) << "the replaced handler is handed back";
    SgDiagSetHandler(std::move(previous));
}

TEST(SgDiagnostics, ASilencingHandlerSilences)
{
    // An empty handler swallows developer and user texts alike, so nothing is printed.
    SgDiagHandler previous = SgDiagSetHandler([](const SgDiagnostic &) {});
    testing::internal::CaptureStderr();
    SgDiagError("Geometry", "not shown");
    SgDiagTellUser(SgDiagLevel::Error, "Document", "not shown either");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    SgDiagSetHandler(std::move(previous));
}

TEST(SgDiagnostics, TheLogHookSeesEveryDiagnosticWhateverTheHandler)
{
    std::vector<std::string> logged;
    HookScope hook([&logged](const SgDiagnostic &d) {
        // Line() gives the text as printed, which for a user text has its caption in front, as the
        // last expected entry shows.
        logged.push_back(std::string(SgDiagLevelName(d.level)) + " " + d.package + " " + d.Line());
    });
    SgDiagCapture capture;
    SgDiagWarning("Geometry", "adjusted");
    SgDiagError("Pick", "refused");
    SgDiagInfo("GLExtensions", "noted");
    SgDiagTellUser(SgDiagLevel::Error, "Document", "Cannot open a.kvrx", "Error");
    const std::vector<std::string> expected = {"WARN Geometry adjusted", "ERROR Pick refused",
                                               "INFO GLExtensions noted", "ERROR Document Error: Cannot open a.kvrx"};
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(capture.Count(), 4) << "logging takes nothing from the handler";
}

TEST(SgDiagnostics, ADiagnosticReportedByTheLogHookReachesTheHandlerButNotTheHookAgain)
{
    int hookCalls = 0;
    // The hook reports a diagnostic of its own for each one it sees; the package check keeps it
    // from reporting about its own report.
    HookScope hook([&hookCalls](const SgDiagnostic &d) {
        ++hookCalls;
        if (d.package != "Log")
            SgDiagError("Log", "the log refused %s", d.package.c_str());
    });
    SgDiagCapture capture;
    SgDiagWarning("Geometry", "adjusted");
    // The hook ran once: its own report reached the handler but was not handed back to the hook.
    EXPECT_EQ(hookCalls, 1);
    ASSERT_EQ(capture.Count(), 2);
    // The hook's report is captured before the one that set it off, so the hook runs before the
    // handler is given the original.
    EXPECT_EQ(capture.GetText(), "the log refused Geometry\nadjusted\n");
}

TEST(SgDiagnostics, AHandlerThatReportsAgainHasThatOnePrintedOnStandardError)
{
    int calls = 0;
    // This handler reports again for each diagnostic; a report made from inside the handler is
    // printed on standard error instead of re-entering it.
    SgDiagHandler previous = SgDiagSetHandler([&calls](const SgDiagnostic &d) {
        ++calls;
        SgDiagError("Handler", "while handling \"%s\"", d.text.c_str());
    });
    testing::internal::CaptureStderr();
    SgDiagWarning("Geometry", "first");
    const std::string printed = testing::internal::GetCapturedStderr();
    SgDiagSetHandler(std::move(previous));
    EXPECT_EQ(calls, 1) << "the handler was called again from itself";
    // Only the nested report is printed, since the original went to the handler, which prints
    // nothing.
    EXPECT_EQ(printed, "while handling \"first\"\n");
}

TEST(SgDiagnostics, ANotifierThatReportsWhileShowingDoesNotLoop)
{
    // A notifier that reports a user text of its own for every text it shows.
    class ReportingNotifier : public Notifier {
    public:
        ReportingNotifier() : m_previous(SetNotifier(this)) {}
        ~ReportingNotifier() override { SetNotifier(m_previous); }
        int Message(const std::string &text, const std::string &, Buttons buttons, Icon) override
        {
            ++m_calls;
            // A user text reported from inside Message is printed on standard error as caption and
            // text instead of reaching the notifier again, so Message runs once.
            SgDiagTellUser(SgDiagLevel::Warning, "Notifier", "could not show \"" + text + "\"", "Notifier");
            return DefaultAnswer(buttons);
        }
        int m_calls = 0;

    private:
        Notifier *m_previous;
    } notifier;
    testing::internal::CaptureStderr();
    SgDiagTellUser(SgDiagLevel::Error, "Document", "Cannot open a.kvrx", "Error");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(notifier.m_calls, 1);
    EXPECT_EQ(printed, "Notifier: could not show \"Cannot open a.kvrx\"\n");
}

TEST(SgDiagnostics, LongTextsAndTextsWithPercentSignsArriveWhole)
{
    SgDiagCapture capture;
    // A 1000-character argument checks that a formatted text arrives whole, not cut short.
    const std::string longName(1000, 'x');
    SgDiagWarning("Texture", "the texture \"%s\" could not be read", longName.c_str());
    // The %s stays as it stands and no argument is read, since a user text is never used as a
    // format.
    SgDiagTellUser(SgDiagLevel::Error, "Document", "Cannot open 100%s.kvrx");
    const std::vector<SgDiagnostic> kept = capture.GetDiagnostics();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].text, "the texture \"" + longName + "\" could not be read");
    EXPECT_EQ(kept[1].text, "Cannot open 100%s.kvrx") << "a user text is never a format";
}

TEST(SgDiagnostics, DiagnosticsOfSeveralThreadsAreAllKept)
{
    SgDiagCapture capture;
    std::vector<std::thread> threads;
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    // Four threads send 200 warnings each at the same time, and the capture must keep all 800
    // under Threads.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                SgDiagWarning("Threads", "thread %d message %d", t, i);
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(capture.Count("Threads"), kThreads * kEach);
}

TEST(SgDiagnostics, LevelNamesMatchTheReportManagers)
{
    EXPECT_STREQ(SgDiagLevelName(SgDiagLevel::Info), "INFO");
    EXPECT_STREQ(SgDiagLevelName(SgDiagLevel::Warning), "WARN");
    EXPECT_STREQ(SgDiagLevelName(SgDiagLevel::Error), "ERROR");
}
