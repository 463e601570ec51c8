// A field's text set by a script (SetVal, SetFieldVal) is read by the rule
// a scene file's reader reads it by: what a file takes without a word, the
// channel takes to the same value; what a file's reader warns about, the
// channel refuses and changes nothing.
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgGenField.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgSwitch.h"
#include "engine/core/SgVecField.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "facade/SceneAccess.h"
#include "tests/facade/FacadeTestSupport.h"

using namespace facadetest;

namespace {

// One field of each kind a script may set by text, besides lists.
class FieldTextProbe : public SgNode {
    SG_CLASS_HEADER(FieldTextProbe, SgFieldMngr)
    FieldTextProbe()
    {
        AddField(m_int, "wholeNumber");
        AddField(m_ushort, "smallNumber");
        AddField(m_float, "floatNumber");
        AddField(m_double, "doubleNumber");
        AddField(m_vec2, "pair");
        AddField(m_vec2f, "floatPair");
        AddField(m_vec3, "place");
        AddField(m_vec3f, "floatPlace");
        AddField(m_vec4, "quad");
        AddField(m_color, "colour");
        AddField(m_rotation, "turn");
        AddField(m_string, "label");
        AddField(m_ints, "indices");
        AddField(m_places, "places");
        AddField(m_floats, "floats");
    }
    SgFInt m_int;
    SgFUShort m_ushort;
    SgFFloat m_float;
    SgFDouble m_double;
    SgFVec2 m_vec2;
    SgFVec2f m_vec2f;
    SgFVec3 m_vec3;
    SgFVec3f m_vec3f;
    SgFVec4 m_vec4;
    SgFColor m_color;
    SgFRotation m_rotation;
    SgFStr m_string;
    SgVFInt m_ints;
    SgVFVec3 m_places;
    SgVFFloat m_floats;

protected:
    ~FieldTextProbe() override = default;
};
SG_CLASS_SOURCE(FieldTextProbe, SgNode, SgFieldMngr, "FieldTextProbe")

struct TextCase {
    const char *field;
    const char *text;
};

// Every kind of field with the texts a user or another program writes:
// decimal and hexadecimal whole numbers, signs, exponents, fractions where
// whole numbers go, numbers past the field's range, words that are no
// numbers, lists with and without brackets.
const TextCase kCases[] = {
    {"wholeNumber", "7"},           {"wholeNumber", "-12"},        {"wholeNumber", "+5"},
    {"wholeNumber", "0x7fffffff"},  {"wholeNumber", "0X1f"},       {"wholeNumber", "-0x10"},
    {"wholeNumber", "0x80000000"},  {"wholeNumber", "0xffffffff"}, {"wholeNumber", "2147483647"},
    {"wholeNumber", "2147483648"},  {"wholeNumber", "-2147483648"}, {"wholeNumber", "1e3"},
    {"wholeNumber", "2.0"},         {"wholeNumber", "2.5"},        {"wholeNumber", "abc"},
    {"wholeNumber", "0x"},          {"wholeNumber", "0xg"},        {"wholeNumber", "nan"},
    {"wholeNumber", "inf"},         {"wholeNumber", "1e39"},       {"wholeNumber", "0x1p4"},
    {"wholeNumber", "010"},
    {"smallNumber", "65535"},       {"smallNumber", "65536"},      {"smallNumber", "-1"},
    {"smallNumber", "0xffff"},      {"smallNumber", "0x10000"},    {"smallNumber", "0x1F"},
    {"smallNumber", "3.0"},
    {"floatNumber", "1.5"},         {"floatNumber", "-2"},         {"floatNumber", "0x10"},
    {"floatNumber", "1e39"},        {"floatNumber", "3e-50"},      {"floatNumber", "nan"},
    {"floatNumber", "0x1p4"},       {"floatNumber", ".5"},
    {"doubleNumber", "2.5"},        {"doubleNumber", "0x10"},      {"doubleNumber", "1e300"},
    {"doubleNumber", "1e400"},      {"doubleNumber", "-0"},        {"doubleNumber", "abc"},
    {"pair", "1 2"},                {"pair", "(1,2)"},             {"pair", "1"},
    {"floatPair", "0.5 0.25"},      {"floatPair", "1e39 0"},
    {"place", "1 2 3"},             {"place", "(1, 2, 3)"},        {"place", "0x10 0 0"},
    {"place", "1e39 0 0"},          {"place", "1 2"},              {"place", "1 2 x"},
    {"floatPlace", "1 2 3"},        {"floatPlace", "1e39 0 0"},
    {"quad", "1 2 3 4"},            {"quad", "1 2 3"},
    {"colour", "1 0 0"},            {"colour", "1 0 0 0.5"},       {"colour", "(0.5, 0.5, 0.5)"},
    {"turn", "0 1 0 1.5"},          {"turn", "0 0 0 0"},           {"turn", "0 1 0"},
    {"label", "\"a b\""},           {"label", "word"},             {"label", "\"\""},
    {"indices", "[1, 2, 3]"},       {"indices", "[0x10, -1]"},     {"indices", "5"},
    {"indices", "[]"},              {"indices", "[0x7fffffff, 0x80000000]"},
    {"places", "[1 2 3, 4 5 6]"},   {"places", "[]"},              {"places", "1 2 3"},
    {"floats", "[1.5, 2.5]"},       {"floats", "[0x10]"},          {"floats", "[1e39]"},
};

class FieldTextRulesTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        static bool registered = false;
        if (!registered) {
            FieldTextProbe::InitClass();
            registered = true;
        }
    }
};

