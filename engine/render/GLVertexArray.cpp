/*
 * Builds batches of triangles and quads in client-side vertex arrays and draws them with GL, and
 * also draws, batches or collects what the GLU tessellator produces. Quads fill each attribute
 * buffer from the front upward and triangles from the back downward, so the free room is the gap
 * between them; growTo and ensureRoom keep that split when they reallocate. A polygon is opened
 * with startPoly and filled through the add* calls and postEvaluateUVMap, each attribute writing
 * at its own cursor and never past the polygon's end. Tessellator callbacks registered by
 * registerTessCallbacks gather one primitive in scratch buffers between begin and end, then draw
 * it, copy its triangles into the batch, or append them to the aggregation buffers. heldBatch,
 * indexed and the applyGL overloads turn the stored arrays into draws, cut into pieces whose
 * glFlush calls flushBefore spaces out.
 */
#include "engine/render/GLVertexArray.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_map>
#include <numbers>
#include <type_traits>

#include "platform/SgError.h"

// Floats hands GL a pointer to a vector's first component and GL reads whole arrays from it, so
// any padding in these types would shift every later vertex; the layout is checked at compile time
// instead.
static_assert(sizeof(Vec3f) == 3 * sizeof(float), "vertex arrays read Vec3f as packed floats");
static_assert(sizeof(Vec2f) == 2 * sizeof(float), "vertex arrays read Vec2f as packed floats");

