// Key frames: how keys are added, dropped and replaced, how playback and the
// key-time search answer, how the manager records the selection (each
// recording one undo step, playback none), and the scenario block written
// and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/CScenario.h"
#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "platform/SgError.h"
#include "tests/engine/document/OwnedDocument.h"

namespace {


// Writes each key as time, colon, value and a space, in the track's order; a key at 10 holding
// (1,0,0) gives "10:(1,0,0) ", and a track with no keys gives an empty string.
std::string Keys(const CAnimationTrack &track)
{
    std::ostringstream text;
    for (const auto &key : track.GetKeys()) {
        text << key->GetTime() << ":";
        key->GetValue()->WriteToStream(text, 0, -1);
        text << " ";
    }
    return text.str();
}

// A scenario over one object's transform, outside any document.
class CScenarioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = new SgObject;
        m_transform = m_object->GetTransform(true);
    }

    // The field is set first because AddRecordItem records the value the field holds at that
    // moment.
    void RecordX(double time, double x, bool force = false)
    {
        m_transform->m_translation = Vec3(x, 0, 0);
        m_scenario.AddRecordItem(&m_transform->m_translation, time, force);
    }
    // On a missing track the expectation fails and index 0 is used in place of -1, so GetTrack is
    // never asked for a negative index.
    const CAnimationTrack &Track()
    {
        const int index = m_scenario.FindTrack(&m_transform->m_translation);
        EXPECT_GE(index, 0) << "the translation has no track";
        return *m_scenario.GetTrack(index < 0 ? 0 : index);
    }
    double X() { return m_transform->m_translation.Get(true).x; }

    SgRef<SgObject> m_object;
    SgTransform *m_transform = nullptr;
    // Members are destroyed in reverse order, so the scenario and its tracks go before the
    // fixture's reference to the object.
    CScenario m_scenario;
};

TEST_F(CScenarioTest, KeysAreAddedDroppedAndReplacedAsTheValuesSay)
{
    struct Case {
        const char *name;
        std::vector<std::pair<double, double>> records; // time, x
        const char *keys;
    };
    // Worked cases: (0,0), (10,10) then (5,5) puts x=5 exactly on the line from 0 to 10, so no key
    // is kept; (5,7) lies off that line and is kept; repeating x=1 keeps only the first key.
    const Case cases[] = {
        {"unchanged values repeat the last key", {{10, 1}, {20, 1}, {30, 1}}, "10:(1,0,0) "},
        {"a key on the line between its neighbours", {{0, 0}, {10, 10}, {5, 5}}, "0:(0,0,0) 10:(10,0,0) "},
        {"a key off that line", {{0, 0}, {10, 10}, {5, 7}}, "0:(0,0,0) 5:(7,0,0) 10:(10,0,0) "},
        {"a key before the first", {{10, 1}, {0, 3}}, "0:(3,0,0) 10:(1,0,0) "},
        {"a key at the time of another", {{0, 0}, {10, 10}, {10, 4}}, "0:(0,0,0) 10:(4,0,0) "},
    };
    for (const Case &c : cases) {
        // Clear(false) empties the scenario so that each case starts with no track.
        m_scenario.Clear(false);
        for (const auto &[time, x] : c.records)
            RecordX(time, x);
        EXPECT_EQ(Keys(Track()), c.keys) << c.name;
    }
}

TEST_F(CScenarioTest, ForceKeepsAKeyThatRepeatsTheLastValue)
{
    // With force set, the second key is kept even though it repeats x=1.
    RecordX(0, 1, true);
    RecordX(10, 1, true);
    EXPECT_EQ(Keys(Track()), "0:(1,0,0) 10:(1,0,0) ");
    EXPECT_TRUE(m_transform->IsConnected()) << "a node with an animated field should be marked for the writer";
}

