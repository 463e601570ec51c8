/*
 * Registers the classes the state tests use: the statics of CountedValue and CountedElement, a
 * node class and two actions. StateTestAction visits every SgNode by default and enables a fixed
 * list of elements. NoElementsAction visits the same way but enables none. InitStateTestClasses
 * sets all of these up in a fixed order.
 */
#include "tests/engine/core/StateTestSupport.h"

#include "tests/engine/core/TestNodes.h"

int CountedValue::s_live = 0;

template <>
const char *const CountedElement::s_lpszClassName = "StateTestCountedElement";
template <>
CountedValue CountedElement::s_DefaultValue{};
template <>
int CountedElement::s_iClassID = 0;

SG_ACTION_SOURCE(StateTestAction, "StateTestAction")
SG_ACTION_SOURCE(NoElementsAction, "NoElementsAction")
SG_CLASS_SOURCE(StateTestNode, SgNode, SgFieldMngr, "StateTestNode")

void StateTestAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitDefault);
    tables.Enable<TransformElement>();
    tables.Enable<DrawStyleElement>();
    tables.Enable<CreaseAngleElement>();
    tables.Enable<TextureCenterElement>();
    tables.Enable<DiffuseColorElement>();
    tables.Enable<FontNameElement>();
    tables.Enable<FontSizeElement>();
    tables.Enable<FontStyleElement>();
    tables.Enable<FontCharsetElement>();
    tables.Enable<ModifierStackElement>();
    tables.Enable<TextureCoordsElement>();
    tables.Enable<TextureFuncTransformElement>();
    tables.Enable<AlphaBlendElement>();
    tables.Enable<DrawOverElement>();
    tables.Enable<CountedElement>();
    tables.Enable<TextureEnableElement>();
}

void NoElementsAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitDefault);
}

void InitStateTestClasses()
{
    // Repeat calls return at once, so each InitClass below runs once per process, and the flag is
    // set before any of them runs.
    static bool done = false;
    if (done)
        return;
    done = true;
    // InitTestClasses runs first, and CountedElement is set up before the node and both actions.
    InitTestClasses();
    CountedElement::InitClass();
    StateTestNode::InitClass();
    StateTestAction::InitClass();
    NoElementsAction::InitClass();
}
