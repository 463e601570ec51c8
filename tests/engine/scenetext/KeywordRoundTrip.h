#pragma once
// Every node class the process registered, made with its defaults and put in
// a scene: the writer's text read back and written again is the same text,
// and so on the next trip. A class whose constructor makes children the
// reader makes again grows by them on every save and read; this finds it for
// every class there is, the libraries' own and those registered later.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"

namespace keywordtest {

// The scene's text; empty when the writer refused it.
inline std::string WriteRoot(SgSeparator *root)
{
    std::ostringstream text;
    Vrml1Stream stream(text);
    SgSaveAction action(false);
    action.SetStream(&stream);
    action.WriteHeader(Vrml1Format::kWriterVersion);
    return action.Apply(root) ? text.str() : std::string();
}

inline SgRef<SgSeparator> ReadRoot(const std::string &text, std::string &messages)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "keyword.kvrx");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root(new SgSeparator);
    root->SetName("ROOT");
    if (!SgOpenAction::ReadScene(stream, *root))
        root = nullptr;
    messages = stream.FormatMessages();
    return root;
}

// Returns the number of classes whose text was checked.
inline SgRef<SgSeparator> EmptyRoot()
{
    SgRef<SgSeparator> root(new SgSeparator);
    root->SetName("ROOT");
    return root;
}

// One node of every class the process registered, each made afresh and
// handed over with its class name.
template <class Visit>
void ForEachRegisteredNode(Visit &&visit)
{
    for (int offset = 0; offset < SgFieldMngr::GetClassCount(); ++offset) {
        SgRef<SgFieldMngr> made(SgFieldMngr::Create(offset + SgFieldMngr::GetBase()));
        if (auto *node = dynamic_cast<SgNode *>(made.get()))
            visit(node, std::string(node->GetClassName()));
    }
}

// Returns the number of classes whose text was checked.
inline int ExpectEveryKeywordRoundTripsToAFixpoint()
{
    const std::string nothing = WriteRoot(EmptyRoot().get());
    int checked = 0;
    ForEachRegisteredNode([&](SgNode *node, const std::string &name) {
        SgRef<SgSeparator> scene = EmptyRoot();
        scene->AddChild(node);
        std::string text = WriteRoot(scene.get());
        // Editing machinery that the writer passes over, or refuses, is no
        // keyword of the text.
        if (text.empty() || text == nothing)
            return;
        ++checked;
        // A field left at nothing (a node field pointing at none) is no line
        // at all: an empty line in a block is a value the writer lost track
        // of. The camera block has a layout of its own, a line end first.
        if (text.find("Camera\t{") == std::string::npos) {
            EXPECT_EQ(text.find("\n\n"), std::string::npos) << name << ": an empty line\n" << text;
        }
        for (int trip = 1; trip <= 2; ++trip) {
            std::string messages;
            SgRef<SgSeparator> read = ReadRoot(text, messages);
            EXPECT_TRUE(read) << name << ": the written text does not read back\n" << messages << "\n" << text;
            if (!read)
                break;
            // The scene's root is read into the fresh root: its children are
            // what the text holds.
            const std::string again = WriteRoot(read.get());
            EXPECT_EQ(again, text) << name << ": trip " << trip << " changed the text\n" << messages;
            if (again != text)
                break;
            text = again;
        }
    });
    return checked;
}

// Every node class the process registered, one node of it standing twice in
// a scene with a separator of distinct content after it: the second time is
// a "USE" on a line of its own, as every other node begins its own line,
// and the text reads back to itself. Returns the number of classes checked.
inline int ExpectEverySharedNodeIsAUseLineOfItsOwn()
{
    int checked = 0;
    ForEachRegisteredNode([&](SgNode *node, const std::string &name) {
        SgRef<SgSeparator> scene = EmptyRoot();
        SgRef<SgSeparator> after(new SgSeparator);
        after->SetName((name + " after").c_str());
        if (!scene->AddChild(node) || !scene->AddChild(node) || !scene->AddChild(after.get()))
            return;
        const std::string text = WriteRoot(scene.get());
        const size_t use = text.find("USE ");
        if (text.empty() || use == std::string::npos)
            return;
        ++checked;
        const size_t lineStart = text.rfind('\n', use);
        const size_t lineEnd = text.find('\n', use);
        const std::string line = text.substr(lineStart + 1, lineEnd - lineStart - 1);
        EXPECT_EQ(line.find(' ', 4), std::string::npos) << name << ": \"" << line << "\" holds more than the USE\n"
                                                       << text;
        std::string messages;
        SgRef<SgSeparator> read = ReadRoot(text, messages);
        EXPECT_TRUE(read) << name << ": the written text does not read back\n" << messages << "\n" << text;
        if (read) {
            EXPECT_EQ(WriteRoot(read.get()), text) << name << ": the trip changed the text\n" << messages;
        }
    });
    return checked;
}

} // namespace keywordtest
