#include "engine/render/RtsShadows.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/render/GLExtensions.h"
#include "engine/render/RtsOutline.h"
#include "platform/SgDiagnostics.h"
#include "platform/gl/GLContext.h"
#include "utilities/math/Vec3.h"

namespace {

constexpr const char *kPackage = "libRTS";
constexpr GLfloat kPassThroughMarker = 34567.0f;
// The largest feedback buffer a capture grows to, in floats (16 MB, some
// 400,000 triangles): an object that needs more is drawn into a raster
// instead, where the GL can (each try at a larger buffer draws the whole
// object again, and the edges of such an outline would only give way to a
// raster in the end).
constexpr size_t kMaxFeedback = size_t(1) << 22;
size_t g_maxFeedback = kMaxFeedback;
bool g_rasterCapture = true;
bool g_triangleCapture = true;
// The half angle a capture is clamped to (164 degrees of view).
constexpr double kMaxHalfAngle = 82.0 * M_PI / 180.0;

std::uint64_t CurrentContextSerial()
{
    const GLContext *current = GLContext::GetCurrent();
    return current ? current->GetSerial() : 0;
}

// A texture of the context it was made in, let go there; one of another
// context (a print's, say) is left to that context, which frees it with
// itself.
class ContextTexture {
public:
    ContextTexture() = default;
    ContextTexture(ContextTexture &&other) noexcept { *this = std::move(other); }
    ContextTexture &operator=(ContextTexture &&other) noexcept
    {
        if (this != &other) {
            Release();
            std::swap(m_name, other.m_name);
            std::swap(m_context, other.m_context);
        }
        return *this;
    }
    ~ContextTexture() { Release(); }

    bool InCurrentContext() const { return m_name != 0 && m_context == CurrentContextSerial(); }
    // A new texture of the current context, bound.
    void Make()
    {
        Release();
        glGenTextures(1, &m_name);
        m_context = CurrentContextSerial();
        glBindTexture(GL_TEXTURE_2D, m_name);
    }
    GLuint Name() const { return m_name; }

private:
    void Release()
    {
        if (m_name != 0 && m_context == CurrentContextSerial())
            glDeleteTextures(1, &m_name);
        m_name = 0;
        m_context = 0;
    }

    GLuint m_name = 0;
    std::uint64_t m_context = 0;
};

// The volume of one silhouette as vertex arrays: the corners where it
// begins, then the same corners where it ends.
struct VolumeArrays {
    std::vector<GLfloat> points;
    std::vector<GLuint> quads;
    std::vector<GLuint> endCap;
};

// What a capture keeps of a caster's outline: a closed volume from where
// the outline's rays leave the caster's sphere to where they end. The
// corners are the points where the rays begin; each side is a pair of
// corners (the outline's covered side on the left as the light sees it)
// and the cap triangles are counter-clockwise as the light sees them, so
// every face of the volume turns outwards. An outline that gave way to a
// raster keeps the raster instead, which is projected from the light.
struct Silhouette {
    std::vector<GLfloat> corners;   // x, y, z per corner
    std::vector<GLuint> sides;      // corner pairs
    std::vector<GLuint> cap;        // corner triples
    // The versions of the light and the object it was captured with (0:
    // never captured), and whether that capture failed: a failure stands,
    // and is not told again, until one of them changes.
    unsigned lightVersion = 0;
    unsigned objectVersion = 0;
    bool failed = false;
    // The light, the direction to the object, how far along it the volume
    // begins and where it ends unless the scene's reach ends it sooner.
    Vec3 from;
    Vec3 axis;
    double startDistance = 0;
    double endDistance = 0;
    // The raster (0 or 255 a pixel, RtsOutline::Raster's rows), the
    // window's directions across and up, and the tangent of its half angle.
    std::vector<GLubyte> coverage;
    Vec3 sideways;
    Vec3 upwards;
    double spread = 0;
    // The part of the window its covered pixels lie in (with a pixel's
    // margin), as fractions of its side across and up: a projection needs
    // to look the raster up there only.
    double across[2] = {0, 1};
    double up[2] = {0, 1};
    ContextTexture texture;
    // The volume's arrays, kept while its end stays where they were made.
    VolumeArrays volume;
    double volumeEnd = -1;

    bool IsProjected() const { return !coverage.empty(); }
    bool IsEmpty() const { return sides.empty() && coverage.empty(); }
};

} // namespace

struct RtsScene {
    float eye[3] = {0, 0, 0};
    unsigned stencilMask = ~0u;
    void (*drawScene)(GLenum, void *) = nullptr;
    void *data = nullptr;
    std::vector<RtsLight *> lights;
    bool computeBits = true;
    unsigned usableBits = 0;
    // The stencil bits that count volumes: the lowest run of usable bits.
    unsigned counterBits = 0;
    GLenum increment = GL_INCR;
    GLenum decrement = GL_DECR;
    bool toldNoStencil = false;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    int volumes = 0;
    int captures = 0;
    int feedbackCaptures = 0;
    size_t projectedTriangles = 0;
    // A callback's pass over the scene stopped: the frame ends there.
    bool aborted = false;
    // Draws every surface that may lie in a volume (rtsSetSceneReceivers).
    void (*drawReceivers)(void *) = nullptr;
    // Every surface that receives shadows lies in this box (rtsSetSceneReach).
    bool hasReach = false;
    Vec3 reachMin;
    Vec3 reachMax;
};

struct RtsLight {
    GLenum glLight = GL_LIGHT0;
    float position[3] = {0, 0, 0};
    float radius = 0;
    int state = kRtsLightShadowed;
    unsigned version = 1;
    std::vector<RtsScene *> scenes;
    std::vector<RtsObject *> objects;
    std::vector<Silhouette> silhouettes;   // index-parallel to objects
};

struct RtsObject {
    float centre[3] = {0, 0, 0};
    float radius = 0;
    void (*drawObject)(void *) = nullptr;
    void *data = nullptr;
    int feedbackCapacity = 0;
    // The buffer the last capture needed, where the next one starts.
    size_t feedbackNeeded = 0;
    // The version a capture found too large for feedback: another light
    // draws the unchanged object into its raster straight away.
    unsigned rasterVersion = 0;
    int state = 1;
    unsigned version = 1;
    std::vector<RtsLight *> lights;
    // Hands over the triangles (rtsSetObjectTriangles); what it gave for
    // `cornersVersion` is kept for the other lights, `cornersTaken` false
    // when it could not tell them.
    bool (*triangles)(void *, std::vector<float> &, bool &) = nullptr;
    std::vector<float> corners;
    bool cornersClosed = false;
    unsigned cornersVersion = 0;
    bool cornersTaken = false;
};

