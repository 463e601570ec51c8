// The document's files: opening a scene from disk, from an address or from a
// cabinet, inserting one into the scene, and saving the scene with the
// sections that follow it. The file's top level is the scene text's
// (SceneRead, SceneWrite); the sections are read and written by the entries
// their owners put in its table (SgDocumentSections, SgAnimationMngr).
#include "engine/document/SgDocumentFiles.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

#include "engine/scenetext/SceneRead.h"
#include "engine/scenetext/SceneWrite.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/engines/lisp/Lisp.h"
#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgPathList.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/document/SgDocumentViewTrees.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/document/SgForeignObjects.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgCabinetExtractor.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgDocumentNames.h"
#include "engine/document/SgDocumentFormulas.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/document/SgLayoutNode.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgClock.h"
#include "platform/SgProgress.h"
#include "platform/SgReplacingFile.h"
#include "platform/UrlDownloader.h"
#include "engine/document/SgExternalFileLoader.h"
#include "engine/document/SgPipeReadBuffer.h"

namespace {

const char *const kLayoutOnly = "lay";

void ShowError(const std::string &text)
{
    SgDiagTellUser(SgDiagLevel::Error, "Document", text, "Error");
}

bool IsSeparatorNode(SgNode *node)
{
    return node && node->IsSeparator() && dynamic_cast<SgSeparator *>(node);
}

// The ids of what is below a target before a file is inserted into it; the
// insertion renews them, and its undo step gives them back (a save after
// Undo then writes the text of before, DEF names and connections included).
class IdsBeforeInsertion {
public:
    explicit IdsBeforeInsertion(SgNode &top)
    {
        SceneRead::ForEachIdHolder(&top, [this](SgFieldMngr *holder) {
            // A holder whose life nobody counts cannot be kept by a record.
            if (holder->GetRefCount() > 0)
                m_ids.push_back({SgRef<SgFieldMngr>(holder), holder->GetID(), NodeID()});
        });
    }
    // A read that left the scene as it was leaves its ids as they were.
    void Restore()
    {
        for (const Entry &entry : m_ids)
            entry.holder->SetID(entry.before);
    }
    // One record of the ids that changed, in the key point open now.
    void Record(SgDocument &document, SgSeparator &target)
    {
        std::vector<Entry> changed;
        for (Entry &entry : m_ids)
            if (!(entry.holder->GetID() == entry.before)) {
                entry.after = entry.holder->GetID();
                changed.push_back(std::move(entry));
            }
        if (changed.empty())
            return;
        auto ids = std::make_shared<std::vector<Entry>>(std::move(changed));
        document.History().AddUndoInfo(new SgUndoInfo(&target, [ids](bool forward) {
            for (const Entry &entry : *ids)
                entry.holder->SetID(forward ? entry.after : entry.before);
        }));
    }

private:
    struct Entry {
        SgRef<SgFieldMngr> holder;
        NodeID before;
        NodeID after;
    };
    std::vector<Entry> m_ids;
};

// The document as a scene read sees it.
class DocumentReadTarget : public SceneReadTarget {
public:
    explicit DocumentReadTarget(SgDocument &document) : m_document(document) {}

