// The texture nodes' writes into the traversal state, the texture node's copy
// and the release of its drawing texture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/nodes/properties/PropertyStateAction.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTexture2Transform.h"
#include "engine/nodes/properties/SgTextureCombine.h"
#include "engine/nodes/properties/SgTextureCoordinate2.h"
#include "engine/nodes/properties/SgTextureEnable.h"
#include "engine/nodes/properties/SgTextureFunction.h"
#include "engine/nodes/properties/SgTextureService.h"
#include "engine/nodes/properties/SgTextureUnit.h"

namespace {

// Snapshot of the texture elements a probe reads; every integer starts at -1, so a value the probe
// never filled cannot pass for a real 0 or 1.
struct TextureElements {
    std::string imagePath;
    int wrapS = -1;
    int wrapT = -1;
    int model = -1;
    int sample = -1;
    int enable = -1;
};

// Reads the image path and the five integer texture elements from the state, dereferencing each
// integer element as returned by its Get.
TextureElements ReadTexture(SgState *state)
{
    TextureElements seen;
    seen.imagePath = ImageElement::Get(state).GetPath();
    seen.wrapS = *TextureWrapSElement::Get(state);
    seen.wrapT = *TextureWrapTElement::Get(state);
    seen.model = *TextureModelElement::Get(state);
    seen.sample = *TextureSampleElement::Get(state);
    seen.enable = *TextureEnableElement::Get(state);
    return seen;
}

// Builds a texture node whose four settings are distinct from one another, so a test can tell
// which setting reached the state; the image carries only a path.
SgRef<SgTexture2D> MakeTexture(const char *path)
{
    SgRef<SgTexture2D> texture = new SgTexture2D;
    Image2 image;
    image.SetImagePath(path);
    texture->m_filename = image;
    texture->m_wrapS = static_cast<int>(SgTexture2D::CLAMP);
    texture->m_wrapT = static_cast<int>(SgTexture2D::REPEAT);
    texture->m_model = static_cast<int>(SgTexture2D::BLEND);
    texture->m_sample = static_cast<int>(SgTexture2D::NEAREST);
    return texture;
}

TEST(SgTexture2D, WritesItsImageAndSettingsAndSwitchesTexturingOn)
{
    SgRef<SgTexture2D> texture = MakeTexture("textures/brick.bmp");
    TextureElements seen;
    // The lambda fills seen from the state after the listed nodes; the ASSERT ends the test if the
    // probe reports failure, before seen's -1 markers are compared.
    ASSERT_TRUE(ProbeStateAfter({texture.get()}, [&](SgState *state) { seen = ReadTexture(state); }));
    EXPECT_EQ(seen.imagePath, "textures/brick.bmp");
    // The expected numbers are the enum values MakeTexture stored, CLAMP, REPEAT, BLEND and
    // NEAREST in that order, read back as ints.
    EXPECT_EQ(seen.wrapS, 1);
    EXPECT_EQ(seen.wrapT, 0);
    EXPECT_EQ(seen.model, 2);
    EXPECT_EQ(seen.sample, 0);
    EXPECT_EQ(seen.enable, 1);
}

TEST(SgTexture2D, AnIgnoredImageStillSwitchesTexturingOnWithItsSettings)
{
    SgRef<SgTexture2D> outer = MakeTexture("outer.bmp");
    SgRef<SgTexture2D> inner = MakeTexture("inner.bmp");
    // Ignoring inner's image keeps outer.bmp in force, while inner's wrapS of 0 still replaces
    // outer's CLAMP; both nodes use BLEND, so model 2 would match either, and only the path and
    // wrapS tell them apart.
    inner->m_filename.SetIgnored(true);
    inner->m_wrapS = 0;
    // Placed between the textures so the enable of 1 expected at the end can only come from the
    // inner node, not from what outer left behind.
    SgRef<SgTextureEnable> off = new SgTextureEnable;
    TextureElements seen;
    ASSERT_TRUE(ProbeStateAfter({outer.get(), off.get(), inner.get()}, [&](SgState *state) { seen = ReadTexture(state); }));
    EXPECT_EQ(seen.imagePath, "outer.bmp") << "the ignored image replaced the one in force";
    EXPECT_EQ(seen.wrapS, 0);
    EXPECT_EQ(seen.model, 2);
    EXPECT_EQ(seen.enable, 1) << "a texture node switches texturing on even without its image";
}

TEST(SgTextureEnable, SwitchesTexturingOffAfterATexture)
{
    SgRef<SgTexture2D> texture = MakeTexture("a.bmp");
    SgRef<SgTextureEnable> off = new SgTextureEnable;
    int enable = -1;
    ASSERT_TRUE(ProbeStateAfter({texture.get(), off.get()}, [&](SgState *state) { enable = *TextureEnableElement::Get(state); }));
    // The enable node follows a texture that set enable to 1, and 0 is expected after it.
    EXPECT_EQ(enable, 0);
}

TEST(SgTexture2D, AssignmentTakesImageAndSettingsButKeepsBlendAndTransparency)
{
    SgRef<SgTexture2D> source = MakeTexture("source.bmp");
    source->m_blendColor = Color(1, 0, 0, 1);
    source->m_genAlpha = 1;
    source->m_transpColors.SetValue(0, Color(0, 1, 0, 1));
    source->m_transpColorsTolerance.SetValue(0, 5.0f);
    // Source and target get different names, 7 and 3, so a copied name would show on target.
    source->SetTextureName(7);

    SgRef<SgTexture2D> target = new SgTexture2D;
    target->m_blendColor = Color(0, 0, 1, 1);
    target->SetTextureName(3);
    *target = *source;

    EXPECT_EQ(target->m_filename.Get().GetPath(), "source.bmp");
    EXPECT_EQ(target->m_wrapS.Get(), 1);
    EXPECT_EQ(target->m_model.Get(), 2);
    EXPECT_EQ(target->m_sample.Get(), 0);
    // Target keeps its own blend colour, alpha generation, key colours, tolerance and texture
    // name, so the opaque black and 20.0f checked below are target's own values, not source's
    // green and 5.0f.
    EXPECT_EQ(target->m_blendColor.Get(), Color(0, 0, 1, 1)) << "blend colour is not copied";
    EXPECT_EQ(target->m_genAlpha.Get(), 0) << "alpha generation is not copied";
    EXPECT_EQ(target->m_transpColors.GetValue(0), Color(0, 0, 0, 1)) << "key colours are not copied";
    EXPECT_EQ(target->m_transpColorsTolerance.GetValue(0), 20.0f);
    EXPECT_EQ(target->GetTextureName(), 3) << "the drawing texture stays the node's own";
    // Both names go back to kNoTexture before the nodes are destroyed, since the release test
    // below expects a named node to pass its name to the installed service on deletion, and names
    // 7 and 3 were never made.
    source->SetTextureName(SgTexture2D::kNoTexture);
    target->SetTextureName(SgTexture2D::kNoTexture);
}

// Stands in for the renderer's texture service and records what it is asked.
class RecordingTextureService final : public SgTextureService {
public:
    // The interface's methods are const, so the records they append to are mutable members.
    void DeleteTexture(int textureName) const override { deleted.push_back(textureName); }
    bool IsFileTranslucent(const std::string &path, SgTexture2D *) const override
    {
        asked.push_back(path);
        // Only paths ending in alpha.png count as translucent, which is how the case table below
        // separates its two file images.
        return path.ends_with("alpha.png");
    }
    // Loading always reports failure.
    bool LoadImage(SgDocument *, const char *, Image2 &) const override { return false; }