namespace {

Vec3 ToVec(const float v[3])
{
    return Vec3(v[0], v[1], v[2]);
}

double Dot(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 CrossVec(const Vec3 &a, const Vec3 &b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// ---- The outline from feedback polygons ------------------------------------------

// Stencil bits that say, where two lights' shadows are drawn one after the
// other, which light's shadow a pixel already lies in; the volumes count in
// the bits below them.
constexpr unsigned kFirstShadowFlag = 0x40;
constexpr unsigned kSecondShadowFlag = 0x80;
constexpr unsigned kShadowFlags = kFirstShadowFlag | kSecondShadowFlag;

// Window coordinates beyond this are no corner of a clipped polygon.
constexpr double kMaxWindowCoordinate = 1e6;

// Feeds the polygons of a GL_2D feedback buffer to the outline.
void AddFeedbackPolygons(const GLfloat *buffer, int used, RtsOutline &outline)
{
    // Counted first, so that the outline's tables are sized once.
    size_t triangles = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            outline.Reserve(triangles);
        int skipped = 0;
        int i = 0;
        auto take = [&](int count) { i = std::min(used, i + count); };
        while (i < used) {
            const int token = int(buffer[i++]);
            switch (token) {
            case GL_POLYGON_TOKEN: {
                if (i >= used)
                    break;
                const int n = int(buffer[i++]);
                if (n < 0 || i + 2 * n > used) {
                    i = used;
                    break;
                }
                bool usable = n >= 3;
                for (int k = 0; k < n && usable; ++k) {
                    // Sizes near the float limit give corners at infinity
                    // or NaN; clipped window corners lie within a few
                    // viewports.
                    const double x = buffer[i + 2 * k], y = buffer[i + 2 * k + 1];
                    usable = std::abs(x) <= kMaxWindowCoordinate && std::abs(y) <= kMaxWindowCoordinate;
                }
                if (pass == 0 && usable)
                    triangles += size_t(n - 2);
                else if (usable)
                    outline.AddPolygon(buffer + i, n);
                else if (n >= 3)
                    ++skipped;
                i += 2 * n;
                break;
            }
            case GL_PASS_THROUGH_TOKEN: take(1); break;
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN: take(2); break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN: take(4); break;
            default:
                if (pass == 1)
                    SgDiagWarning(kPackage, "WARNING: Unexpected feedback token 0x%x (%d).", unsigned(token), token);
                break;
            }
        }
        if (pass == 1 && skipped > 0)
            SgDiagWarning(kPackage, "WARNING: %d outline polygons with corners out of range were left out.", skipped);
    }
}

// ---- Capture ---------------------------------------------------------------------

// Draws the object into a feedback buffer that grows until it holds it all;
// the number of floats used, or -1 when no buffer could be had (said), -2
// when the scene's pass stopped (the frame ends), or -3 when the object
// needs more than the largest buffer.
int CaptureFeedback(RtsScene &scene, RtsObject &object, std::unique_ptr<GLfloat[]> &buffer)
{
    size_t capacity = std::max({size_t(std::max(object.feedbackCapacity, 64)), object.feedbackNeeded, size_t(64)});
    for (;;) {
        capacity = std::min(capacity, std::max<size_t>(g_maxFeedback, 64));
        buffer.reset(new (std::nothrow) GLfloat[capacity]);
        if (!buffer) {
            SgDiagWarning(kPackage, "libRTS: captureLightView: out of memory");
            return -1;
        }
        glFeedbackBuffer(GLsizei(capacity), GL_2D, buffer.get());
        glRenderMode(GL_FEEDBACK);
        glPassThrough(kPassThroughMarker);
        if (object.drawObject)
            object.drawObject(object.data);
        glPassThrough(kPassThroughMarker);
        const int used = glRenderMode(GL_RENDER);
        if (scene.aborted)
            return -2;
        if (used >= 0) {
            object.feedbackNeeded = capacity;
            return used;
        }
        if (capacity >= g_maxFeedback) {
            // The next capture goes straight to the largest buffer.
            object.feedbackNeeded = capacity;
            return -3;
        }
        // Each try draws the whole object again: few, large steps.
        capacity *= 4;
    }
}

// Draws the object, in the light's view that is set up, into a raster of
// kTraceResolution pixels a side of a framebuffer object of its own: the
// stencil takes a one wherever a fragment of the object falls, whatever its
// colour or blending, and is read back row by row from the bottom. What a
// capture too large for feedback falls back on. False when the GL offers no
// framebuffer object, or when the scene's pass stopped.
bool CaptureRaster(RtsScene &scene, RtsObject &object, std::vector<uint8_t> &raster)
{
    const GLExtensions &gl = GLExtensions::ForCurrentContext();
    if (!g_rasterCapture || !gl.m_bFramebufferObject)
        return false;
    const int size = RtsOutline::kTraceResolution;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    GLuint framebuffer = 0, buffers[2] = {0, 0};
    gl.m_pfnGenFramebuffersEXT(1, &framebuffer);
    gl.m_pfnGenRenderbuffersEXT(2, buffers);
    gl.m_pfnBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    const GLenum formats[2] = {GL_RGBA8, GL_DEPTH24_STENCIL8_EXT};
    for (int k = 0; k < 2; ++k) {
        gl.m_pfnBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffers[k]);
        gl.m_pfnRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, formats[k], size, size);
    }
    gl.m_pfnFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, buffers[0]);
    gl.m_pfnFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, buffers[1]);
    gl.m_pfnFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, buffers[1]);
    bool drawn = gl.m_pfnCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    if (drawn) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glViewport(0, 0, size, size);
        glDisable(GL_SCISSOR_TEST);
        glStencilMask(~0u);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, ~0u);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        if (object.drawObject)
            object.drawObject(object.data);
        drawn = !scene.aborted;
        if (drawn) {
            raster.assign(size_t(size) * size, 0);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glReadPixels(0, 0, size, size, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, raster.data());
            // The border stays uncovered, as a traced raster's does.
            for (int i = 0; i < size; ++i) {
                raster[size_t(i)] = raster[size_t(size - 1) * size + size_t(i)] = 0;
                raster[size_t(i) * size] = raster[size_t(i) * size + size_t(size - 1)] = 0;
            }
        }
        glPopClientAttrib();
        glPopAttrib();
    }
    gl.m_pfnBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previous));
    gl.m_pfnDeleteRenderbuffersEXT(2, buffers);
    gl.m_pfnDeleteFramebuffersEXT(1, &framebuffer);
    return drawn;
}

// Every byte that is not 0 becomes 255, eight bytes at a time: for each
// byte, adding 0x7F to its low seven bits carries into its top bit exactly
// when they are not all 0, or'ing the byte in adds its own top bit.
void CoveredTo255(uint8_t *bytes, size_t count)
{
    constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7FULL;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        const uint64_t tops = (((word & kLowSeven) + kLowSeven) | word) & ~kLowSeven;
        word = (tops >> 7) * 0xFF;
        std::memcpy(bytes + i, &word, sizeof word);
    }
    for (; i < count; ++i)
        bytes[i] = bytes[i] ? 255 : 0;
}

// Keeps a traced outline's raster (1 where covered, 0 elsewhere) as the
// texture takes it (0 or 255 a pixel) and the part of the window its covered pixels lie in; a raster
// that covers nothing is no outline at all.
void KeepRaster(std::vector<uint8_t> raster, Silhouette &out)
{
    const int size = RtsOutline::kTraceResolution;
    if (raster.size() != size_t(size) * size)
        return;
    int low[2] = {size, size}, high[2] = {-1, -1};
    for (int row = 0; row < size; ++row) {
        uint8_t *line = raster.data() + size_t(row) * size;
        // The first and last covered pixels of the row (both rasters hold
        // 1 there), found a word at a time; only the pixels between them
        // are made 255.
        const auto *first = static_cast<const uint8_t *>(std::memchr(line, 1, size_t(size)));
        if (!first)
            continue;
        const auto *last = static_cast<const uint8_t *>(memrchr(line, 1, size_t(size)));
        const int from = int(first - line), to = int(last - line);
        CoveredTo255(line + from, size_t(to - from + 1));
        low[0] = std::min(low[0], from);
        high[0] = std::max(high[0], to);
        low[1] = std::min(low[1], row);
        high[1] = std::max(high[1], row);
    }
    if (high[0] < 0)
        return;
    out.coverage = std::move(raster);
    // A pixel's margin all round: the lookup of a pixel next to a covered
    // one must still be made.
    out.across[0] = std::max(0.0, double(low[0] - 1) / size);
    out.across[1] = std::min(1.0, double(high[0] + 2) / size);
    out.up[0] = std::max(0.0, double(low[1] - 1) / size);
    out.up[1] = std::min(1.0, double(high[1] + 2) / size);
}

