/*
 * Registers the event action class and installs the standard viewer driver.
 */
#include "engine/viewer/SgViewerClasses.h"

#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgStandardViewerDriver.h"

void SgViewerClasses::RegisterActionClasses()
{
    SgHandleEventAction::InitClass();
}

void SgViewerClasses::InstallHooks()
{
    // Static, so the installed pointer outlives this call.
    static const SgStandardViewerDriver driver;
    SgViewerDriver::Install(&driver);
}
