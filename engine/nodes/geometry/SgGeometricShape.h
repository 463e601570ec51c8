#pragma once
// Base of the procedural shapes: nodes that never draw their own fields but
// build a result shape (as a rule a new SgFaceSet) from them and from the
// traversal state. The result lives in a cache the shape holds, together
// with the state elements the build read; it is reused
// while those still match, dropped on any field change, and handed to every
// action through the modifier stack in force. Renderers, pickers, the box
// pass and the writer see the result, never the procedural fields.
//
// A derived shape's DoAction is one line:
//
//   void SgBox::DoAction(SgAction *action)
//   {
//       DoBuildAction<SgFaceSet>(action, [this](SgFaceSet *mesh, SgAction *a) { DoExtrude(mesh, a); });
//   }
#include <functional>
#include <initializer_list>
#include <memory>
#include <iosfwd>
#include <memory>
#include <string>

#include "engine/core/SgRef.h"
#include "engine/core/SgShape.h"
#include "utilities/math/Vec3.h"
#include "engine/core/NodaraExport.h"

class SgAction;
class SgBooleanCache;
class SgCache;
class SgDocument;
class SgGenPolyLine;
class SgSeparator;
class SgState;

class NODARA_API SgGeometricShape : public SgShape {
    SG_CLASS_HEADER(SgGeometricShape, SgFieldMngr)

    SgGeometricShape();

    // Any field change drops the result.
    void OnChange(SgField *field) override;
    // A built-in primitive keeps the changes of its internal nodes (which it
    // makes itself while building) from its fathers.
    void NotifyFathers(SgNode *from) override;
    // Marks the separator's caches invalid; never causes a rebuild by itself.
    void Invalidate() override;
    // Drops the result unless mode is 1.
    void Refresh(int mode) override;
    bool IsGeometricShape() const override { return true; }
    void AppendOwnedMembers(std::vector<SgNode *> &members) override;
    // The result's box; the empty range (+FLT_MAX .. -FLT_MAX) without one.
    Range<Vec3f> BoundingBox() override;
    // The normal of a face of the result, which is what a pick names.
    Vec3 GetNormal(int face, Vec3 &normal) override;

    // Slots for the curves a shape is built from; the extrusion family fills
    // them in.
    virtual void SetPolyline(SgGenPolyLine *, int, bool) {}
    virtual SgGenPolyLine *GetPolyline(int) { return nullptr; }
    virtual int GetActionID() const { return m_iActionID; }
    void SetActionID(int id) { m_iActionID = id; }

    bool IsExploded() const { return m_bExploded; }
    // Asks the document's viewers to redraw the shape when it has a document.
    void SetExploded(bool exploded);

    // The internal separator: it holds the auxiliary nodes (operands,
    // profiles, paths) of derived shapes. Null installs a new empty one; the
    // previous one is let go. Either way the result is dropped.
    void SetSeparator(SgSeparator *separator);
    // The separator, made when first asked for (most primitives of a large
    // scene never are: their meshes are built once for all of them), with
    // the nodes a shape makes for itself in it (a primitive's profile
    // curves).
    SgSeparator *GetSeparator() const;
    // The internal separator, for code below the shapes that only knows nodes.
    SgGroup *GetHeldGroup() const override;
    // The separator as it stands: null when none was made yet, which holds
    // nothing (but the deferred nodes, see HeldNodesPending).
    SgGroup *PeekHeldGroup() const override;
    SgSeparator *PeekSeparator() const { return m_pSeparator.get(); }
    // Whether the nodes the shape makes for itself are still to be made
    // (see DeferHeldNodes): its separator then holds nothing yet.
    bool HeldNodesPending() const { return m_bHeldNodesPending; }

    // The result, owned by the cache: callers never delete it. Null without one.
    // It may be a mesh of unit size that stands for the shape under
    // GetResultScale(): whoever reads its points directly scales them, or
    // asks for GetSizedResult().
    SgShape *GetResultCache() const;
    // The scale per axis under which the result stands for the shape; (1, 1,
    // 1) for a result made at the shape's own size, and without a result.
    Vec3 GetResultScale() const;
    // The result at the shape's size: the result itself when it was made at
    // that size, else a copy of the unit mesh with its points scaled, which
    // the caller holds. Null without a result.
    SgRef<SgShape> GetSizedResult() const;
    // Replaces the result. With an action, records the state elements the
    // build read (those read deeper than the state's current depth); without
    // one the previous record stays. `scale` as GetResultScale.
    void SetResultCache(SgShape *result, SgAction *action, const Vec3 &scale = Vec3(1.0, 1.0, 1.0));
    // Whether the result may be used in this state: always, without looking
    // at the state, when the action runs along a target path.
    bool CompareResultCache(SgState *state);
    // Makes the caches being built around this shape depend on what its
    // result depends on, whether or not the result is then rebuilt.
    void ExtendStateContext(SgState *state);
    void ClearResultCache();
    // The cache object, for producers that record its context themselves;
    // null when the shape holds none.
    SgBooleanCache *GetResultCacheObject() const { return m_pResult.get(); }

