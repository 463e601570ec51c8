#include "engine/document/SgExternalFileLoader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/geometry/SgExternalFile.h"
#include "engine/nodes/groups/SgWWWInline.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgProgress.h"
#include "platform/UrlDownloader.h"

namespace {

// Every node of the class below `root`, each once, in scene order. Only a
// node with several fathers can be met twice (groups make no cycles), so
// only those are remembered; the class is tested by id before the cast,
// which compares type names across the libraries. A file's scene is walked
// this way several times while it is read and checked.
template <class Node>
void Collect(SgNode *root, std::vector<Node *> &found)
{
    const int wantedClass = Node::ClassID();
    std::vector<SgNode *> pending{root};
    std::unordered_set<SgNode *> seen;
    while (!pending.empty()) {
        SgNode *node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        const bool once = node != root && node->GetFatherList().size() == 1;
        if (!once && !seen.insert(node).second)
            continue;
        if (wantedClass == 0 || node->IsDerivedFrom(wantedClass))
            if (auto *wanted = dynamic_cast<Node *>(node))
                found.push_back(wanted);
        for (int i = node->GetNumChildren() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
}

// The files being inlined right now, outermost first: a file met again
// inside itself is not read a second time.
std::vector<std::string> &InlinesInProgress()
{
    static std::vector<std::string> files;
    return files;
}

// The files inlined so far in the read under way, each with the inline that
// read it: a file that many inlines name is read once, and the others share
// what that read gave. Kept only while the outermost read prepares its
// scene, so that a later read of the scene reads the files anew.
struct InlineRead {
    SgRef<SgWWWInline> node;
    std::string problem;
};
std::map<std::string, InlineRead> &InlinesRead()
{
    static std::map<std::string, InlineRead> files;
    return files;
}
int &PrepareDepth()
{
    static int depth = 0;
    return depth;
}

std::string Fetch(const SgExternalFileLoader::Source &source, const std::string &name)
{
    if (!source.remoteAllowed) {
        SgDiagInfo("ExternalFile", "%s is not downloaded: remote content is off", name.c_str());
        return {};
    }
    const std::string address = name.rfind("www.", 0) == 0 ? "http://" + name : name;
    DownloadProgress progress("Downloading External File");
    UrlDownloader::Options options;
    options.useCached = source.useCachedDownload;
    options.progress = [&progress](int64_t received, int64_t total) {
        const uint64_t got = received > 0 ? uint64_t(received) : 0;
        return progress.OnProgress(got, total < 0 ? got : uint64_t(total));
    };
    const UrlDownloader::Result result = UrlDownloader::Download(address, options);
    if (result) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(result.file, error);
        progress.Finish(error ? 0 : uint64_t(bytes));
    }
    SgEndProgress("Downloading External File");
    if (!result) {
        // A wait the progress gave up on comes back from the transfer as a cancel.
        const std::string why =
            progress.Stalled() && !progress.Cancelled()
                ? "timed out: nothing received for " +
                      std::to_string(DownloadProgress::kMaxStallMilliseconds / 1000) + " seconds"
                : (result.reason.empty() ? result.error : result.reason);
        SgDiagWarning("ExternalFile", "%s could not be downloaded: %s", name.c_str(), why.c_str());
        return {};
    }
    return result.file.string();
}

} // namespace

namespace {

// Where a relative name of a scene file points: beside that file, never in
// the folder the program runs in (where an unrelated file of the same name
// may lie). Empty for a name that is not relative, or without a scene file.
std::string BesideSceneFile(const std::string &address, const std::string &sceneFile)
{
    const std::string name = SgExternalFile::LocalName(address);
    if (name.empty() || sceneFile.empty() || SgExternalFile::IsRemoteName(name) ||
        !std::filesystem::path(name).is_relative())
        return {};
    return (std::filesystem::path(sceneFile).parent_path() / name).string();
}

// The file a name stands for: the download of an address, or a relative
// name beside the scene file; empty when there is none.
std::string FindLocal(const SgExternalFileLoader::Source &source, const std::string &name,
                      const std::string &sceneFile)
{
    if (SgExternalFile::IsRemoteName(name))
        return Fetch(source, name);
    const std::string beside = BesideSceneFile(name, sceneFile);
    std::error_code error;
    if (!beside.empty() && std::filesystem::is_regular_file(beside, error))
        return beside;
    return {};
}

// The file names of a chain of inlines, for a message: "a.wrl, b.wrl, a.wrl".
std::string ChainText(const std::vector<std::string> &chain, const std::string &again)
{
    std::string text;
    for (const std::string &file : chain)
        text += std::filesystem::path(file).filename().string() + ", ";
    return text + std::filesystem::path(again).filename().string();
}

void ReadInline(const SgExternalFileLoader::Source &source, SgWWWInline &node, const std::string &sceneFile)
{
    node.SetLoaded(true);
    node.SetLoadProblem({});
    const std::string name = node.m_name.Get(true);
    if (name.empty())
        return;
    // Every message says where the inline that names the file stands.
    const std::string place = node.GetReadPlacePrefix();
    const bool remote = SgExternalFile::IsRemoteName(name);
    if (remote && !source.remoteAllowed) {
        node.SetLoadProblem("not downloaded");
        SgDiagWarning("Inline", "%s%s is not read: remote content is off", place.c_str(), name.c_str());
        return;
    }
    std::string local = FindLocal(source, name, sceneFile);
    if (local.empty() && !remote) {
        const std::string beside = BesideSceneFile(name, sceneFile);
        local = beside.empty() ? SgExternalFile::LocalName(name) : beside;
    }
    std::error_code error;
    if (local.empty()) {
        // The download said why.
        node.SetLoadProblem("not downloaded");
        return;
    }
    if (!std::filesystem::is_regular_file(local, error)) {
        node.SetLoadProblem("file not found");
        SgDiagWarning("Inline", "%s%s: file not found", place.c_str(), name.c_str());
        return;
    }
    std::vector<std::string> &inProgress = InlinesInProgress();
    const std::string key = std::filesystem::weakly_canonical(local, error).string();
    const auto again = std::find(inProgress.begin(), inProgress.end(), key);
    if (again != inProgress.end() || static_cast<int>(inProgress.size()) >= SgExternalFileLoader::kMaxInlineDepth) {
        // A file that names itself says so; a longer way round names every
        // file of it.
        const std::vector<std::string> chain(again, inProgress.end());
        if (chain.size() <= 1) {
            node.SetLoadProblem("it inlines itself");
            SgDiagWarning("Inline", "%s%s inlines itself; it is read once", place.c_str(), name.c_str());
        } else {
            node.SetLoadProblem("it is inlined in a cycle");
            SgDiagWarning("Inline", "%s%s is inlined in a cycle (%s); each file of it is read once", place.c_str(),
                          name.c_str(), ChainText(chain, key).c_str());
        }
        return;
    }
    // A file read before in this read is not read again: its nodes are
    // shared, as the nodes a name stands for are.
    std::map<std::string, InlineRead> &read = InlinesRead();
    if (auto found = read.find(key); found != read.end()) {
        node.SetLoadProblem(found->second.problem);
        SgWWWInline *first = found->second.node.get();
        for (int i = 0; first && i < first->GetNumChildren(); ++i)
            node.AddChild(first->GetChild(i));
        return;
    }
    inProgress.push_back(key);
    const std::string problem = source.read ? source.read(local, &node) : "not read";
    inProgress.pop_back();
    if (!problem.empty())
        node.SetLoadProblem(problem);
    read[key] = InlineRead{SgRef<SgWWWInline>(&node), node.GetLoadProblem()};
}

} // namespace

int SgExternalFileLoader::Prepare(const Source &source, SgNode *root, const std::string &sceneFile)
{
    // The parts this file names are found before its inlines are read: a
    // read inlined file finds those it names itself, beside itself.
    std::vector<SgExternalFile *> nodes;
    Collect(root, nodes);
    std::vector<SgWWWInline *> inlines;
    Collect(root, inlines);
    {
        // The outermost read keeps what its inlines read for the reads of
        // the files they inline in turn, and lets go of it at its end.
        // The scene file itself heads the chain of files being read, so
        // that an inline that leads back to it is a cycle at once.
        struct Depth {
            bool outermost = PrepareDepth()++ == 0;
            explicit Depth(const std::string &sceneFile)
            {
                std::error_code error;
                if (outermost && !sceneFile.empty())
                    InlinesInProgress().push_back(std::filesystem::weakly_canonical(sceneFile, error).string());
            }
            ~Depth()
            {
                --PrepareDepth();
                if (!outermost)
                    return;
                InlinesRead().clear();
                InlinesInProgress().clear();
            }
        } depth(sceneFile);
        for (SgWWWInline *node : inlines) {
            if (!node->IsLoaded() && node->GetNumChildren() == 0)
                ReadInline(source, *node, sceneFile);
        }
    }
    int given = 0;
    for (SgExternalFile *node : nodes) {
        const std::string name = node->m_filename.Get(true);
        const std::string local = FindLocal(source, name, sceneFile);
        node->SetLocalFile(local);
        given += local.empty() ? 0 : 1;
        // One message for each file that will show nothing; a failed download
        // has told its own.
        if (SgExternalFile::IsRemoteName(name))
            continue;
        const std::string read = node->ResolveLocal();
        std::error_code error;
        // Said of the place that names the file, as an inline's are.
        const std::string place = node->GetReadPlacePrefix();
        if (read.empty() || !std::filesystem::is_regular_file(read, error))
            SgDiagWarning("ExternalFile", "%s%s: file not found", place.c_str(), name.c_str());
        else if (SgExternalFile::GetFormatCount() == 0)
            SgDiagWarning("ExternalFile", "%s%s: no importer for %s", place.c_str(), name.c_str(),
                          SgExternalFile::FormatOf(name, node->m_type.Get(true)).c_str());
    }
    return given;
}

std::vector<std::string> SgExternalFileLoader::UnreadInlines(SgNode *root)
{
    std::vector<std::string> problems;
    if (!root)
        return problems;
    std::vector<SgWWWInline *> inlines;
    Collect(root, inlines);
    for (SgWWWInline *node : inlines) {
        if (!node->GetLoadProblem().empty())
            problems.push_back(node->m_name.Get(true) + ": " + node->GetLoadProblem());
    }
    return problems;
}

int SgExternalFileLoader::ImportParts(SgNode *root)
{
    std::vector<SgExternalFile *> nodes;
    if (root)
        Collect(root, nodes);
    int imported = 0;
    for (SgExternalFile *node : nodes) {
        if (node->GetResultCache())
            continue;
        // The import reads no state from above: the part alone is enough.
        SgBoundingBoxAction action;
        action.Apply(node);
        ++imported;
    }
    return imported;
}

std::vector<std::string> SgExternalFileLoader::UnreadableParts(SgNode *root)
{
    std::vector<std::string> problems;
    if (!root)
        return problems;
    std::vector<SgExternalFile *> nodes;
    Collect(root, nodes);
    for (SgExternalFile *node : nodes) {
        const std::string name = node->m_filename.Get(true);
        // What an import found, or, for a part no traversal has imported
        // yet, what would keep it from being read.
        std::string why = node->GetImportProblem();
        const std::string local = node->ResolveLocal();
        std::error_code error;
        if (why.empty() && local.empty())
            why = "not downloaded";
        else if (why.empty() && !std::filesystem::is_regular_file(local, error))
            why = "file not found";
        else if (why.empty() && SgExternalFile::ChooseFormat(name, node->m_type.Get(true)) < 0)
            why = "no importer for " + SgExternalFile::FormatOf(name, node->m_type.Get(true));
        if (!why.empty())
            problems.push_back(name + ": " + why);
    }
    return problems;
}
