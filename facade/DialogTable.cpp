// The dialog family, the facade's table of open dialogs: opening through the host's dialog
// factory, one instance per dialog, the slots freed when a dialog reports
// its closing, and every dialog gone before the document it edits.
#include "facade/DialogTable.h"

#include "dialogs/CCadDlg.h"
#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "facade/Workspace.h"
#include "facade/ButtonTable.h"
#include "facade/CommandRecord.h"
#include "facade/DialogFactory.h"
#include "platform/SgDiagnostics.h"
#include "facade/FacadePackage.h"

namespace drevon {

namespace {

// A slot of the table that holds no dialog.
constexpr int kNoDialogButton = 0;

} // namespace

DialogTable::DialogTable(CDrevon &facade, Workspace &workspace, ButtonTable &buttons)
    : m_facade(facade), m_workspace(workspace), m_buttons(buttons) {}

DialogTable::~DialogTable() = default;

void DialogTable::Reap(bool all)
{
    if (all)
        CloseAll();
    for (Slot &slot : m_slots)
        if (slot.id == 0 && slot.instance) {
            // Moved out first: a window that reports anything while it goes
            // finds the slot already empty.
            std::unique_ptr<DialogInstance> gone = std::move(slot.instance);
            gone->DestroyWindow();
        }
}

int DialogTable::Open(int button, const char *name)
{
    Reap(false);
    // What the button opens, its id in the table and how many objects it
    // needs, is its record's.
    const CommandRecord *opener = FindDialogCommand(button);
    if (!opener || !m_workspace.GetDocument())
        return 0;
    SgSelectionHandler *selection = m_workspace.Selection();
    const int selected = selection ? selection->GetSelCount() : 0;
    if (selected < opener->opens.selected)
        return 1;
    if (!m_factory || !m_factory->CanMake(button)) {
        SgDiagTellUser(SgDiagLevel::Warning, kPackage, "This dialog is not available");
        return 0;
    }
    for (Slot &slot : m_slots)
        if (slot.id == opener->opens.table) {
            // Told first: the message box takes the focus while it shows,
            // and the open dialog is to have it once the box is gone.
            SgDiagTellUser(SgDiagLevel::Warning, kPackage, "Cannot open the same dialog");
            if (slot.instance)
                slot.instance->Raise();
            return 0;
        }
    Slot *free = nullptr;
    for (Slot &slot : m_slots)
        if (slot.id == 0 && !slot.instance) {
            free = &slot;
            break;
        }
    if (!free) {
        SgDiagTellUser(SgDiagLevel::Warning, kPackage,
                       "Too many dialogs are open (" + std::to_string(kSlots) + "): close one first");
        return 0;
    }
    DialogRequest request;
    request.button = button;
    request.dialogId = opener->opens.table;
    request.name = name;
    request.owner = this;
    // The slot is taken while the window is made, so that the dialog's own
    // start-up finds it; a dialog that cannot be made gives it back.
    free->id = opener->opens.table;
    free->button = button;
    std::unique_ptr<DialogInstance> instance = m_factory->Make(m_facade, request);
    // (A window may bring its logic with it: asked for once it is made.)
    if (!instance || !instance->Create() || !instance->GetDialog()) {
        free->id = 0;
        free->button = kNoDialogButton;
        if (instance)
            instance->DestroyWindow();
        SgDiagTellUser(SgDiagLevel::Error, kPackage, "Error creating Dialog");
        return 0;
    }
    // Whatever the factory did, the closing of what opens here reaches this
    // table.
    instance->GetDialog()->SetOwner(this);
    // The table knows a dialog by its own id from here on (the one its
    // closing is matched by).
    free->id = instance->GetDialog()->GetID() != 0 ? instance->GetDialog()->GetID() : opener->opens.table;
    free->instance = std::move(instance);
    m_buttons.SetButtonState(1, button, false);
    free->instance->Show();
    return 1;
}

bool DialogTable::CanOpen(int button) const
{
    const CommandRecord *opener = FindDialogCommand(button);
    if (!opener || !m_workspace.GetDocument() || !m_factory || !m_factory->CanMake(button))
        return false;
    SgSelectionHandler *selection = m_workspace.Selection();
    return (selection ? selection->GetSelCount() : 0) >= opener->opens.selected;
}

void DialogTable::Closed(const CCadDlg *closing)
{
    if (!closing)
        return;
    for (Slot &slot : m_slots) {
        if (slot.id == 0 || !slot.instance || slot.instance->GetDialog() != closing)
            continue;
        const int button = slot.button;
        slot.id = 0;
        slot.button = kNoDialogButton;
        m_buttons.SetButtonState(0, button, false);
        return;
    }
}

void DialogTable::DialogClosed(CCadDlg &dialog)
{
    Closed(&dialog);
}

std::string DialogTable::GetDialogMemory(const std::string &name) const
{
    const auto found = m_memory.find(name);
    return found == m_memory.end() ? std::string() : found->second;
}

void DialogTable::SetDialogMemory(const std::string &name, const std::string &value)
{
    m_memory[name] = value;
}

void DialogTable::CloseAll()
{
    for (Slot &slot : m_slots) {
        if (slot.id == 0)
            continue;
        const int button = slot.button;
        slot.id = 0;
        slot.button = kNoDialogButton;
        m_buttons.SetButtonState(0, button, false);
        if (slot.instance) {
            if (CCadDlg *dialog = slot.instance->GetDialog())
                dialog->KeepStay();
            slot.instance->DestroyWindow();
        }
    }
}

bool DialogTable::IsOpen(int button) const
{
    if (button == 0)
        return false;
    for (const Slot &slot : m_slots)
        if (slot.id != 0 && slot.button == button)
            return true;
    return false;
}

int DialogTable::GetOpenCount() const
{
    int count = 0;
    for (const Slot &slot : m_slots)
        count += slot.id != 0 ? 1 : 0;
    return count;
}

DialogInstance *DialogTable::FindOpen(int button) const
{
    for (const Slot &slot : m_slots)
        if (slot.id != 0 && slot.button == button)
            return slot.instance.get();
    return nullptr;
}

} // namespace drevon
