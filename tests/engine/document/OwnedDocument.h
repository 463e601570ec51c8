#pragma once
// A document that goes away with its owner, for tests that make their own.
#include <memory>

#include "engine/document/SgDocument.h"

struct DocumentDeleter {
    void operator()(SgDocument *document) const { SgDocument::Destroy(document); }
};
using DocumentPtr = std::unique_ptr<SgDocument, DocumentDeleter>;
