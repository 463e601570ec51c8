// The object model reaches its document through one link that the document
// layer installs. Every call of that link is pinned here twice: what it does
// for a node of a document (recorded for undo, the document told) and that,
// for a node outside any document, it records and tells nothing and frees
// what it was handed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgFieldChange.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentFormulas.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/engines/SgParametric.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "tests/engine/core/TestNodes.h"
#include "utilities/math/Vec3.h"

namespace {

// Counts how many changes are alive, so that a change handed over without a
// document shows whether it was freed.
class LinkCountedChange : public SgFieldChange {
public:
    // Each change bumps the counter it is given on construction and drops it on destruction, so
    // the counter is the number alive: kept by the history it reads 1, and freed at once it reads
    // 0.
    explicit LinkCountedChange(int &alive) : m_alive(alive) { ++m_alive; }
    ~LinkCountedChange() override { --m_alive; }
    // Apply does nothing and the change reports no held bytes, so a recorded change alters no
    // field; only its lifetime is watched.
    void Apply(SgField &, bool) override {}
    std::size_t HeldBytes() const override { return 0; }

private:
    // The counter is the changesAlive of one Run's LinkScene; Run resets the history before that
    // scene goes out of scope, so a change the history kept decrements it while it still exists.
    int &m_alive;
};

// Counts calls of CountLinkRelease since the last Build; each call deletes the int buffer it is
// handed.
int g_linkReleased = 0;
void CountLinkRelease(void *buffer)
{
    ++g_linkReleased;
    delete static_cast<int *>(buffer);
}

// Installed as the document's shape-action function in SetUp. It answers 7 for any shape, so a 7
// can only have come through the document, while -1 means the call never reached it.
int ChooseSevenForLink(SgGeometricShape *, void *) { return 7; }

// Made the current layer in SetUp; it is nonzero, so a document's answer of 2 differs from the 0
// given outside a document.
constexpr int kLinkCurrentLayer = 2;

// The nodes a case edits: under the document's root, or held by nobody's
// document.
struct LinkScene {
    // Null for the outside variant; the fixture's document still exists and is the one whose
    // counts Run reads.
    SgDocument *document = nullptr;
    // Held by an SgRef so the group lives on when no document root holds it; object and coords are
    // plain pointers to its children.
    SgRef<SgSeparator> group;
    SgObject *object = nullptr;
    SgCoordinate3 *coords = nullptr;
    // Counted by LinkCountedChange; only the RecordFieldChange case makes one.
    int changesAlive = 0;
};

// What an expectation asks of a count: at least one, or nothing at all.
constexpr int kSome = -100;
// Both sentinels are negative, outside any count. Matches takes kAny as any value and kSome as at
// least one: for example, kSome against 3 records passes and against 0 fails.
constexpr int kAny = -200;

// What one call did, as seen from outside: undo records the document
// gained, scene and selection notices it gave, value buffers freed at once,
// field changes still alive, and what the call answered.
struct LinkSeen {
    // All counts default to an exact zero, so an expectation written as {} asks that nothing was
    // recorded, told or freed, and that no change is alive; result defaults to kAny.
    int records = 0;
    int sceneTold = 0;
    int selectionTold = 0;
    int released = 0;
    int changesAlive = 0;
    int result = kAny;
};

struct LinkCase {
    const char *call;
    // run returns the value compared against result, or -1 where the call answers nothing. watched
    // is always the fixture's document, even when the scene's own document is null, so a case can
    // look at it from outside.
    std::function<int(LinkScene &, SgDocument &watched)> run;
    LinkSeen inDocument;
    LinkSeen outside;
};

// Sentinels are printed as their raw numbers, -100 for kSome and -200 for kAny.
std::string DescribeLink(const LinkSeen &seen)
{
    return "records " + std::to_string(seen.records) + ", scene notices " + std::to_string(seen.sceneTold) +
           ", selection notices " + std::to_string(seen.selectionTold) + ", buffers freed " +
           std::to_string(seen.released) + ", changes alive " + std::to_string(seen.changesAlive) + ", result " +
           std::to_string(seen.result);
}

// Built once and shared by both table-driven tests; every case gets a fresh scene from Run, so no
// case sees another's edits.
const std::vector<LinkCase> &LinkCases()
{
    static const std::vector<LinkCase> cases = {
        {"IsUndoRecording",
         [](LinkScene &s, SgDocument &) { return SgDocumentLink::IsUndoRecording(s.document) ? 1 : 0; },
         {.result = 1},
         {.result = 0}},
        {"RecordField, by a field set",
         [](LinkScene &s, SgDocument &) {
             // A plain field assignment reaches the link's RecordField; the scene notice comes
             // from the edit itself.
             s.object->m_layer = 5;
             return -1;
         },
         {.records = 1, .sceneTold = kSome},
         {}},
        {"RecordField, handed its buffers",
         [](LinkScene &s, SgDocument &) {
             // In a document the record keeps both buffers, so none is released before the counts
             // are read. Outside a document, both the old and the new buffer are freed at once,
             // which gives released 2.
             SgDocumentLink::RecordField(s.document, &s.object->m_layer, new int(1), new int(2), &CountLinkRelease);
             return -1;
         },
         {.records = 1},
         {.released = 2}},
        {"RecordFieldChange, by an element edit",
         [](LinkScene &s, SgDocument &) {
             // An element edit of the three-point field, at index 1, goes through
             // RecordFieldChange rather than RecordField.
             s.coords->m_point.SetValue(1, Vec3(9, 9, 9));
             return -1;
         },
         {.records = 1, .sceneTold = kAny},
         {}},
        {"RecordFieldChange, handed a change",
         [](LinkScene &s, SgDocument &) {
             // The history takes ownership of the change, so it is still alive (1) when counted.
             // Outside a document it is destroyed within the call, leaving 0.
             SgDocumentLink::RecordFieldChange(s.document, &s.coords->m_point,
                                               std::make_unique<LinkCountedChange>(s.changesAlive));
             return -1;
         },
         {.records = 1, .changesAlive = 1},
         {}},
        {"RecordChild, by an added child",
         [](LinkScene &s, SgDocument &) {
             s.group->AddChild(new SgSeparator);
             return -1;
         },
         {.records = 1, .sceneTold = kSome},
         {}},
        {"RecordChild, by a deleted child",
         [](LinkScene &s, SgDocument &) {
             // Deleting coords, one of the group's two children, leaves one record.
             s.group->DeleteChild(s.coords);
             return -1;
         },
         {.records = 1, .sceneTold = kSome},
         {}},
        {"RecordChild, by children deleted together",
         [](LinkScene &s, SgDocument &) {
             // Deleting two children at once may leave more than one record, so only "some" is
             // asked.
             s.group->DeleteChildren({s.object, s.coords});
             return -1;
         },
         {.records = kSome, .sceneTold = kSome},
         {}},
        {"UpdateSceneManager",
         [](LinkScene &s, SgDocument &) {
             // Exactly one scene notice is asked for, not "some", because this call exists only to
             // tell the document.
             SgDocumentLink::UpdateSceneManager(s.document, s.group.get());
             return -1;
         },
         {.sceneTold = 1},
         {}},
        {"SetUndoRecording",
         [](LinkScene &s, SgDocument &watched) {
             // The pause turns recording off only while it lives, so watched is read inside its
             // scope. Outside a document the pause is given null and leaves the fixture's document
             // recording, which gives 1.
             SgUndoRecordingPause pause(s.document);
             return watched.IsUndoRecording() ? 1 : 0;
         },
         {.result = 0},
         {.result = 1}},
        {"StartKeyPoint and EndKeyPoint",
         [](LinkScene &s, SgDocument &) {
             // Both assignments fall inside one key point and leave a single record. Outside a
             // document the key point's number is negative, so the case answers 0.
             SgKeyPoint keyPoint(s.document);
             s.object->m_layer = 6;
             s.object->m_layer = 7;
             return keyPoint.GetNumber() >= 0 ? 1 : 0;
         },
         {.records = 1, .sceneTold = kAny, .result = 1},
         {.result = 0}},
        {"CurrentLayer", [](LinkScene &s, SgDocument &) { return SgDocumentLink::CurrentLayer(s.document); },
         {.result = kLinkCurrentLayer},
         {.result = 0}},
        {"SelectionChanged",
         [](LinkScene &s, SgDocument &) {
             SgDocumentLink::SelectionChanged(s.document);
             return -1;
         },
         {.selectionTold = 1},
         {}},
        {"ShapeActionId",
         [](LinkScene &s, SgDocument &) {
             // The box itself belongs to no document; only the document passed decides whether the
             // installed function is asked.
             SgRef<SgBox> box = new SgBox;
             return SgDocumentLink::ShapeActionId(s.document, box.get());
         },
         {.result = 7},
         {.result = -1}},
        {"ShapeActionId, of a node that is no shape",
         [](LinkScene &s, SgDocument &) { return SgDocumentLink::ShapeActionId(s.document, s.group.get()); },
         {.result = -1},
         {.result = -1}},
        {"NodeJoined",
         [](LinkScene &s, SgDocument &watched) {
             // Joining gives the model the document's own interpreter; outside a document the
             // model's context differs from the fixture document's.
             SgRef<SgParametricModel> model = new SgParametricModel;
             SgDocumentLink::NodeJoined(s.document, model.get());
             return model->GetLispContext() == watched.Formulas().GetLispContext() ? 1 : 0;
         },
         {.result = 1},
         {.result = 0}},
    };
    return cases;
}

class SgDocumentLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitTestClasses();
        m_document.reset(SgDocument::Create());
        ASSERT_NE(m_document, nullptr);
        m_document->Layers().SetCurrentLayer(kLinkCurrentLayer);
        m_document->SetShapeActionIdFunc(&ChooseSevenForLink, nullptr);
        // The handlers capture this and only count. The subscriptions are kept as members for the
        // fixture's lifetime.
        m_sceneToken = m_document->GetEvents().Subscribe(SgDocumentEventKind::kSceneChanged,
                                                         [this](const SgDocumentEvent &) { ++m_sceneTold; });
        m_selectionToken = m_document->GetEvents().Subscribe(SgDocumentEventKind::kSelectionChanged,
                                                             [this](const SgDocumentEvent &) { ++m_selectionTold; });
    }

    // A group with an object and a three-point coordinate node, in the
    // document or outside it, with nothing recorded or told yet.
    void Build(LinkScene &scene, bool inDocument)
    {
        scene.document = inDocument ? m_document.get() : nullptr;
        scene.group = new SgSeparator;
        // Only the in-document group joins the root. It joins before its children are added, so
        // they reach the document through it.
        if (inDocument)
            m_document->GetRoot()->AddChild(scene.group.get());
        scene.object = new SgObject;
        scene.group->AddChild(scene.object);
        scene.coords = new SgCoordinate3;
        const Vec3 points[] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0)};
        scene.coords->m_point.SetVals(3, points);
        scene.group->AddChild(scene.coords);
        // Build's own edits, such as adding to the root, leave records and notices; clearing them
        // here means a case sees only what its call did.
        m_document->History().ResetUndo();
        m_sceneTold = 0;
        m_selectionTold = 0;
        g_linkReleased = 0;
    }

    LinkSeen Run(const LinkCase &test, bool inDocument)
    {
        LinkScene scene;
        Build(scene, inDocument);
        LinkSeen seen;
        // The call runs first; every count is then read before any cleanup can change it.
        seen.result = test.run(scene, *m_document);
        seen.records = m_document->History().GetUndoCount();
        seen.sceneTold = m_sceneTold;
        seen.selectionTold = m_selectionTold;
        seen.released = g_linkReleased;
        seen.changesAlive = scene.changesAlive;
        // What the history holds goes before the nodes and counters it names.
        m_document->History().ResetUndo();
        if (inDocument)
            m_document->GetRoot()->DeleteChild(scene.group.get());
        m_document->History().ResetUndo();
        return seen;
    }

    static bool Matches(const LinkSeen &expected, const LinkSeen &seen)
    {
        const auto same = [](int want, int got) {
            return want == kAny || (want == kSome ? got >= 1 : want == got);
        };
        return same(expected.records, seen.records) && same(expected.sceneTold, seen.sceneTold) &&
               same(expected.selectionTold, seen.selectionTold) && same(expected.released, seen.released) &&
               same(expected.changesAlive, seen.changesAlive) && same(expected.result, seen.result);
    }

    std::unique_ptr<SgDocument> m_document;
    SgDocumentSubscription m_sceneToken;
    SgDocumentSubscription m_selectionToken;
    int m_sceneTold = 0;
    int m_selectionTold = 0;
};

} // namespace