TEST_F(CScenarioTest, PlaybackInterpolatesInsideTheKeysAndLeavesTheFieldAloneOutside)
{
    RecordX(10, 2);
    RecordX(20, 6);
    RecordX(30, 0);
    struct Case {
        double time;
        double expected;
    };
    // Between keys the value is linear: at 15, halfway from 2 to 6, it is 4; at 25, halfway from 6
    // to 0, it is 3. At 5 and 31, outside [10,30], the field keeps the -1 set before each Play.
    const Case cases[] = {{10, 2}, {15, 4}, {20, 6}, {25, 3}, {30, 0}, {5, -1}, {31, -1}};
    for (const Case &c : cases) {
        // Resetting x to -1 before each play stops a value left over from the previous case from
        // passing this one.
        m_transform->m_translation = Vec3(-1, 0, 0);
        m_scenario.Play(c.time);
        EXPECT_DOUBLE_EQ(X(), c.expected) << "played at " << c.time;
    }
}

TEST_F(CScenarioTest, KeyTimeSearchWrapsAroundTheEnds)
{
    RecordX(10, 1);
    RecordX(40, 2);
    struct Case {
        double from;
        int direction;
        double expected;
    };
    // With keys at 10 and 40, a step forward from 40 wraps to 10 and a step back from 10 wraps to
    // 40. A start of 0 before the first key goes forward to 10, and direction -7 from 25 lands on
    // 10.
    const Case cases[] = {{10, 1, 40}, {40, 1, 10}, {40, -1, 10}, {10, -1, 40}, {0, 1, 10}, {25, -7, 10}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(m_scenario.GetFrameTime(c.from, c.direction), c.expected)
            << "from " << c.from << " in direction " << c.direction;
}

TEST_F(CScenarioTest, OutputOnlyFieldsAndBadIndicesAddNothing)
{
    m_transform->m_translation.SetOutputOnly(true);
    RecordX(0, 1);
    EXPECT_EQ(m_scenario.GetTracksCount(), 0) << "an output-only field should get no track";
    // With no track at all, index 0 is out of range and GetTrack throws SgInvalidArgument instead
    // of returning null.
    EXPECT_THROW(m_scenario.GetTrack(0), SgInvalidArgument);
}

TEST_F(CScenarioTest, TrackKeepsItsNodeAliveAfterTheNodeLeavesTheScene)
{
    SgRef<SgSeparator> root(new SgSeparator);
    root->AddChild(m_object.get());
    RecordX(0, 0);
    RecordX(10, 10);
    SgObject *object = m_object.get();
    // This drops the fixture's reference, and DeleteChild then drops the root's, so the track's
    // reference is the only one left.
    m_object.reset();
    root->DeleteChild(object);
    // The track's reference is all that holds the object now: playing must
    // write into a live field.
    m_scenario.Play(5);
    // Playing at 5, halfway between the keys at 0 (x=0) and 10 (x=10), gives 5.
    EXPECT_DOUBLE_EQ(m_transform->m_translation.Get(true).x, 5.0);
    // Clearing releases the track's reference, and with it the last hold on the object.
    m_scenario.Clear(false);
}

// ---- The manager in its document ----------------------------------------------------

class SgAnimationMngrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Other suites install readers of their own; the library's is put back.
        SgAnimationMngr::InstallFileHooks();
        // DocumentPtr hands the document to SgDocument::Destroy when the fixture goes.
        m_document.reset(SgDocument::Create());
        ASSERT_NE(m_document, nullptr);
        m_manager = m_document->GetAnimationMngr();
        ASSERT_NE(m_manager, nullptr);
    }

    // An object at the given x under the root, selected.
    SgObject *AddSelectedObject(double x)
    {
        auto *object = new SgObject;
        object->GetTransform(true)->m_translation = Vec3(x, 0, 0);
        m_document->GetRoot()->AddChild(object);
        // The path runs from the root to the new object, and selecting it makes it what Record
        // stores.
        SgPath path(*m_document->GetRoot());
        path.Append(object);
        m_document->GetSelectionHandler()->Select(path, 0);
        return object;
    }

    std::string SaveScene(SgDocument &document)
    {
        std::ostringstream text;
        Vrml1Stream stream(text);
        SgSaveAction action;
        action.SetStream(&stream);
        // The header is written before the scene, and SaveScenario adds the scenario block after
        // the scene's nodes.
        action.WriteHeader(Vrml1Format::kWriterVersion);
        EXPECT_TRUE(action.Apply(document.GetRoot())) << action.GetError();
        SgAnimationMngr::SaveScenario(&action, document.GetAnimationMngr());
        return text.str();
    }

    // Reads the text into the document; the messages of the read.
    static std::string ReadScene(SgDocument &document, const std::string &text)
    {
        std::istringstream in(text);
        Vrml1InStream stream(in, "scenario.kvrx", &document);
        // Messages stay in the stream instead of going to the user, so FormatMessages can return
        // them.
        stream.SetNotifyUser(false);
        EXPECT_TRUE(SgOpenAction::ReadScene(stream, *document.GetRoot())) << stream.FormatMessages();
        return stream.FormatMessages();
    }

    DocumentPtr m_document;
    SgAnimationMngr *m_manager = nullptr;
};