    SgSeparator *GetRoot() override { return m_document.GetRoot(); }
    void ClearScene() override
    {
        m_document.Selection().DeselectAll();
        m_document.ClearScene(false);
        // The scene read next is the file's: its root has the name files
        // mark a root by, whatever the one before was called.
        if (SgSeparator *root = m_document.GetRoot())
            root->SetName(SgDocumentNames::kRootName);
    }
    void AttachRoot(SgSeparator &root) override { root.SetDocument(&m_document); }
    SgLayers *GetLayers() override { return m_document.Layers().GetLayers(); }
    SgLayers *EnsureLayersNode() override { return m_document.Layers().EnsureLayersNode(); }
    const char *GetLayersName() const override { return SgDocumentNames::kLayersName; }
    std::vector<int> &GetLayerMap() override { return m_document.Layers().GetLayerMap(); }

private:
    SgDocument &m_document;
};

static_assert(int(SceneRead::kReadDone) == int(SgDocumentFiles::kReadDone) &&
                  int(SceneRead::kNothingRead) == int(SgDocumentFiles::kNothingRead) &&
                  int(SceneRead::kIncomplete) == int(SgDocumentFiles::kIncomplete),
              "a scene read answers with the files' results");

// Where the first bytes of a stream say it is no scene text.
int SniffContainer(std::istream &stream, const char *name)
{
    const std::istream::pos_type start = stream.tellg();
    unsigned char head[4] = {};
    std::streamsize got = 0;
    if (start != std::istream::pos_type(-1)) {
        stream.read(reinterpret_cast<char *>(head), sizeof head);
        got = stream.gcount();
        stream.clear();
        stream.seekg(start);
    } else if (stream.peek() != std::char_traits<char>::eof()) {
        // Cannot be rewound: one byte tells gzip, and a cabinet, which starts
        // with the same letter as no scene text, fails as text.
        head[0] = static_cast<unsigned char>(stream.peek());
        got = 1;
    }
    if (got >= 4 && std::memcmp(head, "MSCF", 4) == 0)
        return SgDocumentFiles::kCabinet;
    if ((got >= 2 && head[0] == 0x1F && head[1] == 0x8B) || (got == 1 && head[0] == 0x1F)) {
        ShowError(std::string(name ? name : "The file") +
                  " is compressed with gzip; unpack it and open the scene file inside");
        return SgDocumentFiles::kCompressed;
    }
    return SgDocumentFiles::kReadDone;
}

// Writes the file `path` leads to through `write`, a block at a time (a
// scene's text is never held whole), in place of the old one only when
// everything was written: a failed save leaves the old file as it was, and a
// save through a link leaves the link.
bool WriteFileReplacing(const std::string &path, const std::function<bool(std::ostream &)> &write)
{
    SgReplacingFile file(path);
    if (!file.IsOpen()) {
        ShowError("Cannot write " + path + ": " + file.GetError());
        return false;
    }
    if (!file.WriteStream(write)) {
        // The writer has told what went wrong with the scene itself; a
        // failure of the file is said here.
        if (!file.GetError().empty())
            ShowError("Cannot write " + path + ": " + file.GetError());
        return false;
    }
    if (!file.Commit()) {
        ShowError("Cannot write " + path + ": " + file.GetError());
        return false;
    }
    return true;
}

// Kinds that name a format of their own, which scene text is not: a save
// asked for one is refused rather than writing text under its name.
bool IsOtherFormat(const char *kind)
{
    if (!kind)
        return false;
    std::string lower = kind;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char *other : {"stl", "iv", "bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff", "obj", "3ds", "dxf",
                              "x3d", "gltf", "glb", "ply", "off"})
        if (lower == other)
            return true;
    return false;
}

bool IsLayoutOnly(const char *kind)
{
    return kind && std::strcmp(kind, kLayoutOnly) == 0;
}

} // namespace

// ---- SgDocumentFiles ------------------------------------------------------------------

const char *SgDocumentFiles::Describe(int result)
{
    switch (result) {
    case SgDocumentFiles::kReadDone:
        return "read";
    case SgDocumentFiles::kNothingRead:
        return "could not be read";
    case SgDocumentFiles::kCabinet:
        return "is a cabinet archive, not scene text";
    case SgDocumentFiles::kCompressed:
        return "is compressed with gzip";
    case SgDocumentFiles::kIncomplete:
        return "breaks off after the scene";
    default:
        return "could not be read";
    }
}

bool SgDocumentFiles::IsReadOnlyFile(const std::string &path)
{
    return SgReplacingFile::IsReadOnly(path);
}

std::string SgDocumentFiles::BypassCache(const std::string &url, int64_t count)
{
    const bool hasQuery = url.size() > 1 && url.find('?', 1) != std::string::npos;
    return url + (hasQuery ? "" : "?") + "&abc=" + std::to_string(count);
}

// ---- Opening ---------------------------------------------------------------------------

SgDocumentFiles::SgDocumentFiles(SgDocument &document) : m_document(document) {}

