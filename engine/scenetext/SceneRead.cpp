// A read changes the scene only once the scene part of the file has been read
// whole: a file that breaks off inside it leaves the document as it was. The
// sections after the scene cannot take it back again; when one of them breaks
// off, the result says so.
#include "engine/scenetext/SceneRead.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/engines/SgEngine.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSceneSections.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "platform/SgDiagnostics.h"

namespace {

void ShowError(const std::string &text)
{
    SgDiagTellUser(SgDiagLevel::Error, "Document", text, "Error");
}

// The reader calls the section's reader in the middle of the file; the scene
// read so far must be in place by then, because replacing the scene clears
// the scenario that the section is about to fill. For the life of one read
// this puts a step in front of the reader the table holds.
class ScenarioHookScope {
public:
    explicit ScenarioHookScope(std::function<void()> before)
    {
        if (const SgSceneSections::Section *section = SgSceneSections::Find(kKeyword)) {
            m_saved = section->reader;
        } else {
            SgSceneSections::Section placeholder;
            placeholder.keyword = kKeyword;
            placeholder.inScene = true;
            SgSceneSections::Add(std::move(placeholder));
        }
        SgSceneSections::Reader saved = m_saved;
        SgSceneSections::SetReader(kKeyword, [saved, before = std::move(before)](Vrml1InStream &stream,
                                                                                  const SgSceneSectionRead &read) {
            before();
            if (saved) {
                saved(stream, read);
                return;
            }
            stream.Report("The Scenario section is skipped: no scenario reader is installed", "Warning");
            if (!stream.SkipBracketed())
                stream.Fail("The file ends inside the Scenario section");
        });
    }
    ~ScenarioHookScope() { SgSceneSections::SetReader(kKeyword, std::move(m_saved)); }
    ScenarioHookScope(const ScenarioHookScope &) = delete;
    ScenarioHookScope &operator=(const ScenarioHookScope &) = delete;

private:
    static constexpr const char *kKeyword = "Scenario";
    SgSceneSections::Reader m_saved;
};

} // namespace

void SceneRead::ForEachBelow(SgNode *top, const std::function<void(SgNode *)> &visit)
{
    std::unordered_set<SgNode *> seen;
    std::vector<SgNode *> stack;
    for (int i = top->GetNumChildren() - 1; i >= 0; --i)
        stack.push_back(top->GetChild(i));
    while (!stack.empty()) {
        SgNode *node = stack.back();
        stack.pop_back();
        if (!node || !seen.insert(node).second)
            continue;
        visit(node);
        for (int i = node->GetNumChildren() - 1; i >= 0; --i)
            stack.push_back(node->GetChild(i));
    }
}

void SceneRead::ForEachIdHolder(SgNode *top, const std::function<void(SgFieldMngr *)> &visit)
{
    std::set<SgFieldMngr *> engines;
    ForEachBelow(top, [&](SgNode *node) {
        visit(node);
        ForEachConnectedEngine(
            node,
            [](SgFieldMngr *container, void *data) {
                if (!container->IsNode())
                    static_cast<std::set<SgFieldMngr *> *>(data)->insert(container);
                return 0;
            },
            &engines);
    });
    for (SgFieldMngr *engine : engines)
        visit(engine);
}

SceneRead::SceneRead(SceneReadTarget &target, Vrml1InStream &stream, bool replace, SgSeparator &into)
    : m_target(target), m_stream(stream), m_bReplace(replace), m_into(into)
{
}

SceneRead::~SceneRead() = default;

