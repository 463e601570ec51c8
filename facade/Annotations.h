#pragma once
// The annotation commands of the facade: rubber lines, annotations, the
// measure tape and the test links; small assemblies wired once through the
// dataflow and LISP scripts, which keep them up to date as their ends move.
// It owns the measure tape's creation handler while its tool may use it.
#include <memory>
#include "facade/CommandRecord.h"
#include "facade/DrevonExport.h"

class GenericCreateHandler;
class SgObject;
class SgTransform;

namespace drevon {

class ButtonTable;
class Creation;
class Workspace;

class DREVON_API Annotations {
public:
    // The measure tape's creation tools (the second is the tool of the
    // second compound button).
    enum CompoundTool : int { kMeasureTape = 10, kSecondMeasureTape = 11 };

    Annotations(Workspace &workspace, Creation &creation, ButtonTable &buttons);
    ~Annotations();
    Annotations(const Annotations &) = delete;
    Annotations &operator=(const Annotations &) = delete;

    // A line object (not inserted) that stays stretched between a and b:
    // with sensors it follows where they are drawn, without it follows the
    // translations of their transforms.
    SgObject *CreateRubberLine(SgObject *a, SgObject *b, bool useSensors);
    // A label "Annotation" tied to the target by a rubber line; both join
    // the scene root. The rubber line.
    SgObject *CreateAnnotation(SgObject *target);
    // An annotation of the one selected object: one undo step.
    void OnAnnotation();
    // The tape object: two tips, the band between them and a label showing
    // their distance; mode 1 adds the dimension lines. transforms[0..1] get
    // the tips' transforms, objects[0..3] the tips, the band and the label.
    SgObject *CreateMeasureTape(SgTransform **transforms, SgObject **objects, int mode);
    // A CompoundTool: the measure tape's creation tool, which `button` (its
    // record's) shows running; kNoButton: none shows it.
    void OnCreateCompoundTool(int kind, int button);
    // With exactly two objects A, B selected: 0 a rubber line between them,
    // 1 A's colour follows B's, 2 B's colour follows A's position, 3 B magenta.
    void TestRubber(int mode);

    // The menu and toolbar forms.
    void OnAnnotationButton(int button);
    void OnRubberLineButton(int button);

private:
    Workspace &m_workspace;
    Creation &m_creation;
    ButtonTable &m_buttons;
    std::shared_ptr<GenericCreateHandler> m_createHandler;
};

} // namespace drevon
