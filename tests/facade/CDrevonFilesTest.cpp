// Scene files through the facade: addresses and their fallback, STL import
// and export, saving.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/actions/SgFindAction.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/document/SgStlReader.h"
#include "engine/nodes/properties/SgCamera.h"
#include "platform/SgDiagHandler.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "tests/engine/document/DocumentFileTestSupport.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "tests/facade/FacadeTestSupport.h"
#include "tests/platform/CannedHttpServer.h"
#include "engine/document/SgUndoHistory.h"

using namespace facadetest;
using DocumentFileTest::ReadAll;
using DocumentFileTest::ScopedEnv;
using DocumentFileTest::TempFolder;
using DocumentFileTest::WriteAll;
using drevon::CDrevon;

namespace {

// A scene holding one object named "Ball", as the writer writes it.
std::string SceneWithBall()
{
    // Builds the text in a separate document and returns what that document saves, so tests can
    // write it to disk or serve it and then look for an object named "Ball" after it is read back.
    DocumentFileTest::DocumentPtr source = DocumentFileTest::NewDocument();
    auto *object = new SgObject(true, true);
    object->SetName("Ball");
    source->GetRoot()->AddChild(object);
    return DocumentFileTest::SavedText(*source);
}

// Fixture for scene-file tests: a temporary folder per test, the download cache pointed into it,
// and helpers that look only at the objects hung directly under the facade's root.
class FilesTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        // An empty path would put the cache and every test file relative to the working directory,
        // so the test stops here instead.
        ASSERT_FALSE(m_folder.Path().empty());
        // XDG_CACHE_HOME is set only after the base setup and the folder exist, which is why the
        // variable is held in an optional and emplaced here rather than built with the fixture.
        m_cache.emplace("XDG_CACHE_HOME", (m_folder / "cache").string());
    }

    // Objects directly under the root, in order.
    std::vector<SgObject *> Objects() const
    {
        // Nested objects and non-object children such as cameras or lights are skipped, so counts
        // taken before and after an import or insert compare top-level objects only.
        std::vector<SgObject *> objects;
        SgSeparator *root = m_facade->GetRoot();
        for (int i = 0; i < root->GetNumChildren(); ++i)
            if (auto *object = dynamic_cast<SgObject *>(root->GetChild(i)))
                objects.push_back(object);
        return objects;
    }

    SgObject *Named(const std::string &name) const
    {
        // Returns the first top-level object whose name matches, or nullptr when none does; tests
        // use nullptr to check that a scene was or was not replaced.
        for (SgObject *object : Objects())
            if (object->GetName() == name)
                return object;
        return nullptr;
    }

    TempFolder m_folder;
    // Declared after m_folder, so it is destroyed before the folder object.
    std::optional<ScopedEnv> m_cache;
    DocumentFileTest::RecordingNotifier m_notifier;
};

} // namespace

// ---- Addresses ------------------------------------------------------------------------------

