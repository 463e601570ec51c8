/*
 * Reads and writes the three document sections that follow the scene in a saved file, and
 * registers them in the scene text's table of sections. "Layout" is a nested tree of braces, each
 * node holding its kind, its scale as a percentage, its child count and then its children. The
 * tree is read into a local node and copied into the document's layout only once it has been read
 * whole. "View" hands the first tree read to the active viewer, or keeps the trees for later when
 * the document has no viewer. "Layers" is read only: it refills the layer list and makes sure at
 * least one layer remains.
 */
#include "engine/document/SgDocumentSections.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgDocumentNames.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgLayoutNode.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSceneSections.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"

namespace {

// ---- Layout text ------------------------------------------------------------------

void WriteLayout(Vrml1Stream &out, const SgLayoutNode &node)
{
    // The scale is written as a percentage (0.5 becomes 50), and the reader divides by 100 again.
    // The child count comes before the children so that the reader knows how many subtrees follow.
    out << "\n{ " << node.m_iKind << " " << node.m_dScale * 100.0 << " " << node.GetChildCount();
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (const SgLayoutNode *child = node.GetChild(i))
            WriteLayout(out, *child);
    out << " }";
}

// Only a word that is wholly a number is accepted: "12" gives 12, but "12x" fails because
// from_chars stops before the end of the word.
template <class T>
bool ParseNumber(const std::string &word, T &value)
{
    const char *end = word.data() + word.size();
    const auto parsed = std::from_chars(word.data(), end, value);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

// Reads one Layout tree from the stream. Every error fails the stream with a message, so a false
// result never needs a message of its own.
class LayoutReader {
public:
    explicit LayoutReader(Vrml1InStream &stream) : m_stream(stream) {}

    // False (and the stream failed) when the text is no layout tree.
    bool Read(SgLayoutNode &node, int depth)
    {
        // m_nodes counts every node of the whole read, not just one level. The depth limit bounds
        // the recursion, and the node limit bounds the total size.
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
        // from_chars for double also accepts words such as "inf" and "nan", so isfinite is what
        // rejects them.
        if (!ParseNumber(word, scale) || !std::isfinite(scale))
            return Damaged("the scale " + Vrml1InStream::Echo(word) + " is no number");
        if (!Word(word))
            return false;
        // The count is bounded before any child is added, so a damaged count such as -1 or a huge
        // number allocates nothing.
        if (!ParseNumber(word, count) || count < 0 || count > SgLayoutNode::kMaxChildren)
            return Damaged("the child count " + Vrml1InStream::Echo(word) + " is not between 0 and " +
                           std::to_string(SgLayoutNode::kMaxChildren));
        // The node's fields are set only once all three numbers have parsed.
        node.m_iKind = kind;
        node.m_dScale = scale / 100.0;
        for (int i = 0; i < count; ++i) {
            SgLayoutNode *child = node.AddChild();
            // When AddChild returns null, the node has no room left and the section is reported as
            // damaged. When the child's own read fails, the stream has already failed with that
            // read's message, so no second message is added.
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
        // An earlier, more precise failure message is kept. Only a stream that simply ran out of
        // words is failed here.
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

// Copies the tree node by node into a layout reached through the document. Null children in the
// source, or a child that cannot be added, are skipped, so the copy may be smaller than the
// source.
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

// ---- Sections ---------------------------------------------------------------------

// The layout is read aside and only installed when it is whole.
void ReadLayoutSection(Vrml1InStream &stream, const SgSceneSectionRead &)
{
    // The layout is read into a local tree, so a damaged section returns before the document's
    // layout is touched.
    SgLayoutNode read;
    LayoutReader reader(stream);
    if (!reader.Read(read, 0))
        return;
    SgDocument *document = stream.m_pDocument;
    if (!document)
        return;
    document->ResetLayout();
    if (SgLayoutNode *layout = document->GetLayoutRoot())
        CopyLayout(read, *layout);
}

void WriteLayoutSection(Vrml1Stream &out, SgDocument *document, SgSaveAction *)
{
    out << "Layout\n";
    // With no document or no layout root, a default-constructed node is written, so the keyword is
    // always followed by a tree.
    if (const SgLayoutNode *layout = document ? document->GetLayoutRoot() : nullptr)
        WriteLayout(out, *layout);
    else
        WriteLayout(out, SgLayoutNode());
}

void ReadViewSection(Vrml1InStream &stream, const SgSceneSectionRead &section)
{
    SgDocument *document = stream.m_pDocument;
    if (!document) {
        // A read without a document has no viewers to show the trees in.
        stream.SkipBracketed();
        return;
    }
    SgRef<SgSeparator> read[SgDocumentFiles::kMaxViewTrees];
    // ReadView fills at most kMaxViewTrees entries of the array and returns how many it filled.
    // Those entries are moved into a vector.
    const int count = document->Files().ReadView(stream, read, false);
    std::vector<SgRef<SgSeparator>> trees;
    for (int i = 0; i < count; ++i)
        trees.push_back(std::move(read[i]));
    // A failed read, an empty read, or a second View section that may not replace an earlier one
    // returns here. The trees then die with the vector.
    if (stream.HasFailed() || trees.empty() || (!section.replace && section.received))
        return;
    if (document->Viewers().GetViewerCount() == 0 && !document->Viewers().GetActiveViewer()) {
        // With no viewers and no active viewer, every tree is handed on to be kept for later.
        document->Files().KeepUnviewedTrees(std::vector<SgRef<SgNode>>(trees.begin(), trees.end()));
        return;
    }
    // Only the first tree goes to the active viewer, since the viewer argument is null. The other
    // trees are released when the vector goes out of scope.
    document->Viewers().ReplaceViewTree(trees.front().get(), nullptr, stream.m_nVersion);
}

void WriteViewSection(Vrml1Stream &out, SgDocument *document, SgSaveAction *scene)
{
    if (document)
        document->Files().SaveView(out, true, scene);
}

// Older files list their layers in a section of their own.
void ReadLayersSection(Vrml1InStream &stream, const SgSceneSectionRead &)
{
    SgDocument *document = stream.m_pDocument;
    SgDocumentLayers *service = document ? &document->Layers() : nullptr;
    SgLayers *layers = service ? service->GetLayers() : nullptr;
    // An older file may carry this section before the document has a layers node, so the node is
    // created if it is missing.
    if (service && !layers)
        layers = service->EnsureLayersNode();
    if (!layers)
        return;
    // Names and flags are emptied together so that the two arrays stay the same length while
    // AddLayer appends.
    layers->m_names.SetCount(0);
    layers->m_flags.SetCount(0);
    std::string word;
    for (;;) {
        if (!stream.ReadWord(word)) {
            if (!stream.HasFailed())
                stream.Fail("The file ends inside the Layers section");
            break;
        }
        // A closing brace ends the list; any other word that comes before a quoted name is passed
        // over.
        if (word[0] == '}')
            break;
        CLayer layer;
        if (!SgOpenAction::ReadQuotedString(stream, layer.name)) {
            if (!stream.HasFailed())
                stream.Fail("The Layers section is damaged: a layer name is missing");
            break;
        }
        int flag = 0;
        if (!stream.ReadWord(word) || !ParseNumber(word, flag)) {
            if (!stream.HasFailed())
                stream.Fail("The Layers section is damaged: the flag of " + Vrml1InStream::Echo(layer.name) +
                            " is no number");
            break;
        }
        // Any non-zero flag is stored as 1, so a flag of 3 becomes 1.
        layer.flags = flag ? 1 : 0;
        service->AddLayer(layer);
    }
    // This line is reached only with a layers node, so service is non-null here. An empty or
    // damaged list still leaves the document one layer, named kFirstLayer.
    if (service->GetLayerCount() == 0)
        service->AddLayer(CLayer{0, SgDocumentNames::kFirstLayer});
}

} // namespace

void SgDocumentSections::Register()
{
    // Written in this order, after the scenario the animation manager adds.
    SgSceneSections::Section layout;
    layout.keyword = "Layout";
    layout.reader = &ReadLayoutSection;
    layout.writer = &WriteLayoutSection;
    SgSceneSections::Add(std::move(layout));

    SgSceneSections::Section view;
    view.keyword = "View";
    view.reader = &ReadViewSection;
    view.writer = &WriteViewSection;
    SgSceneSections::Add(std::move(view));

    // The Layers section is given no writer, so saves read it but never write it.
    SgSceneSections::Section layers;
    layers.keyword = "Layers";
    layers.reader = &ReadLayersSection;
    layers.namesANode = true;
    SgSceneSections::Add(std::move(layers));
}
