#pragma once
// The extrusion family's base: a procedural shape that sweeps a profile
// curve along a spine curve. The curves are nodes under the shape's
// internal separator, named by five slots (profile, spine, scale curve,
// end profile, second scale curve); the fields fill the mesh builder's
// parameter record on every build. The builder itself, extrude(), is
// shared with the other nodes that sweep sections.
#include <memory>
#include <string>
#include "engine/core/SgRef.h"
#include "engine/core/SgTField.h"
#include "engine/nodes/geometry/ExtrudeParams.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/core/NodaraExport.h"

class GenericPolyline;
class SgFaceSet;

class NODARA_API SgExtrude : public SgGeometricShape {
    SG_CLASS_HEADER(SgExtrude, SgFieldMngr)

    enum Slot : int {
        kProfileSlot = 0,
        kSpineSlot = 1,
        kScaleSlot = 2,
        kEndProfileSlot = 3,
        kScale2Slot = 4,
        kSlotCount = 5,
    };

    // The index of the user attribute "LoftCurve"; -1 until registered.
    static int s_iLoftCurveAttribute;
    // The report manager's package of extrusions; -1 until start-up registers it.
    static int s_iReportPackage;
    static void RegisterReportPackage();
    // Registers "LoftCurve" (a string attribute) with the attribute manager;
    // idempotent. Returns its index.
    static int RegisterLoftCurveAttribute();

    // Appends the sweep of `profile` along `path` to the face set: see
    // ExtrudeBuilder. `twist` is the total turn about the path in radians,
    // `creaseAngle` the smoothing threshold in degrees, `segments` the
    // sampling of the end profile. `pathMode` 0 lets the path's IsCurved()
    // choose between a smooth and a cornered sweep, 1 is cornered, any other
    // value smooth.
    static void extrude(SgFaceSet *faceSet, ExtrudeParams *params, GenericPolyline *profile, GenericPolyline *path,
                        GenericPolyline *scale, GenericPolyline *scale2, double twist, double creaseAngle,
                        int segments, GenericPolyline *endProfile, int pathMode);

    // A count below `minimum` is taken as `minimum`, one above kMaxCount as
    // kMaxCount, each with a "Geometry" diagnostic naming the node and field.
    static int ClampedCount(const SgNode *node, const char *field, int value, int minimum);
    static constexpr int kMaxCount = 400;

    SgExtrude();

    void DoAction(SgAction *action) override;
    // Replaces the curve of a slot (0 .. 4). The curve the slot held leaves
    // the separator unless another slot still names it; with `add` the new
    // one joins it: the profile first, slots 1 to 3 after the curve of the
    // slot before, the last slot at the end.
    void SetPolyline(SgGenPolyLine *curve, int slot, bool add) override;
    // The same for a curve or an offset node (whose result curve the slot
    // then gives); false, with nothing changed, for any other node.
    bool SetProfileNode(SgNode *node, int slot, bool add);
    // The slot's curve; for an offset node its result curve, null until
    // the offset has been built.
    SgGenPolyLine *GetPolyline(int slot) override;
    // Reloads the slots from the separator first when the profile slot is
    // empty (a node read from a file holds its curves only as children).
    virtual SgGenPolyLine *GetProfile();
    // The build: fills `faceSet` from the curves and fields in the state
    // the action stands in. The face set starts empty.
    virtual void DoExtrude(SgFaceSet *faceSet, SgAction *action);

    SgGenPolyLine *GetSpine() { return GetPolyline(kSpineSlot); }
    SgGenPolyLine *GetEndProfile() { return GetPolyline(kEndProfileSlot); }
    // The scale curve as stored (no offset resolution).
    SgGenPolyLine *GetScale() const;
    // Slot i names the i-th child of the separator again; the separator is
    // left as it is, and slots past its children keep their curves.
    void Update();
    // The node a slot holds (a curve or an offset); null when empty.
    SgNode *GetSlotNode(int slot) const;

