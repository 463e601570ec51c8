#include "host/common/SceneOutput.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

struct Triangle {
    float v[3][3];
};

// The records of a binary STL file that ExportTriangles wrote.
bool ReadTriangles(const std::string &path, std::vector<Triangle> &triangles, std::string &why)
{
    std::ifstream in(path, std::ios::binary);
    char head[SgExportStlAction::kHeadSize + 4];
    if (!in.read(head, sizeof head)) {
        why = "the triangles could not be read back";
        return false;
    }
    uint32_t count = 0;
    std::memcpy(&count, head + SgExportStlAction::kHeadSize, 4);  // little-endian, as this machine
    triangles.resize(count);
    char record[SgExportStlAction::kRecordSize];
    for (Triangle &triangle : triangles) {
        if (!in.read(record, sizeof record)) {
            why = "the triangles could not be read back";
            return false;
        }
        // Twelve bytes of normal, then three corners; the normal follows from
        // the corners' order, which an Inventor reader works out itself.
        std::memcpy(triangle.v, record + 12, sizeof triangle.v);
    }
    return true;
}

// One point list for all shapes, each corner written once, and one face set.
bool WriteInventor(const std::vector<Triangle> &triangles, const std::string &path, std::string &why)
{
    std::map<std::array<float, 3>, int> index;
    std::vector<std::array<float, 3>> points;
    std::vector<int> corners;
    corners.reserve(triangles.size() * 3);
    for (const Triangle &triangle : triangles) {
        for (const float *v : triangle.v) {
            const std::array<float, 3> point{v[0], v[1], v[2]};
            const auto [at, added] = index.emplace(point, int(points.size()));
            if (added)
                points.push_back(point);
            corners.push_back(at->second);
        }
    }
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (!out) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(out, "#Inventor V2.1 ascii\n\n");
    std::fprintf(out, "# The scene's shapes as triangles in world coordinates, written by fennix.\n");
    std::fprintf(out, "Separator {\n  ShapeHints {\n    vertexOrdering COUNTERCLOCKWISE\n    shapeType SOLID\n  }\n");
    std::fprintf(out, "  Coordinate3 {\n    point [\n");
    for (const auto &p : points)
        std::fprintf(out, "      %.9g %.9g %.9g,\n", p[0], p[1], p[2]);
    std::fprintf(out, "    ]\n  }\n  IndexedFaceSet {\n    coordIndex [\n");
    for (size_t k = 0; k + 2 < corners.size(); k += 3)
        std::fprintf(out, "      %d, %d, %d, -1,\n", corners[k], corners[k + 1], corners[k + 2]);
    std::fprintf(out, "    ]\n  }\n}\n");
    const bool written = !std::ferror(out);
    if (std::fclose(out) != 0 || !written) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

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
    // The Inventor text is made from the triangles, exported beside it first.
    SgReplacingFile triangles(path);
    SgReplacingFile inventor(path);
    if (!triangles.IsOpen() || !inventor.IsOpen()) {
        why = triangles.IsOpen() ? inventor.GetError() : triangles.GetError();
        return false;
    }
    std::vector<Triangle> read;
    if (!ExportTriangles(document, triangles.GetTemporaryPath(), why) ||
        !ReadTriangles(triangles.GetTemporaryPath(), read, why) ||
        !WriteInventor(read, inventor.GetTemporaryPath(), why))
        return false;
    if (!inventor.Commit()) {
        why = inventor.GetError();
        return false;
    }
    return true;
}
