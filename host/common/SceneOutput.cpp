#include "host/common/SceneOutput.h"

#include <charconv>
#include <limits>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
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

// The shapes' triangles as an Open Inventor text: one point list and one
// face set for all of them. The triangles come shape by shape from the STL
// writer (a text character by character), each shape's corners written once
// as they come and its faces kept, as numbers, in a file beside the output
// until the point list is whole: nothing of the scene's size is held, so a
// text of millions of triangles costs its writing only.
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
        Put("Separator {\n  ShapeHints {\n    vertexOrdering COUNTERCLOCKWISE\n    shapeType SOLID\n  }\n");
        Put("  Coordinate3 {\n    point [\n");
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
        if (std::fwrite(m_indices.data(), sizeof(int), n, m_faces) != n) {
            why = std::string("cannot write the faces beside the output: ") + std::strerror(errno);
            return false;
        }
        return m_buffer.size() < kBlock || Flush(why);
    }

    // The face set after the points, and the end.
    bool Finish(std::string &why)
    {
        Put("    ]\n  }\n  IndexedFaceSet {\n    coordIndex [\n");
        if (std::fflush(m_faces) != 0 || std::fseek(m_faces, 0, SEEK_SET) != 0) {
            why = std::string("cannot read the faces back: ") + std::strerror(errno);
            return false;
        }
        std::vector<int> block(3 * 4096);
        size_t got = 0;
        while ((got = std::fread(block.data(), sizeof(int), block.size(), m_faces)) > 0) {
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
        if (std::ferror(m_faces)) {
            why = "cannot read the faces back";
            return false;
        }
        Put("    ]\n  }\n}\n");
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
    if (!SgExportStlAction::ExportPaths(paths, sink, &why) || !writer.Finish(why))
        return false;
    if (!inventor.Commit()) {
        why = inventor.GetError();
        return false;
    }
    return true;
}
