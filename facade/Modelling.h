#pragma once
// The modelling commands of the facade on the selection: compound objects
// (booleans, conform, scatter), wrapping along a curve, profiles made into
// solids, modifiers, mesh conversion, sub-object editing, bones and skins.
// Each asks for the selection it needs (count, kinds, order) and does
// nothing with any other; each change is one undo step. Each command has a
// function taking what it means (Boolean(SgBoolean::kUnion)); a host's
// numbered form beside it takes a button of the run or the value itself.
// The family keeps no state: the sub-object tool is the facade's active tool.
#include <vector>
#include "facade/DrevonExport.h"
#include "platform/SgSubscribers.h"

class SgNode;
class SgPath;
class SgSelectionHandler;

namespace drevon {

class ButtonTable;
class Creation;
class Workspace;

class DREVON_API Modelling {
public:
    // Modifier kinds; any other value does nothing.
    enum ModifierKind : int {
        kSmooth = 1,
        kSimplify,
        kMelt,
        kWave,
        kTwist,
        kBend,
        kFreeFormBox,
        kSlice,
        kTriangulate,
        kFirstModifier = kSmooth,
        kLastModifier = kTriangulate,
    };
    // What an extrusion builds from the selected profiles, in the order of
    // its buttons (3 is a button of another command).
    enum ExtrudeKind : int { kSweep = 0, kRoof = 1, kOffset = 2, kCapped = 4 };

    Modelling(Workspace &workspace, Creation &creation, ButtonTable &buttons);
    Modelling(const Modelling &) = delete;
    Modelling &operator=(const Modelling &) = delete;

    // A Boolean of the selected objects (SgBoolean::Operation); another
    // value does nothing.
    void Boolean(int operation);
    void Conform(int button);
    void Scatter(int button);
    // The object selected first wrapped along the curve selected second.
    void WrapAlongSpline(int button);
    bool UpdateExtrude(int button);
    // kSweep revolves one profile or extrudes several, kRoof builds a roof,
    // kOffset an offset, kCapped a capped extrusion; the profiles (polylines
    // and offsets, in selection order) stay in the scene.
    void Extrude(ExtrudeKind kind);
    void OnAddModifier(int kind);
    // The modifier after the selected gizmo's group, or null.
    SgNode *OnEditModifier();
    // A new mesh object beside the selected one, made of what its shape
    // evaluates to; the source stays as it was.
    void ConvertToMesh(int button);
    bool UpdateSelectedOne(int button);
    // Starts or switches sub-object editing (SgEditSubObjectTool::Mode).
    void EditSubObjects(int mode);
    bool IsEditingSubObjects() const;
    // The sub-object mode buttons show no mode (editing ended).
    void ClearSubObjectButtons();
    void BridgeSubObject(int button);
    // The selected edges sharpened (+1) or smoothed (-1) by that amount.
    void Crease(int amount);
    // The selected faces pulled out, with an inset rim or without.
    void ExtrudeFaces(bool inset);
    void CreateBone();
    void SkinSkeleton(int button);
    void BackToSkin(int button);

private:
    SgSelectionHandler *Selection() const;
    // The selected objects moved under a new object holding `node` (their
    // compound): one undo step; false (nothing changed) for a selection of
    // fewer than `minimum` or more than `maximum` objects.
    bool BuildCompoundTree(SgNode *node, int minimum, int maximum);
    // The selected paths cut to their objects, in selection order.
    std::vector<SgPath> SelectedObjectPaths() const;

    Workspace &m_workspace;
    Creation &m_creation;
    ButtonTable &m_buttons;
    // The sub-object buttons go off when the editing tool ends.
    SgSubscription m_toolEnded;
};

} // namespace drevon
