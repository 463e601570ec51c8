/*
 * Stores the process-wide selection hook; each Install replaces it, null included.
 */
#include "engine/nodes/object/SgObjectSelection.h"

const SgObjectSelection *SgObjectSelection::s_pInstalled = nullptr;

void SgObjectSelection::Install(const SgObjectSelection *selection)
{
    s_pInstalled = selection;
}
