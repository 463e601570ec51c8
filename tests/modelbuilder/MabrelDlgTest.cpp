/*
 * Tests for the model builder MabrelDlg, driven without a window. The fixture gives an object a
 * material, a cube and a face set, selects it and opens the builder, which wraps the object in a
 * new parametric model. Each test then types into the entry fields, presses the builder's buttons
 * and checks four things: the tree texts, the model's params, points and targets, the enabled
 * flags, and what a recording notifier or SgDiagCapture collected. Picked fields go through the
 * document's selection, which Connect, Get Script and OK consume.
 */
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/SgNodara.h"
#include "tests/dialogs/TestDialogOwner.h"
#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/engines/SgParametric.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "modelbuilder/MabrelDlg.h"
#include "platform/Notifier.h"
#include "platform/SgDiagHandler.h"

namespace {

using Item = CParamListTree::Item;

// Stores every message as "caption: text", so tests can compare whole wordings such as "Error:
// Fields type do not match.". Each question is answered with `answer`.
class RecordingNotifier : public Notifier {
public:
    int Message(const std::string &text, const std::string &caption, Buttons, Icon) override
    {
        messages.push_back(caption + ": " + text);
        // Ok unless a test changes it; the Get Script test answers No, then Yes, to choose whether
        // an edited script is dropped.
        return answer;
    }
    std::vector<std::string> messages;
    int answer = Ok;
};

// An object holding a material, a cube and a face set, selected, and the
// builder opened on it: the object is wrapped in a new model.
class MabrelDlgTest : public testing::Test {
protected:
    // The notifier goes in first so that messages raised while the builder opens are recorded. The
    // object is filled and put under the root before it is selected, because OnInitDialog wraps
    // whatever is selected.
    void SetUp() override
    {
        previous = SetNotifier(&notifier);
        object = new SgObject;
        object->SetName("part");
        material = new SgMaterial;
        cube = new SgCube;
        faces = new SgIndexedFaceSet;
        object->AddChild(material);
        object->AddChild(cube);
        object->AddChild(faces);
        document.GetRoot()->AddChild(object);
        document.GetSelectionHandler()->Select(object, 0);
        // As the builder's window opens it: the wrapping is the builder's.
        CCadDlg::Acting acting(builder);
        builder.OnInitDialog();
    }
    // Restores the notifier that was active before, so later tests do not report into this
    // fixture's recorder after it is destroyed.
    void TearDown() override
    {
        document.Selection().DeselectAll();
        SetNotifier(previous);
    }

    const CParamListTree &Tree() const { return builder.GetTree(); }
    // Texts of the direct children of `parent`, in order. Parent 0 gives the top-level items, such
    // as "PM: <id>" and "FIELDS: ".
    std::vector<std::string> Texts(Item parent) const
    {
        std::vector<std::string> texts;
        for (Item child : Tree().GetChildren(parent))
            texts.push_back(Tree().GetItemText(child));
        return texts;
    }
    // Looks only at direct children of the root item. It returns 0 when no item reads
    // "ParameterName: <name>"; tests treat that as "not added".
    Item ParamItem(const std::string &name) const
    {
        for (Item child : Tree().GetChildren(Tree().GetRootItem())) {
            if (Tree().GetItemText(child) == "ParameterName: " + name)
                return child;
        }
        return 0;
    }
    // Presses Add the way a user would: name, type index from FindType, then default text. A
    // refused name leaves no matching item, so the result is 0.
    Item AddParam(const std::string &name, const char *type, const std::string &value)
    {
        builder.SetNameText(name);
        builder.SelectType(builder.FindType(type));
        builder.SetDefaultText(value);
        builder.OnButtonAddparam();
        return ParamItem(name);
    }
    // The builder takes the picked field list when Connect is pressed, so each call starts from an
    // empty pick list, as later assertions confirm.
    void Connect(Item param, SgField *field, int index)
    {
        builder.SelectItem(param);
        document.Selection().AddToSelectedFieldsList(field, index);
        builder.OnButtonConnect();
    }

