// The boolean benchmarks' fixture files: every kernel of a comparison reads
// the same OFF files from one folder, and several benchmark processes may
// write a pair's files while another reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "SolidFixtures.h"

namespace {

std::filesystem::path TestFolder(const std::string &name)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("solid_fixtures_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

bool Same(const fixtures::Tri &a, const fixtures::Tri &b) { return a.xyz == b.xyz && a.tris == b.tris; }

std::string Sizes(const fixtures::Tri &m)
{
    return std::to_string(m.xyz.size() / 3) + " points and " + std::to_string(m.tris.size() / 3) + " triangles";
}

// A process that opened a fixture before another rewrites it reads the file
// it opened, whole: the new one takes the name only once it is complete.
TEST(SolidFixtures, ReaderOfAnEarlierFixtureReadsItWholeWhileItIsRewritten)
{
    const std::filesystem::path dir = TestFolder("rewrite");
    const std::string path = (dir / "pair_a_16.off").string();
    const fixtures::Tri before = fixtures::UvSphere(0, 0, 0, 1.0, 16);
    const fixtures::Tri after = fixtures::Box(0, 0, 0, 1, 2, 3);
    fixtures::WriteOff(path, before);

    std::ifstream opened(path);
    ASSERT_TRUE(opened) << path;
    fixtures::WriteOff(path, after);
    const fixtures::Tri read = fixtures::ReadOff(opened, path);

    EXPECT_TRUE(Same(read, before)) << "the open file changed under its reader: read " << Sizes(read)
                                    << ", opened " << Sizes(before);
    const fixtures::Tri now = fixtures::ReadOff(path);
    EXPECT_TRUE(Same(now, after)) << "the name does not hold the new fixture: read " << Sizes(now) << ", wrote "
                                  << Sizes(after);
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename(), "pair_a_16.off") << "a temporary file was left behind";
    }
}

// A fixture cut short anywhere, or naming points it does not have, is
// refused with its file named, never read as a smaller mesh.
TEST(SolidFixtures, ReadingACutOrWrongFixtureFailsNamingTheFile)
{
    const std::filesystem::path dir = TestFolder("cut");
    const std::string whole = (dir / "whole.off").string();
    fixtures::WriteOff(whole, fixtures::Box(0, 0, 0, 1, 1, 1));
    std::string text;
    {
        std::ifstream in(whole);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    struct Case {
        std::string what;
        std::string text;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"not OFF", "PLY\n8 12 0\n"},
        {"a point index out of range", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"},
        {"a negative index", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n"},
        {"a face of fewer than three corners", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n"},
        {"a non-number", "OFF\n3 1 0\n0 0 x\n1 0 0\n0 1 0\n3 0 1 2\n"},
    };
    // Every cut inside the points and faces (the last line's end may go).
    for (size_t length = 1; length + 1 < text.size(); length += 7) {
        cases.push_back({"cut at " + std::to_string(length), text.substr(0, length)});
    }
    for (const Case &c : cases) {
        const std::string path = (dir / "bad.off").string();
        {
            std::ofstream out(path, std::ios::trunc);
            out << c.text;
        }
        try {
            fixtures::Tri m = fixtures::ReadOff(path);
            ADD_FAILURE() << c.what << ": read as " << m.xyz.size() / 3 << " points and " << m.tris.size() / 3
                          << " triangles";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// Each pair written and read back is the pair itself, to the last bit.
TEST(SolidFixtures, EveryPairReadsBackAsWritten)
{
    for (const std::string &pair : fixtures::FixturePairs()) {
        for (int segments : {4, 16, 33}) {
            auto [a, b] = fixtures::FixturePair(pair, segments);
            auto [pa, pb] = fixtures::FixturePaths(segments, pair);
            EXPECT_TRUE(Same(fixtures::ReadOff(pa), a)) << pair << " " << segments << ": the first operand differs";
            EXPECT_TRUE(Same(fixtures::ReadOff(pb), b)) << pair << " " << segments << ": the second operand differs";
        }
    }
}

}  // namespace
