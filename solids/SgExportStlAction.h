#pragma once
// Writes the triangles of the shapes below a node to an open file as binary
// STL, in world coordinates: solids, face sets, indexed face sets and cubes,
// each as the solid drawing routine triangulates it, so that the file holds
// what is drawn: points from the point nodes in force, modifiers applied.
// A boolean shape exports its evaluated solid (its result), never its
// operands; a boolean whose evaluation failed makes the export fail with
// the object's name. Manipulators and gizmo handles are never exported.
//
//   SgExportStlAction stl;
//   stl.SetFile(file);            // opened "wb" by the caller, not owned
//   stl.Apply(node);              // as often as there are objects
//   bool ok = stl.Finish();       // false after any short write
//
// One 84-byte head is written before the first record; after every Apply
// its count (offset 80) is brought up to the number of records in the file,
// so the file is complete after each call. The file must be seekable.
// Facet normals are computed from the transformed vertices, and a mirroring
// transform (negative determinant) has each triangle's winding reversed, so
// that facets keep facing out.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SgAction.h"
#include "utilities/math/Mat4.h"
#include "utilities/math/Vec3f.h"
#include "solids/SolvaneExport.h"

class SgPathList;

namespace solvane {
class GmGeom;
struct GmTriangles;
}

class SOLVANE_API SgExportStlAction : public SgAction {
    SG_ACTION_HEADER(SgExportStlAction)

    static constexpr int kHeadSize = 80;
    static constexpr int kRecordSize = 50;

    SgExportStlAction();
    ~SgExportStlAction() override;

    void SetFile(std::FILE *file);
    std::FILE *GetFile() const { return m_pFile; }

    // Takes the triangles instead of a file: each call hands over what one
    // shape (or one character of a text) wrote, `count` triangles of three
    // corners, nine floats each, placed as the file's records place them
    // (world coordinates, wound to face out). False stops the export with
    // the reason given.
    using TriangleSink = std::function<bool(const float *corners, int count, std::string &why)>;
    void SetSink(TriangleSink sink);

    // Lines and points have no triangles. A sink set here takes them, in
    // world coordinates (three floats a point): each polyline of a line set
    // with two points or more, and each point set's points in one call.
    // Without one they are left out and counted (GetLeftOut). False stops
    // the export with the reason given.
    enum class Primitive { kPolyline, kPoints };
    using PrimitiveSink = std::function<bool(Primitive kind, const float *points, int count, std::string &why)>;
    void SetPrimitiveSink(PrimitiveSink sink) { m_primitiveSink = std::move(sink); }
    // What was left out for want of a primitive sink: shapes, and the lines
    // and points they draw.
    struct LeftOut {
        int lineSets = 0;
        int lines = 0;
        int pointSets = 0;
        int points = 0;
        // Where a file gave the first of them ("file:line"), if it did.
        std::string firstPlace;
    };
    const LeftOut &GetLeftOut() const { return m_leftOut; }
    // "2 line sets (5 lines) and 1 point set (8 points)"; empty when nothing
    // was left out.
    static std::string DescribeLeftOut(const LeftOut &leftOut);

    // Exports everything below the node; false when the file could not be
    // written (or no file is set), with the reason in GetWriteError().
    bool Apply(SgNode *node) override;

    // Flushes the file; false when any write of this export failed.
    bool Finish();
    bool HasWriteFailed() const { return !m_writeError.empty(); }
    const std::string &GetWriteError() const { return m_writeError; }
    uint32_t GetRecordCount() const { return m_nRecords; }

    // Opens `path`, exports the last node of every path with the transforms
    // along the path (world coordinates when the paths start at the root),
    // and closes the file. False with a reason when anything failed; a
    // failed export leaves no file behind unless the
    // path named an existing file, which is left as the export left it.
    // Lines and points, which an STL file cannot hold, are named in one
    // warning after the file is written.
    static bool ExportPaths(const std::string &path, const SgPathList &paths, std::string *error = nullptr);
    // The same triangles handed to `sink` rather than written; lines and
    // points to `primitives` when given, else left out without a word.
    static bool ExportPaths(const SgPathList &paths, const TriangleSink &sink, std::string *error = nullptr,
                            const PrimitiveSink &primitives = nullptr);

    // How many glyphs the writer has made solids and triangulated, over the
    // whole process: each distinct glyph once per export, however many
    // characters and text nodes show it.
    static long long GlyphTriangulations();
    // How many face sets the writer has triangulated, over the whole
    // process: a mesh that objects share (equal primitives, a file inlined
    // many times) at most twice per export, however many objects show it.
    static long long FaceSetTriangulations();

    // Writes the solid's triangles under the state's current transform.
    void WriteGeom(solvane::GmGeom &geom);

    static void VisitSolvane(SgAction *action, SgNode *node);
    static void VisitFaceSet(SgAction *action, SgNode *node);
    static void VisitIndexedFaceSet(SgAction *action, SgNode *node);
    static void VisitCube(SgAction *action, SgNode *node);
    static void VisitIndexedLineSet(SgAction *action, SgNode *node);
    static void VisitPointSet(SgAction *action, SgNode *node);
    static void VisitBoolean(SgAction *action, SgNode *node);
    static void VisitSkeleton(SgAction *action, SgNode *node);
    // Text written character by character from its glyphs where they stand
    // for its whole mesh (SgBText::EachGlyph); else as any extrusion.
    static void VisitText(SgAction *action, SgNode *node);

private:
    bool Fail(const std::string &why);
    // Fail with why the system refused a write.
    bool FailWrite();
    bool WriteHead();
    bool UpdateCount();
    // A shape's own point that no float holds would be merged with its
    // neighbours by the solid it is made into, and one that is not finite
    // refused by it: the export fails naming the shape, rather than writing
    // the file without it or in the solid library's words alone.
    bool OwnPointsFit(const Vec3 *points, int count);
    // Writes the solid that make builds; one the solid library refuses to
    // build (a size that is not finite) fails the export naming the shape.
    void WriteMade(const std::function<solvane::GmGeom *()> &make);
    // The solid's triangles, gathered about `centre` where it stands
    // farther out than its size.
    static solvane::GmTriangles Triangulate(solvane::GmGeom &geom, Vec3 &centre);
    // Writes `count` triangles of three points each, given about `centre`,
    // under the state's current transform.
    void WriteTriangles(const Vec3f *points, int count, const Vec3 &centre);
    // Hands `count` points of a line or a point set, placed under the
    // state's current transform, to the primitive sink.
    void WritePrimitive(Primitive kind, const Vec3 *points, int count);

    std::FILE *m_pFile = nullptr;
    TriangleSink m_sink;
    PrimitiveSink m_primitiveSink;
    LeftOut m_leftOut;
    long m_headAt = -1;
    uint32_t m_nRecords = 0;
    std::string m_writeError;
    // The corners or records of the shape being written, handed on in one go.
    std::vector<float> m_corners;
    std::vector<unsigned char> m_records;
    // The triangles of the glyphs met so far, by glyph (held, so that a
    // glyph's address names it for the whole export).
    struct GlyphCache;
    std::unique_ptr<GlyphCache> m_pGlyphs;
};
