#include "solids/SgGeomAction.h"

#include <cmath>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/SgBooleanCache.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgGizmoGroup.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgModifierStack.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgState.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/core/SgTField.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/nodes/geometry/SgScatter.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/document/SgDocument.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgProgress.h"
#include "solids/GmBoolean.h"
#include "solids/GmBoxBuilder.h"
#include "solids/GmError.h"
#include "solids/GmGeom.h"
#include "solids/GmValidity.h"
#include "solids/GmBalancedUnion.h"
#include "solids/SgSolvane.h"
#include "utilities/math/NumberText.h"

using namespace solvane;

SG_ACTION_SOURCE(SgGeomAction, "SgGeomAction")

int SgGeomAction::s_nEvaluations = 0;
int SgGeomAction::s_nOperandVisits = 0;
int SgGeomAction::s_nFaceSetConversions = 0;
int SgGeomAction::s_nResultsHandedOver = 0;

// Held by reference, so that no other face set takes its address while the
// action may still find it; a shared mesh is never changed in place (a
// modifier works on a copy of its own).
struct SgGeomAction::SharedMeshSolid {
    SgRef<SgFaceSet> mesh;
    std::unique_ptr<GmGeom> solid;
};

namespace {
// Operation codes of the boolean shape.
enum Operation { kUnion = 0, kIntersection = 1, kDifference = 2, kSubtractFromLast = 3, kCombination = 4 };

SgGeomAction *Self(SgAction *action)
{
    return static_cast<SgGeomAction *>(action);
}

// The solid moved by the state's model matrix (translation in the last
// column).
void TransformByState(SgAction *action, GmGeom &geom)
{
    Mat4 m = GetActionTransform(action);
    const double rows[3][3] = {{m.Get(0, 0), m.Get(0, 1), m.Get(0, 2)},
                               {m.Get(1, 0), m.Get(1, 1), m.Get(1, 2)},
                               {m.Get(2, 0), m.Get(2, 1), m.Get(2, 2)}};
    const Vec3 t(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    bool identity = t.x == 0.0 && t.y == 0.0 && t.z == 0.0;
    for (int r = 0; r < 3 && identity; ++r)
        for (int c = 0; c < 3 && identity; ++c)
            identity = rows[r][c] == (r == c ? 1.0 : 0.0);
    if (identity)
        return;
    const Mat3 linear(rows);
    const double determinant = linear.Determinant();
    if (determinant != 0.0 && std::isfinite(determinant)) {
        geom.transform(linear, &t);
        return;
    }
    // A scale of 0 squashes the solid flat, and one that is not a number
    // leaves no point anywhere: its points are placed where they are drawn,
    // and a boolean then tells it as flat, or refuses it as not finite.
    for (GmNode *n : geom.liveNodes())
        geom.set_position(n, linear * n->position + t);
}

// How the user knows an operand: its own name, else the first name below it.
std::string OperandName(SgNode *operand)
{
    std::vector<SgNode *> todo{operand};
    while (!todo.empty()) {
        SgNode *n = todo.front();
        todo.erase(todo.begin());
        if (!n)
            continue;
        if (!n->GetName().empty())
            return "\"" + n->GetName() + "\"";
        for (int i = 0; i < n->GetNumChildren(); ++i)
            todo.push_back(n->GetChild(i));
    }
    return "";
}

// A point of an operand's own coordinates that is nowhere: told by the
// boolean as its operand's, where the kernel would only say that it cannot
// place the point.
class OperandPointProblem : public GmOperationFailed {
public:
    using GmOperationFailed::GmOperationFailed;
};

void RefuseNonFinitePoints(const Vec3 *points, int count)
{
    for (int i = 0; points && i < count; ++i)
        for (double value : {points[i].x, points[i].y, points[i].z}) {
            const std::string problem = coordinate_problem(value);
            if (!problem.empty())
                throw OperandPointProblem("has a coordinate that " + problem + " (point " + std::to_string(i + 1) +
                                          " of its " + std::to_string(count) + ")");
        }
}

// Throws for a boolean whose operation the file gave and the node could
// not take: evaluated with the value it kept, it would be another
// operation's result.
int OperationOf(SgNode *node)
{
    if (node->GetClassID() == SgBoolean::ClassID()) {
        const std::string &unread = static_cast<SgBoolean *>(node)->GetUnreadOperation();
        if (!unread.empty())
            throw GmOperationFailed(unread);
    }
    auto *field = dynamic_cast<SgFInt *>(node->GetFieldAddressByName("operation"));
    return field ? field->Get(true) : kUnion;
}

// Stores the result (an empty solid node when there is none, so that
// nothing stale is shown and the evaluation does not run again each frame
// while the state holds).
// Where the operands of a boolean stand, in its own frame: the box of each
// operand that has a finite one (a failed operand may have none).
Range<Vec3f> OperandsExtent(SgGeometricShape *shape)
{
    Range<Vec3f> extent = Range<Vec3f>::Empty();
    SgSeparator *children = shape->GetSeparator();
    for (int c = 0; children && c < children->GetChildsCount(); ++c) {
        bool hasBox = false;
        const Range<Vec3f> box = SgBoundingBoxAction::CalcBoundingBox(SgPath(*children->GetChild(c)), &hasBox);
        const Vec3f &lo = box.GetMin(), &hi = box.GetMax();
        bool finite = hasBox && !box.IsEmpty();
        for (int i = 0; i < 3 && finite; ++i)
            finite = std::isfinite(lo[i]) && std::isfinite(hi[i]);
        if (finite)
            extent.Extend(box);
    }
    return extent;
}

void StoreResult(SgGeometricShape *shape, SgAction *action, GmGeom *result, const std::string &failure,
                 const std::string &reason, bool outermost)
{
    auto *solid = new SgSolvane(result);
    solid->SetFailure(failure, reason);
    if (!failure.empty() && outermost)
        solid->SetFailedExtent(OperandsExtent(shape));
    shape->SetResultCache(solid, nullptr);
    if (SgBooleanCache *cache = shape->GetResultCacheObject())
        cache->BuildCacheContext(action->GetState());
}

const SgModifierStack &EmptyStack()
{
    static SgModifierStack empty;
    return empty;
}
}  // namespace

void SgGeomAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgSeparator::ClassID(), VisitDefault);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgTransform::ClassID(), VisitDefault);
    tables.Visit(SgGeometricShape::ClassID(), VisitDefault);
    tables.Visit(SgShapeHints::ClassID(), VisitDefault);
    tables.Visit(SgCoordinate3::ClassID(), VisitDefault);
    tables.Visit(SgFont::ClassID(), VisitDefault);
    tables.Visit(SgFormat::ClassID(), VisitDefault);
    tables.Visit(SgModifier::ClassID(), VisitDefault);
    tables.VisitByName("SgElevation", VisitDefault);
    tables.Visit(SgGizmoGroup::ClassID(), VisitGizmoGroup);
    tables.Visit(SgScatter::ClassID(), VisitScatter);
    tables.Visit(SgBoolean::ClassID(), VisitBoolean);
    tables.Visit(SgSolvane::ClassID(), VisitSolvane);
    tables.Visit(SgCube::ClassID(), VisitCube);
    tables.Visit(SgFaceSet::ClassID(), VisitFaceSet);
    tables.Visit(SgIndexedFaceSet::ClassID(), VisitIndexedFaceSet);

    tables.EnableShapeBuildElements();
}

