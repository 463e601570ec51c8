/*
 * Gives each node class and each shape kind its picture in the scene tree. A fixed table pairs a
 * non-shape class's id function with a picture, and a switch turns the picture a shape descriptor
 * names into the tree's picture. GetClassImages hands out the table with its length. The table's
 * order matters, since a later line for a class replaces an earlier one. Switches map to kImgNone,
 * and SgLight and SgDirLight share the light picture. The table stores the ClassID functions
 * themselves, so class ids are read only when a caller calls them.
 */
#include "treepanel/StClassImages.h"

#include "engine/core/SgGroup.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgSwitch.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/nodes/geometry/SgWrapper.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgBackground.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgEnvironment.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgInfo.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgLightModel.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgMaterialBinding.h"
#include "engine/nodes/properties/SgNormal.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTexture2Transform.h"
#include "engine/nodes/properties/SgTextureCoordinate2.h"
#include "engine/nodes/properties/SgTextureEnable.h"
#include "engine/nodes/properties/SgTextureFunction.h"
#include "engine/nodes/properties/SgTransform.h"

namespace arbelo {

namespace {
// The classes that are no shapes (a shape's class names its own picture).
// Switches show no picture of their own.
constexpr StClassImage kClassImages[] = {
    {&SgSeparator::ClassID, kImgSeparator},
    {&SgGroup::ClassID, kImgGroup},
    {&SgMaterial::ClassID, kImgMaterial},
    {&SgTransform::ClassID, kImgTransform},
    {&SgModifier::ClassID, kImgShape},
    {&SgDrawStyle::ClassID, kImgDrawStyle},
    {&SgLightModel::ClassID, kImgLightModel},
    {&SgFont::ClassID, kImgText},
    {&SgMaterialBinding::ClassID, kImgBinding},
    {&SgTexture2D::ClassID, kImgTexture},
    {&SgTexture2Transform::ClassID, kImgShape},
    {&SgTextureEnable::ClassID, kImgTextureEnable},
    {&SgCamera::ClassID, kImgCamera},
    {&SgLight::ClassID, kImgLight},
    {&SgDirLight::ClassID, kImgLight},
    {&SgManipulator::ClassID, kImgManipulator},
    {&SgEventHandler::ClassID, kImgHandler},
    {&SgSwitch::ClassID, kImgNone},
    {&SgObject::ClassID, kImgObject},
    {&SgShapeHints::ClassID, kImgShapeHints},
    {&SgEnvironment::ClassID, kImgEnvironment},
    {&SgCoordinate3::ClassID, kImgCoordinate},
    {&SgTextureCoordinate2::ClassID, kImgTexCoordinate},
    {&SgNormal::ClassID, kImgNormal},
    {&SgWrapper::ClassID, kImgWrapper},
    {&SgTextureFunction::ClassID, kImgTextureFunction},
    {&SgBackground::ClassID, kImgBackground},
    {&SgLayers::ClassID, kImgLayers},
    {&SgInfo::ClassID, kImgInfo},
};
} // namespace

// Each listed SgShapePicture value has a picture of its own. Several tree pictures, such as
// kImgText, are also reached from the class table.
StImage ImageOfShape(SgShapePicture picture)
{
    // The switch has no default case, so any value it does not list falls through to the return
    // after it.
    switch (picture) {
    case SgShapePicture::kShape: return kImgShape;
    case SgShapePicture::kCylinder: return kImgCylinder;
    case SgShapePicture::kTorus: return kImgTorus;
    case SgShapePicture::kCone: return kImgCone;
    case SgShapePicture::kSphere: return kImgSphere;
    case SgShapePicture::kPolyLine: return kImgPolyLine;
    case SgShapePicture::kPolygon: return kImgPolygon;
    case SgShapePicture::kCircle: return kImgCircle;
    case SgShapePicture::kText: return kImgText;
    case SgShapePicture::kBoolean: return kImgBoolean;
    case SgShapePicture::kFaceSet: return kImgFaceSet;
    case SgShapePicture::kExtrude: return kImgExtrude;
    }
    // A value outside the listed cases, such as one cast from an unlisted integer, gets the
    // generic shape picture.
    return kImgShape;
}

// `count` is an out parameter. The table has static storage, so the returned pointer stays valid
// for the program's life.
const StClassImage *GetClassImages(int &count)
{
    // The element count comes from dividing the array size by one entry's size. Here that gives 29
    // entries.
    count = static_cast<int>(sizeof(kClassImages) / sizeof(kClassImages[0]));
    return kClassImages;
}

} // namespace arbelo
