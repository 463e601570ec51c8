/*
 * Holds the one process-wide collector pointer that Install sets and Installed reads.
 */
#include "engine/nodes/geometry/SgScatterCollector.h"

const SgScatterCollector *SgScatterCollector::s_pInstalled = nullptr;

void SgScatterCollector::Install(const SgScatterCollector *collector)
{
    s_pInstalled = collector;
}
