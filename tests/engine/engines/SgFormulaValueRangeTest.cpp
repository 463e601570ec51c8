// A formula's result that the field it drives cannot hold (no finite number,
// a fraction for a whole number, a size no float holds) is refused as a
// script's SetVal refuses it: the field keeps its value, the message names
// the formula and the node, and the scene text written never holds it, so
// that what is saved reads back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/engines/SgLispScript.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/document/OwnedDocument.h"

namespace {

// One instance of a model holding one node of `keyword` whose field `field`
// is `formula` over the parameter w; the model's own node (measured here)
// takes the model's w, 1, and the instance's copy 2.
std::string FormulaScene(const std::string &keyword, const std::string &field, const std::string &formula)
{
    // The formula list names its target by the DEF name 1_2 and the field name. The model's
    // parameter list gives w as 1 and the instance's list gives it as 2, so a result read from the
    // model's node is computed with w = 1.
    return "#VRML V1.0 ascii 102\nSeparator {\nParametricObject { \nObject {\nNodeName\t\"PO\"\n"
           "Transform {\n}\nSeparator {\nDEF 1_1 ParametricModel\t{\nObject {\nTransform {\n}\nSeparator {\n"
           "DEF 1_2 " + keyword + " {\n}\n}\n}\n\tPMParamList\t{\n\t\t20005\tw\t1\t[\t\t]\t\n\t}\n"
           "PMFormulaList {\n[\n0 1_2 " + field + " \"" + formula +
           "\" ,\n\t] }\n}\n}\n}\n\tPOParamList\t{\n\t\tw\t2}\n}\n}\n";
}

// Searches depth first and returns the first node of type T in child order. It returns null when
// nothing matches or when the match lies more than 20 levels down.
template <class T>
T *FindFormulaTarget(SgNode *node, int depth = 0)
{
    // Stops the recursion after 21 levels, so nothing deeper is searched.
    if (!node || depth > 20)
        return nullptr;
    if (auto *match = dynamic_cast<T *>(node))
        return match;
    if (auto *group = dynamic_cast<SgGroup *>(node))
        for (SgNode *child : group->GetChildList())
            if (T *found = FindFormulaTarget<T>(child, depth + 1))
                return found;
    return nullptr;
}

// One refused result: the node keyword and field put into the scene, the formula, and two phrases
// the diagnostics must hold.
struct FormulaCase {
    const char *keyword;
    const char *field;
    const char *formula;
    const char *number;  // the result as the message gives it
    const char *why;
};

// With w = 1, (* w 1e300) is finite but above any float, so depth refuses it. (/ w 4) gives 0.25,
// which the whole-number field slices refuses. (* w 1e10) is whole but too large for slices.
const FormulaCase kRefusedResults[] = {
    {"Cube", "width", "(/ 1 0)", "inf", "no finite number"},
    {"Cube", "width", "(- 0 (/ 1 0))", "-inf", "no finite number"},
    {"Cube", "width", "(sqrt -1)", "nan", "no finite number"},
    {"Cube", "height", "(* 1e308 10)", "inf", "no finite number"},
    {"Cube", "depth", "(* w 1e300)", "1e+300", "no float holds it"},
    {"Cylinder", "slices", "(/ w 4)", "0.25", "no whole number"},
    {"Cylinder", "slices", "(* w 1e10)", "1e+10", "out of range"},
    {"Cylinder", "radius", "(log 0)", "-inf", "no finite number"},
};

// Any keyword other than "Cube" is searched as a Cylinder. An integer field such as slices is read
// through the numeric cast as a double, and 0 is returned when no node is found.
double TargetValue(SgDocument *document, const FormulaCase &c)
{
    SgNode *root = document->GetRoot();
    SgNode *node = std::string(c.keyword) == "Cube" ? static_cast<SgNode *>(FindFormulaTarget<SgCube>(root))
                                                   : static_cast<SgNode *>(FindFormulaTarget<SgCylinder>(root));
    EXPECT_NE(node, nullptr);
    double value = 0;
    if (node)
        SgField::CastNumericFieldToDouble(node->GetFieldAddressByName(c.field), &value);
    return value;
}

TEST(SgFormulaValueRange, AResultTheFieldCannotHoldIsRefusedNamedAndNeverWritten)
{
    for (const FormulaCase &c : kRefusedResults) {
        SCOPED_TRACE(std::string(c.keyword) + " " + c.field + " " + c.formula);
        SgDiagCapture diagnostics;
        DocumentPtr document(SgDocument::Create());
        // The field as it stands before a formula drives it: its default.
        const std::string before = [&] {
            SgRef<SgNode> fresh(std::string(c.keyword) == "Cube" ? static_cast<SgNode *>(new SgCube)
                                                                 : static_cast<SgNode *>(new SgCylinder));
            double value = 0;
            SgField::CastNumericFieldToDouble(fresh->GetFieldAddressByName(c.field), &value);
            return std::to_string(value);
        }();
        std::istringstream in(FormulaScene(c.keyword, c.field, c.formula));
        ASSERT_EQ(document->Files().ReadFileStream(in, "scene.kvrx", true), SgDocumentFiles::kReadDone);
        const double value = TargetValue(document.get(), c);
        // Both values are compared as six-decimal text from std::to_string.
        EXPECT_EQ(std::to_string(value), before) << "the field did not keep its value";
        const std::string said = diagnostics.GetText();
        // Each part may appear anywhere in the whole diagnostic text, not necessarily in one
        // message.
        for (const std::string &part : {std::string(c.formula), std::string(c.keyword), std::string(c.field),
                                       std::string(c.number), std::string(c.why), std::string("keeps its value")})
            EXPECT_NE(said.find(part), std::string::npos) << "the message lacks \"" << part << "\": " << said;

        std::ostringstream out;
        // Saving must succeed for the written text to be checked and read back.
        ASSERT_EQ(document->Files().SaveStream(nullptr, &out, "kvrx"), 1);
        const std::string text = out.str();
        // Each piece is how a refused result could appear as a written value. The text must hold
        // none of them.
        for (const char *bad : {" inf", " -inf", " nan", "e+300", "e+10", " 0.25\n"})
            EXPECT_EQ(text.find(bad), std::string::npos) << "the scene text holds \"" << bad << "\"";
        // What was written reads back without a word about its values.
        diagnostics.Clear();
        DocumentPtr again(SgDocument::Create());
        std::istringstream back(text);
        EXPECT_EQ(again->Files().ReadFileStream(back, "again.kvrx", true), SgDocumentFiles::kReadDone);
        EXPECT_EQ(diagnostics.GetText().find("keeps its value"), std::string::npos) << diagnostics.GetText();
    }
}

// With w = 1, (- 0 w) gives -1, so a negative width is taken. (/ (* w 4) 2) gives 2, a whole
// number, so slices takes it. 1e30 is within range, so depth takes it.
TEST(SgFormulaValueRange, AResultTheFieldHoldsIsTaken)
{
    const struct {
        FormulaCase c;
        double value;
    } cases[] = {
        {{"Cube", "width", "(* w 3)", "", ""}, 3.0},
        {{"Cube", "width", "(- 0 w)", "", ""}, -1.0},
        {{"Cube", "depth", "(* w 1e30)", "", ""}, 1e30},
        {{"Cylinder", "slices", "(* w 5)", "", ""}, 5.0},
        {{"Cylinder", "slices", "(/ (* w 4) 2)", "", ""}, 2.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.c.field) + " " + c.c.formula);
        DocumentPtr document(SgDocument::Create());
        std::istringstream in(FormulaScene(c.c.keyword, c.c.field, c.c.formula));
        ASSERT_EQ(document->Files().ReadFileStream(in, "scene.kvrx", true), SgDocumentFiles::kReadDone);
        EXPECT_DOUBLE_EQ(TargetValue(document.get(), c.c), c.value);
    }
}

