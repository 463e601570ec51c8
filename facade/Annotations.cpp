// The annotation family: rubber lines, annotations, the measure tape and
// the test links: small assemblies wired once through the dataflow and LISP
// scripts, which keep them up to date as their ends move; nothing here runs
// per frame.
#include "facade/Annotations.h"

#include <cmath>
#include <memory>

#include "engine/actions/SgFindAction.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/engines/SgEngine.h"
#include "engine/engines/SgLispScript.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/nodes/properties/SgTransformSensor.h"
#include "engine/tools/GenericCreateHandler.h"
#include "engine/tools/MeasureTapeToolHandler.h"
#include "facade/Workspace.h"
#include "facade/ButtonTable.h"
#include "facade/CommandRecord.h"
#include "facade/Creation.h"
#include "facade/DxVec32Color.h"
#include "platform/SgDiagnostics.h"
#include "facade/FacadePackage.h"

namespace drevon {

namespace {


// The distance between v0 and v1, as the label's text.
constexpr const char *kDistanceFormula =
    "(let ((dx (- (aref v0 0) (aref v1 0)))(dy (- (aref v0 1) (aref v1 1)))(dz (- (aref v0 2) (aref v1 2))))"
    "(setout self 'outs (sqrt (+ (* dx dx) (* dy dy) (* dz dz)))))";
// The two ends of the dimension line: the tips lifted to a common height,
// the offset a0 above the higher tip (below the lower for a negative one).
constexpr const char *kDimensionFormula =
    "(let ((x1 (aref v0 0))        (y1 (aref v0 1))       (z1 (aref v0 2))       (x2 (aref v1 0))       "
    "(y2 (aref v1 1))       (z2 (aref v1 2))       (zz a0)) (let ((zmax (+ (if (> zz 0) (if (> z1 z2) z1 z2)      "
    "                       (if (> z1 z2) z2 z1)) zz))      (vv1 (make-array 3))      (vv2 (make-array 3)))"
    "(progn (aset vv1 0 x1)(aset vv1 1 y1)(aset vv1 2 zmax)(aset vv2 0 x2)(aset vv2 1 y2)(aset vv2 2 zmax)"
    "(setout self 'outv0 vv1)(setout self 'outv1 vv2))))";

// Output numbers of a LISP script: outd0..2, outv0..2, outs.
constexpr const char *kOutV0 = "3";
constexpr const char *kOutV1 = "4";
constexpr const char *kOutS = "6";

// The line pattern given to each dimension mark's draw style in mode 1 of CreateMeasureTape.
constexpr unsigned short kDashedLine = 0xF0F0;

// Sets all four of the billboard's chosen settings, unlike NewTipMarker, which sets only three and
// leaves the rotation type at the billboard's default.
SgBillboard *NewBillboard(int rotationType, int sizeType, int displayMode, float size)
{
    auto *billboard = new SgBillboard;
    billboard->m_rotationType = rotationType;
    billboard->m_sizeType = sizeType;
    billboard->m_displayMode = displayMode;
    billboard->m_size = size;
    return billboard;
}

// A small cube that keeps its size on the screen.
SgObject *NewTipMarker()
{
    // CreateMeasureTape makes each tip and each mode-1 mark with this, and then places them
    // through the transform that GetTransform(true) returns.
    auto *tip = new SgObject(true, true);
    tip->AddChild(new SgCube);
    auto *billboard = new SgBillboard;
    billboard->m_sizeType = 1;
    billboard->m_size = 4.0f;
    billboard->m_displayMode = 1;
    tip->AddPropertyNode(billboard, false);
    return tip;
}

// A script engine running `formula` on the translations of two transforms.
SgLispScript *NewScript(const char *formula, SgTransform *first, SgTransform *second)
{
    // The source string reaches the script through a string-input node plugged into its script
    // field, and the two translations feed v0 and v1, so the formula is evaluated again as either
    // end moves. The caller plugs the outputs it needs.
    auto *script = new SgLispScript;
    auto *text = new SgStringInput;
    text->m_string = std::string(formula);
    PlugTo1(text, "string", script, "script");
    // The text node is in no scene: the script's link keeps it.
    script->m_script.KeepSourceAlive(text);
    PlugTo1(first, "translation", script, "v0");
    PlugTo1(second, "translation", script, "v1");
    return script;
}

// A text label on a one-point profile at the origin.
SgBText *NewLabel(const char *text)
{
    // A null text gives an empty label, which CreateMeasureTape fills later from the distance
    // script.
    auto *label = new SgBText;
    label->m_text = std::string(text ? text : "");
    auto *profile = new SgPolyLine;
    const Vec3 origin(0, 0, 0);
    profile->m_coordinates.SetVals(1, &origin);
    label->SetPolyline(profile, 0, true);
    return label;
}

// The line of a rubber-line object.
SgPolyLine *LineOf(SgObject *object)
{
    // Searches anywhere under the object by class id, so the polyline need not be a direct child;
    // a null object gives null.
    return object ? dynamic_cast<SgPolyLine *>(FindNodeByClassID::Lookup(SgPolyLine::ClassID(), object)) : nullptr;
}

SgMaterial *FirstMaterial(SgObject *object)
{
    // Takes the first material found under the object. The object must not be null; TestRubber
    // creates a material when this finds none.
    return dynamic_cast<SgMaterial *>(object->FindFirstNode(SgMaterial::ClassID(), {}, nullptr, false));
}

} // namespace

// A sensor already on the object is reused, so several rubber lines to one object share it;
// otherwise a new one is added as a property node.
SgTransformSensor *TransformSensorOf(SgObject *object)
{
    if (!object)
        return nullptr;
    if (auto *existing = dynamic_cast<SgTransformSensor *>(object->FindPropertyNode(SgTransformSensor::ClassID())))
        return existing;
    // The reference holds the new sensor across AddPropertyNode; if adding fails, null is
    // returned.
    SgRef<SgTransformSensor> sensor(new SgTransformSensor);
    sensor->EnableUndo();
    const bool added = object->AddPropertyNode(sensor.get(), false);
    sensor->DisableUndo();
    return added ? sensor.get() : nullptr;
}

Annotations::Annotations(Workspace &workspace, Creation &creation, ButtonTable &buttons)
    : m_workspace(workspace), m_creation(creation), m_buttons(buttons) {}

Annotations::~Annotations() = default;

// ---- Rubber lines and annotations ----------------------------------------------------------------------

SgObject *Annotations::CreateRubberLine(SgObject *a, SgObject *b, bool useSensors)
{
    // A missing end gives null before anything is allocated.
    if (!a || !b)
        return nullptr;
    auto *object = new SgObject(true, true);
    auto *line = new SgPolyLine;
    object->AddChild(line);
    // The composer gathers the two ends' translations, and its output 0 becomes the line's
    // coordinates.
    SgRef<SgComposeVector<Vec3>> compose = composeVec3();
    SgObject *ends[2] = {a, b};
    const char *inputs[2] = {"input1", "input2"};
    for (int i = 0; i < 2; ++i) {
        SgFieldMngr *source = nullptr;
        const char *field = nullptr;
        if (useSensors) {
            source = TransformSensorOf(ends[i]);
            field = "translationOut";
        } else {
            source = ends[i]->GetTransform(true);
            field = "translation";
        }
        // A failed end is only warned about; the line is still returned, and that end of it does
        // not follow.
        if (!source || !PlugTo1(source, field, compose.get(), inputs[i]))
            SgDiagWarning(kPackage, "a rubber line could not be tied to its %s end", i == 0 ? "first" : "second");
    }
    PlugTo1(compose.get(), "0", line, "coordinates");
    return object;
}

SgObject *Annotations::CreateAnnotation(SgObject *target)
{
    SgSeparator *root = m_workspace.GetRoot();
    // Without a scene root or a target nothing is built.
    if (!root || !target)
        return nullptr;
    // The label is held by a reference while it is built and tied; a holder object wraps it, and
    // it is the holder, not the label, that joins the root.
    SgRef<SgObject> label = new SgObject(true, true);
    label->AddChild(NewLabel("Annotation"));
    label->AddPropertyNode(NewBillboard(1, 1, 0, 50.0f), false);
    auto *material = new SgMaterial;
    material->m_diffuseColor.SetValue(0, Color(1, 1, 1, 1));
    label->AddPropertyNode(material, false);
    // With sensors the line follows where the target and the label are drawn, not only the
    // translations of their own transforms.
    SgObject *line = CreateRubberLine(target, label.get(), true);
    SgRef<SgObject> holder = new SgObject(true, true);
    holder->AddChild(label.get());
    // CreateAnnotation opens no undo step itself, so a caller such as OnAnnotation opens one
    // around it.
    root->AddChild(line);
    root->AddChild(holder.get());
    return line;
}

void Annotations::OnAnnotation()
{
    SgSelectionHandler *selection = m_workspace.Selection();
    // Zero or several selected objects do nothing.
    if (!selection || selection->GetSelCount() != 1)
        return;
    SgObject *objects[1] = {};
    SgPath paths[1];
    if (selection->GetSelectedObjects(1, objects, paths) != 1 || !objects[0])
        return;
    // The key point is opened only after the selection checks pass, so a refused call leaves no
    // empty undo step.
    SgKeyPoint step(m_workspace.GetDocument());
    CreateAnnotation(objects[0]);
    m_workspace.Redraw();
}

// ---- Measure tape ----------------------------------------------------------------------------------------

void Annotations::OnCreateCompoundTool(int kind, int button)
{
    if (!m_workspace.GetDocument())
        return;
    static constexpr int kParameters[GenericCreateHandler::kParameterCount] = {0, 0, 2, 0, 0, 0, 0, 0};
    // The tool that may still use the previous handler goes first.
    m_creation.DeleteActiveTool();
    // The handler builds each tape through CreateMeasureTape in mode 0 and asks for the document
    // on each call rather than holding it.
    auto handler = std::make_shared<MeasureTapeToolHandler>(
        kParameters,
        [this](SgTransform **transforms, SgObject **objects) { return CreateMeasureTape(transforms, objects, 0); },
        [this] { return m_workspace.GetDocument(); });
    // row[0] starts as kind and is replaced just below: kind 10 with button 5 sends 5, and kind 10
    // with kNoButton sends 10.
    int row[GenericCreateHandler::kParameterCount] = {kind, 0, 2, 0, 0, 0, 0, 0};
    // The button that shows the tool running is the one it is unchecked by.
    row[0] = button != kNoButton ? button : kind;
    // Stored before CreateShapedPrizm, which gets only the raw pointer. This assignment releases
    // the previous handler, which is why the old tool was deleted first.
    m_createHandler = handler;
    if (!m_creation.CreateShapedPrizm(row, handler.get()))
        return;
    // Shows state 1 without making the button the remembered checked one; when creation fails the
    // button is left as it was.
    if (button != kNoButton)
        m_buttons.SetButtonState(1, button, false);
}


SgObject *Annotations::CreateMeasureTape(SgTransform **transforms, SgObject **objects, int mode)
{
    SgSeparator *root = m_workspace.GetRoot();
    // Without a root nothing is built, and the out-arrays are left untouched.
    if (!root)
        return nullptr;
    SgObject *tips[2] = {NewTipMarker(), NewTipMarker()};
    // Holds both tips for the whole function, while rubber lines and scripts are tied to them
    // before they join the tape.
    SgRef<SgObject> keep[2] = {tips[0], tips[1]};
    SgTransform *tipTransforms[2] = {tips[0]->GetTransform(true), tips[1]->GetTransform(true)};
    auto *material = new SgMaterial;
    material->m_diffuseColor.SetValue(0, Color(0, 0, 0.5, 1));
    SgRef<SgObject> tape = new SgObject(true, true);
    // Both arrays are optional; objects needs room for four entries: the tips at 0 and 1, the band
    // at 2 and the label at 3.
    if (transforms) {
        transforms[0] = tipTransforms[0];
        transforms[1] = tipTransforms[1];
    }
    if (objects) {
        objects[0] = tips[0];
        objects[1] = tips[1];
    }
    // The second tip starts one unit along x, so a new tape reads 1 rather than 0.
    tipTransforms[1]->m_translation = Vec3(1, 0, 0);

    auto *bank = new SgInputEngine;
    tape->AddPropertyNode(material, false);
    tape->AddPropertyNode(bank, false);
    // a carries the dimension offset into the dimension script's a0 (0.5 above the higher tip),
    // and b records the mode.
    bank->m_a = 0.5;
    bank->m_b = double(mode);

    // The mode-1 parts take the document's current layer, or 0 without a document.
    const int layer = m_workspace.GetDocument() ? m_workspace.GetDocument()->Layers().GetCurrentLayer() : 0;
    if (mode == 1) {
        SgObject *marks[2] = {NewTipMarker(), NewTipMarker()};
        for (SgObject *mark : marks) {
            auto *style = new SgDrawStyle;
            style->m_linePatern = kDashedLine;
            mark->AddPropertyNode(style, false);
        }
        SgObject *lines[3] = {CreateRubberLine(tips[0], marks[0], false), CreateRubberLine(tips[1], marks[1], false),
                              CreateRubberLine(marks[0], marks[1], false)};
        // With tips at z 1 and z 3 and an offset of 0.5, both marks go to z 3.5; an offset of -0.5
        // would put them at 0.5, below the lower tip.
        SgRef<SgLispScript> dimension = NewScript(kDimensionFormula, tipTransforms[0], tipTransforms[1]);
        PlugTo1(bank, "a", dimension.get(), "a0");
        // The marks move with the tips through the script. The three rubber lines follow the
        // marks' and tips' transforms, without sensors.
        PlugTo1(dimension.get(), kOutV0, marks[0]->GetTransform(true), "translation");
        PlugTo1(dimension.get(), kOutV1, marks[1]->GetTransform(true), "translation");
        lines[2]->AddPropertyNode(NewBillboard(0, 0, 1, 1.0f), false);
        for (SgObject *part : {lines[0], lines[1], lines[2], marks[0], marks[1]}) {
            part->m_layer = layer;
            tape->AddChild(part);
        }
        marks[0]->m_selectMode = 0;
        marks[1]->m_selectMode = 0;
    }

    // The band follows the tips' own transforms, without sensors.
    SgObject *band = CreateRubberLine(tips[0], tips[1], false);
    band->SetName("RBand");
    if (objects)
        objects[2] = band;
    for (int i = 0; i < 2; ++i) {
        tips[i]->m_link = 1;
        tips[i]->SetName(i == 0 ? "Tip1" : "Tip2");
    }
    tape->AddChild(band);
    tape->AddChild(tips[0]);
    tape->AddChild(tips[1]);
    // The tape joins the root before its label is built; the label is added to the tape
    // afterwards.
    root->AddChild(tape.get());

    // The label sits where the band's points average and shows its length.
    SgRef<SgApplyVector> centre = new SgApplyVector(0);
    // Output 0 of the averaging engine sets the label's translation: tips at (0,0,0) and (1,0,0)
    // put the label at (0.5,0,0).
    PlugTo1(LineOf(band), "coordinates", centre.get(), "input1");
    auto *label = new SgObject(true, true);
    SgBText *text = NewLabel("");
    label->AddChild(text);
    label->AddPropertyNode(NewBillboard(1, 1, 1, 20.0f), false);
    auto *bandBillboard = NewBillboard(0, 0, 1, 1.0f);
    bandBillboard->m_selectable = 0;
    band->AddPropertyNode(bandBillboard, false);
    band->m_selectMode = 0;
    PlugTo1(centre.get(), "0", label->GetTransform(true), "translation");
    if (objects)
        objects[3] = label;
    tape->AddChild(label);

    // dx, dy and dz are the differences of the coordinates, so tips at (0,0,0) and (3,4,0) give a
    // label of 5.
    SgRef<SgLispScript> distance = NewScript(kDistanceFormula, tipTransforms[0], tipTransforms[1]);
    PlugTo1(distance.get(), kOutS, text, "text");
    // The tape is now a child of the root; the local reference only ends its own hold.
    return tape.get();
}

void Annotations::TestRubber(int mode)
{
    SgSelectionHandler *selection = m_workspace.Selection();
    // Anything other than exactly two selected objects and a mode from 0 to 3 does nothing and
    // opens no undo step.
    if (!selection || selection->GetSelCount() != 2 || mode < 0 || mode > 3)
        return;
    SgObject *objects[2] = {};
    SgPath paths[2];
    if (selection->GetSelectedObjects(2, objects, paths) != 2 || !objects[0] || !objects[1])
        return;
    SgObject *a = objects[0];
    SgObject *b = objects[1];
    // Everything below, including materials made for objects that had none, is one undo step.
    SgKeyPoint step(m_workspace.GetDocument());
    // Mode 0 ties a sensor-following rubber line between the two objects and touches no material.
    if (mode == 0) {
        if (SgSeparator *root = m_workspace.GetRoot())
            root->AddChild(CreateRubberLine(a, b, true));
        return;
    }
    // The colours are the objects' own materials; one is made where missing.
    SgMaterial *materials[2] = {FirstMaterial(a), FirstMaterial(b)};
    for (int i = 0; i < 2; ++i)
        if (!materials[i])
            materials[i] = dynamic_cast<SgMaterial *>(objects[i]->CreatePropertyNode(SgMaterial::ClassID()));
    // If a material could not be created, no link is made.
    if (!materials[0] || !materials[1])
        return;
    if (mode == 1) {
        // B's diffuse colour is plugged into A's, so A's colour follows B's.
        PlugTo1(materials[1], "diffuseColor", materials[0], "diffuseColor");
    } else if (mode == 2) {
        SgRef<DxVec32Color> module = new DxVec32Color;
        // A's translation passes through the module, whose output 0 becomes B's diffuse colour.
        PlugTo1(a->GetTransform(true), "translation", module.get(), "input1");
        PlugTo1(module.get(), "0", materials[1], "diffuseColor");
    } else {
        SgRef<DxConstColor> module = new DxConstColor;
        PlugTo1(module.get(), "0", materials[1], "diffuseColor");
    }
}

// ---- Menu forms ----------------------------------------------------------------------------------------

void Annotations::OnAnnotationButton(int)
{
    // The button index is unused; the annotation works on the selection alone.
    OnAnnotation();
}

void Annotations::OnRubberLineButton(int)
{
    TestRubber(0);
    // TestRubber does not redraw, so the menu form does; OnAnnotation redraws by itself.
    m_workspace.Redraw();
}

} // namespace drevon