TEST_F(FilesTest, AddressGainsTheCacheBypassingQuery)
{
    // Two shapes of address: with no '?' the suffix becomes "?&abc=1000", and with an existing
    // query only "&abc=1000" is appended, leaving g=1 in front.
    const struct {
        const char *url, *expected;
    } cases[] = {
        {"http://h/scene.kvrx", "http://h/scene.kvrx?&abc=1000"},
        {"http://h/get_url.php?g=1", "http://h/get_url.php?g=1&abc=1000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m_facade->GetFiles().RequestAddress(c.url), c.expected);
}

TEST_F(FilesTest, OpenAskedForTheAddressWithTheQueryUnlessCached)
{
    // The server replies once with the ball scene; the second request is not expected to read a
    // scene, only to be recorded.
    CannedHttpServer server({CannedHttpServer::Reply("200 OK", SceneWithBall())});
    ASSERT_TRUE(server.Running());
    EXPECT_EQ(m_facade->GetFiles().OpenFile(server.Url("/scene.kvrx").c_str(), true), SgDocumentFiles::kReadDone);
    // With the URL cache on, the next request must go out without the added query.
    m_facade->GetFiles().SetUrlCache(true);
    m_facade->GetFiles().OpenFile(server.Url("/other.kvrx").c_str(), true);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // rfind(prefix, 0) == 0 is a starts-with check; the trailing space pins the end of the path,
    // so "GET /scene.kvrx?&abc=1000 HTTP/1.1" passes but a longer path would not.
    EXPECT_EQ(requests[0].rfind("GET /scene.kvrx?&abc=1000 ", 0), 0u) << requests[0];
    EXPECT_EQ(requests[1].rfind("GET /other.kvrx ", 0), 0u) << requests[1];
    EXPECT_NE(Named("Ball"), nullptr);
    EXPECT_EQ(m_facade->GetCurrentFile(), "") << "the download cache became the document's file";
}

TEST_F(FilesTest, FailedModelScriptFallsBackToTheModelBesideIt)
{
    // The script's own request fails with 500 and the second canned reply answers the fallback
    // address.
    CannedHttpServer server({CannedHttpServer::Reply("500 Internal Server Error", "broken"),
                             CannedHttpServer::Reply("200 OK", SceneWithBall())});
    ASSERT_TRUE(server.Running());
    const std::string script = server.Url("/shop/get_url.php?g=12&s=4&x=1");
    EXPECT_EQ(m_facade->GetFiles().OpenFile(script.c_str(), true), SgDocumentFiles::kReadDone);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Worked example: the script address carries g=12 and s=4, so the fallback is
    // Models/Model12_4.kvrx in the script's folder; the extra x=1 plays no part.
    EXPECT_EQ(requests[1].rfind("GET /shop/Models/Model12_4.kvrx ", 0), 0u) << requests[1];
    EXPECT_NE(Named("Ball"), nullptr);
}

TEST_F(FilesTest, FallbackAddressIsBuiltFromTheScriptsQuery)
{
    // The order of parameters does not matter: in the second case s comes before g and k is
    // ignored, still giving Model7_4; an address that is not the script gives an empty fallback.
    EXPECT_EQ(drevon::SceneFiles::FallbackAddress("http://h/a/get_url.php?g=12&s=4"), "http://h/a/Models/Model12_4.kvrx");
    EXPECT_EQ(drevon::SceneFiles::FallbackAddress("http://h/a/get_url.php?s=4&g=7&k=1"), "http://h/a/Models/Model7_4.kvrx");
    EXPECT_EQ(drevon::SceneFiles::FallbackAddress("http://h/a/scene.kvrx"), "");
}

TEST_F(FilesTest, FailedAddressWithoutFallbackSaysSoAndKeepsTheScene)
{
    CannedHttpServer server({CannedHttpServer::Reply("404 Not Found", "")});
    ASSERT_TRUE(server.Running());
    // Counted before the failing open so the test can show the current scene was not cleared.
    const size_t before = Objects().size();
    SgDiagCapture capture;
    EXPECT_EQ(m_facade->GetFiles().OpenFile(server.Url("/missing.kvrx").c_str(), true), SgDocumentFiles::kNothingRead);
    EXPECT_TRUE(capture.Contains("Cannot download")) << capture.GetText();
    EXPECT_EQ(Objects().size(), before);
    // One request only: a plain .kvrx address has no fallback to try after the 404.
    EXPECT_EQ(server.Requests().size(), 1u);
}

// ---- STL ---------------------------------------------------------------------------------------

namespace {

// A tetrahedron as binary STL.
std::string BinaryTetrahedron()
{
    // Four corners and four triangles give a closed tetrahedron; each triangle lists corner
    // indices into the table above.
    const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    // Binary STL layout: an 80-byte header, a little-endian 32-bit facet count, then 50 bytes per
    // facet (normal, three corners, 2 attribute bytes), so this string is 84 + 4 × 50 = 284 bytes.
    std::string bytes(80, ' ');
    const uint32_t count = 4;
    // The raw bytes of count are copied, so the file is little-endian only on a little-endian
    // host.
    bytes.append(reinterpret_cast<const char *>(&count), 4);
    for (const auto &face : faces) {
        // Zero normals are written; the reader is expected to build the faces from the corners
        // alone.
        const float normal[3] = {0, 0, 0};
        bytes.append(reinterpret_cast<const char *>(normal), 12);
        for (int corner : face)
            bytes.append(reinterpret_cast<const char *>(corners[corner]), 12);
        bytes.append(2, '\0');
    }
    return bytes;
}

// Two triangles of a square, as ASCII STL.
const char *kAsciiSquare = "solid square\n"
                           " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 1 1 0\n"
                           "  endloop\n endfacet\n"
                           " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 1 0\n   vertex 0 1 0\n"
                           "  endloop\n endfacet\n"
                           "endsolid square\n";

// Each face in the coordinate index ends with -1, so counting the -1 entries counts faces; a
// triangle takes four entries, three corners and the terminator.
int FaceCount(SgIndexedFaceSet &faces)
{
    int count = 0;
    for (int i = 0; i < faces.m_coordIndex.GetCount(); ++i)
        count += faces.m_coordIndex[i] == -1;
    return count;
}

SgIndexedFaceSet *FaceSetOf(SgObject *object)
{
    // Searches the object's subtree for the first indexed face set; returns nullptr when the
    // import produced none.
    return dynamic_cast<SgIndexedFaceSet *>(FindNodeByClassID::Lookup(SgIndexedFaceSet::ClassID(), object));
}

} // namespace

TEST_F(FilesTest, StlImportOfBinaryAndAsciiGivesOneObjectEach)
{
    const struct {
        const char *name;
        std::string bytes;
        int triangles;
        int corners;
    } cases[] = {{"tetrahedron.stl", BinaryTetrahedron(), 4, 4}, {"square.stl", kAsciiSquare, 2, 4}};
    for (const auto &c : cases) {
        const std::string path = (m_folder / c.name).string();
        WriteAll(path, c.bytes);
        const size_t before = Objects().size();
        ASSERT_TRUE(m_facade->GetFiles().ImportStl(path.c_str())) << c.name;
        ASSERT_EQ(Objects().size(), before + 1) << c.name;
        // The imported object is expected to be the last top-level object, appended after
        // everything already in the scene.
        SgIndexedFaceSet *faces = FaceSetOf(Objects().back());
        ASSERT_NE(faces, nullptr) << c.name;
        EXPECT_EQ(FaceCount(*faces), c.triangles) << c.name;
        // Checks that every face is a triangle: for 4 triangles the index holds 4 × (3 corners + 1
        // terminator) = 16 entries.
        EXPECT_EQ(faces->m_coordIndex.GetCount(), c.triangles * 4) << c.name;
    }
}

TEST_F(FilesTest, StlImportRefusesWhatIsNoStl)
{
    // Cases that must all fail: an empty file, 200 bytes of text that is neither form of STL, a
    // missing folder, a device that gives no bytes, and a directory.
    const std::string empty = (m_folder / "empty.stl").string();
    WriteAll(empty, "");
    const std::string text = (m_folder / "text.stl").string();
    WriteAll(text, std::string(200, 'x'));
    const char *paths[] = {empty.c_str(), text.c_str(), "/nonexistent/file.stl", "/dev/null", "/tmp"};
    for (const char *path : paths) {
        // A fresh capture per path, so each case must produce its own "Cannot import" message.
        SgDiagCapture capture;
        const size_t before = Objects().size();
        EXPECT_FALSE(m_facade->GetFiles().ImportStl(path)) << path;
        EXPECT_EQ(Objects().size(), before) << path;
        EXPECT_TRUE(capture.Contains("Cannot import")) << path;
    }
}

TEST_F(FilesTest, ImportFileTakesOnlyStlAndIsOneUndoStep)
{
    // The scripted chooser stands in for the file dialog; the path queued with Answer is what
    // ImportFile receives.
    ScriptedChooser chooser;
    const std::string path = (m_folder / "tetrahedron.stl").string();
    WriteAll(path, BinaryTetrahedron());
    chooser.Answer(path);
    const size_t before = Objects().size();
    m_facade->GetFiles().ImportFile(true);
    ASSERT_EQ(Objects().size(), before + 1);
    // The dialog filter must start with the STL entry, so STL is the only or first type offered.
    EXPECT_EQ(chooser.Requests().at(0).filter.rfind("STL Files (*.stl)|*.stl|", 0), 0u);
    PressButton(*m_facade, 98);
    // One button press must bring the count back to before, so the whole import is taken back as
    // one step and not face by face.
    EXPECT_EQ(Objects().size(), before);
}

TEST_F(FilesTest, ExportedSelectionIsAnStlThatReadsClean)
{
    // A single box under a new object; selecting index 0 below is expected to select it so that it
    // becomes the exported selection.
    auto *object = new SgObject(true, true);
    object->AddChild(new SgBox);
    m_facade->GetRoot()->AddChild(object);
    m_facade->GetSelectionEditing().ChangeSelection(0);
    const std::string path = (m_folder / "selection.stl").string();
    ASSERT_TRUE(m_facade->GetFiles().ExportSelection(path.c_str(), "stl"));
    std::string error;
    // A box has 6 sides of 2 triangles each, so a correct export holds 12 facets; the reader's
    // error text is printed if it fails.
    EXPECT_EQ(SgStlReader::CountFacets(path, &error), 12) << error;
    // The STL tool itself finds no open edges in it.
    const std::string command = "admesh " + path + " 2>&1";
    // Runs the external admesh tool on the file and gathers its combined output; the test needs
    // admesh on the PATH.
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        report += buffer;
    // pclose returns the tool's wait status, so anything but 0 means admesh failed or could not
    // run, and the report is shown.
    ASSERT_EQ(::pclose(pipe), 0) << report;
    // Each entry is a regular expression in which " +" stands for one or more spaces between
    // admesh's label and its values, so column widths do not matter.
    const char *clean[] = {"Number of facets +: +12 +12", "Total disconnected facets +: +0 +0",
                           "Edges fixed +: +0", "Facets reversed +: +0", "Backwards edges +: +0",
                           "Normals fixed +: +0", "Number of parts +: +1"};
    for (const char *line : clean)
        EXPECT_TRUE(std::regex_search(report, std::regex(line))) << line << "\n" << report;
}

TEST_F(FilesTest, ExportToAnUnwritablePathSaysSo)
{
    SgDiagCapture capture;
    // The folder does not exist, so the export cannot create the file and must return false with a
    // message.
    EXPECT_FALSE(m_facade->GetFiles().ExportSelection("/nonexistent/folder/out.stl", "stl"));
    EXPECT_TRUE(capture.Contains("Cannot export")) << capture.GetText();
}

// ---- Saving ----------------------------------------------------------------------------------------

TEST_F(FilesTest, SaveToStringGivesTheWholeText)
{
    auto *object = new SgObject(true, true);
    object->SetName("Ball");
    m_facade->GetRoot()->AddChild(object);
    std::ostringstream written;
    // SaveStream writes the document text to the given stream; SaveToStringFix must return exactly
    // the same text without raising any diagnostic.
    ASSERT_TRUE(m_facade->GetFiles().SaveStream(nullptr, &written, "kvrx"));
    SgDiagCapture capture;
    EXPECT_EQ(m_facade->GetFiles().SaveToStringFix(), written.str());
    EXPECT_EQ(capture.Count(), 0) << capture.GetText();
}

TEST_F(FilesTest, StrayBytesAfterTheLastBlockAreReported)
{
    // A scene whose last block closes the file, padded with 120 spaces so it is longer than the
    // short case.
    const std::string scene = "#VRML V1.0 ascii\n\nSeparator {\n" + std::string(120, ' ') + "\n}\n";
    const struct {
        std::string text;
        size_t stray;
    } cases[] = {{"short}\nxx", 0}, {scene, 0}, {scene + "garbage", 7}};
    for (const auto &c : cases) {
        SgDiagCapture capture;
        EXPECT_EQ(drevon::SceneFiles::StrayBytesAfterLastBlock(c.text), c.stray);
        // The diagnostic must appear exactly when stray bytes are counted and never otherwise.
        EXPECT_EQ(capture.Contains("Corupted EOF"), c.stray > 0);
    }
}

TEST_F(FilesTest, SaveToUrlIsRefusedWithAMessage)
{
    SgDiagCapture capture;
    // A return of 0 and a message are the only results checked; nothing is sent to the address.
    EXPECT_EQ(m_facade->GetFiles().SaveToUrl("http://h/save.php", "7"), 0);
    EXPECT_TRUE(capture.Contains("Saving to an address is not supported")) << capture.GetText();
}

TEST_F(FilesTest, SaveOfAWrlSceneAsksWhereToPutTheKvrx)
{
    const std::string wrl = (m_folder / "old.wrl").string();
    // The .wrl holds kvrx-format text; only its extension decides that Save must ask for a new
    // name.
    WriteAll(wrl, SceneWithBall());
    ASSERT_EQ(m_facade->GetFiles().OpenFile(wrl.c_str(), true), SgDocumentFiles::kReadDone);
    ScriptedChooser chooser;
    const std::string kvrx = (m_folder / "old.kvrx").string();
    chooser.Answer(kvrx);
    // Argument 0 is the plain Save; the chooser must be asked once with the .kvrx name built from
    // the .wrl name.
    m_facade->GetFiles().OnSaveFile(0);
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_EQ(chooser.Requests()[0].initialName, kvrx);
    EXPECT_EQ(ReadAll(wrl), SceneWithBall()) << "the .wrl file was overwritten";
    EXPECT_NE(ReadAll(kvrx).find("Ball"), std::string::npos);
    // After the save the document is known by the new .kvrx name, which is why the second Save
    // below does not ask.
    EXPECT_EQ(m_facade->GetCurrentFile(), kvrx);
    // Now named .kvrx, it saves without asking.
    m_facade->GetFiles().OnSaveFile(0);
    EXPECT_EQ(chooser.Requests().size(), 1u);
}

TEST_F(FilesTest, SaveOfAnUntitledSceneAsksAndCancelWritesNothing)
{
    ScriptedChooser chooser;
    // No answer is queued, so the chooser comes back with nothing chosen and the untitled scene
    // must keep no file name.
    m_facade->GetFiles().OnSaveFile(0);
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_EQ(chooser.Requests()[0].initialName, "Untitled");
    EXPECT_EQ(m_facade->GetCurrentFile(), "");
}

TEST_F(FilesTest, ThumbnailIsABmpOfTheAskedSize)
{
    std::ostringstream none;
    SgDiagCapture capture;
    // With no viewer there is nothing to render, so the thumbnail must fail.
    EXPECT_FALSE(m_facade->GetFiles().CreateThumbnail(32, 24, none)) << "a thumbnail without a viewer";
    AddViewer();
    std::ostringstream out;
    ASSERT_TRUE(m_facade->GetFiles().CreateThumbnail(32, 24, out));
    const std::string bmp = out.str();
    // More than the 54 bytes of a BMP file and info header are needed for any pixels to follow.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    int32_t width = 0, height = 0;
    // In the BMP info header the width sits at byte 18 and the height at byte 22 as 32-bit
    // integers; a negative height marks a top-down image, hence abs.
    std::memcpy(&width, bmp.data() + 18, 4);
    std::memcpy(&height, bmp.data() + 22, 4);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(std::abs(height), 24);
}

TEST_F(FilesTest, SavingAndOpeningLeaveTheSceneUnmodified)
{
    EXPECT_FALSE(m_facade->GetFiles().IsModified());
    m_facade->GetRoot()->AddChild(new SgObject(true, true));
    EXPECT_TRUE(m_facade->GetFiles().IsModified());
    ScriptedChooser chooser;
    const std::string path = (m_folder / "kept.kvrx").string();
    chooser.Answer(path);
    // Argument 1 is Save As: the chooser supplies kept.kvrx and the scene counts as unmodified
    // once written.
    m_facade->GetFiles().OnSaveFile(1);
    EXPECT_FALSE(m_facade->GetFiles().IsModified()) << "a scene saved through Save As counts as changed";
    // Stepping back past the saved state makes the scene differ from the file again.
    PressButton(*m_facade, 98);
    EXPECT_TRUE(m_facade->GetFiles().IsModified()) << "an undo after the save is no change";
    // Reopening the saved file starts a clean, unmodified document.
    ASSERT_EQ(m_facade->GetFiles().OpenFile(path.c_str(), true), SgDocumentFiles::kReadDone);
    EXPECT_FALSE(m_facade->GetFiles().IsModified());
}

TEST_F(FilesTest, TheSavedStepInTheUndoHistoryIsTheUnmodifiedScene)
{
    // Each case replays a list of actions on a freshly opened file, then checks whether the scene
    // is judged different from the file.
    enum Action { kAdd, kUndo, kRedo, kSave, kKeepTwoSteps };
    const struct {
        const char *name;
        std::vector<Action> actions;
        bool modified;
    } cases[] = {
        {"an edit", {kAdd}, true},
        {"an edit undone", {kAdd, kUndo}, false},
        {"an edit undone and redone", {kAdd, kUndo, kRedo}, true},
        {"two edits, both undone", {kAdd, kAdd, kUndo, kUndo}, false},
        {"an edit saved", {kAdd, kSave}, false},
        {"an edit saved, then undone", {kAdd, kSave, kUndo}, true},
        {"an edit saved, undone, redone", {kAdd, kSave, kUndo, kRedo}, false},
        // The saved step was dropped with the redo part: no undo reaches it.
        {"an edit saved, undone, another edit", {kAdd, kSave, kUndo, kAdd}, true},
        {"an edit saved, undone, another edit undone", {kAdd, kSave, kUndo, kAdd, kUndo}, true},
        {"an edit undone, another edit undone", {kAdd, kUndo, kAdd, kUndo}, false},
        // The oldest steps go from a bounded history, and with them the way back.
        {"three edits in a history of two, all undone", {kKeepTwoSteps, kAdd, kAdd, kAdd, kUndo, kUndo, kUndo}, true},
        {"two edits in a history of two, both undone", {kKeepTwoSteps, kAdd, kAdd, kUndo, kUndo}, false},
    };
    const std::string scene = (m_folder / "steps.kvrx").string();
    for (const auto &c : cases) {
        // Rewriting and reopening the file each round resets both the scene and the history, so
        // cases do not affect each other.
        WriteAll(scene, SceneWithBall());
        // Undo depth is restored before each case because the bounded-history cases lower it to 2.
        Document()->History().SetUndoLevels(SgUndoHistory::kDefaultUndoLevels);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(scene.c_str(), true), SgDocumentFiles::kReadDone) << c.name;
        ASSERT_FALSE(m_facade->GetFiles().IsModified()) << c.name;
        for (const Action action : c.actions) {
            switch (action) {
            case kAdd:
                m_facade->GetRoot()->AddChild(new SgObject(true, true));
                break;
            case kUndo:
                m_facade->GetSelectionEditing().Edit(drevon::SelectionEditing::kUndo);
                break;
            case kRedo:
                m_facade->GetSelectionEditing().Edit(drevon::SelectionEditing::kRedo);
                break;
            case kSave:
                // ASSERT inside the switch ends the whole test on a failed save rather than going
                // on with a scene in an unknown state.
                ASSERT_TRUE(m_facade->GetFiles().OnSaveFile(drevon::SceneFiles::kSave)) << c.name;
                break;
            case kKeepTwoSteps:
                Document()->History().SetUndoLevels(2);
                break;
            }
        }
        EXPECT_EQ(m_facade->GetFiles().IsModified(), c.modified) << c.name;
    }
    // Leaves the shared document with the default depth after the last case, which set 2.
    Document()->History().SetUndoLevels(SgUndoHistory::kDefaultUndoLevels);
}

namespace {

// Answers every question with the one answer it is given, keeping the texts.
class AnsweringNotifier : public Notifier {
public:
    // Installs itself as the notifier and keeps the one it replaced; notifiers nested in one scope
    // must be destroyed in reverse order so each restores the right predecessor.
    explicit AnsweringNotifier(int answer) : m_answer(answer), m_previous(SetNotifier(this)) {}
    ~AnsweringNotifier() override { SetNotifier(m_previous); }
    // Copies are removed because each copy would restore the previous notifier again on
    // destruction.
    AnsweringNotifier(const AnsweringNotifier &) = delete;
    AnsweringNotifier &operator=(const AnsweringNotifier &) = delete;

    // Records only the text and returns the fixed answer whatever buttons or icon are asked for.
    int Message(const std::string &text, const std::string &, Buttons, Icon) override
    {
        m_messages.push_back(text);
        return m_answer;
    }
    const std::vector<std::string> &Messages() const { return m_messages; }

private:
    int m_answer;
    Notifier *m_previous;
    std::vector<std::string> m_messages;
};

} // namespace

TEST_F(FilesTest, OpeningOverUnsavedChangesAsksFirst)
{
    const struct {
        const char *name;
        int answer;
        bool chooserAsked, saved, opened;
    } cases[] = {
        {"Cancel", Notifier::Cancel, false, false, false},
        {"No", Notifier::No, true, false, true},
        {"Yes", Notifier::Yes, true, true, true},
    };
    const std::string scene = (m_folder / "co.kvrx").string();
    const std::string other = (m_folder / "other.kvrx").string();
    WriteAll(other, SceneWithBall());
    for (const auto &c : cases) {
        // Rewritten each round because the Yes case saves "Edited" into this file.
        WriteAll(scene, SceneWithBall());
        ASSERT_EQ(m_facade->GetFiles().OpenFile(scene.c_str(), true), SgDocumentFiles::kReadDone) << c.name;
        auto *edited = new SgObject(true, true);
        edited->SetName("Edited");
        m_facade->GetRoot()->AddChild(edited);
        ASSERT_TRUE(m_facade->GetFiles().IsModified()) << c.name;
        AnsweringNotifier notifier(c.answer);
        ScriptedChooser chooser;
        chooser.Answer(other);
        // Opening with replace set must first ask about the unsaved edits, exactly once.
        m_facade->GetFiles().OnOpenFile(true);
        ASSERT_EQ(notifier.Messages().size(), 1u) << c.name;
        EXPECT_EQ(notifier.Messages()[0], "Save changes to co.kvrx?") << c.name;
        EXPECT_EQ(chooser.Requests().size(), c.chooserAsked ? 1u : 0u) << c.name;
        // Whether the edit reached disk tells if the answer led to a save.
        EXPECT_EQ(ReadAll(scene).find("Edited") != std::string::npos, c.saved) << c.name;
        EXPECT_EQ(m_facade->GetCurrentFile(), c.opened ? other : scene) << c.name;
        // When the other scene was opened, the edited object is gone from the scene shown;
        // otherwise it is still there.
        EXPECT_EQ(Named("Edited") == nullptr, c.opened) << c.name << ": the scene shown";
    }
}

TEST_F(FilesTest, SaveNeverReplacesAReadOnlyFile)
{
    const std::string scene = (m_folder / "locked.kvrx").string();
    WriteAll(scene, SceneWithBall());
    ASSERT_EQ(m_facade->GetFiles().OpenFile(scene.c_str(), true), SgDocumentFiles::kReadDone);
    // With the file read-only and the scene edited, Save must ask before doing anything.
    ASSERT_EQ(::chmod(scene.c_str(), 0444), 0);
    m_facade->GetRoot()->AddChild(new SgObject(true, true));
    {
        AnsweringNotifier notifier(Notifier::No);
        ScriptedChooser chooser;
        // Answering No refuses Save As, so Save returns false without opening the chooser and the
        // file keeps its old text.
        EXPECT_FALSE(m_facade->GetFiles().OnSaveFile(0));
        EXPECT_EQ(notifier.Messages(), std::vector<std::string>{"locked.kvrx is read-only: Save As?"});
        EXPECT_TRUE(chooser.Requests().empty());
        EXPECT_EQ(ReadAll(scene), SceneWithBall()) << "the read-only file was replaced";
    }
    {
        // Yes goes on to Save As; the document itself refuses the file too.
        AnsweringNotifier notifier(Notifier::Yes);
        ScriptedChooser chooser;
        // The chooser returns the same read-only path, so the write is attempted and refused by
        // the document.
        chooser.Answer(scene);
        EXPECT_FALSE(m_facade->GetFiles().OnSaveFile(0));
        EXPECT_EQ(chooser.Requests().size(), 1u);
        ASSERT_EQ(notifier.Messages().size(), 2u) << "one message for the failed write";
        // The second message names the full path and the reason, and the scene stays modified
        // because nothing was written.
        EXPECT_EQ(notifier.Messages()[1], "Cannot write " + scene + ": it is read-only");
        EXPECT_EQ(ReadAll(scene), SceneWithBall());
        EXPECT_TRUE(m_facade->GetFiles().IsModified());
    }
    ::chmod(scene.c_str(), 0644);
}

// Ctrl+S writes the file the scene's name leads to: through a relative
// link into another folder, a chain of links, and under one of a file's two
// names; each link stays a link and the two names stay one file.
TEST_F(FilesTest, SaveWritesTheFileTheScenesNameLeadsTo)
{
    namespace fs = std::filesystem;
    // Each case names the path opened, the real file behind it, the symbolic links that must stay
    // links, and an optional second hard-linked name.
    const struct {
        const char *what;
        const char *opened;
        const char *target;
        std::vector<const char *> links;
        const char *otherName;
    } cases[] = {
        {"a relative link into another folder", "links/scene.kvrx", "real/scene.kvrx", {"links/scene.kvrx"}, nullptr},
        {"a chain of links", "links/chain.kvrx", "real/scene.kvrx", {"links/chain.kvrx", "links/scene.kvrx"}, nullptr},
        {"one of two names", "links/alias.kvrx", "real/scene.kvrx", {}, "links/alias.kvrx"},
    };
    for (const auto &c : cases) {
        // Both folders are rebuilt every round so each case starts from the same three links: a
        // relative link, a link to that link, and a hard link.
        fs::remove_all(m_folder / "real");
        fs::remove_all(m_folder / "links");
        fs::create_directories(m_folder / "real");
        fs::create_directories(m_folder / "links");
        const std::string target = (m_folder / c.target).string();
        WriteAll(target, SceneWithBall());
        // Relative to links/, "../real/scene.kvrx" reaches the real file, and chain.kvrx points at
        // that link in turn.
        fs::create_symlink("../real/scene.kvrx", m_folder / "links/scene.kvrx");
        fs::create_symlink("scene.kvrx", m_folder / "links/chain.kvrx");
        fs::create_hard_link(target, m_folder / "links/alias.kvrx");
        const std::string opened = (m_folder / c.opened).string();
        ASSERT_EQ(m_facade->GetFiles().OpenFile(opened.c_str(), true), SgDocumentFiles::kReadDone) << c.what;
        auto *edited = new SgObject(true, true);
        edited->SetName("Edited");
        m_facade->GetRoot()->AddChild(edited);
        AnsweringNotifier notifier(Notifier::No);
        ScriptedChooser chooser;
        // A save here must succeed quietly: no question, no file dialog.
        EXPECT_TRUE(m_facade->GetFiles().OnSaveFile(drevon::SceneFiles::kSave)) << c.what;
        // gtest streams the failure message only when the check fails, so front() is read only
        // when at least one message exists.
        EXPECT_TRUE(notifier.Messages().empty()) << c.what << ": " << notifier.Messages().front();
        EXPECT_TRUE(chooser.Requests().empty()) << c.what;
        // The edit must land in the real file at the end of the links.
        EXPECT_NE(ReadAll(target).find("Edited"), std::string::npos) << c.what << ": the file at the end is unchanged";
        for (const char *link : c.links)
            EXPECT_TRUE(fs::is_symlink(m_folder / link)) << c.what << ": " << link << " was replaced by a file";
        // A save that wrote a new file and renamed it over the target would leave alias.kvrx on
        // the old contents as a separate file; equivalent checks both names are still the same
        // file.
        EXPECT_TRUE(fs::equivalent(m_folder / "links/alias.kvrx", target)) << c.what << ": the two names were split";
        EXPECT_EQ(m_facade->GetCurrentFile(), opened) << c.what << ": the scene is still known by its name";
        EXPECT_FALSE(m_facade->GetFiles().IsModified()) << c.what;
        // No backup or temporary file may be left beside the target.
        EXPECT_EQ(m_folder.Entries("real"), std::vector<std::string>{"scene.kvrx"}) << c.what;
    }
}

// A scene whose name leads into a folder the user may not write in: Ctrl+S
// says so and offers Save As; No leaves every file as it was.
TEST_F(FilesTest, SaveIntoAFolderThatMayNotBeWrittenInOffersSaveAs)
{
    namespace fs = std::filesystem;
    // The target file itself is writable (0666), but its folder becomes 0555, so no new file can
    // be created in or renamed into that folder.
    const fs::path locked = m_folder / "locked";
    fs::create_directories(locked);
    const std::string target = (locked / "scene.kvrx").string();
    WriteAll(target, SceneWithBall());
    ::chmod(target.c_str(), 0666);
    const std::string link = (m_folder / "scene.kvrx").string();
    fs::create_symlink("locked/scene.kvrx", link);
    ::chmod(locked.c_str(), 0555);
    ::chmod(m_folder.Path().c_str(), 0755);
    // The scene is opened through the link in the parent folder, so its name leads into the locked
    // folder.
    ASSERT_EQ(m_facade->GetFiles().OpenFile(link.c_str(), true), SgDocumentFiles::kReadDone);
    m_facade->GetRoot()->AddChild(new SgObject(true, true));
    // The folder's write bits hold back a user, not a privileged process:
    // the save runs as the user nobody where the tests run privileged.
    const pid_t child = ::fork();
    if (child == 0) {
        // Exit code 2 reports a failure to drop privileges, kept apart from 1, which means the
        // save behaved wrongly.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        // The notifier answers No to the offered Save As, so nothing should be written.
        AnsweringNotifier notifier(Notifier::No);
        ScriptedChooser chooser;
        const bool saved = m_facade->GetFiles().OnSaveFile(drevon::SceneFiles::kSave);
        // The message names the link, the file it leads to and the locked folder, built from the
        // same paths the test created.
        const std::vector<std::string> expected{"scene.kvrx cannot be written (it is a link to " + target +
                                                ", whose folder " + locked.string() +
                                                " may not be written in): Save As?"};
        ::_exit(!saved && notifier.Messages() == expected && chooser.Requests().empty() ? 0 : 1);
    }
    int status = 0;
    // The parent reaps the child, then checks it exited normally with code 0.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "Ctrl+S did not offer Save As once with the reason (status " << status << ")";
    // Whatever the child did, the target text and the link must be unchanged.
    EXPECT_EQ(ReadAll(target), SceneWithBall());
    EXPECT_TRUE(fs::is_symlink(link));
    ::chmod(locked.c_str(), 0755);
}

TEST_F(FilesTest, ClosingSavesOnlyWhereItMayAndSaysOnceWhatFailed)
{
    const struct {
        const char *name;
        int answer;
        bool readOnly, mayClose, saved;
        std::vector<std::string> messages;
    } cases[] = {
        {"Cancel", Notifier::Cancel, false, false, false, {"Save changes to closing.kvrx before closing?"}},
        {"No", Notifier::No, false, true, false, {"Save changes to closing.kvrx before closing?"}},
        {"Yes", Notifier::Yes, false, true, true, {"Save changes to closing.kvrx before closing?"}},
        // Yes to Save As, then no file chosen: the window stays.
        {"Yes over a read-only file", Notifier::Yes, true, false, false,
         {"Save changes to closing.kvrx before closing?", "closing.kvrx is read-only: Save As?"}},
    };
    // Write permission is restored at the start of each round because the read-only case leaves
    // the file at 0444 and WriteAll must overwrite it.
    const std::string scene = (m_folder / "closing.kvrx").string();
    for (const auto &c : cases) {
        ::chmod(scene.c_str(), 0644);
        WriteAll(scene, SceneWithBall());
        ASSERT_EQ(m_facade->GetFiles().OpenFile(scene.c_str(), true), SgDocumentFiles::kReadDone) << c.name;
        if (c.readOnly) {
            ASSERT_EQ(::chmod(scene.c_str(), 0444), 0);
        }
        auto *edited = new SgObject(true, true);
        edited->SetName("Edited");
        m_facade->GetRoot()->AddChild(edited);
        AnsweringNotifier notifier(c.answer);
        ScriptedChooser chooser;
        // MayClose reports whether the window may close after any questions; the exact list of
        // questions asked is compared next.
        EXPECT_EQ(m_facade->GetFiles().MayClose(), c.mayClose) << c.name;
        EXPECT_EQ(notifier.Messages(), c.messages) << c.name;
        EXPECT_EQ(ReadAll(scene).find("Edited") != std::string::npos, c.saved) << c.name;
        // The scene is unmodified exactly when the edit reached the file.
        EXPECT_EQ(m_facade->GetFiles().IsModified(), !c.saved) << c.name;
    }
    ::chmod(scene.c_str(), 0644);
}

TEST_F(FilesTest, InsertingASceneIsOneUndoStepThatMarksTheSceneChanged)
{
    const std::string part = (m_folder / "part.kvrx").string();
    WriteAll(part, SceneWithBall());
    const size_t before = Objects().size();
    ASSERT_FALSE(m_facade->GetFiles().IsModified());
    ScriptedChooser chooser;
    chooser.Answer(part);
    // Opening without replace inserts the chosen scene into the current one, so the ball joins as
    // one more top-level object.
    m_facade->GetFiles().OnOpenFile(false);
    ASSERT_EQ(Objects().size(), before + 1);
    EXPECT_NE(Named("Ball"), nullptr);
    EXPECT_TRUE(m_facade->GetFiles().IsModified()) << "an inserted scene is a change to save";
    EXPECT_EQ(m_facade->GetCurrentFile(), "") << "the inserted file is not the scene's file";
    // One button press must remove the whole inserted scene again, leaving no ball behind.
    PressButton(*m_facade, 98);
    EXPECT_EQ(Objects().size(), before);
    EXPECT_EQ(Named("Ball"), nullptr);
}

// Insert Scene asks for its file under its own name, and says what of the
// file it leaves out: the lights at the file's top level, which would light
// the whole scene. Open asks as Open and has nothing to leave out.
TEST_F(FilesTest, InsertSceneAsksUnderItsNameAndSaysWhichLightsItLeftOut)
{
    const std::string lit = (m_folder / "lit.kvrx").string();
    std::string text = SceneWithBall();
    // Inserting right after the root's name line puts the two lights at the file's top level,
    // outside any object.
    const std::string root = "NodeName\t\"ROOT\"\n";
    const size_t at = text.find(root);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + root.size(), "DirectionalLight {\n}\nPointLight {\n}\n");
    WriteAll(lit, text);
    const std::string dark = (m_folder / "dark.kvrx").string();
    WriteAll(dark, SceneWithBall());
    const struct {
        bool replace;
        const std::string *path;
        const char *title;
        const char *said;
    } cases[] = {
        {false, &lit, "Insert Scene", "without its 2 lights"},
        {false, &dark, "Insert Scene", ""},
        {true, &lit, "Open", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(*c.path + (c.replace ? " opened" : " inserted"));
        // Marks the scene saved so the open or insert of this round does not meet unsaved changes
        // left by the round before.
        m_facade->GetFiles().MarkSaved();
        ScriptedChooser chooser;
        chooser.Answer(*c.path);
        // Discards any earlier done text so the text read after the command belongs to this
        // command only.
        m_facade->TakeDoneText();
        m_facade->GetFiles().OnOpenFile(c.replace);
        ASSERT_EQ(chooser.Requests().size(), 1u);
        EXPECT_EQ(chooser.Requests()[0].title, c.title);
        ASSERT_NE(Named("Ball"), nullptr);
        const std::string said = m_facade->TakeDoneText();
        // An empty expectation means the done text must mention no light at all.
        if (*c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else
            EXPECT_EQ(said.find("light"), std::string::npos) << said;
    }
}

// A camera at the top of an inserted file would become the view of the
// whole scene (a camera met in the scene is looked through): Insert Scene
// leaves it out and says so; Open keeps it, the file being the scene.
TEST_F(FilesTest, InsertSceneLeavesTheFilesCameraOutAndSaysSo)
{
    const std::string viewed = (m_folder / "viewed.kvrx").string();
    std::string text = SceneWithBall();
    const std::string root = "NodeName\t\"ROOT\"\n";
    const size_t at = text.find(root);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + root.size(), "PerspectiveCamera {\n\tposition 0 2 12\n}\n");
    WriteAll(viewed, text);
    // Counts every camera node under the root, not just the first, since m_bFirstOnly is off.
    auto cameras = [this] {
        FindNodeByClassID find(SgCamera::ClassID());
        SgFindAction action(&find);
        action.m_bFirstOnly = false;
        action.Apply(m_facade->GetRoot());
        return action.m_Found.size();
    };
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "opened" : "inserted");
        // Reloading this file each round gives a scene with no camera under the root, so the count
        // after the command comes only from the inserted or opened file.
        ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/yellow_box_alone.kvrx", true),
                  SgDocumentFiles::kReadDone);
        SgDiagCapture boxes;
        ScriptedChooser chooser;
        chooser.Answer(viewed);
        m_facade->GetFiles().OnOpenFile(replace);
        ASSERT_NE(Named("Ball"), nullptr);
        // Insert must drop the file's camera (0 found), while Open keeps it (1 found).
        EXPECT_EQ(cameras(), replace ? 1u : 0u);
        // Said where the command says it is done, never in a box that would
        // hold the user.
        const std::string done = m_facade->TakeDoneText();
        EXPECT_EQ(done.find("camera") != std::string::npos, !replace) << done;
        EXPECT_FALSE(boxes.Contains("camera")) << boxes.GetText();
    }
}

