/*
 * Tests the texture manager against BMP files written into temporary folders, each read back as
 * four bytes a pixel. The tests cover name lookup in any letter case and the order in which a bare
 * or relative name is searched: listed folders, the scene's folder, the folder of the file that
 * named it, and the working folder. They also cover "file:" addresses, colour keying into the
 * alpha byte, nodes waiting on missing images, dropping over-wide textures and the bound on search
 * folders. Fixture tests use their own manager; the factory and hook tests reach the process-wide
 * one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/SgGroup.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgRef.h"
#include "engine/render/SgTextureManager.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "tests/utilities/image/ImageTestFiles.h"

using imagetest::Bgr;
using imagetest::EncodeBmp;
using imagetest::Picture;
using imagetest::TempDir;

namespace {

// The alpha byte of pixel i of a loaded texture (blue, green, red, alpha).
int AlphaAt(const Image2 &image, int i)
{
    // Pixel i starts at byte 4 * i, so its alpha is byte 4 * i + 3; pixel 1's alpha is byte 7.
    // Reading through unsigned char keeps values in 0..255 when widened to int.
    return static_cast<const unsigned char *>(image.GetData())[4 * i + 3];
}

// The folder of a temporary directory (which names only the files it writes).
std::string FolderOf(const TempDir &dir)
{
    // Write returns the full path of the file it made, so the parent of that path is the directory
    // itself.
    return std::filesystem::path(dir.Write(".marker", {})).parent_path().string();
}

// A buffer of width x height pixels on the C heap, as StoreImage takes it.
unsigned char *Pixels(int width, int height)
{
    // Width is widened to size_t before the multiplication, so the product is not formed in int;
    // 4096 x 1 gives 16384 bytes.
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    auto *pixels = static_cast<unsigned char *>(std::malloc(bytes));
    // Every byte, alpha included, is 128; the tests that use this buffer check only sizes and
    // presence of data, not colours.
    std::memset(pixels, 128, bytes);
    return pixels;
}

// Each test gets a manager of its own; the process's one is not touched.
class SgTextureManagerTest : public ::testing::Test {
protected:
    // Encodes at 24 bits a pixel, so the file has no alpha channel and loaded pixels come out with
    // alpha 255, as the first test checks.
    std::string WriteBmp(const TempDir &dir, const std::string &name, const Picture &picture)
    {
        return dir.Write(name, EncodeBmp(picture, 24));
    }

    // Built anew for each test, so texture counts, indices and search folders seen in a test come
    // only from that test's calls.
    SgTextureManager m_manager;
    TempDir m_dir;
};

} // namespace

// The upper-case name cuts the 8 characters of "wood.bmp" from the path and appends "WOOD.BMP", so
// only the file name's case differs. Both lookups must return one Image2 and leave one entry. The
// second call passes null size pointers, which GetImage takes without writing sizes.
TEST_F(SgTextureManagerTest, NamesInOtherLetterCaseShareOneTexture)
{
    const std::string path = WriteBmp(m_dir, "wood.bmp", imagetest::Uniform(2, 2, {10, 20, 30}));
    std::string lower = path;
    std::string upper = path.substr(0, path.size() - 8) + "WOOD.BMP";

    int width = 0, height = 0;
    Image2 *first = m_manager.GetImage(lower, &width, &height, nullptr);
    Image2 *second = m_manager.GetImage(upper, nullptr, nullptr, nullptr);

    EXPECT_EQ(first, second) << "the second name made a texture of its own";
    EXPECT_EQ(m_manager.GetTextureCount(), 1);
    ASSERT_NE(first->GetData(), nullptr) << "the file was not loaded";
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(first->GetDepth(), 4);
    EXPECT_EQ(AlphaAt(*first, 0), 255) << "loaded pixels are opaque";
    EXPECT_EQ(m_manager.GetTextureID(upper), -1) << "no GL texture exists before one is drawn";
}

TEST_F(SgTextureManagerTest, FileWithoutFolderIsFoundInTheSecondSearchFolder)
{
    // Only the second folder holds the picture, so a lookup that stopped at the first listed
    // folder would find nothing.
    TempDir first, second;
    WriteBmp(second, "marble.bmp", imagetest::Uniform(4, 2, {1, 2, 3}));
    const std::string list = FolderOf(first) + ";" + FolderOf(second);
    // The list is split at ';' and the call returns how many folders it kept, 2 here.
    ASSERT_EQ(m_manager.SetTexturePathesList(list.c_str()), 2);

    std::string name = "marble.bmp";
    int width = 0, height = 0;
    Image2 *image = m_manager.GetImage(name, &width, &height, nullptr);

    ASSERT_NE(image->GetData(), nullptr) << "the file in the second folder was not found";
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(image->GetPath(), "marble.bmp") << "the texture keeps the name it was asked by";
}

// A name without a folder is the scene's file before it is one that merely
// lies where the program was started.
TEST_F(SgTextureManagerTest, TheScenesFolderComesBeforeTheWorkingFolder)
{
    TempDir scene, working;
    // The scene's picture is 4 x 2 and red (blue, green, red 0, 0, 255); the working folder's is 2
    // x 2 and green. Width and the green byte therefore tell which one was read.
    WriteBmp(scene, "t.bmp", imagetest::Uniform(4, 2, {0, 0, 255}));
    WriteBmp(working, "t.bmp", imagetest::Uniform(2, 2, {0, 255, 0}));
    ASSERT_EQ(m_manager.SetTexturePathesList(FolderOf(scene).c_str()), 1);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(FolderOf(working));
    std::string name = "t.bmp";
    int width = 0, height = 0;
    Image2 *image = m_manager.GetImage(name, &width, &height, nullptr);
    // Restored before any assertion: a failing ASSERT returns from the test at once and would
    // otherwise leave later tests in a temporary folder.
    std::filesystem::current_path(before);

    ASSERT_NE(image->GetData(), nullptr);
    EXPECT_EQ(width, 4) << "the working folder's picture was taken";
    const auto *pixels = static_cast<const unsigned char *>(image->GetData());
    // Byte 1 of pixel 0 is its green byte in the blue, green, red, alpha order: 0 for the red
    // picture, 255 for the green one.
    EXPECT_EQ(pixels[1], 0) << "green: the working folder's picture";
}

// A relative name a file gives is that file's: a texture named in an inlined
// file is found beside the inlined file, wherever the scene that inlines it
// lies, and before a picture of the same name beside the scene.
TEST_F(SgTextureManagerTest, ARelativeNameIsFoundBesideTheFileThatGaveIt)
{
    struct Case {
        const char *what;
        const char *name;         // as the file gives it
        const char *textureAt;    // where the picture lies, in the inlined file's tree
        bool alsoBesideTheScene;  // a picture of another size beside the scene
    };
    const Case cases[] = {
        {"beside the file", "t.bmp", "models/t.bmp", false},
        {"beside the file, one beside the scene too", "t.bmp", "models/t.bmp", true},
        {"in a folder above the file", "../textures/t.bmp", "textures/t.bmp", false},
        {"in a folder below the file", "maps/t.bmp", "models/maps/t.bmp", false},
    };
    for (const Case &c : cases) {
        // Fresh manager and folders per case: every case asks for a name ending in t.bmp, and an
        // entry kept from an earlier case could answer a later one.
        SgTextureManager manager;
        TempDir scene, tree;
        const std::string root = FolderOf(tree);
        // The picture's folder and models are made separately, since for "../textures/t.bmp" the
        // picture lies in root/textures, beside models rather than under it.
        std::filesystem::create_directories((std::filesystem::path(root) / c.textureAt).parent_path());
        std::filesystem::create_directories(std::filesystem::path(root) / "models");
        tree.Write(c.textureAt, EncodeBmp(imagetest::Uniform(4, 2, {0, 0, 255}), 24));
        // The decoy uses the name exactly as the file gives it, beside the scene's folder, and is
        // 2 wide. Width 4 below shows the inlined file's folder won.
        if (c.alsoBesideTheScene)
            WriteBmp(scene, c.name, imagetest::Uniform(2, 2, {0, 255, 0}));
        ASSERT_EQ(manager.SetTexturePathesList(FolderOf(scene).c_str()), 1);
        SgRef<SgTexture2D> node = new SgTexture2D;
        // Marks the node as read from models/inlined.wrl, so GetImage, given the node, resolves
        // c.name against that file's folder.
        node->SetReadPlace((std::filesystem::path(root) / "models" / "inlined.wrl").string(), 3);
        std::string name = c.name;
        int width = 0, height = 0;
        Image2 *image = manager.GetImage(name, &width, &height, node.get());
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_NE(image->GetData(), nullptr) << c.what << ": the picture was not found";
        EXPECT_EQ(width, 4) << c.what << ": another picture was taken";
    }
}

// A "file:" address names a picture of this machine: it is read as the
// path it holds, absolute or beside the scene, its %XX codes decoded.
TEST_F(SgTextureManagerTest, AFileAddressIsReadAsThePathItHolds)
{
    TempDir scene;
    WriteBmp(scene, "stone wall.bmp", imagetest::Uniform(4, 2, {1, 2, 3}));
    ASSERT_EQ(m_manager.SetTexturePathesList(FolderOf(scene).c_str()), 1);
    // generic_string uses forward slashes, as addresses need; absolute because three of the four
    // forms carry the whole path.
    const std::string folder = std::filesystem::absolute(FolderOf(scene)).generic_string();
    // One address with an empty host, one naming localhost, an upper-case scheme with a literal
    // space and no slashes, and a relative one resolved beside the scene. %20 must decode to the
    // space in the file name.
    const std::string names[] = {
        "file://" + folder + "/stone%20wall.bmp",
        "file://localhost" + folder + "/stone%20wall.bmp",
        "FILE:" + folder + "/stone wall.bmp",
        "file:stone%20wall.bmp",
    };
    for (const std::string &given : names) {
        // Adds the address being tried to any failure reported in this pass of the loop.
        SCOPED_TRACE(given);
        std::string name = given;
        int width = 0, height = 0;
        Image2 *image = m_manager.GetImage(name, &width, &height, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_NE(image->GetData(), nullptr) << "the picture was not read";
        EXPECT_EQ(width, 4);
    }
}

// Against key (255, 0, 0), pixel (250, 5, 5) is off by 5 in each channel, inside 25.5, which is
// 10% of 255. Pixel (200, 0, 0) is off by 55 in red.
TEST_F(SgTextureManagerTest, KeyColourMakesOnlyNearPixelsTransparent)
{
    // Red 250, 5, 5 lies within 10% of (255, 0, 0); red 200 does not.
    const Picture picture{2, 1, {Bgr{5, 5, 250}, Bgr{0, 0, 200}}};
    std::string path = WriteBmp(m_dir, "key.bmp", picture);
    SgRef<SgTexture2D> node = new SgTexture2D;
    // Keying runs only with genAlpha set; the next test shows a node left at 0 keys nothing.
    node->m_genAlpha = 1;
    node->m_transpColors.SetValue(0, Color(1, 0, 0, 1));
    node->m_transpColorsTolerance.SetValue(0, 10.0f);

    Image2 *image = m_manager.GetImage(path, nullptr, nullptr, node.get());

    ASSERT_NE(image->GetData(), nullptr);
    EXPECT_EQ(AlphaAt(*image, 0), 0) << "pixel (250, 5, 5) should be keyed out";
    EXPECT_EQ(AlphaAt(*image, 1), 255) << "pixel (200, 0, 0) should stay opaque";
}

TEST_F(SgTextureManagerTest, WithoutGenAlphaNoPixelIsKeyed)
{
    std::string path = WriteBmp(m_dir, "black.bmp", imagetest::Uniform(2, 1, {0, 0, 0}));
    SgRef<SgTexture2D> node = new SgTexture2D; // key colour black, but genAlpha 0

    Image2 *image = m_manager.GetImage(path, nullptr, nullptr, node.get());

    ASSERT_NE(image->GetData(), nullptr);
    EXPECT_EQ(AlphaAt(*image, 0), 255);
}

TEST_F(SgTextureManagerTest, EmptyToleranceListKeysNothing)
{
    unsigned char pixels[4] = {0, 0, 0, 255};
    // Called directly on a 1 x 1 blue, green, red, alpha buffer, with one key colour and an empty
    // tolerance list.
    KeyTransparentColors(pixels, 1, 1, {Color(0, 0, 0, 1)}, {});
    EXPECT_EQ(pixels[3], 255) << "no tolerance means no key colour applies";
}

// A missing file still yields an Image2, with null data, and one unloaded entry. The node is put
// into the holder group on the first request only, not again on the second.
TEST_F(SgTextureManagerTest, NodeOfAMissingImageWaitsInTheHolderGroupOnce)
{
    std::string name = "no_such_texture.bmp";
    SgRef<SgTexture2D> node = new SgTexture2D;

    Image2 *image = m_manager.GetImage(name, nullptr, nullptr, node.get());
    m_manager.GetImage(name, nullptr, nullptr, node.get());

    EXPECT_EQ(image->GetData(), nullptr);
    // Entry 0 is the only texture this manager holds, the one the missing name made.
    EXPECT_FALSE(m_manager.GetTextureObj(0)->m_bLoaded);
    EXPECT_EQ(m_manager.GetHolderGroup()->GetChildsCount(), 1) << "the node should wait once, not per request";
    EXPECT_EQ(m_manager.GetTextureCount(), 1);
}

TEST_F(SgTextureManagerTest, TexturesWiderThanTheLimitAreDropped)
{
    // Added first, so this entry takes index 0 and the next one index 1.
    const int wide = m_manager.AddTexture("wide.bmp");
    // The malloc'd buffer is handed to StoreImage and not freed here.
    m_manager.StoreImage(wide, 4096, 1, Pixels(4096, 1), nullptr);
    // The wide texture is given a GL id; it is dropped all the same.
    m_manager.SetTextureID("wide.bmp", 7);
    const int fits = m_manager.AddTexture("fits.bmp");
    m_manager.StoreImage(fits, 2048, 1, Pixels(2048, 1), nullptr);

    m_manager.DropLargeTextures(2048);

    EXPECT_EQ(m_manager.FindTexture("wide.bmp"), -1) << "the 4096-wide texture should be gone";
    // The texture added second now reports index 0, so dropping shifts the later entries down.
    EXPECT_EQ(m_manager.FindTexture("fits.bmp"), 0) << "a texture at the limit stays";
    EXPECT_EQ(m_manager.GetTextureCount(), 1);
}

TEST_F(SgTextureManagerTest, ZeroSizedPixelsAreNotStored)
{
    const int index = m_manager.AddTexture("empty.bmp");
    // Sizes 0 x 0 with a real buffer: nothing is stored, and the entry stays unloaded with null
    // data.
    m_manager.StoreImage(index, 0, 0, Pixels(1, 1), nullptr);

    const CTextureObj *texture = m_manager.GetTextureObj(index);
    EXPECT_EQ(texture->m_pImage->GetData(), nullptr);
    EXPECT_FALSE(texture->m_bLoaded);
}

TEST_F(SgTextureManagerTest, SearchFoldersPastTheTenthAreRefused)
{
    // Twelve names are given; the return is the number kept. Index 9 holds the tenth name and
    // index 10 reads as empty.
    EXPECT_EQ(m_manager.SetTexturePathesList("a;b;c;d;e;f;g;h;i;j;k;l"), SgTextureManager::kMaxSearchFolders);
    EXPECT_EQ(m_manager.GetSearchFolder(9), "j");
    EXPECT_EQ(m_manager.GetSearchFolder(10), "");
    // A null list is taken as no folders and returns 0.
    EXPECT_EQ(m_manager.SetTexturePathesList(nullptr), 0);
}

TEST(SgTextureManagerFactoryTest, RenewalReplacesTheRememberedManager)
{
    // A plain TEST with no fixture, so these calls reach the remembered manager, not a per-test
    // one. Argument 0 returns it unchanged, twice the same pointer.
    SgTextureManager *existing = SgTextureManager::CTextureManagerFactory(0);
    EXPECT_EQ(SgTextureManager::CTextureManagerFactory(0), existing);

    // Argument 1 makes a new manager, which later calls with 0 and ForDocument(nullptr) then
    // return.
    SgTextureManager *renewed = SgTextureManager::CTextureManagerFactory(1);
    EXPECT_NE(renewed, existing);
    EXPECT_EQ(SgTextureManager::CTextureManagerFactory(0), renewed);
    EXPECT_EQ(SgTextureManager::ForDocument(nullptr), renewed);
}

TEST(SgTextureManagerHooksTest, ObjectTexturesGetTheirPixelsThroughTheManager)
{
    // Start-up installs the hooks; other tests replace the loader with their own.
    SgTextureManager::InstallHooks();
    // This test has no fixture, so it makes its own folder.
    TempDir dir;
    const std::string path = dir.Write("brick.bmp", EncodeBmp(imagetest::Uniform(2, 2, {9, 9, 9}), 24));
    SgRef<SgObject> object = new SgObject;

    SgTexture2D *texture = object->AddTexture2D(path.c_str(), false);

    ASSERT_NE(texture, nullptr);
    // The node keeps its loaded pixels in m_filename, whose image must carry the full path it was
    // asked by.
    const Image2 &image = texture->m_filename.Get();
    EXPECT_NE(image.GetData(), nullptr) << "the installed loader did not fill the image";
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetPath(), path);
}
