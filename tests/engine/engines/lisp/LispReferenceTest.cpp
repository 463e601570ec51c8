// The words the LISP reference page is written with stay true to the
// interpreter: every name it knows has them, none is described that it does
// not know, and every example gives the result the page shows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/SgNodara.h"
#include "engine/core/SgRef.h"
#include "engine/engines/SgLispScript.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/engines/lisp/Lisp.h"
#include "engine/engines/lisp/LispReference.h"
#include "tests/engine/engines/lisp/LispTestFixture.h"

namespace {

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class LispReferenceTest : public LispTest {
protected:
    void SetUp() override
    {
        // The scene's functions and the start-up macros come with the library.
        SgNodara::Init();
        LispTest::SetUp();
    }
};

TEST_F(LispReferenceTest, EveryNameTheInterpreterKnowsIsDescribed)
{
    std::set<std::string> known;
    for (const LispKnownName &name : LispKnownNames()) {
        known.insert(Lower(name.name));
        const LispReferenceEntry *entry = FindLispReference(name.name.c_str());
        EXPECT_NE(entry, nullptr) << name.name << " has no line in the reference table";
        if (entry) {
            EXPECT_STRNE(entry->meaning, "") << name.name;
            EXPECT_STRNE(entry->example, "") << name.name;
        }
    }
    for (const char *expected : {"if", "let", "while", "setq", "lambda", "defun", "defmacro", "cond", "case", "progn",
                                 "prog1", "and", "or", "quot", "car", "getfield", "setfield", "setout", "vec3"})
        EXPECT_TRUE(known.count(expected)) << expected << " is not among the names the interpreter lists";
    for (const LispReferenceEntry &entry : LispReferenceEntries())
        EXPECT_TRUE(known.count(entry.name)) << "the reference describes " << entry.name
                                             << ", which the interpreter does not know";
}

TEST_F(LispReferenceTest, EveryExampleGivesWhatThePageShows)
{
    int checked = 0;
    for (const LispReferenceEntry &entry : LispReferenceEntries()) {
        if (!entry.result)
            continue;
        LispReset();
        EXPECT_EQ(Run(entry.example), entry.result) << "the example of " << entry.name << ": " << entry.example;
        TakeOutput();
        ++checked;
    }
    EXPECT_GT(checked, 80);
}

// An example without a result says where it runs; one that runs in a formula
// does, with a node for `node` (a cylinder: radius 0.5, height 1) and a
// script engine for `self`, and gives what a formula's author expects.
TEST_F(LispReferenceTest, EveryExampleWithoutAResultRunsWhereThePageSays)
{
    const std::map<std::string, std::string> inFormula = {
        {"getfield", "0.500000"}, {"setfield", "T"}, {"setout", "T"},
        {"param", "1.000000"},    {"par", "2.000000"}, {"setp", "T"},
    };
    int checked = 0;
    for (const LispReferenceEntry &entry : LispReferenceEntries()) {
        if (entry.result)
            continue;
        ASSERT_NE(entry.where, nullptr) << entry.name << " has neither a result nor where it runs";
        if (std::strcmp(entry.where, kLispInFormula) != 0)
            continue;
        LispReset();
        SgRef<SgCylinder> node = new SgCylinder;
        SgRef<SgLispScript> self = new SgLispScript;
        LispSetGlobalValue(LispIntern("node"), LispNodeValue(node.get()));
        LispSetGlobalValue(LispIntern("self"), LispNodeValue(self.get()));
        std::string value;
        {
            LispFormulaScope formula;
            value = Run(entry.example);
        }
        const auto expected = inFormula.find(entry.name);
        ASSERT_NE(expected, inFormula.end()) << entry.name << " runs in a formula: give it its value here";
        EXPECT_EQ(value, expected->second) << "the example of " << entry.name << ": " << entry.example;
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(inFormula.size()));
}

} // namespace