struct FileRead {
    std::string value;  // the field's text after the read
    std::string report; // the reader's messages
    bool quiet = true;  // no message at all
};

FileRead ReadThroughAFile(const std::string &header, const TextCase &c)
{
    // The value on a line of its own: a string without quotes runs to the
    // end of its line.
    std::istringstream in(header + "FieldTextProbe {\n" + c.field + " " + c.text + "\n}\n");
    Vrml1InStream stream(in, "probe.kvrx");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root = new SgSeparator;
    FileRead read;
    if (!SgOpenAction::ReadScene(stream, *root) || root->GetChildsCount() != 1) {
        read.quiet = false;
        read.report = "the file was not read: " + stream.FormatMessages();
        return read;
    }
    read.value = drevon::SceneAccess::GetFieldStr(root->GetChild(0), c.field);
    read.report = stream.FormatMessages();
    read.quiet = stream.GetMessages().empty();
    return read;
}

TEST_F(FieldTextRulesTest, TheChannelReadsEveryFieldsTextAsTheFileReadersDo)
{
    for (const char *header : {"#VRML V1.0 ascii 102\n", "#VRML V2.0 utf8 102\n"}) {
        for (const TextCase &c : kCases) {
            SCOPED_TRACE(std::string(header, 10) + ": " + c.field + " " + c.text);
            const FileRead file = ReadThroughAFile(header, c);
            SgRef<FieldTextProbe> probe = new FieldTextProbe;
            const std::string before = drevon::SceneAccess::GetFieldStr(probe.get(), c.field);
            const int set = m_facade->GetSceneAccess().SetFieldValue(probe.get(), c.field, c.text);
            const std::string after = drevon::SceneAccess::GetFieldStr(probe.get(), c.field);
            EXPECT_EQ(set == 1, file.quiet) << "the file reader said: " << file.report;
            // Where a file's reader warns, it keeps what it can of a list
            // (the elements it could read); a script's text is refused
            // whole and changes nothing.
            if (file.quiet)
                EXPECT_EQ(after, file.value);
            else
                EXPECT_EQ(after, before) << "a refused text changes nothing; the file reader said: " << file.report;
        }
    }
}

