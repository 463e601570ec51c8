/*
 * Holds the process-wide measures pointer that Install sets and Get hands out; Get throws
 * SgStateError rather than return a reference through null.
 */
#include "engine/nodes/object/SgObjectMeasures.h"

#include "platform/SgError.h"

const SgObjectMeasures *SgObjectMeasures::s_pInstalled = nullptr;

void SgObjectMeasures::Install(const SgObjectMeasures *measures)
{
    s_pInstalled = measures;
}

const SgObjectMeasures &SgObjectMeasures::Get()
{
    if (!s_pInstalled)
        throw SgStateError("The object cannot be measured or placed: the standard actions are not started");
    return *s_pInstalled;
}
