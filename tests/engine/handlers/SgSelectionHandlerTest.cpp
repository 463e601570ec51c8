// The selection handler: its registration, the policy decision of a click,
// what is selectable, the callbacks' order, the apply family, deletion, and
// selected objects that stay valid while selected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/object/SgObjectSelection.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "platform/SgError.h"

namespace {

// Notes every selection and deselection callback by object name.
class NotingHandler : public SgSelectionHandler {
public:
    std::vector<std::string> events;

    // Has the member-callback shape, so SetUp can cast it to SgSelectionHandler::MemberCB; the two
    // int arguments are not used here.
    void OnSelect(SgPath &path, int, int) { events.push_back("+" + Name(path)); }
    void OnDeselect(SgPath &path, int, int) { events.push_back("-" + Name(path)); }

    // An empty path gives "?" without calling GetObject, and so does a path whose GetObject(true)
    // is null; otherwise it gives the object's name, so Selected() can join single-letter names,
    // e.g. "a" then "c" gives "ac".
    static std::string Name(SgPath &path)
    {
        SgSeparator *object = path.IsEmpty() ? nullptr : path.GetObject(true);
        return object ? object->GetName() : std::string("?");
    }

protected:
    // Protected, so a NotingHandler cannot live on the stack or be deleted as a NotingHandler; the
    // fixture holds it only through SgRef.
    ~NotingHandler() override = default;
};

class SgSelectionHandlerTest : public ::testing::Test {
protected:
    // The handler becomes the root's first child and gets both callbacks before any object is
    // added or selected, so every selection event in a test is recorded.
    void SetUp() override
    {
        m_root = new SgSeparator;
        m_root->SetRoot(true);
        m_handler = new NotingHandler;
        m_root->AddChild(m_handler.get());
        m_handler->SetSelectionCB(static_cast<SgSelectionHandler::MemberCB>(&NotingHandler::OnSelect), 0);
        m_handler->SetDeselectionCB(static_cast<SgSelectionHandler::MemberCB>(&NotingHandler::OnDeselect));
        for (const char *name : {"a", "b", "c"})
            m_objects.push_back(AddObject(m_root.get(), name));
    }
    // Runs before the SgRef members release the handler and the scene, so the handler is emptied
    // while everything it refers to is still there.
    void TearDown() override { m_handler->DeselectAll(); }

    // The name is set before the object joins the parent, so every path found later reports it
    // through Name().
    static SgObject *AddObject(SgGroup *parent, const char *name)
    {
        auto *object = new SgObject;
        object->SetName(name);
        parent->AddChild(object);
        return object;
    }
    // Collects the paths from the scene to the object, with an empty tail and no stop node, and
    // returns the first one; each fixture object is added under a single parent.
    SgPath PathTo(SgObject *object)
    {
        SgPathList paths;
        SgPath tail;
        paths.PathsFromNode(object, tail, nullptr);
        return paths.GetAt(paths.GetFirst());
    }
    // Walks the handler's path list in list order, so the result shows the selection order as well
    // as its members; an empty selection gives "".
    std::string Selected()
    {
        std::string names;
        SgPathList &list = m_handler->GetPathList();
        for (POSITION pos = list.GetFirst(); pos;) {
            SgPath path = list.GetNext(pos);
            names += NotingHandler::Name(path);
        }
        return names;
    }

