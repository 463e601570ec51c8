/*
 * Stores the process-wide effector source; each Install replaces it, null included.
 */
#include "engine/nodes/particles/SgEffectorSource.h"

const SgEffectorSource *SgEffectorSource::s_pInstalled = nullptr;

void SgEffectorSource::Install(const SgEffectorSource *source)
{
    s_pInstalled = source;
}