    // First member, so the comma operator runs SgNodara::Init before the document is created. The
    // document is released through SgDocument::Destroy, and after `builder`, which is declared
    // later and holds its address.
    std::unique_ptr<SgDocument, void (*)(SgDocument *)> holder{(SgNodara::Init(), SgDocument::Create()),
                                                               &SgDocument::Destroy};
    SgDocument &document = *holder;
    RecordingNotifier notifier;
    Notifier *previous = nullptr;
    // Built with the document but not opened; SetUp opens it once the selection exists.
    MabrelDlg builder{&document};
    SgObject *object = nullptr;
    SgMaterial *material = nullptr;
    SgCube *cube = nullptr;
    SgIndexedFaceSet *faces = nullptr;
};

TEST_F(MabrelDlgTest, OpeningOnAnObjectWrapsItInANewModelInItsPlace)
{
    // The new model is named "PM" and gets a persistent id; the tree's single top-level item shows
    // that id.
    SgParametricModel *model = builder.GetPM();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetName(), "PM");
    EXPECT_FALSE(model->GetID().IsNull());
    EXPECT_EQ(Texts(0), std::vector<std::string>{"PM: " + MabrelDlg::IdText(model)});
    EXPECT_EQ(document.GetRoot()->IndexOf(object), -1) << "the object left the root";
    EXPECT_GE(document.GetRoot()->IndexOf(model), 0);
    EXPECT_GE(model->GetInnerGroup()->IndexOf(object), 0);
    // The type list is every field class in id order; entry 0 is chosen.
    ASSERT_FALSE(builder.GetTypeNames().empty());
    EXPECT_EQ(builder.GetTypeSelection(), 0);
    EXPECT_LT(builder.FindType("SgFInt"), builder.FindType("SgVFInt"));
    // With nothing typed and no parameter selected, neither Connect nor Add is enabled.
    EXPECT_FALSE(builder.GetEnabled().connect);
    EXPECT_FALSE(builder.GetEnabled().add);
}

TEST_F(MabrelDlgTest, OneUndoTakesTheWrappingBack)
{
    SgParametricModel *model = builder.GetPM();
    // The wrapping is a single undo step: one Undo puts the object back on the root and removes
    // the model.
    document.History().Undo();
    EXPECT_GE(document.GetRoot()->IndexOf(object), 0);
    EXPECT_EQ(document.GetRoot()->IndexOf(model), -1);
}

// The main window's Ctrl+Z takes the wrapping back while the builder is
// open: adding or deleting a parameter and setting a script then say so and
// change nothing of the model that went.
TEST_F(MabrelDlgTest, AModelTakenAwayUnderTheBuilderIsSaid)
{
    // SgRef keeps the model alive after Undo takes it off the root, so its params can still be
    // inspected.
    SgRef<SgParametricModel> model = builder.GetPM();
    const Item w = AddParam("w", "SgFDouble", "1.5");
    ASSERT_NE(w, 0u);
    // Undoes until the model leaves the root. The empty-stack check ends the loop if the history
    // runs out first.
    while (document.GetRoot()->IndexOf(model.get()) >= 0 && document.History().IsUndoStackNonEmpty())
        document.History().Undo();
    ASSERT_GE(document.GetRoot()->IndexOf(object), 0);
    const struct {
        const char *name;
        std::function<void()> run;
    } edits[] = {
        {"add", [&] { AddParam("h", "SgFDouble", "2"); }},
        {"delete", [&] { builder.SelectItem(w); builder.OnButtonDelparam(); }},
        {"script", [&] {
             builder.SetModelScriptChoice(MabrelDlg::kSetParameter);
             builder.SetScriptText("(setq w 0.25)");
             builder.OnButtonSetScript();
         }},
    };
    for (const auto &edit : edits) {
        // A fresh capture per edit, so each edit must report on its own that the model is gone.
        // The model must still hold exactly w and no kSetParameter script.
        SgDiagCapture capture;
        edit.run();
        EXPECT_NE(capture.GetText().find("gone"), std::string::npos) << edit.name << ": " << capture.GetText();
        EXPECT_EQ(model->m_params.size(), 1u) << edit.name;
        EXPECT_NE(model->getParam("w"), nullptr) << edit.name;
        EXPECT_EQ(model->m_controlPointScripts[MabrelDlg::kSetParameter], "") << edit.name;
    }
}