// ---- What an opened scene shows ----------------------------------------------------------------

namespace {

// Where the scene's box stands in the picture of the current view: the
// share of the picture's height (or width, whichever is more) it spans, and
// whether every corner is in the picture and before the camera.
struct InView {
    double share = 0.0;
    bool whole = false;
};

InView SceneInView(CDrevon &facade)
{
    // Returns an empty result, share 0 and not whole, when there is no viewer, viewport, camera or
    // measurable scene box.
    SgViewer *viewer = facade.GetCurrentViewer();
    SgViewport *viewport = viewer ? viewer->GetViewport(0) : nullptr;
    if (!viewport || !viewport->GetCamera())
        return {};
    SgBoundingBoxAction measure;
    measure.Apply(facade.GetRoot());
    if (!measure.HasBox())
        return {};
    // Inverting the camera's placement maps world points into camera space, where the camera looks
    // down negative z, so depth is -z.
    const Mat4 toCamera = viewport->GetCameraMatrix().Inverse();
    const SgCamera &camera = *viewport->GetCamera();
    // The height angle is in degrees: times pi over 360 gives half the angle in radians, and its
    // tangent scales y at depth 1 to the picture's edge.
    const double t = std::tan(camera.m_heightAngle.Get(true) * M_PI / 360.0);
    const double aspect = double(viewport->GetWidth()) / viewport->GetHeight();
    const Vec3f &lo = measure.m_Box.GetMin();
    const Vec3f &hi = measure.m_Box.GetMax();
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    bool whole = true;
    // The three low bits of corner choose low or high on x, y and z; corner 5 (binary 101) is (hi
    // x, lo y, hi z).
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p((corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1], (corner & 4) ? hi[2] : lo[2]);
        const Vec3 q = toCamera.MultPoint(p);
        const double depth = -q.z;
        // A corner nearer than the near plane or beyond the far plane cannot be shown, so the box
        // is not whole and that corner is left out of the span.
        if (depth < camera.m_nearDistance.Get(true) || depth > camera.m_farDistance.Get(true)) {
            whole = false;
            continue;
        }
        // Dividing by depth and the half-extent gives picture coordinates in -1 to 1 on each axis;
        // outside that range a corner lies off the picture.
        const double x = q.x / depth / (t * aspect);
        const double y = q.y / depth / t;
        whole = whole && std::abs(x) <= 1.0 && std::abs(y) <= 1.0;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // A span of 2 covers the whole picture, so halving the larger of the two spans gives the
    // share; x from -0.6 to 0.6 and y from -0.3 to 0.3 give 0.6. With no corner in range the share
    // is 0.
    return {x1 > x0 ? std::max((x1 - x0) / 2.0, (y1 - y0) / 2.0) : 0.0, whole};
}

Mat4 CameraOf(CDrevon &facade)
{
    // Assumes a current viewer with a first viewport; callers add a viewer before using it.
    return facade.GetCurrentViewer()->GetViewport(0)->GetCameraMatrix();
}

bool SameMatrix(const Mat4 &a, const Mat4 &b, double tolerance)
{
    // The tolerance is relative for entries larger than 1 and absolute for smaller ones, so a
    // translation of 10000 may differ by tolerance × 10000.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::abs(a[i][j] - b[i][j]) > tolerance * std::max(1.0, std::abs(b[i][j])))
                return false;
    return true;
}

} // namespace

