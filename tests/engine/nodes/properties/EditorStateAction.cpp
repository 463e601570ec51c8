/*
 * Registers a test action that gives nodes the default visit and enables the transform, modifier
 * stack and SelcctionBehaviorElement elements. InitEditorStateTestClasses registers it once, after
 * the shared state test classes.
 */
#include "tests/engine/nodes/properties/EditorStateAction.h"

#include "engine/core/SgElementClasses.h"
#include "tests/engine/core/StateTestSupport.h"

SG_ACTION_SOURCE(EditorStateAction, "EditorStateAction")

void EditorStateAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitDefault);
    tables.Enable<TransformElement>();
    tables.Enable<ModifierStackElement>();
    tables.Enable<SelcctionBehaviorElement>();
}

void InitEditorStateTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitStateTestClasses();
    EditorStateAction::InitClass();
}
