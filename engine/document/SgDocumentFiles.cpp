// The document's files: opening a scene from disk, from an address or from a
// cabinet, inserting one into the scene, and saving the scene with the
// sections that follow it ("Scenario", "Layout", "View"; "Layers" is only
// read, from older files).
//
// A read changes the scene only once the scene part of the file has been read
// whole: a file that breaks off inside it leaves the document as it was. The
// sections after the scene cannot take it back again; when one of them breaks
// off, the result says so.
#include "engine/document/SgDocumentFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cctype>
#include <filesystem>
#include <set>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

#include "engine/engines/SgEngine.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/engines/lisp/Lisp.h"
#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgPathList.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/document/SgDocumentViewTrees.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/document/SgForeignObjects.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgCabinetExtractor.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgDocumentNames.h"
#include "engine/document/SgDocumentFormulas.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/document/SgLayoutNode.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgClock.h"
#include "platform/SgProgress.h"
#include "platform/SgReplacingFile.h"
#include "platform/UrlDownloader.h"
#include "engine/document/SgExternalFileLoader.h"
#include "engine/document/SgPipeReadBuffer.h"

namespace {

const char *const kLayoutOnly = "lay";

void ShowError(const std::string &text)
{
    SgDiagTellUser(SgDiagLevel::Error, "Document", text, "Error");
}

bool IsSeparatorNode(SgNode *node)
{
    return node && node->IsSeparator() && dynamic_cast<SgSeparator *>(node);
}

// Visits every node below `top` once (a shared node once), parents before
// children, without recursion: a file decides how deep its graph is.
void ForEachBelow(SgNode *top, const std::function<void(SgNode *)> &visit)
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

// Every node below `top` and every engine that feeds one of them (engines
// are written with ids too): what an insertion gives new ids.
void ForEachIdHolder(SgNode *top, const std::function<void(SgFieldMngr *)> &visit)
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

// The ids of what is below a target before a file is inserted into it; the
// insertion renews them, and its undo step gives them back (a save after
// Undo then writes the text of before, DEF names and connections included).
class IdsBeforeInsertion {
public:
    explicit IdsBeforeInsertion(SgNode &top)
    {
        ForEachIdHolder(&top, [this](SgFieldMngr *holder) {
            // A holder whose life nobody counts cannot be kept by a record.
            if (holder->GetRefCount() > 0)
                m_ids.push_back({SgRef<SgFieldMngr>(holder), holder->GetID(), NodeID()});
        });
    }
    // A read that left the scene as it was leaves its ids as they were.
    void Restore()
    {
        for (const Entry &entry : m_ids)
            entry.holder->SetID(entry.before);
    }
    // One record of the ids that changed, in the key point open now.
    void Record(SgDocument &document, SgSeparator &target)
    {
        std::vector<Entry> changed;
        for (Entry &entry : m_ids)
            if (!(entry.holder->GetID() == entry.before)) {
                entry.after = entry.holder->GetID();
                changed.push_back(std::move(entry));
            }
        if (changed.empty())
            return;
        auto ids = std::make_shared<std::vector<Entry>>(std::move(changed));
        document.History().AddUndoInfo(new SgUndoInfo(&target, [ids](bool forward) {
            for (const Entry &entry : *ids)
                entry.holder->SetID(forward ? entry.after : entry.before);
        }));
    }

private:
    struct Entry {
        SgRef<SgFieldMngr> holder;
        NodeID before;
        NodeID after;
    };
    std::vector<Entry> m_ids;
};

// The reader calls the installed scenario reader in the middle of the file;
// the scene read so far must be in place by then, because replacing the scene
// clears the scenario that the section is about to fill. For the life of one
// read this puts a step in front of the installed reader.
class ScenarioHookScope {
public:
    explicit ScenarioHookScope(std::function<void()> before) : m_saved(Vrml1InStream::GetScenarioReader())
    {
        Vrml1InStream::ScenarioReader saved = m_saved;
        Vrml1InStream::SetScenarioReader([saved, before = std::move(before)](Vrml1InStream &stream) {
            before();
            if (saved) {
                saved(stream);
                return;
            }
            stream.Report("The Scenario section is skipped: no scenario reader is installed", "Warning");
            if (!stream.SkipBracketed())
                stream.Fail("The file ends inside the Scenario section");
        });
    }
    ~ScenarioHookScope() { Vrml1InStream::SetScenarioReader(m_saved); }
    ScenarioHookScope(const ScenarioHookScope &) = delete;
    ScenarioHookScope &operator=(const ScenarioHookScope &) = delete;

private:
    Vrml1InStream::ScenarioReader m_saved;
};

// ---- Layout text ------------------------------------------------------------------

void WriteLayout(Vrml1Stream &out, const SgLayoutNode &node)
{
    out << "\n{ " << node.m_iKind << " " << node.m_dScale * 100.0 << " " << node.GetChildCount();
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (const SgLayoutNode *child = node.GetChild(i))
            WriteLayout(out, *child);
    out << " }";
}

template <class T>
bool ParseNumber(const std::string &word, T &value)
{
    const char *end = word.data() + word.size();
    const auto parsed = std::from_chars(word.data(), end, value);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

class LayoutReader {
public:
    explicit LayoutReader(Vrml1InStream &stream) : m_stream(stream) {}

    // False (and the stream failed) when the text is no layout tree.
    bool Read(SgLayoutNode &node, int depth)
    {
        if (depth > SgDocumentFiles::kMaxLayoutDepth || ++m_nodes > SgDocumentFiles::kMaxLayoutNodes)
            return Damaged("it nests too deeply or holds too many nodes");
        std::string open;
        if (!Word(open))
            return false;
        if (open != "{")
            return Damaged("a { is missing");
        int kind = 0;
        double scale = 0;
        int count = 0;
        std::string word;
        if (!Word(word))
            return false;
        if (!ParseNumber(word, kind))
            return Damaged("the kind " + Vrml1InStream::Echo(word) + " is no number");
        if (!Word(word))
            return false;
        if (!ParseNumber(word, scale) || !std::isfinite(scale))
            return Damaged("the scale " + Vrml1InStream::Echo(word) + " is no number");
        if (!Word(word))
            return false;
        if (!ParseNumber(word, count) || count < 0 || count > SgLayoutNode::kMaxChildren)
            return Damaged("the child count " + Vrml1InStream::Echo(word) + " is not between 0 and " +
                           std::to_string(SgLayoutNode::kMaxChildren));
        node.m_iKind = kind;
        node.m_dScale = scale / 100.0;
        for (int i = 0; i < count; ++i) {
            SgLayoutNode *child = node.AddChild();
            if (!child || !Read(*child, depth + 1))
                return child ? false : Damaged("a node holds too many children");
        }
        if (!Word(word))
            return false;
        if (word != "}")
            return Damaged("a } is missing");
        return true;
    }

private:
    bool Word(std::string &word)
    {
        if (m_stream.ReadWord(word))
            return true;
        if (!m_stream.HasFailed())
            m_stream.Fail("The file ends inside the Layout section");
        return false;
    }
    bool Damaged(const std::string &why)
    {
        m_stream.Fail("The Layout section is damaged: " + why);
        return false;
    }

    Vrml1InStream &m_stream;
    int m_nodes = 0;
};

void CopyLayout(const SgLayoutNode &from, SgLayoutNode &to)
{
    to.m_iKind = from.m_iKind;
    to.m_dScale = from.m_dScale;
    for (int i = 0; i < from.GetChildCount(); ++i) {
        const SgLayoutNode *child = from.GetChild(i);
        SgLayoutNode *copy = child ? to.AddChild() : nullptr;
        if (copy)
            CopyLayout(*child, *copy);
    }
}

// ---- Reading ----------------------------------------------------------------------

// One read of scene text into a document.
class SceneRead {
public:
    SceneRead(SgDocument &document, Vrml1InStream &stream, bool replace, SgSeparator &target)
        : m_document(document), m_stream(stream), m_bReplace(replace), m_target(target)
    {
    }

    int Run()
    {
        m_document.Layers().GetLayerMap().clear();
        if (!SgOpenAction::IsValidFile(m_stream))
            return SgDocumentFiles::kNothingRead;
        if (!m_bReplace)
            AssignIds();

        ScenarioHookScope hook([this] { Commit(); });
        while (!m_stream.HasFailed() && !m_stream.AtEnd()) {
            if (AtLayersSection()) {
                Commit();
                ReadLayersSection();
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
            m_document.Layers().GetLayerMap().clear();
            ShowError(m_stream.m_strFileName + " could not be read; the scene is unchanged");
            return SgDocumentFiles::kNothingRead;
        }
        Finish();
        m_stream.m_pLayerTable = nullptr;
        m_document.Layers().GetLayerMap().clear();
        if (failed)
            ShowError("The end of " + m_stream.m_strFileName + " could not be read; the scene before it was read");
        return failed ? SgDocumentFiles::kIncomplete : SgDocumentFiles::kReadDone;
    }

    // Whether the scene has taken what was read (a failure then can no
    // longer leave it as it was).
    bool HasChangedScene() const { return m_bCommitted; }
    // The lights of the file's top level an insertion left out.
    int LightsLeftOut() const { return m_iLightsLeftOut; }
    // The cameras of the file's top level an insertion left out.
    int CamerasLeftOut() const { return m_iCamerasLeftOut; }

private:
    // Persistent ids of the scene already there are made new, so that those
    // of the inserted file (which may be this very scene again) do not clash.
    void AssignIds()
    {
        ForEachIdHolder(&m_target, [](SgFieldMngr *holder) { holder->AssignID(); });
    }

    void Take(SgFieldMngr *container)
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
            m_pending.emplace_back(node);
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
                m_pending.push_back(child);
            } else if (layers) {
                m_readLayers.emplace_back(layers);
            } else if (LeftOutCamera(*child)) {
                // Said so; nothing of it is kept.
            } else if (!child->IsPropertyNode()) {
                // The inserted file's own materials, hints, environment and
                // lights would change the look of the whole scene.
                m_pending.push_back(child);
                m_bReceived = true;
            } else if (child->IsLight()) {
                ++m_iLightsLeftOut;
            }
        }
    }

