/*
 * Test support for property nodes. PropertyStateAction visits every node by default and enables
 * the state elements the material, draw style, shape hints, texture, font, format and layers nodes
 * write. InitPropertyTestClasses registers it once, after the shared state test classes.
 * ProbeStateAfter applies the action to a group holding the given nodes, followed by a probe node,
 * and hands the state the probe sees to a caller's reader.
 */
#include "tests/engine/nodes/properties/PropertyStateAction.h"

#include <gtest/gtest.h>

#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "tests/engine/core/StateTestSupport.h"

SG_ACTION_SOURCE(PropertyStateAction, "PropertyStateAction")

void PropertyStateAction::InitTables(ClassTables &tables)
{
    // Gives SgNode's class the default visit. The elements below are the only ones this action's
    // state tracks.
    tables.Visit(SgNode::ClassID(), VisitDefault);
    tables.Enable<DiffuseColorElement>();
    tables.Enable<SpecularColorElement>();
    tables.Enable<AmbientColorElement>();
    tables.Enable<EmissionColorElement>();
    tables.Enable<ShininessElement>();
    tables.Enable<AmbientElement>();
    tables.Enable<MaterialBindingElement>();
    tables.Enable<DrawStyleElement>();
    tables.Enable<LinePaternElement>();
    tables.Enable<PointSizeElement>();
    tables.Enable<LineWidthElement>();
    tables.Enable<ShapeTypeElement>();
    tables.Enable<OrderingElement>();
    tables.Enable<FaceTypeElement>();
    tables.Enable<CreaseAngleElement>();
    tables.Enable<SmoothTypeElement>();
    tables.Enable<ImageElement>();
    tables.Enable<TextureWrapSElement>();
    tables.Enable<TextureWrapTElement>();
    tables.Enable<TextureModelElement>();
    tables.Enable<TextureSampleElement>();
    tables.Enable<TextureEnableElement>();
    tables.Enable<TextureUnitElement>();
    tables.Enable<TexPoint2Element>();
    tables.Enable<TextureCoordsElement>();
    tables.Enable<TextureFuncTypeElement>();
    tables.Enable<TextureFuncTransformElement>();
    tables.Enable<FontNameElement>();
    tables.Enable<FontSizeElement>();
    tables.Enable<FontStyleElement>();
    tables.Enable<FontCharsetElement>();
    tables.Enable<NumberFormatElement>();
    tables.Enable<NumberFactorElement>();
    tables.Enable<LayerFlagsElement>();
}

void InitPropertyTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitStateTestClasses();
    PropertyStateAction::InitClass();
}

// Returns true only when the action applied and the probe was reached. Both failures are also
// reported through gtest.
bool ProbeStateAfter(std::initializer_list<SgNode *> nodes, const std::function<void(SgState *)> &read)
{
    InitPropertyTestClasses();
    SgRef<SgGroup> root = new SgGroup;
    // Children are visited in the order added, so each later node can override what an earlier one
    // set.
    for (SgNode *node : nodes)
        root->AddChild(node);
    SgRef<StateTestNode> probe = new StateTestNode;
    bool reached = false;
    // Captures by reference are used only during Apply below, while reached and read are still
    // alive.
    probe->m_visit = [&](SgAction *action, StateTestNode *) {
        reached = true;
        read(action->GetState());
    };
    // The probe is added after all the given nodes, so read sees the state they leave, not a state
    // before some of them.
    root->AddChild(probe.get());
    PropertyStateAction action;
    const bool applied = action.Apply(root.get());
    EXPECT_TRUE(applied) << action.GetError();
    EXPECT_TRUE(reached) << "the probe after the nodes was not visited";
    return applied && reached;
}