    SgRef<SgSeparator> m_root;
    SgRef<NotingHandler> m_handler;
    std::vector<SgObject *> m_objects;
};

// The class must be found by name with a nonzero id, derive from SgEventHandler, and be creatable
// through the factory as an SgSelectionHandler; the default highlight material is expected to have
// a diffuse blue component of 1.
TEST_F(SgSelectionHandlerTest, IsRegisteredAsAnEventHandler)
{
    const int id = SgFieldMngr::GetClassIDFromName("SgSelectionHandler");
    ASSERT_NE(id, 0);
    EXPECT_TRUE(SgFieldMngr::Family().IsDerivedFrom(id, SgEventHandler::ClassID()));
    SgRef<SgFieldMngr> made(SgFieldMngr::Create(id));
    EXPECT_NE(dynamic_cast<SgSelectionHandler *>(made.get()), nullptr);
    EXPECT_EQ(m_handler->GetHighlightMaterial()->m_diffuseColor[0].b, 1.0f);
}

TEST_F(SgSelectionHandlerTest, ClickPolicyDecidesWhatAClickDoes)
{
    struct Case {
        const char *name;
        SgSelectionHandler::Policy policy;
        bool ctrl;
        int click; // index of the object clicked, -1 for empty space
        const char *selected;
    };
    // Before each click "a" is selected.
    const Case cases[] = {
        {"replace by default", SgSelectionHandler::kByModifier, false, 1, "b"},
        {"ctrl adds", SgSelectionHandler::kByModifier, true, 1, "ab"},
        {"ctrl on a selected object deselects it", SgSelectionHandler::kByModifier, true, 0, ""},
        {"empty space clears", SgSelectionHandler::kByModifier, false, -1, ""},
        {"empty space with ctrl keeps", SgSelectionHandler::kByModifier, true, -1, "a"},
        {"replace policy ignores ctrl", SgSelectionHandler::kReplace, true, 1, "b"},
        {"toggle policy adds", SgSelectionHandler::kToggle, false, 1, "ab"},
        {"toggle policy keeps on empty space", SgSelectionHandler::kToggle, false, -1, "a"},
    };
    // Each case starts from the same state: default policy, ctrl up, and "a" selected with flag 1.
    // Only then are the case's policy and ctrl applied to the click. For example, "ctrl adds"
    // clicks "b" with ctrl down and expects "ab".
    for (const Case &c : cases) {
        m_handler->SetPolicy(SgSelectionHandler::kByModifier);
        m_handler->SetCtrlDown(false);
        m_handler->Select(PathTo(m_objects[0]), 1);
        m_handler->SetPolicy(c.policy);
        m_handler->SetCtrlDown(c.ctrl);
        // An empty SgPath is how a click on empty space is expressed.
        m_handler->Select(c.click < 0 ? SgPath() : PathTo(m_objects[c.click]), 1);
        EXPECT_EQ(Selected(), c.selected) << c.name;
        // An object's selected flag must agree with the list. It is expected set exactly when its
        // name occurs in c.selected, e.g. "ab" means a and b are set and c is not.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m_objects[i]->isSelected(), std::string(c.selected).find(m_objects[i]->GetName()) !=
                                                      std::string::npos)
                << c.name << ": selected flag of " << m_objects[i]->GetName();
        // The policy goes back to the default before clearing, so DeselectAll does not run under
        // the case's policy.
        m_handler->SetPolicy(SgSelectionHandler::kByModifier);
        m_handler->DeselectAll();
    }
}

TEST_F(SgSelectionHandlerTest, UnselectableObjectsAreNeverSelected)
{
    // Two separate ways of making an object unselectable: a select mode of 0, or
    // SetSelectable(false). Both are tried with both flag values and through the SgObject
    // overload.
    m_objects[0]->m_selectMode = 0;
    m_objects[1]->SetSelectable(false);
    for (int flag : {0, 1}) {
        m_handler->Select(PathTo(m_objects[0]), flag);
        m_handler->Select(PathTo(m_objects[1]), flag);
    }
    m_handler->Select(m_objects[0], 0);
    EXPECT_EQ(Selected(), "");
    // A path holding only the root has no object, so it is not selectable. A fully empty path is
    // rejected with SgInvalidArgument, by IsSelectable and by DoSelect alike.
    EXPECT_FALSE(SgSelectionHandler::IsSelectable(SgPath(*m_root))) << "a path without an object is not selectable";
    EXPECT_THROW(SgSelectionHandler::IsSelectable(SgPath()), SgInvalidArgument);
    EXPECT_THROW(m_handler->DoSelect(SgPath()), SgInvalidArgument);
}