    // A camera at the top of an inserted file would become the view of the
    // whole scene (a camera met in the scene is looked through): it is left
    // out and counted, and the command says so where it says it is done, as
    // for the lights (a message box would hold the user for what is no fault).
    bool LeftOutCamera(const SgNode &node)
    {
        if (!node.IsDerivedFrom(SgCamera::ClassID()))
            return false;
        ++m_iCamerasLeftOut;
        return true;
    }

    // The first layer table of a replacing file becomes the document's; any
    // further ones stay in the scene as the nodes they are, so that a save
    // writes back what was read.
    void TakeLayersNode(SgLayers &layers)
    {
        if (m_bLayersTaken)
            return;
        m_bLayersTaken = true;
        if (layers.GetName().empty())
            layers.SetName(SgDocumentNames::kLayersName);
    }

    // Puts what was read so far into the scene; the first time, a replacing
    // read first clears the scene.
    void Commit(bool finishing = false)
    {
        if (!m_bCommitted) {
            m_bCommitted = true;
            if (m_bReplace) {
                m_document.Selection().DeselectAll();
                m_document.ClearScene(false);
            }
        }
        if (!m_readLayers.empty()) {
            for (SgRef<SgLayers> &layers : m_readLayers)
                MergeLayers(*layers);
            m_readLayers.clear();
            Renumber();
            // Objects that follow in the file are renumbered as they are read.
            m_stream.m_pLayerTable = &m_document.Layers().GetLayerMap();
        }
        if (finishing && &m_target == m_document.GetRoot() && !m_document.Layers().GetLayers() &&
            SgLayers::AliveCount() == 0) {
            // The scene will need a new table, as nothing read is one: made
            // before the nodes read join, it is the same first node of the
            // root, and putting it there tells only the few nodes already in
            // the root that the state before them changed, not every node read.
            m_document.Layers().EnsureLayersNode();
        }
        for (SgRef<SgNode> &node : m_pending) {
            if (!m_target.AddChild(node.get()))
                m_stream.Report(std::string("A ") + node->GetClassName() + " could not be added to the scene",
                                "Warning");
        }
        m_pending.clear();
        if (&m_target == m_document.GetRoot())
            m_target.SetDocument(&m_document);
    }

