#pragma once
// The owner a test gives the dialogs it opens by hand, in place of the
// facade's table: it lists the closings it heard (and runs what the test
// asks on each) and keeps what the dialogs remember.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/CCadDlg.h"
#include "dialogs/CDialogOwner.h"

class TestDialogOwner final : public CDialogOwner {
public:
    void DialogClosed(CCadDlg &dialog) override
    {
        closed.push_back(&dialog);
        if (onClose)
            onClose(dialog);
    }
    std::string GetDialogMemory(const std::string &name) const override
    {
        const auto found = memory.find(name);
        return found == memory.end() ? std::string() : found->second;
    }
    void SetDialogMemory(const std::string &name, const std::string &value) override { memory[name] = value; }

    std::vector<const CCadDlg *> closed;
    std::function<void(CCadDlg &)> onClose;
    std::map<std::string, std::string> memory;
};