// Opened on a model's instance, the builder edits that model; with nothing
// selected it makes an empty model under the scene root.
TEST_F(MabrelDlgTest, OpeningOnAnInstanceOrOnNothing)
{
    // `shared` keeps the first model alive while an instance of it is placed on the root and
    // selected instead of the object.
    SgRef<SgParametricModel> shared = builder.GetPM();
    auto *instance = new SgParametricObject(shared.get());
    document.GetRoot()->AddChild(instance);
    document.Selection().DeselectAll();
    document.GetSelectionHandler()->Select(instance, 0);
    MabrelDlg onInstance(&document);
    onInstance.OnInitDialog();
    EXPECT_EQ(onInstance.GetPM(), shared.get());
    // rfind at position 0 is a prefix test; opened on an instance, the root item reads "PARAMS:
    // ..." rather than "PM: ...".
    EXPECT_EQ(onInstance.GetTree().GetItemText(onInstance.GetTree().GetRootItem()).rfind("PARAMS: ", 0), 0u);

    document.Selection().DeselectAll();
    const int children = document.GetRoot()->GetChildsCount();
    MabrelDlg onNothing(&document);
    onNothing.OnInitDialog();
    ASSERT_NE(onNothing.GetPM(), nullptr);
    // With nothing selected the new, empty model is appended as the root's last child: index equal
    // to the old count.
    EXPECT_EQ(document.GetRoot()->GetChildsCount(), children + 1);
    EXPECT_EQ(document.GetRoot()->IndexOf(onNothing.GetPM()), children);
    EXPECT_EQ(onNothing.GetPM()->GetInnerGroup()->GetChildsCount(), 0);
}

// An instance made while the parameter had another type drives the model
// with a value of the new type (the new default), never with the old bytes.
TEST_F(MabrelDlgTest, AnInstanceFollowsAParameterWhoseTypeChanged)
{
    AddParam("w", "SgFInt", "3");
    SgRef<SgParametricObject> instance = new SgParametricObject(builder.GetPM());
    ASSERT_NE(instance->getField("w"), nullptr);
    // Re-adding w as SgFDouble replaces the SgFInt parameter the instance was created with; the
    // instance's own field must follow that change.
    Item w = AddParam("w", "SgFDouble", "2.5");
    Connect(w, &cube->m_width, 0);
    SgPath path;
    path.Append(instance.get());
    // Computing the bounding box over a path holding only the instance is what makes the instance
    // drive the model here.
    SgBoundingBoxAction::CalcBoundingBox(path);
    ASSERT_NE(instance->getField("w"), nullptr);
    EXPECT_EQ(instance->getField("w")->GetClassID(), builder.GetPM()->getParam("w")->m_iType);
    EXPECT_EQ(cube->m_width.Get(true), 2.5);
}

TEST_F(MabrelDlgTest, AddingAParameterAppliesAtOnceAndReplacesOneOfTheSameName)
{
    Item w = AddParam("w", "SgFDouble", "1.5");
    ASSERT_NE(w, 0u);
    SgPMParam *param = builder.GetPM()->getParam("w");
    ASSERT_NE(param, nullptr);
    // The default is read back through the raw value pointer, cast to the parameter's double type:
    // 1.5.
    EXPECT_EQ(*static_cast<const double *>(param->m_pValue->GetValuePtr(0, false)), 1.5);
    EXPECT_EQ(Texts(w), (std::vector<std::string>{"ParameterType: SgFDouble", "Default Value: 1.5"}));
    // A successful Add empties the name and default entries.
    EXPECT_EQ(builder.GetNameText(), "");
    EXPECT_EQ(builder.GetDefaultText(), "");

    Connect(w, &cube->m_width, 0);
    ASSERT_EQ(builder.GetPM()->getParam("w")->m_points.size(), 1u);
    // Same name again: the old parameter, its one connection and its tree item are all replaced,
    // leaving one parameter.
    Item again = AddParam("w", "SgFInt", "3");
    EXPECT_EQ(builder.GetPM()->m_params.size(), 1u);
    EXPECT_TRUE(builder.GetPM()->getParam("w")->m_points.empty()) << "the old connections went";
    EXPECT_FALSE(Tree().Exists(w)) << "the old item went";
    EXPECT_EQ(Texts(again), (std::vector<std::string>{"ParameterType: SgFInt", "Default Value: 3"}));
}