    // The document's table is found (or made) once the whole file is in:
    // a default made at an earlier commit would stand beside the file's own.
    void Finish()
    {
        Commit(true);
        if (&m_target == m_document.GetRoot())
            m_document.Layers().EnsureLayersNode();
    }

    // Maps each layer of the file to the document's layer of that name, or to
    // a new layer appended with the file's flags.
    void MergeLayers(SgLayers &read)
    {
        SgLayers *layers = m_document.Layers().GetLayers();
        if (!layers)
            layers = m_document.Layers().EnsureLayersNode();
        std::vector<int> &map = m_document.Layers().GetLayerMap();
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

    void Renumber()
    {
        const std::vector<int> &map = m_document.Layers().GetLayerMap();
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

    void ReadSection(const std::string &word)
    {
        if (word == "View")
            ReadViewSection();
        else if (word == "Layers")
            ReadLayersSection();
        else if (word == "Layout")
            ReadLayoutSection();
    }

    void ReadViewSection()
    {
        SgRef<SgSeparator> read[SgDocumentFiles::kMaxViewTrees];
        const int count = m_document.Files().ReadView(m_stream, read, false);
        std::vector<SgRef<SgSeparator>> trees;
        for (int i = 0; i < count; ++i)
            trees.push_back(std::move(read[i]));
        if (m_stream.HasFailed() || trees.empty() || (!m_bReplace && m_bReceived))
            return;
        if (m_document.Viewers().GetViewerCount() == 0 && !m_document.Viewers().GetActiveViewer()) {
            m_document.Files().KeepUnviewedTrees(std::vector<SgRef<SgNode>>(trees.begin(), trees.end()));
            return;
        }
        m_document.Viewers().ReplaceViewTree(trees.front().get(), nullptr, m_stream.m_nVersion);
    }

    // "Layers" is also the keyword of the layer-table node, which the reader
    // would take it for; at the top of a document file, where the writer puts
    // no such node (it stands inside "ROOT"), it is the old section. The word
    // is looked at letter by letter and given back when it is another one:
    // no more than its six letters are ever taken back.
    bool AtLayersSection()
    {
        static const char kWord[] = "Layers";
        if (m_stream.PeekNonBlank() != kWord[0])
            return false;
        std::streambuf &text = *m_stream.m_pStream->rdbuf();
        size_t taken = 0;
        for (; kWord[taken]; ++taken) {
            if (m_stream.Peek() != kWord[taken])
                break;
            m_stream.Get();
        }
        if (!kWord[taken]) {
            const int next = m_stream.Peek();
            if (next == EOF || next == '{' || std::isspace(next))
                return true;
        }
        while (taken-- > 0)
            text.sungetc();
        return false;
    }

    // Older files list their layers in a section of their own.
    void ReadLayersSection()
    {
        SgLayers *layers = m_document.Layers().GetLayers();
        if (!layers)
            layers = m_document.Layers().EnsureLayersNode();
        if (!layers)
            return;
        layers->m_names.SetCount(0);
        layers->m_flags.SetCount(0);
        std::string word;
        for (;;) {
            if (!m_stream.ReadWord(word)) {
                if (!m_stream.HasFailed())
                    m_stream.Fail("The file ends inside the Layers section");
                break;
            }
            if (word[0] == '}')
                break;
            CLayer layer;
            if (!SgOpenAction::ReadQuotedString(m_stream, layer.name)) {
                if (!m_stream.HasFailed())
                    m_stream.Fail("The Layers section is damaged: a layer name is missing");
                break;
            }
            int flag = 0;
            if (!m_stream.ReadWord(word) || !ParseNumber(word, flag)) {
                if (!m_stream.HasFailed())
                    m_stream.Fail("The Layers section is damaged: the flag of " + Vrml1InStream::Echo(layer.name) +
                                  " is no number");
                break;
            }
            layer.flags = flag ? 1 : 0;
            m_document.Layers().AddLayer(layer);
        }
        if (m_document.Layers().GetLayerCount() == 0)
            m_document.Layers().AddLayer(CLayer{0, SgDocumentNames::kFirstLayer});
    }

    // The layout is read aside and only installed when it is whole.
    void ReadLayoutSection()
    {
        SgLayoutNode read;
        LayoutReader reader(m_stream);
        if (!reader.Read(read, 0))
            return;
        m_document.ResetLayout();
        if (SgLayoutNode *layout = m_document.GetLayoutRoot())
            CopyLayout(read, *layout);
    }

    SgDocument &m_document;
    Vrml1InStream &m_stream;
    const bool m_bReplace;
    SgSeparator &m_target;
    std::vector<SgRef<SgNode>> m_pending;
    std::vector<SgRef<SgLayers>> m_readLayers;
    bool m_bCommitted = false;
    bool m_bReceived = false;
    bool m_bTookAny = false;
    int m_iLightsLeftOut = 0;
    int m_iCamerasLeftOut = 0;
    bool m_bLayersTaken = false;
};

// Where the first bytes of a stream say it is no scene text.
int SniffContainer(std::istream &stream, const char *name)
{
    const std::istream::pos_type start = stream.tellg();
    unsigned char head[4] = {};
    std::streamsize got = 0;
    if (start != std::istream::pos_type(-1)) {
        stream.read(reinterpret_cast<char *>(head), sizeof head);
        got = stream.gcount();
        stream.clear();
        stream.seekg(start);
    } else if (stream.peek() != std::char_traits<char>::eof()) {
        // Cannot be rewound: one byte tells gzip, and a cabinet, which starts
        // with the same letter as no scene text, fails as text.
        head[0] = static_cast<unsigned char>(stream.peek());
        got = 1;
    }
    if (got >= 4 && std::memcmp(head, "MSCF", 4) == 0)
        return SgDocumentFiles::kCabinet;
    if ((got >= 2 && head[0] == 0x1F && head[1] == 0x8B) || (got == 1 && head[0] == 0x1F)) {
        ShowError(std::string(name ? name : "The file") +
                  " is compressed with gzip; unpack it and open the scene file inside");
        return SgDocumentFiles::kCompressed;
    }
    return SgDocumentFiles::kReadDone;
}

// Writes the file `path` leads to through `write`, a block at a time (a
// scene's text is never held whole), in place of the old one only when
// everything was written: a failed save leaves the old file as it was, and a
// save through a link leaves the link.
bool WriteFileReplacing(const std::string &path, const std::function<bool(std::ostream &)> &write)
{
    SgReplacingFile file(path);
    if (!file.IsOpen()) {
        ShowError("Cannot write " + path + ": " + file.GetError());
        return false;
    }
    if (!file.WriteStream(write)) {
        // The writer has told what went wrong with the scene itself; a
        // failure of the file is said here.
        if (!file.GetError().empty())
            ShowError("Cannot write " + path + ": " + file.GetError());
        return false;
    }
    if (!file.Commit()) {
        ShowError("Cannot write " + path + ": " + file.GetError());
        return false;
    }
    return true;
}

// Kinds that name a format of their own, which scene text is not: a save
// asked for one is refused rather than writing text under its name.
bool IsOtherFormat(const char *kind)
{
    if (!kind)
        return false;
    std::string lower = kind;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char *other : {"stl", "iv", "bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff", "obj", "3ds", "dxf",
                              "x3d", "gltf", "glb", "ply", "off"})
        if (lower == other)
            return true;
    return false;
}

bool IsLayoutOnly(const char *kind)
{
    return kind && std::strcmp(kind, kLayoutOnly) == 0;
}

} // namespace

