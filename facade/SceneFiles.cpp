// The file family: opening paths and addresses, importing STL, saving,
// exporting the selection.
#include "facade/SceneFiles.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/actions/SgFindAction.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/viewer/BmpUtils.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "facade/Viewing.h"
#include "facade/Workspace.h"
#include "engine/document/SgStlReader.h"
#include "facade/CommandRecord.h"
#include "facade/CommandStatus.h"
#include "facade/Creation.h"
#include "platform/Notifier.h"
#include "platform/SgClock.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgProgress.h"
#include "platform/SgReplacingFile.h"
#include "platform/UrlDownloader.h"
#include "platform/window/SgPlatformWindow.h"
#include "solids/SgExportStlAction.h"
#include "facade/FacadePackage.h"

namespace drevon {

namespace {

constexpr const char *kOpenFilter = "KVRX Files (*.kvrx)|*.kvrx|VRML1 Files (*.wrl)|*.wrl|All Files (*.*)|*.*||";
constexpr const char *kSaveFilter = "KVRX Files (*.kvrx)|*.kvrx| VRML Files (*.wrl)|*.wrl| Open Inventor Files "
                                    "(*.iv)|*.iv| BMP Files (*.bmp)|*.bmp| All Files (*.*)|*.*||";
constexpr const char *kLayoutFilter = "Layout Files (*.lay)|*.lay| All Files (*.*)|*.*||";
constexpr const char *kImportFilter = "STL Files (*.stl)|*.stl|VRML1 Files (*.wrl)|*.wrl|All Files (*.*)|*.*||";
constexpr const char *kDownloadTitle = "Downloading External File";

std::string LowerExtension(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1);
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The value of `key` ("g=") in the address's query up to the next "&"; the
// whole remainder when no "&" follows, "" when the key is missing.
std::string QueryValue(const std::string &url, const char *key)
{
    const size_t at = url.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + std::strlen(key);
    const size_t end = url.find('&', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The file's own name, as a question names it.
std::string ShownName(const std::string &path)
{
    if (path.empty())
        return "Untitled";
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsRead(int result)
{
    return result == SgDocumentFiles::kReadDone || result == SgDocumentFiles::kIncomplete;
}

} // namespace

SceneFiles::SceneFiles(Workspace &workspace, Creation &creation) : m_workspace(workspace), m_creation(creation) {}

SgDocument *SceneFiles::Document() const
{
    return m_workspace.GetDocument();
}

bool SceneFiles::IsModified() const
{
    SgDocument *document = Document();
    return document && !document->History().IsAtUndoSavedPoint();
}

void SceneFiles::MarkSaved()
{
    SgDocument *document = Document();
    if (!document)
        return;
    document->History().MarkUndoSavedPoint();
}

void SceneFiles::MarkWritten()
{
    if (SgDocument *document = Document())
        document->History().MarkUndoWrittenPoint();
}

bool SceneFiles::MayReplaceScene()
{
    return OfferToSave("?");
}

bool SceneFiles::MayClose()
{
    return OfferToSave(" before closing?");
}

bool SceneFiles::OfferToSave(const char *questionEnd)
{
    SgDocument *document = Document();
    if (!document || !IsModified())
        return true;
    const int answer = GetNotifier().Message("Save changes to " + ShownName(document->Files().GetFileName()) + questionEnd,
                                             "fennix", Notifier::Buttons::YesNoCancel, Notifier::Icon::Question);
    if (answer == Notifier::No)
        return true;
    return answer == Notifier::Yes && OnSaveFile(kSave);
}

// ---- Opening ---------------------------------------------------------------------------------

std::string SceneFiles::RequestAddress(const std::string &url) const
{
    return SgDocumentFiles::BypassCache(url, GetClock().Milliseconds());
}

std::string SceneFiles::FallbackAddress(const std::string &url)
{
    const size_t script = url.find("get_url.php");
    if (script == std::string::npos)
        return std::string();
    return url.substr(0, script) + "Models/Model" + QueryValue(url, "g=") + "_" + QueryValue(url, "s=") + ".kvrx";
}

bool SceneFiles::DownloadTo(const std::string &url, bool withProgress, std::string &file, bool &failed)
{
    UrlDownloader::Options options;
    options.useCached = m_urlCache;
    std::shared_ptr<DownloadProgress> progress;
    if (withProgress) {
        progress = std::make_shared<DownloadProgress>(kDownloadTitle);
        SgReportProgress(kDownloadTitle, kDownloadTitle, 0.01);
        options.progress = [progress](int64_t received, int64_t total) {
            const uint64_t maximum = total < 0 ? uint64_t(received) : uint64_t(total);
            if (!progress->OnProgress(uint64_t(received), maximum))
                return false;
            return SgReportProgress(kDownloadTitle, progress->GetText(), progress->GetFraction());
        };
    }
    const UrlDownloader::Result result = UrlDownloader::Download(url, options);
    if (withProgress)
        SgEndProgress(kDownloadTitle);
    failed = !result;
    if (!result)
        return false;
    file = result.file.string();
    return true;
}

namespace {

// The view trees the document's viewers show, in viewer order.
std::vector<const SgSeparator *> ViewTrees(SgDocument &document)
{
    std::vector<const SgSeparator *> trees;
    for (int i = 0; i < document.Viewers().GetViewerCount(); ++i) {
        SgViewer *viewer = document.Viewers().GetViewer(i);
        trees.push_back(viewer && viewer->GetViewportCount() > 0 ? viewer->GetViewport(0)->GetNodara() : nullptr);
    }
    return trees;
}

// After a scene was read in place of another: each view the file brought
// no tree for shows the new scene as a window opening it first would (the
// old view would show the new scene small, off-centre or not at all).
void ShowOpenedScene(SgDocument &document, const std::vector<const SgSeparator *> &before)
{
    for (int i = 0; i < document.Viewers().GetViewerCount(); ++i) {
        SgViewer *viewer = document.Viewers().GetViewer(i);
        if (!viewer || viewer->GetViewportCount() == 0)
            continue;
        SgViewport *viewport = viewer->GetViewport(0);
        if (static_cast<size_t>(i) < before.size() && viewport->GetNodara() != before[i])
            continue;
        Viewing::ShowOpenedScene(*viewport);
        viewer->Redraw(false);
    }
}

} // namespace

int SceneFiles::OpenFile(const char *name, bool deleteScene, SgNode *root)
{
    SgDocument *document = Document();
    if (!document || !name || !*name)
        return SgDocumentFiles::kNothingRead;
    const std::vector<const SgSeparator *> viewsBefore = deleteScene ? ViewTrees(*document) : std::vector<const SgSeparator *>();
    const int result = ReadScene(*document, name, deleteScene, root);
    if (deleteScene && IsRead(result))
        ShowOpenedScene(*document, viewsBefore);
    return result;
}

int SceneFiles::ReadScene(SgDocument &sceneDocument, const char *name, bool deleteScene, SgNode *root)
{
    SgDocument *document = &sceneDocument;
    const std::string given = name;
    if (!UrlDownloader::IsUrl(given)) {
        const int result = document->Files().OpenFile(name, deleteScene, root);
        if (deleteScene && IsRead(result))
            MarkSaved();
        return result;
    }

    const std::string address = m_urlCache ? given : RequestAddress(given);
    std::string local;
    bool failed = false;
    if (!DownloadTo(address, false, local, failed)) {
        // A server-side model script that fails leaves the model itself,
        // which lies in a fixed place beside the script.
        const std::string fallback = FallbackAddress(given);
        if (fallback.empty() || !DownloadTo(fallback, true, local, failed)) {
            SgDiagTellUser(SgDiagLevel::Error, kPackage, "Cannot download " + given, "Error");
            return SgDocumentFiles::kNothingRead;
        }
    }
    const std::string previousName = document->Files().GetFileName();
    const int result = document->Files().OpenFile(local.c_str(), deleteScene, root);
    // The download cache is no file of the user's: a later save asks where.
    if (deleteScene)
        document->Files().SetFileName(IsRead(result) ? std::string() : previousName);
    if (deleteScene && IsRead(result))
        MarkSaved();
    return result;
}

std::optional<int> SceneFiles::OpenChosenFile(const char *title, const char *extension, const char *filter,
                                               bool deleteScene)
{
    if (m_creation.GetActiveTool())
        m_creation.DeleteActiveTool();
    // A scene read in place of this one cannot be undone: its changes are
    // offered for saving first.
    // What came of an Open is said where the command says it is done: the
    // entry's help would stay on the line otherwise.
    if (deleteScene && !MayReplaceScene()) {
        m_workspace.SetDoneText(WhatCameOfFile(std::nullopt, "opened"));
        return std::nullopt;
    }
    FileRequest request;
    request.title = title;
    request.defaultExtension = extension;
    request.filter = filter;
    const std::optional<std::string> path = ChooseFile(request);
    if (!path) {
        if (deleteScene)
            m_workspace.SetDoneText(WhatCameOfFile(std::nullopt, "opened"));
        return std::nullopt;
    }
    const int result = OpenFile(path->c_str(), deleteScene, nullptr);
    if (deleteScene && IsRead(result))
        m_workspace.SetDoneText(WhatCameOfFile(path, "opened"));
    // What an insertion leaves out is said where the command says it is done.
    if (deleteScene || !IsRead(result) || !Document())
        return result;
    const int lights = Document()->Files().GetLightsLeftOut();
    const int cameras = Document()->Files().GetCamerasLeftOut();
    std::string said;
    if (lights > 0)
        said = "inserted without its " + (lights == 1 ? std::string("light") : std::to_string(lights) + " lights") +
               " (lights at a file's top level would light the whole scene)";
    if (cameras > 0)
        said += (said.empty() ? "inserted without its " : "; without its ") +
                (cameras == 1 ? std::string("camera") : std::to_string(cameras) + " cameras") +
                " (a camera at a file's top level would become the view of the whole scene)";
    if (!said.empty())
        m_workspace.SetDoneText(said);
    return result;
}

std::optional<int> SceneFiles::OnOpenFile(bool deleteScene)
{
    return OpenChosenFile(deleteScene ? "Open" : "Insert Scene", "kvrx", kOpenFilter, deleteScene);
}

int SceneFiles::ReadFileStream(std::istream &in, bool deleteScene, const char *name)
{
    return Document() ? Document()->Files().ReadFileStream(in, name ? name : "", deleteScene, nullptr)
                       : SgDocumentFiles::kNothingRead;
}

void SceneFiles::OnLoadLayout()
{
    // A layout is read into the scene, not in its place.
    OpenChosenFile("Load Layout", "lay", kLayoutFilter, false);
}

// ---- Importing --------------------------------------------------------------------------------

bool SceneFiles::ImportStl(const char *path)
{
    SgSeparator *root = m_workspace.GetRoot();
    if (!root)
        return false;
    SgRef<SgNode> shape(SgStlReader::ReadFile(path, kStlTolerance));
    if (!shape)
        return false;
    auto *object = new SgObject(true, true);
    object->AddChild(shape.get());
    root->AddChild(object);
    return true;
}

void SceneFiles::ImportFile(bool)
{
    if (!Document())
        return;
    if (m_creation.GetActiveTool())
        m_creation.DeleteActiveTool();
    FileRequest request;
    request.title = "Import";
    request.defaultExtension = "stl";
    request.filter = kImportFilter;
    const std::optional<std::string> path = ChooseFile(request);
    // Only STL is imported; a chooser cannot say which filter was used, so
    // the name says it.
    if (!path || LowerExtension(*path) != "stl")
        return;
    {
        SgKeyPoint keyPoint(Document());
        ImportStl(path->c_str());
    }
    m_workspace.Redraw();
}

// ---- Saving ---------------------------------------------------------------------------------------

int SceneFiles::Save(const char *path)
{
    const int result = Document() ? Document()->Files().Save(path, "") : 0;
    if (result)
        MarkWritten();
    return result;
}

int SceneFiles::SaveStream(SgNode *root, std::ostream *out, const char *format)
{
    return Document() ? Document()->Files().SaveStream(root, out, format) : 0;
}

size_t SceneFiles::StrayBytesAfterLastBlock(const std::string &text)
{
    // Only texts long enough to hold a scene are looked at.
    constexpr size_t kShortest = 100;
    if (text.size() < kShortest)
        return 0;
    for (size_t p = text.size() - 1; p >= kShortest; --p) {
        if (text[p] != '\n' || text[p - 1] != '}')
            continue;
        const size_t stray = text.size() - p - 1;
        if (stray > 0)
            SgDiagWarning(kPackage, "Corupted EOF at %zu: %zu bytes after the last block", p, stray);
        return stray;
    }
    return 0;
}

std::string SceneFiles::SaveToStringFix()
{
    std::ostringstream text;
    if (!SaveStream(nullptr, &text, "kvrx"))
        return std::string();
    // The text is returned whole: what follows the last block (the layout
    // and the views) belongs to it. Bytes after a closing line that end
    // the text are only reported.
    std::string whole = text.str();
    StrayBytesAfterLastBlock(whole);
    return whole;
}

int SceneFiles::SaveToUrl(const char *url, const char *)
{
    SgDiagTellUser(SgDiagLevel::Warning, kPackage,
                   std::string("Saving to an address is not supported: ") + (url ? url : ""), "Save");
    return 0;
}

bool SceneFiles::OnSaveFile(int mode)
{
    std::optional<std::string> written;
    const bool saved = WriteChosenFile(mode, written);
    m_workspace.SetDoneText(WhatCameOfFile(saved ? written : std::nullopt, "saved"));
    return saved;
}

bool SceneFiles::WriteChosenFile(int mode, std::optional<std::string> &written)
{
    SgDocument *document = Document();
    if (!document)
        return false;
    // An object half drawn is no part of the scene the user saves.
    m_creation.DropCreationUnderWay();
    FileRequest request;
    request.save = true;
    if (mode >= 2) {
        request.title = "Save Layout";
        request.defaultExtension = "lay";
        request.initialName = "Layout";
        request.filter = kLayoutFilter;
        written = ChooseFile(request);
        return written && document->Files().Save(written->c_str(), "lay");
    }
    std::string name = document->Files().GetFileName();
    if (name.empty())
        name = "Untitled";
    const std::string extension = LowerExtension(name);
    // Scene text written into a ".wrl" (or any other foreign) name would no
    // longer be what the name says: such a document is saved as a new
    // "kvrx" file.
    // A read-only file is the user's to keep: the save goes elsewhere only
    // when asked to (writing through the folder would replace it anyway).
    if (mode == kSave && name != "Untitled" && SgDocumentFiles::IsReadOnlyFile(name)) {
        if (GetNotifier().Message(ShownName(name) + " is read-only: Save As?", "Save", Notifier::Buttons::YesNo,
                                  Notifier::Icon::Question) != Notifier::Yes)
            return false;
        mode = kSaveAs;
    }
    // The document tells what failed in a save: nothing is said twice.
    const bool ownFormat = extension == "kvrx";
    // Nor is a file the save cannot write where the name leads (a folder
    // that may not be written in, a link into a missing folder) tried: the
    // user hears why and may choose another name.
    std::string why;
    if (mode == kSave && name != "Untitled" && ownFormat && !SgReplacingFile::CanReplace(name, why)) {
        if (GetNotifier().Message(ShownName(name) + " cannot be written (" + why + "): Save As?", "Save",
                                  Notifier::Buttons::YesNo, Notifier::Icon::Question) != Notifier::Yes)
            return false;
        mode = kSaveAs;
    }
    if (mode == kSave && name != "Untitled" && ownFormat) {
        if (!document->Files().Save(name.c_str(), "kvrx"))
            return false;
        MarkWritten();
        written = name;
        return true;
    }
    if (!ownFormat && name != "Untitled")
        name = std::filesystem::path(name).replace_extension(".kvrx").string();
    request.title = "Save As";
    request.defaultExtension = "kvrx";
    request.initialName = name;
    request.filter = kSaveFilter;
    std::optional<std::string> path = ChooseFile(request);
    if (!path)
        return false;
    std::string chosen = *path;
    std::string kind = LowerExtension(chosen);
    if (kind.empty()) {
        chosen += ".kvrx";
        kind = "kvrx";
    }
    if (kind == "bmp") {
        SgViewer *viewer = m_workspace.GetCurrentViewer();
        const SgRect client = viewer && viewer->GetWindow()
                                  ? static_cast<SgPlatformWindow *>(viewer->GetWindow())->GetClientRect()
                                  : SgRect{};
        SgReplacingFile picture(chosen);
        if (!viewer || client.IsEmpty() || !picture.IsOpen() ||
            !picture.WriteStream([&](std::ostream &out) {
                return BmpUtils::SaveBmp(viewer, client.Width(), client.Height(), out);
            }) ||
            !picture.Commit()) {
            const std::string why = picture.GetError();
            SgDiagTellUser(SgDiagLevel::Error, kPackage,
                           "Cannot write the picture " + chosen + (why.empty() ? "" : ": " + why), "Save");
            return false;
        }
        written = chosen;
        return true;
    }
    if (!document->Files().Save(chosen.c_str(), kind.c_str()))
        return false;
    document->Files().SetFileName(chosen);
    MarkWritten();
    written = chosen;
    return true;
}

// ---- Reports and export ------------------------------------------------------------------------------

std::string SceneFiles::ModelInfo(int what, SgNode *root)
{
    if (what != kTextureFiles)
        return std::string();
    SgNode *start = root ? root : m_workspace.GetRoot();
    if (!start)
        return std::string();
    FindNodeByClassID textures(SgTexture2D::ClassID());
    SgFindAction find(&textures);
    find.m_bFirstOnly = false;
    find.Apply(start);
    std::string info;
    for (SgNode *node : find.m_Found)
        if (auto *texture = dynamic_cast<SgTexture2D *>(node))
            info += texture->m_filename.Get().GetPath() + ";";
    return info;
}

bool SceneFiles::CreateThumbnail(int width, int height, std::ostream &out)
{
    SgViewer *viewer = m_workspace.GetDefaultViewer();
    return viewer && width > 0 && height > 0 && BmpUtils::SaveBmp(viewer, width, height, out);
}

bool SceneFiles::ExportSelection(const char *path, const char *)
{
    SgSelectionHandler *selection = m_workspace.Selection();
    if (!selection || !path || !*path)
        return false;
    std::string error;
    if (!SgExportStlAction::ExportPaths(path, selection->GetPathList(), &error)) {
        SgDiagTellUser(SgDiagLevel::Error, kPackage, std::string("Cannot export to ") + path + ": " + error,
                       "Export");
        return false;
    }
    return true;
}

} // namespace drevon
