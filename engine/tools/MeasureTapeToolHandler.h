#pragma once
// The creation handler that lets the primitive creation tool stretch a
// measure tape: whoever starts the tool says how the tape is made.
#include <functional>

#include "engine/core/SgRef.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/tools/GenericCreateHandler.h"
#include "engine/core/NodaraExport.h"

class SgDocument;

// Drives a measure tape from the creation tool's points: the first click
// places the first tip, the drag the second. The tips cannot be picked
// while the tape is stretched, so that the drag does not snap to them.
class NODARA_API MeasureTapeToolHandler : public GenericCreateHandler {
public:
    // Makes the tape object (not inserted), filling transforms[0..1] with
    // its tips' transforms and objects[0..3] with the tips, the band and the
    // label; null when it cannot.
    using TapeMaker = std::function<SgObject *(SgTransform **transforms, SgObject **objects)>;
    // The document whose current layer the finished tape goes on (null: layer 0).
    using DocumentOf = std::function<SgDocument *()>;

    MeasureTapeToolHandler(const int *parameters, TapeMaker makeTape, DocumentOf document);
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
    TapeMaker m_makeTape;
    DocumentOf m_document;
    SgRef<SgObject> m_tape;
    SgRef<SgObject> m_objects[4];
    SgRef<SgTransform> m_transforms[2];
};
