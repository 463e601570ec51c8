// Inserting a scene file gives the scene already there new persistent ids, so
// that the file's own ids cannot meet them. The insertion is one undo step,
// ids included: after Undo the scene saves to the very text it saved before
// (its DEF names and the connections naming them too), Redo gives the text
// of the insertion again, and so does every further round.
#include <gtest/gtest.h>

#include <string>

#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgUndoHistory.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

using namespace DocumentFileTest;

namespace {

struct InsertCase {
    const char *name;
    const char *opened;    // the scene in the document
    const char *inserted;  // the file inserted into it
};

// The sample holds shared nodes with ids of their own (12_3, 7_2) and a
// connection that names one; inserting it into itself makes every id meet
// its twin.
const InsertCase kInsertCases[] = {
    {"TheSceneIntoItself", FENNIX_TEST_DATA "/sample_scene.kvrx", FENNIX_TEST_DATA "/sample_scene.kvrx"},
    {"AnotherSceneIntoTheSample", FENNIX_TEST_DATA "/sample_scene.kvrx",
     FENNIX_TEST_DATA "/three_yellow_boxes_in_a_row.kvrx"},
    {"TheSampleIntoParametricInstances", FENNIX_TEST_DATA "/parametric_model_two_instances.kvrx",
     FENNIX_TEST_DATA "/sample_scene.kvrx"},
};

void PrintTo(const InsertCase &c, std::ostream *out) { *out << c.name; }

class DocumentInsertUndoTest : public testing::TestWithParam<InsertCase> {};

TEST_P(DocumentInsertUndoTest, UndoOfAnInsertionGivesTheSavedTextBackIdsIncluded)
{
    const InsertCase &c = GetParam();
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    ASSERT_EQ(document->Files().OpenFile(c.opened, true), SgDocumentFiles::kReadDone);
    document->SetUndoRecording(true);
    const std::string before = SavedText(*document);

    ASSERT_EQ(document->Files().OpenFile(c.inserted, false), SgDocumentFiles::kReadDone);
    const std::string inserted = SavedText(*document);
    ASSERT_NE(inserted, before);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(document->History().IsUndoStackNonEmpty());
        document->History().Undo();
        EXPECT_EQ(SavedText(*document), before) << "the insertion's Undo left the scene other than it was";
        EXPECT_FALSE(document->History().IsUndoStackNonEmpty()) << "the insertion took more than one step";
        ASSERT_TRUE(document->History().IsRedoStackNonEmpty());
        document->History().Redo();
        EXPECT_EQ(SavedText(*document), inserted) << "Redo did not give the insertion back as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInsertion, DocumentInsertUndoTest, testing::ValuesIn(kInsertCases),
                         [](const testing::TestParamInfo<InsertCase> &info) { return info.param.name; });

} // namespace
