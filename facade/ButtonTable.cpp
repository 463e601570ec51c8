// The facade's button table: command ids to entries, their operations and
// predicates, and the states the host shows.
#include "facade/ButtonTable.h"

#include "facade/Workspace.h"
#include "facade/CommandRecord.h"
#include "facade/HostEvents.h"
#include "facade/FacadePackage.h"
#include "platform/SgDiagnostics.h"

namespace drevon {

ButtonTable::ButtonTable(CDrevon &facade, HostEvents &hostEvents)
    : m_facade(facade), m_hostEvents(hostEvents)
{
    // Every map slot starts unmapped, while the entries keep their zeroed initial values
    // (commandId 0 marks an unused one).
    initButtonMap();
}

void ButtonTable::initButtonMap()
{
    m_buttonMap.fill(kUnmapped);
}

bool ButtonTable::SetButtonStateCB(int button, ButtonStateCallback state, void *data, int commandId, int states,
                                   ApplyFn apply, UpdateFn update, ButtonStateCallback init)
{
    if (button < 0 || button >= kButtonCount) {
        SgDiagWarning(kPackage, "button %d is outside the table (0..%d)", button, kButtonCount - 1);
        return false;
    }
    // A negative command id fills the entry without being mapped and skips this range check. Id
    // 32768 maps to slot 0; id 33168 (slot 400) is refused.
    const int slot = commandId - kFirstCommandId;
    if (commandId >= 0 && (slot < 0 || slot >= kButtonMapSize)) {
        SgDiagWarning(kPackage, "command %d is outside the table (%d..%d)", commandId, kFirstCommandId,
                      kFirstCommandId + kButtonMapSize - 1);
        return false;
    }
    // An entry already in use is overwritten except for imageBase; the map slot of its old command
    // id still names this entry.
    ButtonData &entry = m_buttons[button];
    entry.stateCallback = state;
    entry.initCallback = init;
    entry.data = data;
    entry.commandId = commandId;
    entry.states = states;
    entry.apply = apply;
    entry.update = update;
    if (commandId >= 0)
        m_buttonMap[slot] = static_cast<uint16_t>(button);
    return true;
}

int ButtonTable::MapCommand(int commandId) const
{
    // The subtraction is done in long so that an id near the bottom of int's range cannot
    // overflow.
    const long slot = long(commandId) - kFirstCommandId;
    if (slot < 0 || slot >= kButtonMapSize)
        return -1;
    const uint16_t index = m_buttonMap[slot];
    // kUnmapped and indices beyond the entries both read as -1.
    return index == kUnmapped || index >= kButtonCount ? -1 : index;
}

int ButtonTable::GetButtonIndex(int commandId) const
{
    return MapCommand(commandId);
}

ButtonTable::ButtonData *ButtonTable::GetButtonData(int commandId)
{
    const int index = MapCommand(commandId);
    // A mapped entry whose commandId is 0 counts as unused and gives null.
    if (index < 0 || m_buttons[index].commandId == 0)
        return nullptr;
    return &m_buttons[index];
}

ButtonTable::ButtonData *ButtonTable::GetButtonDataByIndex(int button)
{
    return button >= 0 && button < kButtonCount ? &m_buttons[button] : nullptr;
}

bool ButtonTable::ApplyButton(int commandId)
{
    const int index = MapCommand(commandId);
    if (index < 0 || !m_buttons[index].apply)
        return false;
    // The operation receives the button index, never the command id.
    m_buttons[index].apply(m_facade, index);
    return true;
}

bool ButtonTable::ApplyUpdate(int commandId)
{
    const int index = MapCommand(commandId);
    // An entry that runs nothing is shown disabled rather than doing
    // nothing when chosen.
    if (index < 0 || !m_buttons[index].apply)
        return false;
    const UpdateFn update = m_buttons[index].update;
    return update ? update(m_facade, index) : true;
}

void ButtonTable::postProcessButtons()
{
    for (int index = 0; index < kButtonCount; ++index) {
        ButtonData &entry = m_buttons[index];
        // One button the host could not set up does not leave the later
        // multi-state buttons showing stale states.
        if (entry.initCallback && entry.initCallback(-1, entry.commandId, entry.data) == 0)
            SgDiagWarning(kPackage, "button %d (command %d) could not be set up", index, entry.commandId);
        // This runs for every multi-state entry that has an operation, even when its init callback
        // failed.
        if (entry.apply && entry.states > 1)
            entry.apply(m_facade, kSetUpStates);
    }
}

void ButtonTable::SetButtonState(int state, int button, bool remember)
{
    if (button < 0 || button >= kButtonCount)
        return;
    // The state is stored before the callbacks run, so a callback that calls GetButtonState reads
    // the new one.
    m_buttonStates[button] = state;
    const ButtonData &entry = m_buttons[button];
    if (entry.stateCallback)
        entry.stateCallback(state, entry.commandId, entry.data);
    m_hostEvents.NotifyButtonState(button, state);
    // With remember, a non-zero state makes this the checked button, and state 0 sets the checked
    // button to 0 even when another one was checked.
    if (remember)
        m_nCheckedButton = state != 0 ? button : 0;
}

int ButtonTable::GetButtonState(int button) const
{
    return button >= 0 && button < kButtonCount ? m_buttonStates[button] : 0;
}

namespace {

int ButtonOfRecord(int commandId)
{
    // The records reached by their button alone share the id of no command.
    const CommandRecord *record = commandId != cmd::kNoCommand ? FindCommand(commandId) : nullptr;
    return record ? record->button : kNoButton;
}

} // namespace

void ButtonTable::SetCommandState(int commandId, int state)
{
    // A command that has no record or no button changes nothing.
    const int button = ButtonOfRecord(commandId);
    if (button != kNoButton)
        SetButtonState(state, button, false);
}

int ButtonTable::GetCommandState(int commandId) const
{
    const int button = ButtonOfRecord(commandId);
    return button != kNoButton ? GetButtonState(button) : 0;
}

// ---- The standard table ----------------------------------------------------------------------

void ButtonTable::RegisterControlButtons(ButtonStateCallback check, ButtonStateCallback image,
                                         ButtonStateCallback init, void *data)
{
    int count = 0;
    const CommandRecord *records = GetCommands(count);
    for (int i = 0; i < count; ++i) {
        const CommandRecord &record = records[i];
        if (record.button == kNoButton)
            continue;
        ButtonStateCallback state = nullptr;
        ButtonStateCallback setUp = nullptr;
        // Check buttons get no init callback, and kinds other than Check and Image get no
        // callbacks at all, yet they are still mapped with their operation.
        if (record.stateKind == StateKind::Check)
            state = check;
        else if (record.stateKind == StateKind::Image) {
            state = image;
            setUp = init;
        }
        // A record whose button or id lies outside the table is refused with a warning, and the
        // loop goes on.
        SetButtonStateCB(record.button, state, data, record.id, record.states, record.apply, record.update, setUp);
    }
}

} // namespace drevon
