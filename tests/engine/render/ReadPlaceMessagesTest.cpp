// Messages about a node that come after the read (a texture that cannot be
// loaded when drawn, faces left out when normals are made) lead with the
// file and line that gave the node, as the reader's own messages do; a node
// made otherwise has no place to give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgNormalGenerator.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/render/SgTextureManager.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/core/TestNodes.h"

namespace {

template <class T>
T *Find(SgGroup *group)
{
    for (SgNode *child : group->GetChildList()) {
        if (auto *match = dynamic_cast<T *>(child))
            return match;
        if (child->IsGroup())
            if (T *inner = Find<T>(static_cast<SgGroup *>(child)))
                return inner;
    }
    return nullptr;
}

void MakeNormals(SgIndexedFaceSet *mesh)
{
    SgNormalGenerator *generator = mesh->getNormalGenerator();
    SgVecField<Vec3, 7> *points = mesh->GetCoordinates(nullptr);
    ASSERT_NE(points, nullptr);
    generator->SetInput(mesh->m_coordIndex.GetCount(), mesh->m_coordIndex.GetValues().data(), points->GetCount(),
                        points->GetValues().data());
    generator->GenerateFaceNormals();
}

} // namespace

TEST(ReadPlaceMessagesTest, TextureAndNormalMessagesNameTheLineOfTheirNode)
{
    InitTestClasses();
    const std::string text = "#VRML V1.0 ascii 102\n"
                             "Separator {\n"
                             "  Texture2 { filename \"no_such_texture_here.bmp\" }\n"
                             "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
                             "\n"
                             "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 9, 1, -1 ] }\n"
                             "}\n";
    std::istringstream in(text);
    Vrml1InStream stream(in, "scene.kvrx");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root = new SgSeparator;
    ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
    auto *texture = Find<SgTexture2D>(root.get());
    auto *mesh = Find<SgIndexedFaceSet>(root.get());
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(texture->GetReadPlace(), "scene.kvrx:3");
    EXPECT_EQ(mesh->GetReadPlace(), "scene.kvrx:6");
    auto *points = Find<SgCoordinate3>(root.get());
    ASSERT_NE(points, nullptr);
    mesh->m_coord = NodePtr(points);

    SgDiagCapture capture;
    SgTextureManager manager;
    std::string name = "no_such_texture_here.bmp";
    manager.GetImage(name, nullptr, nullptr, texture);
    EXPECT_TRUE(capture.Contains("Warning: scene.kvrx:3: The texture")) << capture.GetText();
    capture.Clear();
    MakeNormals(mesh);
    EXPECT_TRUE(capture.Contains("scene.kvrx:6: SgNormalGenerator: 1 faces")) << capture.GetText();

    // Made by code: nothing to lead with.
    SgRef<SgIndexedFaceSet> made = new SgIndexedFaceSet;
    EXPECT_EQ(made->GetReadPlace(), "");
    EXPECT_EQ(made->GetReadPlacePrefix(), "");
}

// Every message about a texture file that cannot be read is said of the
// texture's node, whatever kind of picture the name promises: the picture
// reader's reason goes into that one message.
TEST(ReadPlaceMessagesTest, EveryMessageOfAMissingTextureNamesItsNode)
{
    InitTestClasses();
    for (const char *name : {"no_such_picture.png", "no_such_picture.bmp", "no_such_picture.jpg",
                             "no_such_picture"}) {
        SCOPED_TRACE(name);
        const std::string text = std::string("#VRML V1.0 ascii 102\nSeparator {\n  Texture2 { filename \"") + name +
                                 "\" }\n}\n";
        std::istringstream in(text);
        Vrml1InStream stream(in, "scene.kvrx");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root = new SgSeparator;
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
        auto *texture = Find<SgTexture2D>(root.get());
        ASSERT_NE(texture, nullptr);
        SgDiagCapture capture;
        SgTextureManager manager;
        std::string file = name;
        manager.GetImage(file, nullptr, nullptr, texture);
        ASSERT_GT(capture.Count(), 0) << "nothing said of a texture that cannot be read";
        for (const SgDiagnostic &said : capture.GetDiagnostics())
            EXPECT_EQ(said.text.rfind("Warning: scene.kvrx:3: ", 0), 0u) << said.text;
    }
}