// ---- SgDocumentFiles ------------------------------------------------------------------

const char *SgDocumentFiles::Describe(int result)
{
    switch (result) {
    case SgDocumentFiles::kReadDone:
        return "read";
    case SgDocumentFiles::kNothingRead:
        return "could not be read";
    case SgDocumentFiles::kCabinet:
        return "is a cabinet archive, not scene text";
    case SgDocumentFiles::kCompressed:
        return "is compressed with gzip";
    case SgDocumentFiles::kIncomplete:
        return "breaks off after the scene";
    default:
        return "could not be read";
    }
}

bool SgDocumentFiles::IsReadOnlyFile(const std::string &path)
{
    return SgReplacingFile::IsReadOnly(path);
}

std::string SgDocumentFiles::BypassCache(const std::string &url, int64_t count)
{
    const bool hasQuery = url.size() > 1 && url.find('?', 1) != std::string::npos;
    return url + (hasQuery ? "" : "?") + "&abc=" + std::to_string(count);
}

// ---- Opening ---------------------------------------------------------------------------

SgDocumentFiles::SgDocumentFiles(SgDocument &document) : m_document(document) {}

SgDocumentFiles::~SgDocumentFiles() = default;

void SgDocumentFiles::ForgetUnviewedTrees()
{
    m_unviewedTrees.clear();
}