// setfield from a formula judges the number as a driven field does.
TEST(SgFormulaValueRange, SetfieldRefusesWhatTheFieldCannotHold)
{
    // "12.0" is taken because its value is whole, while 2.5 and 1e12 are refused for slices.
    const struct {
        const char *field;
        const char *value;
        bool taken;
    } cases[] = {
        {"radius", "(/ 1 0)", false}, {"radius", "(sqrt -1)", false}, {"radius", "1e300", false},
        {"slices", "2.5", false},     {"slices", "1e12", false},      {"radius", "3", true},
        {"slices", "12", true},       {"slices", "12.0", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        SgDiagCapture diagnostics;
        SgRef<SgCylinder> cylinder(new SgCylinder);
        SgField *field = cylinder->GetFieldAddressByName(c.field);
        double before = 0;
        SgField::CastNumericFieldToDouble(field, &before);
        // Binds the cylinder under the upper-case name that the call's symbol target must resolve
        // to.
        LispSetGlobalValue(LispIntern("TARGET"), LispNodeValue(cylinder.get()));
        const std::string call = "(setfield target \"" + std::string(c.field) + "\" " + c.value + ")";
        const value_t result = LispEvalTopLevel(LispReadFromString(call.c_str()));
        // Unbinds at once, so no global still holds the node when the cylinder's reference goes at
        // the end of the iteration.
        LispSetGlobalValue(LispIntern("TARGET"), value_t::Nil());
        double after = 0;
        SgField::CastNumericFieldToDouble(field, &after);
        // A taken value must change the field, which holds only while the taken values differ from
        // the defaults. A refused one gives NIL, leaves the field as it was, and says it keeps its
        // value.
        if (c.taken) {
            EXPECT_FALSE(result.IsNil());
            EXPECT_NE(after, before);
        } else {
            EXPECT_TRUE(result.IsNil());
            EXPECT_EQ(after, before) << "the field did not keep its value";
            EXPECT_NE(diagnostics.GetText().find("keeps its value"), std::string::npos) << diagnostics.GetText();
        }
    }
}

} // namespace
