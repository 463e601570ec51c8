// The Open Inventor text the program writes for other programs: a reader
// that culls back faces may do so only where the text says a face set is
// closed and wound one way, and the lines and points of the scene are
// written as line and point sets. The STL file, which holds triangles only,
// says once what it left out.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <cmath>
#include <cstring>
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

struct NodeText {
    std::string kind, body;
};

// Each ShapeHints, IndexedFaceSet, IndexedLineSet and PointSet after `from`
// with the text between its braces.
std::vector<NodeText> NodesAfter(const std::string &text, size_t from)
{
    static const char *const kKinds[] = {"ShapeHints", "IndexedFaceSet", "IndexedLineSet", "PointSet"};
    std::vector<NodeText> nodes;
    for (size_t at = from; at < text.size();) {
        size_t next = std::string::npos;
        const char *kind = nullptr;
        for (const char *k : kKinds) {
            const size_t found = text.find(k, at);
            if (found < next) {
                next = found;
                kind = k;
            }
        }
        if (!kind)
            break;
        size_t open = next + std::strlen(kind);
        while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open])))
            ++open;
        const size_t close = open < text.size() && text[open] == '{' ? text.find('}', open) : std::string::npos;
        if (close == std::string::npos) {
            at = next + 1;
            continue;
        }
        nodes.push_back({kind, text.substr(open + 1, close - open - 1)});
        at = close + 1;
    }
    return nodes;
}

namespace fs = std::filesystem;

struct DocumentDeleter {
    void operator()(SgDocument *document) const { SgDocument::Destroy(document); }
};
using DocumentPtr = std::unique_ptr<SgDocument, DocumentDeleter>;

const char kHeader[] = "#VRML V1.0 ascii\n";

// A strip of `segments` quads round a circle; with `twist` its far end is
// joined to its near end turned over (a Moebius strip), else as it began (a
// band). Both are open.
std::string Strip(int segments, bool twist)
{
    std::ostringstream points, faces;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * pi * i / segments;
        const double turn = twist ? a / 2 : 0.0;
        for (int side : {-1, 1}) {
            const double r = 2 + 0.5 * side * std::cos(turn);
            points << r * std::cos(a) << ' ' << r * std::sin(a) << ' ' << 0.5 * side * std::sin(turn) << ",\n";
        }
    }
    for (int i = 0; i < segments; ++i) {
        const int a = 2 * i, b = 2 * i + 1;
        int c = 2 * ((i + 1) % segments), d = c + 1;
        if (twist && i == segments - 1)
            std::swap(c, d);
        faces << a << ", " << c << ", " << d << ", " << b << ", -1,\n";
    }
    return std::string("Separator { Coordinate3 { point [") + points.str() + "] }\n IndexedFaceSet { coordIndex [" +
           faces.str() + "] } }\n";
}

// A cube as an indexed face set, its faces wound counterclockwise seen from
// outside; `flipped` faces (by number) wound the other way.
std::string CubeMesh(std::vector<int> flipped, bool open = false)
{
    static const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::ostringstream text;
    text << "Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1] }\n"
            " IndexedFaceSet { coordIndex [";
    for (int f = 0; f < (open ? 5 : 6); ++f) {
        const bool flip = std::find(flipped.begin(), flipped.end(), f) != flipped.end();
        for (int k = 0; k < 4; ++k)
            text << faces[f][flip ? 3 - k : k] << ", ";
        text << "-1, ";
    }
    text << "] } }\n";
    return text.str();
}

struct FaceSet {
    std::string shapeType;
    std::string ordering;
    int triangles = 0;
    double volume = 0;  // signed, six times, for the winding written
};

struct Inventor {
    bool ok = false;
    std::vector<FaceSet> faceSets;
    std::vector<std::vector<int>> polylines;
    int pointSets = 0;
    int points = 0;  // in the point sets
    std::vector<std::array<double, 3>> coordinates;
};