// A texture file that cannot be read is told to the user once for the
// document, as the reader's own warnings are: led by "Warning:" and the
// place, naming the node as the file spells it (with its name when it has
// one) and the file as written, however often the scene is drawn and
// however many nodes name the file.
namespace {

struct UnreadTextureCase {
    const char *label;
    std::string file;     // as the scene names it
    const char *contents; // written beside the scene; null: no such file
    const char *def;      // "DEF name" before the first node, or ""
    const char *nodeText; // how the node is named in the message
};

void CollectTextures(SgGroup *group, std::vector<SgTexture2D *> &textures)
{
    for (SgNode *child : group->GetChildList()) {
        if (auto *texture = dynamic_cast<SgTexture2D *>(child))
            textures.push_back(texture);
        else if (child->IsGroup())
            CollectTextures(static_cast<SgGroup *>(child), textures);
    }
}

} // namespace

TEST(ReadPlaceMessagesTest, AnUnreadTextureIsToldOnceAsAWarningInTheFilesWords)
{
    InitTestClasses();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("unread-texture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const UnreadTextureCase cases[] = {
        {"missing, named", "missing_wood.bmp", nullptr, "DEF Wood ", "Texture2 \"Wood\""},
        {"missing, unnamed", "missing_stone.png", nullptr, "", "Texture2"},
        {"broken bmp", "broken.bmp", "not a picture at all", "", "Texture2"},
        {"broken png, named", "broken.png", "\x89PNG garbage", "DEF Glass ", "Texture2 \"Glass\""},
        {"empty jpg", "empty.jpg", "", "", "Texture2"},
        {"no ending", "no_such_picture", nullptr, "", "Texture2"},
        {"a name longer than a file name may be", std::string(300, 'w') + ".bmp", nullptr, "", "Texture2"},
        {"an address, remote content off", "http://pictures.invalid/oak.jpg", nullptr, "DEF Oak ",
         "Texture2 \"Oak\""},
    };
    for (const UnreadTextureCase &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.contents) {
            std::ofstream out(folder / c.file, std::ios::binary);
            out << c.contents;
        }
        const std::string scenePath = (folder / "scene.wrl").string();
        // Two nodes name the same file; shapes under each.
        const std::string text = std::string("#VRML V1.0 ascii\nSeparator {\n  ") + c.def + "Texture2 { filename \"" +
                                 c.file + "\" }\n  Cube {}\n  Texture2 { filename \"" + c.file +
                                 "\" }\n  Sphere {}\n}\n";
        std::istringstream in(text);
        Vrml1InStream stream(in, scenePath);
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root = new SgSeparator;
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
        std::vector<SgTexture2D *> textures;
        CollectTextures(root.get(), textures);
        ASSERT_EQ(textures.size(), 2u);

        SgDiagCapture capture;
        SgTextureManager manager;
        // Drawn three times (each draw asks for every node's picture), and
        // asked for by name alone as an object's texture is.
        for (int draw = 0; draw < 3; ++draw) {
            for (SgTexture2D *texture : textures) {
                std::string name = c.file;
                const Image2 *image = manager.GetImage(name, nullptr, nullptr, texture);
                ASSERT_NE(image, nullptr);
                EXPECT_EQ(image->GetData(), nullptr) << "a picture came of " << c.file;
            }
            std::string name = c.file;
            manager.GetImage(name, nullptr, nullptr, nullptr);
        }
        // The picture reader's own box (the JPEG library's fatal error) is
        // its own message; the texture's is the one counted.
        std::vector<SgDiagnostic> said;
        for (const SgDiagnostic &diagnostic : capture.GetDiagnostics())
            if (diagnostic.package == "Texture")
                said.push_back(diagnostic);
        ASSERT_EQ(said.size(), 1u) << "told " << said.size() << " times:\n" << capture.GetText();
        const std::string &line = said[0].text;
        EXPECT_EQ(said[0].level, SgDiagLevel::Warning);
        const std::string lead = "Warning: " + scenePath + ":3: ";
        EXPECT_EQ(line.rfind(lead, 0), 0u) << "not led by \"" << lead << "\": " << line;
        EXPECT_NE(line.find(c.file), std::string::npos) << "file not named: " << line;
        EXPECT_NE(line.find(std::string(c.nodeText) + " "), std::string::npos)
            << "node not named as " << c.nodeText << ": " << line;
        EXPECT_EQ(line.find("SgTexture"), std::string::npos) << "an internal class is named: " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "more than one line: " << line;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