namespace {

constexpr double PI = std::numbers::pi;
// Below this squared length the centroid of a box projection has no direction.
constexpr double BOX_CENTRE_EPSILON = 1e-8;
// The eye plane of the perspective projection.
constexpr double PERSPECTIVE_EYE_Z = 0.6;
// Points come in single precision: a point whose z is the float nearest 0.6
// lies on the eye plane, not a hair in front of it.
constexpr double EYE_PLANE_EPSILON = 1e-6;

// A quotient of a central projection; a point on the projection plane's
// vanishing line maps to the centre rather than to infinity.
bool Divisible(double d)
{
    // Zero, infinite and NaN denominators are all refused; callers then return the texture centre
    // (0.5, 0.5).
    return d != 0.0 && std::isfinite(d);
}

// Region 0 is the front half, where the angle lies strictly between -pi/2 and pi/2; region 1 is
// the back half below the x axis (negative angle) and region 2 the back half above it. For
// example, a centroid at (-1, -0.1) has an angle of about -3.04 and gets region 1.
int AngleRegion(const Vec3 &c)
{
    double a = std::atan2(c.y, c.x);
    if (a > -PI / 2 && a < PI / 2)
        return 0;
    return a < 0 ? 1 : 2;
}

// Regions 1 and 2 keep u continuous across the seam at the back: a polygon
// straddling it gets values just below 0 or above 1 on one side instead of
// a jump through the whole texture.
double AngleU(const Vec3 &p, int region)
{
    double a = std::atan2(p.y, p.x);
    // Example in region 1: a point at angle 3.1 becomes 3.1 - 2pi, about -3.18, so its u is about
    // -0.006 instead of about 0.99, staying next to its neighbours just past -pi.
    if (region == 1 && a > 0)
        a -= 2 * PI;
    else if (region == 2 && a < 0)
        a += 2 * PI;
    // Maps the angle range -pi..pi onto 0..1: -pi gives 0, 0 gives 0.5, pi gives 1.
    return a / (2 * PI) + 0.5;
}

Vec2f Spherical(const Vec3 &p, int region)
{
    // A zero-length point has no latitude and keeps v at the equator value 0.5.
    double length = p.Length();
    double v = 0.5;
    if (length > 0)
        v = std::asin(std::clamp(p.z / length, -1.0, 1.0)) / PI + 0.5;
    return {float(AngleU(p, region)), float(v)};
}

Vec2f Cylindrical(const Vec3 &p, int region)
{
    // v is the transformed z itself, not scaled into 0..1.
    return {float(AngleU(p, region)), float(p.z)};
}

// Picks the face of the dominant axis and its sign: 0 is -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z, and a
// centroid too close to the origin falls to 0. Ties go to the first test that passes, so (1, 1, 0)
// is region 1 because x >= |y| is tried before y >= |x|.
int BoxRegion(const Vec3 &c)
{
    double ax = std::fabs(c.x), ay = std::fabs(c.y), az = std::fabs(c.z);
    if (c.Length2() < BOX_CENTRE_EPSILON || (c.x <= -ay && c.x <= -az))
        return 0;
    if (c.x >= ay && c.x >= az)
        return 1;
    if (c.y <= -ax && c.y <= -az)
        return 2;
    if (c.y >= ax && c.y >= az)
        return 3;
    if (c.z <= -ax && c.z <= -ay)
        return 4;
    return 5;
}

Vec2f Box(const Vec3 &p, int region)
{
    // d is the coordinate along the face's axis; dividing the other two by it projects the point
    // centrally onto that face, and 0.5 * q + 0.5 takes -1..1 to 0..1. Example in region 1 with p
    // = (2, 1, -2): u = 0.5 * 1 / 2 + 0.5 = 0.75 and v = 0.5 * -2 / 2 + 0.5 = 0.
    double d = region < 2 ? p.x : (region < 4 ? p.y : p.z);
    if (!Divisible(d))
        return {0.5f, 0.5f};
    double u = 0.5, v = 0.5;
    switch (region) {
    case 0: u = 0.5 * p.y / d + 0.5; v = 0.5 - 0.5 * p.z / d; break;
    case 1: u = 0.5 * p.y / d + 0.5; v = 0.5 * p.z / d + 0.5; break;
    case 2: u = 0.5 - 0.5 * p.x / d; v = 0.5 - 0.5 * p.z / d; break;
    case 3: u = 0.5 - 0.5 * p.x / d; v = 0.5 * p.z / d + 0.5; break;
    case 4: u = 0.5 * p.x / d + 0.5; v = 0.5 - 0.5 * p.y / d; break;
    default: u = 0.5 * p.x / d + 0.5; v = 0.5 * p.y / d + 0.5; break;
    }
    return {float(u), float(v)};
}

Vec2f Perspective(const Vec3 &p)
{
    // Central projection from the eye plane z = 0.6. Example: p = (0.4, 0, 0.2) gives d = -0.4, u
    // = -0.5 * 0.4 / -0.4 + 0.5 = 1 and v = 0.5.
    double d = p.z - PERSPECTIVE_EYE_Z;
    if (!Divisible(d) || std::fabs(d) < EYE_PLANE_EPSILON)
        return {0.5f, 0.5f};
    return {float(-0.5 * p.x / d + 0.5), float(-0.5 * p.y / d + 0.5)};
}

const float *Floats(const Vec3f *v)
{
    return &v->x;
}

const float *Floats(const Vec2f *v)
{
    return &v->x;
}

void SelectClientUnit(int unit)
{
    // Chooses which unit later glEnableClientState, glDisableClientState and glTexCoordPointer
    // calls on texture arrays apply to; every caller sets it back to unit 0 when done.
    glClientActiveTexture(GL_TEXTURE0 + unit);
}

// After a batch's draw: the arrays it used are left off for whatever draws
// next, the texture units' where the batch had coordinates for them.
template <class HasUnit>
void LeaveArraysOff(int units, HasUnit hasUnit)
{
    for (int unit = 0; unit < units; ++unit) {
        if (!hasUnit(unit))
            continue;
        SelectClientUnit(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Ends on unit 0 so that later single-unit client calls reach the first unit; vertex and
    // colour arrays are left as they are.
    SelectClientUnit(0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
}

// GLU calls its data callbacks with untyped pointers; these trampolines give
// it exactly the types it calls with.
void GLAPIENTRY BeginTrampoline(GLenum type, void *array)
{
    GLVertexArray::begin(type, static_cast<GLVertexArray *>(array));
}
void GLAPIENTRY VertexTrampoline(void *vertex, void *array)
{
    GLVertexArray::vertex(static_cast<GLVertex1 *>(vertex), static_cast<GLVertexArray *>(array));
}
void GLAPIENTRY EdgeFlagTrampoline(GLboolean flag, void *array)
{
    GLVertexArray::edgeFlag(flag, static_cast<GLVertexArray *>(array));
}
void GLAPIENTRY CombineTrampoline(GLdouble coords[3], void *vertices[4], GLfloat weights[4], void **out,
                                  void *array)
{
    // Unused inputs may be null pointers and are passed through unchanged.
    GLVertex1 *in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = static_cast<GLVertex1 *>(vertices[i]);
    // Starts null; combine sets it to vertices[0] or to a newly made vertex whenever it gets an
    // output slot, and that is what GLU receives.
    GLVertex1 *made = nullptr;
    GLVertexArray::combine(coords, in, weights, &made, static_cast<GLVertexArray *>(array));
    *out = made;
}
void GLAPIENTRY EndTrampoline(void *array)
{
    GLVertexArray::end(static_cast<GLVertexArray *>(array));
}
void GLAPIENTRY EndCombinedTrampoline(void *array)
{
    GLVertexArray::endCombined(static_cast<GLVertexArray *>(array));
}
void GLAPIENTRY EndXTrampoline(void *array)
{
    GLVertexArray::endX(static_cast<GLVertexArray *>(array));
}

// gluTessCallback takes one generic function pointer type and calls it back with the argument list
// of the callback kind it was registered under, so each trampoline's parameters must match that
// kind exactly.
template <typename F>
_GLUfuncptr Callback(F *function)
{
    return reinterpret_cast<_GLUfuncptr>(function);
}

} // namespace

// The unit count is clamped to 0..MAX_UNITS. Attribute buffers start at the initial capacity,
// colours with four bytes per vertex and edge flags defaulting to GL_TRUE. The per-unit coordinate
// vectors start empty and provideTexArray allocates only those a unit's mode needs.
GLVertexArray::GLVertexArray(int numTexArrays)
    : m_numTexArrays(std::clamp(numTexArrays, 0, MAX_UNITS)), m_capacity(INITIAL_CAPACITY)
{
    // The scratch buffers are reserved up front so that a usual primitive fits without
    // reallocating inside the tessellator callbacks, where a failed allocation costs the
    // primitive.
    m_scratchNormals.reserve(SCRATCH_VERTICES);
    m_scratchPoints.reserve(SCRATCH_VERTICES);
    m_scratchEdgeFlags.reserve(SCRATCH_VERTICES);
    m_points.resize(m_capacity);
    m_normals.resize(m_capacity);
    m_colors.resize(static_cast<std::size_t>(m_capacity) * 4);
    m_edgeFlags.resize(m_capacity, GL_TRUE);
    m_texCoords.resize(m_numTexArrays);
    std::fill(std::begin(m_modes), std::end(m_modes), TX_OFF);
    init();
}

// Empties the batch but keeps buffers and capacity: no quads, the triangle region starts at the
// capacity and so is empty, and no polygon is open. Clearing m_combined drops vertices made by
// combine, so this belongs between tessellations, not inside one.
void GLVertexArray::init()
{
    m_quadCount = 0;
    m_triStart = m_capacity;
    m_polyStart = m_polyEnd = 0;
    m_writePoint = m_writeNormal = m_writeColor = m_writeEdgeFlag = 0;
    std::fill(std::begin(m_writeTex), std::end(m_writeTex), 0);
    m_aggPoints.clear();
    m_aggNormals.clear();
    m_aggCounts.clear();
    m_lostPrimitives = 0;
    m_combined.clear();
}

// Example: capacity 100 with 12 quad corners at 0..11 and 9 triangle corners at 91..99, grown to
// 150: shift is 50, quads stay at 0..11 and triangles move to 141..149, ending at the new
// capacity. m_bytesMoved counts the bytes copied across all buffers.
void GLVertexArray::growTo(int capacity)
{
    const int oldCapacity = m_capacity;
    const int shift = capacity - oldCapacity;
    // Quads stay at the front, triangles move to the new back.
    auto regrow = [&](auto &buffer, int perVertex) {
        using Buffer = std::remove_reference_t<decltype(buffer)>;
        Buffer grown(static_cast<std::size_t>(capacity) * perVertex);
        std::copy_n(buffer.begin(), static_cast<std::size_t>(m_quadCount) * perVertex, grown.begin());
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(m_triStart) * perVertex, buffer.end(),
                  grown.begin() + static_cast<std::ptrdiff_t>(m_triStart + shift) * perVertex);
        m_bytesMoved += static_cast<std::size_t>(m_quadCount + oldCapacity - m_triStart) * perVertex *
                        sizeof(typename Buffer::value_type);
        buffer.swap(grown);
    };
    regrow(m_points, 1);
    regrow(m_normals, 1);
    regrow(m_colors, 4);
    regrow(m_edgeFlags, 1);
    // Units with no coordinate array stay unallocated after growth as well.
    for (auto &coords : m_texCoords)
        if (!coords.empty())
            regrow(coords, 1);
    m_triStart += shift;
    m_capacity = capacity;
    ++m_growthCount;
    // Growth happens only between polygons: no polygon is open after it.
    m_polyStart = m_polyEnd = 0;
    // With m_polyEnd at 0 every add* call is dropped until the next startPoly.
    m_writePoint = m_writeNormal = m_writeColor = m_writeEdgeFlag = 0;
    std::fill(std::begin(m_writeTex), std::end(m_writeTex), 0);
}

void GLVertexArray::ensureRoom(int vertices)
{
    // The free room is the gap between the end of the quads and the start of the triangles; the
    // arithmetic is in long long so large requests cannot overflow int.
    const long long free = static_cast<long long>(m_triStart) - m_quadCount;
    if (free >= vertices)
        return;
    // At least half as large again, so that a batch filled polygon by
    // polygon grows a bounded number of times.
    const long long needed = static_cast<long long>(m_capacity) + (vertices - free);
    // Example: capacity 1000, free 10, request 64: needed is 1054 but one and a half times the
    // capacity is 1500, so the buffers grow to 1500. The result is capped at INT_MAX / 4, and a
    // need above that cap throws bad_alloc.
    const long long capacity = std::max(needed, static_cast<long long>(m_capacity) + m_capacity / 2);
    if (needed > INT_MAX / 4)
        throw std::bad_alloc();
    growTo(static_cast<int>(std::min<long long>(capacity, INT_MAX / 4)));
}

void GLVertexArray::reserve(int vertices)
{
    // Adds GROW_MARGIN but saturates at INT_MAX so the sum cannot overflow; ensureRoom then throws
    // for such a size. Zero and negative counts do nothing.
    if (vertices > 0)
        ensureRoom(vertices > INT_MAX - GROW_MARGIN ? INT_MAX : vertices + GROW_MARGIN);
}

void GLVertexArray::provideTexArray(int unit)
{
    // Out-of-range units and units whose mode takes no client coordinates get no array; an array
    // that already exists keeps its contents.
    if (unit < 0 || unit >= m_numTexArrays || !usesClientCoords(unit))
        return;
    std::vector<Vec2f> &coords = m_texCoords[unit];
    if (coords.empty())
        coords.resize(static_cast<std::size_t>(m_capacity));
}

bool GLVertexArray::startPoly(int n)
{
    // Any size other than 3 or 4 leaves no polygon open, so the add* calls that follow are
    // dropped, and returns false.
    if (n != 3 && n != 4) {
        m_polyStart = m_polyEnd = m_writePoint = m_writeNormal = m_writeColor = m_writeEdgeFlag = 0;
        std::fill(std::begin(m_writeTex), std::end(m_writeTex), 0);
        return false;
    }
    // Room is ensured before the start is computed, because growth moves m_triStart and resets the
    // cursors.
    ensureRoom(GROW_MARGIN);
    int start;
    if (n == 4) {
        start = m_quadCount;
        m_quadCount += 4;
    } else {
        // Each triangle takes the three slots just below the previous one, so in the stored order
        // triangles run opposite to the order they were added, while each triangle's corners keep
        // their order.
        m_triStart -= 3;
        start = m_triStart;
    }
    m_polyStart = start;
    m_polyEnd = start + n;
    m_writePoint = m_writeNormal = m_writeColor = m_writeEdgeFlag = start;
    std::fill(std::begin(m_writeTex), std::end(m_writeTex), start);
    return true;
}

void GLVertexArray::addPoint(const Vec3 &p)
{
    // Each attribute has its own cursor, so points, normals, colours and flags may be added in any
    // interleaving; writes past the polygon's corner count are silently dropped.
    if (m_writePoint < m_polyEnd)
        m_points[m_writePoint++] = Vec3f(p);
}

void GLVertexArray::addNormal(const Vec3 &n)
{
    addNormal(Vec3f(n));
}

void GLVertexArray::addNormal(const Vec3f &n)
{
    if (m_writeNormal < m_polyEnd)
        m_normals[m_writeNormal++] = n;
}

void GLVertexArray::addColor(const unsigned char *rgba)
{
    // A null colour writes nothing and does not advance the cursor, so the colours that follow
    // land one corner earlier.
    if (rgba == nullptr || m_writeColor >= m_polyEnd)
        return;
    std::memcpy(&m_colors[static_cast<std::size_t>(m_writeColor) * 4], rgba, 4);
    ++m_writeColor;
}

void GLVertexArray::addEFlag(int flag)
{
    if (m_writeEdgeFlag < m_polyEnd)
        m_edgeFlags[m_writeEdgeFlag++] = flag ? GL_TRUE : GL_FALSE;
}

void GLVertexArray::addUVMap(int vertex)
{
    // Copies the source pair at index vertex into each explicit unit's current corner; a missing
    // source or an out-of-range index writes a default-constructed pair. Units at or beyond
    // m_numTexArrays have no array and are skipped.
    for (int unit : m_explicitUnits) {
        if (unit >= m_numTexArrays || m_writeTex[unit] >= m_polyEnd)
            continue;
        const TextureCoordsRecord &source = m_units[unit].source;
        Vec2f pair;
        if (source.coords != nullptr && vertex >= 0 && vertex < source.count)
            pair = source.coords[vertex];
        m_texCoords[unit][m_writeTex[unit]++] = pair;
    }
}

void GLVertexArray::addUVMap(GLVertex1 &v, int vertex) const
{
    for (int unit = 0; unit < MAX_UNITS; ++unit) {
        // Every unit's mode is stamped on the tessellator vertex, including units that are off,
        // because combine copies the modes from its first input.
        v.mode[unit] = m_modes[unit];
        if (m_modes[unit] != TX_EXPLICIT)
            continue;
        const TextureCoordsRecord &source = m_units[unit].source;
        v.tex[unit] = (source.coords != nullptr && vertex >= 0 && vertex < source.count) ? source.coords[vertex]
                                                                                          : Vec2f();
    }
}

void GLVertexArray::setFaceColor(const unsigned char *rgba)
{
    // A null colour keeps the previous one; copyTessTriangles uses this colour for corners that
    // bring none of their own.
    if (rgba != nullptr)
        std::memcpy(m_faceColor, rgba, 4);
}

void GLVertexArray::setNumUnits(int n)
{
    m_numUnits = std::clamp(n, 0, MAX_UNITS);
}

TxUnit &GLVertexArray::getUnit(int unit)
{
    // Out-of-range units throw SgInvalidArgument rather than returning a reference into nothing.
    if (unit < 0 || unit >= MAX_UNITS)
        throw SgInvalidArgument();
    return m_units[unit];
}

int GLVertexArray::getUnitMode(int unit) const
{
    return unit >= 0 && unit < MAX_UNITS ? m_modes[unit] : TX_OFF;
}

const std::vector<Vec2f> &GLVertexArray::getTexCoords(int array) const
{
    static const std::vector<Vec2f> none;
    // Out-of-range arrays get a shared empty vector, which is also what units without coordinates
    // hold.
    return array >= 0 && array < m_numTexArrays ? m_texCoords[array] : none;
}

void GLVertexArray::initTextureUnits(const GLTextureUnits &data, const Vec2f *defaultCoords, int defaultCount)
{
    // Walks the units in order, with the default coordinates changing as it goes. Example with
    // default D: unit 0 explicit with its own array A uses A and makes A the default, then unit 1
    // explicit with a null array borrows A. An explicit unit with a non-null array but a count of
    // 0 borrows nothing and ends up off, as does one with no default left to borrow.
    m_numUnits = std::clamp(data.numUnits, 0, MAX_UNITS);
    m_explicitUnits.clear();
    std::fill(std::begin(m_modes), std::end(m_modes), TX_OFF);
    for (int unit = 0; unit < m_numUnits; ++unit) {
        TextureCoordsRecord record = data.units[unit];
        const bool hasOwn = record.coords != nullptr && record.count > 0;
        if (record.mode == TX_EXPLICIT && record.coords == nullptr) {
            record.coords = defaultCoords;
            record.count = defaultCount;
        } else if (hasOwn) {
            // Later units without an array of their own share this one.
            defaultCoords = record.coords;
            defaultCount = record.count;
        }
        if (record.mode == TX_EXPLICIT && (record.coords == nullptr || record.count <= 0))
            record.mode = TX_OFF;
        m_units[unit].source = record;
        m_modes[unit] = record.mode;
        if (record.mode == TX_EXPLICIT)
            m_explicitUnits.push_back(unit);
        provideTexArray(unit);
    }
}

void GLVertexArray::initTexture(int unit, int mode, void *, void *)
{
    if (unit >= 0 && unit < MAX_UNITS) {
        // Sets the mode alone: the explicit-unit list and the coordinate sources are left as they
        // are.
        m_modes[unit] = mode;
        provideTexArray(unit);
    }
}

bool GLVertexArray::usesClientCoords(int unit) const
{
    // Explicit coordinates and the generated modes above 2 need a client array; the unit index is
    // not checked here, so callers keep it within 0..MAX_UNITS.
    return m_modes[unit] == TX_EXPLICIT || m_modes[unit] > 2;
}

void GLVertexArray::evaluateUVMap(int unit, int count, const Vec3f *points, int type, Vec2f *out)
{
    if (unit < 0 || unit >= MAX_UNITS || count <= 0 || points == nullptr || out == nullptr)
        return;
    // Points are transformed into a reused member buffer first and averaged into a centroid; for a
    // single point, as combine passes, the centroid is the point itself.
    m_uvScratch.resize(static_cast<std::size_t>(count));
    const Transform3 &transform = m_units[unit].transform;
    Vec3 centroid;
    for (int i = 0; i < count; ++i) {
        m_uvScratch[i] = transform.TransformPoint(Vec3(points[i]));
        centroid += m_uvScratch[i];
    }
    centroid /= count;

    // One region for the whole polygon, picked from its centroid, so that
    // the polygon is never torn between two faces or across the seam.
    switch (type) {
    case TX_SPHERICAL:
    case TX_CYLINDRICAL: {
        const int region = AngleRegion(centroid);
        for (int i = 0; i < count; ++i)
            out[i] = type == TX_SPHERICAL ? Spherical(m_uvScratch[i], region) : Cylindrical(m_uvScratch[i], region);
        break;
    }
    case TX_BOX: {
        const int region = BoxRegion(centroid);
        for (int i = 0; i < count; ++i)
            out[i] = Box(m_uvScratch[i], region);
        break;
    }
    case TX_PERSPECTIVE:
        for (int i = 0; i < count; ++i)
            out[i] = Perspective(m_uvScratch[i]);
        break;
    default:
        // An unknown mapping type writes default-constructed pairs for every point.
        std::fill_n(out, count, Vec2f());
        break;
    }
}

void GLVertexArray::postEvaluateUVMap(int n)
{
    // Generates coordinates for the last n points written to the open polygon, n cut down to the
    // points written so far. Calling it once after all four corners of a quad evaluates them
    // together, so they share one region.
    n = std::min(n, m_writePoint - m_polyStart);
    if (n <= 0)
        return;
    for (int unit = 0; unit < std::min(m_numUnits, m_numTexArrays); ++unit) {
        if (m_modes[unit] <= 2)
            continue;
        // Each unit's count is also cut to what is left before the polygon's end, so a unit whose
        // cursor already reached the end gets nothing.
        const int count = std::min(n, m_polyEnd - m_writeTex[unit]);
        if (count <= 0)
            continue;
        evaluateUVMap(unit, count, &m_points[m_writePoint - n], m_modes[unit], &m_texCoords[unit][m_writeTex[unit]]);
        m_writeTex[unit] += count;
    }
}

void GLVertexArray::allocAgregationBuf(int n)
{
    // Reserves for n triangles: three points and three normals each and one count each; a negative
    // n counts as 0.
    const std::size_t triangles = static_cast<std::size_t>(std::max(n, 0));
    m_aggPoints.clear();
    m_aggNormals.clear();
    m_aggCounts.clear();
    m_aggPoints.reserve(3 * triangles);
    m_aggNormals.reserve(3 * triangles);
    m_aggCounts.reserve(triangles);
}

void GLVertexArray::enableClient() const
{
    glEnableClientState(GL_VERTEX_ARRAY);
    // Sets up client state for drawTessPrimitive, which supplies the pointers. Without per-vertex
    // normals the normal array is turned off because drawTessPrimitive sets a single current
    // normal instead.
    if (tessColors())
        glEnableClientState(GL_COLOR_ARRAY);
    if (m_useEdgeFlag)
        glEnableClientState(GL_EDGE_FLAG_ARRAY);
    if (m_perVertexNormals)
        glEnableClientState(GL_NORMAL_ARRAY);
    else
        glDisableClientState(GL_NORMAL_ARRAY);
    if (m_useTexture) {
        for (int unit = 0; unit < m_numUnits; ++unit) {
            if (!usesClientCoords(unit))
                continue;
            SelectClientUnit(unit);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        SelectClientUnit(0);
    }
}

GLVertexArray::Batch GLVertexArray::heldBatch() const
{
    // Describes the stored arrays without copying them: triangles occupy triStart up to the
    // capacity and quads 0 up to m_quadCount. The pointers hold only until the next growth swaps
    // the buffers.
    Batch batch;
    batch.points = m_points.data();
    batch.normals = m_normals.data();
    batch.colors = m_useColor ? m_colors.data() : nullptr;
    batch.units = std::min(m_numUnits, m_numTexArrays);
    for (int unit = 0; unit < batch.units; ++unit)
        batch.texCoords[unit] = usesClientCoords(unit) ? m_texCoords[unit].data() : nullptr;
    batch.triStart = m_triStart;
    batch.triangles = m_capacity - m_triStart;
    batch.quads = m_quadCount;
    return batch;
}

void GLVertexArray::applyGL(const Batch &batch, QuadsAs quads) const
{
    // States enabled here are undone by glPopClientAttrib; LeaveArraysOff then also turns off the
    // normal, edge flag and used texture arrays.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (batch.colors)
        glEnableClientState(GL_COLOR_ARRAY);
    // The batch is drawn without edge flags.
    glDisableClientState(GL_EDGE_FLAG_ARRAY);

    const int units = std::min(batch.units, MAX_UNITS);
    // Rebinds every pointer at corner first, so draw calls inside a run count from 0 relative to
    // it.
    auto pointAt = [&](int first) {
        glVertexPointer(3, GL_FLOAT, 0, Floats(batch.points + first));
        glNormalPointer(GL_FLOAT, 0, Floats(batch.normals + first));
        if (batch.colors)
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, batch.colors + static_cast<std::size_t>(first) * 4);
        for (int unit = 0; unit < units; ++unit) {
            if (!batch.texCoords[unit])
                continue;
            SelectClientUnit(unit);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, Floats(batch.texCoords[unit] + first));
        }
        SelectClientUnit(0);
    };

    // A software rasteriser keeps what it is given until a flush; given a
    // whole large batch at once it bins every triangle of it first, tens of
    // megabytes for a mesh of a few hundred thousand corners. So GL gets the
    // batch in pieces and is flushed before it would hold more than
    // FLUSH_CORNERS; a batch of one piece or less goes whole, as it always
    // did. The order of the primitives stays that of the batch.
    std::vector<GLuint> quadTriangles;
    const auto drawPieces = [&](GLenum mode, int first, int count) {
        pointAt(first);
        for (int at = 0; at < count; at += DRAW_PIECE) {
            const int corners = std::min(DRAW_PIECE, count - at);
            flushBefore(corners);
            // Each quad q..q+3 becomes triangles (q, q+1, q+2) and (q, q+2, q+3): a piece of 8
            // corners from 0 gives 0,1,2,0,2,3,4,5,6,4,6,7; trailing corners short of a whole quad
            // are not drawn.
            if (mode == GL_QUADS && quads == QuadsAs::Triangles) {
                quadTriangles.clear();
                for (int q = at; q + 3 < at + corners; q += 4)
                    for (int k : {0, 1, 2, 0, 2, 3})
                        quadTriangles.push_back(static_cast<GLuint>(q + k));
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadTriangles.size()), GL_UNSIGNED_INT,
                               quadTriangles.data());
            } else {
                glDrawArrays(mode, at, corners);
            }
        }
    };
    // Triangles are drawn before quads.
    if (batch.triangles > 0)
        drawPieces(GL_TRIANGLES, batch.triStart, batch.triangles);
    if (batch.quads > 0)
        drawPieces(GL_QUADS, 0, batch.quads);

    glPopClientAttrib();
    LeaveArraysOff(units, [&](int unit) { return batch.texCoords[unit] != nullptr; });
}