    // The last step of every procedural DoAction: the action traverses the
    // result, or what the modifier stack in force makes of it, with the
    // state as it stands at this shape. The stack is disabled meanwhile.
    static void TraverseShapeResult(SgAction *action, SgGeometricShape *shape);

protected:
    // Drops the result and lets go of the separator.
    ~SgGeometricShape() override;
    // Whether a notice comes from the shape's own separator (a change of an
    // operand or a curve in it), which drops the result.
    bool IsFromSeparator(const SgNode *from) const;
    // For a constructor: the nodes the shape holds in its separator from
    // the start are made by MakeHeldNodes when the separator or a slot is
    // first asked for, not now. Most of a large scene's primitives never
    // are (their meshes are built once for all of them), and their curves
    // were most of what they cost.
    void DeferHeldNodes() { m_bHeldNodesPending = true; }
    // Makes the deferred nodes now; nothing when there are none.
    void ProvideHeldNodes() const
    {
        if (m_bHeldNodesPending)
            const_cast<SgGeometricShape *>(this)->MakeDeferredHeldNodes();
    }
    // Adds the nodes the constructor deferred; called once at most.
    virtual void MakeHeldNodes() {}

public:
    // A node equal to the i-th node that MakeHeldNodes adds (its class and
    // field values, no name), never changed and never in a graph: what a
    // search tests in place of a node not made yet. Null past the last.
    virtual SgNode *DeferredHeldNode(int) const { return nullptr; }

protected:
    // The key under which equal shapes share one result (SgSharedShapes);
    // empty, the default, keeps the result the shape's own. A shape whose
    // result follows from its field values and from what the key reads of
    // the action's state returns FieldsKey() and those readings.
    virtual std::string ResultKey(SgAction *) { return {}; }
    // The key of the unit mesh that stands for the shape at any size, when
    // the shape's mesh is that mesh scaled per axis (its kind and counts,
    // not its sizes, decide it), and the scale; empty, the default, for a
    // shape whose mesh follows its size in any other way. A shape that
    // gives one builds that mesh while IsUnitBuild() holds: its sizes are
    // then taken as those of the unit mesh.
    virtual std::string UnitResultKey(SgAction *, Vec3 &) { return {}; }
    bool IsUnitBuild() const { return m_bUnitBuild; }
    // Whether `scale` may stand between a unit mesh and the shape: every
    // axis finite and within a range that GL's single-precision matrices
    // and normals carry without loss.
    static bool IsUsableScale(const Vec3 &scale);
public:
    // How many field values keys took as text so far (a field of a kind
    // that has no bytes of its own: strings, images, rotations).
    static std::size_t FieldsKeyedAsText();
protected:
    // The class name and the value of every field; empty when a field is
    // driven by another node or holds nodes, whose changes the key misses.
    // The fields named in `sizes` are left out (a unit mesh's key). Numbers
    // and lists of plain values join as their bytes, other fields as text.
    std::string FieldsKey(std::initializer_list<const SgField *> sizes = {});
    // Appends the value of every field of `container` but those in `sizes`
    // to `key`; false, with `key` to be thrown away, when a field's value
    // would miss its changes (as FieldsKey).
    static bool AppendFieldsText(SgFieldMngr &container, std::string &key,
                                 std::initializer_list<const SgField *> sizes = {});
    // Appends a number the result depends on beside the fields (a crease
    // angle in force, a ratio of sizes), named by `what`, as its bytes.
    static void AppendKeyNumber(std::string &key, const char *what, double value);
    // The whole of a procedural DoAction: reuse the result or build a new
    // Result inside a pushed state, then TraverseShapeResult. A build that
    // throws leaves an empty Result and one "Geometry" error diagnostic
    // (platform/SgDiagnostics.h); the action goes on.
    template <class Result, class Build>
    void DoBuildAction(SgAction *action, Build &&build)
    {
        RunBuild(action, +[]() -> SgShape * { return new Result; },
                 [&build](SgShape *result, SgAction *a) { build(static_cast<Result *>(result), a); });
    }

private:
    using MakeResultFn = SgShape *(*)();
    using BuildFn = std::function<void(SgShape *, SgAction *)>;

    void RunBuild(SgAction *action, MakeResultFn make, const BuildFn &build);
    // Builds into `result`; false, with the failure reported once, when the
    // build throws.
    bool BuildResult(SgAction *action, SgShape *result, const BuildFn &build);

    void MakeDeferredHeldNodes();
    // Hangs `separator` under the shape in place of the one it had.
    void AttachSeparator(SgSeparator *separator);
    // Lets go of the result alone.
    void DropResult();

    bool m_bExploded = false;
    bool m_bUnitBuild = false;
    bool m_bHeldNodesPending = false;
    // The result is at size only because a texture applied where it was built.
    bool m_bSizedForTexture = false;
    int m_iActionID = 0;
    SgRef<SgSeparator> m_pSeparator;
    std::unique_ptr<SgBooleanCache> m_pResult;
    // The failure last reported for a build, until a build succeeds: a
    // shape dragged out of nothing fails the same way at every step and is
    // reported once. Held apart: few shapes ever fail, and every shape of a
    // scene of many objects would pay a string's bytes in place.
    std::unique_ptr<std::string> m_pLastBuildError;
};
