/*
 * Registers the editing and viewing tool classes with the class system, then records under fixed
 * tool numbers the class ids of the six manipulator tools, so code that knows only a number can
 * find the class. Registration runs first, so each ClassID() read below belongs to a class already
 * initialised.
 */
#include "engine/tools/SgToolClasses.h"

#include "engine/core/SgStateAccessors.h"
#include "engine/tools/SgConstraintTool.h"
#include "engine/tools/SgCreateBezierTool.h"
#include "engine/tools/SgCreateCylinderTool.h"
#include "engine/tools/SgCreatePolyLineTool.h"
#include "engine/tools/SgCreatePolygonTool.h"
#include "engine/tools/SgEditPolyLineTool.h"
#include "engine/tools/SgEditSubObjectTool.h"
#include "engine/tools/SgExamineViewHandler.h"
#include "engine/tools/SgHandleBoxTool.h"
#include "engine/tools/SgScaleTool.h"
#include "engine/tools/SgParamsTool.h"
#include "engine/tools/SgSelectByFenceTool.h"
#include "engine/tools/SgSubObjectMoveTool.h"
#include "engine/tools/SgTransformTool.h"

void SgToolClasses::RegisterNodeClasses()
{
    SgExamineViewHandler::InitClass();
    SgSelectByFenceTool::InitClass();
    // SgTransformTool is initialised ahead of SgMoveTool, SgTrackballTool, SgScaleTool and
    // SgParamsTool, each of which the shown sources derive from it.
    SgTransformTool::InitClass();
    SgMoveTool::InitClass();
    SgTrackballTool::InitClass();
    SgScaleTool::InitClass();
    SgHandleBoxTool::InitClass();
    SgCreateCylinderTool::InitClass();
    SgCreatePolyLineTool::InitClass();
    SgCreatePolygonTool::InitClass();
    SgCreateBezierTool::InitClass();
    SgEditSubObjectTool::InitClass();
    SgEditPolyLineTool::InitClass();
    SgParamsTool::InitClass();
    SgConstraintTool::InitClass();
    SgSubObjectMoveTool::InitClass();
    // The manipulator tools by number, for the selection handler, the
    // manipulator and the facade, which sit below the tools.
    SetToolClassID(kHandleBoxToolNumber, SgHandleBoxTool::ClassID());
    // Each number maps to exactly one class; registering another class under the same number would
    // replace this one.
    SetToolClassID(kMoveToolNumber, SgMoveTool::ClassID());
    SetToolClassID(kTrackballToolNumber, SgTrackballTool::ClassID());
    SetToolClassID(kScaleToolNumber, SgScaleTool::ClassID());
    SetToolClassID(kConstraintToolNumber, SgConstraintTool::ClassID());
    SetToolClassID(kParamsToolNumber, SgParamsTool::ClassID());
}
