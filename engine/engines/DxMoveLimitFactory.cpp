/*
 * Makes each transform's translation limit a new DxMove on that translation field.
 */
#include "engine/engines/DxMoveLimitFactory.h"

#include "engine/engines/DxModules.h"

SgTransform::LimitModule *DxMoveLimitFactory::MakeLimitModule(SgField *translation) const
{
    return new DxMove(translation);
}