int SceneRead::Run()
{
    m_target.GetLayerMap().clear();
    if (!SgOpenAction::IsValidFile(m_stream))
        return kNothingRead;
    if (!m_bReplace)
        AssignIds();

    ScenarioHookScope hook([this] { Commit(); });
    Vrml1InStream::TopLevel topLevel(m_stream);
    m_pTopLevel = &topLevel;
    struct Unset {
        Vrml1InStream::TopLevel *&topLevel;
        ~Unset() { topLevel = nullptr; }
    } unset{m_pTopLevel};
    std::string section;
    while (!m_stream.HasFailed() && !m_stream.AtEnd()) {
        if (AtSectionNamingANode(section)) {
            Commit();
            ReadSection(section);
            continue;
        }
        if (SgFieldMngr *container = SgOpenAction::CreateObject(m_stream)) {
            Take(container);
            continue;
        }
        if (m_stream.HasFailed())
            break;
        const std::string word = m_stream.m_szWord;
        if (word.empty())
            continue; // a comment, or a section the reader handed on
        if (SgOpenAction::IsDocumentSection(word)) {
            Commit();
            ReadSection(word);
            continue;
        }
        m_stream.Report("Unknown node type: " + Vrml1InStream::Echo(word) + " (the block is skipped)", "Warning");
        if (!m_stream.SkipBracketed())
            m_stream.Fail("The file ends inside the " + Vrml1InStream::Echo(word) + " block");
    }
    if (!m_bTookAny && !m_bCommitted)
        SgOpenAction::FailWhenNothingRead(m_stream);

    const bool failed = m_stream.HasFailed();
    if (failed && !m_bCommitted) {
        m_pending.clear();
        m_readLayers.clear();
        m_target.GetLayerMap().clear();
        ShowError(m_stream.m_strFileName + " could not be read; the scene is unchanged");
        return kNothingRead;
    }
    Finish();
    m_stream.m_pLayerTable = nullptr;
    m_target.GetLayerMap().clear();
    if (failed)
        ShowError("The end of " + m_stream.m_strFileName + " could not be read; the scene before it was read");
    return failed ? kIncomplete : kReadDone;
}

// Persistent ids of the scene already there are made new, so that those of
// the inserted file (which may be this very scene again) do not clash.
void SceneRead::AssignIds()
{
    ForEachIdHolder(&m_into, [](SgFieldMngr *holder) { holder->AssignID(); });
}

void SceneRead::Take(SgFieldMngr *container)
{
    SgRef<SgFieldMngr> hold(container);
    m_bTookAny = true;
    if (!container->IsNode()) {
        m_stream.Report(std::string("A ") + container->GetClassName() + " outside every connection is not kept",
                        "Warning");
        return;
    }
    auto *node = static_cast<SgNode *>(container);
    if (!m_bReplace && LeftOutCamera(*node))
        return;
    if (!SgOpenAction::IsWrittenSceneRoot(m_stream, *node)) {
        // A layer table beside the root is as much the file's as one
        // inside it.
        if (auto *layers = dynamic_cast<SgLayers *>(node); layers && m_bReplace)
            TakeLayersNode(*layers);
        Pend(node);
        m_bReceived = true;
        return;
    }
    // The scene root of the file: its children are what the file holds.
    auto *root = static_cast<SgGroup *>(node);
    const std::vector<SgNode *> children = root->GetChildList();
    std::vector<SgRef<SgNode>> held(children.begin(), children.end());
    root->Clear();
    for (SgRef<SgNode> &child : held) {
        auto *layers = dynamic_cast<SgLayers *>(child.get());
        if (m_bReplace) {
            if (layers)
                TakeLayersNode(*layers);
            Pend(child.get());
        } else if (layers) {
            m_readLayers.emplace_back(layers);
        } else if (LeftOutCamera(*child)) {
            // Said so; nothing of it is kept.
        } else if (!child->IsPropertyNode()) {
            // The inserted file's own materials, hints, environment and
            // lights would change the look of the whole scene.
            Pend(child.get());
            m_bReceived = true;
        } else if (child->IsLight()) {
            ++m_iLightsLeftOut;
        }
    }
}

void SceneRead::Pend(SgNode *node)
{
    m_pending.emplace_back(node);
    if (m_pTopLevel)
        m_pTopLevel->Add(node);
}

// A camera at the top of an inserted file would become the view of the
// whole scene (a camera met in the scene is looked through): it is left
// out and counted, and the command says so where it says it is done, as
// for the lights (a message box would hold the user for what is no fault).
bool SceneRead::LeftOutCamera(const SgNode &node)
{
    if (!node.IsDerivedFrom(SgCamera::ClassID()))
        return false;
    ++m_iCamerasLeftOut;
    return true;
}

// The first layer table of a replacing file becomes the document's; any
// further ones stay in the scene as the nodes they are, so that a save
// writes back what was read.
void SceneRead::TakeLayersNode(SgLayers &layers)
{
    if (m_bLayersTaken)
        return;
    m_bLayersTaken = true;
    if (layers.GetName().empty())
        layers.SetName(m_target.GetLayersName());
}

