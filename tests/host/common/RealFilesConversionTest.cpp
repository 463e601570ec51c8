// The real VRML 1.0 files of the public sample collection, where the folder
// is beside the project (../shared/vrml1-samples, or FENNIX_VRML1_SAMPLES):
// converted into another folder as --convert converts them, every message
// names the file and line it is about, and the first save is already what
// a save of it writes. Skipped without the folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "host/common/SceneOutput.h"
#include "platform/SgDiagHandler.h"
#include "solids/Solvane.h"

namespace {

namespace fs = std::filesystem;

// Documents come from SgDocument::Create and go back through SgDocument::Destroy, so this deleter
// makes each unique_ptr call Destroy rather than delete, also when an ASSERT returns from a test
// early.
struct DocumentDeleter {
    void operator()(SgDocument *document) const { SgDocument::Destroy(document); }
};
using DocumentPtr = std::unique_ptr<SgDocument, DocumentDeleter>;

// The environment variable wins whenever it is set, without checking that it names a folder.
// Otherwise the first candidate that holds a LIST.txt is returned. For example, with
// FENNIX_TEST_DATA at /w/proj/tests/data the project is /w/proj, so /w/shared/vrml1-samples is
// tried, then /shared/vrml1-samples. With neither, the result is an empty path, which SetUp turns
// into a skip.
fs::path SamplesFolder()
{
    if (const char *given = std::getenv("FENNIX_VRML1_SAMPLES"))
        return given;
    // The project's folder is tests/data's grandparent; a worktree stands
    // one level deeper than the main checkout.
    const fs::path project = fs::path(FENNIX_TEST_DATA).parent_path().parent_path();
    for (const fs::path &candidate : {project.parent_path() / "shared" / "vrml1-samples",
                                      project.parent_path().parent_path() / "shared" / "vrml1-samples"}) {
        // The error_code overload keeps a missing or unreadable candidate from throwing; it just
        // counts as not found.
        std::error_code error;
        if (fs::is_regular_file(candidate / "LIST.txt", error))
            return candidate;
    }
    return {};
}

// Reads in binary mode so the comparison of two saves sees every byte, line ends included; a file
// that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class RealFilesConversionTest : public ::testing::Test {
protected:
    // Runs once for the suite, before any document is created in a test.
    static void SetUpTestSuite()
    {
        SgNodara::Init();
        solvane::Solvane::Init();
    }

    void SetUp() override
    {
        m_samples = SamplesFolder();
        if (m_samples.empty())
            GTEST_SKIP() << "no ../shared/vrml1-samples beside the project";
        // mkdtemp fills in the XXXXXX inside the string itself, so afterwards the pattern holds
        // the new folder's name.
        std::string pattern = (fs::path(::testing::TempDir()) / "real-files-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_folder = pattern;
        // LIST.txt names one sample per line, relative to the samples folder; blank lines are
        // skipped.
        std::ifstream list(m_samples / "LIST.txt");
        for (std::string line; std::getline(list, line);)
            if (!line.empty())
                m_files.push_back(line);
        // At least 60 names are required, so a truncated list fails instead of passing on a
        // handful of files.
        ASSERT_GE(m_files.size(), 60u);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // m_folder stays empty when SetUp skipped before making it, and then there is nothing to
        // remove.
        if (!m_folder.empty())
            fs::remove_all(m_folder, ignored);
    }

    fs::path m_samples;
    fs::path m_folder;
    std::vector<std::string> m_files;
};

TEST_F(RealFilesConversionTest, EveryMessageOfAConversionNamesAFileAndLine)
{
    // "name.ext:12: " or "(the first at name.ext:12)": a file and a line.
    const std::regex placed(R"(\.[A-Za-z0-9]+:[0-9]+(: |\)))");
    // Counts diagnostics over the whole collection, not per file.
    int messages = 0;
    for (const std::string &file : m_files) {
        SCOPED_TRACE(file);
        // A fresh capture for each file, so the messages checked are those of this file's open and
        // its three writes.
        SgDiagCapture capture;
        DocumentPtr document(SgDocument::Create());
        ASSERT_EQ(document->Files().OpenFile((m_samples / file).string().c_str(), true), SgDocumentFiles::kReadDone)
            << capture.GetText();
        // SceneOutputFor picks the kind from the name's extension. Each sample's outputs overwrite
        // the previous sample's files in the same folder.
        for (const char *output : {"out.wrl", "out.iv", "out.stl"}) {
            SceneOutputKind kind;
            std::string why;
            ASSERT_TRUE(SceneOutputFor(output, kind, why));
            EXPECT_TRUE(WriteSceneOutput(*document, (m_folder / output).string(), kind, why)) << output << ": " << why;
        }
        for (const SgDiagnostic &said : capture.GetDiagnostics()) {
            ++messages;
            EXPECT_TRUE(std::regex_search(said.text, placed)) << "no file and line in: " << said.text;
        }
    }
    // Requiring more than 50 messages keeps a capture that hears nothing from passing the regex
    // check vacuously.
    EXPECT_GT(messages, 50) << "the collection's files say that much";
}

TEST_F(RealFilesConversionTest, TheFirstSaveIsWhatASaveOfItWrites)
{
    int differing = 0;
    fs::create_directories(m_folder / "first");
    fs::create_directories(m_folder / "second");
    for (const std::string &file : m_files) {
        SCOPED_TRACE(file);
        SgDiagCapture quiet;
        // The same file name in two folders, overwritten by each sample in turn.
        const fs::path first = m_folder / "first" / "scene.wrl";
        const fs::path second = m_folder / "second" / "scene.wrl";
        DocumentPtr document(SgDocument::Create());
        ASSERT_EQ(document->Files().OpenFile((m_samples / file).string().c_str(), true), SgDocumentFiles::kReadDone);
        ASSERT_EQ(document->Files().Save(first.string().c_str(), "wrl"), 1);
        DocumentPtr again(SgDocument::Create());
        // The first save is reopened and saved again. If the first save already is what the writer
        // makes, the two texts match byte for byte.
        ASSERT_EQ(again->Files().OpenFile(first.string().c_str(), true), SgDocumentFiles::kReadDone);
        ASSERT_EQ(again->Files().Save(second.string().c_str(), "wrl"), 1);
        if (ReadAll(first) != ReadAll(second)) {
            ++differing;
            // ADD_FAILURE rather than ASSERT lets the loop go on, so the final count covers the
            // whole collection. SCOPED_TRACE names the file in each failure.
            ADD_FAILURE() << "the save of the save differs";
        }
    }
    EXPECT_EQ(differing, 0) << "of " << m_files.size() << " files";
}

} // namespace
