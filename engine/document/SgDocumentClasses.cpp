#include "engine/document/SgDocumentClasses.h"

#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgDocumentObjectSelection.h"
#include "engine/document/SgDocumentSections.h"
#include "engine/document/SgStlReader.h"
#include "engine/nodes/geometry/SgExternalFile.h"

void SgDocumentClasses::RegisterNodeClasses()
{
    SgAnimationMngr::InitClass();
}

void SgDocumentClasses::InstallHooks()
{
    // The file's sections, written in the order they join the table: the
    // scenario first, then the layout and the views.
    SgAnimationMngr::InstallFileHooks();
    SgDocumentSections::Register();
    static const SgDocumentObjectSelection selection;
    SgObjectSelection::Install(&selection);
    RegisterPartFormats();
}

void SgDocumentClasses::RegisterPartFormats()
{
    SgExternalFile::AddFormat("stl", &SgStlReader::ImportPart);
}
