#include "engine/document/SgStlReader.h"

#include <admesh/stl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "platform/SgDiagnostics.h"

namespace SgStlReader {

namespace {

using Facet = std::array<stl_vertex, 3>;

// The library looks for the form in the 128 bytes after the head and takes
// a binary file of fewer than four facets for a broken one: files shorter
// than its least binary file are read here, in either form.
constexpr std::uintmax_t kLibraryLeast = STL_MIN_FILE_SIZE;

uint32_t LittleWord(const unsigned char *at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

float LittleFloat(const unsigned char *at)
{
    const uint32_t bits = LittleWord(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A number of an ASCII file; one that single precision cannot hold becomes
// infinite, and its facet is left out with the others that are not finite.
bool ReadCoordinate(std::istream &in, float &value)
{
    std::string word;
    if (!(in >> word))
        return false;
    char *end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

bool ExpectWords(std::istream &in, std::initializer_list<const char *> words)
{
    std::string word;
    for (const char *expected : words)
        if (!(in >> word) || word != expected)
            return false;
    return true;
}

bool ReadSmallFile(const std::string &path, std::uintmax_t size, std::vector<Facet> &facets, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != size) {
        error = "it could not be read whole";
        return false;
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    // Binary when the head's count accounts for every byte.
    if (size >= HEADER_SIZE && size == HEADER_SIZE + std::uintmax_t(LittleWord(data + 80)) * SIZEOF_STL_FACET) {
        const uint32_t count = LittleWord(data + 80);
        for (uint32_t i = 0; i < count; ++i) {
            // Each facet: the normal, three corners, two spare bytes.
            const unsigned char *at = data + HEADER_SIZE + std::size_t(i) * SIZEOF_STL_FACET + 12;
            Facet facet;
            for (int corner = 0; corner < 3; ++corner, at += 12)
                facet[corner] = stl_vertex{LittleFloat(at), LittleFloat(at + 4), LittleFloat(at + 8)};
            facets.push_back(facet);
        }
        return true;
    }
    std::istringstream text(bytes);
    std::string word;
    if (!(text >> word) || word != "solid") {
        error = "it is neither a binary nor an ASCII STL file";
        return false;
    }
    std::getline(text, word); // the solid's name
    while (text >> word && word != "endsolid") {
        Facet facet;
        float normal = 0.0f;
        bool ok = word == "facet" && ExpectWords(text, {"normal"}) && ReadCoordinate(text, normal) &&
                  ReadCoordinate(text, normal) && ReadCoordinate(text, normal) && ExpectWords(text, {"outer", "loop"});
        for (stl_vertex &corner : facet)
            ok = ok && ExpectWords(text, {"vertex"}) && ReadCoordinate(text, corner.x) &&
                 ReadCoordinate(text, corner.y) && ReadCoordinate(text, corner.z);
        if (!ok || !ExpectWords(text, {"endloop", "endfacet"})) {
            error = "its facet " + std::to_string(facets.size() + 1) + " is not written as ASCII STL facets are";
            return false;
        }
        facets.push_back(facet);
    }
    return true;
}

// The STL library's file, closed on every way out, or the facets of a file
// too short for it.
class StlFile {
public:
    StlFile() { std::memset(&m_stl, 0, sizeof(m_stl)); }
    ~StlFile()
    {
        if (m_opened)
            stl_close(&m_stl);
    }
    StlFile(const StlFile &) = delete;
    StlFile &operator=(const StlFile &) = delete;

    // False with the reason when the file is not a readable STL.
    bool Open(const std::string &path, std::string &error)
    {
        std::error_code code;
        // The library opens devices and folders without a word; refuse them
        // first, as scene files are refused.
        if (!std::filesystem::is_regular_file(path, code)) {
            error = "it is no regular file";
            return false;
        }
        const auto size = std::filesystem::file_size(path, code);
        if (code || size == 0) {
            error = "it is too short to be an STL file";
            return false;
        }
        if (size < kLibraryLeast) {
            if (!ReadSmallFile(path, size, m_small, error))
                return false;
            m_count = static_cast<int>(m_small.size());
        } else {
            std::vector<char> name(path.begin(), path.end());
            name.push_back('\0');
            stl_open(&m_stl, name.data());
            m_opened = true;
            m_count = stl_get_error(&m_stl) ? 0 : m_stl.stats.number_of_facets;
        }
        if (m_count <= 0) {
            error = "it holds no facets the STL reader accepts";
            return false;
        }
        if (m_count > kMaxFacets) {
            error = "it holds more than " + std::to_string(kMaxFacets) + " facets";
            return false;
        }
        return true;
    }
    int Count() const { return m_count; }
    const stl_vertex *Corners(int facet) const
    {
        return m_opened ? m_stl.facet_start[facet].vertex : m_small[static_cast<std::size_t>(facet)].data();
    }

private:
    stl_file m_stl;
    bool m_opened = false;
    std::vector<Facet> m_small;
    int m_count = 0;
};

bool IsFinite(const stl_vertex &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

int CountFacets(const std::string &path, std::string *error)
{
    StlFile file;
    std::string reason;
    if (!file.Open(path, reason)) {
        if (error)
            *error = reason;
        return -1;
    }
    return file.Count();
}

SgNode *ReadFile(const char *path, double tolerance)
{
    if (!path || !*path)
        return nullptr;
    StlFile file;
    std::string reason;
    if (!file.Open(path, reason)) {
        SgDiagTellUser(SgDiagLevel::Error, "ExternalFile", std::string("Cannot import ") + path + ": " + reason, "Import");
        return nullptr;
    }
    const double cell = tolerance > 0.0 ? tolerance : 0.0;
    // Corners are shared by their cell on a grid as fine as the tolerance
    // (by their exact value without one).
    using Key = std::tuple<int64_t, int64_t, int64_t>;
    std::map<Key, int> shared;
    std::vector<Vec3> points;
    std::vector<int> indexes;
    indexes.reserve(size_t(file.Count()) * 4);
    auto keyOf = [cell](const stl_vertex &v) -> Key {
        if (cell > 0.0)
            return {int64_t(std::llround(v.x / cell)), int64_t(std::llround(v.y / cell)),
                    int64_t(std::llround(v.z / cell))};
        auto bits = [](float f) {
            int32_t b;
            std::memcpy(&b, &f, sizeof(b));
            return int64_t(b);
        };
        return {bits(v.x), bits(v.y), bits(v.z)};
    };
    // A corner that is not finite has no place: its facet is left out, and
    // said, rather than carried into every box and solid made of the part.
    int unplaced = 0;
    for (int i = 0; i < file.Count(); ++i) {
        const stl_vertex *corners = file.Corners(i);
        if (!IsFinite(corners[0]) || !IsFinite(corners[1]) || !IsFinite(corners[2])) {
            ++unplaced;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const stl_vertex &corner = corners[k];
            const auto [found, added] = shared.emplace(keyOf(corner), int(points.size()));
            if (added)
                points.emplace_back(corner.x, corner.y, corner.z);
            indexes.push_back(found->second);
        }
        indexes.push_back(-1);
    }
    if (unplaced == file.Count()) {
        SgDiagTellUser(SgDiagLevel::Error, "ExternalFile",
                       std::string("Cannot import ") + path + ": none of its facets has finite corners", "Import");
        return nullptr;
    }
    if (unplaced > 0)
        SgDiagWarning("ExternalFile", "%s: %d facet%s of %d with corners that are not finite left out", path, unplaced,
                      unplaced == 1 ? "" : "s", file.Count());
    auto *faces = new SgIndexedFaceSet;
    auto *coordinates = new SgCoordinate3;
    coordinates->m_point.SetVals(int(points.size()), points.data());
    faces->m_coord = NodePtr(coordinates);
    faces->m_coordIndex.SetVals(int(indexes.size()), indexes.data());
    return faces;
}

SgNode *ImportPart(const char *path, SgDocument *, double scale)
{
    // The import's factor has always served as the corner tolerance of parts:
    // their corners are shared on a grid that fine, and their size is kept.
    return ReadFile(path, scale);
}

} // namespace SgStlReader
