#pragma once
// The creation handler that lets the primitive creation tool stretch a
// measure tape (Annotations::OnCreateCompoundTool).
#include "engine/core/SgRef.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/tools/GenericCreateHandler.h"
#include "facade/DrevonExport.h"

namespace drevon {

class Annotations;
class Workspace;

// Drives a measure tape from the creation tool's points: the first click
// places the first tip, the drag the second. The tips cannot be picked
// while the tape is stretched, so that the drag does not snap to them.
class DREVON_API MeasureTapeToolHandler : public GenericCreateHandler {
public:
    // The annotations make the tape; the workspace's document gives its layer.
    MeasureTapeToolHandler(const int *parameters, Annotations *annotations, const Workspace *workspace)
        : GenericCreateHandler(parameters), m_pAnnotations(annotations), m_pWorkspace(workspace)
    {
    }
    // The first tip follows the first point; the second the current point
    // once its coordinates are numbers.
    void Update() override;
    // Builds the tape; its tips unselectable until the creation finishes.
    SgObject *Create() override;
    // The tips selectable again; the tape's parts on the current layer.
    void CleanUp() override;

    SgObject *GetTip(int i) const { return i == 0 || i == 1 ? m_objects[i].get() : nullptr; }
    SgObject *GetTape() const { return m_tape.get(); }

private:
    Annotations *m_pAnnotations;
    const Workspace *m_pWorkspace;
    SgRef<SgObject> m_tape;
    SgRef<SgObject> m_objects[4];
    SgRef<SgTransform> m_transforms[2];
};

} // namespace drevon
