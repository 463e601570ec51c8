#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/character/SgBone.h"
#include "engine/document/SgDocumentFiles.h"
#include "tests/engine/document/DocumentFileTestSupport.h"
#include "tests/engine/engines/ParametricTestSupport.h"

using namespace parametrictest;

namespace {

std::string Write(SgNode *node)
{
    std::ostringstream text;
    Vrml1Stream stream(text);
    SgSaveAction action;
    action.SetStream(&stream);
    action.WriteHeader(102);
    EXPECT_TRUE(action.Apply(node)) << action.GetError();
    return text.str();
}

struct Read {
    bool ok = false;
    SgRef<SgSeparator> root = new SgSeparator;
    std::string messages;
};

Read ReadText(const std::string &text)
{
    Read result;
    std::istringstream in(text);
    Vrml1InStream stream(in);
    stream.SetNotifyUser(false);
    result.ok = SgOpenAction::ReadScene(stream, *result.root);
    result.messages = stream.FormatMessages();
    return result;
}

float Width(SgNode *node)
{
    SgPath path;
    path.Append(node);
    const Range<Vec3f> box = SgBoundingBoxAction::CalcBoundingBox(path);
    return box.GetMax().x - box.GetMin().x;
}

SgSeparator *TwoInstances(SgParametricModel *model)
{
    auto *scene = new SgSeparator;
    scene->AddChild(Instance(model, 1.0, Vec3(0, 1, 0)));
    scene->AddChild(Instance(model, 2.0, Vec3(0, -1, 0)));
    return scene;
}

TEST(SgParametricFileTest, ModelAndInstancesRoundTripByteForByte)
{
    SgRef<SgParametricModel> model = BoxModel("(* w 2)", 1.0);
    model->m_iControlPoints = 1;
    model->m_controlPointScripts[0] = "(vec3 (* w 1) 0 0)";
    model->m_controlPointScripts[1] = "(vec3 0 0 0)";
    model->m_controlPointScripts[2] = "(setp w (/ val 1))";
    SgRef<SgSeparator> scene = TwoInstances(model.get());
    const std::string first = Write(scene.get());
    Read read = ReadText(first);
    ASSERT_TRUE(read.ok) << read.messages;
    EXPECT_EQ(read.messages, "") << first;
    ASSERT_EQ(read.root->GetChildsCount(), 1);
    SgNode *scene2 = read.root->GetChild(0);
    const std::string second = Write(scene2);
    EXPECT_EQ(second, first);

    auto *group = dynamic_cast<SgGroup *>(scene2);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildsCount(), 2);
    auto *a = dynamic_cast<SgParametricObject *>(group->GetChild(0));
    auto *b = dynamic_cast<SgParametricObject *>(group->GetChild(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetModel(), b->GetModel()) << "one model shared";
    EXPECT_EQ(a->GetName(), "PO");
    EXPECT_FLOAT_EQ(Width(a), 2.0f);
    EXPECT_FLOAT_EQ(Width(b), 4.0f);
    EXPECT_EQ(a->GetModel()->m_controlPointScripts[2], "(setp w (/ val 1))");
}

// A model a node's field holds is written as a group holds it, with its
// name, parameters and formulas: it was written as a plain block, which no
// reader takes for a model (the name was lost, and the parameters with it).
TEST(SgParametricFileTest, AModelANodesFieldHoldsKeepsItsParametersThroughTheFile)
{
    SgRef<SgParametricModel> model = BoxModel("(* w 3)", 1.5);
    model->SetName("Held");
    SgRef<SgBone> bone = new SgBone;
    bone->m_skinTransform = NodePtr(model.get());
    SgRef<SgSeparator> scene = new SgSeparator;
    scene->AddChild(bone.get());
    const std::string first = Write(scene.get());
    EXPECT_NE(first.find("PMParamList"), std::string::npos) << first;
    Read read = ReadText(first);
    ASSERT_TRUE(read.ok) << read.messages;
    EXPECT_EQ(read.messages, "") << first;
    ASSERT_EQ(read.root->GetChildsCount(), 1);
    auto *group = dynamic_cast<SgGroup *>(read.root->GetChild(0));
    ASSERT_NE(group, nullptr) << first;
    ASSERT_EQ(group->GetChildsCount(), 1) << first;
    auto *held = dynamic_cast<SgBone *>(group->GetChild(0));
    ASSERT_NE(held, nullptr) << first;
    auto *back = dynamic_cast<SgParametricModel *>(held->m_skinTransform.Get(true).get());
    ASSERT_NE(back, nullptr) << first;
    EXPECT_EQ(back->GetName(), "Held");
    ASSERT_EQ(back->m_params.size(), model->m_params.size());
    EXPECT_EQ(Write(read.root->GetChild(0)), first);
}

TEST(SgParametricFileTest, QuotesInAFormulaSurviveTheFile)
{
    SgRef<SgParametricModel> model = BoxModel("(progn \"a \"\"quoted\"\" text\" (* w 2))", 1.0);
    SgRef<SgSeparator> scene = TwoInstances(model.get());
    const std::string first = Write(scene.get());
    Read read = ReadText(first);
    ASSERT_TRUE(read.ok) << read.messages;
    EXPECT_EQ(Write(read.root->GetChild(0)), first);
}

// A formula's text reads back exactly as it was written, whatever
// backslashes and quotes it holds (a LISP string of one backslash, a Windows
// path), and so do the control-point texts: once a backslash was written
// bare before a quote, the next read took the two for an escaped quote and
// the model was lost on the second save.
TEST(SgParametricFileTest, FormulaTextsReadBackExactlyAsWritten)
{
    const char *const formulas[] = {
        R"((progn "\" 2))",
        R"((progn "C:\models\" (* w 2)))",
        R"((progn "\\" "\"" 2))",
        R"((progn "a ""quoted"" text" (* w 2)))",
        "(progn \"two\nlines\" (* w 2))",
        R"((* w 2)\)",
        R"(\"(* w 2))",
    };
    for (const char *formula : formulas) {
        SgRef<SgParametricModel> model = BoxModel(formula, 1.0);
        model->m_iControlPoints = 1;
        model->m_controlPointScripts[0] = formula;
        SgRef<SgSeparator> scene = TwoInstances(model.get());
        const std::string first = Write(scene.get());
        Read read = ReadText(first);
        ASSERT_TRUE(read.ok) << formula << "\n" << read.messages << "\n" << first;
        EXPECT_EQ(read.messages, "") << formula << "\n" << first;
        auto *group = dynamic_cast<SgGroup *>(read.root->GetChild(0));
        ASSERT_NE(group, nullptr) << formula;
        auto *instance = dynamic_cast<SgParametricObject *>(group->GetChild(0));
        ASSERT_TRUE(instance && instance->GetModel()) << formula << "\n" << first;
        SgParametricModel *back = instance->GetModel();
        ASSERT_EQ(back->m_targets.size(), 1u) << formula;
        EXPECT_EQ(back->m_targets[0]->script, formula) << first;
        EXPECT_EQ(back->m_controlPointScripts[0], formula) << first;
        EXPECT_EQ(Write(group), first) << formula;
    }
}