// The object's triangles as its callback tells them, asked for once for
// each version of the object; null when it has no callback or could not.
const std::vector<float> *ObjectTriangles(RtsObject &object)
{
    if (!object.triangles)
        return nullptr;
    if (object.cornersVersion != object.version) {
        object.cornersVersion = object.version;
        object.corners.clear();
        object.cornersClosed = false;
        object.cornersTaken =
            object.triangles(object.data, object.corners, object.cornersClosed) && object.corners.size() % 9 == 0;
        if (!object.cornersTaken)
            std::vector<float>().swap(object.corners);
    }
    return object.cornersTaken ? &object.corners : nullptr;
}

// The light's view of a capture, as gluLookAt and gluPerspective make it
// for a square viewport of `side` pixels: what GL feedback would report.
struct LightView {
    Vec3 from;
    Vec3 sideways;  // the view's x
    Vec3 upwards;   // its y
    Vec3 axis;      // looking along
    double focal;   // cotangent of the half angle
    double nearPlane;
    double farPlane;
    double side;
};

// Adds the triangles, in the light's window, to the outline; false (and
// nothing added) when a corner lies outside the view, where feedback would
// have clipped the triangle. Of closed meshes wound one way, those that turn
// one way in the window cover all their outline: the others are left out of
// a raster.
bool AddProjectedTriangles(const std::vector<float> &corners, bool closed, const LightView &view,
                           RtsOutline &outline)
{
    const size_t count = corners.size() / 3;
    std::vector<float> window(2 * count);
    const double depthScale = (view.farPlane + view.nearPlane) / (view.farPlane - view.nearPlane);
    const double depthOffset = 2 * view.farPlane * view.nearPlane / (view.farPlane - view.nearPlane);
    for (size_t c = 0; c < count; ++c) {
        const Vec3 d = Vec3(corners[3 * c], corners[3 * c + 1], corners[3 * c + 2]) - view.from;
        const double w = Dot(d, view.axis);
        const double x = view.focal * Dot(d, view.sideways);
        const double y = view.focal * Dot(d, view.upwards);
        const double z = depthScale * w - depthOffset;
        if (!(w > 0) || !(std::abs(x) <= w) || !(std::abs(y) <= w) || !(std::abs(z) <= w))
            return false;
        window[2 * c] = float((x / w + 1) * 0.5 * view.side);
        window[2 * c + 1] = float((y / w + 1) * 0.5 * view.side);
    }
    outline.Reserve(count / 3);
    for (size_t t = 0; t + 2 < count; t += 3) {
        const float *w = &window[2 * t];
        const double turn = (double(w[2]) - w[0]) * (double(w[5]) - w[1]) - (double(w[3]) - w[1]) * (double(w[4]) - w[0]);
        outline.AddPolygon(w, 3, 2, !closed || turn > 0);
    }
    return true;
}