SgGeomAction::SgGeomAction()
{
    InitState();
}

SgGeomAction::~SgGeomAction()
{
    SetResult(nullptr);
}

void SgGeomAction::ClearCollected()
{
    // The result is one of the collected solids while collecting.
    for (GmGeom *g : m_collected)
        if (g != m_pResult)
            delete g;
    m_collected.clear();
}

void SgGeomAction::SetResult(GmGeom *geom)
{
    if (!geom) {
        m_bCollect = false;
        ClearCollected();
        delete m_pResult;
        m_pResult = nullptr;
        return;
    }
    if (m_bCollect)
        m_collected.push_back(geom);
    else if (m_pResult && m_pResult != geom)
        delete m_pResult;
    m_pResult = geom;
}

GmGeom *SgGeomAction::TakeResult()
{
    GmGeom *g = m_pResult;
    m_pResult = nullptr;
    if (m_bCollect)
        m_collected.erase(std::remove(m_collected.begin(), m_collected.end(), g), m_collected.end());
    return g;
}

void SgGeomAction::AcceptGeometry(bool enabled, GmGeom *geom, bool applyShapeType)
{
    std::unique_ptr<GmGeom> owned(geom);
    if (!enabled || !geom) {
        SetResult(nullptr);
        return;
    }
    if (applyShapeType) {
        const int *type = ShapeTypeElement::Get(GetState());
        const int t = type ? *type : 0;
        if (t == 0 || t == 1 || t == 3 || t == 4)
            geom->build_solids(1);
    }
    TransformByState(this, *geom);
    SetResult(owned.release());
}