// The case that was reported: a switch's choice written in hexadecimal, as
// files of the first dialect may write a whole number.
TEST_F(FieldTextRulesTest, ASwitchTakesItsChoiceInHexadecimal)
{
    SgRef<SgSwitch> choice = new SgSwitch;
    choice->SetName("Choice");
    m_facade->GetRoot()->AddChild(choice.get());
    EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue(choice.get(), "whichChild", "0x7fffffff"), 1);
    EXPECT_EQ(choice->m_whichChild.Get(true), INT_MAX);
    EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue("Choice", "whichChild", "0x2"), 1);
    EXPECT_EQ(choice->m_whichChild.Get(true), 2);
    EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue("Choice", "whichChild", "0x1 0x2"), 0);
    EXPECT_EQ(choice->m_whichChild.Get(true), 2);
}

// A number field of floating values reads "0x10" as the whole-number fields
// do: every such kind, single and in lists, in a file and from a script,
// gives the value the decimal text gives (it read as 0 and a stray word).
TEST_F(FieldTextRulesTest, FloatingFieldsTakeHexadecimalAsWholeNumbersDo)
{
    const struct {
        const char *field;
        const char *hexadecimal;
        const char *decimal;
    } cases[] = {
        {"floatNumber", "0x10", "16"},          {"doubleNumber", "-0x1F", "-31"},
        {"pair", "0x2 0x3", "2 3"},             {"floatPair", "(0xA,0xb)", "(10,11)"},
        {"place", "0x10 0 -0x4", "16 0 -4"},    {"floatPlace", "0x1 0x2 0x3", "1 2 3"},
        {"quad", "0x1 0x2 0x3 0x4", "1 2 3 4"}, {"colour", "0x0 0x1 0x0", "0 1 0"},
        {"turn", "0x0 0x1 0x0 0x2", "0 1 0 2"}, {"places", "[0x1 0x2 0x3, 0x4 0x5 0x6]", "[1 2 3, 4 5 6]"},
        {"floats", "[0x10, 0x20, -0x30]", "[16, 32, -48]"},
    };
    for (const char *header : {"#VRML V1.0 ascii 102\n", "#VRML V2.0 utf8 102\n"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(header, 10) + ": " + c.field + " " + c.hexadecimal);
            const FileRead hexadecimal = ReadThroughAFile(header, {c.field, c.hexadecimal});
            const FileRead decimal = ReadThroughAFile(header, {c.field, c.decimal});
            EXPECT_TRUE(hexadecimal.quiet) << hexadecimal.report;
            EXPECT_EQ(hexadecimal.value, decimal.value);
            SgRef<FieldTextProbe> probe = new FieldTextProbe;
            EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue(probe.get(), c.field, c.hexadecimal), 1);
            EXPECT_EQ(drevon::SceneAccess::GetFieldStr(probe.get(), c.field), decimal.value);
        }
    }
}

// A number word that the field cannot hold is refused saying why, in the
// words a file's reader uses; a word that fits says nothing.
TEST_F(FieldTextRulesTest, ANumberOutOfTheFieldsRangeIsRefusedSayingWhy)
{
    SgRef<FieldTextProbe> probe = new FieldTextProbe;
    const struct {
        const char *field;
        const char *text;
        const char *why; // empty: taken
    } cases[] = {
        {"wholeNumber", "0x80000000", "out of range"}, {"wholeNumber", "-0x80000001", "out of range"},
        {"wholeNumber", "0xffffffffff", "out of range"}, {"wholeNumber", "0x7fffffff", ""},
        {"smallNumber", "0x10000", "out of range"},   {"smallNumber", "-0x1", "out of range"},
        {"smallNumber", "0xffff", ""},                {"floatNumber", "0x10000000000000000000000000000000000000000", "out of range"},
        {"wholeNumber", "0x1p4", "is no number"},    {"wholeNumber", "0x1.8", "is no number"},
        {"floatNumber", "0x10", ""},                  {"label", "0x80000000", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        const std::string why = drevon::SceneAccess::RefusedNumber(probe->GetFieldAddressByName(c.field), c.text);
        if (*c.why == '\0') {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        const std::string before = drevon::SceneAccess::GetFieldStr(probe.get(), c.field);
        EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue(probe.get(), c.field, c.text), 0);
        EXPECT_EQ(drevon::SceneAccess::GetFieldStr(probe.get(), c.field), before);
    }
}

} // namespace
