#pragma once
// The top level of a document file as it is written: the header and the
// scene, then every section of the table of sections (SgSceneSections) in
// its order, each written by the writer its owner put there.
#include <string>
#include <vector>

#include "engine/core/NodaraExport.h"

class SgDocument;
class SgNode;
class Vrml1Stream;

class NODARA_API SceneWrite {
public:
    struct Scene {
        // Null: the sections alone are written (a file of the layout).
        SgNode *root = nullptr;
        // The file written and the file the scene was read from: see
        // SgSaveAction::SetTargetFile.
        std::string targetFile;
        std::string sceneFile;
        // Graphs the same text holds after the scene (the view trees): a
        // node they share with the scene is named in it.
        std::vector<SgNode *> alsoWritten;
    };

    // False, with the writer's reason in `error`, when the scene could not be
    // written; the sections are then not written either. `document` is the
    // handle the sections' writers are given.
    static bool Write(Vrml1Stream &out, SgDocument *document, const Scene &scene, std::string &error);
};
