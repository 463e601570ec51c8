#pragma once
// A fresh document and a way to put plain objects on its layers, for the
// document's own tests and its layer table's.
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/nodes/object/SgObject.h"

class DocumentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_document.reset(SgDocument::Create());
        ASSERT_NE(m_document, nullptr);
        m_root = m_document->GetRoot();
        ASSERT_NE(m_root, nullptr);
    }
    // A plain object on the given layer, added to the root.
    SgObject *AddObject(const char *name, int layer)
    {
        auto *object = new SgObject;
        object->SetName(name);
        object->m_layer = layer;
        m_root->AddChild(object);
        return object;
    }

    std::unique_ptr<SgDocument> m_document;
    SgSeparator *m_root = nullptr;
};
