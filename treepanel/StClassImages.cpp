#include "treepanel/StClassImages.h"

namespace arbelo {

namespace {
// The classes that are no shapes (a shape's class names its own picture).
// Switches show no picture of their own.
constexpr StClassImage kClassImages[] = {
    {"SgSeparator", kImgSeparator},
    {"SgGroup", kImgGroup},
    {"SgMaterial", kImgMaterial},
    {"SgTransform", kImgTransform},
    {"SgModifier", kImgShape},
    {"SgDrawStyle", kImgDrawStyle},
    {"SgLightModel", kImgLightModel},
    {"SgFont", kImgText},
    {"SgMaterialBinding", kImgBinding},
    {"SgTexture2D", kImgTexture},
    {"SgTexture2Transform", kImgShape},
    {"SgTextureEnable", kImgTextureEnable},
    {"SgCamera", kImgCamera},
    {"SgLight", kImgLight},
    {"SgDirLight", kImgLight},
    {"SgManipulator", kImgManipulator},
    {"SgEventHandler", kImgHandler},
    {"SgSwitch", kImgNone},
    {"SgObject", kImgObject},
    {"SgShapeHints", kImgShapeHints},
    {"SgEnvironment", kImgEnvironment},
    {"SgCoordinate3", kImgCoordinate},
    {"SgTextureCoordinate2", kImgTexCoordinate},
    {"SgNormal", kImgNormal},
    {"SgWrapper", kImgWrapper},
    {"SgTextureFunction", kImgTextureFunction},
    {"SgBackground", kImgBackground},
    {"SgLayers", kImgLayers},
    {"SgInfo", kImgInfo},
};
} // namespace

StImage ImageOfShape(SgShapePicture picture)
{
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
    return kImgShape;
}

const StClassImage *GetClassImages(int &count)
{
    count = static_cast<int>(sizeof(kClassImages) / sizeof(kClassImages[0]));
    return kClassImages;
}

} // namespace arbelo