int SgDocumentFiles::OpenFile(const char *name, bool replace, SgNode *parent)
{
    if (!name || !*name)
        return kNothingRead;
    if (std::strlen(name) > kMaxNameLength) {
        ShowError("The name is too long to be opened (more than " + std::to_string(kMaxNameLength) +
                  " characters)");
        return kNothingRead;
    }

    // A scene that came from an address or out of a cabinet has no file of
    // the user's behind it: a later Save must ask where to go, never write
    // into the download cache or a folder that is gone.
    bool fromElsewhere = false;
    std::string local = name;
    if (UrlDownloader::IsUrl(local)) {
        std::string address = local;
        if (m_bCachedDownload == 0)
            address = BypassCache(address, GetClock().Milliseconds());
        UrlDownloader::Options options;
        options.useCached = m_bCachedDownload != 0;
        const UrlDownloader::Result download = UrlDownloader::Download(address, options);
        if (!download) {
            ShowError("Cannot download " + std::string(name) + ": " +
                      (download.reason.empty() ? download.error : download.reason));
            return kNothingRead;
        }
        local = download.file.string();
        fromElsewhere = true;
    }

    int result = kNothingRead;
    {
        SgKeyPoint keyPoint(&m_document);
        const std::string previousName = m_fileName;
        result = ReadFile(local.c_str(), replace, parent);
        if (result == kCabinet) {
            SgCabinetExtractor extractor;
            const SgCabinetExtractor::Result unpacked = extractor.Extract(local);
            if (!unpacked) {
                ShowError("Cannot open the cabinet " + unpacked.error);
                result = kNothingRead;
            } else {
                m_cabinetPath = unpacked.file.string();
                result = ReadFile(m_cabinetPath.c_str(), replace, parent);
                m_cabinetPath.clear();
                if (result == kCabinet) {
                    ShowError(std::string(name) + " holds another cabinet, which is not opened");
                    result = kNothingRead;
                }
            }
            fromElsewhere = true;
        }
        if (replace && fromElsewhere)
            m_fileName = result == kReadDone || result == kIncomplete ? std::string() : previousName;
    }
    m_document.Refresh(1);
    return result;
}