TEST_F(SgAnimationMngrTest, NewManagerHoldsOnlyTheTrajectory)
{
    CScenario &scenario = m_manager->GetScenario();
    ASSERT_EQ(scenario.GetTracksCount(), 1);
    EXPECT_EQ(scenario.GetTrack(0)->GetField(), &m_manager->m_TrajectoryParam);
    // A new manager keys its trajectory parameter from 0 at time 0 to 1 at time 100.
    EXPECT_EQ(Keys(*scenario.GetTrack(0)), "0:0 100:1 ");
    EXPECT_DOUBLE_EQ(m_manager->m_TrajectoryParam.Get(true), 0.0);
    EXPECT_DOUBLE_EQ(m_manager->GetFirstFrameTime(), 0.0);
    EXPECT_DOUBLE_EQ(m_manager->GetLastFrameTime(), 100.0);
    EXPECT_DOUBLE_EQ(m_manager->GetNextFrameTime(100), 0.0) << "stepping past the last key should wrap";
    EXPECT_DOUBLE_EQ(m_manager->GetPrevFrameTime(0), 100.0) << "stepping before the first key should wrap";
    m_manager->SetTrajectoryValue(50);
    // Time 50 is halfway between the trajectory keys, so the parameter becomes 0.5.
    EXPECT_DOUBLE_EQ(m_manager->m_TrajectoryParam.Get(true), 0.5);
    EXPECT_EQ(SaveScene(*m_document).find("Scenario"), std::string::npos)
        << "a scenario with only the trajectory should write no block";
}

TEST_F(SgAnimationMngrTest, RecordingTheSelectionAndPlayingItBackLeavesNoUndoRecords)
{
    SgObject *object = AddSelectedObject(0);
    SgTransform *transform = object->GetTransform(false);
    m_manager->Record(0);
    transform->m_translation = Vec3(10, 0, 0);
    m_manager->Record(10);
    const int track = m_manager->GetScenario().FindTrack(&transform->m_translation);
    ASSERT_GE(track, 0) << "recording the selected object should give its translation a track";
    EXPECT_EQ(Keys(*m_manager->GetScenario().GetTrack(track)), "0:(0,0,0) 10:(10,0,0) ");

    // The history is emptied after recording, so any undo record found afterwards can only have
    // come from Play.
    m_document->History().ResetUndo();
    m_manager->Play(5);
    EXPECT_DOUBLE_EQ(transform->m_translation.Get(true).x, 5.0);
    EXPECT_EQ(m_document->History().GetUndoCount(), 0) << "playback should leave no undo records";
    EXPECT_TRUE(m_document->IsUndoRecording()) << "playback should switch recording back on";
}