    // The record the builds start from. Builds work on a copy, so the
    // surface ids and ring lists they produce do not pile up from one
    // build to the next. Setting it sends no change notice. A node keeps a
    // record of its own only while it differs from the standard one, which
    // all the others read.
    void SetParams(const ExtrudeParams &params);
    const ExtrudeParams &GetParams() const { return m_pParams ? *m_pParams : StandardParams(); }

    SgFInt m_segments;
    SgFFloat m_twistAngle;
    SgFInt m_cap0;
    SgFInt m_cap1;
    SgFInt m_textureMapType;
    SgFInt m_rotateType;
    SgFInt m_crossSection;
    SgFInt m_mainPart;
    SgFInt m_capping;
    SgFInt m_crossSectionType;
    SgFInt m_autoTriangulation;

protected:
    ~SgExtrude() override;
    // Stores a node in a slot, as SetPolyline does for curves.
    void SetSlotNode(SgNode *node, int slot, bool add);
    // The crease angle in force, marked as read so the result depends on it.
    static double CreaseAngle(SgAction *action);
    // Stores a value without a change notice or an undo record: for
    // constructors that change an inherited default, and for values a
    // build keeps in step with what it used.
    template <class Field, class Value>
    static void SetQuietly(Field &field, const Value &value)
    {
        field.SetValuePtr(&value, -1, false, true);
    }
    // Makes a curve that the node owns: no undo records, built in a slot.
    void InstallCurve(SgGenPolyLine *curve, int slot);
    // A node equal to the one MakeHeldNodes puts in `slot` (the same class
    // and field values), never changed and never in a graph, which keys
    // read while the shape's own curves are not made; null where the shape
    // makes none.
    virtual SgNode *DeferredSlotNode(int) const { return nullptr; }
    // A new node of the class, made on the first call and kept for the life
    // of the process: the stand-in a DeferredSlotNode returns.
    template <class Node>
    static SgNode *StandardNode()
    {
        static Node *const s_node = [] {
            auto *node = new Node;
            node->AddRef();
            return node;
        }();
        return s_node;
    }

public:
    // The deferred slot nodes in slot order.
    SgNode *DeferredHeldNode(int i) const override;

protected:
    // The shared-result key of a primitive that makes its own profile (of
    // class `profileClass`) from its fields and has no other curve but the
    // one its constructor installed in `ownSlot` (-1: none), whose fields
    // join the key, and the one of `madeSlot` (-1: none), which the build
    // makes from the fields as it makes the profile: its fields (those in
    // `sizes` left out), the own curve's fields and the crease angle in
    // force. Empty for any other make-up.
    std::string PrimitiveResultKey(SgAction *action, int profileClass,
                                   std::initializer_list<const SgField *> sizes = {}, int ownSlot = -1,
                                   int madeSlot = -1);
    // The same for the unit mesh of a primitive whose sizes are `sizes`:
    // empty too when "textureMapType" 2 stretches its coordinates by a
    // ratio of its sizes that `uniform` false lets the scale change.
    std::string UnitPrimitiveKey(SgAction *action, int profileClass, std::initializer_list<const SgField *> sizes,
                                 bool uniform, int ownSlot = -1, int madeSlot = -1);
    // `key` for a unit mesh that also depends on a ratio of the shape's
    // sizes which its scale does not carry (a torus's tube to its ring);
    // empty stays empty.
    static std::string WithSizeRatio(std::string key, double ratio);
    // The sweep of DoExtrude from `params` in place of the node's record
    // (what a build lends it: a spine of its own, a cap function).
    void Sweep(SgFaceSet *faceSet, SgAction *action, const ExtrudeParams &params);
    // The record a node starts from.
    static const ExtrudeParams &StandardParams();

private:
    std::unique_ptr<ExtrudeParams> m_pParams;
    SgRef<SgNode> m_slots[kSlotCount];
};