int SgDocumentFiles::ReadFile(const char *path, bool replace, SgNode *parent)
{
    if (!path || !*path)
        return kNothingRead;
    if (parent && !IsSeparatorNode(parent)) {
        ShowError(std::string("A scene can only be inserted into a separator, not into a ") + parent->GetClassName());
        return kNothingRead;
    }
    // A folder opens as a stream here and fails only at the first read,
    // with the library's wording.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        ShowError(std::string("Cannot open ") + path + ": it is a folder, not a scene file");
        return kNothingRead;
    }
    int result;
    struct stat status {};
    if (::stat(path, &status) == 0 && S_ISFIFO(status.st_mode)) {
        // Opened the ordinary way, a pipe nobody writes into would hold the
        // program until someone did.
        SgPipeReadBuffer pipe(path);
        if (!pipe.IsOpen()) {
            ShowError(std::string("Cannot open ") + path + ": " + pipe.GetError());
            return kNothingRead;
        }
        std::istream in(&pipe);
        if (in.peek() == std::char_traits<char>::eof() && !pipe.GetError().empty()) {
            ShowError(std::string("Cannot open ") + path + ": " + pipe.GetError());
            return kNothingRead;
        }
        result = ReadFileStream(in, path, replace, static_cast<SgSeparator *>(parent));
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            ShowError(std::string("Cannot open ") + path + ": " + std::strerror(errno));
            return kNothingRead;
        }
        result = ReadFileStream(file, path, replace, static_cast<SgSeparator *>(parent));
    }
    if (replace && (result == kReadDone || result == kIncomplete))
        m_fileName = path;
    return result;
}

namespace {

// Reads of at least this many bytes say how far they got (a window shows it
// on its status line); a smaller scene is read before anyone could look.
constexpr uint64_t kSceneReadProgressFromBytes = 1 << 20;

// The bytes left in a stream that can tell its size; 0 for one that cannot.
uint64_t SceneStreamBytesLeft(std::istream &stream)
{
    const std::istream::pos_type start = stream.tellg();
    if (start == std::istream::pos_type(-1))
        return 0;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.clear();
    stream.seekg(start);
    return end > start ? static_cast<uint64_t>(end - start) : 0;
}

// The children of `group` that are not among `before`, in their order.
std::vector<SgNode *> ChildrenNotIn(const SgGroup &group, const std::vector<SgNode *> &before)
{
    const std::unordered_set<SgNode *> old(before.begin(), before.end());
    std::vector<SgNode *> added;
    for (SgNode *child : group.GetChildList())
        if (!old.count(child))
            added.push_back(child);
    return added;
}

// The group a scene read into `into` puts its nodes in: an object takes its
// content into its inner group (SgObject::AddChild), and only there are
// the nodes found again, and taken out by an undo.
SgSeparator &ReadHolder(SgSeparator &into)
{
    if (into.IsDerivedFrom(SgObject::ClassID()))
        if (SgSeparator *inner = static_cast<SgObject &>(into).GetInnerGroup())
            return *inner;
    return into;
}

} // namespace

int SgDocumentFiles::ReadFileStream(std::istream &stream, const char *name, bool replace, SgSeparator *target)
{
    // Replacing puts the file's scene under the root, whatever the target.
    SgSeparator *into = replace || !target ? m_document.GetRoot() : target;
    if (!into)
        return kNothingRead;
    const int kind = SniffContainer(stream, name);
    if (kind != kReadDone)
        return kind;
    // An inserted scene is an edit: what it adds to the target is recorded
    // once it is read, as one step (see RecordInserted), in the group that
    // takes the nodes in.
    SgSeparator &holder = ReadHolder(*into);
    std::vector<SgNode *> before;
    std::optional<IdsBeforeInsertion> ids;
    if (!replace) {
        for (int i = 0; i < holder.GetNumChildren(); ++i)
            before.push_back(holder.GetChild(i));
        if (m_document.IsUndoRecording())
            ids.emplace(*into);
    }
    const int result = ReadSceneUnrecorded(stream, name, replace, *into);
    if (!replace && (result == kReadDone || result == kIncomplete) && m_document.IsUndoRecording()) {
        SgKeyPoint keyPoint(&m_document);
        if (ids)
            ids->Record(m_document, *into);
        RecordInserted(holder, before);
    } else if (ids && result == kNothingRead) {
        ids->Restore();
    }
    return result;
}

void SgDocumentFiles::RecordInserted(SgSeparator &into, const std::vector<SgNode *> &before)
{
    if (!m_document.IsUndoRecording())
        return;
    const std::unordered_set<SgNode *> old(before.begin(), before.end());
    SgKeyPoint keyPoint(&m_document);
    for (int i = 0; i < into.GetNumChildren(); ++i) {
        SgNode *child = into.GetChild(i);
        if (!old.count(child))
            SgDocumentLink::RecordChild(&m_document, true, &into, child, i > 0 ? into.GetChild(i - 1) : nullptr);
    }
}