SgDocumentFiles::~SgDocumentFiles() = default;

void SgDocumentFiles::ForgetUnviewedTrees()
{
    m_unviewedTrees.clear();
}

int SgDocumentFiles::OpenFile(const char *name, bool replace, SgNode *parent)
{
    if (!name || !*name)
        return kNothingRead;
    if (std::strlen(name) > kMaxNameLength) {
        ShowError("The name is too long to be opened (more than " + std::to_string(kMaxNameLength) +
                  " characters)");
        return kNothingRead;
    }

    // A scene that came from an address or out of a cabinet has no file of
    // the user's behind it: a later Save must ask where to go, never write
    // into the download cache or a folder that is gone.
    bool fromElsewhere = false;
    std::string local = name;
    if (UrlDownloader::IsUrl(local)) {
        std::string address = local;
        if (m_bCachedDownload == 0)
            address = BypassCache(address, GetClock().Milliseconds());
        UrlDownloader::Options options;
        options.useCached = m_bCachedDownload != 0;
        const UrlDownloader::Result download = UrlDownloader::Download(address, options);
        if (!download) {
            ShowError("Cannot download " + std::string(name) + ": " +
                      (download.reason.empty() ? download.error : download.reason));
            return kNothingRead;
        }
        local = download.file.string();
        fromElsewhere = true;
    }

    int result = kNothingRead;
    {
        SgKeyPoint keyPoint(&m_document);
        const std::string previousName = m_fileName;
        result = ReadFile(local.c_str(), replace, parent);
        if (result == kCabinet) {
            SgCabinetExtractor extractor;
            const SgCabinetExtractor::Result unpacked = extractor.Extract(local);
            if (!unpacked) {
                ShowError("Cannot open the cabinet " + unpacked.error);
                result = kNothingRead;
            } else {
                m_cabinetPath = unpacked.file.string();
                result = ReadFile(m_cabinetPath.c_str(), replace, parent);
                m_cabinetPath.clear();
                if (result == kCabinet) {
                    ShowError(std::string(name) + " holds another cabinet, which is not opened");
                    result = kNothingRead;
                }
            }
            fromElsewhere = true;
        }
        if (replace && fromElsewhere)
            m_fileName = result == kReadDone || result == kIncomplete ? std::string() : previousName;
    }
    m_document.Refresh(1);
    return result;
}

int SgDocumentFiles::ReadFile(const char *path, bool replace, SgNode *parent)
{
    if (!path || !*path)
        return kNothingRead;
    if (parent && !IsSeparatorNode(parent)) {
        ShowError(std::string("A scene can only be inserted into a separator, not into a ") + parent->GetClassName());
        return kNothingRead;
    }
    // A folder opens as a stream here and fails only at the first read,
    // with the library's wording.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        ShowError(std::string("Cannot open ") + path + ": it is a folder, not a scene file");
        return kNothingRead;
    }
    int result;
    struct stat status {};
    if (::stat(path, &status) == 0 && S_ISFIFO(status.st_mode)) {
        // Opened the ordinary way, a pipe nobody writes into would hold the
        // program until someone did.
        SgPipeReadBuffer pipe(path);
        if (!pipe.IsOpen()) {
            ShowError(std::string("Cannot open ") + path + ": " + pipe.GetError());
            return kNothingRead;
        }
        std::istream in(&pipe);
        if (in.peek() == std::char_traits<char>::eof() && !pipe.GetError().empty()) {
            ShowError(std::string("Cannot open ") + path + ": " + pipe.GetError());
            return kNothingRead;
        }
        result = ReadFileStream(in, path, replace, static_cast<SgSeparator *>(parent));
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            ShowError(std::string("Cannot open ") + path + ": " + std::strerror(errno));
            return kNothingRead;
        }
        result = ReadFileStream(file, path, replace, static_cast<SgSeparator *>(parent));
    }
    if (replace && (result == kReadDone || result == kIncomplete))
        m_fileName = path;
    return result;
}

