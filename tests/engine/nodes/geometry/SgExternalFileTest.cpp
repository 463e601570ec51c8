// External file shapes: the importer table's rules, the import with its
// scale, the empty face set when nothing imports, and no network while the
// shape is drawn.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SgRef.h"
#include "engine/document/SgDocumentClasses.h"
#include "engine/nodes/geometry/SgExternalFile.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"

namespace {

// The three importer stubs record into these globals, so a test can see whether an importer ran,
// how often, and with which path and scale. SetUp resets them before each test.
std::string g_lastPath;
double g_lastScale = 0;
int g_calls = 0;

// Stands in for the stl importer. It records the call and returns a face set named "stl", so
// ResultOf can tell which importer produced the node's result.
SgNode *ImportStl(const char *path, SgDocument *, double scale)
{
    ++g_calls;
    g_lastPath = path;
    g_lastScale = scale;
    auto *mesh = new SgIndexedFaceSet;
    mesh->SetName("stl");
    return mesh;
}

// Returns a face set named "kvrx", which tells its result apart from ImportStl's.
SgNode *ImportScene(const char *, SgDocument *, double)
{
    ++g_calls;
    auto *mesh = new SgIndexedFaceSet;
    mesh->SetName("kvrx");
    return mesh;
}

// Counts the call and returns null, the case where the node must still end up with an empty face
// set.
SgNode *ImportNothing(const char *, SgDocument *, double)
{
    ++g_calls;
    return nullptr;
}

class ExternalFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitExtrusionTests();
        // Clearing first means each test registers only the importers it checks, so the indices
        // ChooseFormat returns start at 0 in registration order.
        SgExternalFile::ClearFormats();
        g_calls = 0;
        g_lastPath.clear();
        g_lastScale = 0;
    }
    // The table is the process's: the tests after these read STL parts.
    void TearDown() override
    {
        // Clearing and then registering the part formats again leaves the standard table in place
        // of the stubs these tests added.
        SgExternalFile::ClearFormats();
        SgDocumentClasses::RegisterPartFormats();
    }

    // The result's name after one traversal.
    static std::string ResultOf(SgExternalFile &file)
    {
        // One traversal fills the node's result cache. If the result is null, "(none)" is
        // returned, so the caller's name comparison fails with a readable value instead of
        // dereferencing null.
        BuildMesh(&file);
        SgShape *result = file.GetResultCache();
        EXPECT_NE(result, nullptr);
        EXPECT_NE(dynamic_cast<SgIndexedFaceSet *>(result), nullptr) << "the result is an indexed face set";
        return result ? result->GetName() : "(none)";
    }
};

} // namespace

