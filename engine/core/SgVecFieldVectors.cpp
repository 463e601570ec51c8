// The arrays of double-precision vectors.
// The instantiations of the array field are spread over a few units so
// that none of them dominates a build.
#include "engine/core/SgVecField.h"

#define SG_FIELD_LIST_INSTANCE_VECTORS(T, Id, Name, Number, Text, Unit) SG_FIELD_IN_UNIT(Vectors, Unit, template class SgVecField<T, Id>;)
SG_FIELD_KINDS(SG_FIELD_LIST_INSTANCE_VECTORS)
#undef SG_FIELD_LIST_INSTANCE_VECTORS