int SgDocumentFiles::ReadSceneUnrecorded(std::istream &stream, const char *name, bool replace, SgSeparator &target)
{
    SgSeparator *into = &target;
    // Loading is no edit: nothing of it goes on the undo list. Formulas read
    // now belong to this document's interpreter, and a load is a unit of
    // work of its own.
    SgUndoRecordingPause pause(&m_document);
    LispContextScope lisp(m_document.Formulas().GetLispContext());
    LispStartWorkUnit(m_document.Formulas().GetLispContext());
    SgRef<SgSeparator> keepTarget(into);
    std::optional<SgWorkProgress> progress;
    if (const uint64_t bytes = SceneStreamBytesLeft(stream); bytes >= kSceneReadProgressFromBytes)
        progress.emplace("Reading scene", bytes);
    Vrml1InStream in(stream, name ? name : "", &m_document);
    if (progress)
        in.SetProgress(&*progress);
    // A file an inline names: what is said of the file as a whole says
    // where the inline stands too.
    if (!replace && into != m_document.GetRoot())
        in.SetNamedAt(into->GetReadPlacePrefix());
    SceneRead read(m_document, in, replace, *into);
    int result = kNothingRead;
    m_iLightsLeftOut = 0;
    m_iCamerasLeftOut = 0;
    const std::vector<SgNode *> before = replace ? std::vector<SgNode *>() : into->GetChildList();
    struct Depth {
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_iReadDepth);
    try {
        result = read.Run();
    } catch (const std::exception &error) {
        ShowError(std::string(name ? name : "The scene") + " could not be read: " + error.what());
        result = read.HasChangedScene() ? kIncomplete : kNothingRead;
    }
    m_document.Layers().GetLayerMap().clear();
    if (replace && (result == kReadDone || result == kIncomplete))
        m_bForeignFile = in.m_bForeign;
    if (result == kReadDone || result == kIncomplete) {
        m_iLightsLeftOut = read.LightsLeftOut();
        m_iCamerasLeftOut = read.CamerasLeftOut();
        // External files are found (and fetched) now, never while drawing.
        SgExternalFileLoader::Source source;
        source.remoteAllowed = IsRemoteContentAllowed();
        source.useCachedDownload = GetCachedDownload() != 0;
        source.read = [this](const std::string &file, SgNode *inlined) {
            const int read = ReadFile(file.c_str(), false, inlined);
            return read == kReadDone ? std::string() : std::string(Describe(read));
        };
        SgExternalFileLoader::Prepare(source, into, name ? name : "");
        // Once the inlined files are in, which stay whole (their content is
        // the other file's, read at a deeper level).
        if (m_bObjectsOfForeignFiles && in.m_bForeign && m_iReadDepth == 1)
            SgForeignObjects::Make(*into, ChildrenNotIn(*into, before));
        m_document.Viewers().RedrawAllViewers(nullptr);
        // The undo list of a replaced scene names nodes that are gone.
        if (replace)
            m_document.History().ResetUndo();
    }
    return result;
}

void SgDocumentFiles::KeepUnviewedTrees(std::vector<SgRef<SgNode>> trees)
{
    m_unviewedTrees = std::move(trees);
}

// `trees` has room for kMaxViewTrees entries.
int SgDocumentFiles::ReadView(Vrml1InStream &stream, SgRef<SgSeparator> *trees, bool keyword)
{
    std::string word;
    if (keyword && (!stream.ReadWord(word) || word != "View"))
        return 0;
    if (!stream.ReadWord(word)) {
        if (!stream.HasFailed())
            stream.Fail("The file ends inside the View section");
        return 0;
    }
    if (word != "{") {
        stream.Fail("The View section is damaged: a { is missing");
        return 0;
    }
    int count = 0;
    while (!stream.HasFailed()) {
        const int next = stream.PeekNonBlank();
        if (next == EOF) {
            stream.Fail("The file ends inside the View section");
            break;
        }
        if (next == '}') {
            stream.Get();
            break;
        }
        SgFieldMngr *container = SgOpenAction::CreateObject(stream);
        if (!container) {
            if (stream.HasFailed() || stream.m_szWord.empty())
                continue;
            stream.Report("Unknown node type: " + Vrml1InStream::Echo(stream.m_szWord) + " (the block is skipped)", "Warning");
            if (!stream.SkipBracketed())
                stream.Fail("The file ends inside the " + Vrml1InStream::Echo(stream.m_szWord) + " block");
            continue;
        }
        SgRef<SgFieldMngr> hold(container);
        auto *node = container->IsNode() ? static_cast<SgNode *>(container) : nullptr;
        if (!IsSeparatorNode(node)) {
            stream.Report(std::string("A ") + container->GetClassName() + " in the View section is no view scene",
                          "Warning");
            continue;
        }
        if (count >= kMaxViewTrees)
            continue; // more views than a layout shows
        trees[count] = static_cast<SgSeparator *>(node);
        ++count;
    }
    return count;
}

