// The arrays of node and function references.
// The instantiations of the array field are spread over a few units so
// that none of them dominates a build.
#include "engine/core/SgVecField.h"

#define SG_FIELD_LIST_INSTANCE_REFERENCES(T, Id, Name, Number, Text, Unit) SG_FIELD_IN_UNIT(References, Unit, template class SgVecField<T, Id>;)
SG_FIELD_KINDS(SG_FIELD_LIST_INSTANCE_REFERENCES)
#undef SG_FIELD_LIST_INSTANCE_REFERENCES