// Reads back the text the writer makes: one point list, then face sets each
// after the shape hints that hold for it, a line set, point sets.
Inventor ReadInventor(const fs::path &path)
{
    Inventor read;
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (text.rfind("#Inventor V2.1 ascii", 0) != 0)
        return read;
    const size_t pointsAt = text.find("point [");
    const size_t pointsEnd = text.find(']', pointsAt);
    if (pointsAt == std::string::npos || pointsEnd == std::string::npos)
        return read;
    {
        std::string list = text.substr(pointsAt + 7, pointsEnd - pointsAt - 7);
        for (char &c : list)
            if (c == ',')
                c = ' ';
        std::istringstream numbers(list);
        std::array<double, 3> p;
        while (numbers >> p[0] >> p[1] >> p[2])
            read.coordinates.push_back(p);
    }
    std::string hintsType = "(none)", hintsOrdering = "(none)";
    // The nodes are found by hand: a regular expression over a body of a
    // hundred thousand indices recurses once a character in the standard
    // library and overflows the stack of a sanitized build.
    for (const NodeText &found : NodesAfter(text, pointsEnd)) {
        const std::string &kind = found.kind, &body = found.body;
        std::smatch field;
        if (kind == "ShapeHints") {
            hintsType = std::regex_search(body, field, std::regex(R"(shapeType\s+(\w+))")) ? field[1].str() : "(none)";
            hintsOrdering =
                std::regex_search(body, field, std::regex(R"(vertexOrdering\s+(\w+))")) ? field[1].str() : "(none)";
            continue;
        }
        if (kind == "PointSet") {
            ++read.pointSets;
            if (std::regex_search(body, field, std::regex(R"(numPoints\s+(-?\d+))")))
                read.points += std::stoi(field[1]);
            continue;
        }
        std::string list = body.substr(body.find('[') + 1);
        for (char &c : list)
            if (c == ',' || c == ']')
                c = ' ';
        std::istringstream numbers(list);
        std::vector<int> run;
        FaceSet faces{hintsType, hintsOrdering};
        for (int index; numbers >> index;) {
            if (index >= 0) {
                run.push_back(index);
                continue;
            }
            if (kind == "IndexedLineSet") {
                read.polylines.push_back(run);
            } else if (run.size() == 3) {
                ++faces.triangles;
                const auto &a = read.coordinates.at(size_t(run[0]));
                const auto &b = read.coordinates.at(size_t(run[1]));
                const auto &c = read.coordinates.at(size_t(run[2]));
                faces.volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                                a[2] * (b[0] * c[1] - b[1] * c[0]);
            }
            run.clear();
        }
        if (kind == "IndexedFaceSet")
            read.faceSets.push_back(faces);
    }
    read.ok = true;
    return read;
}

class SceneOutputInventorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SgNodara::Init();
        solvane::Solvane::Init();
    }

    void SetUp() override
    {
        std::string pattern = (fs::path(::testing::TempDir()) / "scene-output-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Reads the scene text and writes it as `name`; the diagnostics of the
    // whole run in `said`.
    bool Convert(const std::string &scene, const std::string &name, std::string &said)
    {
        const fs::path source = m_folder / "scene.wrl";
        std::ofstream(source) << kHeader << scene;
        SgDiagCapture capture;
        DocumentPtr document(SgDocument::Create());
        if (!document || document->Files().OpenFile(source.string().c_str(), true) != SgDocumentFiles::kReadDone) {
            said = capture.GetText();
            return false;
        }
        SceneOutputKind kind;
        std::string why;
        const bool written = SceneOutputFor(name, kind, why) &&
                             WriteSceneOutput(*document, (m_folder / name).string(), kind, why);
        said = capture.GetText() + why;
        return written;
    }

    fs::path m_folder;
};

TEST_F(SceneOutputInventorTest, OnlyClosedConsistentlyWoundFaceSetsAreSaidSolid)
{
    const struct {
        const char *what;
        std::string scene;
        std::vector<std::string> shapeTypes;  // of each face set, in order
    } cases[] = {
        {"a cube", "Cube { width 2 }\n", {"SOLID"}},
        {"a sphere", "Sphere { radius 3 }\n", {"SOLID"}},
        {"a closed mesh", CubeMesh({}), {"SOLID"}},
        {"a closed mesh wound inwards", CubeMesh({0, 1, 2, 3, 4, 5}), {"SOLID"}},
        {"a closed mesh with one face wound the other way", CubeMesh({3}), {"UNKNOWN_SHAPE_TYPE"}},
        {"a box without its lid", CubeMesh({}, true), {"UNKNOWN_SHAPE_TYPE"}},
        {"a single concave face",
         "Coordinate3 { point [0 0.5 0, 2.5 0.5 0, 2.5 1.85 0, 2.85 1.85 0, 2.85 0.15 0, 0 0.15 0] }\n"
         "IndexedFaceSet { coordIndex [0, 1, 2, 3, 4, 5, -1] }\n",
         {"UNKNOWN_SHAPE_TYPE"}},
        {"a Moebius strip", Strip(48, true), {"UNKNOWN_SHAPE_TYPE"}},
        {"a band", Strip(24, false), {"UNKNOWN_SHAPE_TYPE"}},
        {"a mirrored cube", "Scale { scaleFactor -1 1 1 } Cube { }\n", {"SOLID"}},
        {"a cube beside an open face and a cone",
         "Cube { } Translation { translation 3 0 0 } " + Strip(16, false) +
             " Translation { translation 3 0 0 } Cone { }\n",
         {"SOLID", "UNKNOWN_SHAPE_TYPE", "SOLID"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        ASSERT_TRUE(Convert("Separator {\n" + c.scene + "}\n", "out.iv", said)) << said;
        const Inventor read = ReadInventor(m_folder / "out.iv");
        ASSERT_TRUE(read.ok) << "the .iv is no Open Inventor text";
        std::vector<std::string> types;
        for (const FaceSet &faces : read.faceSets) {
            types.push_back(faces.shapeType);
            EXPECT_GT(faces.triangles, 0) << "a face set of no triangles";
            if (faces.shapeType != "SOLID")
                continue;
            // A reader culls the faces whose winding it takes for a back
            // side: the winding stated must be the one that faces out.
            EXPECT_TRUE(faces.ordering == "COUNTERCLOCKWISE" ? faces.volume > 0 : faces.volume < 0)
                << "a solid said " << faces.ordering << " whose triangles enclose a signed volume of "
                << faces.volume / 6;
        }
        EXPECT_EQ(types, c.shapeTypes);
    }
}

TEST_F(SceneOutputInventorTest, LinesAndPointsAreWrittenAsLineAndPointSets)
{
    const struct {
        const char *what;
        std::string scene;
        std::vector<std::vector<std::array<double, 3>>> polylines;  // world coordinates
        int points;
    } cases[] = {
        {"one polyline", "Coordinate3 { point [0 0 0, 1 0 0, 1 1 0] } IndexedLineSet { coordIndex [0, 1, 2] }",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
         0},
        {"two polylines moved, one with an index past the points",
         "Translation { translation 0 0 5 } Coordinate3 { point [0 0 0, 2 0 0, 2 2 0, 0 2 0] }"
         " IndexedLineSet { coordIndex [0, 1, -1, 2, 3, 0, -1, 1, 9] }",
         {{{0, 0, 5}, {2, 0, 5}}, {{2, 2, 5}, {0, 2, 5}, {0, 0, 5}}},
         0},
        {"points", "Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 5 5 5] } PointSet { startIndex 1 numPoints 2 }", {}, 2},
        {"lines and points beside a cube",
         "Cube { } Coordinate3 { point [0 0 3, 0 0 4, 0 0 5] } IndexedLineSet { coordIndex [0, 2, -1] }"
         " PointSet { }",
         {{{0, 0, 3}, {0, 0, 5}}},
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        ASSERT_TRUE(Convert("Separator {\n" + c.scene + "\n}\n", "out.iv", said)) << said;
        const Inventor read = ReadInventor(m_folder / "out.iv");
        ASSERT_TRUE(read.ok) << "the .iv is no Open Inventor text";
        std::vector<std::vector<std::array<double, 3>>> polylines;
        for (const std::vector<int> &run : read.polylines) {
            polylines.emplace_back();
            for (int index : run)
                polylines.back().push_back(read.coordinates.at(size_t(index)));
        }
        EXPECT_EQ(polylines, c.polylines);
        EXPECT_EQ(read.points, c.points) << "points in the .iv's point sets";
    }
}

TEST_F(SceneOutputInventorTest, AnStlFileSaysOnceWhatItLeftOut)
{
    const struct {
        const char *what;
        std::string scene;
        std::vector<std::string> named;  // parts of the one message; none: no message
    } cases[] = {
        {"triangles only", "Cube { }", {}},
        {"a line set", "Cube { } Coordinate3 { point [0 0 0, 1 0 0, 1 1 0] } IndexedLineSet { coordIndex [0, 1, 2] }",
         {"out.stl", "1 line set", "left out", "scene.wrl:3)"}},
        {"line sets and a point set",
         "Coordinate3 { point [0 0 0, 1 0 0, 1 1 0] } IndexedLineSet { coordIndex [0, 1] }"
         " IndexedLineSet { coordIndex [1, 2] } PointSet { }",
         {"out.stl", "2 line sets", "1 point set", "left out", "scene.wrl:3)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        ASSERT_TRUE(Convert("Separator {\n" + c.scene + "\n}\n", "out.stl", said)) << said;
        const size_t lines = size_t(std::count(said.begin(), said.end(), '\n'));
        if (c.named.empty()) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(lines, 1u) << "one message: " << said;
        for (const std::string &part : c.named)
            EXPECT_NE(said.find(part), std::string::npos) << "no \"" << part << "\" in: " << said;
    }
}

} // namespace
