/*
 * Keeps one process-wide driver pointer: Install replaces it, null included, Installed returns it
 * as is, and Get throws SgStateError instead of returning null.
 */
#include "engine/document/SgViewerDriver.h"

#include "platform/SgError.h"

const SgViewerDriver *SgViewerDriver::s_pInstalled = nullptr;

void SgViewerDriver::Install(const SgViewerDriver *driver)
{
    s_pInstalled = driver;
}

const SgViewerDriver *SgViewerDriver::Installed()
{
    return s_pInstalled;
}

const SgViewerDriver &SgViewerDriver::Get()
{
    if (!s_pInstalled)
        throw SgStateError("The document has no viewers to drive: the viewer layer is not started");
    return *s_pInstalled;
}