void SgGeomAction::VisitSolvane(SgAction *action, SgNode *node)
{
    // Always a copy: the node keeps its solid whoever takes the result.
    GmGeom *copy = SgSolvane::ConvertToGeom(static_cast<SgSolvane *>(node), action->GetState());
    Self(action)->AcceptGeometry(true, copy, true);
}

void SgGeomAction::VisitCube(SgAction *action, SgNode *node)
{
    auto *cube = static_cast<SgCube *>(node);
    const double b = SgSolvane::kWorkingBox;
    const Vec3 half = cube->HalfSizes();
    GmBox span;
    span.extend(-half);
    span.extend(half);
    GmGeom *box = makeBox(2 * half.x, 2 * half.y, 2 * half.z, GmBox{{-b, -b, -b}, {b, b, b}}, GmGeom::ToleranceFor(span));
    Self(action)->AcceptGeometry(true, box, true);
}

void SgGeomAction::VisitFaceSet(SgAction *action, SgNode *node)
{
    SgGeomAction *self = Self(action);
    auto *faceSet = static_cast<SgFaceSet *>(node);
    SgModifierStack stack = ModifierStackElement::Get(action->GetState());
    SgShape *processed = stack.Process(action, faceSet);
    if (self->m_bShapeResult) {
        self->m_pShapeResult = processed;
        return;
    }
    GmGeom *geom = nullptr;
    const bool madeByModifiers =
        processed && processed != faceSet && processed->GetClassID() == SgSolvane::ClassID();
    if (!madeByModifiers)
        RefuseNonFinitePoints(faceSet->GetDeformedPoints(), faceSet->GetVertexCount());
    if (madeByModifiers)
        geom = SgSolvane::ConvertToGeom(processed, action->GetState());
    else if (self->m_bCopyOperands)
        geom = self->OperandOfFaceSet(faceSet);
    else
        geom = SgSolvane::ConvertToGeom(faceSet, 0, false);
    self->AcceptGeometry(true, geom, true);
}

// Five like cones in a union are five instances of one shared mesh, and
// their cap faces were merged five times over (the most of the work of such
// a boolean). A solid the merge made at least four times smaller than its
// mesh is kept and copied for each use, the first included, so that every
// use gets the same solid; a larger one would cost more memory than it
// saves time, and is made again.
GmGeom *SgGeomAction::OperandOfFaceSet(SgFaceSet *faceSet)
{
    const bool shared = faceSet->IsShared();
    if (shared) {
        for (const SharedMeshSolid &kept : m_sharedMeshSolids)
            if (kept.mesh.get() == faceSet)
                return new GmGeom(*kept.solid);
    }
    ++s_nFaceSetConversions;
    std::unique_ptr<GmGeom> made(SgSolvane::ConvertToGeom(faceSet, 0, true));
    if (!made || !shared || size_t(made->faceCount()) * 4 > faceSet->m_loopCount.GetValues().size())
        return made.release();
    m_sharedMeshSolids.push_back({SgRef<SgFaceSet>(faceSet), std::move(made)});
    return new GmGeom(*m_sharedMeshSolids.back().solid);
}

void SgGeomAction::VisitIndexedFaceSet(SgAction *action, SgNode *node)
{
    auto *mesh = static_cast<SgIndexedFaceSet *>(node);
    const int tag = SgSolvane::NextIndexedFaceSetTagBase() + 1;
    SgVecField<Vec3, 7> *coords = mesh->GetCoordinates(action->GetState(), true);
    const int count = coords ? coords->GetCount() : 0;
    RefuseNonFinitePoints(count ? coords->GetValues().data() : nullptr, count);
    GmGeom *geom = SgSolvane::ConvertToGeom(mesh, count, count ? coords->GetValues().data() : nullptr, tag);
    Self(action)->AcceptGeometry(true, geom, mesh->m_solid.Get(true) != 0);
}

void SgGeomAction::VisitGizmoGroup(SgAction *action, SgNode *node)
{
    auto *group = static_cast<SgGroup *>(node);
    for (int i = 0; i < group->GetOwnChildCount() && !action->m_nTerminate; ++i) {
        SgNode *child = group->GetChild(i);
        if (child && child->AffectsState())
            action->Traverse(child);
    }
}

