// The scene text's reference gives every field of every node a meaning: a
// field without one, or a row dropped from the table, is named.
#include <set>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgRef.h"
#include "engine/scenetext/SgOpenAction.h"
#include "host/reference/NodeFieldMeanings.h"
#include "platform/SgDiagHandler.h"
#include "solids/Solvane.h"

namespace {

// Diagnostics from both Init calls go to a capture that lives only for this function.
void InitClasses()
{
    SgDiagCapture quiet;
    SgNodara::Init();
    solvane::Solvane::Init();
}

// Turns a class name into the registry offset that ClassName and FindNodeFieldMeaning use. For
// example, a base of 1000 and a class id of 1003 give an offset of 3. The callers reject negative
// results.
int OffsetOf(const char *className)
{
    return SgFieldMngr::GetClassIDFromName(className) - SgFieldMngr::GetBase();
}

// "Class field" for each field of a class a file can name that `table`
// gives no meaning, walking the registry as the reference page does.
std::set<std::string> FieldsWithoutMeaning(const std::vector<NodeFieldMeaning> &table)
{
    std::set<std::string> missing;
    const int count = SgFieldMngr::GetClassCount();
    for (int offset = 0; offset < count; ++offset) {
        const int classId = SgFieldMngr::GetBase() + offset;
        const char *className = SgFieldMngr::ClassName(offset);
        // Unnamed classes and classes that a scene file cannot read are skipped, since their
        // fields never appear in the scene text.
        if (!className || !SgOpenAction::IsReadableClass(classId))
            continue;
        // A temporary instance exists only to list field names. SgAdopt holds it for the rest of
        // the iteration.
        SgFieldMngr *instance = SgFieldMngr::Create(classId);
        if (!instance)
            continue;
        SgAdopt<SgFieldMngr> owned(instance);
        for (int i = 0; i < instance->GetFieldsCount(); ++i) {
            const char *field = instance->GetFieldName(i);
            // Lookup passes the offset, not the name, so FindNodeFieldMeaning can climb the class
            // chain and a base class's row can cover a derived class's field.
            if (field && !FindNodeFieldMeaning(table, offset, field))
                missing.insert(std::string(className) + " " + field);
        }
    }
    return missing;
}

// Copies the full table minus the listed (class, field) pairs. A pair with no matching row drops
// nothing.
std::vector<NodeFieldMeaning> Without(const std::vector<std::pair<std::string, std::string>> &dropped)
{
    std::vector<NodeFieldMeaning> table;
    for (const NodeFieldMeaning &row : NodeFieldMeanings()) {
        bool drop = false;
        for (const auto &[className, field] : dropped)
            drop = drop || (className == row.className && field == row.field);
        if (!drop)
            table.push_back(row);
    }
    return table;
}

std::string Listed(const std::set<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += "\n  " + name;
    // Returns " none" for an empty set, so the failure message reads "fields without a meaning:
    // none".
    return text.empty() ? " none" : text;
}

TEST(NodeFieldMeanings, EveryDroppedRowLeavesExactlyTheFieldsThatInheritIt)
{
    InitClasses();
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> dropped;
        std::set<std::string> missing;
    };
    const std::vector<Case> cases = {
        {"the whole table", {}, {}},
        {"a row of a class of its own", {{"SgCube", "faceOrder"}}, {"SgCube faceOrder"}},
        {"a base's row that five classes share",
         {{"SgPrizm", "zeroBase"}},
         {"SgPrizm zeroBase", "SgBox zeroBase", "SgCone zeroBase", "SgCylinder zeroBase", "SgBone zeroBase"}},
        {"a base's row whose derived classes have their own", {{"SgExtrude", "segments"}},
         {"SgExtrude segments", "SgExtrudeCap segments"}},
        {"a derived class's own row, which its base's then stands for", {{"SgSphere", "segments"}}, {}},
    };
    // Dropping a row must leave missing exactly the fields that had nothing nearer in their chain
    // to fall back on. For example, removing SgSphere's own segments row leaves nothing missing,
    // because a base row still covers it.
    for (const Case &c : cases) {
        const std::set<std::string> missing = FieldsWithoutMeaning(Without(c.dropped));
        EXPECT_EQ(missing, c.missing) << c.name << ": fields without a meaning:" << Listed(missing)
                                      << "\nexpected:" << Listed(c.missing)
                                      << "\n(a field's row goes into " << kNodeFieldMeaningsSource << ")";
    }
}

TEST(NodeFieldMeanings, LookupTakesTheNearestClassOfTheChainThatHasARow)
{
    InitClasses();
    const std::vector<NodeFieldMeaning> table = {
        {"SgExtrude", "segments", "base"},
        {"SgPrizm", "segments", "prism"},
        {"SgBox", "width", "box"},
        {"SgExtrude", "", "empty field name"},
    };
    struct Case {
        const char *className;
        const char *field;
        const char *meaning;  // null: none
    };
    // With these rows, SgBox segments resolves to "prism" because SgPrizm's row is nearer than
    // SgExtrude's. SgTorus resolves to "base". The empty field name matches only the empty-name
    // row. "Segments" finds nothing because matching is case-sensitive.
    const Case cases[] = {
        {"SgExtrude", "segments", "base"}, {"SgPrizm", "segments", "prism"}, {"SgBox", "segments", "prism"},
        {"SgTorus", "segments", "base"},   {"SgBox", "width", "box"},        {"SgCube", "width", nullptr},
        {"SgBox", "depth", nullptr},       {"SgBox", "", "empty field name"}, {"SgBox", "Segments", nullptr},
    };
    for (const Case &c : cases) {
        const int offset = OffsetOf(c.className);
        ASSERT_GE(offset, 0) << c.className << " is not registered";
        const char *found = FindNodeFieldMeaning(table, offset, c.field);
        EXPECT_EQ(std::string(found ? found : "(none)"), std::string(c.meaning ? c.meaning : "(none)"))
            << c.className << " \"" << c.field << "\"";
    }
}

// A meaning is a line of a table: longer, it stops reading as one.
constexpr std::size_t kLongestMeaning = 200;

TEST(NodeFieldMeanings, EachRowIsOneLineWithoutTableBars)
{
    std::set<std::string> seen;
    for (const NodeFieldMeaning &row : NodeFieldMeanings()) {
        const std::string meaning = row.meaning;
        const std::string key = std::string(row.className) + " " + row.field;
        EXPECT_TRUE(seen.insert(key).second) << key << " has two rows";
        EXPECT_FALSE(meaning.empty()) << key << " has an empty meaning";
        // A bar, newline, carriage return or tab inside a meaning would break the reference's
        // table row. The size limit is kLongestMeaning.
        EXPECT_EQ(meaning.find_first_of("|\n\r\t"), std::string::npos) << key << ": " << meaning;
        EXPECT_LE(meaning.size(), kLongestMeaning) << key << " has a meaning of " << meaning.size() << " characters";
    }
}

} // namespace
