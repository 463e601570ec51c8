/*
 * Shared helpers for the shape visitors. It keeps a per-thread face-name base, one-time warnings
 * for shapes that are skipped or have undrawable faces, and the render action's lazily built
 * vertex array. It also fills the table that maps each node class to the visitor that draws it.
 * ReportSkipped and NoteBadFaces each keep their own function-local set of (address, serial)
 * pairs, so each warns at most once for a given node. InitShapeVisitors writes the core entries
 * and then lets the particle visitors add theirs.
 */
#include "engine/render/SgGLShapeDrawing.h"

#include <set>
#include <utility>

#include "engine/core/SgGroup.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgSeparator.h"
#include "engine/engines/SgParametric.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgGenPolyLine.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/geometry/SgPolygon.h"
#include "engine/nodes/geometry/SgScatter.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/geometry/SgWrapper.h"
#include "engine/nodes/groups/SgLOD.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/nodes/properties/SgNormal.h"
#include "engine/nodes/properties/SgNormalBinding.h"
#include "engine/nodes/properties/SgTextureCoordinate2.h"
#include "engine/render/GLVertexArray.h"
#include "engine/render/SgGLFaceSetVisitors.h"
#include "engine/render/SgGLGroupVisitors.h"
#include "engine/render/SgGLLineVisitors.h"
#include "engine/render/SgGLParticleVisitors.h"
#include "engine/render/SgGLPrimitiveVisitors.h"
#include "engine/render/SgGLTextVisitors.h"
#include "platform/SgDiagnostics.h"

namespace glshape {

// Starts at 0, so a face set drawn on its own names its faces from their own numbers. PickText
// sets it to a glyph's first face in the whole text for that glyph's draw and restores it
// afterwards, even when the draw throws.
thread_local int t_faceNameBase = 0;

void ReportSkipped(SgNode *node, const char *why)
{
    // The serial goes into the key with the address, so a new node that reuses a freed node's
    // address still gets its own warning.
    static std::set<std::pair<const SgNode *, unsigned long>> reported;
    // emplace reports false for a pair already in the set, so only the first call for a node goes
    // past here.
    if (!reported.emplace(node, node->GetNodeID()).second)
        return;
    // The space is added only before a non-empty name, giving e.g. "SgCube box not drawn: …" or
    // "SgCube not drawn: …" after the read-place prefix.
    SgDiagWarning("GLRenderAction", "%s%s%s%s not drawn: %s", node->GetReadPlacePrefix().c_str(), node->GetClassName(),
                  node->GetName().empty() ? "" : " ", node->GetName().c_str(), why);
}

void NoteBadFaces(SgNode *node)
{
    static std::set<std::pair<const SgNode *, unsigned long>> noted;
    // Keeps its own set, separate from ReportSkipped's, so one node can get both warnings once
    // each.
    if (!noted.emplace(node, node->GetNodeID()).second)
        return;
    SgDiagWarning("GLRenderAction", "%s%s%s%s: faces that cannot be drawn are left out",
                  node->GetReadPlacePrefix().c_str(), node->GetClassName(), node->GetName().empty() ? "" : " ",
                  node->GetName().c_str());
}

} // namespace glshape

GLVertexArray *SgGLRenderAction::GetVertexArray()
{
    // Created on first request and kept after that, so every later call returns the same builder.
    if (!m_pVertexArray)
        m_pVertexArray.reset(new GLVertexArray(4));
    return m_pVertexArray.get();
}

// Defined in this source, where GLVertexArray's header is included, so the owning pointer can
// destroy a complete type.
void SgGLRenderAction::VertexArrayDeleter::operator()(GLVertexArray *array) const
{
    delete array;
}

// The visitors of every family in one block, each under the class it visits.
void SgGLRenderAction::InitShapeVisitors()
{
    // Every entry is written into the shared static table, so the mapping holds for all render
    // actions.
    VisitorFn *table = s_pfnMethodsMap;
    // The base node class draws nothing; the classes registered below get their own visitors.
    SetVisitor(table, SgNode::ClassID(), VisitNothing);
    SetVisitor(table, SgGroup::ClassID(), SgGLGroupVisitors::VisitGroup);
    SetVisitor(table, SgLOD::ClassID(), SgGLGroupVisitors::VisitLOD);
    SetVisitor(table, SgSeparator::ClassID(), SgGLGroupVisitors::VisitSeparator);
    SetVisitor(table, SgObject::ClassID(), SgGLGroupVisitors::VisitObject);
    // The general geometric-shape visitor; text, Booleans and cubes are given their own visitors
    // below.
    SetVisitor(table, SgGeometricShape::ClassID(), SgGLPrimitiveVisitors::VisitGeometricShape);
    SetVisitor(table, SgBText::ClassID(), SgGLTextVisitors::VisitText);
    SetVisitor(table, SgBoolean::ClassID(), SgGLPrimitiveVisitors::VisitBoolean);
    SetVisitor(table, SgFaceSet::ClassID(), SgGLFaceSetVisitors::VisitFaceSet);
    SetVisitor(table, SgIndexedFaceSet::ClassID(), SgGLFaceSetVisitors::VisitIndexedFaceSet);
    SetVisitor(table, SgPolygon::ClassID(), SgGLFaceSetVisitors::VisitPolygon);
    SetVisitor(table, SgGenPolyLine::ClassID(), SgGLLineVisitors::VisitGenPolyLine);
    SetVisitor(table, SgPointSet::ClassID(), SgGLLineVisitors::VisitPointSet);
    SetVisitor(table, SgIndexedLineSet::ClassID(), SgGLLineVisitors::VisitIndexedLineSet);
    SetVisitor(table, SgCube::ClassID(), SgGLPrimitiveVisitors::VisitCube);
    SetVisitor(table, SgBillboard::ClassID(), SgGLGroupVisitors::VisitBillboard);
    // Nodes that only set state.
    SetVisitor(table, SgCoordinate3::ClassID(), VisitDefault);
    SetVisitor(table, SgNormal::ClassID(), VisitDefault);
    SetVisitor(table, SgNormalBinding::ClassID(), VisitDefault);
    SetVisitor(table, SgFont::ClassID(), VisitDefault);
    SetVisitor(table, SgFormat::ClassID(), VisitDefault);
    SetVisitor(table, SgTextureCoordinate2::ClassID(), VisitDefault);
    SetVisitor(table, SgModifier::ClassID(), VisitDefault);
    SetVisitor(table, SgLayers::ClassID(), VisitDefault);
    SetVisitor(table, SgWrapper::ClassID(), VisitDefault);
    // Parametric objects and scatters go to group visitors, not VisitDefault like the state nodes
    // above.
    SetVisitor(table, SgParametricObject::ClassID(), SgGLGroupVisitors::VisitParametricObject);
    SetVisitor(table, SgScatter::ClassID(), SgGLGroupVisitors::VisitScatter);
    // Particle emitters and the effects that move their particles.
    SgGLParticleVisitors::Install(table);
}
