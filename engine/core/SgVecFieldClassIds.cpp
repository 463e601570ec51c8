// The array fields' class ids, one per instantiation, in this unit alone.
// It is kept out of unity batches: a batch that also holds an instantiation
// unit would see the definition there, and the explicit instantiation of the
// whole class would then instantiate the id a second time (an error for some
// compilers).
#include "engine/core/SgVecField.h"

template <class T, int N>
int SgVecField<T, N>::s_iClassID = 0;

#define SG_FIELD_LIST_CLASS_ID(T, Id, Name, Number, Text, Unit) template int SgVecField<T, Id>::s_iClassID;
SG_FIELD_KINDS(SG_FIELD_LIST_CLASS_ID)
#undef SG_FIELD_LIST_CLASS_ID