void SgGeomAction::VisitScatter(SgAction *action, SgNode *node)
{
    Self(action)->m_bCollect = true;
    VisitDefault(action, node);
}

namespace {

// How a caller knows the run of the solids `first` to `last` of a union, for
// a refusal to name the sides that met.
using RunNamer = std::function<std::string(int first, int last)>;

std::unique_ptr<GmGeom> UniteRuns(std::vector<std::unique_ptr<GmGeom>> &solids, const RunNamer *name)
{
    const size_t m = solids.size();
    size_t p = 1;
    while (p < m)
        p *= 2;
    std::unique_ptr<GmGeom> target(SgSolvane::NewGeom());
    if (!target)
        return nullptr;
    struct Rec {
        std::vector<std::unique_ptr<GmGeom>> &solids;
        const RunNamer *name;
        void fill(GmGeom &into, size_t s, size_t w) const
        {
            if (s >= solids.size())
                return;
            if (w == 1) {
                if (into.faceCount() == 0)
                    into.takeOver(std::move(*solids[s]));
                else
                    into.unite(solids[s].get());
                return;
            }
            std::unique_ptr<GmGeom> a(SgSolvane::NewGeom()), b(SgSolvane::NewGeom());
            fill(*a, s, w / 2);
            fill(*b, s + w / 2, w / 2);
            for (GmGeom *half : {a.get(), b.get()}) {
                if (half->faceCount() == 0)
                    continue;
                if (into.faceCount() == 0) {
                    into.takeOver(std::move(*half));
                    continue;
                }
                // Only the later half is ever united into the earlier.
                try {
                    into.unite(half);
                } catch (const GmOperandRefused &refused) {
                    if (!name)
                        throw;
                    const int last = int(std::min(s + w, solids.size())) - 1;
                    const std::string earlier = (*name)(int(s), int(s + w / 2) - 1),
                                      later = (*name)(int(s + w / 2), last);
                    throw GmOperationFailed(
                        refused.Within("uniting " + earlier + " with " + later, earlier, later));
                }
            }
            into.mergeSolids();
        }
    } rec{solids, name};
    if (m > 0)
        rec.fill(*target, 0, p);
    return target;
}

} // namespace

std::unique_ptr<GmGeom> SgGeomAction::UnionAll(std::vector<std::unique_ptr<GmGeom>> &solids)
{
    return UniteRuns(solids, nullptr);
}

namespace {

// The operands of one boolean as they are combined. Each is combined into
// the running result and let go as soon as it is made: no more than two
// solids are held at a time (every operand only for subtract-from-last,
// which needs the last). A union goes into a balanced tree instead, which
// holds a solid per level.
//
// An operand that bounds no volume is left out of a union, a combination and
// whatever is subtracted; an intersection with it, and a difference taken
// from it, are empty.
struct GeomBooleanOperands {
    explicit GeomBooleanOperands(int op) : operation(op)
    {
        unionTree.SetRunName([this](int first, int last) { return RunName(first, last, "the union"); });
    }

    // `place` is the operand's place among the boolean's children, `title`
    // how the user knows it.
    void Add(std::unique_ptr<GmGeom> solid, int place, std::string title)
    {
        ++seen;
        operands.push_back(std::move(solid));
        places.push_back(place);
        titles.push_back(std::move(title));
        if (operation != kSubtractFromLast)
            Drain();
    }

    // An operand that bounds no volume: true when it empties the result
    // (the operands after it change nothing then). What it does to a
    // subtraction from the last is known only when the last is.
    bool AddVoid()
    {
        const bool first = seen++ == 0;
        if (operation == kIntersection || (operation == kDifference && first))
            emptied = true;
        else if (operation == kSubtractFromLast) {
            operands.push_back(nullptr);
            places.push_back(-1);
            titles.emplace_back();
        }
        return emptied;
    }

    // The solids added `first` to `last` (counted as Add took them): one
    // operand is told by its title, several by their places and `what`
    // they made ("the union", "the result").
    std::string RunName(int first, int last, const char *what) const
    {
        if (first == last)
            return titles[size_t(first)];
        return std::string(what) + " of operands " + std::to_string(places[size_t(first)] + 1) + " to " +
               std::to_string(places[size_t(last)] + 1);
    }