// Puts what was read so far into the scene; the first time, a replacing
// read first clears the scene.
void SceneRead::Commit(bool finishing)
{
    if (!m_bCommitted) {
        m_bCommitted = true;
        if (m_bReplace)
            m_target.ClearScene();
    }
    if (!m_readLayers.empty()) {
        for (SgRef<SgLayers> &layers : m_readLayers)
            MergeLayers(*layers);
        m_readLayers.clear();
        Renumber();
        // Objects that follow in the file are renumbered as they are read.
        m_stream.m_pLayerTable = &m_target.GetLayerMap();
    }
    if (finishing && &m_into == m_target.GetRoot() && !m_target.GetLayers() && SgLayers::AliveCount() == 0) {
        // The scene will need a new table, as nothing read is one: made
        // before the nodes read join, it is the same first node of the
        // root, and putting it there tells only the few nodes already in
        // the root that the state before them changed, not every node read.
        m_target.EnsureLayersNode();
    }
    if (m_pTopLevel)
        m_pTopLevel->Clear();
    for (SgRef<SgNode> &node : m_pending) {
        if (!m_into.AddChild(node.get()))
            m_stream.Report(std::string("A ") + node->GetClassName() + " could not be added to the scene", "Warning");
    }
    m_pending.clear();
    if (&m_into == m_target.GetRoot())
        m_target.AttachRoot(m_into);
}

// The document's table is found (or made) once the whole file is in:
// a default made at an earlier commit would stand beside the file's own.
void SceneRead::Finish()
{
    Commit(true);
    if (&m_into == m_target.GetRoot())
        m_target.EnsureLayersNode();
}

// Maps each layer of the file to the document's layer of that name, or to
// a new layer appended with the file's flags.
void SceneRead::MergeLayers(SgLayers &read)
{
    SgLayers *layers = m_target.GetLayers();
    if (!layers)
        layers = m_target.EnsureLayersNode();
    std::vector<int> &map = m_target.GetLayerMap();
    map.clear();
    if (!layers)
        return;
    std::map<std::string, int> existing;
    for (int i = 0; i < layers->GetLayerCount(); ++i)
        existing[layers->GetLayerName(i)] = i;
    for (int i = 0; i < read.GetLayerCount(); ++i) {
        const std::string name = read.GetLayerName(i);
        auto found = existing.find(name);
        if (found != existing.end()) {
            map.push_back(found->second);
            continue;
        }
        const int index = layers->m_names.AddVal(name);
        layers->m_flags.SetValue(index, read.GetLayerFlags(i));
        map.push_back(index);
    }
}

void SceneRead::Renumber()
{
    const std::vector<int> &map = m_target.GetLayerMap();
    for (SgRef<SgNode> &top : m_pending) {
        auto renumber = [&map](SgNode *node) {
            auto *object = node->IsObject() ? dynamic_cast<SgObject *>(node) : nullptr;
            if (!object)
                return;
            const int layer = object->m_layer.Get(false);
            if (layer >= 0 && layer < static_cast<int>(map.size()))
                object->m_layer = map[static_cast<size_t>(layer)];
        };
        renumber(top.get());
        ForEachBelow(top.get(), renumber);
    }
}

// A section no entry of the table reads is passed over without a word, as
// a section of a later version would be.
void SceneRead::ReadSection(const std::string &word)
{
    const SgSceneSections::Section *section = SgSceneSections::Find(word);
    if (!section || !section->reader)
        return;
    SgSceneSectionRead read;
    read.replace = m_bReplace;
    read.received = m_bReceived;
    section->reader(m_stream, read);
}

// A section whose keyword also names a node ("Layers"), which the reader
// would take it for: at the top of a document file, where the writer puts
// no such node (it stands inside "ROOT"), it is the section.
bool SceneRead::AtSectionNamingANode(std::string &keyword)
{
    for (const SgSceneSections::Section &section : SgSceneSections::All()) {
        if (section.namesANode && AtWord(section.keyword)) {
            keyword = section.keyword;
            return true;
        }
    }
    return false;
}

// Whether `word` stands next, whole; it is taken when it does. The word is
// looked at letter by letter and given back when it is another one: no more
// than its letters are ever taken back.
bool SceneRead::AtWord(const std::string &word)
{
    if (word.empty() || m_stream.PeekNonBlank() != word[0])
        return false;
    std::streambuf &text = *m_stream.m_pStream->rdbuf();
    size_t taken = 0;
    for (; taken < word.size(); ++taken) {
        if (m_stream.Peek() != word[taken])
            break;
        m_stream.Get();
    }
    if (taken == word.size()) {
        const int next = m_stream.Peek();
        if (next == EOF || next == '{' || std::isspace(next))
            return true;
    }
    while (taken-- > 0)
        text.sungetc();
    return false;
}