    mutable std::vector<int> deleted;
    mutable std::vector<std::string> asked;
};

// Installs a service (or none) for a scope; the start-up's comes back after.
class TextureServiceScope {
public:
    // Remembers whatever service was installed before, even none, and installs the given one,
    // which may itself be null.
    explicit TextureServiceScope(const SgTextureService *service) : m_previous(SgTextureService::Installed())
    {
        SgTextureService::Install(service);
    }
    // Puts the remembered service back, so nested scopes unwind in reverse order of creation.
    ~TextureServiceScope() { SgTextureService::Install(m_previous); }
    // Copying is deleted, so two objects can never both restore the same previous service.
    TextureServiceScope(const TextureServiceScope &) = delete;
    TextureServiceScope &operator=(const TextureServiceScope &) = delete;

private:
    const SgTextureService *m_previous;
};

TEST(SgTexture2D, ReleasesItsDrawingTextureWhenDeleted)
{
    RecordingTextureService service;
    {
        // The scope is declared before the nodes, so at the closing brace the nodes are destroyed
        // first, while the recording service is still installed.
        TextureServiceScope scope(&service);
        SgRef<SgTexture2D> drawn = new SgTexture2D;
        drawn->SetTextureName(12);
        // A node that never got a texture name must cause no DeleteTexture call, so the expected
        // list holds only 12.
        SgRef<SgTexture2D> neverDrawn = new SgTexture2D;
    }
    EXPECT_EQ(service.deleted, std::vector<int>{12}) << "exactly the one texture made must be freed";
}

// Without the renderer's service a texture node still works: its drawing
// texture's name is forgotten, and only pixels held in the field can be
// translucent. With one, only file pictures are asked of it.
TEST(SgTexture2D, AsksTheTextureServiceOnlyForFilesAndDoesWithoutOne)
{
    // Two by two pixels of two bytes each, grey then alpha: bytes 0 to 6 are 255 and byte 7, the
    // last pixel's alpha, is 10, so exactly one pixel is below full alpha.
    unsigned char *greyAlpha = static_cast<unsigned char *>(std::malloc(2 * 2 * 2));
    for (int i = 0; i < 8; ++i)
        greyAlpha[i] = i == 7 ? 10 : 255;
    const Image2 heldTranslucent(2, 2, 2, Image2::UNSIGNED_BYTE, greyAlpha, nullptr);
    const Image2 emptyHeld;
    // Both file images have zero size, no pixels and only a path, so any translucent answer for
    // them can only come from the service.
    const Image2 alphaFile(0, 0, 4, Image2::UNSIGNED_BYTE, nullptr, "pictures/alpha.png");
    const Image2 plainFile(0, 0, 4, Image2::UNSIGNED_BYTE, nullptr, "pictures/plain.png");
    // withService and withoutService are the expected DrawsTranslucent results with and without an
    // installed service; asksService says whether the service's IsFileTranslucent should be called
    // once.
    struct Case {
        const char *what;
        const Image2 &image;
        bool withService;
        bool withoutService;
        bool asksService;
    };
    const Case cases[] = {
        {"pixels in the field with alpha below full", heldTranslucent, true, true, false},
        {"an empty image", emptyHeld, false, false, false},
        {"a file the renderer finds translucent", alphaFile, true, false, true},
        {"a file the renderer finds opaque", plainFile, false, false, true},
    };
    for (const Case &c : cases) {
        // A fresh service each case, so its asked list counts only this case's calls.
        RecordingTextureService service;
        {
            TextureServiceScope scope(&service);
            EXPECT_EQ(SgTexture2D::DrawsTranslucent(c.image, nullptr), c.withService) << c.what << ", with a service";
        }
        // Checked after the inner scope has ended, so the count covers only the call made while
        // the service was installed.
        EXPECT_EQ(service.asked.size(), c.asksService ? 1u : 0u) << c.what << ": the service was asked wrongly";
        // Lives to the end of the iteration and removes any service for the second call; with none
        // installed both file cases expect false.
        TextureServiceScope none(nullptr);
        EXPECT_EQ(SgTexture2D::DrawsTranslucent(c.image, nullptr), c.withoutService) << c.what << ", without one";
    }

    // Uninstalled, the service hears of no texture going away.
    RecordingTextureService before;
    // before stays installed around the null scope, so a name that reached the previously
    // installed service would land in its list.
    TextureServiceScope installed(&before);
    // Names from 0 up to 1 << 30, each set on a node destroyed at the end of its loop pass while
    // no service is installed.
    const int names[] = {0, 1, 12, 1 << 30};
    {
        TextureServiceScope none(nullptr);
        for (int name : names) {
            SgRef<SgTexture2D> drawn = new SgTexture2D;
            drawn->SetTextureName(name);
        }
    }
    EXPECT_TRUE(before.deleted.empty()) << "a texture name went to a service that was not installed";
}

TEST(SgTextureCombine, HoldsItsValuesOutsideTheFieldTable)
{
    SgRef<SgTextureCombine> combine = new SgTextureCombine;
    // Zero fields are expected in the field table while the four value lists and the colour still
    // hold their initial contents: {1, 2}, empty, {0, 0}, empty and opaque black.
    EXPECT_EQ(combine->GetFieldsCount(), 0);
    EXPECT_EQ(combine->m_values1.GetValues(), (std::vector<int>{1, 2}));
    EXPECT_EQ(combine->m_values2.GetCount(), 0);
    EXPECT_EQ(combine->m_values3.GetValues(), (std::vector<int>{0, 0}));
    EXPECT_EQ(combine->m_values4.GetCount(), 0);
    EXPECT_EQ(combine->m_color.Get(), Color(0, 0, 0, 1));
}

// --- Texture units ----------------------------------------------------------

SgRef<SgTextureUnit> MakeUnit(int unit)
{
    // Sets only the unit number; everything else stays as constructed.
    SgRef<SgTextureUnit> node = new SgTextureUnit;
    node->m_unit = unit;
    return node;
}

TEST(SgTextureUnit, MakesItsUnitCurrentAndRefusesUnitsOutsideTheEight)
{
    struct Case {
        int unit;
        int expected;
    };
    // Each pair is the unit stored and the unit expected current; 8, -1 and 1000000 lie outside 0
    // to 7 and are expected to leave the preceding node's 3 in force.
    const Case cases[] = {{0, 0}, {2, 2}, {7, 7}, {8, 3}, {-1, 3}, {1000000, 3}};
    for (const Case &c : cases) {
        // A unit-3 node runs first in every case, so a refused unit shows as 3 rather than as
        // whatever unit the state starts with.
        SgRef<SgTextureUnit> before = MakeUnit(3);
        SgRef<SgTextureUnit> tested = MakeUnit(c.unit);
        int seen = -1;
        ASSERT_TRUE(ProbeStateAfter({before.get(), tested.get()}, [&](SgState *state) { seen = *TextureUnitElement::Get(state); }));
        EXPECT_EQ(seen, c.expected) << "unit " << c.unit;
    }
}

TEST(SgTextureCoordinate2, FilesItsCoordinatesForTheCurrentUnit)
{
    SgRef<SgTextureUnit> unit = MakeUnit(2);
    SgRef<SgTextureCoordinate2> coords = new SgTextureCoordinate2;
    coords->m_point.AddVal(Vec2f(0, 0));
    coords->m_point.AddVal(Vec2f(1, 0));
    coords->m_point.AddVal(Vec2f(1, 1));
    TextureCoordsData data;
    SgVecField<Vec2f, 9> *points = nullptr;
    ASSERT_TRUE(ProbeStateAfter({unit.get(), coords.get()}, [&](SgState *state) {
        data = TextureCoordsElement::Get(state);
        points = TexPoint2Element::Get(state);
    }));
    // The plain coordinate element is expected to point at the node's own field, and the per-unit
    // table to file that same pointer with its 3 points under unit 2.
    EXPECT_EQ(points, &coords->m_point);
    EXPECT_EQ(data.units[2].source, &coords->m_point);
    EXPECT_EQ(data.units[2].coordCount, 3);
    EXPECT_EQ(data.units[0].source, nullptr) << "unit 0 must not receive unit 2's coordinates";
    // With unit 2 filled, a unit count of 3 is expected: one past the highest unit index used.
    EXPECT_EQ(data.unitCount, 3);
}

TEST(SgTextureCoordinate2, WithoutAUnitNodeFilesForUnitZero)
{
    SgRef<SgTextureCoordinate2> coords = new SgTextureCoordinate2;
    coords->m_point.AddVal(Vec2f(0.5f, 0.5f));
    TextureCoordsData data;
    // No unit node comes first, so the coordinates are expected under unit 0.
    ASSERT_TRUE(ProbeStateAfter({coords.get()}, [&](SgState *state) { data = TextureCoordsElement::Get(state); }));
    EXPECT_EQ(data.units[0].source, &coords->m_point);
    EXPECT_EQ(data.units[0].coordCount, 1);
}

TEST(SgTextureFunction, FilesItsTypeAndMappingForTheCurrentUnit)
{
    SgRef<SgTextureUnit> unit = MakeUnit(1);
    SgRef<SgTextureFunction> function = new SgTextureFunction;
    SgRef<SgTexture2Transform> mapping = new SgTexture2Transform;
    function->m_type = 4;
    // Filed for unit 1 together with the type; unit 0's funcType is expected to stay 0.
    function->m_mapTransform = NodePtr(mapping.get());
    TextureCoordsData data;
    int type = -1;
    SgNode *seenMapping = nullptr;
    ASSERT_TRUE(ProbeStateAfter({unit.get(), function.get()}, [&](SgState *state) {
        data = TextureCoordsElement::Get(state);
        type = *TextureFuncTypeElement::Get(state);
        NodePtr *held = TextureFuncTransformElement::Get(state);
        // The held pointer is checked, so a missing transform element shows up as a null mapping.
        seenMapping = held ? held->get() : nullptr;
    }));
    EXPECT_EQ(type, 4);
    EXPECT_EQ(seenMapping, mapping.get());
    EXPECT_EQ(data.units[1].funcType, 4);
    EXPECT_EQ(data.units[1].transform, mapping.get());
    EXPECT_EQ(data.units[0].funcType, 0);
}

TEST(SgTextureFunction, AnIgnoredTypeWritesNothing)
{
    SgRef<SgTextureFunction> function = new SgTextureFunction;
    function->m_type = 4;
    // With the type ignored, both the type element and unit 0's entry are expected to stay 0,
    // although the field holds 4.
    function->m_type.SetIgnored(true);
    TextureCoordsData data;
    int type = -1;
    ASSERT_TRUE(ProbeStateAfter({function.get()}, [&](SgState *state) {
        data = TextureCoordsElement::Get(state);
        type = *TextureFuncTypeElement::Get(state);
    }));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(data.units[0].funcType, 0);
}

} // namespace
