/*
 * Tests parametric models, which hold named parameters, LISP formulas that set target fields, and
 * connection points that receive a parameter's value. Instances bind to a model and push their own
 * values into it when they are traversed. A bounding-box pass serves as that traversal. The
 * fixture installs a recording notifier before each test and restores the previous one after it,
 * so tests can count user messages. The tests cover name rules, capacity, hostile formulas,
 * release order, copying, navigation, lookup of affecting nodes and the conversion of formula
 * results into typed fields.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/actions/SgCopyAction.h"
#include "engine/actions/SgNodeNavigation.h"
#include "engine/actions/SgSelectionHandlerInterface.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgVecField.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "platform/Notifier.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/engines/ParametricTestSupport.h"

using namespace parametrictest;

namespace {

// Keeps each message as "caption: text" and answers Ok at once, so a refusal never waits on a
// dialog and a test can count how many messages were posted.
class RecordingNotifier : public Notifier {
public:
    int Message(const std::string &text, const std::string &caption, Buttons, Icon) override
    {
        m_messages.push_back(caption + ": " + text);
        return Ok;
    }
    std::vector<std::string> m_messages;
};

class SgParametricTest : public ::testing::Test {
protected:
    // Stores whatever SetNotifier hands back, so TearDown can put it back and no later test sees
    // this fixture's notifier.
    void SetUp() override { m_previous = SetNotifier(&m_notifier); }
    void TearDown() override { SetNotifier(m_previous); }

    RecordingNotifier m_notifier;
    Notifier *m_previous = nullptr;
};

// Computes the box of a one-node path. The tests also use it only for its side effect: traversing
// an instance pushes that instance's values into its model, so a call whose result is thrown away
// still matters.
Range<Vec3f> BoxOf(SgNode *node)
{
    SgPath path;
    path.Append(node);
    return SgBoundingBoxAction::CalcBoundingBox(path);
}

// Shows that w = 1.5 gives a width of 1.5·2 = 3 when the model is built. After an instance with w
// = 0.5 is traversed, the width is 0.5·2 = 1 and the connected height is 0.5.
TEST_F(SgParametricTest, TheFormulaSetsItsTargetFromTheParameter)
{
    SgRef<SgParametricModel> model = BoxModel("(* w 2)", 1.5);
    EXPECT_EQ(CubeOf(model.get())->m_width.Get(true), 3.0);
    SgRef<SgParametricObject> instance = Instance(model.get(), 0.5, Vec3(0, 0, 0));
    BoxOf(instance.get());
    EXPECT_EQ(CubeOf(model.get())->m_width.Get(true), 1.0) << "the instance's w reaches the formula";
    EXPECT_EQ(CubeOf(model.get())->m_height.Get(true), 0.5) << "and the connection point of the height";
}

// Two instances share one model with w = 1 and w = 2. The tests expect an x extent of 2·w and a z
// extent of w, so the values are 2/1 and 4/2.
TEST_F(SgParametricTest, InstancesPushTheirOwnValuesWhenTraversed)
{
    SgRef<SgParametricModel> model = BoxModel();
    SgRef<SgSeparator> scene = new SgSeparator;
    SgParametricObject *small = Instance(model.get(), 1.0, Vec3(0, 1, 0));
    SgParametricObject *large = Instance(model.get(), 2.0, Vec3(0, -1, 0));
    scene->AddChild(small);
    scene->AddChild(large);
    ASSERT_EQ(small->GetModel(), model.get());
    ASSERT_EQ(large->GetModel(), model.get());
    // Each measured alone, and in the other order: the values follow the instance.
    for (int round = 0; round < 2; ++round) {
        // The second round measures in reverse order, so a value that the first-measured instance
        // left in the shared model cannot pass unnoticed.
        const Range<Vec3f> a = BoxOf(round ? large : small);
        const Range<Vec3f> b = BoxOf(round ? small : large);
        // s and l always name the small and the large result, whichever order this round measured
        // them in.
        const Range<Vec3f> &s = round ? b : a;
        const Range<Vec3f> &l = round ? a : b;
        EXPECT_FLOAT_EQ(s.GetMax().x - s.GetMin().x, 2.0f) << "round " << round;
        EXPECT_FLOAT_EQ(l.GetMax().x - l.GetMin().x, 4.0f) << "round " << round;
        EXPECT_FLOAT_EQ(s.GetMax().z - s.GetMin().z, 1.0f) << "round " << round;
        EXPECT_FLOAT_EQ(l.GetMax().z - l.GetMin().z, 2.0f) << "round " << round;
    }
    // The whole scene holds both.
    const Range<Vec3f> both = BoxOf(scene.get());
    // The instances differ only in y, so the scene's x extent is the larger one's, 4.
    EXPECT_FLOAT_EQ(both.GetMax().x - both.GetMin().x, 4.0f);
}

// An instance exposes one field per model parameter, in the order they were added. Indices 2 and
// -1 fall outside the two fields and give null.
TEST_F(SgParametricTest, InstanceFieldsAreItsParameters)
{
    SgRef<SgParametricModel> model = new SgParametricModel;
    const double w = 2.0;
    model->addParam("w", DoubleFieldClass(), &w);
    // A parameter with no initial value is allowed; only its field class is given.
    model->addParam("pts", SgField::GetClassIDFromName("SgVFVec3"), nullptr);
    SgRef<SgParametricObject> instance = new SgParametricObject(model.get());
    ASSERT_EQ(instance->GetFieldsCount(), 2);
    EXPECT_STREQ(instance->GetFieldName(0), "w");
    EXPECT_STREQ(instance->GetFieldName(1), "pts");
    EXPECT_EQ(instance->GetFieldAddress(2), nullptr);
    EXPECT_EQ(instance->GetFieldAddress(-1), nullptr);
    EXPECT_EQ(instance->getField("W"), nullptr) << "names match exactly";
    EXPECT_EQ(*static_cast<const double *>(instance->getField("w")->GetValuePtr(0, true)), 2.0);
    // getField compares names exactly, while GetFieldAddressByName ignores case, so the two
    // lookups can differ on the same string.
    EXPECT_EQ(instance->GetFieldAddressByName("W"), instance->getField("w")) << "by-name lookup ignores case";

    // A parameter added after binding reaches the instance on its next traversal.
    const double h = 5.0;
    // Added after the instance was built; the instance picks the new field up on its next
    // traversal.
    model->addParam("h", DoubleFieldClass(), &h);
    BoxOf(instance.get());
    ASSERT_NE(instance->getField("h"), nullptr);
    EXPECT_EQ(*static_cast<const double *>(instance->getField("h")->GetValuePtr(0, true)), 5.0);
}

// A parameter's name becomes a name of the formula's LISP function: one
// that does not read as a symbol, or that only letter case tells from
// another, would change what the formulas mean.
TEST_F(SgParametricTest, ParameterNamesMustBeSymbolsOfTheirOwn)
{
    // added is both the expected return of addParam and whether getParam finds the name
    // afterwards.
    struct Case {
        const char *name;
        bool added;
    };
    // The refused names fall into several groups: names that break the formula's syntax, a name
    // that differs from w only by case, numbers, nil, and names holding a space or a semicolon. A
    // hyphenated name and a fresh letter are accepted.
    const Case cases[] = {
        {"w)999(", false}, {"W", false}, {"12", false},   {"1.5", false}, {"nil", false},
        {"a b", false},    {"x;", false}, {"width-2", true}, {"h", true},
    };
    SgRef<SgParametricModel> model = BoxModel("(* w 2)", 1.0);
    for (const Case &c : cases) {
        // Created inside the loop, so it counts only the diagnostics raised by this case.
        SgDiagCapture diagnostics;
        const double value = 5.0;
        EXPECT_EQ(model->addParam(c.name, DoubleFieldClass(), &value), c.added) << c.name;
        EXPECT_EQ(model->getParam(c.name) != nullptr, c.added) << c.name;
        EXPECT_EQ(diagnostics.Count() > 0, !c.added) << c.name << " is refused with a message";
    }
    // Rebuilding after every attempt still gives 1.0·2 = 2, so no refused name redefined w.
    DxLispScript::buildScriptEngine(model.get());
    EXPECT_EQ(CubeOf(model.get())->m_width.Get(true), 2.0) << "the formula means what it says";
}

TEST_F(SgParametricTest, ModelParameterOperations)
{
    SgRef<SgParametricModel> model = new SgParametricModel;
    const double one = 1.0, two = 2.0;
    model->addParam("h", DoubleFieldClass(), &one);
    // A second h with the same name replaces the first rather than adding another.
    model->addParam("h", DoubleFieldClass(), &two);
    ASSERT_EQ(model->m_params.size(), 1u) << "a second h replaces the first";
    EXPECT_EQ(*static_cast<const double *>(model->getParam("h")->m_pValue->GetValuePtr(0, true)), 2.0);
    model->removeParam("h");
    model->addParam("w", DoubleFieldClass(), &one);
    model->addParam("h", DoubleFieldClass(), &one);
    // The list is in insertion order, each name followed by a space. h comes after w because it
    // was removed and then added again.
    EXPECT_EQ(model->GetParamsList(), "w h ");
    EXPECT_EQ(model->getParam("W"), nullptr);

    SgRef<SgCube> cube = new SgCube;
    model->connect("w", &cube->m_width, 0);
    // Two connection points to the same field, told apart only by index.
    model->connect("w", &cube->m_width, 3);
    // An index of -1 removes the first matching point whatever its index, so the point with index
    // 3 remains.
    model->disconnect("w", &cube->m_width, -1);
    ASSERT_EQ(model->getParam("w")->m_points.size(), 1u) << "-1 removes the first whatever its index";
    EXPECT_EQ(model->getParam("w")->m_points[0].index, 3);
    // One point is left, so the cube still counts as connected.
    EXPECT_TRUE(cube->IsConnected());
    // Given only a name, disconnect removes every point of that parameter.
    model->disconnect("w");
    EXPECT_TRUE(model->getParam("w")->m_points.empty());

    // A null formula still creates a target, with an empty script. A second call on the same field
    // returns that target and updates its script. An empty string removes the target and returns
    // null.
    tTargetField *target = model->addScript(&cube->m_width, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->script, "");
    EXPECT_EQ(model->addScript(&cube->m_width, "(* w 2)"), target);
    EXPECT_EQ(target->script, "(* w 2)");
    EXPECT_EQ(model->addScript(&cube->m_width, ""), nullptr);
    EXPECT_TRUE(model->m_targets.empty());
}

// The limit is 31 parameters. The 32nd is refused with exactly one notifier message. Replacing an
// existing name at the limit still succeeds, because it adds no new entry.
TEST_F(SgParametricTest, MoreThanThirtyOneParametersAreRefused)
{
    SgRef<SgParametricModel> model = new SgParametricModel;
    const double value = 0;
    for (int i = 0; i < SgParametricModel::kMaxParams; ++i)
        ASSERT_TRUE(model->addParam("p" + std::to_string(i), DoubleFieldClass(), &value));
    EXPECT_FALSE(model->addParam("p31", DoubleFieldClass(), &value));
    EXPECT_EQ(model->m_params.size(), 31u);
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_TRUE(model->addParam("p0", DoubleFieldClass(), &value)) << "replacing one is no new one";
}

TEST_F(SgParametricTest, RemoveCharDropsTheCharacterAndDoublesQuotes)
{
    // The carriage return is dropped and each quote is doubled, so a"b with \r becomes ab""x"" in
    // the first case.
    EXPECT_EQ(SgParametricModel::RemoveChar("a\rb\"x\"", '\r'), "ab\"\"x\"\"");
    EXPECT_EQ(SgParametricModel::RemoveChar("\"\"\"", '\r'), "\"\"\"\"\"\"") << "all quotes: twice the length";
    // When the character to drop is the quote itself, the string comes back unchanged.
    EXPECT_EQ(SgParametricModel::RemoveChar("a\"b", '"'), "a\"b");
}

TEST_F(SgParametricTest, AParameterNameAloneSelectsTheParameter)
{
    // The bare name, even upper-case, yields the parameter's value: width 1.25.
    SgRef<SgParametricModel> model = BoxModel("W", 1.25);
    EXPECT_EQ(CubeOf(model.get())->m_width.Get(true), 1.25);
}

// name labels the test instance and the temporary file; formula may contain VICTIM as a
// placeholder for that file's path.
struct HostileFormula {
    const char *name;
    const char *formula;
};

class SgParametricHostileTest : public SgParametricTest, public ::testing::WithParamInterface<HostileFormula> {};

TEST_P(SgParametricHostileTest, LeavesTheFieldAndTheHostAlone)
{
    // The parameter name and the process id keep the file distinct between cases and between
    // parallel runs.
    const std::string victim = ::testing::TempDir() + "fennix_model_victim_" + GetParam().name + "_" + std::to_string(getpid());
    std::FILE *file = std::fopen(victim.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::string formula = GetParam().formula;
    const size_t at = formula.find("VICTIM");
    // 6 is the length of "VICTIM"; only the first occurrence is replaced.
    if (at != std::string::npos)
        formula.replace(at, 6, victim);
    SgRef<SgParametricModel> model = BoxModel(formula.c_str(), 3.0);
    // A failing or unsafe formula leaves the cube at width 1.0. The test checks this at build and
    // again after an instance with w = 2 is traversed, and it checks that the file was not
    // deleted.
    EXPECT_EQ(CubeOf(model.get())->m_width.Get(true), 1.0) << "the cube keeps its width";
    SgRef<SgParametricObject> instance = Instance(model.get(), 2.0, Vec3(0, 0, 0));
    BoxOf(instance.get());
    EXPECT_EQ(CubeOf(model.get())->m_width.Get(true), 1.0);
    EXPECT_TRUE(std::filesystem::exists(victim));
    std::filesystem::remove(victim);
}

// The name generator uses each case's name, so names must be unique identifiers. The last three
// cases expect an error inside a test or key not to count as true.
INSTANTIATE_TEST_SUITE_P(Cases, SgParametricHostileTest,
                         ::testing::Values(HostileFormula{"FileRemove", "(progn (file-remove \"VICTIM\") 9)"},
                                           HostileFormula{"Quit", "(progn (quit) 9)"},
                                           HostileFormula{"EndlessWhile", "(progn (while t 1) 9)"},
                                           HostileFormula{"DeepRecursion", "(progn (defun f (n) (+ 1 (f n))) (f 1))"},
                                           HostileFormula{"SyntaxError", "(* w 2"},
                                           HostileFormula{"NotANumber", "\"wide\""},
                                           HostileFormula{"UnknownField", "(param \"nosuch\")"},
                                           // An erring test or key is no true value.
                                           HostileFormula{"ErringCondTest", "(cond ((car 1) 9) (t 8))"},
                                           HostileFormula{"ErringAndPart", "(and (no-such-function) 9)"},
                                           HostileFormula{"ErringCaseKey", "(case (car w) (otherwise 9))"}),
                         [](const ::testing::TestParamInfo<HostileFormula> &info) { return info.param.name; });

TEST_F(SgParametricTest, ModelsAndScriptsGoInAnyOrder)
{
    // Roots are released whatever the order: an instance outliving its
    // model's last other holder, and a model rebuilt twice.
    SgRef<SgParametricModel> first = BoxModel();
    SgRef<SgParametricModel> second = BoxModel("(+ w 1)");
    DxLispScript::buildScriptEngine(first.get());
    SgRef<SgParametricObject> instance = Instance(second.get(), 2.0, Vec3(0, 0, 0));
    // Dropping both handles leaves the instance as the only holder of the second model; the first
    // was already built twice.
    first = nullptr;
    second = nullptr;
    BoxOf(instance.get());
    // The second model's formula adds 1 to the instance's w = 2, giving 3.
    EXPECT_EQ(CubeOf(instance->GetModel())->m_width.Get(true), 3.0);
    LispCollectGarbage();
    instance = nullptr;
    // Built after a collection and after the last instance is gone; its width 2·3 = 6 shows that
    // the earlier release left the engine working.
    SgRef<SgParametricModel> third = BoxModel("(* w 3)", 2.0);
    LispCollectGarbage();
    EXPECT_EQ(CubeOf(third.get())->m_width.Get(true), 6.0);
}

} // namespace

#include "engine/actions/SgCopyAction.h"

namespace {

// A copied instance points at the same model, keeps w = 2 and its move of (3,0,0), and holds only
// the model in its inner group. Its x extent is 2·2 = 4.
TEST_F(SgParametricTest, ACopiedInstanceSharesTheModelAndKeepsItsValues)
{
    SgRef<SgParametricModel> model = BoxModel();
    SgRef<SgParametricObject> source = Instance(model.get(), 2.0, Vec3(3, 0, 0));
    SgCopyAction copy;
    ASSERT_TRUE(copy.Apply(source.get()));
    SgRef<SgNode> result = copy.GetResult();
    auto *twin = dynamic_cast<SgParametricObject *>(result.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetModel(), model.get()) << "the model is shared, not copied";
    ASSERT_NE(twin->getField("w"), nullptr);
    EXPECT_EQ(*static_cast<const double *>(twin->getField("w")->GetValuePtr(0, true)), 2.0);
    EXPECT_EQ(twin->GetMove(), Vec3(3, 0, 0)) << "its own transform is copied";
    EXPECT_FLOAT_EQ(BoxOf(twin).GetMax().x - BoxOf(twin).GetMin().x, 4.0f);
    EXPECT_EQ(twin->GetInnerGroup()->GetChildsCount(), 1) << "the content is the model alone";
}

// hide, layer and selectMode are set away from their defaults so that the copy shows they were
// carried over.
TEST_F(SgParametricTest, ACopiedInstanceKeepsItsObjectFields)
{
    SgRef<SgParametricModel> model = BoxModel();
    SgRef<SgParametricObject> source = Instance(model.get(), 2.0, Vec3(0, 0, 0));
    source->m_hide.Set(1);
    source->m_layer.Set(3);
    source->m_selectMode.Set(0);
    SgCopyAction copy;
    ASSERT_TRUE(copy.Apply(source.get()));
    SgRef<SgNode> result = copy.GetResult();
    auto *twin = dynamic_cast<SgParametricObject *>(result.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->m_hide.Get(true), 1) << "a hidden instance copies hidden";
    EXPECT_EQ(twin->m_layer.Get(true), 3) << "on its layer";
    EXPECT_EQ(twin->m_selectMode.Get(true), 0);
}

// The copy gets its own cube. Its formula target and its connection point are moved onto that
// cube, not left on the source's.
TEST_F(SgParametricTest, ACopiedModelDrivesItsOwnNodes)
{
    SgRef<SgParametricModel> model = BoxModel("(* w 2)", 1.0);
    SgCopyAction copy;
    ASSERT_TRUE(copy.Apply(model.get()));
    SgRef<SgNode> result = copy.GetResult();
    auto *twin = dynamic_cast<SgParametricModel *>(result.get());
    ASSERT_NE(twin, nullptr);
    ASSERT_EQ(twin->m_params.size(), 1u);
    EXPECT_EQ(twin->m_params[0]->m_name, "w");
    ASSERT_EQ(twin->m_targets.size(), 1u);
    EXPECT_EQ(twin->m_targets[0]->script, "(* w 2)");
    SgCube *cube = CubeOf(twin);
    ASSERT_NE(cube, nullptr);
    EXPECT_NE(cube, CubeOf(model.get()));
    EXPECT_EQ(twin->m_targets[0]->field, &cube->m_width) << "the formula drives the copy's own cube";
    ASSERT_EQ(twin->m_params[0]->m_points.size(), 1u);
    EXPECT_EQ(twin->m_params[0]->m_points[0].field, &cube->m_height) << "and so does the connection point";
    // Instances of the copy size the copy's cube, and leave the source's alone.
    SgRef<SgParametricObject> instance = Instance(twin, 3.0, Vec3(0, 0, 0));
    BoxOf(instance.get());
    EXPECT_EQ(cube->m_width.Get(true), 6.0);
    EXPECT_EQ(cube->m_height.Get(true), 3.0);
    EXPECT_EQ(CubeOf(model.get())->m_width.Get(true), 2.0);
}

// Selects nothing; navigation only needs somewhere to send its selection.
class QuietHandler : public SgSelectionHandlerInterface {
public:
    // Only counts calls, so a test can tell that a navigation step found a node to select.
    void Select(const SgPath &, int) override { ++m_selections; }
    void Deselect(SgPath &, bool) override {}
    bool IsSelectable(SgPath &) override { return true; }
    PathFixup GetPathFixup() const override { return m_fixup; }
    void SetPathFixup(PathFixup fixup) override { m_fixup = std::move(fixup); }
    void ClearCurrentManipulator() override {}
    void SetContextParent(SgObject *) override {}
    // Starts as a fixup that does nothing, so GetPathFixup always returns something callable.
    PathFixup m_fixup = [](SgPath &) {};
    int m_selections = 0;
};

TEST_F(SgParametricTest, NavigationShowsAModelAsATemplateWhileInsideIt)
{
    // root / group / model / part: stepping into the model sets its flag,
    // stepping from the model up to the group clears it.
    SgRef<SgSeparator> root = new SgSeparator;
    // Marks the top of the path that navigation walks.
    root->SetRoot(true);
    SgRef<SgObject> group = new SgObject;
    root->AddChild(group.get());
    SgRef<SgParametricModel> model = BoxModel();
    group->AddChild(model.get());
    model->AddChild(new SgObject);
    SgPath path;
    // An object's children sit in its inner group, so the path passes through the group's inner
    // group before it reaches the model.
    for (SgNode *node : {static_cast<SgNode *>(root.get()), static_cast<SgNode *>(group.get()),
                         static_cast<SgNode *>(group->GetInnerGroup()), static_cast<SgNode *>(model.get())})
        path.Append(node);
    QuietHandler handler;
    SgNodeNavigation navigation(&handler);
    EXPECT_FALSE(model->m_bShowAsTemplate);
    SgPath into = path;
    // Works on a copy of the path, so the upward step below starts from the same place.
    navigation.NavigateToSon(into);
    EXPECT_EQ(handler.m_selections, 1) << "the step found the model's part";
    EXPECT_TRUE(model->m_bShowAsTemplate) << "inside the model";
    SgPath up = path;
    navigation.NavigateToParent(up);
    EXPECT_EQ(handler.m_selections, 2) << "the step found the group";
    EXPECT_FALSE(model->m_bShowAsTemplate) << "out of it again";
}

TEST_F(SgParametricTest, WhatAffectsAModelsNodeIsFoundThroughTheInstanceOnThePath)
{
    // One model drawn by two instances, each with a draw style of its own:
    // along a path through the second instance, the model's cube is affected
    // by the second instance's style, not by the first's.
    SgRef<SgParametricModel> model = BoxModel();
    SgRef<SgSeparator> scene = new SgSeparator;
    SgParametricObject *first = Instance(model.get(), 1.0, Vec3(0, 0, 0));
    SgParametricObject *second = Instance(model.get(), 2.0, Vec3(3, 0, 0));
    scene->AddChild(first);
    scene->AddChild(second);
    SgRef<SgDrawStyle> firstStyle = new SgDrawStyle;
    SgRef<SgDrawStyle> secondStyle = new SgDrawStyle;
    first->AddPropertyNode(firstStyle.get(), true);
    second->AddPropertyNode(secondStyle.get(), true);
    SgCube *cube = CubeOf(model.get());
    SgPath path;
    // The path runs through the second instance into the model, then through the model's inner
    // group to its cube.
    for (SgNode *node : {static_cast<SgNode *>(scene.get()), static_cast<SgNode *>(second),
                         static_cast<SgNode *>(second->GetInnerGroup()), static_cast<SgNode *>(model.get()),
                         static_cast<SgNode *>(model->GetInnerGroup()), static_cast<SgNode *>(cube)})
        path.Append(node);
    // With -1 as the level count, the search reaches past the model to the instance on this path
    // and returns that instance's style.
    EXPECT_EQ(cube->FindAffecting(path, SgDrawStyle::ClassID(), -1), secondStyle.get());
    // Limited to two levels, the search stays inside the model, which has no draw style.
    EXPECT_EQ(cube->FindAffecting(path, SgDrawStyle::ClassID(), 2), nullptr) << "not within the model itself";
    EXPECT_EQ(cube->FindAffecting(path, SgMaterial::ClassID(), 0), nullptr) << "levels 0 searches no group";
    EXPECT_NE(cube->FindAffecting(path, SgMaterial::ClassID(), 1), nullptr) << "the model's own material";
}

} // namespace

#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgTransform.h"

namespace {

// Each target has a different field type: a vector, a multi-valued vector field, a float, and an
// integer on the model itself. Each must take its formula's result in the right form.
TEST_F(SgParametricTest, FormulasDriveFieldsOfEveryConvertedType)
{
    SgRef<SgParametricModel> model = new SgParametricModel;
    auto *transform = new SgTransform;
    auto *coordinates = new SgCoordinate3;
    auto *billboard = new SgBillboard;
    model->AddChild(transform);
    model->AddChild(coordinates);
    model->AddChild(billboard);
    const double w = 1234.56789;
    model->addParam("w", DoubleFieldClass(), &w);
    model->addScript(&transform->m_translation, "(vec3 w 1e-9 (- w))");
    // An array of two vec3 values fills the multi-valued point field; the second point must be (0,
    // w, 0).
    model->addScript(&coordinates->m_point,
                     "(let ((a (make-array 2))) (progn (aset a 0 (vec3 w 0 0)) (aset a 1 (vec3 0 w 0)) a))");
    model->addScript(&billboard->m_size, "(/ w 2)");
    model->addScript(&model->m_layer, "(+ 3 4)");
    DxLispScript::buildScriptEngine(model.get());
    EXPECT_EQ(transform->m_translation.Get(true), Vec3(w, 1e-9, -w)) << "vectors carry doubles exactly";
    const std::vector<Vec3> points = coordinates->m_point.GetValues();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1], Vec3(0, w, 0));
    // The float field holds w/2 narrowed to float, so the test narrows the expected value the same
    // way.
    EXPECT_EQ(billboard->m_size.Get(true), static_cast<float>(w / 2));
    EXPECT_EQ(model->m_layer.Get(true), 7);
    // Undoing the engine frees each target from its formula. A second undo must not fail.
    DxLispScript::undoScriptEngine(model.get());
    DxLispScript::undoScriptEngine(model.get()); // twice is harmless
    EXPECT_EQ(transform->m_translation.GetModuleSource(), nullptr) << "the target is free again";
}

} // namespace