TEST_F(MabrelDlgTest, ANameNoFormulaCanUseIsRefusedWithItsReason)
{
    AddParam("w", "SgFDouble", "1");
    struct Case {
        const char *name;
        const char *message;
    };
    for (const Case &c : {Case{"(w)", "Error: \"(w)\" is no parameter name: a name is one LISP symbol."},
                          Case{"a b", "Error: \"a b\" is no parameter name: a name is one LISP symbol."},
                          Case{"W", "Error: \"W\" differs from the parameter \"w\" only in letter case; "
                                    "formulas would not tell them apart."}}) {
        // Cleared per case, so each case must raise exactly its own message and nothing else.
        notifier.messages.clear();
        AddParam(c.name, "SgFDouble", "2");
        EXPECT_EQ(notifier.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(builder.GetPM()->m_params.size(), 1u) << c.name;
        // A refused Add keeps the typed name so it can be corrected.
        EXPECT_EQ(builder.GetNameText(), c.name) << "the typed name stays to be mended";
    }
}

TEST_F(MabrelDlgTest, EditsEnableAddAndClearAndANewTypeAsksToCopyTheDefault)
{
    builder.SetNameText("w");
    // Add needs both a name and a default, while any typed text enables Clear.
    EXPECT_FALSE(builder.GetEnabled().add);
    EXPECT_TRUE(builder.GetEnabled().clear);
    builder.SetDefaultText("2");
    EXPECT_TRUE(builder.GetEnabled().add);
    builder.SelectType(builder.FindType("SgFVec3"));
    // Choosing a new type puts the prompt "Copy now!!!" into the default field in place of the
    // typed "2".
    EXPECT_EQ(builder.GetDefaultText(), "Copy now!!!");
    EXPECT_EQ(builder.GetTypeText(), "SgFVec3");
    // Clear also resets the type choice to entry 0.
    builder.OnButtonClear();
    EXPECT_EQ(builder.GetNameText(), "");
    EXPECT_EQ(builder.GetTypeSelection(), 0);
    EXPECT_FALSE(builder.GetEnabled().clear);
}

// Types match when the classes are equal or one side is the multi-valued
// class of the other's single-valued class.
TEST_F(MabrelDlgTest, ConnectChecksTheFieldTypesAgainstTheParameter)
{
    struct Case {
        const char *type;
        const char *value;
        SgField *field;
        bool accepted;
        const char *what;
    };
    const Case cases[] = {
        {"SgFInt", "1", &material->m_alphaRef, false, "float field on an integer parameter"},
        {"SgFInt", "1", &material->m_alphaBlend, true, "integer on integer"},
        {"SgFInt", "1", &faces->m_coordIndex, true, "multi-valued integers on a single integer"},
        {"SgFFloat", "1", &material->m_shininess, true, "multi-valued floats on a single float"},
        {"SgVFInt", "[1]", &material->m_alphaBlend, true, "a single integer on multi-valued integers"},
        {"SgFFloat", "1", &material->m_alphaBlend, false, "integer field on a float parameter"},
        {"SgFDouble", "1", &material->m_alphaRef, false, "float field on a double parameter"},
    };
    // Each case re-adds "p", which replaces the previous case's parameter and its connections, so
    // every case starts unconnected.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        notifier.messages.clear();
        Item param = AddParam("p", c.type, c.value);
        ASSERT_NE(param, 0u);
        Connect(param, c.field, 0);
        const SgPMParam *p = builder.GetPM()->getParam("p");
        EXPECT_TRUE(document.Selection().GetSelectedFields().empty()) << "the picked field was taken";
        if (c.accepted) {
            // gtest evaluates the streamed text only when the check fails, that is when messages
            // is not empty, so front() is never called on an empty vector.
            EXPECT_TRUE(notifier.messages.empty()) << notifier.messages.front();
            ASSERT_EQ(p->m_points.size(), 1u);
            EXPECT_EQ(p->m_points[0].field, c.field);
            EXPECT_EQ(Texts(param).back(), "Connections ");
        } else {
            EXPECT_EQ(notifier.messages, std::vector<std::string>{"Error: Fields type do not match."});
            EXPECT_TRUE(p->m_points.empty());
            // Refused: only the type and default children, and no Connections item.
            EXPECT_EQ(Texts(param).size(), 2u) << "no Connections item";
        }
    }
}

// With several picked fields, the field and its element index come from the
// same entry, the last one picked.
TEST_F(MabrelDlgTest, ConnectPairsTheLastPickedFieldWithItsOwnIndex)
{
    Item ids = AddParam("n", "SgFInt", "0");
    builder.SelectItem(ids);
    // Two picks, alphaRef at index 7 then coordIndex at index 3. The point must take coordIndex
    // with 3, from the same last entry.
    document.Selection().AddToSelectedFieldsList(&material->m_alphaRef, 7);
    document.Selection().AddToSelectedFieldsList(&faces->m_coordIndex, 3);
    builder.OnButtonConnect();
    const SgPMParam *p = builder.GetPM()->getParam("n");
    ASSERT_EQ(p->m_points.size(), 1u);
    EXPECT_EQ(p->m_points[0].field, &faces->m_coordIndex);
    EXPECT_EQ(p->m_points[0].index, 3) << "not the first entry's 7";
    EXPECT_TRUE(document.Selection().GetSelectedFields().empty());
}

