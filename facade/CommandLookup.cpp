// What reads the command records for the menus, toolbars, keys and
// scripts: finding a command, running it, its enable and check states.
#include "facade/CommandRecord.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <span>
#include <unordered_map>

#include "engine/core/SgKeyPoint.h"
#include "facade/CommandOperation.h"
#include "facade/ButtonTable.h"
#include "facade/WindowCommands.h"
#include "platform/window/SgWindowMessages.h"

namespace drevon {

namespace {

// Every record once; of two records of one id the later one counts.
std::span<const CommandRecord> Records()
{
    // GetCommands returns the first record of the table and fills `count` with the number of
    // records. The span built from both lets each search below walk the whole table with a
    // range-for, in table order.
    int count = 0;
    const CommandRecord *records = GetCommands(count);
    return {records, static_cast<std::size_t>(count)};
}

} // namespace

const CommandRecord *FindCommand(int id)
{
    // Every toolbar button and menu item asks for its record each time the
    // window goes idle. Of two records of one id the later one counts.
    static const std::unordered_map<int, const CommandRecord *> kById = [] {
        // The map is built once, on the first call, in one pass over the table. Because
        // `byId[record.id]` assigns rather than inserts, a later record with an id already seen
        // replaces the earlier one.
        std::unordered_map<int, const CommandRecord *> byId;
        for (const CommandRecord &record : Records())
            byId[record.id] = &record;
        return byId;
    }();
    const auto found = kById.find(id);
    // An id that no record carries gives null. The callers then treat the id as one for the button
    // table, or as unknown.
    return found == kById.end() ? nullptr : found->second;
}

bool RunCommand(int id, CDrevon &facade, CommandWindow &window)
{
    const CommandRecord *record = FindCommand(id);
    // However many objects it touches, the command is one step to undo.
    std::optional<SgKeyPoint> step;
    // The optional is filled before the command runs and is destroyed only when the function
    // returns, so everything the run or the button-table call changes falls inside that one step.
    // A record without undoStep leaves it empty.
    if (record && record->undoStep)
        step.emplace(facade.GetDocument());
    // A record with its own run function decides the result by itself. A record that has only
    // apply, or no record at all, falls through to the button table.
    if (record && record->run)
        return record->run(facade, window);
    // Facade ids, and ids a host registered with the facade itself.
    return !IsWindowCommand(id) && facade.GetButtons().ApplyButton(id);
}

void RunFacadeRecord(const CommandRecord &record, CDrevon &facade)
{
    if (!record.apply)
        return;
    std::optional<SgKeyPoint> step;
    if (record.undoStep)
        step.emplace(facade.GetDocument());
    record.apply(facade, record.button);
}

bool RunFacadeCommand(int id, CDrevon &facade)
{
    const CommandRecord *record = FindCommand(id);
    // Only records that have both an operation and a real button are run by id here, since apply
    // is always handed the record's own button.
    if (!record || !record->apply || record->button == kNoButton)
        return false;
    RunFacadeRecord(*record, facade);
    return true;
}

const CommandRecord *FindButtonCommand(int button, std::string_view script)
{
    // The scan goes in table order, so of two records with the same button and script the first
    // one is returned, the opposite of FindCommand. The kNoButton test stops a query for kNoButton
    // from matching every record that has no button.
    for (const CommandRecord &record : Records())
        if (record.button == button && button != kNoButton && record.apply && record.script && script == record.script)
            return &record;
    return nullptr;
}

const CommandRecord *FindNamedCommand(std::string_view script, std::string_view argument)
{
    // Both names must be set and both must match. For example, ("ChangeView", "top") finds the Top
    // view record and ("BooleanOperation", "union") finds the Union record.
    for (const CommandRecord &record : Records())
        if (record.apply && record.script && record.scriptArgument && script == record.script &&
            argument == record.scriptArgument)
            return &record;
    return nullptr;
}

std::vector<std::string> ScriptArguments(std::string_view script)
{
    std::vector<std::string> names;
    // Names are gathered in table order, and apply is not required here. For example, "ChangeView"
    // yields bottom, top, left, right, back, front. A record that has a script but no argument
    // adds nothing.
    for (const CommandRecord &record : Records())
        if (record.script && record.scriptArgument && script == record.script)
            names.emplace_back(record.scriptArgument);
    return names;
}

int OpeningButton(const CommandRecord &record)
{
    // A record whose opens.table is 0 opens no dialog and yields 0. Otherwise the record's own
    // button wins, and opens.button is used only when the record has kNoButton.
    if (record.opens.table == 0)
        return 0;
    return record.button != kNoButton ? record.button : record.opens.button;
}

const CommandRecord *FindDialogCommand(int button)
{
    // Button 0 is refused up front, so that 0, which OpeningButton returns for records that open
    // no dialog, is never taken as a dialog's button.
    if (button == 0)
        return nullptr;
    for (const CommandRecord &record : Records())
        if (record.opens.table != 0 && (OpeningButton(record) == button || record.opens.secondButton == button))
            return &record;
    return nullptr;
}

const CommandRecord *FindCreationButton(int button)
{
    // The first record in table order that creates something and carries the given button is
    // returned.
    for (const CommandRecord &record : Records())
        if (record.creates && record.button == button && button != kNoButton)
            return &record;
    return nullptr;
}

bool IsCommandEnabled(int id, CDrevon &facade)
{
    const CommandRecord *record = FindCommand(id);
    // For a record with a run function, enabled alone decides and the button table is not asked.
    // With no enabled function the command is always enabled.
    if (record && record->run)
        return !record->enabled || record->enabled(facade);
    // For other records, enabled is a veto checked before the button table. For example, Transform
    // Target with nothing selected is disabled without ApplyUpdate being called.
    if (record && record->enabled && !record->enabled(facade))
        return false;
    return !IsWindowCommand(id) && facade.GetButtons().ApplyUpdate(id);
}

bool IsRecordEnabled(const CommandRecord &record, CDrevon &facade)
{
    // A record with no operation is always disabled, as with the record that names only
    // kUnofferedDialog.
    if (!record.apply)
        return false;
    if (record.enabled && !record.enabled(facade))
        return false;
    // After the enabled veto, update is asked with the record's own button. A record without
    // update counts as enabled.
    return !record.update || record.update(facade, record.button);
}

bool IsCommandChecked(int id, CDrevon &facade, const CommandWindow &window)
{
    const CommandRecord *record = FindCommand(id);
    if (record && record->run)
        return record->checked && record->checked(facade, window);
    // A negative index means the button table has no button for this id, and the item shows
    // unchecked. Any nonzero state counts as checked, so a multi-state button shows checked in
    // every state but 0.
    const int button = facade.GetButtons().GetButtonIndex(id);
    return button >= 0 && facade.GetButtons().GetButtonState(button) != 0;
}

std::vector<int> MenuKeys()
{
    // The engine's key codes of the plain keys an accelerator may name.
    static constexpr struct {
        const char *name;
        int key;
    } kNamed[] = {{"Delete", SgVK::kDelete}, {"Home", SgVK::kHome},   {"End", SgVK::kEnd},
                  {"Insert", SgVK::kInsert}, {"Space", SgVK::kSpace}, {"Escape", SgVK::kEscape}};
    std::vector<int> keys;
    for (const CommandRecord &record : Records()) {
        // Only records that appear in a menu and have an accelerator can give a key.
        if (!record.accelerator || !record.menu)
            continue;
        const std::string accelerator = record.accelerator;
        // Any combination such as "Ctrl+N" or "Ctrl+Home" is skipped; only plain keys remain.
        if (accelerator.find('+') != std::string::npos)
            continue;
        int key = 0;
        for (const auto &named : kNamed)
            if (accelerator == named.name)
                key = named.key;
        // A single letter or digit becomes its upper-case character code, so "q" and "Q" both give
        // 'Q'.
        if (accelerator.size() == 1 && std::isalnum(static_cast<unsigned char>(accelerator[0])))
            key = std::toupper(static_cast<unsigned char>(accelerator[0]));
        // "F" followed by a digit is read as a function key: "F5" gives kF1 - 1 + 5 = kF1 + 4, and
        // "F12" gives kF1 + 11. With the shown table the result is kDelete, kHome, 'Q', 'W', 'E',
        // 'R', kF1 + 4.
        if (accelerator.size() >= 2 && accelerator[0] == 'F' && std::isdigit(static_cast<unsigned char>(accelerator[1])))
            key = SgVK::kF1 - 1 + std::atoi(accelerator.c_str() + 1);
        if (key != 0)
            keys.push_back(key);
    }
    return keys;
}

bool RunKeyCommand(int key, CDrevon &facade)
{
    // Key 0 is refused up front: a record that names fewer than two keys holds 0 in the rest of
    // its key slots, so 0 would match the first such record.
    if (key == 0)
        return false;
    for (const CommandRecord &record : Records()) {
        // The first record in table order that lists the key wins. For example, 'E' reaches the
        // trackball key record, because the Rotate menu item gives "E" as an accelerator, not as a
        // key.
        if (record.keys[0] != key && record.keys[1] != key)
            continue;
        std::optional<SgKeyPoint> step;
        if (record.undoStep)
            step.emplace(facade.GetDocument());
        if (record.run) {
            // A viewer key has no command window, so run functions get one whose window actions do
            // nothing.
            commands::KeyCommandWindow noWindow;
            record.run(facade, noWindow);
        } else if (record.apply) {
            // Straight to the operation: a facade without a host's table
            // still has its keys.
            record.apply(facade, record.button);
        }
        return true;
    }
    return false;
}

int CreationCommand(const std::string &kind)
{
    // Only three shape names are known. Any other name gives 0, which is no command id.
    if (kind == "sphere")
        return cmd::kSphere;
    if (kind == "box")
        return cmd::kBox;
    if (kind == "cylinder")
        return cmd::kCylinder;
    return 0;
}

} // namespace drevon