// The text the writer once made of a formula with a backslash: the formula
// list cannot be read, and the read fails with a message rather than give a
// scene whose instances lost their model.
TEST(SgParametricFileTest, ModelThatCannotBeReadFailsTheRead)
{
    std::string text = "#VRML V1.0 ascii 102\nSeparator {\nParametricObject { \nObject {\nSeparator {\n"
                       "DEF 1_1 ParametricModel\t{\nObject {\nSeparator {\nDEF 1_2 Cube {\n}\n}\n}\n"
                       "\tPMParamList\t{\n\t\tTYPE\tw\t1\t[\t0\t1_2\theight , \t]\t\n\t}\n"
                       "PMFormulaList {\n[\n0 1_2 width \"(progn \"\"\\\"\" 2)\" ,\n\t] }\n}\n}\n}\n"
                       "\tPOParamList\t{\n\t\tw\t0.5}\n}\n}\n";
    text.replace(text.find("TYPE"), 4, std::to_string(DoubleFieldClass()));
    Read read = ReadText(text);
    EXPECT_FALSE(read.ok) << read.messages;
    EXPECT_NE(read.messages.find("ParametricModel"), std::string::npos) << read.messages;

    DocumentFileTest::RecordingNotifier notifier;
    DocumentFileTest::DocumentPtr document = DocumentFileTest::NewDocument();
    std::istringstream in(text);
    EXPECT_NE(document->Files().ReadFileStream(in, "lost_model.kvrx", true), SgDocumentFiles::kReadDone);
}

// An instance is named "PO" until its file names it; one renamed to nothing
// (found by the round-trip fuzz target) was written without a name and read
// back as "PO".
TEST(SgParametricFileTest, InstanceWithoutANameKeepsItThroughTheFile)
{
    SgRef<SgParametricModel> model = BoxModel("(* w 2)", 1.0);
    SgRef<SgSeparator> scene = TwoInstances(model.get());
    scene->GetChild(0)->SetName("");
    scene->GetChild(1)->SetName("second");
    const std::string first = Write(scene.get());
    Read read = ReadText(first);
    ASSERT_TRUE(read.ok) << read.messages;
    auto *group = dynamic_cast<SgGroup *>(read.root->GetChild(0));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildsCount(), 2);
    EXPECT_EQ(group->GetChild(0)->GetName(), "") << first;
    EXPECT_EQ(group->GetChild(1)->GetName(), "second") << first;
    EXPECT_EQ(Write(group), first);
}