TEST_F(MabrelDlgTest, SecondConnectionJoinsTheItemAndDisconnectingTheLastRemovesIt)
{
    Item w = AddParam("w", "SgFDouble", "1");
    Connect(w, &cube->m_width, 0);
    // The first connection creates the "Connections " item and leaves Connect disabled.
    EXPECT_FALSE(builder.GetEnabled().connect) << "the first connection made the item";
    Item connections = Tree().FindChild(w, "Connections ");
    ASSERT_NE(connections, 0u);
    EXPECT_EQ(Texts(connections),
              std::vector<std::string>{"width SgCube " + MabrelDlg::IdText(cube)});
    EXPECT_FALSE(cube->GetID().IsNull()) << "the connected node got its persistent id";

    Connect(w, &cube->m_height, 0);
    EXPECT_TRUE(builder.GetEnabled().connect) << "a second connection leaves Connect enabled";
    // Type, default and Connections: three children once w has two connections.
    EXPECT_EQ(Tree().GetChildren(w).size(), 3u);
    ASSERT_EQ(Tree().GetChildren(connections).size(), 2u);

    // Disconnect the connections one by one: the last one takes the item along.
    for (int left = 1; left >= 0; --left) {
        builder.SelectItem(Tree().GetChildren(connections).front());
        EXPECT_TRUE(builder.GetEnabled().disconnect);
        builder.OnButtonDisconnect();
        EXPECT_EQ(builder.GetPM()->getParam("w")->m_points.size(), std::size_t(left));
        EXPECT_FALSE(builder.GetEnabled().disconnect);
    }
    EXPECT_FALSE(Tree().Exists(connections));
    EXPECT_EQ(Texts(w), (std::vector<std::string>{"ParameterType: SgFDouble", "Default Value: 1"}));
}

TEST_F(MabrelDlgTest, DisconnectOnTheConnectionsItemDropsThemAll)
{
    Item w = AddParam("w", "SgFDouble", "1");
    Connect(w, &cube->m_width, 0);
    Connect(w, &cube->m_height, 0);
    builder.SelectItem(Tree().FindChild(w, "connections "));
    EXPECT_TRUE(builder.GetEnabled().disconnect);
    EXPECT_FALSE(builder.GetEnabled().connect);
    // With the Connections item itself selected, one Disconnect removes every point and the item.
    builder.OnButtonDisconnect();
    EXPECT_TRUE(builder.GetPM()->getParam("w")->m_points.empty());
    EXPECT_EQ(Tree().FindChild(w, "Connections "), 0u);
}

TEST_F(MabrelDlgTest, DisconnectTakesExactlyThePointOfItsItem)
{
    Item n = AddParam("n", "SgFInt", "0");
    // Two points on the same field, element 2 and index -1. The last child is the -1 item, and
    // removing it must leave the point with index 2.
    Connect(n, &faces->m_coordIndex, 2);
    Connect(n, &faces->m_coordIndex, -1);
    Item connections = Tree().FindChild(n, "Connections ");
    builder.SelectItem(Tree().GetChildren(connections).back());
    builder.OnButtonDisconnect();
    const SgPMParam *p = builder.GetPM()->getParam("n");
    ASSERT_EQ(p->m_points.size(), 1u);
    EXPECT_EQ(p->m_points[0].index, 2) << "the whole-field item took another element's point";
}

TEST_F(MabrelDlgTest, SetAsDefaultCopiesThePickedValue)
{
    cube->m_width = 4.25;
    Item w = AddParam("w", "SgFDouble", "1");
    builder.SelectItem(w);
    // With Set As Default checked, connecting copies the picked field's current 4.25 into the
    // default and unchecks the box.
    builder.SetSetAsDefault(true);
    document.Selection().AddToSelectedFieldsList(&cube->m_width, 0);
    builder.OnButtonConnect();
    EXPECT_EQ(*static_cast<const double *>(builder.GetPM()->getParam("w")->m_pValue->GetValuePtr(0, false)), 4.25);
    EXPECT_FALSE(builder.GetSetAsDefault()) << "unchecked once the Connections item was made";
    EXPECT_EQ(Texts(w)[1], "Default Value: 4.25");
}