TEST_F(ExternalFileTest, TableChoosesTheLastMatchElseTheFirst)
{
    // stl becomes entry 0 and kvrx entry 1.
    ASSERT_TRUE(SgExternalFile::AddFormat("stl", ImportStl));
    ASSERT_TRUE(SgExternalFile::AddFormat("kvrx", ImportScene));
    struct Case {
        const char *filename;
        const char *type;
        int chosen;
    };
    // A .stl name with no type matches only entry 0. With type "kvrx", the extension matches 0 and
    // the type matches 1, and the later entry wins. Names matching nothing, such as part.obj or
    // noextension, fall back to the first entry, so "PART.STL" gives 0 whether or not the
    // extension match ignores case.
    const Case cases[] = {
        {"www.example.com/part.stl", "", 0},
        {"www.example.com/part.stl", "kvrx", 1},
        {"PART.STL", "", 0},
        {"part.obj", "", 0},
        {"part.kvrx", "STL", 1},
        {"noextension", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SgExternalFile::ChooseFormat(c.filename, c.type), c.chosen) << c.filename << " / " << c.type;
    SgExternalFile::ClearFormats();
    // An empty table has no first entry to fall back to, so the result is -1.
    EXPECT_EQ(SgExternalFile::ChooseFormat("part.stl", ""), -1);
    // Registered the other way round, both match and the later one wins.
    SgExternalFile::AddFormat("kvrx", ImportScene);
    SgExternalFile::AddFormat("stl", ImportStl);
    // Now kvrx is 0 and stl is 1, and both match again. The winner follows table order, not
    // whether the match came from the extension or from the type.
    EXPECT_EQ(SgExternalFile::ChooseFormat("part.stl", "kvrx"), 1);
}

TEST_F(ExternalFileTest, KeysAreReplacedOrRefusedWithAMessage)
{
    // The capture counts diagnostics tagged ExternalFile. Three are expected, one for each of the
    // three keys refused below.
    SgDiagCapture capture;
    EXPECT_TRUE(SgExternalFile::AddFormat("stl", ImportNothing));
    EXPECT_TRUE(SgExternalFile::AddFormat("stl", ImportStl));
    EXPECT_EQ(SgExternalFile::GetFormatCount(), 1) << "a known key has its importer replaced";
    EXPECT_TRUE(SgExternalFile::AddFormat("STL", ImportStl));
    EXPECT_EQ(SgExternalFile::GetFormatCount(), 2) << "keys differing in case are separate";
    // Nine characters are accepted and ten are refused. The empty key is refused too.
    EXPECT_TRUE(SgExternalFile::AddFormat("ninechars", ImportStl));
    EXPECT_FALSE(SgExternalFile::AddFormat("tencharsss", ImportStl));
    EXPECT_FALSE(SgExternalFile::AddFormat("", ImportStl));
    // Starting from the three entries already present (stl, STL, ninechars), this adds k3, k4 and
    // so on until the table holds kMaxFormats entries.
    for (int i = SgExternalFile::GetFormatCount(); i < SgExternalFile::kMaxFormats; ++i)
        EXPECT_TRUE(SgExternalFile::AddFormat(("k" + std::to_string(i)).c_str(), ImportStl));
    EXPECT_FALSE(SgExternalFile::AddFormat("eleventh", ImportStl));
    // k5 was added by the loop, so this is a replacement. It succeeds on a full table and leaves
    // the count unchanged.
    EXPECT_TRUE(SgExternalFile::AddFormat("k5", ImportScene)) << "a full table still replaces";
    EXPECT_EQ(SgExternalFile::GetFormatCount(), SgExternalFile::kMaxFormats);
    EXPECT_EQ(capture.Count("ExternalFile"), 3) << capture.GetText();
}

TEST_F(ExternalFileTest, ImportsScaledOrLeavesAnEmptyFaceSet)
{
    SgExternalFile::AddFormat("stl", ImportStl);
    SgRef<SgExternalFile> file = new SgExternalFile;
    file->m_filename.Set("/tmp/part.stl");
    EXPECT_EQ(ResultOf(*file), "stl");
    // The node calls the importer with scale 0.001 and passes the filename unchanged.
    EXPECT_EQ(g_lastScale, 0.001);
    EXPECT_EQ(g_lastPath, "/tmp/part.stl");
    // The cached result is used again.
    BuildMesh(file.get());
    // g_calls is still 1: the second traversal reused the cached result and did not import again.
    EXPECT_EQ(g_calls, 1);

    // The new importer and the new filename force a fresh import. ImportNothing returns null, so
    // the node substitutes an unnamed face set with no coordinate indices.
    SgExternalFile::AddFormat("stl", ImportNothing);
    file->m_filename.Set("/tmp/other.stl");
    EXPECT_EQ(ResultOf(*file), "") << "a failed import gives an empty face set";
    EXPECT_EQ(static_cast<SgIndexedFaceSet *>(file->GetResultCache())->m_coordIndex.GetCount(), 0);

    SgExternalFile::ClearFormats();
    // With the table empty, even an explicit type finds no format, and the result is again an
    // empty face set.
    file->m_type.Set("stl");
    EXPECT_EQ(ResultOf(*file), "") << "no importer at all";
}

TEST_F(ExternalFileTest, DrawingNeverFetchesAnAddress)
{
    SgExternalFile::AddFormat("stl", ImportStl);
    SgRef<SgExternalFile> file = new SgExternalFile;
    // Both a name with a scheme and a bare host-style name are treated as remote. The node builds
    // an empty face set without calling the importer, so g_calls stays 0 on each pass.
    for (const char *address : {"http://127.0.0.1:9/part.stl", "www.example.com/part.stl"}) {
        file->m_filename.Set(address);
        EXPECT_EQ(ResultOf(*file), "") << address;
        EXPECT_EQ(g_calls, 0) << "no importer runs on a file that was never fetched";
    }
    // What the load fetched is imported.
    file->SetLocalFile("/tmp/cache/part.stl");
    // SetLocalFile supplies the path of the fetched copy. The importer receives that local path,
    // not the remote name held in m_filename.
    EXPECT_EQ(ResultOf(*file), "stl");
    EXPECT_EQ(g_lastPath, "/tmp/cache/part.stl");
}