TEST_F(SgSelectionHandlerTest, CallbacksRunInSelectionOrderAndDeselectLooksUpItsEntry)
{
    // The selection order is a, c, b. Removing b leaves "ac", and removing b again must not
    // disturb that.
    m_handler->Select(PathTo(m_objects[0]), 0);
    m_handler->Select(PathTo(m_objects[2]), 0);
    m_handler->Select(PathTo(m_objects[1]), 0);
    SgPath notSelected = PathTo(m_objects[1]);
    m_handler->Deselect(notSelected, true);
    EXPECT_EQ(Selected(), "ac");
    SgPath unselected = PathTo(m_objects[1]);
    m_handler->Deselect(unselected, true);
    EXPECT_EQ(Selected(), "ac") << "deselecting a path that is not selected should leave the others";
    m_handler->events.clear();
    // ReselectAll first deselects every entry in list order and then selects them again in the
    // same order, giving -a, -c, +a, +c.
    m_handler->ReselectAll();
    EXPECT_EQ(m_handler->events, (std::vector<std::string>{"-a", "-c", "+a", "+c"}));
}

TEST_F(SgSelectionHandlerTest, SelectAllAndInvert)
{
    // "n" sits below "c", so it tests that SelectInvert and SelectAll stop at the top objects.
    SgObject *nested = AddObject(m_objects[2], "n");
    (void)nested;
    // Starting from "b", inverting gives "ac" and inverting again gives "b". SelectAll keeps "b"
    // first and appends "a" and "c", giving "bac".
    m_handler->Select(PathTo(m_objects[1]), 0);
    m_handler->SelectInvert(m_root.get());
    EXPECT_EQ(Selected(), "ac") << "inverting selects the top objects that were not selected";
    m_handler->SelectInvert(m_root.get());
    EXPECT_EQ(Selected(), "b") << "inverting twice gives the first set back";
    m_handler->SelectAll(m_root.get());
    EXPECT_EQ(Selected(), "bac");

    // GetSelectedObjects fills at most the given count, in selection order, so objects[0] is b and
    // paths[1] ends at a; a count of 0 returns 0.
    SgObject *objects[2] = {};
    SgPath paths[2];
    EXPECT_EQ(m_handler->GetSelectedObjects(2, objects, paths), 2);
    EXPECT_EQ(objects[0], m_objects[1]);
    EXPECT_EQ(paths[1].GetLastElement(), m_objects[0]);
    EXPECT_EQ(m_handler->GetSelectedObjects(0, objects, paths), 0);
}

TEST_F(SgSelectionHandlerTest, SelectingManyObjectsRunsTheSelectionCallbackForABoundedNumber)
{
    // Four times kMaxSelectionTools extra objects plus a, b and c are all counted as selected, but
    // the selection callback runs only kMaxSelectionTools times.
    const int many = SgSelectionHandler::kMaxSelectionTools * 4;
    for (int i = 0; i < many; ++i)
        m_objects.push_back(AddObject(m_root.get(), "m"));
    m_handler->SelectAll(m_root.get());
    EXPECT_EQ(m_handler->GetSelCount(), many + 3);
    int selected = 0;
    // Counts only "+" events; any "-" events are ignored.
    for (const std::string &event : m_handler->events)
        selected += event[0] == '+';
    EXPECT_EQ(selected, SgSelectionHandler::kMaxSelectionTools) << "a manipulator for every selected object";
    m_handler->DeselectAll();
    EXPECT_EQ(m_handler->GetSelCount(), 0);
    for (SgObject *object : m_objects)
        EXPECT_FALSE(object->isSelected());
}

// Collects the names of the objects it is run on.
struct NameOp : SelectOp {
    // The recurse value goes to SelectOp. 1 also visits nodes below each object, 0 stops at the
    // objects themselves.
    explicit NameOp(int recurse) : SelectOp(recurse) {}
    void operator()(SgNode *node) override { names += node->GetName(); }
    std::string names;
};

