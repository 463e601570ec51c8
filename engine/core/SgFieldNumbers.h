#pragma once
#include "engine/core/NodaraExport.h"
// Numeric fields read and written as doubles (a double, float, int or
// 16-bit field), by the field or by its name: what the tools and the
// shapes' own sizing and handle functions use to set sizes of many classes
// the same way. A missing or non-numeric field reads 0 and is not written.
class SgField;
class SgFieldMngr;

namespace SgFieldNumbers {

// Collects what Set writes while it lives (the first four fields, each
// with its last value), so that a tool can report one step's edits to the
// document's owner at once. Records nest: the innermost one collects.
class NODARA_API EditRecord {
public:
    static constexpr int kMaxFields = 4;
    EditRecord();
    ~EditRecord();
    EditRecord(const EditRecord &) = delete;
    EditRecord &operator=(const EditRecord &) = delete;
    int Count() const { return m_iCount; }
    SgField *const *Fields() const { return m_fields; }
    const double *Values() const { return m_values; }
    static void Note(SgField *field, double value);

private:
    EditRecord *m_pOuter;
    SgField *m_fields[kMaxFields] = {};
    double m_values[kMaxFields] = {};
    int m_iCount = 0;
    static EditRecord *s_pCurrent;
};

NODARA_API double Get(SgField *field);
NODARA_API double GetDouble(SgFieldMngr *node, const char *name);
// Writes with undo and notification, as an edit by the user does. False when
// the field is missing or not numeric.
NODARA_API bool Set(SgField *field, double value);
NODARA_API bool SetDouble(SgFieldMngr *node, const char *name, double value);
NODARA_API SgField *Find(SgFieldMngr *node, const char *name);

} // namespace SgFieldNumbers
