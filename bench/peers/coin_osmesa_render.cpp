// The peer's side of the many-objects row: reads a scene, puts a camera that
// sees all of it and a headlight in front, and draws one picture into an
// OSMesa context of its own process, so that the peer holds its software
// rasteriser as fennix --render does. Writes the picture as a binary PPM.
// With a frame count after the size it draws that many frames, the scene
// turned a little about the vertical before each one after the first: the
// frames after the first are the steady frames of a view being turned.
// Inlined files are read beside the scene (the peer needs the application to
// read them). Built by bench/compare_peers.py, never by the project's build;
// OSMesa is linked first so that the GL calls the peer library makes reach it.
#include <GL/osmesa.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoWWWInline.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoRotationXYZ.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The peer reads the files a WWWInline names only through a callback of the
// application's: without one it draws nothing of them. This one reads them
// from the folders SoInput searches (the scene's own, added below).
void ReadInline(const SbString &url, void *, SoWWWInline *node)
{
    SoInput in;
    if (!in.openFile(url.getString(), TRUE))
        return;
    if (SoSeparator *read = SoDB::readAll(&in))
        node->setChildData(read);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 6)
        return 2;
    const int frames = argc == 6 ? std::atoi(argv[5]) : 1;
    if (frames < 1)
        return 2;
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0)
        return 2;
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, width, height))
        return 1;
    SoDB::init();
    SoWWWInline::setFetchURLCallBack(ReadInline, nullptr);
    const std::string file = argv[1];
    const size_t slash = file.find_last_of('/');
    SoInput::addDirectoryFirst(slash == std::string::npos ? "." : file.substr(0, slash).c_str());
    SoInput in;
    if (!in.openFile(argv[1]))
        return 1;
    SoSeparator *scene = SoDB::readAll(&in);
    if (!scene)
        return 1;
    auto *root = new SoSeparator;
    root->ref();
    auto *camera = new SoPerspectiveCamera;
    root->addChild(camera);
    root->addChild(new SoDirectionalLight);
    auto *turn = new SoRotationXYZ;
    turn->axis = SoRotationXYZ::Y;
    root->addChild(turn);
    root->addChild(scene);
    const SbViewportRegion region{short(width), short(height)};
    camera->viewAll(root, region);
    SoGLRenderAction render(region);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (int frame = 0; frame < frames; ++frame) {
        turn->angle = 0.01f * float(frame);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The peer leaves the depth test off in this context: without it the
        // far side of every shape was drawn over the near side (a sphere
        // under a head light showed its unlit back, 10 of 255).
        glEnable(GL_DEPTH_TEST);
        render.apply(root);
        glFinish();
    }
    std::FILE *out = std::fopen(argv[2], "wb");
    if (!out)
        return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            std::fwrite(&pixels[(static_cast<size_t>(y) * width + x) * 4], 1, 3, out);
    std::fclose(out);
    root->unref();
    OSMesaDestroyContext(context);
    return 0;
}
