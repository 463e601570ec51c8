/*
 * Instantiates the single-value field class of every kind, and registers all field classes once:
 * the base class, then each kind's single and list classes.
 */
#include "engine/core/SgTField.h"

#include "engine/core/SgVecField.h"

// Zero until AssignClassID takes an id from the field family.
template <class T, int N>
int SgTField<T, N>::s_iClassID = 0;

#define SG_FIELD_SINGLE_INSTANCE(T, Id, Name, Number, Text, Unit) template class SgTField<T, Id>;
SG_FIELD_KINDS(SG_FIELD_SINGLE_INSTANCE)
#undef SG_FIELD_SINGLE_INSTANCE

void SgField::InitFieldClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AssignClassID();
    RegisterClass(s_iClassID, 0, s_lpszClassName, &SgField::Creator);
    // Each single-value class, then its list class, in the kinds' order.
#define SG_FIELD_INIT_CLASSES(T, Id, Name, Number, Text, Unit) \
    SgF##Name::InitClass();                                  \
    SgVF##Name::InitClass();
    SG_FIELD_KINDS(SG_FIELD_INIT_CLASSES)
#undef SG_FIELD_INIT_CLASSES
}
