#pragma once
// Hard shadows by stencil shadow volumes. For each light and each object that
// casts shadows, the object's outline as the light sees it is captured
// through GL feedback and summed into a chain of edges (RtsOutline): edges
// that two faces share cancel, so a mesh leaves its silhouette, and the cost
// is linear in the faces. The chain is extruded away from the light into a
// closed volume whose faces all turn outwards; the stencil counts, for each
// pixel, the volumes around the surface seen there (faces toward the eye add
// one, faces away take one), and the scene is drawn again where the count is
// not zero without that light. An outline that gives way to a raster (a
// scatter of many polygons) marks its volume by projecting the raster from
// the light onto the surfaces drawn, instead of drawing the volume.
//
// The volume starts behind the object's bounding sphere as seen from the
// light, so an object never shadows itself; receivers inside the sphere's
// far half miss its shadow.
//
// Failures (allocation, inconsistent lists, a capture that cannot be made)
// are reported under the "libRTS" package and return false or null; the
// scene is then drawn without shadows. Nothing aborts the process.
#include <GL/gl.h>

#include <cstddef>
#include <vector>
#include "engine/core/NodaraExport.h"

struct RtsScene;
struct RtsLight;
struct RtsObject;

// Light states.
enum RtsLightState { kRtsLightOff = 0, kRtsLightOn = 1, kRtsLightShadowed = 2 };

NODARA_API RtsScene *rtsCreateScene(const float eye[3], unsigned stencilMask, void (*drawScene)(GLenum light, void *data),
                         void *data);
NODARA_API RtsLight *rtsCreateLight(GLenum glLight, const float position[3], float radius);
NODARA_API RtsObject *rtsCreateObject(const float centre[3], float radius, void (*drawObject)(void *data), void *data,
                           int feedbackCapacity);
// The records are the caller's; a scene or light only refers to the others.
NODARA_API void rtsFreeScene(RtsScene *scene);
NODARA_API void rtsFreeLight(RtsLight *light);
NODARA_API void rtsFreeObject(RtsObject *object);

// False (with a message) for null records or lists that do not agree; an
// entry already present is left as it is (true).
NODARA_API bool rtsAddLightToScene(RtsScene *scene, RtsLight *light);
NODARA_API bool rtsAddObjectToLight(RtsLight *light, RtsObject *object);
NODARA_API void rtsSetLightState(RtsLight *light, int state);

// Records kept from frame to frame: a light's or object's silhouettes are
// captured again only after it moved or was touched (its drawing changed).
NODARA_API void rtsSetSceneEye(RtsScene *scene, const float eye[3]);
NODARA_API void rtsSetSceneData(RtsScene *scene, void *data);
// Every surface that receives shadows lies inside the box: the volumes end
// just beyond it rather than far away, which spares the stencil passes the
// pixels behind the receivers. Null for either corner: no box (the default).
NODARA_API void rtsSetSceneReach(RtsScene *scene, const float boxMin[3], const float boxMax[3]);
// Every surface that may lie inside a volume is drawn by this callback, and
// not by the scene's (the frame's backdrop, where the objects' volumes begin
// behind their spheres): the scene is then drawn once, lit by every light,
// and only the receivers again for the shadows. A light whose one casting
// silhouette is projected darkens them through the projection alone, without
// the stencil; the receivers must leave texture unit 0 and the clip planes
// to the library. Null (the default): every pass draws the whole scene.
NODARA_API void rtsSetSceneReceivers(RtsScene *scene, void (*drawReceivers)(void *data));
NODARA_API void rtsSetObjectData(RtsObject *object, void *data);
// A caster that can hand over its triangles on the processor: the callback
// fills `corners` with their world places (x, y, z a corner, three corners a
// triangle, the object's data given) and returns true, or returns false when
// it cannot tell them all. It sets `closed` when every triangle belongs to a
// closed mesh wound one way round (seen from outside): a raster of the
// outline then needs the triangles facing one way only. Its silhouettes are then projected here, without
// drawing the object in feedback mode (whose drawing the GL may first have
// to compile); an object whose callback fails, or one of whose corners
// falls outside a light's view, is drawn through feedback as before. The
// triangles are asked for once per change of the object (rtsTouchObject).
NODARA_API void rtsSetObjectTriangles(RtsObject *object,
                                      bool (*triangles)(void *data, std::vector<float> &corners, bool &closed));
NODARA_API void rtsPlaceObject(RtsObject *object, const float centre[3], float radius);
NODARA_API void rtsTouchObject(RtsObject *object);
NODARA_API void rtsPlaceLight(RtsLight *light, const float position[3]);

// Draws the scene, with shadows when asked. Further shadowed lights are
// added onto the first light's picture with blending on (GL_ONE, GL_ONE),
// once each; every object's volume counts in the same stencil bits (the
// lowest run of usable ones), so any number of objects takes one pass. The
// scene callback must leave blending as it finds it (the render action's
// additive pass). Returns false when shadows were asked for but could not be
// made (the scene is then drawn lit, without shadows), or when a callback
// ended the frame; a frame buffer without stencil bits draws once, fully
// lit, with one warning per scene.
NODARA_API bool rtsRenderScene(RtsScene *scene, bool shadows);
// Called from a scene or object callback whose pass over the scene could not
// finish (it stopped at its bound): the frame ends after that callback,
// nothing more is captured or drawn, and rtsRenderScene returns false.
NODARA_API void rtsAbortRender(RtsScene *scene);

// What the last rtsRenderScene of the scene did, for tests: the number of
// shadow volumes drawn and the stencil bits that could be used.
NODARA_API int rtsVolumeCount(const RtsScene *scene);
NODARA_API unsigned rtsUsableStencilBits(const RtsScene *scene);
// The silhouettes the last rtsRenderScene captured (rather than kept).
NODARA_API int rtsCaptureCount(const RtsScene *scene);
// Of those, how many drew their object in feedback mode, and how many
// triangles the others projected on the processor.
NODARA_API int rtsFeedbackCaptureCount(const RtsScene *scene);
NODARA_API size_t rtsProjectedTriangleCount(const RtsScene *scene);
// The largest feedback buffer a capture may grow to, in floats (0: the
// default); returns the previous limit. An object that needs more is drawn
// into a raster through a framebuffer object where the GL offers one (and
// the raster is allowed), else its capture fails. For tests.
NODARA_API size_t rtsSetFeedbackLimit(size_t floats);
// The most triangles that the largest feedback buffer holds: an object's
// gathering that would hand over more gives way to the capture through
// feedback, which takes so large an object into a raster.
NODARA_API size_t rtsGatheredTriangleLimit();
NODARA_API bool rtsSetRasterCapture(bool allowed);
// Whether objects' triangles are projected on the processor (the default)
// or every capture draws through feedback; returns the previous setting.
// For tests.
NODARA_API bool rtsSetTriangleCapture(bool allowed);