GLVertexArray::IndexedBatch GLVertexArray::indexed(const Batch &batch, bool compact)
{
    IndexedBatch out;
    const int units = std::min(batch.units, MAX_UNITS);
    // Each corner's attributes as one run of floats: two corners merge when
    // their runs are equal byte for byte (so 0 and -0 stay apart).
    int width = 6;
    // Six floats for position and normal plus two for each unit that has coordinates: one such
    // unit gives eight floats, a 32-byte key. Colours are neither part of the key nor copied.
    for (int unit = 0; unit < units; ++unit)
        width += batch.texCoords[unit] ? 2 : 0;
    const int corners = batch.triangles + batch.quads;
    // Sized for every corner before any key is made, because the map's string_view keys point into
    // this buffer and must not move.
    std::vector<float> keys(static_cast<std::size_t>(corners) * static_cast<std::size_t>(width));
    std::unordered_map<std::string_view, GLuint> seen;
    seen.reserve(static_cast<std::size_t>(corners));
    int written = 0;
    const auto cornerAt = [&](int at) {
        float *key = keys.data() + static_cast<std::size_t>(written++) * static_cast<std::size_t>(width);
        float *write = key;
        write = std::copy_n(Floats(batch.points + at), 3, write);
        write = std::copy_n(Floats(batch.normals + at), 3, write);
        for (int unit = 0; unit < units; ++unit)
            if (batch.texCoords[unit])
                write = std::copy_n(Floats(batch.texCoords[unit] + at), 2, write);
        const std::string_view bytes(reinterpret_cast<const char *>(key), sizeof(float) * static_cast<std::size_t>(width));
        // A new key gets the next output index and copies its attributes out; a repeated key
        // returns the index of its first occurrence.
        const auto [found, added] = seen.emplace(bytes, static_cast<GLuint>(out.points.size()));
        if (added) {
            out.points.push_back(batch.points[at]);
            out.normals.push_back(batch.normals[at]);
            for (int unit = 0; unit < units; ++unit)
                if (batch.texCoords[unit])
                    out.texCoords[unit].push_back(batch.texCoords[unit][at]);
        }
        return found->second;
    };
    std::vector<GLuint> &triangles = out.triangles;
    triangles.reserve(static_cast<std::size_t>(batch.triangles) + static_cast<std::size_t>(batch.quads) / 2 * 3);
    for (int k = 0; k < batch.triangles; ++k)
        triangles.push_back(cornerAt(batch.triStart + k));
    // Quads add six indices each, split the same way as in applyGL; the reservation counts 1.5
    // indices per quad corner.
    for (int q = 0; q + 3 < batch.quads; q += 4) {
        const GLuint quad[4] = {cornerAt(q), cornerAt(q + 1), cornerAt(q + 2), cornerAt(q + 3)};
        for (int k : {0, 1, 2, 0, 2, 3})
            triangles.push_back(quad[k]);
    }
    if (!compact)
        return out;
    // At most 65536 vertices means every index fits in a GLushort, so the 32-bit list is copied to
    // 16 bits and freed; otherwise the 32-bit list stays.
    if (out.points.size() <= std::size_t(std::numeric_limits<GLushort>::max()) + 1) {
        out.shortTriangles.assign(triangles.begin(), triangles.end());
        std::vector<GLuint>().swap(triangles);
    }
    triangles.shrink_to_fit();
    out.points.shrink_to_fit();
    out.normals.shrink_to_fit();
    for (std::vector<Vec2f> &coords : out.texCoords)
        coords.shrink_to_fit();
    return out;
}