// Scenes of very different sizes opened one after the other, each as a
// first scene and after each of the others: every one is shown whole and
// filling much of the view, with the camera a window opening it first
// would have (not the one the scene before left).
TEST_F(FilesTest, AnOpenedSceneWithoutAViewIsShownFramedAsWhenOpenedFirst)
{
    AddViewer();
    const std::vector<std::string> scenes = {FENNIX_TEST_DATA "/sample_scene.kvrx",
                                             FENNIX_TEST_DATA "/tiny_red_cube_0_01.kvrx",
                                             FENNIX_TEST_DATA "/huge_red_cube_10000.kvrx",
                                             FENNIX_TEST_DATA "/three_yellow_boxes_in_a_row.kvrx"};
    // First pass: each scene opened by a fresh facade in its own headless window gives the
    // reference camera a first opening produces.
    std::vector<Mat4> first;
    for (const std::string &scene : scenes) {
        SgHeadlessWindow window(kWidth, kHeight);
        {
            CDrevon fresh;
            ASSERT_NE(fresh.CreateDocument(), nullptr);
            fresh.CreateViewer(&window);
            ASSERT_EQ(fresh.GetFiles().OpenFile(scene.c_str(), true), SgDocumentFiles::kReadDone) << scene;
            first.push_back(CameraOf(fresh));
        }
        window.DestroyWindow();
    }
    for (size_t before = 0; before < scenes.size(); ++before) {
        for (size_t opened = 0; opened < scenes.size(); ++opened) {
            SCOPED_TRACE(scenes[opened] + " opened after " + scenes[before]);
            // Every scene is opened after every other, itself included, so the camera left by the
            // previous scene must have no effect.
            ASSERT_EQ(m_facade->GetFiles().OpenFile(scenes[before].c_str(), true), SgDocumentFiles::kReadDone);
            ASSERT_EQ(m_facade->GetFiles().OpenFile(scenes[opened].c_str(), true), SgDocumentFiles::kReadDone);
            const InView shown = SceneInView(*m_facade);
            EXPECT_TRUE(shown.whole) << "the scene is not all in the view";
            // More than half the picture means the larger span covers over half its height or
            // width.
            EXPECT_GT(shown.share, 0.5) << "the scene is small in the view";
            EXPECT_TRUE(SameMatrix(CameraOf(*m_facade), first[opened], 1e-9))
                << "the camera is not the one a window opening the scene first has";
        }
    }
}