bool Capture(RtsScene &scene, RtsLight &light, RtsObject &object, Silhouette &out)
{
    out = Silhouette();
    ++scene.captures;
    const Vec3 from = ToVec(light.position);
    const Vec3 centre = ToVec(object.centre);
    const Vec3 axisVector = centre - from;
    const double distance = axisVector.Length();
    if (!(distance > 1e-6))
        return true; // a light inside the object's centre casts no outline
    const Vec3 axis = axisVector * (1.0 / distance);
    const double radius = std::max(double(object.radius), 0.0);
    double half = 0;
    if (radius / distance > 0.99) {
        half = kMaxHalfAngle;
        SgDiagWarning(kPackage, "WARNING: Clamping FOV to 164 degrees for determining shadow.\n"
                                "         Light distance = %g, object maxmium radius = %g",
                      distance, radius);
    } else {
        half = std::min(std::asin(radius / distance), kMaxHalfAngle);
    }
    double nearPlane = distance - radius;
    if (nearPlane < 0.0001) {
        nearPlane = 0.0001;
        SgDiagWarning(kPackage, "WARNING: Clamping near clip plane to 0.0001 because light source too near.");
    }
    const double farPlane = std::max(1.05 * (distance + radius), nearPlane * 1.01);

    GLint maxDims[2] = {1024, 1024};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxDims);
    const GLint side = std::max(16, std::min(std::min(maxDims[0], maxDims[1]) / 2, 4096));
    const bool vertical = std::abs(axis.z) > 0.999;
    const Vec3 up = vertical ? Vec3(0, 1, 0) : Vec3(0, 0, 1);

    GLint savedViewport[4];
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(2.0 * half * 180.0 / M_PI, 1.0, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(from.x, from.y, from.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
    glViewport(0, 0, side, side);
    std::unique_ptr<GLfloat[]> buffer;
    const bool large = object.rasterVersion == object.version && g_rasterCapture;
    RtsOutline outline;
    bool projected = false;
    if (!large && g_triangleCapture) {
        if (const std::vector<float> *triangles = ObjectTriangles(object)) {
            LightView view;
            view.from = from;
            view.axis = axis;
            view.sideways = CrossVec(axis, up);
            view.sideways = view.sideways * (1.0 / view.sideways.Length());
            view.upwards = CrossVec(view.sideways, axis);
            view.focal = 1.0 / std::tan(half);
            view.nearPlane = nearPlane;
            view.farPlane = farPlane;
            view.side = side;
            projected = AddProjectedTriangles(*triangles, object.cornersClosed, view, outline);
            if (projected)
                scene.projectedTriangles += triangles->size() / 9;
            else
                outline = RtsOutline();
        }
    }
    if (!projected && !large)
        ++scene.feedbackCaptures;
    const int used = projected ? 0 : large ? -3 : CaptureFeedback(scene, object, buffer);
    std::vector<uint8_t> raster;
    const bool rastered = used == -3 && CaptureRaster(scene, object, raster);
    if (rastered)
        object.rasterVersion = object.version;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    if (used == -3 && !rastered && !scene.aborted)
        SgDiagWarning(kPackage, "libRTS: captureLightView: out of memory");
    if (used < 0 && !rastered)
        return false;

    if (!rastered) {
        if (!projected)
            AddFeedbackPolygons(buffer.get(), used, outline);
        buffer.reset();
        // The fan's apex is the view's centre, on the axis.
        outline.Finish(float(side) / 2, float(side) / 2, float(side));
    }

    // Each outline corner becomes a ray from the light, in the frame that
    // gluLookAt made: its window place says how far it leans off the axis.
    // Scaled to run one unit along the axis, it begins behind the object's
    // sphere and runs on until the scene's reach or far beyond.
    const Vec3 sideways = [&] {
        Vec3 s = CrossVec(axis, up);
        return s * (1.0 / s.Length());
    }();
    const Vec3 upwards = CrossVec(sideways, axis);
    const double spread = std::tan(half);
    const double startDistance = distance + radius;
    out.from = from;
    out.axis = axis;
    out.startDistance = startDistance;
    out.endDistance = std::max(startDistance * 50.0, startDistance + 1000.0);
    if (rastered || outline.IsTraced()) {
        KeepRaster(rastered ? std::move(raster) : outline.TakeRaster(), out);
        out.sideways = sideways;
        out.upwards = upwards;
        out.spread = spread;
        return true;
    }
    const std::vector<RtsOutline::Corner> &corners = outline.Corners();
    out.corners.reserve(3 * corners.size());
    for (const RtsOutline::Corner &c : corners) {
        const double x = (2.0 * c.x / side - 1.0) * spread;
        const double y = (2.0 * c.y / side - 1.0) * spread;
        const Vec3 start = from + (axis + sideways * x + upwards * y) * startDistance;
        out.corners.insert(out.corners.end(), {GLfloat(start.x), GLfloat(start.y), GLfloat(start.z)});
    }
    out.sides.assign(outline.Sides().begin(), outline.Sides().end());
    out.cap.assign(outline.Cap().begin(), outline.Cap().end());

    const Vec3 toEye = ToVec(scene.eye) - from;
    const double eyeAlong = Dot(toEye, axis);
    if (!out.IsEmpty() && eyeAlong > startDistance) {
        const double eyeAngle = std::acos(std::clamp(eyeAlong / std::max(toEye.Length(), 1e-12), -1.0, 1.0));
        if (eyeAngle < half)
            SgDiagWarning(kPackage, "WARNING: Eye point possibly within the shadow volume.\n"
                                    "         Program should be improved to handle this.");
    }
    return true;
}

// ---- Volumes ---------------------------------------------------------------------

// How far along the silhouette's axis its volume must run to pass every
// receiver: just beyond the farthest corner of the scene's reach; its own
// end when the scene gives no reach.
double EndAlong(const RtsScene &scene, const Silhouette &silhouette)
{
    if (!scene.hasReach || !(silhouette.startDistance > 0))
        return silhouette.endDistance;
    double farthest = 0;
    for (int c = 0; c < 8; ++c) {
        const Vec3 corner((c & 1) ? scene.reachMax.x : scene.reachMin.x, (c & 2) ? scene.reachMax.y : scene.reachMin.y,
                          (c & 4) ? scene.reachMax.z : scene.reachMin.z);
        farthest = std::max(farthest, Dot(corner - silhouette.from, silhouette.axis));
    }
    return std::max(farthest * 1.01 + 0.01, silhouette.startDistance * 1.01);
}

// The silhouette's volume arrays for the scene's reach: made again only
// when the end moved.
void BuildVolume(const RtsScene &scene, Silhouette &silhouette)
{
    const double along = EndAlong(scene, silhouette);
    if (along == silhouette.volumeEnd)
        return;
    silhouette.volumeEnd = along;
    VolumeArrays &volume = silhouette.volume;
    const double scale = along / silhouette.startDistance;
    const size_t count = silhouette.corners.size() / 3;
    const GLuint offset = GLuint(count);
    volume.points.assign(silhouette.corners.begin(), silhouette.corners.end());
    volume.points.resize(6 * count);
    const Vec3 &from = silhouette.from;
    for (size_t c = 0; c < count; ++c) {
        const GLfloat *p = &silhouette.corners[3 * c];
        const Vec3 end = from + (Vec3(p[0], p[1], p[2]) - from) * scale;
        GLfloat *q = &volume.points[3 * (count + c)];
        q[0] = GLfloat(end.x);
        q[1] = GLfloat(end.y);
        q[2] = GLfloat(end.z);
    }
    // A side a -> b leaves the covered side on its left seen from the
    // light; the quad turns to the right, outwards.
    volume.quads.clear();
    volume.quads.reserve(2 * silhouette.sides.size());
    for (size_t s = 0; s + 1 < silhouette.sides.size(); s += 2) {
        const GLuint a = silhouette.sides[s], b = silhouette.sides[s + 1];
        volume.quads.insert(volume.quads.end(), {a, a + offset, b + offset, b});
    }
    // Closed at its far end too: a surface beyond the end is outside it,
    // whatever the eye's place.
    volume.endCap.clear();
    volume.endCap.reserve(silhouette.cap.size());
    for (size_t t = 0; t + 2 < silhouette.cap.size(); t += 3)
        volume.endCap.insert(volume.endCap.end(), {silhouette.cap[t + 2] + offset, silhouette.cap[t + 1] + offset,
                                                   silhouette.cap[t] + offset});
}

void DrawVolume(const Silhouette &silhouette)
{
    const VolumeArrays &volume = silhouette.volume;
    glVertexPointer(3, GL_FLOAT, 0, volume.points.data());
    glDrawElements(GL_QUADS, GLsizei(volume.quads.size()), GL_UNSIGNED_INT, volume.quads.data());
    glDrawElements(GL_TRIANGLES, GLsizei(silhouette.cap.size()), GL_UNSIGNED_INT, silhouette.cap.data());
    glDrawElements(GL_TRIANGLES, GLsizei(volume.endCap.size()), GL_UNSIGNED_INT, volume.endCap.data());
}

bool AtLeastVersion(const char *version, int major, int minor)
{
    int haveMajor = 0, haveMinor = 0;
    if (!version || std::sscanf(version, "%d.%d", &haveMajor, &haveMinor) != 2)
        return false;
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

void ComputeBits(RtsScene &scene)
{
    if (!scene.computeBits)
        return;
    scene.computeBits = false;
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    const unsigned all = stencilBits >= 32 ? ~0u : ((1u << stencilBits) - 1u);
    scene.usableBits = all & scene.stencilMask;
    // The counter is the lowest run of usable bits: a carry out of a bit
    // must land in the next one.
    scene.counterBits = 0;
    for (unsigned bit = scene.usableBits & (~scene.usableBits + 1); bit != 0 && (scene.usableBits & bit); bit <<= 1)
        scene.counterBits |= bit;
    // Counting that wraps is exact modulo the counter's size, whatever the
    // order of the faces; without it the counts stop at the ends.
    const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    const bool wraps = AtLeastVersion(reinterpret_cast<const char *>(glGetString(GL_VERSION)), 1, 4) ||
                       (extensions && std::strstr(extensions, "GL_EXT_stencil_wrap"));
    scene.increment = wraps ? GL_INCR_WRAP : GL_INCR;
    scene.decrement = wraps ? GL_DECR_WRAP : GL_DECR;
    if (scene.counterBits == 0 && !scene.toldNoStencil) {
        scene.toldNoStencil = true;
        SgDiagWarning(kPackage, "WARNING: No stencil bits available for shadowing, expect bad results.\n"
                                "         Frame buffer stencil bits = %d, usable stencil bits = 0x%x.",
                      int(stencilBits), scene.usableBits);
    }
}

// Draws what the light's shadows fall on: the receivers when the scene
// names them, else the whole scene; false when the scene's pass stopped.
bool DrawReceivers(RtsScene &scene, GLenum light)
{
    if (scene.drawReceivers) {
        scene.drawReceivers(scene.data);
        return true;
    }
    scene.drawScene(light, scene.data);
    return !scene.aborted;
}

// A plane a x + b y + c z + d through the world, as GL takes it.
struct PlaneOf {
    GLdouble v[4];
    PlaneOf(const Vec3 &normal, const Vec3 &through)
        : v{normal.x, normal.y, normal.z, -Dot(normal, through)}
    {
    }
};

// Which part of the receivers a projection draws: inside its volume's
// slab (from the volume's start to its end along the axis), or short of
// the start, or past the end.
enum class Slab { Inside, Short, Past };

// The projection of a silhouette's raster from its light. While it lives,
// texture unit 0 holds the raster and takes its coordinates from the places
// drawn (s and t across and up the capture's window, q along the axis), and
// clip planes keep the part of the slab asked for; the state it changes goes
// back when it ends. Made with the eye's view as the modelview (as the
// volumes are drawn), since the planes are given in the world.
class Projection {
public:
    Projection(const RtsScene &scene, Silhouette &silhouette) : m_scene(scene), m_silhouette(silhouette)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                     GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        // The receivers seen are those the first pass left in the depth
        // buffer; drawn a little nearer, they pass where they are seen
        // whatever the rounding of a pass with other state.
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
    }
    Projection(const Projection &) = delete;
    Projection &operator=(const Projection &) = delete;
    ~Projection()
    {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
    }

    // Looks the raster up: fragments where it covers (or, with `covered`
    // false, where it does not) pass the alpha test.
    void UseRaster(bool covered)
    {
        Silhouette &silhouette = m_silhouette;
        const int size = RtsOutline::kTraceResolution;
        glActiveTexture(GL_TEXTURE0);
        if (!silhouette.texture.InCurrentContext()) {
            silhouette.texture.Make();
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            // A pixel of the raster is about a pixel of the view where the
            // shadow falls (it covers the caster's sphere): the nearest
            // pixel is looked up, which costs half an interpolation. The
            // border (uncovered) stands for all that lies beyond the window.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, size, size, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                         silhouette.coverage.data());
            glPopClientAttrib();
        } else {
            glBindTexture(GL_TEXTURE_2D, silhouette.texture.Name());
        }
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        // A window place (x, y) of the capture is (1 + x / (along spread)) / 2
        // across it: s / q and t / q of these planes.
        const Vec3 &from = silhouette.from, &axis = silhouette.axis;
        const double spread = silhouette.spread;
        const PlaneOf sPlane(silhouette.sideways + axis * spread, from);
        const PlaneOf tPlane(silhouette.upwards + axis * spread, from);
        const PlaneOf qPlane(axis * (2 * spread), from);
        const struct {
            GLenum coordinate;
            GLenum enable;
            const PlaneOf &plane;
        } gens[] = {{GL_S, GL_TEXTURE_GEN_S, sPlane}, {GL_T, GL_TEXTURE_GEN_T, tPlane}, {GL_Q, GL_TEXTURE_GEN_Q, qPlane}};
        for (const auto &gen : gens) {
            glTexGeni(gen.coordinate, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGendv(gen.coordinate, GL_EYE_PLANE, gen.plane.v);
            glEnable(gen.enable);
        }
        glDisable(GL_TEXTURE_GEN_R);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(covered ? GL_GREATER : GL_LEQUAL, 0.5f);
    }

    // Inside the slab, the part of the capture's window the covered pixels
    // lie in clips too, where there are planes enough: what lies outside it
    // would only be looked up to be left.
    void ClipTo(Slab slab)
    {
        const Vec3 &from = m_silhouette.from, &axis = m_silhouette.axis;
        const Vec3 start = from + axis * m_silhouette.startDistance;
        const Vec3 end = from + axis * EndAlong(m_scene, m_silhouette);
        glDisable(GL_CLIP_PLANE1);
        if (slab == Slab::Inside) {
            const PlaneOf afterStart(axis, start), beforeEnd(axis * -1.0, end);
            glClipPlane(GL_CLIP_PLANE0, afterStart.v);
            glClipPlane(GL_CLIP_PLANE1, beforeEnd.v);
            glEnable(GL_CLIP_PLANE1);
            GLint planes = 0;
            glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
            if (planes >= 6) {
                // Across the window at fraction f: sideways . d = (2 f - 1)
                // spread (axis . d); likewise up it.
                const double spread = m_silhouette.spread;
                const auto side = [&](const Vec3 &direction, double fraction, double sign) {
                    return PlaneOf((direction - axis * ((2 * fraction - 1) * spread)) * sign, from);
                };
                const PlaneOf window[4] = {side(m_silhouette.sideways, m_silhouette.across[0], 1),
                                           side(m_silhouette.sideways, m_silhouette.across[1], -1),
                                           side(m_silhouette.upwards, m_silhouette.up[0], 1),
                                           side(m_silhouette.upwards, m_silhouette.up[1], -1)};
                for (int k = 0; k < 4; ++k) {
                    glClipPlane(GL_CLIP_PLANE2 + GLenum(k), window[k].v);
                    glEnable(GL_CLIP_PLANE2 + GLenum(k));
                }
            }
        } else if (slab == Slab::Short) {
            const PlaneOf beforeStart(axis * -1.0, start);
            glClipPlane(GL_CLIP_PLANE0, beforeStart.v);
        } else {
            const PlaneOf afterEnd(axis, end);
            glClipPlane(GL_CLIP_PLANE0, afterEnd.v);
        }
        glEnable(GL_CLIP_PLANE0);
    }

private:
    const RtsScene &m_scene;
    Silhouette &m_silhouette;
};

// Adds one in the stencil where a receiver seen lies inside a projected
// silhouette's volume: inside its slab, on a ray from the light through a
// covered pixel of its raster.
bool MarkProjected(RtsScene &scene, Silhouette &silhouette)
{
    if (silhouette.coverage.size() != size_t(RtsOutline::kTraceResolution) * RtsOutline::kTraceResolution)
        return true;
    Projection projection(scene, silhouette);
    projection.UseRaster(true);
    projection.ClipTo(Slab::Inside);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, scene.increment);
    return DrawReceivers(scene, 0);
}

// Draws the receivers seen, as the lights now enabled light them, where a
// projected silhouette's volume holds them (`inside`) or where it does not:
// without the stencil, the raster's alpha test and the clip planes decide.
void DrawReceiversByProjection(RtsScene &scene, Silhouette &silhouette, bool inside)
{
    if (!inside) {
        for (Slab slab : {Slab::Short, Slab::Past}) {
            Projection outside(scene, silhouette);
            outside.ClipTo(slab);
            DrawReceivers(scene, 0);
        }
    }
    Projection projection(scene, silhouette);
    projection.UseRaster(inside);
    projection.ClipTo(Slab::Inside);
    DrawReceivers(scene, 0);
}

// Counts in the stencil, for every pixel, how many of the light's casting
// objects' volumes hold the surface seen there: each face of a volume in
// front of the surface adds one where it faces the eye and takes one away
// where it faces away. A volume's faces all turn outwards, so an eye
// outside every volume finds the number of volumes around the surface,
// never a negative one; the faces turned to the eye are counted first, so
// that counts that cannot wrap do not stop at zero on the way. A projected
// silhouette adds its one by drawing the receivers (MarkProjected). Returns
// whether any volume was drawn, and false in `going` when the scene's pass
// stopped.
bool MarkVolumes(RtsScene &scene, RtsLight &light, bool &going)
{
    bool drawn = false;
    going = true;
    glPushAttrib(GL_STENCIL_BUFFER_BIT);
    glStencilMask(scene.counterBits);
    for (size_t index = 0; index < light.objects.size() && going; ++index) {
        Silhouette &silhouette = light.silhouettes[index];
        if (light.objects[index]->state == 1 && silhouette.IsProjected()) {
            going = MarkProjected(scene, silhouette);
            ++scene.volumes;
            drawn = true;
        }
    }
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Nothing the scene left on may drop a face of a volume.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    for (size_t index = 0; index < light.objects.size() && going; ++index) {
        if (light.objects[index]->state != 1)
            continue;
        Silhouette &silhouette = light.silhouettes[index];
        if (silhouette.IsEmpty() || silhouette.IsProjected())
            continue;
        BuildVolume(scene, silhouette);
        glCullFace(GL_BACK);
        glStencilOp(GL_KEEP, GL_KEEP, scene.increment);
        DrawVolume(silhouette);
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, GL_KEEP, scene.decrement);
        DrawVolume(silhouette);
        ++scene.volumes;
        drawn = true;
    }
    glPopClientAttrib();
    glPopAttrib();
    glPopAttrib();
    return drawn;
}