namespace {

// Reads of at least this many bytes say how far they got (a window shows it
// on its status line); a smaller scene is read before anyone could look.
constexpr uint64_t kSceneReadProgressFromBytes = 1 << 20;

// The bytes left in a stream that can tell its size; 0 for one that cannot.
uint64_t SceneStreamBytesLeft(std::istream &stream)
{
    const std::istream::pos_type start = stream.tellg();
    if (start == std::istream::pos_type(-1))
        return 0;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.clear();
    stream.seekg(start);
    return end > start ? static_cast<uint64_t>(end - start) : 0;
}

// The children of `group` that are not among `before`, in their order.
std::vector<SgNode *> ChildrenNotIn(const SgGroup &group, const std::vector<SgNode *> &before)
{
    const std::unordered_set<SgNode *> old(before.begin(), before.end());
    std::vector<SgNode *> added;
    for (SgNode *child : group.GetChildList())
        if (!old.count(child))
            added.push_back(child);
    return added;
}

// The group a scene read into `into` puts its nodes in: an object takes its
// content into its inner group (SgObject::AddChild), and only there are
// the nodes found again, and taken out by an undo.
SgSeparator &ReadHolder(SgSeparator &into)
{
    if (into.IsDerivedFrom(SgObject::ClassID()))
        if (SgSeparator *inner = static_cast<SgObject &>(into).GetInnerGroup())
            return *inner;
    return into;
}

} // namespace

int SgDocumentFiles::ReadFileStream(std::istream &stream, const char *name, bool replace, SgSeparator *target)
{
    // Replacing puts the file's scene under the root, whatever the target.
    SgSeparator *into = replace || !target ? m_document.GetRoot() : target;
    if (!into)
        return kNothingRead;
    const int kind = SniffContainer(stream, name);
    if (kind != kReadDone)
        return kind;
    // An inserted scene is an edit: what it adds to the target is recorded
    // once it is read, as one step (see RecordInserted), in the group that
    // takes the nodes in.
    SgSeparator &holder = ReadHolder(*into);
    std::vector<SgNode *> before;
    std::optional<IdsBeforeInsertion> ids;
    if (!replace) {
        for (int i = 0; i < holder.GetNumChildren(); ++i)
            before.push_back(holder.GetChild(i));
        if (m_document.IsUndoRecording())
            ids.emplace(*into);
    }
    const int result = ReadSceneUnrecorded(stream, name, replace, *into);
    if (!replace && (result == kReadDone || result == kIncomplete) && m_document.IsUndoRecording()) {
        SgKeyPoint keyPoint(&m_document);
        if (ids)
            ids->Record(m_document, *into);
        RecordInserted(holder, before);
    } else if (ids && result == kNothingRead) {
        ids->Restore();
    }
    return result;
}

void SgDocumentFiles::RecordInserted(SgSeparator &into, const std::vector<SgNode *> &before)
{
    if (!m_document.IsUndoRecording())
        return;
    const std::unordered_set<SgNode *> old(before.begin(), before.end());
    SgKeyPoint keyPoint(&m_document);
    for (int i = 0; i < into.GetNumChildren(); ++i) {
        SgNode *child = into.GetChild(i);
        if (!old.count(child))
            SgDocumentLink::RecordChild(&m_document, true, &into, child, i > 0 ? into.GetChild(i - 1) : nullptr);
    }
}

