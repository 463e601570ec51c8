#pragma once
// An image put on the shapes after it, with its wrap, filter and blend
// settings. The node also keeps the name of the drawing texture that the
// render code made from the image.
#include <string>

#include "utilities/image/Image2.h"
#include "engine/core/NodePtr.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "utilities/math/Color.h"
#include "engine/core/NodaraExport.h"

class SgAction;

class NODARA_API SgTexture2D : public SgNode {
    SG_CLASS_HEADER(SgTexture2D, SgFieldMngr)

    enum Wrap { REPEAT = 0, CLAMP = 1 };
    enum Model { MODULATE = 0, DECAL = 1, BLEND = 2 };
    enum Sample { NEAREST = 0, LINEAR = 1 };

    // No drawing texture made for the node.
    static constexpr int kNoTexture = -1;

    SgTexture2D();

    // Writes the image, wrap, model and sample elements and switches
    // texturing on.
    void DoAction(SgAction *action) override;
    bool IsPropertyNode() const override { return true; }

    // Takes the image and its wrap, model and sample settings; the blend,
    // combine and transparency settings and the drawing texture stay.
    SgTexture2D &operator=(const SgTexture2D &other);

    // Whether the image carries alpha of its own below full anywhere: an
    // image held in the field (no file path) of two or four bytes a pixel
    // (grey and alpha, or blue, green, red and alpha). Images read from
    // files are answered by DrawsTranslucent.
    static bool HasTranslucentPixels(const Image2 &image);

    // The image in the field, or the picture of the file it names, brings
    // alpha below full: its shapes are drawn with the translucent ones. A
    // file is asked of the texture service (SgTextureService); without one
    // no file counts as translucent.
    static bool DrawsTranslucent(const Image2 &image, SgTexture2D *node);

    int GetTextureName() const { return m_iTextureName; }
    void SetTextureName(int name) { m_iTextureName = name; }

    SgFImage m_filename;
    SgFInt m_wrapS;
    SgFInt m_wrapT;
    SgFInt m_model;
    SgFInt m_sample;
    SgFNodePtr m_combine;
    SgFColor m_blendColor;
    SgFInt m_boostFactor;
    SgFInt m_genAlpha;
    SgVFColor m_transpColors;
    SgVFFloat m_transpColorsTolerance;
    // Pixels given in the file beside the name of a picture file: the
    // texture where that file cannot be read (empty when none were given).
    SgFImage m_image;

protected:
    // Frees the drawing texture made for the node, when there is one, through
    // the texture service: the node layer never talks to the graphics
    // library, so without a service the name is simply forgotten.
    ~SgTexture2D() override;

private:
    int m_iTextureName = kNoTexture;
};
