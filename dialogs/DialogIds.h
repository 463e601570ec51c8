#pragma once
// Every dialog's id in the facade's table of open dialogs, in one table: the
// id a presenter hands CCadDlg (its kDialogId), reports when it closes and
// is found by in the table, and that its command record's `opens.table`
// names. The ids stay inside the process: hosts and scripts know a dialog by
// its button (drevon::DialogButton in facade/CommandRecord.h, the other
// table of dialog numbers), and no file stores one.
//
// A new dialog takes kNext and moves kNext on by one. The ids keep to
// kFirst..kLast: the scene tree's window is made with its dialog's id as its
// window id, and wx keeps 4999 to 5999 for its own. The static_assert below
// and DialogNumbersTest (tests/facade) fail when two dialogs share an id, an
// id leaves the range or kNext is not past every id.
namespace dialog_id {

inline constexpr unsigned kFirst = 1000;
inline constexpr unsigned kLast = 4998;

inline constexpr unsigned kModelBuilder = 1000;
inline constexpr unsigned kTexture = 2000;
inline constexpr unsigned kColor = 2021;
inline constexpr unsigned kLight = 2022;
inline constexpr unsigned kAnimation = 2023;
inline constexpr unsigned kAlign = 2031;
inline constexpr unsigned kDisplay = 2039;
inline constexpr unsigned kTextWrapper = 2040;
inline constexpr unsigned kFont = 2041;
inline constexpr unsigned kMovie = 2044;
inline constexpr unsigned kLayers = 2046;
inline constexpr unsigned kCustom = 2050;
inline constexpr unsigned kSceneTree = 3000;

// The id the next dialog takes.
inline constexpr unsigned kNext = 3001;

// Every id above, for the checks.
constexpr unsigned kAll[] = {kModelBuilder, kTexture, kColor,   kLight,  kAnimation, kAlign,    kDisplay,
                             kTextWrapper,  kFont,    kMovie,   kLayers, kCustom,    kSceneTree};

// True when the ids are distinct, inside the range and below kNext.
constexpr bool AreDistinctAndInRange()
{
    for (unsigned i = 0; i < sizeof kAll / sizeof kAll[0]; ++i) {
        if (kAll[i] < kFirst || kAll[i] > kLast || kAll[i] >= kNext)
            return false;
        for (unsigned j = i + 1; j < sizeof kAll / sizeof kAll[0]; ++j)
            if (kAll[i] == kAll[j])
                return false;
    }
    return kNext <= kLast;
}
static_assert(AreDistinctAndInRange(), "two dialogs share an id, or an id (or kNext) leaves kFirst..kLast");

} // namespace dialog_id
