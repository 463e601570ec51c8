#include "engine/scenetext/SgOpenAction.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/scenetext/SgSceneSections.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/groups/SgUnknownNode.h"
#include "engine/scenetext/Vrml1FieldReader.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1NodeReader.h"
#include "engine/scenetext/Vrml1StandardReader.h"
#include "utilities/StringUtil.h"

void SgOpenAction::SetTarget(Vrml1InStream *stream)
{
    m_pStream = stream;
    if (stream)
        stream->m_pCurrent = nullptr;
}

int SgOpenAction::IsValidFile(Vrml1InStream &stream)
{
    std::string line;
    bool binary = false;
    bool empty = true;
    for (;;) {
        const int c = stream.Get();
        if (c != EOF)
            empty = false;
        if (c == EOF || c == '\n')
            break;
        // Whatever follows a NUL or a first line past the cap, the file is no
        // scene text: the read stops before it has taken in much of it.
        if (c == 0 || line.size() >= kMaxHeaderLine) {
            binary = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    // A byte-order mark from an editor is no part of the first word.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);
    Vrml1Format::Header header;
    if (binary || !Vrml1Format::ParseHeader(line, header)) {
        // The system's own files keep their message; any other file is told
        // what is wrong with it.
        const std::string &name = stream.m_strFileName;
        const bool own = name.size() >= 5 && SgIEquals(name.substr(name.size() - 5), ".kvrx");
        const std::string why = Vrml1Format::HeaderProblem(line, binary, empty);
        stream.ReportAtLine(own ? "File: " + name + " Not a valid KVRX file!"
                                : (name.empty() ? why : name + ": " + why),
                            "Warning", 1, true);
        return 0;
    }
    stream.m_nDialect = header.dialect;
    stream.m_nVersion = header.version;
    stream.m_bForeign = header.foreign;
    return -1;
}

SgFieldMngr *SgOpenAction::CreateObject(Vrml1InStream &stream)
{
    stream.m_szWord.clear();
    std::string word;
    if (stream.HasFailed() || !stream.ReadWord(word))
        return nullptr;
    // A closing bracket that closes nothing is passed over: real files hold
    // one too many now and then. The read says so once, at its end.
    if (word == "}" || word == "]") {
        stream.NoteStray(word, stream.GetLine());
        return nullptr;
    }
    return Vrml1NodeReader::CreateFromWord(stream, std::move(word), false);
}

bool SgOpenAction::IsDocumentSection(const std::string &word)
{
    const SgSceneSections::Section *section = SgSceneSections::Find(word);
    return section && !section->inScene;
}

bool SgOpenAction::IsWrittenSceneRoot(const Vrml1InStream &stream, const SgNode &node)
{
    // The system names its root by a NodeName line, never by DEF (its DEF
    // names are ids); a header without a version may be either an old file
    // of the system's or another program's, so the DEF tells them apart.
    return node.IsGroup() && !node.IsObject() && node.GetName() == "ROOT" &&
           stream.FindName("ROOT") != static_cast<const SgFieldMngr *>(&node);
}

bool SgOpenAction::ReadScene(Vrml1InStream &stream, SgGroup &root)
{
    if (!IsValidFile(stream))
        return false;
    // Added only once the whole scene is read, so a failed read adds nothing.
    std::vector<SgRef<SgNode>> nodes;
    Vrml1InStream::TopLevel topLevel(stream);
    auto keep = [&](SgNode *node) {
        nodes.emplace_back(node);
        topLevel.Add(node);
    };
    while (!stream.HasFailed() && !stream.AtEnd()) {
        SgFieldMngr *container = CreateObject(stream);
        if (container) {
            SgAdopt<SgFieldMngr> pending(container);
            if (!container->IsNode()) {
                stream.Report(std::string("A ") + container->GetClassName() +
                                  " outside every connection is not kept",
                              "Warning");
                continue;
            }
            auto *node = static_cast<SgNode *>(container);
            if (IsWrittenSceneRoot(stream, *node)) {
                auto *group = static_cast<SgGroup *>(node);
                const std::vector<SgNode *> children = group->GetChildList();
                for (SgNode *child : children)
                    keep(child);
                group->Clear();
            } else {
                keep(node);
                pending.release();
            }
            continue;
        }
        if (stream.HasFailed())
            break;
        const std::string word = stream.m_szWord;
        if (word.empty())
            continue;
        if (IsDocumentSection(word))
            break;
        stream.Report("Unknown node type: " + Vrml1InStream::Echo(word) + " (the block is skipped)", "Warning");
        if (!stream.SkipBracketed())
            stream.Fail("The file ends inside the " + Vrml1InStream::Echo(word) + " block");
    }
    if (!stream.HasFailed() && nodes.empty())
        FailWhenNothingRead(stream);
    if (stream.HasFailed())
        return false;
    if (stream.m_nStray > 0) {
        const long long others = stream.m_nStray - 1;
        stream.ReportAtLine("\"" + Vrml1InStream::Echo(stream.m_firstStray) + "\" closes no block" +
                                (others > 0 ? ", nor do " + std::to_string(others) + " more brackets after it"
                                            : std::string()) +
                                "; passed over",
                            "Warning", stream.m_firstStrayLine, false);
    }
    topLevel.Clear();
    for (const SgRef<SgNode> &node : nodes) {
        if (!root.AddChild(node.get()))
            stream.Report(std::string("A ") + node->GetClassName() + " could not be added to the scene",
                          "Warning");
    }
    return true;
}

void SgOpenAction::FailWhenNothingRead(Vrml1InStream &stream)
{
    if (stream.HasFailed())
        return;
    // Another program's file of a header alone (or of comments) holds no
    // scene. This system's own text may be a header and its view alone.
    if (stream.m_nPassedOver == 0 && stream.m_bForeign && stream.AtEnd()) {
        stream.FailAtLine("No scene could be read: the file holds nothing after its header", 1);
        return;
    }
    if (stream.m_nPassedOver == 0)
        return;
    const long long others = stream.m_nPassedOver - 1;
    stream.FailAtLine("No scene could be read: nothing after the header is a node this system reads (the first "
                      "word passed over is " +
                          Vrml1InStream::Echo(stream.m_firstPassedOver) +
                          (others > 0 ? ", and " + std::to_string(others) + " more after it" : std::string()) + ")",
                      stream.m_firstPassedOverLine);
}

SgObject *SgOpenAction::ReadObjectBlock(Vrml1InStream &stream, SgObject *object)
{
    return Vrml1NodeReader::ReadObject(stream, object);
}

bool SgOpenAction::IsReadableClass(int classId)
{
    // The keeper of unknown kinds is made by the reader from another
    // program's block, never by a keyword of its own.
    return classId && SgFieldMngr::Family().IsDerivedFrom(classId, SgNode::ClassID()) &&
           !Vrml1NodeReader::IsRefusedClass(classId) && classId != SgUnknownNode::ClassID();
}

bool SgOpenAction::ReadSymbolValue(Vrml1InStream &stream, const std::string &word,
                                   const Vrml1Format::SymbolTable &table, int &value)
{
    return Vrml1FieldReader::ReadSymbolValue(stream, word, table, value);
}

bool SgOpenAction::ReadQuotedString(Vrml1InStream &stream, std::string &text)
{
    return Vrml1FieldReader::ReadQuotedString(stream, text);
}

