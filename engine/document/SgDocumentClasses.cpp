#include "engine/document/SgDocumentClasses.h"

#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgDocumentObjectSelection.h"
#include "engine/document/SgStlReader.h"
#include "engine/nodes/geometry/SgExternalFile.h"

void SgDocumentClasses::RegisterNodeClasses()
{
    SgAnimationMngr::InitClass();
}

void SgDocumentClasses::InstallHooks()
{
    SgAnimationMngr::InstallFileHooks();
    static const SgDocumentObjectSelection selection;
    SgObjectSelection::Install(&selection);
    RegisterPartFormats();
}

void SgDocumentClasses::RegisterPartFormats()
{
    SgExternalFile::AddFormat("stl", &SgStlReader::ImportPart);
}
