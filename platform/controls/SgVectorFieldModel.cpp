/*
 * Builds a strip of named rows, each with its own SgNumSpinModel, and computes their label, edit
 * and spin rectangles along one horizontal line. The constructor sets each spin's range, format
 * and, for the angle row, the degree factor, and routes each spin's after-change callback into
 * m_taken with its row index. SetVector and ShowNothing write values or blanks into the spins, and
 * GetVector reads them back through GetPos. Renaming a row reruns Layout, because every later
 * rectangle depends on the names before it.
 */
#include "platform/controls/SgVectorFieldModel.h"

#include <cstring>

#include "platform/SgDiagnostics.h"

namespace {

// The strip's geometry in pixels.
constexpr int kFirstX = 100;
constexpr int kPixelsPerNameCharacter = 12;
constexpr int kEditWidth = 90;
constexpr int kEditHeight = 22;
constexpr int kSpinWidth = 10;
constexpr int kRowGap = 10;
constexpr int kShownRows = 3;

} // namespace

SgVectorFieldModel::SgVectorFieldModel(int count, const char *const *names)
    : m_rows(count > 0 ? count : 0)
{
    for (int i = 0; i < GetRowCount(); ++i) {
        Row &row = m_rows[i];
        row.name = names && names[i] ? names[i] : "";
        row.spin.SetRangeAndDelta(-1000.0, 1000.0, 0.1);
        row.spin.SetFormatString("%.3f");
        // Only the row at kAngleRow shows degrees, so a strip of three rows or fewer has no degree
        // row.
        if (i == kAngleRow)
            row.spin.SetUnitFactor(kDegreesPerRadian);
        row.spin.SetPos(0.0);
        // The lambda captures this and the row index, so each spin's after-change callback points
        // back into this model.
        row.spin.SetAfterChange([this, i](SgNumSpinModel *) { m_taken.Notify(i); });
        // Rows past the first three start hidden until SetVector shows them.
        row.shown = i < kShownRows;
    }
    Layout();
}

void SgVectorFieldModel::Layout()
{
    // Each label takes room for its name; the rows after it move along.
    int x = kFirstX;
    // A worked example with names "X" and "Y": X's label spans 0..112, its edit 114..204 and its
    // spin 204..214. x then moves to 214, so Y's label spans 204..226 and its edit 228..318.
    int previousEnd = 0;
    for (Row &row : m_rows) {
        x += kPixelsPerNameCharacter * static_cast<int>(row.name.size());
        row.label = {previousEnd, 0, x, kEditHeight};
        row.edit = {x + 2, 0, x + 2 + kEditWidth, kEditHeight};
        row.spinBox = {row.edit.right, 0, row.edit.right + kSpinWidth, kEditHeight};
        previousEnd = row.edit.right;
        x = row.edit.right + kRowGap;
    }
}

SgVectorFieldModel::Row *SgVectorFieldModel::GetRow(int index)
{
    return index >= 0 && index < GetRowCount() ? &m_rows[index] : nullptr;
}

SgNumSpinModel *SgVectorFieldModel::GetNumSpin(int index)
{
    Row *row = GetRow(index);
    return row ? &row->spin : nullptr;
}

void SgVectorFieldModel::SetVector(const double *values, int count, int first)
{
    // A negative start or count, or missing values for a positive count, leaves every row
    // unchanged.
    if (first < 0 || count < 0 || (count > 0 && !values)) {
        SgDiagWarning("Controls", "a vector of %d values from row %d is refused", count, first);
        return;
    }
    if (first + count > GetRowCount())
        SgDiagWarning("Controls", "%d values from row %d do not fit %d rows; the rest is left out", count, first,
                      GetRowCount());
    // Rows before first are not touched; each row from first on is shown with a value or hidden.
    for (int i = first; i < GetRowCount(); ++i) {
        Row &row = m_rows[i];
        row.shown = i < first + count;
        if (row.shown)
            row.spin.SetPos(values[i - first]);
    }
}

void SgVectorFieldModel::ShowNothing()
{
    for (Row &row : m_rows)
        row.spin.ShowBlank();
    m_enabled = false;
}

int SgVectorFieldModel::GetVector(double *values) const
{
    // With null values nothing is written, and the call only reports the row count.
    if (values)
        for (int i = 0; i < GetRowCount(); ++i)
            values[i] = m_rows[i].spin.GetPos();
    return GetRowCount();
}

void SgVectorFieldModel::SetParamName(int index, const char *name)
{
    Row *row = GetRow(index);
    // Renaming a row to the name it already has skips the relayout.
    if (!row || row->name == (name ? name : ""))
        return;
    row->name = name ? name : "";
    Layout();
}

void SgVectorFieldModel::SetCurrentField(void *field, int slot)
{
    if (slot >= 0 && slot < kFieldSlots)
        m_fields[slot] = field;
}

void *SgVectorFieldModel::GetCurrentField(int slot) const
{
    return slot >= 0 && slot < kFieldSlots ? m_fields[slot] : nullptr;
}