TEST_F(MabrelDlgTest, RemoveDropsTheParameterAndItsItem)
{
    Item w = AddParam("w", "SgFDouble", "1");
    AddParam("h", "SgFDouble", "2");
    builder.SelectItem(w);
    EXPECT_TRUE(builder.GetEnabled().remove);
    // Selecting a parameter item copies its name back into the entry field.
    EXPECT_EQ(builder.GetNameText(), "w") << "selecting a parameter shows it in the entry fields";
    builder.OnButtonDelparam();
    EXPECT_EQ(builder.GetPM()->getParam("w"), nullptr);
    EXPECT_NE(builder.GetPM()->getParam("h"), nullptr);
    EXPECT_FALSE(Tree().Exists(w));
    EXPECT_FALSE(builder.GetEnabled().remove);
}

// Getting a field's script, then a model script with no picked field, then
// setting: the text goes to the model script, not to the field.
TEST_F(MabrelDlgTest, ScriptsGoToTheFieldOrTheModelChosenLast)
{
    AddParam("w", "SgFDouble", "2");
    document.Selection().AddToSelectedFieldsList(&cube->m_width, 0);
    // Get Script with a picked field makes that field the script target and shows its (empty)
    // script, but creates no target.
    builder.OnButtonGetScript();
    EXPECT_EQ(builder.GetScriptField(), &cube->m_width);
    EXPECT_EQ(builder.GetScriptText(), "");
    EXPECT_TRUE(builder.GetPM()->m_targets.empty()) << "getting a script makes no target";
    builder.SetScriptText("(* w 3)");
    builder.OnButtonSetScript();
    ASSERT_EQ(builder.GetPM()->m_targets.size(), 1u);
    // w defaults to 2, so "(* w 3)" sets the width to 6 right away; the tree gains a "FIELDS: "
    // item.
    EXPECT_EQ(cube->m_width.Get(true), 6.0) << "the formula runs at once";
    EXPECT_EQ(Texts(0).back(), "FIELDS: ");

    document.Selection().ClearSelectedFields();
    // With no picked field, Get Script targets the chosen model script slot. Setting it fills
    // kBasePoint and leaves the field's formula unchanged.
    builder.SetModelScriptChoice(MabrelDlg::kBasePoint);
    builder.OnButtonGetScript();
    EXPECT_EQ(builder.GetScriptField(), nullptr);
    builder.SetScriptText("(list 0 0 0)");
    builder.OnButtonSetScript();
    EXPECT_EQ(builder.GetPM()->m_controlPointScripts[MabrelDlg::kBasePoint], "(list 0 0 0)");
    EXPECT_EQ(builder.GetPM()->m_targets[0]->script, "(* w 3)");

    // An emptied formula leaves the field free, with its last value.
    document.Selection().AddToSelectedFieldsList(&cube->m_width, 0);
    builder.OnButtonGetScript();
    // An empty formula removes the target, so the FIELDS item has no children and the width takes
    // direct assignments again.
    builder.SetScriptText("");
    builder.OnButtonSetScript();
    EXPECT_TRUE(builder.GetPM()->m_targets.empty());
    EXPECT_EQ(Texts(Tree().GetChildren(0).back()), std::vector<std::string>{});
    cube->m_width = 2.5;
    EXPECT_EQ(cube->m_width.Get(true), 2.5);
}

// A formula set in the builder runs at once: one whose value the field
// cannot hold (not finite) or that fails leaves the field as it was, the
// user hears why from the builder, and the saved scene holds no such value.
TEST_F(MabrelDlgTest, AFormulaTheFieldCannotHoldIsToldAndTheFieldKeepsItsValue)
{
    cube->m_width = 1.5;
    // Float division by zero of either sign, overflow to infinity, infinity minus infinity,
    // integer division by zero, and a failing call.
    const char *const formulas[] = {"(/ 1.0 0)", "(/ -1.0 0)", "(* 1e300 1e300)", "(- (* 1e300 1e300) (* 1e300 1e300))",
                                    "(/ 1 0)", "(car 5)"};
    for (const char *formula : formulas) {
        SCOPED_TRACE(formula);
        notifier.messages.clear();
        SgDiagCapture capture;
        document.Selection().ClearSelectedFields();
        document.Selection().AddToSelectedFieldsList(&cube->m_width, 0);
        builder.OnButtonGetScript();
        builder.SetScriptText(formula);
        builder.OnButtonSetScript();
        EXPECT_EQ(cube->m_width.Get(true), 1.5);
        bool told = false;
        // The user counts as told if either a notifier message or a diagnostic marked forUser
        // names the field "width".
        for (const std::string &message : notifier.messages)
            told = told || message.find("width") != std::string::npos;
        for (const SgDiagnostic &d : capture.GetDiagnostics())
            told = told || (d.forUser && d.text.find("width") != std::string::npos);
        EXPECT_TRUE(told) << "the user was not told; reported:\n" << capture.GetText();
        std::ostringstream out;
        // SaveStream returns nonzero on success. The saved text must hold neither an infinite nor
        // a NaN width.
        ASSERT_NE(document.Files().SaveStream(nullptr, &out, ""), 0);
        EXPECT_EQ(out.str().find("width\tinf"), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("width\tnan"), std::string::npos) << out.str();
    }
}