    // What combining `a` with `b` is called, for a refusal of it.
    std::string Step(const std::string &a, const std::string &b) const
    {
        switch (operation) {
        case kIntersection:
            return "intersecting " + a + " with " + b;
        case kDifference:
            return "subtracting " + b + " from " + a;
        case kCombination:
            return "combining " + a + " with " + b;
        default:
            return "uniting " + a + " with " + b;
        }
    }

    void Drain()
    {
        for (std::unique_ptr<GmGeom> &s : operands) {
            const int at = drained++;
            if (operation == kUnion) {
                unionTree.Add(std::move(s), at);
                continue;
            }
            if (!running) {
                running = std::move(s);
                continue;
            }
            try {
                switch (operation) {
                case kSubtractFromLast:
                    running->unite(s.get());
                    running->mergeSolids();
                    break;
                case kIntersection:
                    running->intersect(s.get());
                    break;
                case kDifference:
                    running->subtract(s.get());
                    break;
                case kCombination:
                    running->combine(s.get());
                    break;
                default:
                    break;
                }
            } catch (const GmOperandRefused &refused) {
                const std::string a = RunName(0, at - 1, "the result"), b = RunName(at, at, "");
                throw GmOperationFailed(refused.Within(Step(a, b), a, b));
            }
        }
        operands.clear();
    }

    // Subtract from the last counts only the operands that yield a solid:
    // the last of them minus the union of the others.
    std::unique_ptr<GmGeom> Finish()
    {
        if (operation == kSubtractFromLast) {
            emptied = !operands.empty() && !operands.back();
            size_t kept = 0;
            for (size_t i = 0; i < operands.size(); ++i) {
                if (!operands[i])
                    continue;
                if (kept != i) {
                    operands[kept] = std::move(operands[i]);
                    places[kept] = places[i];
                    titles[kept] = std::move(titles[i]);
                }
                ++kept;
            }
            operands.resize(kept);
            places.resize(kept);
            titles.resize(kept);
        }
        if (emptied) {
            Clear();
            return std::unique_ptr<GmGeom>(SgSolvane::NewGeom());
        }
        if (operation == kSubtractFromLast && operands.size() >= 2) {
            const int lastAt = int(operands.size()) - 1;
            std::unique_ptr<GmGeom> last = std::move(operands.back());
            operands.pop_back();
            const RunNamer name = [this](int first, int end) { return RunName(first, end, "the union"); };
            std::unique_ptr<GmGeom> others = UniteRuns(operands, &name);
            operands.clear();
            if (others) {
                try {
                    last->subtract(others.get());
                } catch (const GmOperandRefused &refused) {
                    const std::string a = titles[size_t(lastAt)], b = name(0, lastAt - 1);
                    throw GmOperationFailed(refused.Within("subtracting " + b + " from " + a, a, b));
                }
            }
            return last;
        }
        Drain();
        if (operation == kUnion)
            running = unionTree.Finish();
        return std::move(running);
    }

    void Clear()
    {
        operands.clear();
        unionTree.Clear();
        running.reset();
    }

    const int operation;
    std::vector<std::unique_ptr<GmGeom>> operands;
    // The place among the boolean's children and the title of each solid
    // added, for a refusal to name them (kept past Drain).
    std::vector<int> places;
    std::vector<std::string> titles;
    std::unique_ptr<GmGeom> running;
    GmBalancedUnion unionTree;
    // Operands that yielded a solid so far, with or without volume.
    int seen = 0;
    // Solids added that Drain has combined.
    int drained = 0;
    // An operand without volume left nothing of the result.
    bool emptied = false;
};

// An operand whose largest side is below this many of the tolerance it
// can be cut with is lost in the cut: its points merge into a few.
constexpr double kTooSmallInTolerances = 16.0;

double LargestSide(const GmBox &box)
{
    if (box.empty())
        return 0.0;
    return std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
}

// How the user knows a boolean: its class and its name.
std::string BooleanName(SgNode *node)
{
    return std::string(node->GetClassName()) + (node->GetName().empty() ? "" : " ") + node->GetName();
}

// How the user knows an operand: its place among the boolean's children and
// its name.
std::string OperandTitle(int index, SgNode *operand)
{
    const std::string name = OperandName(operand);
    return "operand " + std::to_string(index + 1) + (name.empty() ? "" : " ") + name;
}

} // namespace

// What holds a nested boolean that nothing else holds while it is visited:
// its one parent, and the parent's traversal of it.
constexpr int kHeldByItsPlace = 2;

