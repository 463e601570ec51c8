// The facade's lifecycle: its document and viewers.
#include "facade/CDrevon.h"
#include "facade/Annotations.h"
#include "facade/ButtonTable.h"
#include "facade/DialogTable.h"
#include "facade/HostEvents.h"
#include "facade/Modelling.h"
#include "facade/Playback.h"
#include "facade/SceneAccess.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "facade/CommandRecord.h"
#include "facade/Creation.h"
#include "facade/Shortcuts.h"
#include "facade/Viewing.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/handlers/SgUserHandler.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgExternalFile.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/render/SgTextureManager.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgViewer.h"
#include "platform/window/SgWindowMessages.h"
#include "facade/DxVec32Color.h"
#include "facade/FieldEditing.h"
#include "solids/Solvane.h"
#include "platform/SgDiagnostics.h"
#include "platform/window/SgPlatformWindow.h"
#include "platform/controls/SgVectorFieldModel.h"
#include "facade/FacadePackage.h"

namespace drevon {

namespace {

// Boolean nodes made while the facade stands take its engine: the metaball
// action when its flag is set, the solid one otherwise.
int BooleanEngineOf(SgGeometricShape *shape, void *data)
{
    auto *facade = static_cast<CDrevon *>(data);
    if (!shape || !shape->IsDerivedFrom(SgBoolean::ClassID()))
        return 0;
    return facade && facade->GetCreation().GetMetaball() ? SgBoolean::kMetaballEngine : SgBoolean::kSolidEngineAlt;
}

std::string ModuleFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

} // namespace

// ---- Construction --------------------------------------------------------------------

struct CDrevon::Families {
    Families(CDrevon &facade, Workspace &workspace)
        : buttons(facade, hostEvents), shortcuts(facade, workspace, hostEvents, creation),
          fieldEditing(workspace, creation), playback(workspace), dialogs(facade, workspace, buttons),
          files(workspace, creation), annotations(workspace, creation, buttons),
          viewing(workspace, buttons, shortcuts), selectionEditing(workspace, creation),
          creation(workspace, buttons), modelling(workspace, creation, buttons),
          sceneAccess(workspace), hostEvents(workspace)
    {
    }

