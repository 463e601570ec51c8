#include "host/common/SceneOutput.h"

#include <charconv>
#include <limits>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/core/SgSeparator.h"
#include "platform/SgReplacingFile.h"
#include "solids/SgExportStlAction.h"

const char kSceneOutputFormats[] = ".kvrx or .wrl (scene text), .iv (Open Inventor text), .stl (binary STL)";

std::string LowerExtension(const std::string &path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

namespace {

bool ExportTriangles(SgDocument &document, const std::string &path, std::string &why)
{
    SgSeparator *root = document.GetRoot();
    if (!root) {
        why = "the document has no scene";
        return false;
    }
    SgPathList paths;
    paths.Add(SgPath(*root));
    return SgExportStlAction::ExportPaths(path, paths, &why);
}

// The shapes' triangles as an Open Inventor text: one point list, then the
// face sets. The triangles come shape by shape from the STL writer (a text
// character by character), each shape's corners written once as they come
// and its faces kept, as numbers, in a file beside the output until the
// point list is whole: nothing of the scene's size is held, so a text of
// millions of triangles costs its writing only.
//
// A reader that is told a face set is solid culls the faces it sees from
// behind: that is said only of a shape whose triangles close it and are
// wound one way, with the winding that faces out; every other shape is of
// unknown type and drawn from both sides. Consecutive shapes of one kind
// share a face set. Lines and points follow as a line set and point sets.
class InventorWriter {
public:
    bool Open(const std::string &path, const std::string &facesPath, std::string &why)
    {
        m_out = std::fopen(path.c_str(), "w");
        m_faces = m_out ? std::fopen(facesPath.c_str(), "w+b") : nullptr;
        if (!m_out || !m_faces) {
            why = "cannot open " + (m_out ? facesPath : path) + ": " + std::strerror(errno);
            return false;
        }
        Put("#Inventor V2.1 ascii\n\n");
        Put("# The scene's shapes as triangles in world coordinates, written by fennix.\n");
        Put("Separator {\n  Coordinate3 {\n    point [\n");
        return Flush(why);
    }

    ~InventorWriter()
    {
        if (m_out)
            std::fclose(m_out);
        if (m_faces)
            std::fclose(m_faces);
    }

    // One shape's triangles: each distinct corner of the shape becomes a
    // point (corners equal as numbers are one point, 0 and -0 alike).
    bool Add(const float *corners, int count, std::string &why)
    {
        const size_t n = size_t(count) * 3;
        size_t slots = 16;
        while (slots < 2 * n)
            slots *= 2;
        m_slots.assign(slots, -1);
        m_indices.resize(n);
        const int base = m_points;
        m_placed.clear();
        for (size_t c = 0; c < n; ++c) {
            const float *p = corners + 3 * c;
            const float x = p[0] + 0.0f, y = p[1] + 0.0f, z = p[2] + 0.0f;  // -0 is 0
            uint32_t bits[3];
            std::memcpy(&bits[0], &x, 4);
            std::memcpy(&bits[1], &y, 4);
            std::memcpy(&bits[2], &z, 4);
            size_t at = ((bits[0] * 73856093u) ^ (bits[1] * 19349663u) ^ (bits[2] * 83492791u)) & (slots - 1);
            while (m_slots[at] >= 0) {
                const float *q = corners + 3 * size_t(m_first[size_t(m_slots[at])]);
                if (q[0] == x && q[1] == y && q[2] == z)
                    break;
                at = (at + 1) & (slots - 1);
            }
            if (m_slots[at] < 0) {
                if (m_points == std::numeric_limits<int>::max()) {
                    why = "the scene has more corners than an Open Inventor face set can number";
                    return false;
                }
                m_slots[at] = m_points - base;
                m_first.resize(size_t(m_points - base) + 1);
                m_first.back() = int(c);
                m_placed.insert(m_placed.end(), {double(x), double(y), double(z)});
                ++m_points;
                Put("      ");
                for (int axis = 0; axis < 3; ++axis) {
                    // As "%.9g" writes it: every float read back the same.
                    char text[32];
                    const auto written = std::to_chars(text, text + sizeof text, p[axis], std::chars_format::general, 9);
                    m_buffer.append(text, written.ptr);
                    m_buffer.push_back(axis < 2 ? ' ' : ',');
                }
                m_buffer.push_back('\n');
            }
            m_indices[c] = base + m_slots[at];
        }
        m_first.clear();
        const Kind kind = KindOf(count, base);
        if (m_runs.empty() || m_runs.back().kind != kind)
            m_runs.push_back({kind, 0});
        m_runs.back().triangles += size_t(count);
        if (std::fwrite(m_indices.data(), sizeof(int), n, m_faces) != n) {
            why = std::string("cannot write the faces beside the output: ") + std::strerror(errno);
            return false;
        }
        return m_buffer.size() < kBlock || Flush(why);
    }

    // A polyline or a point set's points: written as points of their own,
    // so that a point set's are consecutive.
    bool AddPrimitive(SgExportStlAction::Primitive primitive, const float *points, int count, std::string &why)
    {
        if (count > std::numeric_limits<int>::max() - m_points) {
            why = "the scene has more points than an Open Inventor text can number";
            return false;
        }
        if (primitive == SgExportStlAction::Primitive::kPoints)
            m_pointSets.push_back({m_points, count});
        for (int i = 0; i < count; ++i) {
            Put("      ");
            for (int axis = 0; axis < 3; ++axis) {
                char text[32];
                const auto written = std::to_chars(text, text + sizeof text, points[3 * i + axis],
                                                   std::chars_format::general, 9);
                m_buffer.append(text, written.ptr);
                m_buffer.push_back(axis < 2 ? ' ' : ',');
            }
            m_buffer.push_back('\n');
            if (primitive == SgExportStlAction::Primitive::kPolyline)
                m_lineIndex.push_back(m_points);
            ++m_points;
        }
        if (primitive == SgExportStlAction::Primitive::kPolyline)
            m_lineIndex.push_back(-1);
        return m_buffer.size() < kBlock || Flush(why);
    }

    // The face sets after the points, the lines and points, and the end.
    bool Finish(std::string &why)
    {
        Put("    ]\n  }\n");
        if (std::fflush(m_faces) != 0 || std::fseek(m_faces, 0, SEEK_SET) != 0) {
            why = std::string("cannot read the faces back: ") + std::strerror(errno);
            return false;
        }
        std::vector<int> block(3 * 4096);
        for (const Run &run : m_runs) {
            Put("  ShapeHints {\n    vertexOrdering ");
            Put(run.kind == Kind::kUnknown || run.kind == Kind::kSolidCounterclockwise ? "COUNTERCLOCKWISE"
                                                                                          : "CLOCKWISE");
            Put("\n    shapeType ");
            Put(run.kind == Kind::kUnknown ? "UNKNOWN_SHAPE_TYPE" : "SOLID");
            Put("\n  }\n  IndexedFaceSet {\n    coordIndex [\n");
            for (size_t left = 3 * run.triangles; left > 0;) {
                const size_t got = std::fread(block.data(), sizeof(int), std::min(block.size(), left), m_faces);
                if (got == 0) {
                    why = "cannot read the faces back";
                    return false;
                }
                left -= got;
                for (size_t k = 0; k + 2 < got; k += 3) {
                    Put("      ");
                    for (int i = 0; i < 3; ++i) {
                        char text[16];
                        const auto written = std::to_chars(text, text + sizeof text, block[k + size_t(i)]);
                        m_buffer.append(text, written.ptr);
                        m_buffer.append(", ");
                    }
                    m_buffer.append("-1,\n");
                }
                if (m_buffer.size() >= kBlock && !Flush(why))
                    return false;
            }
            Put("    ]\n  }\n");
        }
        if (std::ferror(m_faces)) {
            why = "cannot read the faces back";
            return false;
        }
        if (!m_lineIndex.empty()) {
            Put("  IndexedLineSet {\n    coordIndex [\n      ");
            for (int index : m_lineIndex) {
                char text[16];
                const auto written = std::to_chars(text, text + sizeof text, index);
                m_buffer.append(text, written.ptr);
                m_buffer.append(index < 0 ? ",\n      " : ", ");
            }
            Put("\n    ]\n  }\n");
        }
        for (const PointRun &points : m_pointSets)
            Put(("  PointSet {\n    startIndex " + std::to_string(points.first) + "\n    numPoints " +
                 std::to_string(points.count) + "\n  }\n")
                    .c_str());
        Put("}\n");
        if (!Flush(why))
            return false;
        const bool written = !std::ferror(m_out);
        const int closed = std::fclose(m_out);
        m_out = nullptr;
        if (closed != 0 || !written) {
            why = std::string("cannot write the Open Inventor text: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    static constexpr size_t kBlock = 1 << 16;

    enum class Kind { kUnknown, kSolidCounterclockwise, kSolidClockwise };
    struct Run {
        Kind kind;
        size_t triangles;
    };
    struct PointRun {
        int first;
        int count;
    };

    // Whether the shape just numbered (m_indices, `count` triangles) is
    // closed and wound one way: every edge of a triangle with three distinct
    // points is met once each way round, by exactly two triangles. Triangles
    // with two corners on one point enclose nothing and are passed over. The
    // sign of the volume the triangles enclose tells the winding that faces
    // out.
    Kind KindOf(int count, int base)
    {
        m_edges.clear();
        double volume = 0.0;
        int kept = 0;
        for (size_t t = 0; t < size_t(count); ++t) {
            const int *corner = m_indices.data() + 3 * t;
            if (corner[0] == corner[1] || corner[1] == corner[2] || corner[2] == corner[0])
                continue;
            ++kept;
            for (int i = 0; i < 3; ++i) {
                const uint64_t from = uint32_t(corner[i]), to = uint32_t(corner[(i + 1) % 3]);
                if (++m_edges[(from << 32) | to] > 1)
                    return Kind::kUnknown;
            }
            // About the shape's first point: far from the origin the
            // products of whole coordinates would drown the volume.
            double a[3], b[3], c[3];
            for (int axis = 0; axis < 3; ++axis) {
                a[axis] = m_placed[3 * size_t(corner[0] - base) + size_t(axis)] - m_placed[size_t(axis)];
                b[axis] = m_placed[3 * size_t(corner[1] - base) + size_t(axis)] - m_placed[size_t(axis)];
                c[axis] = m_placed[3 * size_t(corner[2] - base) + size_t(axis)] - m_placed[size_t(axis)];
            }
            volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                      a[2] * (b[0] * c[1] - b[1] * c[0]);
        }
        if (kept == 0)
            return Kind::kUnknown;
        for (const auto &[edge, uses] : m_edges) {
            const uint64_t back = (edge >> 32) | (edge << 32);
            if (m_edges.find(back) == m_edges.end())
                return Kind::kUnknown;
        }
        if (!(volume != 0.0) || !std::isfinite(volume))
            return Kind::kUnknown;
        return volume > 0.0 ? Kind::kSolidCounterclockwise : Kind::kSolidClockwise;
    }

    void Put(const char *text) { m_buffer.append(text); }

    bool Flush(std::string &why)
    {
        if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size()) {
            why = std::string("cannot write the Open Inventor text: ") + std::strerror(errno);
            return false;
        }
        m_buffer.clear();
        return true;
    }

    std::FILE *m_out = nullptr;
    std::FILE *m_faces = nullptr;
    int m_points = 0;
    std::string m_buffer;
    // Per shape: its corners' table, the first corner of each new point, and
    // the point each corner is.
    std::vector<int> m_slots;
    std::vector<int> m_first;
    std::vector<int> m_indices;
    // Per shape: its points as numbers, by index less the shape's first, for
    // the volume; and its directed edges with their uses.
    std::vector<double> m_placed;
    std::unordered_map<uint64_t, int> m_edges;
    // The face sets to write: runs of shapes of one kind, in order.
    std::vector<Run> m_runs;
    std::vector<int> m_lineIndex;
    std::vector<PointRun> m_pointSets;
};

} // namespace

bool SceneOutputFor(const std::string &path, SceneOutputKind &kind, std::string &why)
{
    const std::string extension = LowerExtension(path);
    if (extension == ".kvrx" || extension == ".wrl")
        kind = SceneOutputKind::SceneText;
    else if (extension == ".iv")
        kind = SceneOutputKind::OpenInventor;
    else if (extension == ".stl")
        kind = SceneOutputKind::BinaryStl;
    else {
        why = (extension.empty() ? std::string("the name has no extension to tell the format by")
                                 : "the extension " + extension + " names no format fennix writes") +
              "; use " + kSceneOutputFormats;
        return false;
    }
    return true;
}

bool WriteSceneOutput(SgDocument &document, const std::string &path, SceneOutputKind kind, std::string &why)
{
    if (kind == SceneOutputKind::SceneText) {
        // The document replaces the file only once the whole text is written.
        const std::string format = LowerExtension(path).substr(1);
        if (document.Files().Save(path.c_str(), format.c_str()) == 1)
            return true;
        why = "could not be written";
        return false;
    }
    // The export replaces what the name leads to only once it is whole.
    if (kind == SceneOutputKind::BinaryStl)
        return ExportTriangles(document, path, why);
    // The Inventor text is made from the triangles as the STL writer gives
    // them, its faces kept beside it until the points are written.
    SgReplacingFile faces(path);
    SgReplacingFile inventor(path);
    if (!faces.IsOpen() || !inventor.IsOpen()) {
        why = faces.IsOpen() ? inventor.GetError() : faces.GetError();
        return false;
    }
    SgSeparator *root = document.GetRoot();
    if (!root) {
        why = "the document has no scene";
        return false;
    }
    InventorWriter writer;
    if (!writer.Open(inventor.GetTemporaryPath(), faces.GetTemporaryPath(), why))
        return false;
    SgPathList paths;
    paths.Add(SgPath(*root));
    const auto sink = [&writer](const float *corners, int count, std::string &failure) {
        return writer.Add(corners, count, failure);
    };
    const auto primitives = [&writer](SgExportStlAction::Primitive primitive, const float *points, int count,
                                      std::string &failure) {
        return writer.AddPrimitive(primitive, points, count, failure);
    };
    if (!SgExportStlAction::ExportPaths(paths, sink, &why, primitives) || !writer.Finish(why))
        return false;
    if (!inventor.Commit()) {
        why = inventor.GetError();
        return false;
    }
    return true;
}