int SgDocumentFiles::ReadSceneUnrecorded(std::istream &stream, const char *name, bool replace, SgSeparator &target)
{
    SgSeparator *into = &target;
    // Loading is no edit: nothing of it goes on the undo list. Formulas read
    // now belong to this document's interpreter, and a load is a unit of
    // work of its own.
    SgUndoRecordingPause pause(&m_document);
    LispContextScope lisp(m_document.Formulas().GetLispContext());
    LispStartWorkUnit(m_document.Formulas().GetLispContext());
    SgRef<SgSeparator> keepTarget(into);
    std::optional<SgWorkProgress> progress;
    if (const uint64_t bytes = SceneStreamBytesLeft(stream); bytes >= kSceneReadProgressFromBytes)
        progress.emplace("Reading scene", bytes);
    Vrml1InStream in(stream, name ? name : "", &m_document);
    if (progress)
        in.SetProgress(&*progress);
    // A file an inline names: what is said of the file as a whole says
    // where the inline stands too.
    if (!replace && into != m_document.GetRoot())
        in.SetNamedAt(into->GetReadPlacePrefix());
    DocumentReadTarget readTarget(m_document);
    SceneRead read(readTarget, in, replace, *into);
    int result = kNothingRead;
    m_iLightsLeftOut = 0;
    m_iCamerasLeftOut = 0;
    const std::vector<SgNode *> before = replace ? std::vector<SgNode *>() : into->GetChildList();
    struct Depth {
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_iReadDepth);
    try {
        result = read.Run();
    } catch (const std::exception &error) {
        ShowError(std::string(name ? name : "The scene") + " could not be read: " + error.what());
        result = read.HasChangedScene() ? kIncomplete : kNothingRead;
    }
    m_document.Layers().GetLayerMap().clear();
    if (replace && (result == kReadDone || result == kIncomplete))
        m_bForeignFile = in.m_bForeign;
    if (result == kReadDone || result == kIncomplete) {
        m_iLightsLeftOut = read.LightsLeftOut();
        m_iCamerasLeftOut = read.CamerasLeftOut();
        // External files are found (and fetched) now, never while drawing.
        SgExternalFileLoader::Source source;
        source.remoteAllowed = IsRemoteContentAllowed();
        source.useCachedDownload = GetCachedDownload() != 0;
        source.read = [this](const std::string &file, SgNode *inlined) {
            const int read = ReadFile(file.c_str(), false, inlined);
            return read == kReadDone ? std::string() : std::string(Describe(read));
        };
        SgExternalFileLoader::Prepare(source, into, name ? name : "");
        // Once the inlined files are in, which stay whole (their content is
        // the other file's, read at a deeper level).
        if (m_bObjectsOfForeignFiles && in.m_bForeign && m_iReadDepth == 1)
            SgForeignObjects::Make(*into, ChildrenNotIn(*into, before));
        m_document.Viewers().RedrawAllViewers(nullptr);
        // The undo list of a replaced scene names nodes that are gone.
        if (replace)
            m_document.History().ResetUndo();
    }
    return result;
}

void SgDocumentFiles::KeepUnviewedTrees(std::vector<SgRef<SgNode>> trees)
{
    m_unviewedTrees = std::move(trees);
}

// `trees` has room for kMaxViewTrees entries.
int SgDocumentFiles::ReadView(Vrml1InStream &stream, SgRef<SgSeparator> *trees, bool keyword)
{
    std::string word;
    if (keyword && (!stream.ReadWord(word) || word != "View"))
        return 0;
    if (!stream.ReadWord(word)) {
        if (!stream.HasFailed())
            stream.Fail("The file ends inside the View section");
        return 0;
    }
    if (word != "{") {
        stream.Fail("The View section is damaged: a { is missing");
        return 0;
    }
    int count = 0;
    while (!stream.HasFailed()) {
        const int next = stream.PeekNonBlank();
        if (next == EOF) {
            stream.Fail("The file ends inside the View section");
            break;
        }
        if (next == '}') {
            stream.Get();
            break;
        }
        SgFieldMngr *container = SgOpenAction::CreateObject(stream);
        if (!container) {
            if (stream.HasFailed() || stream.m_szWord.empty())
                continue;
            stream.Report("Unknown node type: " + Vrml1InStream::Echo(stream.m_szWord) + " (the block is skipped)", "Warning");
            if (!stream.SkipBracketed())
                stream.Fail("The file ends inside the " + Vrml1InStream::Echo(stream.m_szWord) + " block");
            continue;
        }
        SgRef<SgFieldMngr> hold(container);
        auto *node = container->IsNode() ? static_cast<SgNode *>(container) : nullptr;
        if (!IsSeparatorNode(node)) {
            stream.Report(std::string("A ") + container->GetClassName() + " in the View section is no view scene",
                          "Warning");
            continue;
        }
        if (count >= kMaxViewTrees)
            continue; // more views than a layout shows
        trees[count] = static_cast<SgSeparator *>(node);
        ++count;
    }
    return count;
}

