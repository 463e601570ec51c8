// The dialogs' two tables of numbers: the buttons hosts and scripts open them
// by (drevon::DialogButton, in blocks) and their ids in the table of open
// dialogs (dialogs/DialogIds.h). Two dialogs never share a number, no number
// leaves its range, and the next free number of each table is free.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dialogs/DialogIds.h"
#include "facade/ButtonTable.h"
#include "facade/CommandRecord.h"

namespace dialognumbers {

// What is wrong with the dialog numbers of these records, one line each.
std::vector<std::string> Faults(const std::vector<drevon::CommandRecord> &records, int nextButton,
                                unsigned nextId)
{
    std::vector<std::string> faults;
    std::map<int, int> buttonOwner;       // dialog button -> command id
    std::map<unsigned, int> tableOwner;   // table id -> command id
    auto takeButton = [&](int button, int command) {
        if (!drevon::IsDialogButton(button))
            faults.push_back("command " + std::to_string(command) + ": dialog button " + std::to_string(button) +
                             " lies outside the dialogs' blocks");
        const auto [at, fresh] = buttonOwner.emplace(button, command);
        if (!fresh)
            faults.push_back("dialog button " + std::to_string(button) + " is taken by commands " +
                             std::to_string(at->second) + " and " + std::to_string(command));
    };
    for (const drevon::CommandRecord &record : records) {
        if (record.opens.table == 0) {
            // The two numbers hosts know in the first block that open no
            // dialog of their own: the end of any tool (the custom dialog's
            // number too) and the scene configuration this system lacks.
            const bool known = record.button == drevon::kNullToolButton || record.button == drevon::kUnofferedDialog;
            if (record.button != drevon::kNoButton && drevon::IsDialogButton(record.button) && !known)
                faults.push_back("command " + std::to_string(record.id) + ": button " + std::to_string(record.button) +
                                 " lies in the dialogs' blocks");
            if (record.button == drevon::kUnofferedDialog)
                buttonOwner.emplace(record.button, record.id);
            continue;
        }
        takeButton(drevon::OpeningButton(record), record.id);
        if (record.opens.secondButton != 0)
            takeButton(record.opens.secondButton, record.id);
        const unsigned id = record.opens.table;
        if (id < dialog_id::kFirst || id > dialog_id::kLast)
            faults.push_back("command " + std::to_string(record.id) + ": table id " + std::to_string(id) +
                             " lies outside " + std::to_string(dialog_id::kFirst) + ".." +
                             std::to_string(dialog_id::kLast));
        if (id >= nextId)
            faults.push_back("command " + std::to_string(record.id) + ": table id " + std::to_string(id) +
                             " is not below the next free id " + std::to_string(nextId));
        const auto [at, fresh] = tableOwner.emplace(id, record.id);
        if (!fresh)
            faults.push_back("table id " + std::to_string(id) + " is taken by commands " + std::to_string(at->second) +
                             " and " + std::to_string(record.id));
    }
    // The next button is the first free one of the blocks, in their order.
    int firstFree = 0;
    for (const drevon::DialogButtonBlock &block : drevon::kDialogButtonBlocks)
        for (int button = block.first; button <= block.last && firstFree == 0; ++button)
            if (!buttonOwner.count(button))
                firstFree = button;
    if (nextButton != firstFree)
        faults.push_back("the next dialog button is " + std::to_string(nextButton) + ", the first free one " +
                         std::to_string(firstFree));
    return faults;
}

std::vector<drevon::CommandRecord> TheRecords()
{
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    return {records, records + count};
}

drevon::CommandRecord Dialog(int id, int button, unsigned table, int second = 0)
{
    drevon::CommandRecord record;
    record.id = id;
    record.button = button;
    record.opens.table = table;
    record.opens.secondButton = second;
    return record;
}

drevon::CommandRecord Command(int id, int button)
{
    drevon::CommandRecord record;
    record.id = id;
    record.button = button;
    return record;
}

TEST(DialogNumbersTest, TheRecordsKeepTheirDialogNumbersApartAndInRange)
{
    for (const std::string &fault : Faults(TheRecords(), drevon::kNextDialogButton, dialog_id::kNext))
        ADD_FAILURE() << fault;
}

// Each fault the check is there for, planted in a table of its own beside a
// sound one: the check finds it and says which numbers.
TEST(DialogNumbersTest, EachCollisionAndEachNumberOutOfRangeIsFound)
{
    struct Case {
        const char *what;
        std::vector<drevon::CommandRecord> records;
        int nextButton;
        unsigned nextId;
        const char *fault;  // empty: none
    };
    const unsigned a = dialog_id::kFirst, b = dialog_id::kFirst + 1;
    const Case cases[] = {
        {"sound", {Dialog(1, 80, a), Dialog(2, 81, b, 82)}, 83, b + 1, ""},
        {"the second block", {Dialog(1, 300, a)}, 80, b, ""},
        {"two dialogs, one button", {Dialog(1, 80, a), Dialog(2, 80, b)}, 81, b + 1, "dialog button 80 is taken"},
        {"a second button on another's", {Dialog(1, 80, a), Dialog(2, 81, b, 80)}, 82, b + 1,
         "dialog button 80 is taken"},
        {"a button below the blocks", {Dialog(1, 79, a)}, 80, b, "79 lies outside"},
        {"a button between the blocks", {Dialog(1, 98, a)}, 80, b, "98 lies outside"},
        {"a button past the blocks", {Dialog(1, 400, a)}, 80, b, "400 lies outside"},
        {"two dialogs, one table id", {Dialog(1, 80, a), Dialog(2, 81, a)}, 82, b, "table id 1000 is taken"},
        {"a table id below the range", {Dialog(1, 80, a - 1)}, 81, b, "lies outside"},
        {"a table id in wx's own ids", {Dialog(1, 80, 5000)}, 81, 5001, "5000 lies outside"},
        {"a table id past the next", {Dialog(1, 80, b)}, 81, b, "is not below the next free id"},
        {"another command in a block", {Command(1, 90)}, 80, a, "button 90 lies in the dialogs' blocks"},
        {"the next button taken", {Dialog(1, 80, a)}, 80, b, "the next dialog button is 80"},
        {"the next button past a free one", {Dialog(1, 80, a)}, 82, b, "the first free one 81"},
        {"the next button when the first block is full",
         [] {
             std::vector<drevon::CommandRecord> full;
             for (int button = 80; button <= 97; ++button)
                 full.push_back(Dialog(button, button, dialog_id::kFirst + unsigned(button)));
             return full;
         }(),
         300, dialog_id::kFirst + 98, ""},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> faults = Faults(c.records, c.nextButton, c.nextId);
        if (!*c.fault) {
            EXPECT_TRUE(faults.empty()) << c.what << ": " << (faults.empty() ? "" : faults[0]);
            continue;
        }
        bool found = false;
        for (const std::string &fault : faults)
            found = found || fault.find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": no fault says \"" << c.fault << "\"";
    }
}

// Every dialog button is an entry of the facade's button table, so a host
// presses one of the second block as it presses one of the first.
TEST(DialogNumbersTest, EveryDialogButtonIsAnEntryOfTheButtonTable)
{
    for (const drevon::DialogButtonBlock &block : drevon::kDialogButtonBlocks) {
        EXPECT_LE(block.first, block.last);
        EXPECT_LT(block.last, drevon::ButtonTable::kButtonCount) << "block " << block.first << ".." << block.last;
    }
    // The ids' own table agrees with itself: distinct, in range, below the next.
    EXPECT_TRUE(dialog_id::AreDistinctAndInRange());
}

} // namespace dialognumbers
