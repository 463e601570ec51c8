/*
 * Keeps one process-wide source pointer; each Install overwrites it, null included.
 */
#include "engine/handlers/SgEventSource.h"

const SgEventSource *SgEventSource::s_pInstalled = nullptr;

void SgEventSource::Install(const SgEventSource *source)
{
    s_pInstalled = source;
}
