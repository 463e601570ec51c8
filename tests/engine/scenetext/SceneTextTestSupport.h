#pragma once
// What the tests that write scenes share: a graph as the writer's text, with
// the header the document puts in front of it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1Stream.h"

class SgNode;

// The scene text of the graph below `root`; fails the test when the writer
// refuses it.
inline std::string WriteScene(SgNode *root)
{
    std::ostringstream text;
    Vrml1Stream stream(text);
    SgSaveAction action(false);
    action.SetStream(&stream);
    action.WriteHeader(Vrml1Format::kWriterVersion);
    EXPECT_TRUE(action.Apply(root)) << action.GetError();
    return text.str();
}