TEST_F(SgDocumentLinkTest, EveryCallReachesTheDocumentOfANodeInOne)
{
    // Each case runs in a fresh scene. EXPECT rather than ASSERT lets a single run report every
    // failing call.
    for (const LinkCase &test : LinkCases()) {
        const LinkSeen seen = Run(test, true);
        EXPECT_TRUE(Matches(test.inDocument, seen))
            << test.call << " in a document: expected " << DescribeLink(test.inDocument) << "; saw " << DescribeLink(seen);
    }
}

TEST_F(SgDocumentLinkTest, EveryCallIsANoOpOutsideADocumentAndFreesWhatItWasHanded)
{
    // The same cases, against the outside expectations: scene.document is null, yet the counts are
    // still read from the fixture's document and the global counter.
    for (const LinkCase &test : LinkCases()) {
        const LinkSeen seen = Run(test, false);
        EXPECT_TRUE(Matches(test.outside, seen))
            << test.call << " outside a document: expected " << DescribeLink(test.outside) << "; saw " << DescribeLink(seen);
    }
}

// Recording paused: an edit of a node in the document keeps no record, yet
// the document still hears of it.
TEST_F(SgDocumentLinkTest, PausedRecordingKeepsNoRecordButStillTellsTheDocument)
{
    LinkScene scene;
    Build(scene, true);
    {
        // The pause ends at the closing brace, before the checks, so the last expectation sees
        // whether recording was restored.
        SgUndoRecordingPause pause(m_document.get());
        scene.group->AddChild(new SgSeparator);
        scene.object->m_layer = 3;
    }
    EXPECT_EQ(m_document->History().GetUndoCount(), 0) << "edits while recording was paused were recorded";
    EXPECT_GE(m_sceneTold, 1) << "the document was not told of a child added while recording was paused";
    EXPECT_TRUE(m_document->IsUndoRecording()) << "the pause did not give recording back";
}