void GLVertexArray::applyGL(const IndexedBatch &batch) const
{
    if (batch.indexCount() == 0 || batch.points.empty())
        return;
    const GLuint highest = static_cast<GLuint>(batch.points.size() - 1);
    // The 16-bit list is drawn when present, over the full vertex range 0..highest.
    if (!batch.shortTriangles.empty())
        drawIndexed(batch, batch.shortTriangles.data(), GL_UNSIGNED_SHORT, batch.shortTriangles.size(), 0, highest);
    else
        drawIndexed(batch, batch.triangles.data(), GL_UNSIGNED_INT, batch.triangles.size(), 0, highest);
}

void GLVertexArray::applyGL(const IndexedBatch &batch, const GLCoverage &view, const GLCoverage::Groups *groups) const
{
    GLuint lowest = 0;
    GLuint highest = 0;
    // The four branches pick the Keep overload by whether groups are given and by the index width;
    // Keep fills m_kept and the lowest and highest bounds, and the result is always drawn as
    // 32-bit indices.
    if (groups && !batch.shortTriangles.empty())
        view.Keep(batch.points.data(), batch.points.size(), batch.shortTriangles.data(), batch.shortTriangles.size(),
                  *groups, m_window, m_kept, lowest, highest);
    else if (groups)
        view.Keep(batch.points.data(), batch.points.size(), batch.triangles.data(), batch.triangles.size(), *groups,
                  m_window, m_kept, lowest, highest);
    else if (!batch.shortTriangles.empty())
        view.Keep(batch.points.data(), batch.points.size(), batch.shortTriangles.data(), batch.shortTriangles.size(),
                  m_window, m_kept, lowest, highest);
    else
        view.Keep(batch.points.data(), batch.points.size(), batch.triangles.data(), batch.triangles.size(), m_window,
                  m_kept, lowest, highest);
    if (!m_kept.empty())
        drawIndexed(batch, m_kept.data(), GL_UNSIGNED_INT, m_kept.size(), lowest, highest);
}