// ---- Saving -----------------------------------------------------------------------------

int SgDocumentFiles::Save(const char *path, const char *kind)
{
    if (!path || !*path)
        return 0;
    if (UrlDownloader::IsUrl(path)) {
        ShowError(std::string("Cannot save to an address: ") + path);
        return 0;
    }
    if (IsOtherFormat(kind)) {
        ShowError(std::string("Cannot save ") + path + " as " + kind +
                  ": the scene is written as scene text (.kvrx or .wrl) only");
        return 0;
    }
    m_savingTo = path;
    // The file gets the document, not what an open dialog previews in it:
    // that becomes the document only when the dialog's OK keeps it. A file
    // saved meanwhile holds the scene as it was before the dialog.
    struct OpenStaysAside {
        SgDocumentFiles &files;
        int count;
        ~OpenStaysAside()
        {
            files.m_document.History().PutBackOpenStays(count);
            files.m_savingTo.clear();
        }
    } aside{*this, m_document.History().SetAsideOpenStays()};
    m_document.History().NoteUndoWrittenPoint();
    const bool written =
        WriteFileReplacing(path, [&](std::ostream &out) { return SaveStream(nullptr, &out, kind) != 0; });
    return written ? 1 : 0;
}

int SgDocumentFiles::SaveStream(SgNode *root, std::ostream *stream, const char *kind)
{
    if (!stream)
        return 0;
    Vrml1Stream out(*stream);
    std::unique_ptr<SgSaveAction> sceneAction;
    if (!IsLayoutOnly(kind)) {
        SgNode *scene = root ? root : m_document.GetRoot();
        if (!scene)
            return 0;
        sceneAction = std::make_unique<SgSaveAction>(false);
        SgSaveAction &action = *sceneAction;
        action.SetStream(&out);
        action.SetTargetFile(m_savingTo, m_fileName);
        action.WriteHeader(Vrml1Format::kWriterVersion);
        // The view section follows in the same text: what its trees share
        // with the scene is named there.
        std::vector<SgNode *> trees = SgViewerTreesToWrite(m_document.Viewers(), m_document.GetLayoutRoot(), true);
        if (trees.empty())
            for (const SgRef<SgNode> &tree : m_unviewedTrees)
                trees.push_back(tree.get());
        for (SgNode *tree : trees)
            action.AlsoWrites(tree);
        if (!action.Apply(scene)) {
            ShowError("The scene could not be written: " + action.GetError());
            return 0;
        }
        // After the scene, by the same action: the tracks name their nodes by
        // the ids the scene was written under.
        if (SgAnimationMngr *animation = m_document.GetAnimationMngr())
            SgAnimationMngr::SaveScenario(&action, animation);
    }
    out << "Layout\n";
    if (const SgLayoutNode *layout = m_document.GetLayoutRoot())
        WriteLayout(out, *layout);
    else
        WriteLayout(out, SgLayoutNode());
    SaveView(out, true, sceneAction.get());
    return stream->good() ? 1 : 0;
}

int SgDocumentFiles::SaveSelection(SgSelectionHandler *handler, const char *path)
{
    if (!handler || !path || !*path)
        return 0;
    const auto write = [&](std::ostream &text) {
        Vrml1Stream out(text);
        SgSaveAction action(false);
        action.SetStream(&out);
        action.WriteHeader(Vrml1Format::kWriterVersion);
        const SgPathList &selection = handler->GetPathList();
        for (POSITION position = selection.GetFirst(); position;) {
            SgPath selected = selection.GetNext(position);
            SgNode *last = selected.IsEmpty() ? nullptr : selected.GetLastElement();
            if (last && !action.Apply(last)) {
                ShowError("The selection could not be written: " + action.GetError());
                return false;
            }
        }
        return true;
    };
    return WriteFileReplacing(path, write) ? 1 : 0;
}

void SgDocumentFiles::SaveView(Vrml1Stream &stream, bool allViewers, const SgSaveAction *scene)
{
    stream << "\nView {\n";
    // One file, one set of names: each tree goes on from the names the scene
    // and the trees before it were written under. The scene is written once,
    // before the sections: its root is left out of the view trees.
    SgSaveAction names(true);
    if (scene)
        names.ContinueNamesOf(*scene);
    std::vector<SgNode *> trees = SgViewerTreesToWrite(m_document.Viewers(), m_document.GetLayoutRoot(), allViewers);
    if (trees.empty())
        for (const SgRef<SgNode> &tree : m_unviewedTrees)
            trees.push_back(tree.get());
    for (SgNode *tree : trees) {
        SgSaveAction action(true);
        action.SetStream(&stream);
        action.ContinueNamesOf(names);
        action.Apply(tree);
        names.ContinueNamesOf(action);
    }
    stream << "}\n";
}