TEST_F(SgSelectionHandlerTest, ApplyFamilyVisitsTheObjectsOfTheScene)
{
    AddObject(m_objects[2], "n");
    // With recursion, "n" is visited right after its parent "c", giving "abcn".
    NameOp all(1);
    m_handler->ApplyToAll(&all);
    EXPECT_EQ(all.names, "abcn");
    NameOp top(0);
    m_handler->ApplyToAll(&top);
    EXPECT_EQ(top.names, "abc") << "without recursion nothing below an object is visited";

    // Once "b" is selected, the scene splits into "ac" unselected and "b" selected.
    m_handler->Select(PathTo(m_objects[1]), 0);
    NameOp unselected(1);
    m_handler->ApplyToUnSelected(&unselected);
    EXPECT_EQ(unselected.names, "ac");
    NameOp selection(1);
    m_handler->ApplyToSelection(&selection);
    EXPECT_EQ(selection.names, "b");

    // A handler that was never added to a scene has no scene to walk, so ApplyToAll throws
    // SgInvalidArgument.
    SgRef<SgSelectionHandler> loose(new SgSelectionHandler);
    EXPECT_THROW(loose->ApplyToAll(&all), SgInvalidArgument) << "a handler in no scene has nothing to apply to";
}

TEST_F(SgSelectionHandlerTest, DeleteDeselectsAndTakesTheObjectOut)
{
    m_handler->Select(PathTo(m_objects[1]), 0);
    SgPath path = PathTo(m_objects[1]);
    // Delete both drops the object from the selection and removes it from its parent, so IndexOf
    // returns -1.
    m_handler->Delete(path);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(m_root->IndexOf(m_objects[1]), -1);
    // Drops the removed object so the fixture's list holds only objects still in the scene.
    m_objects.erase(m_objects.begin() + 1);
    SgPath noObject(*m_root);
    EXPECT_THROW(m_handler->Delete(noObject), SgInvalidArgument);
}

TEST_F(SgSelectionHandlerTest, SelectedObjectDeletedFromTheSceneStaysValidUntilDeselected)
{
    m_handler->Select(PathTo(m_objects[1]), 0);
    // The object leaves the scene while selected, yet the selection list still names it "b" until
    // DeselectAll.
    m_root->DeleteChild(m_objects[1]);
    // The selection's reference keeps the object; deselecting writes its flag.
    EXPECT_EQ(Selected(), "b");
    m_handler->DeselectAll();
    EXPECT_EQ(Selected(), "");
}

TEST_F(SgSelectionHandlerTest, TopMostObjectBelowTheContextParentIsPicked)
{
    // Chain a -> inner -> deep. MostTopObject picks "a" with no context and "inner" with context
    // "a"; LowestObject keeps "deep".
    SgObject *inner = AddObject(m_objects[0], "inner");
    SgObject *deep = AddObject(inner, "deep");
    SgPath path = PathTo(deep);
    SgPath plain = path;
    SgSelectionHandler::MostTopObject(plain, m_handler.get());
    EXPECT_EQ(plain.GetLastElement(), m_objects[0]) << "without a context the top object is picked";

    m_handler->SetContextParent(m_objects[0]);
    SgPath inContext = path;
    SgSelectionHandler::MostTopObject(inContext, m_handler.get());
    EXPECT_EQ(inContext.GetLastElement(), inner) << "inside the context the object right below it is picked";
    EXPECT_EQ(m_handler->GetContextParent(), m_objects[0]);

    SgPath lowest = path;
    SgSelectionHandler::LowestObject(lowest, nullptr);
    EXPECT_EQ(lowest.GetLastElement(), deep);
}

TEST(SgSelectionHandlerDocumentTest, DocumentHandlerIsTheFirstChildOfTheRoot)
{
    std::unique_ptr<SgDocument> document(SgDocument::Create());
    SgSelectionHandler *handler = document->GetSelectionHandler();
    ASSERT_NE(handler, nullptr);
    // The document's handler hangs directly under the document root and reports that document. A
    // selection made through the handler shows in the document's selection list, and clearing it
    // there empties the handler and clears the object's flag.
    EXPECT_EQ(handler->GetFirstFather(), document->GetRoot());
    EXPECT_EQ(handler->GetDocumentHack(), document.get());
    auto *object = new SgObject;
    document->GetRoot()->AddChild(object);
    handler->Select(object, 0);
    EXPECT_EQ(document->Selection().GetSelectionList()->GetCount(), 1);
    document->Selection().DeselectAll();
    EXPECT_EQ(handler->GetSelCount(), 0);
    EXPECT_FALSE(object->isSelected());
}

