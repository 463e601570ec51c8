// Class ids are handed out as the classes register, so they follow the order
// of the registration blocks; what leaves the engine names a class by its
// name (the scene text, the channel) or a node by a handle (picks, scripts),
// never by its id. This program prints what the engine writes: every node
// class with its defaults, and scenes of tests/data read and written again,
// with the diagnostics reported meanwhile. Given --moved it first takes ids
// for a few classes against the blocks' order (the last of the nodes' block
// first, leaves before their parents), which moves the id of every class of
// the family; tests/engine/classorder/class_order_test.sh runs it both ways
// and fails when the two texts differ.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "engine/nodes/groups/SgWWWInline.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgNormalBinding.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgClock.h"
#include "platform/SgDiagHandler.h"

namespace {

// Scenes that between them hold most kinds of node, DEF/USE sharing, the
// standard node set of other programs' files, formulas and parametric models.
const char *const kScenes[] = {
    "sample_scene.kvrx",
    "primitives_of_many_sizes.kvrx",
    "curves_text_star_fillet_caps.kvrx",
    "periphery_particles_character.kvrx",
    "parametric_model_two_instances.kvrx",
    "metaball_boolean_and_roof.kvrx",
    "textured_cube.kvrx",
    "deep_objects.kvrx",
    "shared_twice_per_level.wrl",
    "vrml1_workshop.wrl",
    "vrml1_standard_fields.wrl",
    "vrml1_self_describing_nodes.wrl",
};

// Every node class the registry can make, written alone with its defaults,
// in the order of the class names (the ids' order is what moves).
void WriteEveryClass(std::ostream &out)
{
    std::vector<std::pair<std::string, int>> classes;
    for (int offset = 0; offset < SgFieldMngr::GetClassCount(); ++offset)
        if (const char *name = SgFieldMngr::ClassName(offset))
            classes.emplace_back(name, SgFieldMngr::GetBase() + offset);
    std::sort(classes.begin(), classes.end());
    for (const auto &[name, id] : classes) {
        SgRef<SgFieldMngr> made(SgFieldMngr::Create(id));
        out << "== class " << name << '\n';
        auto *node = dynamic_cast<SgNode *>(made.get());
        if (!node)
            continue;
        SgRef<SgSeparator> root(new SgSeparator);
        root->SetName("ROOT");
        root->AddChild(node);
        Vrml1Stream stream(out);
        SgSaveAction action(false);
        action.SetStream(&stream);
        action.Apply(root.get());
        out << '\n';
    }
}

void WriteScene(std::ostream &out, const std::string &name)
{
    out << "== scene " << name << '\n';
    SgDiagCapture diagnostics;
    std::unique_ptr<SgDocument, void (*)(SgDocument *)> document(SgDocument::Create(), &SgDocument::Destroy);
    const std::string path = std::string(FENNIX_TEST_DATA) + "/" + name;
    out << "read: " << document->Files().OpenFile(path.c_str(), true) << '\n';
    std::ostringstream text;
    document->Files().SaveStream(nullptr, &text, "kvrx");
    out << text.str() << "diagnostics:\n" << diagnostics.GetText() << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    const bool moved = argc > 1 && std::strcmp(argv[1], "--moved") == 0;
    if (moved) {
        SgNormalBinding::AssignClassID();
        SgWWWInline::AssignClassID();
        SgTorus::AssignClassID();
        SgIndexedFaceSet::AssignClassID();
        SgMaterial::AssignClassID();
        SgTransform::AssignClassID();
        SgObject::AssignClassID();
        SgSeparator::AssignClassID();
        SgGroup::AssignClassID();
    }
    // New persistent ids are taken from the clock: both runs take them at
    // the same virtual second.
    static SgVirtualClock clock;
    clock.SetSeconds(1700000000);
    SetClock(&clock);
    SgDiagCapture startUp;
    SgNodara::Init();
    // The move took: the first class taken holds the family's first id.
    if (moved && SgNormalBinding::ClassID() != SgFieldMngr::GetBase()) {
        std::fprintf(stderr, "class-order-probe: the ids did not move (SgNormalBinding is %d, the first id %d)\n",
                     SgNormalBinding::ClassID(), SgFieldMngr::GetBase());
        return 2;
    }
    std::ostringstream out;
    out << "start-up diagnostics:\n" << startUp.GetText() << '\n' << SgNodara::RegistrationSummary();
    WriteEveryClass(out);
    for (const char *scene : kScenes)
        WriteScene(out, scene);
    std::cout << out.str();
    return 0;
}
