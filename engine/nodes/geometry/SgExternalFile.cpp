/*
 * Keeps one process-wide table of format keys and importer functions, and picks an importer for
 * each node by its "type" or its file's extension. DoAction imports only when the cached result no
 * longer matches the state. It resolves the local path from a stored download, a relative name
 * beside the reading file, or the name itself. It then runs the importer, records why it failed in
 * m_importProblem, and caches either the shape or an empty face set. Changing "filename" drops the
 * stored local file.
 */
#include "engine/nodes/geometry/SgExternalFile.h"

#include <array>
#include <cctype>
#include <filesystem>

#include "engine/core/SgAction.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/core/SgState.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "platform/SgDiagnostics.h"

namespace {

// Keys and importers are parallel arrays; only the first count entries are in use.
struct FormatTable {
    std::array<std::string, SgExternalFile::kMaxFormats> keys;
    std::array<SgExternalFile::Importer, SgExternalFile::kMaxFormats> importers{};
    int count = 0;
    std::string fallback;
};

FormatTable &Formats()
{
    static FormatTable table;
    return table;
}

std::string LowerExtension(const std::string &name)
{
    // With no dot, the whole name counts as the extension, so a bare "STL" chooses the key "stl".
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    for (char &c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension;
}

} // namespace

bool SgExternalFile::AddFormat(const char *key, Importer importer)
{
    FormatTable &table = Formats();
    const std::string name = key ? key : "";
    if (name.empty() || name.size() > size_t(kMaxKeyLength)) {
        SgDiagWarning("ExternalFile", "the format key \"%s\" is not registered: a key holds 1 to %d characters",
                      name.c_str(), kMaxKeyLength);
        return false;
    }
    // A repeated key replaces its importer in place and takes no new entry, so it succeeds even
    // when the table is full.
    for (int i = 0; i < table.count; ++i) {
        if (table.keys[size_t(i)] == name) {
            table.importers[size_t(i)] = importer;
            return true;
        }
    }
    if (table.count >= kMaxFormats) {
        SgDiagWarning("ExternalFile", "the format key \"%s\" is not registered: the table holds %d formats already",
                      name.c_str(), kMaxFormats);
        return false;
    }
    table.keys[size_t(table.count)] = name;
    table.importers[size_t(table.count)] = importer;
    ++table.count;
    return true;
}

int SgExternalFile::GetFormatCount()
{
    return Formats().count;
}

void SgExternalFile::ClearFormats()
{
    // Also forgets the fallback key.
    Formats() = FormatTable();
}

int SgExternalFile::ChooseFormat(const std::string &filename, const std::string &type)
{
    const FormatTable &table = Formats();
    if (table.count == 0)
        return -1;
    const std::string extension = LowerExtension(filename);
    int chosen = -1;
    // Entry 0 answers when no key equals the stored fallback name.
    int fallback = 0;
    for (int i = 0; i < table.count; ++i) {
        const std::string &key = table.keys[size_t(i)];
        // There is no break, so a later match wins. For example, with "obj" at 1 and "stl" at 3,
        // type "stl" and file "a.obj" choose 3.
        if (key == type || key == extension)
            chosen = i;
        if (key == table.fallback)
            fallback = i;
    }
    return chosen < 0 ? fallback : chosen;
}

void SgExternalFile::SetFallbackFormat(const char *key)
{
    Formats().fallback = key ? key : "";
}

std::string SgExternalFile::FormatOf(const std::string &filename, const std::string &type)
{
    return type.empty() ? LowerExtension(filename) : type;
}

bool SgExternalFile::IsRemoteName(const std::string &name)
{
    return name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0 || name.rfind("www.", 0) == 0;
}

bool SgExternalFile::IsFileAddress(const std::string &name)
{
    static const char kScheme[] = "file:";
    // Compares the five scheme characters case-insensitively; sizeof counts the terminating zero,
    // hence the minus one.
    if (name.size() < sizeof kScheme - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kScheme[i])
            return false;
    return true;
}

std::string SgExternalFile::LocalName(const std::string &name)
{
    if (!IsFileAddress(name))
        return name;
    std::string rest = name.substr(5);
    if (rest.rfind("//", 0) == 0) {
        // An authority: none or "localhost" is this machine; another host's
        // name stays in the path, which then names nothing here.
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (host.empty() || host == "localhost")
            rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        const auto hex = [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                   : std::isxdigit(static_cast<unsigned char>(c))
                       ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                       : -1;
        };
        // Decodes only when two hex digits follow the '%'; anything else, such as a '%' at the
        // end, is copied as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2])));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    return path;
}

SgExternalFile::SgExternalFile()
{
    AddField(m_filename, "filename");
    AddField(m_type, "type");
}

void SgExternalFile::OnChange(SgField *field)
{
    // A new name makes the stored download or found file stale.
    if (field == &m_filename)
        m_localFile.clear();
    SgGeometricShape::OnChange(field);
}

void SgExternalFile::SetLocalFile(const std::string &path)
{
    m_localFile = path;
    // The cached result was built from the old path, so the next traversal imports again.
    ClearResultCache();
}

std::string SgExternalFile::ResolveLocal() const
{
    if (!m_localFile.empty())
        return m_localFile;
    const std::string name = LocalName(m_filename.Get(true));
    if (IsRemoteName(name))
        return {};
    const std::string naming = GetReadFile();
    // Only a relative name is joined to the reading file's folder; a reading name of "<scene>" is
    // not used as a folder.
    if (!name.empty() && !naming.empty() && naming != "<scene>" && std::filesystem::path(name).is_relative())
        return (std::filesystem::path(naming).parent_path() / name).string();
    return name;
}

void SgExternalFile::DoAction(SgAction *action)
{
    if (!action)
        return;
    SgState *state = action->GetState();
    ExtendStateContext(state);
    // Rebuilds when the state no longer matches the cache, or when nothing is cached.
    if (!CompareResultCache(state) || !GetResultCache()) {
        // The depth is kept so that any states the importer leaves pushed are popped before the
        // cache is set.
        const int depth = state->GetDepth();
        action->PushState();
        SgRef<SgShape> result;
        const int format = ChooseFormat(m_filename.Get(true), m_type.Get(true));
        const Importer importer = format >= 0 ? Formats().importers[size_t(format)] : nullptr;
        const std::string local = ResolveLocal();
        const std::string kind = FormatOf(m_filename.Get(true), m_type.Get(true));
        m_importProblem.clear();
        if (local.empty()) {
            // An empty path means either a remote name that was never downloaded or an empty name;
            // the remote test looks at the raw filename.
            m_importProblem = IsRemoteName(m_filename.Get(true)) ? "not downloaded" : "no file named";
        } else if (!importer) {
            m_importProblem = "no importer for " + kind;
        } else {
            try {
                SgRef<SgNode> imported = importer(local.c_str(), GetDocument(), kImportScale);
                std::error_code missing;
                if (auto *shape = dynamic_cast<SgShape *>(imported.get())) {
                    result = shape;
                } else if (!imported && !std::filesystem::is_regular_file(local, missing)) {
                    m_importProblem = "file not found";
                } else if (!imported) {
                    m_importProblem = "the " + kind + " importer read nothing";
                    SgDiagWarning("ExternalFile", "%s: the %s importer read nothing; the shape is left empty",
                                  local.c_str(), kind.c_str());
                } else {
                    m_importProblem = std::string("the importer gave a ") + imported->GetClassName() + ", not a shape";
                    SgDiagWarning("ExternalFile", "%s: the importer gave a %s, not a shape; the shape is left empty",
                                  local.c_str(), imported->GetClassName());
                }
            } catch (const std::exception &error) {
                m_importProblem = error.what();
                SgDiagError("ExternalFile", "%s could not be imported: %s", local.c_str(), error.what());
            }
        }
        // Every failure caches an empty face set, so a failed import is not retried until the
        // cache no longer matches.
        if (!result)
            result = new SgIndexedFaceSet;
        while (state->GetDepth() > depth)
            action->PopState();
        SetResultCache(result.get(), action);
    }
    TraverseShapeResult(action, this);
}

SG_SHAPE_SOURCE(SgExternalFile, SgGeometricShape, "SgExternalFile", {.picture = SgShapePicture::kShape})
