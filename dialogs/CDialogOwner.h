#pragma once
// Whoever keeps the editing dialogs' lifetime (the facade's table of open
// dialogs; a test or a probe that opens one by hand): it hears each closing,
// and it keeps what its dialogs remember from one opening to the next, so
// that two controls in one process, each with its own owner, keep their own.
//
//   class Table final : public CDialogOwner { ... };
//   dialog.SetOwner(&table);      // before the window is made
//   dialog.OnOK();                // table.DialogClosed(dialog), once
#include <string>
#include "dialogs/PallicoExport.h"

class CCadDlg;

class PALLICO_API CDialogOwner {
public:
    // An editing dialog reports that it closes (OK, Cancel, its close box),
    // once per closing, while its window still stands: the owner frees its
    // slot.
    virtual void DialogClosed(CCadDlg &dialog) = 0;
    // What the owner's dialogs remember from one opening to the next (the
    // texture browser's folder and file type), by name; empty until set.
    virtual std::string GetDialogMemory(const std::string &name) const = 0;
    virtual void SetDialogMemory(const std::string &name, const std::string &value) = 0;

protected:
    // An owner outlives the dialogs it keeps; nobody deletes it through this.
    ~CDialogOwner() = default;
};
