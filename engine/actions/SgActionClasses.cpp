#include "engine/actions/SgActionClasses.h"

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/actions/SgCollectShapesAction.h"
#include "engine/actions/SgCopyAction.h"
#include "engine/actions/SgFindAction.h"
#include "engine/actions/SgGetTransformAction.h"
#include "engine/actions/SgMetaBallsAction.h"
#include "engine/actions/SgScanAction.h"
#include "engine/actions/SgStandardMeasures.h"
#include "engine/core/SgStateAccessors.h"

void SgActionClasses::RegisterActionClasses()
{
    SgBoundingBoxAction::InitClass();
    // The Boolean node tells the bounding-box action by this id.
    SetBoundingBoxActionClassID(SgBoundingBoxAction::ClassID());
    SgGetTransformAction::InitClass();
    SgCollectShapesAction::InitClass();
    SgFindAction::InitClass();
    SgScanAction::InitClass();
    SgCopyAction::InitClass();
    // The Boolean node's metaball engine; it registers itself as engine 2.
    SgMetaBallsAction::InitClass();
    // The object's placing and aligning members measure through these.
    static const SgStandardMeasures measures;
    SgObjectMeasures::Install(&measures);
}
