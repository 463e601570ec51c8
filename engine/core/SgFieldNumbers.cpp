/*
 * Reads and writes a node's numeric fields as doubles, reached either by pointer or by name
 * through the node's field lookup. Get reads 16-bit fields straight from their value pointer and
 * converts the other scalar types through SgField's numeric cast. Set converts the double to the
 * field's own type before storing it through SetValuePtr. Each numeric write is also reported to
 * the innermost live EditRecord. A record makes itself innermost when it is constructed and
 * restores the outer one when it is destroyed, so records must end in the reverse order of their
 * creation.
 */
#include "engine/core/SgFieldNumbers.h"

#include <cmath>
#include <cstdint>

#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"

namespace SgFieldNumbers {

EditRecord::EditRecord() : m_pOuter(s_pCurrent)
{
    s_pCurrent = this;
}

EditRecord::~EditRecord()
{
    s_pCurrent = m_pOuter;
}

void EditRecord::Note(SgField *field, double value)
{
    EditRecord *record = s_pCurrent;
    if (!record || !field)
        return;
    // A field that was already noted keeps its slot and takes the newest value: setting width to 3
    // and then to 5 leaves one entry, holding 5.
    for (int i = 0; i < record->m_iCount; ++i)
        if (record->m_fields[i] == field) {
            record->m_values[i] = value;
            return;
        }
    // Once kMaxFields distinct fields are held, later fields are not recorded, although Set still
    // writes them.
    if (record->m_iCount < kMaxFields) {
        record->m_fields[record->m_iCount] = field;
        record->m_values[record->m_iCount++] = value;
    }
}

SgField *Find(SgFieldMngr *node, const char *name)
{
    return node ? node->GetFieldAddressByName(name) : nullptr;
}

double Get(SgField *field)
{
    if (!field || field->IsVector())
        return 0.0;
    if (field->GetTypeId() == SgFieldUShort)
        return *static_cast<const std::uint16_t *>(field->GetValuePtr(-1, true));
    double value = 0.0;
    return SgField::CastNumericFieldToDouble(field, &value) ? value : 0.0;
}

double GetDouble(SgFieldMngr *node, const char *name)
{
    return Get(Find(node, name));
}

bool Set(SgField *field, double value)
{
    if (!field || field->IsVector())
        return false;
    const bool numeric = field->GetTypeId() == SgFieldDouble || field->GetTypeId() == SgFieldFloat ||
                         field->GetTypeId() == SgFieldInt || field->GetTypeId() == SgFieldUShort;
    // The value is noted only for the four types the switch below writes, so a record never lists
    // a field that Set refused.
    if (numeric)
        EditRecord::Note(field, value);
    switch (field->GetTypeId()) {
    case SgFieldDouble:
        field->SetValuePtr(&value, -1, true, false);
        return true;
    case SgFieldFloat: {
        const float f = static_cast<float>(value);
        field->SetValuePtr(&f, -1, true, false);
        return true;
    }
    case SgFieldInt: {
        const int i = static_cast<int>(std::lround(value));
        field->SetValuePtr(&i, -1, true, false);
        return true;
    }
    case SgFieldUShort: {
        const auto u = static_cast<std::uint16_t>(std::lround(value));
        field->SetValuePtr(&u, -1, true, false);
        return true;
    }
    default:
        return false;
    }
}

bool SetDouble(SgFieldMngr *node, const char *name, double value)
{
    return Set(Find(node, name), value);
}

} // namespace SgFieldNumbers

SgFieldNumbers::EditRecord *SgFieldNumbers::EditRecord::s_pCurrent = nullptr;