// A scene saved with its view opens with that view, whatever was shown
// before: the camera the file holds, not a framing of its own.
TEST_F(FilesTest, AnOpenedSceneWithAViewIsShownFromThatView)
{
    AddViewer();
    ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/three_yellow_boxes_in_a_row.kvrx", true),
              SgDocumentFiles::kReadDone);
    SgViewport *viewport = m_facade->GetCurrentViewer()->GetViewport(0);
    // Moves and tilts the camera away from any framing so the saved view can only be reproduced
    // from the file.
    viewport->GetCameraTransform()->m_translation.Set(Vec3(1.5, -2.25, 40.0));
    viewport->GetCameraTransform()->m_rotation.Set(Rotation(Vec3(1, 0, 0), 0.3));
    const Mat4 saved = CameraOf(*m_facade);
    const std::string path = (m_folder / "with_view.kvrx").string();
    // The scene text taken with this view is written as a file to reopen later.
    WriteAll(path, m_facade->GetFiles().SaveToStringFix());
    for (const char *before : {FENNIX_TEST_DATA "/tiny_red_cube_0_01.kvrx", FENNIX_TEST_DATA "/huge_red_cube_10000.kvrx"}) {
        SCOPED_TRACE(before);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(before, true), SgDocumentFiles::kReadDone);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(path.c_str(), true), SgDocumentFiles::kReadDone);
        // A looser tolerance than the framing test, since the view goes through the saved text
        // before it is read back.
        EXPECT_TRUE(SameMatrix(CameraOf(*m_facade), saved, 1e-6)) << "the saved view was not the one shown";
    }
}