bool GLVertexArray::rasterisesInSoftware() const
{
    // Cached in a member on first use, with -1 meaning not yet asked; the first call needs a
    // current GL context to read GL_RENDERER.
    if (m_softwareRasteriser < 0)
        m_softwareRasteriser =
            GLCoverage::RasterisesInSoftware(reinterpret_cast<const char *>(glGetString(GL_RENDERER))) ? 1 : 0;
    return m_softwareRasteriser == 1;
}

double GLVertexArray::snapping() const
{
    // A negative value means not yet computed, as with m_softwareRasteriser.
    if (m_snapping < 0.0)
        m_snapping = GLCoverage::Snapping(reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    return m_snapping;
}

void GLVertexArray::drawIndexed(const IndexedBatch &batch, const void *indices, GLenum type, std::size_t corners,
                                GLuint lowest, GLuint highest) const
{
    const std::size_t width = type == GL_UNSIGNED_SHORT ? sizeof(GLushort) : sizeof(GLuint);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, Floats(batch.points.data()));
    glNormalPointer(GL_FLOAT, 0, Floats(batch.normals.data()));
    for (int unit = 0; unit < MAX_UNITS; ++unit) {
        if (batch.texCoords[unit].empty())
            continue;
        SelectClientUnit(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, Floats(batch.texCoords[unit].data()));
    }
    SelectClientUnit(0);
    const int count = static_cast<int>(corners);
    // Each piece names the vertices its own triangles use: a driver that
    // copies the range it is given out of client arrays copies that much per
    // piece, not the whole of a large mesh every time.
    const auto pieceRange = [&](int at, int piece, GLuint &low, GLuint &high) {
        // A single piece keeps the bounds the caller gave; with several pieces each gets the
        // tightest range of its own indices, starting from an inverted range and widening it.
        if (count <= DRAW_PIECE)
            return;
        low = highest;
        high = lowest;
        for (int k = at; k < at + piece; ++k) {
            const GLuint index = type == GL_UNSIGNED_SHORT ? static_cast<const GLushort *>(indices)[k]
                                                           : static_cast<const GLuint *>(indices)[k];
            low = std::min(low, index);
            high = std::max(high, index);
        }
    };
    for (int at = 0; at < count; at += DRAW_PIECE) {
        const int piece = std::min(DRAW_PIECE, count - at);
        GLuint low = lowest, high = highest;
        pieceRange(at, piece, low, high);
        flushBefore(piece);
        // The index pointer moves by at indices of the chosen width: with 16-bit indices the piece
        // at corner at starts 2 * at bytes in.
        glDrawRangeElements(GL_TRIANGLES, low, high, static_cast<GLsizei>(piece), type,
                            static_cast<const char *>(indices) + static_cast<std::size_t>(at) * width);
    }
    glPopClientAttrib();
    LeaveArraysOff(MAX_UNITS, [&](int unit) { return !batch.texCoords[unit].empty(); });
}

