/*
 * Keeps the shown or hidden state of four docking slots and drives the real panes through
 * PaneView, and keeps a resizable pane's three sizes in the user's settings. Apply changes one
 * slot without laying out, so ShowDockable and ShowAllDocable call PanesChanged once after all
 * their changes. m_panesShown and m_remembered carry the all-panes toggle from one call to the
 * next.
 */
#include "control/FennixPanes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/SgError.h"
#include "platform/Settings.h"

namespace fennix {

void DockPanes::Start(std::int32_t toolBarConfig)
{
    // With a nonzero config the panes are all shown, so the flag starts true and the first toggle
    // hides them.
    if (ShowsPanesAtStart(toolBarConfig)) {
        m_panesShown = true;
        ShowAllDocable(1);
        return;
    }
    // Config 0: every slot is remembered, so the first toggle of ShowAllDocable(-1) shows all
    // four.
    for (bool &remembered : m_remembered)
        remembered = true;
    ShowAllDocable(0);
}

void DockPanes::Apply(int slot, int show)
{
    if (slot < 0 || slot >= kSlotCount || !m_view.HasPane(slot))
        return;
    const bool shown = m_view.IsPaneShown(slot);
    // Example: show -1 on a shown slot gives wanted false; show 5 gives true.
    const bool wanted = show == -1 ? !shown : show != 0;
    if (wanted != shown)
        m_view.ShowPane(slot, wanted);
}

void DockPanes::ShowDockable(int slot, int show)
{
    // Checked here too, so that a bad slot does not lay the panes out again.
    if (slot < 0 || slot >= kSlotCount || !m_view.HasPane(slot))
        return;
    Apply(slot, show);
    m_view.PanesChanged();
}

void DockPanes::ShowAllDocable(int show)
{
    if (show == -1) {
        if (m_panesShown) {
            for (int slot = 0; slot < kSlotCount; ++slot) {
                // An empty slot is remembered as hidden, so showing them again skips it.
                m_remembered[slot] = m_view.HasPane(slot) && m_view.IsPaneShown(slot);
                if (m_remembered[slot])
                    Apply(slot, 0);
            }
        } else {
            // Hidden slots are brought back only as last remembered; the memory is kept for the
            // next toggle.
            for (int slot = 0; slot < kSlotCount; ++slot)
                if (m_remembered[slot])
                    Apply(slot, 1);
        }
        m_panesShown = !m_panesShown;
    } else {
        for (int slot = 0; slot < kSlotCount; ++slot)
            Apply(slot, show);
        // Shown panes hide at the next toggle; hidden ones come back as
        // remembered.
        m_panesShown = show != 0;
    }
    m_view.PanesChanged();
}

int DockPanes::SlotOfCode(int dialog)
{
    static constexpr struct {
        int code;
        // Example: OpenPane(22) toggles slot 1 and returns true; 25 finds no row and returns
        // false.
        int slot;
    } kPaneCodes[] = {{20, kTreeSlot}, {21, 0}, {22, 1}, {23, 2}, {24, kAllSlots}};
    for (const auto &pane : kPaneCodes)
        if (pane.code == dialog)
            return pane.slot;
    return -1;
}

bool DockPanes::OpenPane(int dialog)
{
    const int slot = SlotOfCode(dialog);
    if (slot == kAllSlots)
        ShowAllDocable(-1);
    else if (slot >= 0)
        ShowDockable(slot, -1);
    return slot != -1;
}

namespace {

const char *const kKeys[3][2] = {
    {"sizeHorzCX", "sizeHorzCY"}, {"sizeVertCX", "sizeVertCY"}, {"sizeFloatCX", "sizeFloatCY"}};

// The whole text as a number in [lo, hi], else the old value.
int ReadSize(const std::string &key, int lo, int old)
{
    const std::string text = Settings::Get(key);
    if (text.empty())
        return old;
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The whole text must be digits: "120px" stops strtol early, and "20" for a minimum of 32
    // keeps the old size.
    if (errno != 0 || *end != '\0' || n < lo || n > BarSizes::kMaxSize)
        return old;
    return static_cast<int>(n);
}

} // namespace

BarSizes::Size BarSizes::Minimum(Where where)
{
    switch (where) {
    case kHorz: return kMinHorz;
    case kVert: return kMinVert;
    case kFloat: break;
    }
    // kFloat breaks to here, so the floating minimum is also what any other value gets.
    return kMinFloat;
}

void BarSizes::Set(Where where, Size size)
{
    const Size minimum = Minimum(where);
    // Example: {10, 50000} docked along the top becomes {43, 32767}.
    m_sizes[where] = {std::clamp(size.cx, minimum.cx, kMaxSize), std::clamp(size.cy, minimum.cy, kMaxSize)};
}

std::string BarSizes::Section(const std::string &profile, int id)
{
    return profile + "-SCBar-" + std::to_string(id);
}

void BarSizes::Load(const std::string &profile, int id)
{
    // Example: profile "main", id 5 gives keys like "main-SCBar-5.sizeHorzCX".
    const std::string section = Section(profile, id) + ".";
    // kKeys rows follow the Where order, so `where` indexes both kKeys and m_sizes.
    for (int where = kHorz; where <= kFloat; ++where) {
        const Size minimum = Minimum(static_cast<Where>(where));
        Size &size = m_sizes[where];
        size.cx = ReadSize(section + kKeys[where][0], minimum.cx, size.cx);
        size.cy = ReadSize(section + kKeys[where][1], minimum.cy, size.cy);
    }
}

bool BarSizes::Save(const std::string &profile, int id) const
{
    const std::string section = Section(profile, id) + ".";
    bool saved = true;
    try {
        for (int where = kHorz; where <= kFloat; ++where) {
            // Set runs before the && so every number is still written after one write fails.
            saved = Settings::Set(section + kKeys[where][0], std::to_string(m_sizes[where].cx)) && saved;
            saved = Settings::Set(section + kKeys[where][1], std::to_string(m_sizes[where].cy)) && saved;
        }
    } catch (const SgError &) {
        // A profile name with '=' or a line break cannot name a key.
        return false;
    }
    return saved;
}

} // namespace fennix