void SgGeomAction::VisitBoolean(SgAction *action, SgNode *node)
{
    SgGeomAction *self = Self(action);
    auto *shape = static_cast<SgGeometricShape *>(node);
    SgState *state = action->GetState();
    const bool isOperand = self->m_bCopyOperands;

    SgBooleanCache *cache = shape->GetResultCacheObject();
    const bool holds = cache && (cache->IsValid() || cache->CompareContext(state));
    const int engine = shape->GetActionID();
    if (!holds && engine != 0 && engine != SgGeomAction::ClassID()) {
        // Another engine evaluates this boolean; the action made for it is
        // released once applied.
        std::unique_ptr<SgAction, void (*)(SgAction *)> other(SgAction::Create(engine), &SgAction::Destroy);
        if (other)
            other->Apply(node);
        else
            SgDiagWarning("Solvane", "boolean: no action of id %d to evaluate it", engine);
    } else if (!holds) {
        self->EvaluateOperands(shape);
    }

    SgShape *q = shape->GetResultCache();
    if (!q)
        return;
    if (q->GetClassID() != SgSolvane::ClassID()) {
        action->Traverse(q);
        return;
    }
    SgModifierStack stack = ModifierStackElement::Get(state);
    SgShape *processed = stack.Process(action, q);
    auto *solid = processed && processed->GetClassID() == SgSolvane::ClassID() ? static_cast<SgSolvane *>(processed)
                                                                               : static_cast<SgSolvane *>(q);
    // A nested boolean that failed leaves its place empty: taken for an
    // operand without volume, it would be dropped and the outer boolean
    // handed out without it as if that were its result.
    if (isOperand && solid->HasFailed() && self->m_operandFailure.empty())
        self->m_operandFailure = solid->GetFailureReason();
    if (isOperand && solid->GetGeom() && solid == q && !solid->HasFailed() && node->GetFatherList().size() <= 1 &&
        node->GetRefCount() <= kHeldByItsPlace && solid->GetRefCount() <= 1) {
        // A boolean that nothing holds but its place among this one's
        // operands hands its solid over and lets its cache go: kept, every
        // step of a chain of booleans would hold a solid about the size of
        // the result (the memory growing with the square of the chain), and
        // each would be copied whole to be handed on. It is evaluated again
        // only when something asks for it by itself. One used twice, or held
        // by whoever made it, hands out a copy and keeps its own.
        std::unique_ptr<GmGeom> taken(solid->ReleaseGeom());
        shape->ClearResultCache();
        ++s_nResultsHandedOver;
        TransformByState(action, *taken);
        self->SetResult(taken.release());
    } else if (isOperand && solid->GetGeom()) {
        std::unique_ptr<GmGeom> copy(new GmGeom(*solid->GetGeom()));
        TransformByState(action, *copy);
        self->SetResult(copy.release());
    } else if (isOperand && !solid->HasFailed()) {
        // A boolean whose operands all bound no volume has no solid at all:
        // it stands as an empty operand (a difference taken from it is
        // empty), never as no operand (the next one would be taken from).
        self->SetResult(SgSolvane::NewGeom());
    }
}