void GLVertexArray::flushBefore(int corners) const
{
    // Flushes when this piece would push the unflushed count past FLUSH_CORNERS, but never before
    // the first piece, so a lone piece above the limit goes unflushed. Example: with L - 10
    // unflushed and 20 more, GL is flushed and the count restarts at 20.
    if (m_unflushed > 0 && m_unflushed + corners > FLUSH_CORNERS) {
        glFlush();
        m_unflushed = 0;
    }
    m_unflushed += corners;
}

void GLVertexArray::callList(GLuint list, int corners) const
{
    // A display list's corners count toward the same flush budget as the array draws.
    flushBefore(corners);
    glCallList(list);
}

// The tessellator's callbacks run inside GLU's C code: nothing may be thrown
// through it, so every failure is caught here.

void GLVertexArray::begin(GLenum type, GLVertexArray *array)
{
    if (array == nullptr)
        return;
    // The type is kept for the end callbacks, and every primitive starts with its edge flag set.
    array->m_tessType = type;
    array->m_tessEdgeFlag = GL_TRUE;
    array->m_scratchPoints.clear();
    array->m_scratchNormals.clear();
    array->m_scratchEdgeFlags.clear();
    array->m_scratchColors.clear();
    for (auto &coords : array->m_scratchTex)
        coords.clear();
}

