/*
 * Holds the one process-wide texture service pointer; Install replaces it, and null is allowed.
 */
#include "engine/nodes/properties/SgTextureService.h"

const SgTextureService *SgTextureService::s_pInstalled = nullptr;

void SgTextureService::Install(const SgTextureService *service)
{
    s_pInstalled = service;
}