void SgGeomAction::EvaluateOperands(SgNode *node)
{
    auto *shape = static_cast<SgGeometricShape *>(node);
    SgState *state = GetState();
    // Only the outermost boolean speaks: nested ones are its steps.
    const bool isOperand = m_bCopyOperands;
    ++s_nEvaluations;
    // The document's own setting; a node of no document keeps the caller's.
    SgDocument *document = node->GetDocument();
    std::optional<GmValidationScope> validation;
    if (document)
        validation.emplace(document->GetValidateSolids());
    std::optional<GeomBooleanOperands> combined;
    std::unique_ptr<GmGeom> result;
    std::string failure, reason;
    PushState();
    try {
        const int operation = OperationOf(node);
        TransformElementReset(state, node);
        SgModifierStack empty = EmptyStack();
        ModifierStackElement::Reset(state, node, empty);
        SgSeparator *children = shape->GetSeparator();
        const int n = children ? children->GetChildsCount() : 0;
        std::optional<SgWorkProgress> progress;
        if (!isOperand && n >= kProgressFromOperands)
            progress.emplace("Combining solids", uint64_t(n));
        // Operands without volume are told once it is known what they do;
        // for a subtraction from the last, when the last is known.
        struct VoidOperand {
            int index;
            std::string title;
            std::string defect;
        };
        const char *const emptiedWhat =
            operation == kIntersection ? "the intersection" : "the difference taken from it";
        std::set<int> told;
        auto tell = [&](const VoidOperand &v, bool emptying) {
            if (!told.insert(v.index).second)
                return;
            if (emptying)
                SgDiagWarning("Solvane", "%s: %s %s (it bounds no volume), so %s is empty", BooleanName(node).c_str(),
                              v.title.c_str(), v.defect.c_str(), emptiedWhat);
            else
                SgDiagWarning("Solvane", "%s: %s %s (it bounds no volume) and is left out", BooleanName(node).c_str(),
                              v.title.c_str(), v.defect.c_str());
        };
        // An operand too small for the tolerance it can be cut with (that of
        // its own size, no finer than the doubles of where it stands tell
        // apart) would lose its shape in the cut: the boolean fails naming it,
        // never goes on without it.
        combined.emplace(operation);
        std::vector<VoidOperand> voids;
        for (int c = 0; c < n; ++c) {
            if (progress)
                progress->Step(uint64_t(c));
            SgNode *operand = children->GetChild(c);
            std::unique_ptr<GmGeom> s;
            try {
                s = MakeOperandSolid(operand, OperandTitle(c, operand));
            } catch (const OperandPointProblem &problem) {
                throw GmOperationFailed(OperandTitle(c, operand) + " " + problem.what());
            }
            if (!m_operandFailure.empty()) {
                const std::string why = std::move(m_operandFailure);
                m_operandFailure.clear();
                throw GmOperationFailed(OperandTitle(c, operand) + " is a boolean that could not be evaluated: " + why);
            }
            if (!s)
                continue;
            // A point that is nowhere would be taken for a flat operand, and
            // a result drawn without it. A boolean's result checked whole
            // as it was made (a solid of volume, so closed and finite) is
            // not walked again.
            const GmCheckedMeasures *checked = s->certified();
            const bool sound = checked && checked->volume > 0.0;
            const std::string misplaced = sound ? std::string() : coordinate_problem(*s);
            if (!misplaced.empty())
                throw GmOperationFailed(OperandTitle(c, operand) + " has a coordinate that " + misplaced);
            if (const char *flat = sound ? nullptr : operand_defect(*s)) {
                const bool emptying = combined->AddVoid();
                voids.push_back({c, OperandTitle(c, operand), flat});
                if (operation != kSubtractFromLast)
                    tell(voids.back(), emptying);
                if (emptying)
                    break;
                continue;
            }
            const GmBox &box = s->get_bbox();
            const double side = LargestSide(box), tolerance = GmGeom::ToleranceFor(box);
            if (side < kTooSmallInTolerances * tolerance)
                throw GmOperationFailed(OperandTitle(c, operand) + " is too small for the boolean (" +
                                        FormatNumber(side) + " across where its coordinates can be told apart to " +
                                        FormatNumber(tolerance) + ")");
            combined->Add(std::move(s), c, OperandTitle(c, operand));
        }
        result = combined->Finish();
        if (operation == kSubtractFromLast)
            for (size_t v = 0; v < voids.size(); ++v)
                tell(voids[v], combined->emptied && v + 1 == voids.size());
    } catch (const std::exception &error) {
        if (combined)
            combined->Clear();
        result.reset();
        SetResult(nullptr);
        m_operandFailure.clear();
        reason = error.what();
        failure = BooleanName(node) + ": the boolean could not be evaluated: " + reason;
        // A nested boolean's failure is told by the outermost one, whose
        // reason holds it.
        if (!isOperand)
            SgDiagError("Solvane", "%s", failure.c_str());
    }
    // Fewer than two operands: the one there is (or nothing) is the
    // result, never the result of an earlier evaluation. Recorded inside
    // the pushed state, so the context holds what the operands read.
    StoreResult(shape, this, result.release(), failure, reason, !isOperand);
    PopState();
}