TEST_F(MabrelDlgTest, GetScriptAsksBeforeDroppingAnEditAndNoKeepsIt)
{
    builder.SetScriptText("(+ 1 2)");
    notifier.answer = Notifier::No;
    // A typed script counts as changed. Get Script asks first; No keeps the text and the changed
    // flag.
    builder.OnButtonGetScript();
    EXPECT_EQ(notifier.messages, std::vector<std::string>{"Warning: Script changes may be lost. Discard changes ?"});
    EXPECT_EQ(builder.GetScriptText(), "(+ 1 2)");
    EXPECT_TRUE(builder.IsScriptChanged());
    notifier.answer = Notifier::Yes;
    builder.OnButtonGetScript();
    EXPECT_EQ(builder.GetScriptText(), "");
    EXPECT_FALSE(builder.IsScriptChanged());
}

TEST_F(MabrelDlgTest, ALongScriptIsShownWholeInItsFieldLabel)
{
    std::string script = "(+ 1";
    // Builds a script of about 20000 characters, followed by ")\r\n\"x\"".
    while (script.size() < 20000)
        script += " 1";
    script += ")\r\n\"x\"";
    const std::string label = MabrelDlg::FieldLabel(&cube->m_width, script);
    EXPECT_EQ(label.rfind("Field  width = (+ 1 1", 0), 0u);
    // The label is the prefix plus the whole script, minus the dropped '\r', plus 2 because each
    // of the two quotes is doubled. It ends in the 7 characters ) \n "" x "".
    EXPECT_EQ(label.size(), std::string("Field  width = ").size() + script.size() - 1 + 2);
    EXPECT_EQ(label.substr(label.size() - 7), ")\n\"\"x\"\"");
}

TEST_F(MabrelDlgTest, ReopeningOnTheModelFillsTheTreeFromIt)
{
    Item w = AddParam("w", "SgFDouble", "2");
    Connect(w, &cube->m_height, 0);
    document.Selection().AddToSelectedFieldsList(&cube->m_width, 0);
    builder.OnButtonGetScript();
    builder.SetScriptText("(* w 2)");
    builder.OnButtonSetScript();

    document.Selection().DeselectAll();
    // Selecting the model itself and opening a second builder rebuilds the tree from the model.
    document.GetSelectionHandler()->Select(builder.GetPM(), 0);
    MabrelDlg again(&document);
    again.OnInitDialog();
    EXPECT_EQ(again.GetPM(), builder.GetPM());
    const CParamListTree &tree = again.GetTree();
    // Two top-level items: the PARAMS root and FIELDS. A reopened default reads "Default Value:
    // 2", with two spaces.
    ASSERT_EQ(tree.GetChildren(0).size(), 2u);
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "PARAMS: " + MabrelDlg::IdText(again.GetPM()));
    Item param = tree.GetChildItem(tree.GetRootItem());
    std::vector<std::string> texts;
    for (Item child : tree.GetChildren(param))
        texts.push_back(tree.GetItemText(child));
    EXPECT_EQ(texts, (std::vector<std::string>{"ParameterType: SgFDouble", "Default Value:  2", "Connections "}));
    Item fields = tree.GetChildren(0).back();
    EXPECT_EQ(tree.GetItemText(fields), "FIELDS: ");
    ASSERT_EQ(tree.GetChildren(fields).size(), 1u);
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(fields)), "Field  width = (* w 2)");
    // Selecting a field item loads its target field and formula into the script editor.
    again.SelectItem(tree.GetChildItem(fields));
    EXPECT_EQ(again.GetScriptField(), &cube->m_width);
    EXPECT_EQ(again.GetScriptText(), "(* w 2)");
}

