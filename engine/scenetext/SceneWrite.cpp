#include "engine/scenetext/SceneWrite.h"

#include <memory>

#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/SgSceneSections.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1Stream.h"

bool SceneWrite::Write(Vrml1Stream &out, SgDocument *document, const Scene &scene, std::string &error)
{
    // The sections are written by the action that wrote the scene: the
    // scenario's tracks and the view trees name nodes by the ids it gave.
    std::unique_ptr<SgSaveAction> sceneAction;
    if (scene.root) {
        sceneAction = std::make_unique<SgSaveAction>(false);
        SgSaveAction &action = *sceneAction;
        action.SetStream(&out);
        action.SetTargetFile(scene.targetFile, scene.sceneFile);
        action.WriteHeader(Vrml1Format::kWriterVersion);
        for (SgNode *tree : scene.alsoWritten)
            action.AlsoWrites(tree);
        if (!action.Apply(scene.root)) {
            error = action.GetError();
            return false;
        }
    }
    for (const SgSceneSections::Section &section : SgSceneSections::All())
        if (section.writer)
            section.writer(out, document, sceneAction.get());
    return true;
}