std::unique_ptr<GmGeom> SgGeomAction::MakeOperandSolid(SgNode *operand, const std::string &title)
{
    const bool savedCopy = m_bCopyOperands, savedCollect = m_bCollect;
    SetResult(nullptr);
    m_bCopyOperands = true;
    ++s_nOperandVisits;
    Traverse(operand);
    m_bCopyOperands = false;
    std::unique_ptr<GmGeom> s;
    if (m_bCollect) {
        // Owned from here, so that a failing union frees them too.
        std::vector<std::unique_ptr<GmGeom>> collected;
        for (GmGeom *g : m_collected)
            collected.emplace_back(g);
        m_collected.clear();
        m_pResult = nullptr;
        m_bCollect = false;
        const RunNamer copies = [&title](int first, int last) {
            if (first == last)
                return "copy " + std::to_string(first + 1) + " of " + title;
            return "the union of copies " + std::to_string(first + 1) + " to " + std::to_string(last + 1) + " of " +
                   title;
        };
        s = UniteRuns(collected, &copies);
    } else {
        s.reset(TakeResult());
    }
    m_bCopyOperands = savedCopy;
    m_bCollect = savedCollect;
    return s;
}

GmGeom *SgGeomAction::EvaluateBoolean(SgNode *boolean)
{
    if (!boolean || !boolean->IsGeometricShape())
        return nullptr;
    SgGeomAction action;
    action.Apply(boolean);
    auto *shape = static_cast<SgGeometricShape *>(boolean);
    SgShape *q = shape->GetResultCache();
    return q && q->GetClassID() == SgSolvane::ClassID() ? static_cast<SgSolvane *>(q)->GetGeom() : nullptr;
}

namespace {

// Whether a boolean stands anywhere below `root`, each shared node looked at once.
bool HoldsABoolean(SgNode *root)
{
    std::vector<SgNode *> todo{root};
    // Only a node that several groups hold (or one group twice) can be met
    // again: a node of one father is met once for each time its father is.
    // Most of a large scene's nodes have one, and a record of each would
    // cost an allocation.
    std::unordered_set<SgNode *> seen;
    while (!todo.empty()) {
        SgNode *node = todo.back();
        todo.pop_back();
        if (!node)
            continue;
        const bool once = node != root && node->GetFatherList().size() == 1;
        if (!once && !seen.insert(node).second)
            continue;
        if (node->GetClassID() == SgBoolean::ClassID())
            return true;
        for (int i = 0; i < node->GetNumChildren(); ++i)
            todo.push_back(node->GetChild(i));
    }
    return false;
}

} // namespace

std::vector<SgGeomAction::FailedBoolean> SgGeomAction::FindFailedBooleans(SgNode *root)
{
    std::vector<FailedBoolean> failed;
    if (!root)
        return failed;
    // Bounding the scene evaluates every boolean it draws, in the state it
    // is drawn in. A scene without one is spared that pass: it walks every
    // use of a shared node, and a scene that shares many (which a save
    // writes once each) would meet the bound on one pass's visits.
    if (!HoldsABoolean(root))
        return failed;
    SgBoundingBoxAction bounds;
    bounds.Apply(root);
    struct Step {
        SgNode *node;
        std::string path;
    };
    std::vector<Step> todo{{root, std::string()}};
    std::unordered_set<SgNode *> seen;
    while (!todo.empty()) {
        Step step = std::move(todo.back());
        todo.pop_back();
        if (!step.node || !seen.insert(step.node).second)
            continue;
        if (step.node->GetClassID() == SgBoolean::ClassID()) {
            // Its operands' failures are its own: nothing inside is told apart.
            SgShape *result = static_cast<SgGeometricShape *>(step.node)->GetResultCache();
            const std::string &unread = static_cast<SgBoolean *>(step.node)->GetUnreadOperation();
            const std::string &name = step.node->GetName();
            const std::string where = name.empty() ? step.path : "\"" + name + "\"";
            // An engine other than the solid one builds nothing for it, and says no more.
            const bool failedSolid = result && result->GetClassID() == SgSolvane::ClassID() &&
                                     static_cast<SgSolvane *>(result)->HasFailed();
            if (!unread.empty() && !failedSolid) {
                failed.push_back({where, unread});
                continue;
            }
            if (result && result->GetClassID() == SgSolvane::ClassID() && static_cast<SgSolvane *>(result)->HasFailed()) {
                failed.push_back({where, static_cast<SgSolvane *>(result)->GetFailureReason()});
            }
            continue;
        }
        // Children pushed last first, so that they are met in scene order.
        for (int i = step.node->GetNumChildren() - 1; i >= 0; --i) {
            SgNode *child = step.node->GetChild(i);
            if (!child)
                continue;
            todo.push_back({child, (step.path.empty() ? "" : step.path + " / ") +
                                       Vrml1Format::KeywordForContainer(child) + " " + std::to_string(i + 1)});
        }
    }
    return failed;
}