    // Made in this order and destroyed in the reverse one. A family is
    // handed references to families made after it, which it may keep but
    // not call before the facade stands.
    ButtonTable buttons;
    Shortcuts shortcuts;
    FieldEditing fieldEditing;
    Playback playback;
    DialogTable dialogs;
    SceneFiles files;
    Annotations annotations;
    Viewing viewing;
    SelectionEditing selectionEditing;
    Creation creation;
    Modelling modelling;
    SceneAccess sceneAccess;
    HostEvents hostEvents;
};

CDrevon::CDrevon() : m_families(std::make_unique<Families>(*this, m_workspace))
{
    // The importers of external parts are the libraries' own (the engine's
    // STL reader, the solid library's scene text), registered once at their
    // start-up: a facade made later must not take away one a host
    // registered meanwhile.
    solvane::Solvane::Init();
    RegisterFacadeClasses();
}

ButtonTable &CDrevon::GetButtons() { return m_families->buttons; }
Shortcuts &CDrevon::GetShortcuts() { return m_families->shortcuts; }
HostEvents &CDrevon::GetHostEvents() { return m_families->hostEvents; }
SceneFiles &CDrevon::GetFiles() { return m_families->files; }
Playback &CDrevon::GetPlayback() { return m_families->playback; }
SelectionEditing &CDrevon::GetSelectionEditing() { return m_families->selectionEditing; }
Creation &CDrevon::GetCreation() { return m_families->creation; }
Annotations &CDrevon::GetAnnotations() { return m_families->annotations; }
Viewing &CDrevon::GetViewing() { return m_families->viewing; }
DialogTable &CDrevon::GetDialogs() { return m_families->dialogs; }
Modelling &CDrevon::GetModelling() { return m_families->modelling; }
SceneAccess &CDrevon::GetSceneAccess() { return m_families->sceneAccess; }
FieldEditing &CDrevon::GetFieldEditing() { return m_families->fieldEditing; }

CDrevon::~CDrevon()
{
    // The timer's callback names this object: it must not outlive it.
    m_families->playback.Stop();
    // Dialogs edit the document and report to this object.
    m_families->dialogs.Reap(true);
    m_families->creation.ReleaseActiveTool();
    LeaveDocumentHooks();
    if (GetDocument() && !m_bExternalDocument)
        DeleteDocument();
}

void CDrevon::LeaveDocumentHooks()
{
    // A document given from outside outlives this facade: it must not keep
    // calling it.
    SgDocument *document = GetDocument();
    if (document && document->GetShapeActionIdData() == this)
        document->SetShapeActionIdFunc(nullptr, nullptr);
}

// ---- Document -------------------------------------------------------------------------

SgDocument *CDrevon::CreateDocument()
{
    std::error_code error;
    m_workingDir = std::filesystem::current_path(error).string();
    m_pluginDir = ModuleFolder();
    SgDocument *document = SgDocument::Create();
    if (!document) {
        SgDiagTellUser(SgDiagLevel::Error, kPackage, "No document could be made", "Error");
        return nullptr;
    }
    document->SetTextureMngrFactory(&SgTextureManager::DocumentFactory);
    SetDocument(document);
    m_bExternalDocument = false;
    // The document's own members are no steps the user can undo.
    document->SetUndoRecording(false);
    auto *handler = new SgUserHandler;
    handler->SetUserFunc(&Shortcuts::KeyEvent, &m_families->shortcuts);
    document->GetRoot()->AddChild(handler);
    m_families->playback.Rewind();
    document->SetUndoRecording(true);
    m_families->files.MarkSaved();
    return document;
}

void CDrevon::SetDocument(SgDocument *document)
{
    SgDocument *previous = GetDocument();
    if (document == previous)
        return;
    Families &families = *m_families;
    // A dialog never outlives the document it edits.
    families.dialogs.Reap(true);
    families.creation.ForgetDocument();
    families.fieldEditing.ListenTo(nullptr);
    families.viewing.ListenTo(nullptr);
    families.hostEvents.ListenTo(nullptr);
    LeaveDocumentHooks();
    if (previous && !m_bExternalDocument)
        DeleteDocument();
    m_workspace.SetDocument(document);
    m_bExternalDocument = true;
    if (!document)
        return;
    // What the user opens here is edited object by object, also when
    // another program wrote it.
    document->Files().SetMakingObjectsOfForeignFiles(true);
    families.fieldEditing.ListenTo(document);
    // Boolean nodes joining this document take this facade's engine.
    document->SetShapeActionIdFunc(&BooleanEngineOf, this);
    families.viewing.ListenTo(document);
    families.hostEvents.ListenTo(document);
}

void CDrevon::CloseDialog(CCadDlg &dialog)
{
    GetDialogs().Closed(&dialog);
}

void CDrevon::DeleteDocument()
{
    SgDocument *document = GetDocument();
    if (!document)
        return;
    Families &families = *m_families;
    families.playback.Stop();
    families.dialogs.Reap(true);
    // Nodes the facade holds must go while their document stands.
    families.creation.ForgetDocument();
    families.fieldEditing.ForgetFields();
    families.viewing.ForgetAttachedCamera();
    // The viewers go below: no full screen to give back.
    families.viewing.ListenTo(nullptr);
    document->History().ResetUndo();
    // The viewers go first: a viewer left behind would hold scene nodes
    // that still name the destroyed document. A host window whose viewer
    // went only loses its listener.
    while (document->Viewers().GetViewerCount() > 0)
        delete document->Viewers().GetViewer(0);
    SgDocument::Destroy(document);
    m_workspace.SetDocument(nullptr);
}

SgSeparator *CDrevon::GetRoot() const
{
    return m_workspace.GetRoot();
}

SgTextureManager *CDrevon::GetTextureMngr() const
{
    SgDocument *document = GetDocument();
    return document ? document->GetTextureMngr() : SgTextureManager::CTextureManagerFactory(0);
}

std::string CDrevon::GetCurrentFile() const
{
    SgDocument *document = GetDocument();
    return document ? document->Files().GetFileName() : std::string();
}

int CDrevon::SetTexturePathes(const char *list)
{
    SgTextureManager *manager = GetTextureMngr();
    return manager && list ? manager->SetTexturePathesList(list) : 0;
}

// ---- Viewers ----------------------------------------------------------------------------

SgViewer *CDrevon::CreateViewer(SgPlatformWindow *window)
{
    return m_families->viewing.CreateViewer(window);
}

SgViewer *CDrevon::GetDefaultViewer()
{
    return m_workspace.GetDefaultViewer();
}

SgViewer *CDrevon::GetCurrentViewer() const
{
    return m_workspace.GetCurrentViewer();
}

void CDrevon::DeleteViewer(SgViewer *viewer)
{
    if (!viewer)
        return;
    m_families->viewing.ForgetViewer(viewer);
    delete viewer;
}

SgPlatformWindow *CDrevon::CreateGraphicWindow(const char *name, int width, int height)
{
    return Viewing::CreateGraphicWindow(name, width, height);
}

SgViewer *CDrevon::CreateWinViewer(const char *name, int width, int height)
{
    return m_families->viewing.CreateWinViewer(name, width, height);
}

void CDrevon::RedrawCurrent(bool whole)
{
    m_workspace.RedrawCurrent(whole);
}

void CDrevon::Refresh(int mode)
{
    if (SgDocument *document = GetDocument())
        document->Refresh(mode);
    Redraw();
}

} // namespace drevon