// An instance block with two object parts (found by the document fuzz
// target) once took the model's parameters twice and wrote both.
TEST(SgParametricFileTest, SecondObjectPartOfAnInstanceIsSkipped)
{
    std::string text = "#VRML V1.0 ascii 102\nDEF 1_1 ParametricModel\t{\nObject {\nSeparator {\nDEF 1_2 Cube {\n}\n}\n}\n"
                       "\tPMParamList\t{\n\t\tTYPE\tw\t1\t[\t0\t1_2\twidth , \t]\t\n\t}\n"
                       "PMFormulaList {\n[\n\t] }\n}\n"
                       "ParametricObject { \nObject {\nSeparator {\nUSE 1_1 }\n}\nObject {\nSeparator {\nUSE 1_1 }\n}\n"
                       "\tPOParamList\t{\n\t\tw\t1.5}\n}\n";
    text.replace(text.find("TYPE"), 4, std::to_string(DoubleFieldClass()));
    Read read = ReadText(text);
    ASSERT_TRUE(read.ok) << read.messages;
    EXPECT_NE(read.messages.find("second Object part"), std::string::npos) << read.messages;
    ASSERT_EQ(read.root->GetChildsCount(), 2) << read.messages;
    SgNode *instance = read.root->GetChild(1);
    int parameters = 0;
    for (int i = 0; i < instance->GetFieldsCount(); ++i) {
        const char *name = instance->GetFieldName(i);
        parameters += name && std::string(name) == "w";
    }
    EXPECT_EQ(parameters, 1) << Write(instance);
}

// An instance whose object part holds a model with an array parameter of no
// value (found by the document fuzz target): taking the missing value threw,
// and the instance was destroyed by its object part and again on the way out.
TEST(SgParametricFileTest, InstanceWhoseModelBreaksOffIsRefusedWithoutTouchingIt)
{
    const std::string text = "#VRML V1.0 ascii 102\nSeparator {\nParametricObject { \nObject {\nSeparator {\n"
                             "DEF 1_1 ParametricModel\t{\nObject {\nSeparator {\nDEF 1_2 Cube {\n}\n}\n}\n"
                             "\tPMParamList\t{\n\t\t20006\tw]\t\n[";
    Read read = ReadText(text);
    EXPECT_FALSE(read.ok) << read.messages;
    EXPECT_NE(read.messages.find("parameter w has no value"), std::string::npos) << read.messages;

    DocumentFileTest::RecordingNotifier notifier;
    DocumentFileTest::DocumentPtr document = DocumentFileTest::NewDocument();
    std::istringstream in(text);
    EXPECT_NE(document->Files().ReadFileStream(in, "broken.kvrx", true), SgDocumentFiles::kReadDone);
    EXPECT_NE(notifier.All().find("parameter w has no value"), std::string::npos) << notifier.All();
}