// Depth-first search of SgGroup children. The node itself is checked before its children, so the
// first model met is returned; nullptr when there is none.
SgParametricModel *FindModel(SgNode *node)
{
    if (auto *model = dynamic_cast<SgParametricModel *>(node))
        return model;
    if (auto *group = dynamic_cast<SgGroup *>(node)) {
        for (SgNode *child : group->GetChildList()) {
            if (SgParametricModel *found = FindModel(child))
                return found;
        }
    }
    return nullptr;
}

// What the builder made is saved with the scene and read back whole: the
// parameter with its default, its connection and the field's formula.
TEST_F(MabrelDlgTest, ABuiltModelIsSavedAndReadBack)
{
    Item w = AddParam("w", "SgFDouble", "1.25");
    Connect(w, &cube->m_height, 0);
    document.Selection().AddToSelectedFieldsList(&cube->m_width, 0);
    builder.OnButtonGetScript();
    builder.SetScriptText("(* w 4)");
    builder.OnButtonSetScript();

    std::ostringstream out;
    ASSERT_NE(document.Files().SaveStream(nullptr, &out, ""), 0);
    std::unique_ptr<SgDocument, void (*)(SgDocument *)> other{SgDocument::Create(), &SgDocument::Destroy};
    std::istringstream in(out.str());
    // A second document reads the saved text back.
    ASSERT_NE(other->Files().ReadFileStream(in, "built.kvrx", true), 0) << out.str();
    SgParametricModel *model = FindModel(other->GetRoot());
    ASSERT_NE(model, nullptr) << out.str();
    SgPMParam *param = model->getParam("w");
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(*static_cast<const double *>(param->m_pValue->GetValuePtr(0, false)), 1.25);
    ASSERT_EQ(param->m_points.size(), 1u);
    EXPECT_STREQ(param->m_points[0].field->GetFieldName(), "height");
    ASSERT_EQ(model->m_targets.size(), 1u);
    EXPECT_EQ(model->m_targets[0]->script, "(* w 4)");
    auto *read = dynamic_cast<SgCube *>(model->m_targets[0]->field->GetContainer());
    ASSERT_NE(read, nullptr);
    // Width is 5, that is w's 1.25 times 4, from the formula that was read back.
    EXPECT_EQ(read->m_width.Get(true), 5.0);
}

// Records every EndDialog code, so a test can count how often the base closed the window.
class CountingView : public CCadDlg::View {
public:
    void EndDialog(int code) override { ends.push_back(code); }
    std::vector<int> ends;
};

// Cancel hides the window through the base once and never acts on a window
// that has gone; OK also empties the picked fields.
TEST_F(MabrelDlgTest, CancelAndOkOnlyCloseAndNeverReachAGoneWindow)
{
    TestDialogOwner owner;
    builder.SetOwner(&owner);
    {
        CountingView view;
        builder.SetView(&view);
        // Opened() comes before each close. With a view attached, Cancel ends the dialog once,
        // with kIdCancel.
        builder.Opened();
        builder.OnCancel();
        EXPECT_EQ(view.ends, std::vector<int>{CCadDlg::kIdCancel});
        builder.SetView(nullptr); // the window goes
    }
    builder.Opened();
    // With the view detached, Cancel must not touch any window, and the owner still records the
    // close: two in total.
    builder.OnCancel();
    EXPECT_EQ(owner.closed.size(), 2u);
    document.Selection().AddToSelectedFieldsList(&cube->m_width, 0);
    builder.Opened();
    // OK also consumes the picked fields, yet the model stays in place.
    builder.OnOK();
    EXPECT_TRUE(document.Selection().GetSelectedFields().empty());
    EXPECT_NE(builder.GetPM(), nullptr) << "the model stays";
    // Detached before the local owner is destroyed, since the fixture's builder outlives it.
    builder.SetOwner(nullptr);
}

TEST_F(MabrelDlgTest, LabelEditsStartOnlyOnLeaves)
{
    Item w = AddParam("w", "SgFDouble", "1");
    // A parameter item has children and refuses label edits; its first child, a leaf, accepts
    // them, and an unknown item does not.
    EXPECT_FALSE(builder.OnBeginlabeleditTreeParamlist(w));
    EXPECT_TRUE(builder.OnBeginlabeleditTreeParamlist(Tree().GetChildItem(w)));
    EXPECT_FALSE(builder.OnBeginlabeleditTreeParamlist(9999));
}

} // namespace
