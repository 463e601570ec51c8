#include "engine/document/SgDocumentClasses.h"

#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentSections.h"
#include "engine/document/SgStlReader.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgExternalFile.h"
#include "engine/nodes/object/SgObject.h"

namespace {

void DeselectInDocument(SgDocument *document, SgPath &path)
{
    if (SgSelectionHandler *handler = document ? document->GetSelectionHandler() : nullptr)
        handler->Deselect(path, true);
}

} // namespace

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
    SgObject::SetDeselectFunction(&DeselectInDocument);
    RegisterPartFormats();
}

void SgDocumentClasses::RegisterPartFormats()
{
    SgExternalFile::AddFormat("stl", &SgStlReader::ImportPart);
}