bool HasCasters(const RtsLight &light)
{
    return std::any_of(light.objects.begin(), light.objects.end(), [](const RtsObject *o) { return o->state == 1; });
}

// Draws the scene through its callback; false when the callback's pass
// stopped and the frame must end.
bool DrawScene(RtsScene &scene, GLenum light)
{
    scene.drawScene(light, scene.data);
    return !scene.aborted;
}

} // namespace

RtsScene *rtsCreateScene(const float eye[3], unsigned stencilMask, void (*drawScene)(GLenum, void *), void *data)
{
    auto *scene = new (std::nothrow) RtsScene;
    if (!scene) {
        SgDiagError(kPackage, "rtsCreateScene alloc failed");
        return nullptr;
    }
    if (eye)
        std::copy(eye, eye + 3, scene->eye);
    scene->stencilMask = stencilMask;
    scene->drawScene = drawScene;
    scene->data = data;
    return scene;
}

RtsLight *rtsCreateLight(GLenum glLight, const float position[3], float radius)
{
    auto *light = new (std::nothrow) RtsLight;
    if (!light) {
        SgDiagError(kPackage, "rtsCreateLight failed");
        return nullptr;
    }
    light->glLight = glLight;
    if (position)
        std::copy(position, position + 3, light->position);
    light->radius = radius;
    return light;
}

