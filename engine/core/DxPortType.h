#pragma once
// The value type a dataflow port carries, as a number: the field type id for
// the types fields hold, other ids for types that only engines pass around.
// A port of one type read as another would reinterpret its memory, so
// connections join only equal ids. Every carried type declares its id; a port
// of a type without one does not compile.
#include <string>

#include "engine/core/CountPtr.h"
#include "utilities/image/Image2.h"
#include "engine/core/NodePtr.h"
#include "engine/core/RxFunc.h"
#include "engine/core/SgField.h"
#include "utilities/math/Color.h"
#include "utilities/math/Rotation.h"
#include "utilities/math/Vec2.h"
#include "utilities/math/Vec2f.h"
#include "utilities/math/Vec3.h"
#include "utilities/math/Vec3f.h"
#include "utilities/math/Vec4.h"

template <class T>
struct DxPortType;

#define DX_PORT_TYPE(T, ID)                                                                                        \
    template <>                                                                                                    \
    struct DxPortType<T> {                                                                                         \
        static constexpr int id = ID;                                                                              \
    };

#define DX_FIELD_PORT_TYPE(T, Id, Name, Number, Text, Unit) DX_PORT_TYPE(T, Id)
SG_FIELD_KINDS(DX_FIELD_PORT_TYPE)
#undef DX_FIELD_PORT_TYPE

// Ids above every field type id, for values that only engines carry.
constexpr int kDxFirstEnginePortType = 1000;
