/*
 * Keeps the tape built by a supplied maker, with references to its two tip transforms and four
 * parts, and moves the tips as the creation tool's points change. Until Create succeeds, the
 * references stay null: Update skips each null transform and CleanUp returns early.
 */
#include "engine/tools/MeasureTapeToolHandler.h"

#include <cmath>
#include <utility>

#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentLayers.h"

MeasureTapeToolHandler::MeasureTapeToolHandler(const int *parameters, TapeMaker makeTape, DocumentOf document)
    : GenericCreateHandler(parameters), m_makeTape(std::move(makeTape)), m_document(std::move(document))
{
}

void MeasureTapeToolHandler::Update()
{
    if (m_transforms[0])
        m_transforms[0]->m_translation = m_start;
    // A point with an infinite or NaN coordinate leaves the second tip where it was.
    if (m_transforms[1] && std::isfinite(m_current.x) && std::isfinite(m_current.y) && std::isfinite(m_current.z))
        m_transforms[1]->m_translation = m_current;
}

SgObject *MeasureTapeToolHandler::Create()
{
    SgTransform *transforms[2] = {};
    SgObject *objects[4] = {};
    m_tape = m_makeTape ? m_makeTape(transforms, objects) : nullptr;
    if (!m_tape)
        return nullptr;
    // Kept in members so that Update can move the tips and CleanUp can restore them.
    for (int i = 0; i < 2; ++i)
        m_transforms[i] = transforms[i];
    for (int i = 0; i < 4; ++i)
        m_objects[i] = objects[i];
    // The drag would otherwise find the tips under the cursor.
    m_objects[0]->m_selectMode = 0;
    m_objects[1]->m_selectMode = 0;
    return m_tape.get();
}

void MeasureTapeToolHandler::CleanUp()
{
    if (!m_tape)
        return;
    m_objects[0]->m_selectMode = 1;
    m_objects[1]->m_selectMode = 1;
    // Without a document getter, or when it yields null, the parts go on layer 0.
    SgDocument *document = m_document ? m_document() : nullptr;
    const int layer = document ? document->Layers().GetCurrentLayer() : 0;
    for (SgRef<SgObject> &object : m_objects)
        if (object)
            object->m_layer = layer;
}