RtsObject *rtsCreateObject(const float centre[3], float radius, void (*drawObject)(void *), void *data,
                           int feedbackCapacity)
{
    auto *object = new (std::nothrow) RtsObject;
    if (!object) {
        SgDiagError(kPackage, "rtsCreateObject failed");
        return nullptr;
    }
    if (centre)
        std::copy(centre, centre + 3, object->centre);
    object->radius = radius;
    object->drawObject = drawObject;
    object->data = data;
    object->feedbackCapacity = feedbackCapacity;
    return object;
}

void rtsFreeScene(RtsScene *scene)
{
    if (!scene)
        return;
    for (RtsLight *light : scene->lights)
        if (light)
            light->scenes.erase(std::remove(light->scenes.begin(), light->scenes.end(), scene), light->scenes.end());
    delete scene;
}

void rtsFreeLight(RtsLight *light)
{
    if (!light)
        return;
    for (RtsScene *scene : light->scenes)
        std::replace(scene->lights.begin(), scene->lights.end(), light, static_cast<RtsLight *>(nullptr));
    for (RtsObject *object : light->objects)
        object->lights.erase(std::remove(object->lights.begin(), object->lights.end(), light), object->lights.end());
    delete light;
}

void rtsFreeObject(RtsObject *object)
{
    if (!object)
        return;
    for (RtsLight *light : object->lights) {
        for (size_t i = 0; i < light->objects.size(); ++i) {
            if (light->objects[i] == object) {
                light->objects.erase(light->objects.begin() + std::ptrdiff_t(i));
                light->silhouettes.erase(light->silhouettes.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    delete object;
}

bool rtsAddLightToScene(RtsScene *scene, RtsLight *light)
{
    if (!scene || !light)
        return false;
    const bool inScene = std::find(scene->lights.begin(), scene->lights.end(), light) != scene->lights.end();
    const bool inLight = std::find(light->scenes.begin(), light->scenes.end(), scene) != light->scenes.end();
    if (inScene != inLight) {
        SgDiagError(kPackage, "rtsAddLightToScene: inconsistent lists");
        return false;
    }
    if (inScene)
        return true;
    try {
        auto freeSlot = std::find(scene->lights.begin(), scene->lights.end(), nullptr);
        if (freeSlot != scene->lights.end())
            *freeSlot = light;
        else
            scene->lights.push_back(light);
        light->scenes.push_back(scene);
    } catch (const std::bad_alloc &) {
        SgDiagError(kPackage, "rtsAddLightToScene: out of memory");
        return false;
    }
    return true;
}

bool rtsAddObjectToLight(RtsLight *light, RtsObject *object)
{
    if (!light || !object)
        return false;
    const bool inLight = std::find(light->objects.begin(), light->objects.end(), object) != light->objects.end();
    const bool inObject = std::find(object->lights.begin(), object->lights.end(), light) != object->lights.end();
    if (inLight != inObject || light->objects.size() != light->silhouettes.size()) {
        SgDiagError(kPackage, "rtsAddObjectToLight: inconsistent lists");
        return false;
    }
    if (inLight)
        return true;
    try {
        light->objects.push_back(object);
        light->silhouettes.emplace_back();
        object->lights.push_back(light);
    } catch (const std::bad_alloc &) {
        SgDiagError(kPackage, "rtsAddObjectToLight: out of memory");
        return false;
    }
    return true;
}

void rtsSetLightState(RtsLight *light, int state)
{
    if (light)
        light->state = state;
}

void rtsSetSceneEye(RtsScene *scene, const float eye[3])
{
    if (scene && eye)
        std::copy(eye, eye + 3, scene->eye);
}

void rtsSetSceneReceivers(RtsScene *scene, void (*drawReceivers)(void *data))
{
    if (scene)
        scene->drawReceivers = drawReceivers;
}

void rtsSetSceneReach(RtsScene *scene, const float boxMin[3], const float boxMax[3])
{
    if (!scene)
        return;
    scene->hasReach = boxMin && boxMax;
    if (scene->hasReach) {
        scene->reachMin = ToVec(boxMin);
        scene->reachMax = ToVec(boxMax);
    }
}

void rtsSetSceneData(RtsScene *scene, void *data)
{
    if (scene)
        scene->data = data;
}

void rtsSetObjectData(RtsObject *object, void *data)
{
    if (object)
        object->data = data;
}

void rtsPlaceObject(RtsObject *object, const float centre[3], float radius)
{
    if (!object || !centre)
        return;
    if (std::equal(centre, centre + 3, object->centre) && radius == object->radius)
        return;
    std::copy(centre, centre + 3, object->centre);
    object->radius = radius;
    rtsTouchObject(object);
}

void rtsTouchObject(RtsObject *object)
{
    if (object && ++object->version == 0)
        object->version = 1; // 0 is what a silhouette never captured holds
}

void rtsPlaceLight(RtsLight *light, const float position[3])
{
    if (!light || !position || std::equal(position, position + 3, light->position))
        return;
    std::copy(position, position + 3, light->position);
    if (++light->version == 0)
        light->version = 1;
}

void rtsAbortRender(RtsScene *scene)
{
    if (scene)
        scene->aborted = true;
}

int rtsCaptureCount(const RtsScene *scene)
{
    return scene ? scene->captures : 0;
}

int rtsFeedbackCaptureCount(const RtsScene *scene)
{
    return scene ? scene->feedbackCaptures : 0;
}

size_t rtsProjectedTriangleCount(const RtsScene *scene)
{
    return scene ? scene->projectedTriangles : 0;
}

void rtsSetObjectTriangles(RtsObject *object, bool (*triangles)(void *, std::vector<float> &, bool &))
{
    if (!object)
        return;
    object->triangles = triangles;
    object->cornersVersion = 0;
    std::vector<float>().swap(object->corners);
}

size_t rtsGatheredTriangleLimit()
{
    // A triangle takes eight floats in a GL_2D feedback buffer: the polygon
    // token, its corner count and two for each corner.
    return g_maxFeedback / 8;
}

size_t rtsSetFeedbackLimit(size_t floats)
{
    const size_t previous = g_maxFeedback;
    g_maxFeedback = floats ? floats : kMaxFeedback;
    return previous;
}

bool rtsSetTriangleCapture(bool allowed)
{
    const bool previous = g_triangleCapture;
    g_triangleCapture = allowed;
    return previous;
}

bool rtsSetRasterCapture(bool allowed)
{
    const bool previous = g_rasterCapture;
    g_rasterCapture = allowed;
    return previous;
}

int rtsVolumeCount(const RtsScene *scene)
{
    return scene ? scene->volumes : 0;
}

unsigned rtsUsableStencilBits(const RtsScene *scene)
{
    return scene ? scene->usableBits : 0;
}

namespace {

// The silhouettes of the shadowed lights' objects: captured again where a
// light or an object changed, else kept. The first capture that fails ends
// the capturing, so that a frame tells one failure; false then.
bool CaptureSilhouettes(RtsScene &scene, const std::vector<RtsLight *> &shadowed)
{
    for (RtsLight *light : shadowed) {
        for (size_t i = 0; i < light->objects.size(); ++i) {
            RtsObject &object = *light->objects[i];
            Silhouette &silhouette = light->silhouettes[i];
            if (object.state != 1)
                continue;
            if (silhouette.lightVersion != light->version || silhouette.objectVersion != object.version) {
                silhouette.failed = !Capture(scene, *light, object, silhouette);
                silhouette.lightVersion = light->version;
                silhouette.objectVersion = object.version;
            }
            if (silhouette.failed)
                return false;
        }
    }
    return true;
}

// The light's one casting silhouette when it is projected: its shadow can
// be drawn by the projection alone, without the stencil.
Silhouette *SoleProjection(RtsLight &light)
{
    Silhouette *sole = nullptr;
    for (size_t i = 0; i < light.objects.size(); ++i) {
        if (light.objects[i]->state != 1 || light.silhouettes[i].IsEmpty())
            continue;
        if (sole || !light.silhouettes[i].IsProjected())
            return nullptr;
        sole = &light.silhouettes[i];
    }
    return sole;
}

// Draws, with the lights now enabled, the receivers seen where the light's
// volumes hold them (`inside`) or where none does; by the stencil unless
// one projected silhouette is all the light casts. False when the scene's
// pass stopped.
bool DrawReceiversInShadow(RtsScene &scene, RtsLight &light, bool inside)
{
    // Where a raster covers, the projection draws straight away: it looks
    // the raster up only in the part of the window it covers. Where it does
    // not, it would have to look it up everywhere, and the stencil marked
    // by that part draws the rest more cheaply.
    Silhouette *sole = SoleProjection(light);
    ComputeBits(scene);
    if (sole && (inside || scene.counterBits == 0)) {
        ++scene.volumes;
        DrawReceiversByProjection(scene, *sole, inside);
        return true;
    }
    if (scene.counterBits == 0) {
        // Without stencil bits the receivers stay lit.
        return inside || DrawReceivers(scene, 0);
    }
    glEnable(GL_STENCIL_TEST);
    glStencilMask(~0u);
    glClear(GL_STENCIL_BUFFER_BIT);
    bool going = true;
    const bool marked = MarkVolumes(scene, light, going);
    if (going && (marked || !inside)) {
        glDepthFunc(GL_EQUAL);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFunc(inside ? GL_NOTEQUAL : GL_EQUAL, 0, scene.counterBits);
        going = DrawReceivers(scene, 0);
        glDepthFunc(GL_LEQUAL);
    }
    glDisable(GL_STENCIL_TEST);
    return going;
}

// A box of the view's pixels, x0 and y0 in it, x1 and y1 past it.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    PixelBox Meet(const PixelBox &o) const
    {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

// Where the silhouette's volume reaches, as points around it: its corners
// where it begins and where it ends, or for a raster those of the part of
// the window it covers.
std::vector<Vec3> VolumeBounds(const RtsScene &scene, const Silhouette &silhouette)
{
    const double end = EndAlong(scene, silhouette);
    std::vector<Vec3> points;
    if (silhouette.IsProjected()) {
        for (double across : silhouette.across)
            for (double up : silhouette.up) {
                const Vec3 ray = silhouette.axis + silhouette.sideways * ((2 * across - 1) * silhouette.spread) +
                                 silhouette.upwards * ((2 * up - 1) * silhouette.spread);
                points.push_back(silhouette.from + ray * silhouette.startDistance);
                points.push_back(silhouette.from + ray * end);
            }
        return points;
    }
    const double scale = end / silhouette.startDistance;
    for (size_t c = 0; c + 2 < silhouette.corners.size(); c += 3) {
        const Vec3 start(silhouette.corners[c], silhouette.corners[c + 1], silhouette.corners[c + 2]);
        points.push_back(start);
        points.push_back(silhouette.from + (start - silhouette.from) * scale);
    }
    return points;
}

// The pixels the points fall on in the eye's view and projection as GL now
// has them, with a pixel's margin, within the viewport; the whole viewport
// when one lies behind the eye (its place there bounds nothing).
PixelBox ViewBoxOf(const std::vector<Vec3> &points)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const PixelBox whole{viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3]};
    GLdouble model[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const Vec3 &p : points) {
        double eye[4], clip[4];
        for (int r = 0; r < 4; ++r)
            eye[r] = model[r] * p.x + model[4 + r] * p.y + model[8 + r] * p.z + model[12 + r];
        for (int r = 0; r < 4; ++r)
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                      projection[12 + r] * eye[3];
        if (!(clip[3] > 1e-9))
            return whole;
        for (int k = 0; k < 2; ++k) {
            const double window = viewport[k] + (clip[k] / clip[3] + 1) * 0.5 * viewport[2 + k];
            low[k] = std::min(low[k], window);
            high[k] = std::max(high[k], window);
        }
    }
    if (points.empty())
        return PixelBox{};
    const auto pixel = [](double v) { return int(std::clamp(v, -1e6, 1e6)); };
    const PixelBox box{pixel(std::floor(low[0])) - 1, pixel(std::floor(low[1])) - 1, pixel(std::ceil(high[0])) + 2,
                       pixel(std::ceil(high[1])) + 2};
    return box.Meet(whole);
}

// While it lives, drawing is kept to the box (within any scissor box in
// force); what it changes goes back when it ends.
class ScissorTo {
public:
    explicit ScissorTo(PixelBox box)
    {
        glPushAttrib(GL_SCISSOR_BIT);
        if (glIsEnabled(GL_SCISSOR_TEST)) {
            GLint current[4];
            glGetIntegerv(GL_SCISSOR_BOX, current);
            box = box.Meet({current[0], current[1], current[0] + current[2], current[1] + current[3]});
        }
        m_empty = box.Empty();
        glScissor(box.x0, box.y0, std::max(0, box.x1 - box.x0), std::max(0, box.y1 - box.y0));
        glEnable(GL_SCISSOR_TEST);
    }
    ScissorTo(const ScissorTo &) = delete;
    ScissorTo &operator=(const ScissorTo &) = delete;
    ~ScissorTo() { glPopAttrib(); }
    bool Empty() const { return m_empty; }

private:
    bool m_empty = false;
};

// Where the light's shadows can fall in the view: the box around its casting
// silhouettes' volumes.
PixelBox ShadowBox(const RtsScene &scene, const RtsLight &light)
{
    std::vector<Vec3> points;
    for (size_t i = 0; i < light.objects.size(); ++i) {
        if (light.objects[i]->state != 1 || light.silhouettes[i].IsEmpty())
            continue;
        const std::vector<Vec3> bounds = VolumeBounds(scene, light.silhouettes[i]);
        points.insert(points.end(), bounds.begin(), bounds.end());
    }
    return ViewBoxOf(points);
}

// Draws the receivers seen in the light's shadow, lit by the lights now
// enabled, and sets `flag` in the stencil where it drew (the counter bits
// left at zero). Drawn a little nearer, as the projection draws them, so
// that no pixel the volumes counted is passed over and left counted.
bool DrawShadowedAndFlag(RtsScene &scene, RtsLight &light, unsigned flag)
{
    const unsigned counter = scene.counterBits & ~kShadowFlags;
    if (Silhouette *sole = SoleProjection(light)) {
        ++scene.volumes;
        Projection projection(scene, *sole);
        projection.UseRaster(true);
        projection.ClipTo(Slab::Inside);
        glStencilFunc(GL_ALWAYS, flag, ~0u);
        glStencilMask(flag);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        return DrawReceivers(scene, 0);
    }
    const unsigned saved = scene.counterBits;
    scene.counterBits = counter;
    bool going = true;
    const bool marked = MarkVolumes(scene, light, going);
    scene.counterBits = saved;
    if (!going || !marked)
        return going;
    const ScissorTo shadows(ShadowBox(scene, light));
    if (shadows.Empty())
        return true;
    glPushAttrib(GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    // Where the count is not zero: the flag replaces it.
    glStencilFunc(GL_NOTEQUAL, flag, counter);
    glStencilMask(counter | flag);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    going = DrawReceivers(scene, 0);
    glPopAttrib();
    return going;
}

// Two shadowed lights and stencil to spare: the receivers lit by both, then
// each light taken away where its shadows fall (flagging the pixels), and
// where both fall, neither. No pass adds a light, and no pass draws more of
// the receivers than the shadows cover but the first.
bool ShadeTwoLights(RtsScene &scene, RtsLight &first, RtsLight &second)
{
    glEnable(GL_STENCIL_TEST);
    glStencilMask(~0u);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawReceivers(scene, 0);
    glDepthMask(GL_FALSE);
    glDisable(first.glLight);
    bool drawn = DrawShadowedAndFlag(scene, first, kFirstShadowFlag);
    glEnable(first.glLight);
    glDisable(second.glLight);
    drawn = drawn && DrawShadowedAndFlag(scene, second, kSecondShadowFlag);
    const ScissorTo both(ShadowBox(scene, first).Meet(ShadowBox(scene, second)));
    if (drawn && !both.Empty()) {
        glDisable(first.glLight);
        const auto whereBoth = [] {
            glStencilFunc(GL_EQUAL, kShadowFlags, kShadowFlags);
            glStencilMask(0);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        };
        if (Silhouette *sole = SoleProjection(first)) {
            // The first light's flag lies where its projection drew: drawn
            // with the projection's state again, the pass finds the pipeline
            // the GL made for it (a software GL compiles one for each mix of
            // texturing and depth offset), where state of its own would cost
            // another, more than the pass draws.
            Projection projection(scene, *sole);
            projection.UseRaster(true);
            projection.ClipTo(Slab::Inside);
            whereBoth();
            drawn = DrawReceivers(scene, 0);
        } else {
            glPushAttrib(GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -2.0f);
            whereBoth();
            drawn = DrawReceivers(scene, 0);
            glPopAttrib();
        }
    }
    glDisable(GL_STENCIL_TEST);
    glStencilMask(~0u);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    return drawn;
}

// With receivers named: the scene lit by every light, the receivers by the
// first alone; the first is taken away where its shadows fall, and each
// further one added where none of its shadows does. Two lights are taken
// away one after the other where the stencil leaves room for it.
bool ShadeReceivers(RtsScene &scene, const std::vector<RtsLight *> &shadowed)
{
    if (!DrawScene(scene, 0))
        return false;
    if (shadowed.size() == 2) {
        ComputeBits(scene);
        // The counter keeps at least one bit beside the two flags.
        if ((scene.counterBits & kShadowFlags) == kShadowFlags && (scene.counterBits & ~kShadowFlags) != 0)
            return ShadeTwoLights(scene, *shadowed[0], *shadowed[1]);
    }
    for (size_t l = 1; l < shadowed.size(); ++l)
        glDisable(shadowed[l]->glLight);
    DrawReceivers(scene, 0);
    if (shadowed.empty())
        return true;
    glDepthMask(GL_FALSE);
    RtsLight &first = *shadowed[0];
    glDisable(first.glLight);
    bool drawn = DrawReceiversInShadow(scene, first, true);
    if (drawn && shadowed.size() > 1) {
        GLfloat savedAmbient[4];
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, savedAmbient);
        const GLfloat none[4] = {0, 0, 0, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        for (RtsLight *light : scene.lights)
            if (light)
                glDisable(light->glLight);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        for (size_t l = 1; l < shadowed.size() && drawn; ++l) {
            glEnable(shadowed[l]->glLight);
            drawn = DrawReceiversInShadow(scene, *shadowed[l], false);
            glDisable(shadowed[l]->glLight);
        }
        glDisable(GL_BLEND);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, savedAmbient);
    }
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    return drawn;
}

// Without receivers named, every pass draws the whole scene: the first light
// alone, then again without it where its volumes hold the surface seen, and
// each further light added where none of its volumes does.
bool ShadeEveryPass(RtsScene &scene, const std::vector<RtsLight *> &shadowed)
{
    if (!DrawScene(scene, 0))
        return false;
    if (shadowed.empty())
        return true;
    ComputeBits(scene);
    if (scene.counterBits == 0) {
        // Without stencil bits the lit picture stands; the later lights join it.
        for (size_t l = 1; l < shadowed.size(); ++l)
            glEnable(shadowed[l]->glLight);
        if (shadowed.size() > 1)
            return DrawScene(scene, 0);
        return true;
    }

    // The first light: the pixels inside its volumes are drawn again
    // without it.
    const unsigned counter = scene.counterBits;
    RtsLight &first = *shadowed[0];
    glEnable(GL_STENCIL_TEST);
    glDepthMask(GL_FALSE);
    glStencilMask(~0u);
    glClear(GL_STENCIL_BUFFER_BIT);
    bool drawn = true;
    if (MarkVolumes(scene, first, drawn) && drawn) {
        glDisable(first.glLight);
        glDepthFunc(GL_EQUAL);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFunc(GL_NOTEQUAL, 0, counter);
        drawn = DrawScene(scene, first.glLight);
        glStencilMask(~0u);
        glClear(GL_STENCIL_BUFFER_BIT);
        glDepthFunc(GL_LEQUAL);
        glEnable(first.glLight);
    }

    // Further lights add their light where none of their volumes reaches.
    if (drawn && shadowed.size() > 1) {
        GLfloat savedAmbient[4];
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, savedAmbient);
        const GLfloat none[4] = {0, 0, 0, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        for (size_t l = 1; l < shadowed.size() && drawn; ++l) {
            RtsLight &light = *shadowed[l];
            for (RtsLight *other : scene.lights)
                if (other)
                    glDisable(other->glLight);
            glStencilMask(~0u);
            glClear(GL_STENCIL_BUFFER_BIT);
            MarkVolumes(scene, light, drawn);
            if (!drawn)
                break;
            glEnable(light.glLight);
            glDepthFunc(GL_EQUAL);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glStencilFunc(GL_EQUAL, 0, counter);
            drawn = DrawScene(scene, 0);
            glStencilMask(~0u);
            glClear(GL_STENCIL_BUFFER_BIT);
            glDepthFunc(GL_LEQUAL);
            glDisable(light.glLight);
        }
        glDisable(GL_BLEND);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, savedAmbient);
    }
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    return drawn;
}

} // namespace

bool rtsRenderScene(RtsScene *scene, bool shadows)
{
    if (!scene || !scene->drawScene)
        return false;
    scene->volumes = 0;
    scene->captures = 0;
    scene->feedbackCaptures = 0;
    scene->projectedTriangles = 0;
    scene->aborted = false;
    // Another context may draw the scene next time (a print): its stencil
    // depth is read again.
    scene->computeBits = true;
    // With receivers named the scene is drawn with every light; else the
    // first pass has the first shadowed light alone.
    const bool receivers = scene->drawReceivers != nullptr;
    std::vector<RtsLight *> shadowed;
    for (RtsLight *light : scene->lights) {
        if (!light)
            continue;
        if (light->state == kRtsLightOff) {
            glDisable(light->glLight);
        } else if (light->state == kRtsLightShadowed && shadows && HasCasters(*light)) {
            if (shadowed.empty() || receivers)
                glEnable(light->glLight);
            else
                glDisable(light->glLight);
            shadowed.push_back(light);
        }
    }
    const bool ok = CaptureSilhouettes(*scene, shadowed);
    if (scene->aborted) {
        // What was captured is no outline of the whole object.
        for (RtsLight *light : shadowed)
            for (Silhouette &silhouette : light->silhouettes)
                silhouette = Silhouette();
        return false;
    }
    if (!ok) {
        // Without every outline the shadows would be wrong: lit, no shadows.
        for (RtsLight *light : shadowed)
            glEnable(light->glLight);
        shadowed.clear();
    }
    glEnable(GL_LIGHTING);
    const bool drawn = receivers ? ShadeReceivers(*scene, shadowed) : ShadeEveryPass(*scene, shadowed);
    for (RtsLight *light : scene->lights)
        if (light && light->state != kRtsLightOff)
            glEnable(light->glLight);
    return ok && drawn;
}
