#pragma once
// What a shape class says about itself, without an instance: the picture
// the scene tree shows for it, how a creation drag sizes it, the handles
// that edit its sizes and whether its fields give its box. Every shape
// class keeps one record in its own source file and registers it with the
// class (SG_SHAPE_SOURCE); the tools, the box pass and the scene tree ask
// the record of the class they meet and name no shape themselves.
//
//   SG_SHAPE_SOURCE(SgWedge, SgExtrude, "SgWedge",
//                   {.picture = SgShapePicture::kExtrude, .creation = &kWedgeDrag})
#include "engine/core/SgClassMacros.h"
#include "utilities/math/Mat4.h"
#include "utilities/math/Range.h"
#include "utilities/math/Vec3.h"
#include "utilities/math/Vec3f.h"
#include "engine/core/NodaraExport.h"

class SgNode;

// The scene tree's picture of a shape class; the tree panel draws them.
enum class SgShapePicture : int {
    kShape,
    kCylinder,
    kTorus,
    kCone,
    kSphere,
    kPolyLine,
    kPolygon,
    kCircle,
    kText,
    kBoolean,
    kFaceSet,
    kExtrude,
};

// One mouse step of a creation drag, in the coordinates of the object
// being made: stage 1 is the first drag, 2 the one after the next click.
struct SgCreationDrag {
    int stage = 1;
    // From the start point: its length in the work plane (the extent
    // stages) and the step along the base normal (the height stage,
    // signed: below the base plane is negative).
    double distance = 0.0;
    Vec3 delta;
    double height = 0.0;
    // Whatever the shape keeps from one step to the next (the arc the
    // direction of its last step, so that its sweep stays continuous);
    // the tool keeps it from the creation's start.
    double carried = 0.0;
    // Set by a height step whose shape points down from its base: the tool
    // turns the object over.
    bool pointsDown = false;
    // The shortest side of the base an extent step gave: the tool starts
    // it at `distance` (a radius), a rectangle sets its shorter side. A
    // base whose shortest side is nothing has no area: the creation makes
    // nothing, as clicks without a drag between them make nothing.
    double baseSide = 0.0;
};

// How a creation drag sizes the shape; a step left null does what a shape
// sized by its "radius" and "height" wants (the extent sets the radius and
// flattens the height, the height step sets the height).
struct NODARA_API SgCreationSizing {
    void (*extent)(SgNode *shape, SgCreationDrag &drag) = nullptr;
    void (*height)(SgNode *shape, SgCreationDrag &drag) = nullptr;
    // Shift (+1) and Ctrl (-1) during the drag (sides, turns); false when
    // the shape has no such count.
    bool (*step)(SgNode *shape, int step) = nullptr;

    // A shape sized by its "radius" alone (a sphere, a circle).
    static const SgCreationSizing kRadius;
};

// The parameter handles: each lies on the line from its origin through its
// position, and the distance along that line dragged to is what `set`
// writes. `turn`, when given, takes the handles past the first that turn
// about the shape's centre in its plane (degrees) instead.
struct NODARA_API SgShapeHandles {
    static constexpr int kMaxFields = 4;
    int count = 0;
    Vec3 (*position)(SgNode *shape, int handle) = nullptr;
    // Null: every handle is measured from the shape's origin.
    Vec3 (*origin)(SgNode *shape, int handle) = nullptr;
    void (*set)(SgNode *shape, int handle, double distance) = nullptr;
    void (*turn)(SgNode *shape, int handle, double degrees) = nullptr;
    // The fields the handles write, told to the document's owner.
    const char *fields[kMaxFields] = {};

    // One handle on the x axis at the "radius".
    static const SgShapeHandles kRadius;
};

// Round shapes' extents under a matrix, for the descriptors' `extent`: the
// frame's box of a disc of the radius in the local plane z = `height`, of a
// ball of the radius about the local origin, and of a point on the local z
// axis.
namespace SgRoundExtent {
NODARA_API Range<Vec3f> Disc(const Mat4 &toFrame, double radius, double height);
NODARA_API Range<Vec3f> Ball(const Mat4 &toFrame, double radius);
NODARA_API Range<Vec3f> Point(const Mat4 &toFrame, double height);
// The box around both.
NODARA_API Range<Vec3f> Join(const Range<Vec3f> &a, const Range<Vec3f> &b);
} // namespace SgRoundExtent

struct NODARA_API SgShapeDescriptor {
    SgShapePicture picture = SgShapePicture::kShape;
    // Null: the class is not made by a drag of its own sizes, and a
    // creation of it sizes its "radius" and "height".
    const SgCreationSizing *creation = nullptr;
    // Null: no handles.
    const SgShapeHandles *handles = nullptr;
    // The box the fields give, without building the shape; null when only
    // what the shape makes tells. `trueExtent` leaves out the depth that a
    // flat shape is given so that a box of it is never empty.
    Range<Vec3f> (*box)(SgNode *shape, bool trueExtent) = nullptr;
    // The box of the shape itself once the matrix has carried it into
    // another frame: a sphere turned about its centre keeps its size there,
    // where its box turned would reach past it. Null when the fields tell
    // no more than the box.
    Range<Vec3f> (*extent)(SgNode *shape, const Mat4 &toFrame) = nullptr;

    // The record the class registered, or null (the class is no shape, or
    // was never registered). A class does not inherit its parent's.
    static const SgShapeDescriptor *Find(int classId);
    // Stores the class's record; the record outlives the process's use.
    static void Register(int classId, const SgShapeDescriptor *descriptor);
};

// A shape class: SG_CLASS_SOURCE and its descriptor, registered with it.
#define SG_SHAPE_SOURCE(Class, Parent, Name, ...)                                       \
    namespace {                                                                         \
    const SgShapeDescriptor kDescriptorOf##Class = __VA_ARGS__;                          \
    }                                                                                   \
    SG_CLASS_SOURCE_NO_INIT_(Class, Parent, SgFieldMngr, Name)                          \
    void Class::InitClass()                                                             \
    {                                                                                   \
        SgFieldMngr::RegisterClass(AssignClassID(), Parent::AssignClassID(), s_lpszClassName, \
                                   &Class::Creator);                                    \
        SgShapeDescriptor::Register(s_iClassID, &kDescriptorOf##Class);                 \
    }                                                                                   \
    SgFieldMngr *Class::Creator() { return new (std::nothrow) Class; }