TEST(SgSelectionHandlerDocumentTest, DetachManipulatorDeselectsTheObjectInItsDocument)
{
    std::unique_ptr<SgDocument> document(SgDocument::Create());
    SgSelectionHandler *handler = document->GetSelectionHandler();
    ASSERT_NE(handler, nullptr);
    auto *object = new SgObject;
    auto *other = new SgObject;
    document->GetRoot()->AddChild(object);
    document->GetRoot()->AddChild(other);
    handler->Select(object, 0);
    handler->Select(other, 0);
    ASSERT_EQ(handler->GetSelCount(), 2);
    // Only the detached object leaves the selection; the other stays selected.
    object->DetachManipulator();
    EXPECT_EQ(handler->GetSelCount(), 1) << "only the object itself leaves the selection";
    EXPECT_FALSE(object->isSelected());
    EXPECT_TRUE(other->isSelected());
    SgRef<SgObject> loose = new SgObject;
    // An object in no document must accept DetachManipulator without effect.
    loose->DetachManipulator(); // no document: nothing to do
    document->Selection().DeselectAll();
}

// The object reaches its document's selection only through the document
// layer's SgObjectSelection: uninstalled, the selection stays as it is; a
// stand-in hears the object's own path, with whatever count is selected.
TEST(SgSelectionHandlerDocumentTest, DetachManipulatorGoesThroughTheInstalledObjectSelection)
{
    // Records the document and the last element of the path instead of deselecting; the vectors
    // are mutable because Deselect is const.
    class RecordingSelection final : public SgObjectSelection {
    public:
        void Deselect(SgDocument *document, SgPath &path) const override
        {
            documents.push_back(document);
            ends.push_back(path.GetLastElement());
        }
        mutable std::vector<SgDocument *> documents;
        mutable std::vector<SgNode *> ends;
    };
    // Kept so the document layer's object selection can be put back after each swap.
    const SgObjectSelection *const installed = SgObjectSelection::Installed();
    ASSERT_NE(installed, nullptr) << "the document layer installs its object selection at start-up";
    // With 1, 2 or 5 selected, exactly one call must arrive, naming the detached object.
    for (int count : {1, 2, 5}) {
        std::unique_ptr<SgDocument> document(SgDocument::Create());
        SgSelectionHandler *handler = document->GetSelectionHandler();
        ASSERT_NE(handler, nullptr);
        std::vector<SgObject *> objects;
        for (int i = 0; i < count; ++i) {
            objects.push_back(new SgObject);
            document->GetRoot()->AddChild(objects.back());
            handler->Select(objects.back(), 0);
        }
        ASSERT_EQ(handler->GetSelCount(), count);

        // With nothing installed, DetachManipulator leaves the handler's count unchanged.
        SgObjectSelection::Install(nullptr);
        objects[0]->DetachManipulator();
        EXPECT_EQ(handler->GetSelCount(), count) << "without the document layer the selection changed";

        RecordingSelection recording;
        SgObjectSelection::Install(&recording);
        objects[count - 1]->DetachManipulator();
        // Restored straight after the call and before any ASSERT can return, so the local
        // recording object is never left installed after it is destroyed.
        SgObjectSelection::Install(installed);
        EXPECT_EQ(handler->GetSelCount(), count) << "the stand-in deselects nothing itself";
        ASSERT_EQ(recording.ends.size(), 1u) << count << " selected";
        EXPECT_EQ(recording.documents[0], document.get());
        EXPECT_EQ(recording.ends[0], objects[count - 1]) << "the path leads to another node";
        // Cleared in each round so the next document starts with nothing selected.
        document->Selection().DeselectAll();
    }
}

} // namespace