// The node reference lists hide, layer, link and selectMode for a model: its
// block takes each of them beside the Object part (they were "unknown words").
TEST(SgParametricFileTest, ModelBlockTakesTheFieldsTheReferenceLists)
{
    struct Case {
        const char *field;
        const char *value;
        int expected;
    };
    for (const Case &c : {Case{"hide", "1", 1}, Case{"layer", "3", 3}, Case{"link", "2", 2}, Case{"selectMode", "0", 0},
                          Case{"HIDE", "1", 1}}) {
        const std::string text = std::string("#VRML V1.0 ascii 102\nDEF 1_1 ParametricModel\t{\n\t") + c.field + " " +
                                 c.value + "\nObject {\nSeparator {\nDEF 1_2 Cube {\n}\n}\n}\n"
                                 "\tPMParamList\t{\n\t}\nPMFormulaList {\n[\n\t] }\n}\n";
        Read read = ReadText(text);
        ASSERT_TRUE(read.ok) << c.field << ": " << read.messages;
        EXPECT_EQ(read.messages, "") << c.field;
        ASSERT_EQ(read.root->GetChildsCount(), 1) << c.field;
        auto *model = dynamic_cast<SgParametricModel *>(read.root->GetChild(0));
        ASSERT_NE(model, nullptr) << c.field;
        SgField *field = model->GetFieldAddressByName(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_EQ(*static_cast<const int *>(field->GetValuePtr(0, false)), c.expected) << c.field;
    }
    // A value the field does not take is said, and the rest is read.
    Read bad = ReadText("#VRML V1.0 ascii 102\nParametricModel\t{\n\tlayer (1,2)\nObject {\n}\n"
                        "\tPMParamList\t{\n\t}\nPMFormulaList {\n[\n\t] }\n}\n");
    EXPECT_NE(bad.messages.find("Bad value for the field layer"), std::string::npos) << bad.messages;
}

struct BadBlock {
    const char *name;
    const char *text;
    const char *message;
};

class SgParametricFileFaultTest : public ::testing::TestWithParam<BadBlock> {};

TEST_P(SgParametricFileFaultTest, IsReportedWithoutLosingTheRest)
{
    std::string text = std::string("#VRML V1.0 ascii 102\n") + GetParam().text + "\nCube { width 5 }\n";
    const size_t intAt = text.find("INTTYPE");
    if (intAt != std::string::npos)
        text.replace(intAt, 7, std::to_string(SgField::GetClassIDFromName("SgFInt")));
    for (size_t at = text.find("TYPE"); at != std::string::npos; at = text.find("TYPE"))
        text.replace(at, 4, std::to_string(DoubleFieldClass()));
    Read read = ReadText(text);
    EXPECT_TRUE(read.ok) << read.messages;
    EXPECT_NE(read.messages.find(GetParam().message), std::string::npos) << read.messages;
    ASSERT_EQ(read.root->GetChildsCount(), 2) << "the block and the cube after it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SgParametricFileFaultTest,
    ::testing::Values(
        BadBlock{"UnknownTarget",
                 "ParametricModel\t{\nObject {\n}\n\tPMParamList\t{\n\t\tTYPE\tw\t1\t[\t]\t\n\t}\n"
                 "PMFormulaList {\n[\n0 9_9 width \"(* w 2)\" ,\n\t] }\n}\n",
                 "Cannot find to node: 9_9"},
        // An integer parameter driving a double field (found by the document
        // fuzz target) read eight bytes from a value of four when the model
        // was saved.
        BadBlock{"ParameterOfAnotherTypeThanItsField",
                 "ParametricModel\t{\nObject {\nSeparator {\nDEF 1_2 Cube {\n}\n}\n}\n"
                 "\tPMParamList\t{\n\t\tINTTYPE\tw\t1\t[\t0\t1_2\theight , \t]\t\n\t}\n"
                 "PMFormulaList {\n[\n\t] }\n}\n",
                 "of another type"},
        // A formula or parameter on a node outside the model (found by the
        // document fuzz target): the model kept a bare pointer to the field,
        // and when the node went first the model's end wrote into freed
        // memory.
        BadBlock{"FormulaOnANodeOutsideTheModel",
                 "Separator {\nDEF 1_9 Cube {\n}\nParametricModel\t{\nObject {\nSeparator {\nCube {\n}\n}\n}\n"
                 "\tPMParamList\t{\n\t\tTYPE\tw\t1\t[\t]\t\n\t}\n"
                 "PMFormulaList {\n[\n0 1_9 width \"(* w 2)\" ,\n\t] }\n}\n}\n",
                 "1_9 is not a part of the model"},
        BadBlock{"ParameterOnANodeOutsideTheModel",
                 "Separator {\nDEF 1_9 Cube {\n}\nParametricModel\t{\nObject {\nSeparator {\nCube {\n}\n}\n}\n"
                 "\tPMParamList\t{\n\t\tTYPE\tw\t1\t[\t0\t1_9\theight , \t]\t\n\t}\n"
                 "PMFormulaList {\n[\n\t] }\n}\n}\n",
                 "1_9 is not a part of the model"},
        // Found by the document fuzz target: the first parameter's node
        // stayed marked as driven, so the save named it and the text read
        // back saved otherwise.
        BadBlock{"ParameterGivenTwice",
                 "ParametricModel\t{\nObject {\nSeparator {\nDEF 1_2 Cube {\n}\nDEF 1_3 Cube {\n}\n}\n}\n"
                 "\tPMParamList\t{\n\t\tTYPE\tw\t1\t[\t0\t1_2\theight , \t]\t\n"
                 "\t\tTYPE\tw\t1\t[\t0\t1_3\theight , \t]\t\n\t}\n"
                 "PMFormulaList {\n[\n\t] }\n}\n",
                 "parameter w is given twice"},
        BadBlock{"SecondObjectPartOfAModel",
                 "ParametricModel\t{\nObject {\nSeparator {\nCube {\n}\n}\n}\nObject {\nSeparator {\nCube {\n}\n}\n}\n"
                 "\tPMParamList\t{\n\t}\nPMFormulaList {\n[\n\t] }\n}\n",
                 "second Object part in a ParametricModel"},
        BadBlock{"UnknownParameterOfAnInstance",
                 "ParametricObject { \nObject {\n}\n\tPOParamList\t{\n\t\tnosuch\t3}\n}\n", "no parameter nosuch"}),
    [](const ::testing::TestParamInfo<BadBlock> &info) { return info.param.name; });

} // namespace