// ---- Saving -----------------------------------------------------------------------------

int SgDocumentFiles::Save(const char *path, const char *kind)
{
    if (!path || !*path)
        return 0;
    if (UrlDownloader::IsUrl(path)) {
        ShowError(std::string("Cannot save to an address: ") + path);
        return 0;
    }
    if (IsOtherFormat(kind)) {
        ShowError(std::string("Cannot save ") + path + " as " + kind +
                  ": the scene is written as scene text (.kvrx or .wrl) only");
        return 0;
    }
    m_savingTo = path;
    // The file gets the document, not what an open dialog previews in it:
    // that becomes the document only when the dialog's OK keeps it. A file
    // saved meanwhile holds the scene as it was before the dialog.
    struct OpenStaysAside {
        SgDocumentFiles &files;
        int count;
        ~OpenStaysAside()
        {
            files.m_document.History().PutBackOpenStays(count);
            files.m_savingTo.clear();
        }
    } aside{*this, m_document.History().SetAsideOpenStays()};
    m_document.History().NoteUndoWrittenPoint();
    const bool written =
        WriteFileReplacing(path, [&](std::ostream &out) { return SaveStream(nullptr, &out, kind) != 0; });
    return written ? 1 : 0;
}

int SgDocumentFiles::SaveStream(SgNode *root, std::ostream *stream, const char *kind)
{
    if (!stream)
        return 0;
    Vrml1Stream out(*stream);
    SceneWrite::Scene scene;
    if (!IsLayoutOnly(kind)) {
        scene.root = root ? root : m_document.GetRoot();
        if (!scene.root)
            return 0;
        scene.targetFile = m_savingTo;
        scene.sceneFile = m_fileName;
        // The view section follows in the same text: what its trees share
        // with the scene is named there.
        scene.alsoWritten = SgViewerTreesToWrite(m_document.Viewers(), m_document.GetLayoutRoot(), true);
        if (scene.alsoWritten.empty())
            for (const SgRef<SgNode> &tree : m_unviewedTrees)
                scene.alsoWritten.push_back(tree.get());
    }
    std::string error;
    if (!SceneWrite::Write(out, &m_document, scene, error)) {
        ShowError("The scene could not be written: " + error);
        return 0;
    }
    return stream->good() ? 1 : 0;
}

int SgDocumentFiles::SaveSelection(SgSelectionHandler *handler, const char *path)
{
    if (!handler || !path || !*path)
        return 0;
    const auto write = [&](std::ostream &text) {
        Vrml1Stream out(text);
        SgSaveAction action(false);
        action.SetStream(&out);
        action.WriteHeader(Vrml1Format::kWriterVersion);
        const SgPathList &selection = handler->GetPathList();
        for (POSITION position = selection.GetFirst(); position;) {
            SgPath selected = selection.GetNext(position);
            SgNode *last = selected.IsEmpty() ? nullptr : selected.GetLastElement();
            if (last && !action.Apply(last)) {
                ShowError("The selection could not be written: " + action.GetError());
                return false;
            }
        }
        return true;
    };
    return WriteFileReplacing(path, write) ? 1 : 0;
}

void SgDocumentFiles::SaveView(Vrml1Stream &stream, bool allViewers, const SgSaveAction *scene)
{
    stream << "\nView {\n";
    // One file, one set of names: each tree goes on from the names the scene
    // and the trees before it were written under. The scene is written once,
    // before the sections: its root is left out of the view trees.
    SgSaveAction names(true);
    if (scene)
        names.ContinueNamesOf(*scene);
    std::vector<SgNode *> trees = SgViewerTreesToWrite(m_document.Viewers(), m_document.GetLayoutRoot(), allViewers);
    if (trees.empty())
        for (const SgRef<SgNode> &tree : m_unviewedTrees)
            trees.push_back(tree.get());
    for (SgNode *tree : trees) {
        SgSaveAction action(true);
        action.SetStream(&stream);
        action.ContinueNamesOf(names);
        action.Apply(tree);
        names.ContinueNamesOf(action);
    }
    stream << "}\n";
}