void GLVertexArray::vertex(GLVertex1 *v, GLVertexArray *array)
{
    if (v == nullptr || array == nullptr)
        return;
    try {
        // Only the attributes this array uses are gathered; where an allocation fails partway the
        // scratch arrays end up of unequal lengths, and drawTessPrimitive and copyTessTriangles
        // fall back to the face normal, face colour and GL_TRUE for the corners a shorter array
        // lacks.
        array->m_scratchPoints.push_back(v->point);
        if (array->m_perVertexNormals)
            array->m_scratchNormals.push_back(v->normal);
        if (array->m_useEdgeFlag)
            array->m_scratchEdgeFlags.push_back(array->m_tessEdgeFlag);
        if (array->tessColors())
            array->m_scratchColors.insert(array->m_scratchColors.end(), v->color, v->color + 4);
        for (int unit : array->m_explicitUnits)
            array->m_scratchTex[unit].push_back(v->tex[unit]);
    } catch (const std::bad_alloc &) {
        ++array->m_lostPrimitives;
    }
}

void GLVertexArray::vertexNoArray(GLVertex1 *v, GLVertexArray *)
{
    if (v == nullptr)
        return;
    // The normal is set before the vertex because glVertex takes the current normal.
    glNormal3fv(Floats(&v->normal));
    glVertex3fv(Floats(&v->point));
}

void GLVertexArray::edgeFlag(GLboolean flag, GLVertexArray *array)
{
    // GLU reports a flag before the vertices it applies to; vertex stamps the stored flag on each
    // one that follows.
    if (array != nullptr && array->m_useEdgeFlag)
        array->m_tessEdgeFlag = flag;
}

void GLVertexArray::combine(GLdouble coords[3], GLVertex1 *vertices[4], GLfloat weights[4], GLVertex1 **out,
                            GLVertexArray *array)
{
    if (out == nullptr)
        return;
    *out = vertices[0];
    if (array == nullptr || vertices[0] == nullptr)
        return;
    try {
        GLVertex1 &made = array->m_combined.emplace_back();
        made.point = Vec3f(float(coords[0]), float(coords[1]), float(coords[2]));
        // The first two always exist; the other two only where edges cross.
        int used = vertices[2] != nullptr ? 4 : 2;
        for (int i = 0; i < used; ++i)
            if (vertices[i] != nullptr)
                made.normal += vertices[i]->normal * weights[i];
        for (int c = 0; c < 4; ++c) {
            float blended = 0.0f;
            for (int i = 0; i < used; ++i)
                if (vertices[i] != nullptr)
                    blended += float(vertices[i]->color[c]) * weights[i];
            // Channels are blended, rounded and clamped: weights 0.5 and 0.5 on 200 and 101 give
            // 150.5, plus 0.5 is 151.
            made.color[c] = static_cast<unsigned char>(std::clamp(blended + 0.5f, 0.0f, 255.0f));
        }
        for (int unit = 0; unit < MAX_UNITS; ++unit) {
            // Explicit coordinates are blended from the inputs; generated modes are evaluated
            // afresh at the new point, with the point alone choosing the region.
            const std::int32_t mode = vertices[0]->mode[unit];
            made.mode[unit] = mode;
            if (mode == TX_EXPLICIT) {
                for (int i = 0; i < 4; ++i)
                    if (vertices[i] != nullptr)
                        made.tex[unit] += vertices[i]->tex[unit] * weights[i];
            } else if (mode > 2) {
                array->evaluateUVMap(unit, 1, &made.point, mode, &made.tex[unit]);
            }
        }
        *out = &made;
    } catch (const std::bad_alloc &) {
        ++array->m_lostPrimitives;
    }
}

void GLVertexArray::evaluateScratch(int unit, int count)
{
    std::vector<Vec2f> &coords = m_scratchTex[unit];
    // The resize pads explicit pairs with default pairs or cuts them to count; generated modes are
    // recomputed over all count scratch points as one polygon, so the whole primitive shares one
    // region.
    coords.resize(static_cast<std::size_t>(count));
    if (m_modes[unit] > 2)
        evaluateUVMap(unit, count, m_scratchPoints.data(), m_modes[unit], coords.data());
}

