// The sections after a document file's scene come from the table their owners
// fill: a section added there is written after the document's own, handed
// back to its reader when the file is read, and its keyword ends the scene.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSceneSections.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

using namespace DocumentFileTest;

namespace {

constexpr const char *kNotes = "Notes";

// A section of the test's own, "Notes { word ... }", in the table for the
// life of the object.
class NotesSection {
public:
    // Registers the section under kNotes for this object's lifetime: both lambdas capture this, so
    // the table entry is only valid while this object exists, which is why copying is deleted and
    // the destructor removes the keyword again.
    explicit NotesSection(std::vector<std::string> words) : m_words(std::move(words))
    {
        SgSceneSections::Section section;
        section.keyword = kNotes;
        // Each call records the read record it was handed, then expects "{" as the first word;
        // without it the stream is marked failed and no words are kept.
        section.reader = [this](Vrml1InStream &stream, const SgSceneSectionRead &read) {
            m_reads.push_back(read);
            std::string word;
            if (!stream.ReadWord(word) || word != "{") {
                stream.Fail("The Notes section is damaged: a { is missing");
                return;
            }
            // Stops at "}" or when ReadWord fails, so an unterminated list still keeps the words
            // read before the end.
            while (stream.ReadWord(word) && word != "}")
                m_read.push_back(word);
        };
        // Logs the document and whether a scene action was passed, then writes all words on one
        // line, e.g. {"a","b"} gives "Notes { a b }" and no words give "Notes { }".
        section.writer = [this](Vrml1Stream &out, SgDocument *document, SgSaveAction *scene) {
            m_writes.push_back({document, scene != nullptr});
            out << kNotes << " {";
            for (const std::string &word : m_words)
                out << ' ' << word;
            out << " }\n";
        };
        SgSceneSections::Add(std::move(section));
    }
    // Removal is by keyword, which the table test relies on to check that the keyword stops ending
    // the scene once this object is gone.
    ~NotesSection() { SgSceneSections::Remove(kNotes); }
    NotesSection(const NotesSection &) = delete;
    NotesSection &operator=(const NotesSection &) = delete;

    // One entry per writer call: the document it was given and whether it received a non-null
    // scene action.
    struct Write {
        SgDocument *document;
        bool afterScene;
    };
    const std::vector<std::string> &Words() const { return m_words; }
    const std::vector<std::string> &Read() const { return m_read; }
    const std::vector<SgSceneSectionRead> &Reads() const { return m_reads; }
    const std::vector<Write> &Writes() const { return m_writes; }

private:
    std::vector<std::string> m_words;
    std::vector<std::string> m_read;
    std::vector<SgSceneSectionRead> m_reads;
    std::vector<Write> m_writes;
};

// Builds count words spread over 0..10006, e.g. i = 1 gives "w7919" and i = 2 gives 15838 % 10007
// = 5831, so "w5831"; the largest product, 999 * 7919, still fits in an int.
std::vector<std::string> NumberedWords(int count)
{
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i)
        words.push_back("w" + std::to_string(i * 7919 % 10007));
    return words;
}

struct SectionCase {
    const char *name;
    std::vector<std::string> words;
};

// Each SectionCase runs both parameterised tests below, and its name becomes the test's suffix.
class SceneSectionsTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SceneSectionsTest, AnAddedSectionIsWrittenAfterTheDocumentsOwnAndReadBackByItsReader)
{
    const SectionCase &c = GetParam();
    NotesSection notes(c.words);
    DocumentPtr source = NewDocument();
    source->GetRoot()->AddChild(SgRef<SgCube>(new SgCube).get());
    const std::string text = SavedText(*source);

    ASSERT_EQ(notes.Writes().size(), 1u) << text;
    EXPECT_EQ(notes.Writes()[0].document, source.get()) << "the writer is handed the document saved";
    EXPECT_TRUE(notes.Writes()[0].afterScene) << "the writer is handed the action that wrote the scene";
    // The leading newline means only a keyword at the start of a line is matched, not the word
    // inside other text.
    const size_t view = text.find("\nView {");
    const size_t added = text.find("\nNotes {");
    ASSERT_NE(view, std::string::npos) << text;
    ASSERT_NE(added, std::string::npos) << text;
    // View is written before Notes because the NotesSection was added to the table after its
    // built-in entries.
    EXPECT_LT(view, added) << "sections are written in the order they joined the table:\n" << text;

