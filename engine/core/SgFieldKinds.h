#pragma once
// Every kind of value a field holds, said once. SG_FIELD_KINDS(X) expands
//   X(ValueType, TypeId, Name, Number, Text, Unit)
// for each kind:
//   ValueType  the C++ type of one value
//   TypeId     its SgFieldTypeId enumerator, of value Number: files keep it
//              (a parametric model's parameters name their field class)
//   Name       the classes SgF<Name> (one value) and SgVF<Name> (a list)
//   Text       what messages call a value of the kind
//   Unit       the source that instantiates the list class: the seventeen
//              list classes are spread over five sources to share out their
//              compile time (SG_FIELD_IN_UNIT)
// The order is the order the classes are registered in, each single-value
// class before its list class, which fixes the field class ids that files
// keep: a new kind goes at the end.
#define SG_FIELD_KINDS(X)                                                          \
    X(int, SgFieldInt, Int, 1, "int", Numbers)                                     \
    X(float, SgFieldFloat, Float, 2, "float", Numbers)                             \
    X(double, SgFieldDouble, Double, 4, "double", Numbers)                         \
    X(Vec2, SgFieldVec2, Vec2, 6, "Vec2", Vectors)                                 \
    X(Vec3, SgFieldVec3, Vec3, 7, "Vec3", Vectors)                                 \
    X(Vec2f, SgFieldVec2f, Vec2f, 9, "Vec2f", FloatVectors)                        \
    X(Vec4, SgFieldVec4, Vec4, 8, "Vec4", Vectors)                                 \
    X(Color, SgFieldColor, Color, 10, "Color", FloatVectors)                       \
    X(Rotation, SgFieldRotation, Rotation, 11, "Rotation", FloatVectors)           \
    X(Image2, SgFieldImage, Image, 12, "image", Texts)                             \
    X(std::string, SgFieldString, Str, 13, "string", Texts)                        \
    X(unsigned short, SgFieldUShort, UShort, 3, "unsigned short", Numbers)         \
    X(Vec3f, SgFieldVec3f, Vec3f, 14, "Vec3f", FloatVectors)                       \
    X(NodePtr, SgFieldNodePtr, NodePtr, 20, "node pointer", References)            \
    X(CountPtr<R1Func>, SgFieldR1FuncRef, R1FuncRef, 30, "R1 function", References) \
    X(CountPtr<R2Func>, SgFieldR2FuncRef, R2FuncRef, 31, "R2 function", References) \
    X(R3Func *, SgFieldR3FuncRef, R3FuncRef, 32, "R3 function", References)

// SG_FIELD_IN_UNIT(Wanted, Unit, code...) is `code` when Unit is Wanted and
// nothing otherwise: a source expands SG_FIELD_KINDS with it to keep the
// kinds of its own unit. (SG_FIELD_IS_<a>_<b> is defined, with a second
// item, only for equal units; the probe reads that item or the 0 after it.)
#define SG_FIELD_IN_UNIT(Wanted, Unit, ...) \
    SG_FIELD_CAT(SG_FIELD_IF_, SG_FIELD_PROBE(SG_FIELD_IS_##Wanted##_##Unit))(__VA_ARGS__)
#define SG_FIELD_IS_Numbers_Numbers ~, 1
#define SG_FIELD_IS_Vectors_Vectors ~, 1
#define SG_FIELD_IS_FloatVectors_FloatVectors ~, 1
#define SG_FIELD_IS_Texts_Texts ~, 1
#define SG_FIELD_IS_References_References ~, 1
#define SG_FIELD_PROBE(...) SG_FIELD_SECOND(__VA_ARGS__, 0, ~)
#define SG_FIELD_SECOND(a, b, ...) b
#define SG_FIELD_IF_1(...) __VA_ARGS__
#define SG_FIELD_IF_0(...)
#define SG_FIELD_CAT(a, b) SG_FIELD_CAT_(a, b)
#define SG_FIELD_CAT_(a, b) a##b