void GLVertexArray::drawTessPrimitive()
{
    const int count = static_cast<int>(m_scratchPoints.size());
    if (count == 0)
        return;
    if (m_useEdgeFlag) {
        // Edge flags are padded with GL_TRUE and normals with the face normal up to the point
        // count, so GL never reads past these arrays.
        m_scratchEdgeFlags.resize(static_cast<std::size_t>(count), GL_TRUE);
        glEdgeFlagPointer(0, m_scratchEdgeFlags.data());
    }
    if (m_perVertexNormals) {
        m_scratchNormals.resize(static_cast<std::size_t>(count), m_faceNormal);
        glNormalPointer(GL_FLOAT, 0, Floats(m_scratchNormals.data()));
    } else {
        glNormal3fv(Floats(&m_faceNormal));
    }
    // The colour pointer is set only when there are four bytes for every point.
    if (tessColors() && m_scratchColors.size() >= static_cast<std::size_t>(count) * 4)
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_scratchColors.data());
    for (int unit = 0; unit < m_numUnits; ++unit) {
        if (!usesClientCoords(unit))
            continue;
        evaluateScratch(unit, count);
        SelectClientUnit(unit);
        glTexCoordPointer(2, GL_FLOAT, 0, Floats(m_scratchTex[unit].data()));
    }
    SelectClientUnit(0);
    glVertexPointer(3, GL_FLOAT, 0, Floats(m_scratchPoints.data()));
    // Draws whatever kind GLU chose for the primitive, triangles, strip or fan, with the states
    // enableClient turned on.
    glDrawArrays(m_tessType, 0, count);
}

void GLVertexArray::end(GLVertexArray *array)
{
    if (array == nullptr)
        return;
    try {
        array->drawTessPrimitive();
    } catch (const std::bad_alloc &) {
        ++array->m_lostPrimitives;
    }
}

void GLVertexArray::copyTessTriangles()
{
    int count = static_cast<int>(m_scratchPoints.size());
    // Only whole triangles are kept: 7 points become 6.
    count -= count % 3;
    if (count == 0)
        return;
    // Room comes first because growth moves m_triStart; coordinates are generated before the copy
    // so that each unit's scratch array holds count pairs.
    ensureRoom(count);
    for (int unit = 0; unit < std::min(m_numUnits, m_numTexArrays); ++unit)
        if (usesClientCoords(unit))
            evaluateScratch(unit, count);
    m_triStart -= count;
    const int first = m_triStart;
    for (int i = 0; i < count; ++i) {
        const int at = first + i;
        m_points[at] = m_scratchPoints[i];
        m_normals[at] = m_perVertexNormals && i < int(m_scratchNormals.size()) ? m_scratchNormals[i] : m_faceNormal;
        const bool own = tessColors() && m_scratchColors.size() >= static_cast<std::size_t>(i + 1) * 4;
        // A corner brings its own colour when enough bytes were gathered, otherwise it takes the
        // face colour.
        std::memcpy(&m_colors[static_cast<std::size_t>(at) * 4],
                    own ? &m_scratchColors[static_cast<std::size_t>(i) * 4] : m_faceColor, 4);
        m_edgeFlags[at] = m_useEdgeFlag && i < int(m_scratchEdgeFlags.size()) ? m_scratchEdgeFlags[i] : GL_TRUE;
        for (int unit = 0; unit < std::min(m_numUnits, m_numTexArrays); ++unit)
            if (usesClientCoords(unit))
                m_texCoords[unit][at] = m_scratchTex[unit][i];
    }
}

void GLVertexArray::endCombined(GLVertexArray *array)
{
    if (array == nullptr)
        return;
    try {
        // Triangle lists go into the batch; strips and fans cannot be stored there and are drawn
        // at once.
        if (array->m_tessType == GL_TRIANGLES)
            array->copyTessTriangles();
        else
            array->drawTessPrimitive();
    } catch (const std::bad_alloc &) {
        ++array->m_lostPrimitives;
    }
}

void GLVertexArray::endX(GLVertexArray *array)
{
    if (array == nullptr || array->m_tessType != GL_TRIANGLES)
        return;
    try {
        // Each whole triangle appends three points, three normals and a count of 3: 9 points give
        // three entries. Other primitive kinds are ignored.
        const std::size_t count = array->m_scratchPoints.size() / 3 * 3;
        for (std::size_t i = 0; i < count; i += 3) {
            for (std::size_t k = i; k < i + 3; ++k) {
                array->m_aggPoints.push_back(array->m_scratchPoints[k]);
                array->m_aggNormals.push_back(array->m_perVertexNormals && k < array->m_scratchNormals.size()
                                                  ? array->m_scratchNormals[k]
                                                  : array->m_faceNormal);
            }
            array->m_aggCounts.push_back(3);
        }
    } catch (const std::bad_alloc &) {
        ++array->m_lostPrimitives;
    }
}

void GLVertexArray::registerTessCallbacks(GLUtesselator *tess, TessOutput output) const
{
    if (tess == nullptr)
        return;
    // Each callback is a _DATA variant, so GLU passes the pointer given to gluTessBeginPolygon,
    // which must be this array for the trampolines' casts to hold.
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, Callback(&BeginTrampoline));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, Callback(&VertexTrampoline));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(&CombineTrampoline));
    // With an edge flag callback registered GLU emits only separate triangles, which the aggregate
    // output needs; a null pointer clears any earlier callback so GLU may emit strips and fans
    // again.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA,
                    m_useEdgeFlag || output == TessOutput::Aggregate ? Callback(&EdgeFlagTrampoline) : nullptr);
    switch (output) {
    case TessOutput::Draw:
        gluTessCallback(tess, GLU_TESS_END_DATA, Callback(&EndTrampoline));
        break;
    case TessOutput::Batch:
        gluTessCallback(tess, GLU_TESS_END_DATA, Callback(&EndCombinedTrampoline));
        break;
    case TessOutput::Aggregate:
        gluTessCallback(tess, GLU_TESS_END_DATA, Callback(&EndXTrampoline));
        break;
    }
}