    DocumentPtr target = NewDocument();
    std::istringstream in(text);
    ASSERT_EQ(target->Files().ReadFileStream(in, "notes.kvrx", true), SgDocumentFiles::kReadDone) << text;
    EXPECT_EQ(notes.Read(), notes.Words()) << "the reader got other words than the writer wrote";
    ASSERT_EQ(notes.Reads().size(), 1u);
    EXPECT_TRUE(notes.Reads()[0].replace);
    // Equal child counts show the Notes keyword ended the scene instead of being read as a node,
    // and that the cube before it was kept.
    EXPECT_EQ(target->GetRoot()->GetNumChildren(), source->GetRoot()->GetNumChildren())
        << "the scene before the section was not read whole";
}

TEST_P(SceneSectionsTest, ALayoutOnlySaveHandsTheWriterNoScene)
{
    NotesSection notes(GetParam().words);
    DocumentPtr source = NewDocument();
    // A "lay" save passes the writer a null scene action and writes no VRML header.
    const std::string text = SavedText(*source, "lay");
    ASSERT_EQ(notes.Writes().size(), 1u) << text;
    EXPECT_FALSE(notes.Writes()[0].afterScene) << text;
    EXPECT_EQ(text.find("#VRML"), std::string::npos) << "a layout file holds no scene:\n" << text;
}

// The cases cover no words, one word, number-like words that must come back as plain text, and a
// long list.
INSTANTIATE_TEST_SUITE_P(Words, SceneSectionsTest,
                         ::testing::Values(SectionCase{"Empty", {}}, SectionCase{"OneWord", {"one"}},
                                           SectionCase{"Negative", {"-1", "-0", "nan", "1e308"}},
                                           SectionCase{"ThousandWords", NumberedWords(1000)}),
                         [](const ::testing::TestParamInfo<SectionCase> &info) { return info.param.name; });

TEST(SceneSectionsTable, TheKeywordsOfTheTableEndTheSceneButTheScenarioIsReadInIt)
{
    struct Case {
        const char *word;
        bool endsScene;
    };
    // Matching is case-sensitive ("view" is refused), the empty word is refused, and Notes is
    // refused until a NotesSection adds it.
    const Case cases[] = {{"View", true}, {"Layout", true}, {"Layers", true}, {"Scenario", false}, {kNotes, false},
                          {"", false},    {"view", false}};
    for (const Case &c : cases)
        EXPECT_EQ(SgOpenAction::IsDocumentSection(c.word), c.endsScene) << "\"" << c.word << "\"";
    {
        NotesSection notes({});
        EXPECT_TRUE(SgOpenAction::IsDocumentSection(kNotes)) << "a section added to the table ends the scene";
    }
    EXPECT_FALSE(SgOpenAction::IsDocumentSection(kNotes)) << "a section removed from the table no longer does";
    EXPECT_EQ(SgSceneSections::Find(kNotes), nullptr);
}

TEST(SceneSectionsTable, AddingAKeywordAgainReplacesItsEntryInItsPlace)
{
    std::vector<std::string> before;
    for (const SgSceneSections::Section &section : SgSceneSections::All())
        before.push_back(section.keyword);
    const SgSceneSections::Section *view = SgSceneSections::Find("View");
    ASSERT_NE(view, nullptr);
    // The table is static and shared by every test, so a copy of the View entry is kept here and
    // restored at the end for the tests that run later.
    const SgSceneSections::Section kept = *view;
    SgSceneSections::Section other = kept;
    other.writer = nullptr;
    // Adding an existing keyword again must replace its entry in place, so the keyword order
    // before and after has to match.
    SgSceneSections::Add(other);
    std::vector<std::string> after;
    for (const SgSceneSections::Section &section : SgSceneSections::All())
        after.push_back(section.keyword);
    EXPECT_EQ(after, before) << "the order the sections are written in changed";
    EXPECT_FALSE(SgSceneSections::Find("View")->writer);
    SgSceneSections::Add(kept);
    EXPECT_TRUE(SgSceneSections::Find("View")->writer);
}

} // namespace