// Each recording is one step: Undo takes its keys out (a track it made goes
// with them) and Redo puts the same keys back.
TEST_F(SgAnimationMngrTest, EachRecordingIsOneUndoStepAndRedoGivesTheKeysBack)
{
    SgObject *object = AddSelectedObject(0);
    SgTransform *transform = object->GetTransform(false);
    // The history is emptied and the keyless scene saved, so that undoing everything can be
    // checked against this text.
    m_document->History().ResetUndo();
    const std::string empty = SaveScene(*m_document);
    m_manager->Record(0);
    transform->m_translation = Vec3(10, 0, 0);
    m_manager->Record(10);
    transform->m_translation = Vec3(20, 0, 0);
    m_manager->Record(10); // the key at 10 replaced
    const std::string recorded = SaveScene(*m_document);
    CScenario &scenario = m_manager->GetScenario();
    const auto keys = [&] {
        const int track = scenario.FindTrack(&transform->m_translation);
        return track < 0 ? std::string("none") : Keys(*scenario.GetTrack(track));
    };
    ASSERT_EQ(keys(), "0:(0,0,0) 10:(20,0,0) ");
    // Five undos step back through three recordings and the two assignments between them. The
    // steps that leave the keys unchanged match those assignments, and the last step removes the
    // translation track.
    const std::string steps[] = {"0:(0,0,0) 10:(10,0,0) ", "0:(0,0,0) 10:(10,0,0) ", "0:(0,0,0) ",
                                 "0:(0,0,0) ", "none"};
    for (const std::string &expected : steps) {
        m_document->History().Undo();
        EXPECT_EQ(keys(), expected);
    }
    // After all the undos only the trajectory track is left.
    EXPECT_EQ(scenario.GetTracksCount(), 1) << "the tracks the first recording made are gone";
    EXPECT_EQ(SaveScene(*m_document), empty);
    for (int i = 0; i < 5; ++i)
        m_document->History().Redo();
    EXPECT_EQ(keys(), "0:(0,0,0) 10:(20,0,0) ");
    EXPECT_EQ(SaveScene(*m_document), recorded);
}

