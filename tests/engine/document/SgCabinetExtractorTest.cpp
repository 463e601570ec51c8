// Cabinet scenes: unpacked in process into a private folder that goes away,
// one member only, within caps, and the user's cabinet is never touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgCabinetExtractor.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

using namespace DocumentFileTest;

namespace {

// Every test gets its own folder, with TMPDIR below it so that whatever is
// unpacked can be checked and must be gone afterwards.
class CabinetTest : public ::testing::Test {
protected:
    // Runs before every test: the ASSERT stops at once if m_folder has no path, because the next
    // line would otherwise make "tmp" relative to the working directory, and TMPDIR is then
    // pointed at that subfolder so Unpacked() can list whatever extraction leaves there.
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        fs::create_directory(m_folder / "tmp");
        // The ScopedEnv is kept in the optional, so it lives as long as the fixture.
        m_tmp.emplace("TMPDIR", (m_folder / "tmp").string());
    }

    // Builds a fresh document holding one object with the given name under its root and returns
    // its saved text; the tests use this text as a cabinet member and look the object up by name
    // after opening.
    std::string Scene(const char *objectName)
    {
        DocumentPtr source = NewDocument();
        SgRef<SgObject> object(new SgObject(true, true));
        object->SetName(objectName);
        source->GetRoot()->AddChild(object.get());
        return SavedText(*source);
    }

    // Writes the bytes under the given name inside m_folder and returns the full path; the refusal
    // loop calls it with one name for every case, so each case writes to the same file.
    fs::path Put(const std::string &name, const std::string &bytes)
    {
        const fs::path file = m_folder / name;
        WriteAll(file, bytes);
        return file;
    }

    // Lists the entries of the folder that TMPDIR names; an empty list after an open or an
    // extraction means the unpacked member and its folder are gone.
    std::vector<std::string> Unpacked() const { return m_folder.Entries("tmp"); }

    TempFolder m_folder;
    std::optional<ScopedEnv> m_tmp;
    RecordingNotifier m_notifier;
};

} // namespace

// The member's name has a space and differs from the cabinet's, so an open that went by the
// archive's naming would show up in the folder listing below.
TEST_F(CabinetTest, ACabinetSceneOpensAndTheCabinetIsLeftUntouched)
{
    const std::string cabinet = MakeCabinet({{"whatever name.kvrx", Scene("from cabinet")}});
    const fs::path file = Put("scene.cab", cabinet);
    DocumentPtr document = NewDocument();

    ASSERT_EQ(document->Files().OpenFile(file.c_str(), true), SgDocumentFiles::kReadDone) << m_notifier.All();
    EXPECT_NE(document->FindNode("from cabinet"), nullptr);
    EXPECT_EQ(ReadAll(file), cabinet) << "the user's cabinet was changed";
    // The folder must hold exactly the cabinet and the tmp folder, so no copy, rename or extracted
    // member may lie beside the cabinet.
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::string>{"scene.cab", "tmp"}))
        << "files were renamed or left beside the cabinet";
    EXPECT_TRUE(Unpacked().empty()) << "the unpacked scene was left behind";
    // The document takes neither the cabinet's path nor the member's, so the file name stays empty
    // and nothing points a save at either file.
    EXPECT_EQ(document->Files().GetFileName(), "") << "a later Save would write to " << document->Files().GetFileName();
    EXPECT_EQ(document->Files().GetCabinetPath(), "");
}

TEST_F(CabinetTest, CabinetsThatAreNotOneSceneAreRefusedAndChangeNothing)
{
    const std::string scene = Scene("never");
    struct Case {
        const char *what;
        std::string bytes;
    };
    // Each case breaks one rule of a one-scene cabinet: two members, none, a nested cabinet, the
    // first 60 bytes only, or a member whose text is no scene.
    const Case cases[] = {
        {"two members", MakeCabinet({{"a.kvrx", scene}, {"b.kvrx", scene}})},
        {"no member", MakeCabinet({})},
        {"a cabinet inside the cabinet", MakeCabinet({{"inner.cab", MakeCabinet({{"s.kvrx", scene}})}})},
        {"a cabinet cut short", MakeCabinet({{"a.kvrx", scene}}).substr(0, 60)},
        {"a member that is no scene", MakeCabinet({{"a.kvrx", "not a scene\n"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = Put("bad.cab", c.bytes);
        DocumentPtr document = NewDocument();
        // A file name and the saved text are taken before the open, so the test can see that a
        // refused cabinet changes neither.
        document->Files().SetFileName("mine.kvrx");
        const std::string before = SavedText(*document);
        EXPECT_EQ(document->Files().OpenFile(file.c_str(), true), SgDocumentFiles::kNothingRead);
        EXPECT_EQ(SavedText(*document), before);
        EXPECT_EQ(document->Files().GetFileName(), "mine.kvrx");
        EXPECT_EQ(ReadAll(file), c.bytes);
        EXPECT_TRUE(Unpacked().empty());
    }
}

TEST_F(CabinetTest, ExtractorKeepsToItsSizeAndTimeCaps)
{
    // The single member is 100 bytes, so the caps below are set one byte short or with no time at
    // all to make each cap fail on its own.
    const fs::path file = Put("big.cab", MakeCabinet({{"a.kvrx", std::string(100, 'x')}}));
    {
        SgCabinetExtractor extractor;
        // A size cap of 99 against a 100-byte member is one byte over, so the result must fail
        // with an error that says "larger".
        const SgCabinetExtractor::Result result = extractor.Extract(file, 99, SgCabinetExtractor::kMaxMilliseconds);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("larger"), std::string::npos) << result.error;
    }
    {
        SgCabinetExtractor extractor;
        // The size cap here is the largest allowed and the time budget is -1, so only the time cap
        // can make this fail, with "too long" in the error.
        const SgCabinetExtractor::Result result = extractor.Extract(file, SgCabinetExtractor::kMaxMemberBytes, -1);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("too long"), std::string::npos) << result.error;
    }
    {
        SgCabinetExtractor extractor;
        const SgCabinetExtractor::Result result = extractor.Extract(file);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ReadAll(result.file), std::string(100, 'x'));
        // The member is stored under kMemberName, never under "a.kvrx", the name inside the
        // archive.
        EXPECT_EQ(result.file.filename(), SgCabinetExtractor::kMemberName)
            << "the member was written under the name the archive chose";
        // Masking with perms::all keeps only the permission bits; equal to owner_all means read,
        // write and run for the owner and nothing for group or others.
        EXPECT_EQ(fs::status(result.file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all)
            << "the folder is not private";
        EXPECT_FALSE(extractor.Extract(file).ok) << "one extractor unpacked twice";
    }
    // This check runs after every extractor's block has closed, so it requires each extractor to
    // remove its folder and member when it is destroyed, the successful one too.
    EXPECT_TRUE(Unpacked().empty());
}

TEST_F(CabinetTest, LargeSceneSpanningManyDataBlocksIsUnpackedWhole)
{
    std::string big;
    // Each line carries its own offset, so about 100000 bytes of distinct lines are made and a
    // block that is dropped, repeated or reordered changes the text compared below.
    while (big.size() < 100000)
        big += "line " + std::to_string(big.size()) + "\n";
    const fs::path file = Put("many.cab", MakeCabinet({{"a.kvrx", big}}));
    SgCabinetExtractor extractor;
    const SgCabinetExtractor::Result result = extractor.Extract(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadAll(result.file), big);
}