TEST_F(SgAnimationMngrTest, ScenarioIsWrittenReadBackAndPlaysTheSameValues)
{
    SgObject *object = AddSelectedObject(0);
    SgTransform *transform = object->GetTransform(false);
    m_manager->Record(0);
    transform->m_translation = Vec3(4, 2, 0);
    transform->m_scaleFactor = Vec3(2, 2, 2);
    m_manager->Record(10);
    const std::string text = SaveScene(*m_document);
    // A track is written as "Track {" followed by an id and a field name, then one "time value"
    // line per key and a closing brace.
    ASSERT_NE(text.find("\nScenario {\nTrack { "), std::string::npos) << text;
    EXPECT_NE(text.find(" m_TrajectoryParam \n0 0\n100 1\n}\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" translation \n0 (0,0,0)\n10 (4,2,0)\n}\n"), std::string::npos) << text;

    DocumentPtr copy(SgDocument::Create());
    const std::string messages = ReadScene(*copy, text);
    EXPECT_EQ(messages.find("Scenario"), std::string::npos) << messages;
    SgAnimationMngr *read = copy->GetAnimationMngr();
    // Reading into a fresh document adds the written trajectory keys to its existing track 0, so
    // there are three tracks and not four.
    ASSERT_EQ(read->GetScenario().GetTracksCount(), 3) << "the trajectory, the translation and the scale";
    EXPECT_EQ(Keys(*read->GetScenario().GetTrack(0)), "0:0 100:1 ") << "the trajectory keys join track 0";

    for (double t : {0.0, 2.5, 7.0, 10.0}) {
        m_manager->Play(t);
        read->Play(t);
        // Index 0 is skipped because it is the trajectory. The two scene tracks are matched to the
        // original fields by name and compared at key times and at 2.5 and 7, between the keys.
        for (int i = 1; i < 3; ++i) {
            SgField *field = read->GetScenario().GetTrack(i)->GetField();
            SgField *original = transform->GetFieldAddressByName(field->GetFieldName());
            ASSERT_NE(original, nullptr);
            EXPECT_TRUE(field->Compare(field, original)) << field->GetFieldName() << " differs at " << t;
        }
    }
    // The scene tracks, past the trajectory (which names each manager's own id).
    auto sceneTracks = [](const std::string &saved) { return saved.substr(saved.find("}\nTrack { ")); };
    const std::string again = SaveScene(*copy);
    ASSERT_NE(again.find("}\nTrack { "), std::string::npos) << again;
    EXPECT_EQ(sceneTracks(again), sceneTracks(text)) << "the scene tracks should survive a second round trip";
}

TEST_F(SgAnimationMngrTest, TrackWithTwoEqualKeysIsNotWritten)
{
    SgObject *object = AddSelectedObject(3);
    CScenario &scenario = m_manager->GetScenario();
    // Forcing two keys with the same value makes a second track, and the writer leaves that track
    // out while still writing the trajectory.
    scenario.AddRecordItem(&object->GetTransform(false)->m_translation, 0, true);
    scenario.AddRecordItem(&object->GetTransform(false)->m_translation, 10, true);
    ASSERT_EQ(scenario.GetTracksCount(), 2);
    const std::string text = SaveScene(*m_document);
    EXPECT_NE(text.find("m_TrajectoryParam"), std::string::npos) << text;
    EXPECT_EQ(text.find(" translation \n"), std::string::npos) << text;
}

TEST_F(SgAnimationMngrTest, ReadingStopsAtAnUnknownTrackAndTheSceneReadGoesOn)
{
    // 7_7 is defined by the scene and 9_9 is not. Reading stops at the 9_9 track, so the
    // scaleFactor track after it is never read, while the Info node after the block is still read.
    const std::string text = std::string(Vrml1Format::kHeaderPrefix) +
                             "102\n"
                             "DEF 7_7 Transform {\n translation 1 0 0\n}\n"
                             "Scenario {\n"
                             "Track { 7_7 translation \n0 1 0 0\n10 5 0 0\n}\n"
                             "Track { 9_9 translation \n0 1 0 0\n10 5 0 0\n}\n"
                             "Track { 7_7 scaleFactor \n0 1 1 1\n10 3 3 3\n}\n"
                             "}\n"
                             "Info {\n}\n";
    const std::string messages = ReadScene(*m_document, text);
    EXPECT_NE(messages.find("9_9"), std::string::npos) << "the unknown node should be reported: " << messages;
    CScenario &scenario = m_manager->GetScenario();
    // Two tracks means the trajectory and the 7_7 translation.
    ASSERT_EQ(scenario.GetTracksCount(), 2) << "the tracks after the unknown one should not be read";
    EXPECT_EQ(std::string(scenario.GetTrack(1)->GetField()->GetFieldName()), "translation");
    bool infoRead = false;
    for (SgNode *child : m_document->GetRoot()->GetChildList())
        infoRead = infoRead || std::string(child->GetClassName()) == "SgInfo";
    EXPECT_TRUE(infoRead) << "the scene after the scenario block should still be read";
}

// Keys come in time order from a file: reading them takes work in
// proportion to their number (a search through the keys read so far for
// each new one made 80,000 keys take seconds). The work is counted in key
// comparisons; a walk per key would make billions of them.
namespace {

// A scene of one transform whose translation track has a key at each of the
// times, in the order given, alternating between two values.
std::string TrackText(const std::vector<int> &times)
{
    std::string text = std::string(Vrml1Format::kHeaderPrefix) +
                       "102\nDEF 7_7 Transform {\n translation 1 0 0\n}\nScenario {\nTrack { 7_7 translation \n";
    for (int i : times)
        text += std::to_string(i) + (i % 2 ? " 1 0 0\n" : " 0 1 0\n");
    return text + "}\n}\n";
}

} // namespace

TEST_F(SgAnimationMngrTest, LongTrackReadsInTimeInProportionToItsKeys)
{
    constexpr int kKeys = 80000;
    std::vector<int> times(kKeys);
    for (int i = 0; i < kKeys; ++i)
        times[static_cast<size_t>(i)] = i;
    const std::string text = TrackText(times);
    const std::string messages = ReadScene(*m_document, text);
    CScenario &scenario = m_manager->GetScenario();
    ASSERT_EQ(scenario.GetTracksCount(), 2) << messages;
    EXPECT_EQ(scenario.GetTrack(1)->GetKeyCount(), kKeys);
    // With 80000 keys in order, the bound is 160000 comparisons, at most two per key.
    EXPECT_LE(scenario.GetTrack(1)->GetKeyComparisons(), std::uint64_t(2 * kKeys))
        << "keys in time order each go after the last one";
}

// Keys written out of time order (by another program, or by hand) are put in
// place by a search that does not walk the keys read before them.
TEST_F(SgAnimationMngrTest, ShuffledTrackReadsInTimeCloseToItsKeysAndComesOutInOrder)
{
    constexpr int kKeys = 80000;
    std::vector<int> order(kKeys);
    for (int i = 0; i < kKeys; ++i)
        order[static_cast<size_t>(i)] = i;
    // A fixed shuffle, the same in every run.
    unsigned state = 12345;
    // A linear congruential sequence drives the swaps. Each position i is swapped with one in [0,
    // i], so every time still appears exactly once.
    for (int i = kKeys - 1; i > 0; --i) {
        state = state * 1103515245u + 12345u;
        std::swap(order[static_cast<size_t>(i)], order[(state >> 8) % static_cast<unsigned>(i + 1)]);
    }
    const std::string text = TrackText(order);
    const std::string messages = ReadScene(*m_document, text);
    CScenario &scenario = m_manager->GetScenario();
    ASSERT_EQ(scenario.GetTracksCount(), 2) << messages;
    const CAnimationTrack &track = *scenario.GetTrack(1);
    EXPECT_EQ(track.GetKeyCount(), kKeys);
    double last = -1;
    bool ordered = true;
    for (const auto &key : track.GetKeys()) {
        ordered = ordered && key->GetTime() > last;
        last = key->GetTime();
    }
    EXPECT_TRUE(ordered) << "the keys are not in time order";
    // A balanced search: about log2(80,000) = 17 comparisons for each key
    // placed, a few more for the tree's own rebalancing walk.
    EXPECT_LE(track.GetKeyComparisons(), std::uint64_t(kKeys) * 40)
        << "each key is placed by a search, not a walk";
}

// Keys at a time the track already has are merged into one (the last read
// wins) with one message for the whole track naming its line.
TEST_F(SgAnimationMngrTest, KeysAtOneTimeAreMergedWithOneMessage)
{
    // There are 5001 keys at time 7 with a key at 8 between them. Every time-7 key holds (1,0,0)
    // because 7 is odd; 5000 of them are merged into one key, and the message counts them.
    std::vector<int> times(5000, 7);
    times.push_back(8);
    times.push_back(7);
    const std::string messages = ReadScene(*m_document, TrackText(times));
    CScenario &scenario = m_manager->GetScenario();
    ASSERT_EQ(scenario.GetTracksCount(), 2) << messages;
    EXPECT_EQ(Keys(*scenario.GetTrack(1)), "7:(1,0,0) 8:(0,1,0) ");
    // Exactly one newline means one message line for the whole track.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("scenario.kvrx:6: "), std::string::npos) << messages;
    EXPECT_NE(messages.find(" 5000 "), std::string::npos) << "the message counts the merged keys: " << messages;
}

TEST_F(SgAnimationMngrTest, BlockCutOffInsideATrackKeepsTheKeysRead)
{
    // The text ends after two keys, without closing the track, the block or the scene.
    const std::string text = std::string(Vrml1Format::kHeaderPrefix) +
                             "102\n"
                             "DEF 7_7 Transform {\n translation 1 0 0\n}\n"
                             "Scenario {\n"
                             "Track { 7_7 translation \n0 1 0 0\n10 5 0 0\n";
    std::istringstream in(text);
    Vrml1InStream stream(in, "cut.kvrx", m_document.get());
    stream.SetNotifyUser(false);
    // The read's result is not checked, because the text stops short of its end.
    SgOpenAction::ReadScene(stream, *m_document->GetRoot());
    CScenario &scenario = m_manager->GetScenario();
    ASSERT_EQ(scenario.GetTracksCount(), 2) << stream.FormatMessages();
    // Both keys read before the cut-off stay on the track.
    EXPECT_EQ(Keys(*scenario.GetTrack(1)), "0:(1,0,0) 10:(5,0,0) ");
}

} // namespace
