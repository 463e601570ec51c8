#include "engine/scenetext/Vrml1BlockReader.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSceneText.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgSwitch.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/groups/SgUnknownNode.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/scenetext/Vrml1DeclaredFields.h"
#include "engine/scenetext/Vrml1FieldReader.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1LineBuffer.h"
#include "engine/scenetext/Vrml1NodeReader.h"
#include "engine/scenetext/Vrml1Read.h"
#include "engine/scenetext/Vrml1StandardReader.h"

using Vrml1Format::Redirect;
using Vrml1Format::RedirectKind;

namespace {

// Marks a container's block as being read for as long as the block lasts.
class OpenBlockGuard {
public:
    OpenBlockGuard(Vrml1InStream &stream, const SgFieldMngr *container) : m_stream(stream)
    {
        stream.m_openBlocks.push_back(container);
    }
    ~OpenBlockGuard()
    {
        m_stream.CloseBlock(m_stream.m_openBlocks.back());
        m_stream.m_openBlocks.pop_back();
    }

private:
    Vrml1InStream &m_stream;
};

std::string Line(long long line)
{
    return " at line " + std::to_string(line);
}

bool IsOfClass(SgFieldMngr *container, const char *className, bool derived)
{
    const int id = Vrml1Read::ClassIdOf(className);
    if (!container || !id)
        return false;
    return derived ? container->IsDerivedFrom(id) : container->GetClassID() == id;
}

// Whether a child just read may join the group being read; one that may not
// is discarded, with the reason said where the reader would miss it.
bool MayJoin(Vrml1InStream &stream, SgFieldMngr *child, SgNode *group, const std::string &keyword)
{
    if (!child || Vrml1Read::HoldsOpenBlock(stream, child, std::string("a child of ") + group->GetClassName()))
        return false;
    if (!child->IsNode()) {
        stream.Report(std::string("A ") + child->GetClassName() + " cannot be a child of a " + group->GetClassName(),
                      "Warning");
        Vrml1Read::Discard(child);
        return false;
    }
    if (stream.m_nDialect == Vrml1Format::kDialect2 && IsOfClass(child, "SgBackground", true)) {
        Vrml1Read::Discard(child);
        return false;
    }
    if (group->IsBuiltinMacro()) {
        // Such a group holds only what it builds and is written without
        // children: a node kept there would vanish on save. A DEF on it
        // still names it for a USE further on.
        stream.Report(std::string("A ") + child->GetClassName() + " inside a " + Vrml1InStream::Echo(keyword) +
                          " is not kept there (the block is skipped)",
                      "Warning");
        Vrml1Read::Discard(child);
        return false;
    }
    return true;
}

// Whether a group's block may hold back a cone or cylinder to stand it
// later: only a plain separator's own list is looked at.
bool TakesUpright(const SgGroup *group)
{
    return group && group->GetClassID() == SgSeparator::ClassID();
}

// A cone or cylinder of another program's file that a separator's block
// has read and not yet added. How it stands along y depends on what comes
// after it: when it ends the block, the transform that places it may take
// the turn; when anything follows, it gets a separator of its own.
template <class Add>
class PendingUpright {
public:
    PendingUpright(SgGroup *group, const Add &add) : m_group(group), m_add(add) {}
    PendingUpright(const PendingUpright &) = delete;
    PendingUpright &operator=(const PendingUpright &) = delete;
    ~PendingUpright()
    {
        // Left by a failed read: kept, stood in its own separator.
        try {
            Settle();
        } catch (...) {
            Vrml1Read::Discard(std::exchange(m_shape, nullptr));
        }
    }

    void Hold(SgNode *shape) { m_shape = shape; }
    // Something follows the shape in the block.
    void Settle()
    {
        if (SgNode *shape = std::exchange(m_shape, nullptr))
            m_add(static_cast<SgNode *>(Vrml1StandardReader::StandAlongY(shape)));
    }
    // The block ends.
    void Finish()
    {
        if (!m_shape)
            return;
        if (Vrml1StandardReader::TurnLastTransform(*m_group))
            m_add(std::exchange(m_shape, nullptr));
        else
            Settle();
    }

private:
    SgGroup *m_group;
    const Add &m_add;
    SgNode *m_shape = nullptr;
};

// Whether a "{" comes next, past blanks and comments, taking nothing: the
// line end after a word still tells the readers after it that no value
// stands on the word's line.
bool BlockFollows(Vrml1InStream &stream)
{
    for (size_t count = 64;; count *= 16) {
        const std::string_view ahead = stream.PeekAhead(count);
        for (size_t i = 0; i < ahead.size(); ++i) {
            const char c = ahead[i];
            if (c == SgSceneText::kComment) {
                while (i + 1 < ahead.size() && ahead[i + 1] != '\n')
                    ++i;
                continue;
            }
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
                return c == '{';
        }
        // Blanks up to the end of the text, or past the most that is looked at.
        if (ahead.size() < count || count >= Vrml1LineBuffer::kMaxPeek)
            return false;
    }
}

// The values of declared fields that the node's class has no field for
// were passed over: each is told of, by name, once per kind and field.
// `extendedKind` is the kind of an extension read as its base `keyword`:
// until its first node is read, the message about the kind names them.
void ReportPassedDeclared(Vrml1InStream &stream, const std::string &extendedKind, const std::string &keyword,
                          const std::vector<std::string> &passed, long long line)
{
    const std::string &kind = extendedKind.empty() ? keyword : extendedKind;
    for (const std::string &field : passed) {
        if (!stream.m_passedDeclared.emplace(kind, field).second)
            continue;
        if (extendedKind.empty())
            stream.ReportAtLine("The field " + Vrml1InStream::Echo(field) + " that a " + Vrml1InStream::Echo(keyword) +
                                    " declares is none of its own; its value is passed over",
                                "Warning", line, false);
        else if (stream.m_unknownKinds.count(kind))
            stream.ReportAtLine("The declared field " + Vrml1InStream::Echo(field) + " of " +
                                    Vrml1InStream::Echo(kind) + " is no field of the " +
                                    Vrml1InStream::Echo(keyword) + " it extends; its value is passed over",
                                "Warning", line, false);
    }
}

} // namespace

bool Vrml1BlockReader::ReadBlock(Vrml1InStream &stream, SgFieldMngr *container, const std::string &keyword)
{
    SgNode *node = container->IsNode() ? static_cast<SgNode *>(container) : nullptr;
    SgGroup *group = Vrml1Read::AsGroup(node);
    const long long startLine = stream.GetLine();
    // Said only when something is wrong: a file of many objects has a block each.
    const auto what = [&] {
        return "the " + Vrml1InStream::Echo(keyword) + " block that starts" + Line(startLine);
    };

    if (stream.PeekNonBlank() != '{') {
        if (Vrml1Read::IsTruncated(stream, what()))
            return false;
        stream.Report("A { is missing after " + Vrml1InStream::Echo(keyword) + "; the node keeps its defaults", "Warning");
        return true;
    }

    // An extension read as its base: the kind the file gave it.
    const std::string extendedKind = std::exchange(stream.m_extendedKind, std::string());
    const OpenBlockGuard openBlock(stream, container);
    // The brackets open in the block, kept in the string's own room (no
    // allocation for a block with fewer than 16 levels of brackets).
    std::string open;
    std::string word;
    ShapeContent shapeContent;
    // The fields the block declares for itself: the standard lets any node
    // describe its fields, and those the class has no field for are passed.
    std::set<std::string> declared;
    std::vector<std::string> passedDeclared;
    const auto addChild = [&](SgNode *child) {
        if (!AddChildInFileOrder(stream, group, child)) {
            stream.Report(std::string("A ") + child->GetClassName() + " could not be added to a " +
                              container->GetClassName(),
                          "Warning");
            Vrml1Read::Discard(child);
        }
    };
    PendingUpright upright(group, addChild);
    for (;;) {
        if (stream.HasFailed())
            return false;
        if (!stream.ReadWord(word)) {
            stream.Fail("The file ends inside " + what());
            return false;
        }
        switch (word[0]) {
        case '{':
        case '[':
            open.push_back(word[0]);
            continue;
        case '}':
        case ']': {
            const char expected = word[0] == '}' ? '{' : '[';
            if (open.empty() || open.back() != expected) {
                stream.Report("Unbalanced Parantesis", "Error", true);
                return true;
            }
            open.pop_back();
            if (open.empty()) {
                upright.Finish();
                ReportPassedDeclared(stream, extendedKind, keyword, passedDeclared, startLine);
                return true;
            }
            continue;
        }
        case ',':
            continue;
        case SgSceneText::kComment:
            stream.SkipLine();
            continue;
        default:
            break;
        }
        upright.Settle();

        if (node) {
            if (word == "NodeName") {
                Vrml1FieldReader::ReadNodeName(stream, node);
                continue;
            }
            if (word == "NodeID") {
                Vrml1FieldReader::ReadNodeID(stream, node);
                continue;
            }
            if (word == "Separator" && (node->IsGeometricShape() || node->IsModifier())) {
                if (!ReadShapeSeparator(stream, node, keyword, shapeContent))
                    return false;
                continue;
            }
        }
        // Only the second dialect nests shapes in these words; in the first,
        // "Shape" is the block the writer gives a plain shape node.
        if (stream.m_nDialect == Vrml1Format::kDialect2 && Vrml1Format::IsSkippedBlockWord(word))
            continue;
        // No field's value opens with "{": in a group, a word before one is
        // the kind of a child, whatever field of the group it also spells.
        const bool kindOfChild = group && BlockFollows(stream);
        if (stream.m_nDialect == Vrml1Format::kDialect1 && !kindOfChild) {
            if (const Vrml1Format::StandardField *standard =
                    Vrml1Format::FindStandardField(keyword, word, stream.m_bForeign)) {
                Vrml1StandardReader::ReadStandardField(stream, container, *standard);
                continue;
            }
            if (word == "fields" && stream.PeekNonBlank() == '[') {
                ReadFieldDeclarations(stream, declared);
                continue;
            }
            if (word == "isA") {
                stream.SkipFieldValue();
                continue;
            }
        }
        if (!kindOfChild && Vrml1FieldReader::ReadField(stream, container, word, nullptr))
            continue;
        if (!kindOfChild && declared.count(word)) {
            SkipDeclaredValue(stream);
            passedDeclared.push_back(word);
            continue;
        }
        if (const Redirect *redirect = kindOfChild ? nullptr : Vrml1Format::FindRedirect(word, stream.m_nDialect)) {
            ApplyRedirect(stream, *redirect, node, word);
            continue;
        }
        if (group) {
            bool standLater = false;
            SgFieldMngr *child = Vrml1NodeReader::CreateFromWord(stream, word, true,
                                                                 TakesUpright(group) ? &standLater : nullptr);
            if (stream.HasFailed()) {
                Vrml1Read::Discard(child);
                return false;
            }
            if (!MayJoin(stream, child, node, keyword))
                continue;
            if (standLater)
                upright.Hold(static_cast<SgNode *>(child));
            else
                addChild(static_cast<SgNode *>(child));
            continue;
        }
        if (!ReadShapeContentOrPass(stream, node, container, keyword, word, shapeContent))
            return false;
    }
}

bool Vrml1BlockReader::ReadShapeContentOrPass(Vrml1InStream &stream, SgNode *node, SgFieldMngr *container,
                                              const std::string &keyword, const std::string &word,
                                              ShapeContent &content)
{
    // A procedural shape's operands (or curves) may stand in its block
    // without a Separator round them.
    if (TakesContent(node) && (word == "DEF" || word == "USE" || BlockFollows(stream))) {
        SgFieldMngr *child = Vrml1NodeReader::CreateFromWord(stream, word, true);
        if (stream.HasFailed()) {
            Vrml1Read::Discard(child);
            return false;
        }
        if (MayJoin(stream, child, node, keyword))
            AddShapeContent(static_cast<SgGeometricShape *>(node), static_cast<SgNode *>(child), false, content);
        return true;
    }
    Vrml1FieldReader::ShowIllegalToken(stream, word, container);
    // The block of a node where none is taken goes whole: read on, its
    // fields would land on the node around it.
    if (BlockFollows(stream)) {
        if (stream.SkipBracketed())
            return true;
        stream.Fail("The file ends inside the " + Vrml1InStream::Echo(word) + " block");
        return false;
    }
    stream.SkipFieldValue();
    return true;
}

bool Vrml1BlockReader::AddChildInFileOrder(Vrml1InStream &stream, SgGroup *group, SgNode *child)
{
    // An object block of the first dialect lists the object's own children:
    // what follows its inner group was written from after it and goes back
    // there, not into the group that an object adds children to. It goes at
    // the end of the list: a node the list already names (a USE) is no place
    // to insert after, since it may stand there more than once.
    auto *object = dynamic_cast<SgObject *>(group);
    if (object && object->IsObject() && stream.m_nDialect != Vrml1Format::kDialect2 && object->GetInnerGroup())
        return object->SgGroup::AddChild(child);
    return group->AddChild(child);
}

bool Vrml1BlockReader::ReadShapeSeparator(Vrml1InStream &stream, SgNode *node, const std::string &keyword,
                                          ShapeContent &content)
{
    SgFieldMngr *separator = Vrml1NodeReader::CreateAndRead(stream, SgSeparator::ClassID(), "Separator");
    if (stream.HasFailed())
        return false;
    auto *shape = dynamic_cast<SgGeometricShape *>(node);
    if (!shape || !separator) {
        Vrml1Read::Discard(separator);
        return true;
    }
    auto *read = static_cast<SgSeparator *>(separator);
    if (node->IsBuiltinMacro() && shape->GetSeparator()) {
        // A primitive keeps the nodes it builds from; what the file adds
        // goes after them.
        SgRef<SgSeparator> held(read);
        SgSeparator *own = shape->GetSeparator();
        // The references are taken before the read separator lets go of its
        // children: for most of them it is the only holder.
        const std::vector<SgRef<SgNode>> children(read->GetChildList().begin(), read->GetChildList().end());
        read->Clear();
        for (const SgRef<SgNode> &child : children)
            if (!own->AddChild(child.get()))
                stream.Report(std::string("A ") + child->GetClassName() + " could not be added to a " +
                                  Vrml1InStream::Echo(keyword),
                              "Warning");
        return true;
    }
    AddShapeContent(shape, read, true, content);
    return true;
}

bool Vrml1BlockReader::TakesContent(const SgNode *node)
{
    return node && node->IsGeometricShape() && !node->IsBuiltinMacro();
}

void Vrml1BlockReader::AddShapeContent(SgGeometricShape *shape, SgNode *read, bool separatorBlock,
                                       ShapeContent &content)
{
    SgRef<SgNode> held(read);
    // A lone Separator block is the writer's form: it is the one round the
    // operands. Anything more (several blocks, or nodes written without a
    // Separator) is what a Separator round all of them, in file order, holds.
    if (content.nodes == 0 && separatorBlock) {
        shape->SetSeparator(static_cast<SgSeparator *>(read));
        content.firstIsHolder = true;
    } else {
        if (content.nodes == 0 || content.firstIsHolder) {
            SgRef<SgSeparator> holder(new SgSeparator);
            if (content.firstIsHolder)
                holder->AddChild(shape->GetSeparator());
            shape->SetSeparator(holder.get());
            content.firstIsHolder = false;
        }
        shape->GetSeparator()->AddChild(read);
    }
    ++content.nodes;
}

SgFieldMngr *Vrml1BlockReader::ReadUnknownBlock(Vrml1InStream &stream, const std::string &keyword, long long line)
{
    // Files of other programs hold grouping nodes this system does not know:
    // their children are read into a separator of their own. A node that
    // declares its fields ("fields [ SFFloat a, MFNode b ]") keeps its kind,
    // its declaration and its values; the fields of one that declares none
    // are passed over, each value by its shape.
    const long long startLine = line > 0 ? line : stream.GetLine();
    stream.PeekNonBlank();
    Vrml1DeclaredFields declared;
    // Field words the declaration (wherever it stands) may not hold.
    std::vector<std::string> undeclared;
    stream.Get(); // the "{"
    auto *group = new SgUnknownNode;
    SgAdopt<SgUnknownNode> pending(group);
    ++stream.m_unknownDepth;
    bool closed = false;
    while (!stream.HasFailed()) {
        const int c = stream.PeekNonBlank();
        if (c == EOF)
            break;
        if (c == '}') {
            stream.Get();
            closed = true;
            break;
        }
        if (c == '{' || c == '[') {
            if (!stream.SkipBracketed())
                break;
            continue;
        }
        if (c == ']' || c == SgSceneText::kListSeparator || c == '"') {
            if (c == '"')
                stream.SkipValue();
            else
                stream.Get();
            continue;
        }
        std::string word;
        if (!stream.ReadWord(word))
            break;
        if (word == "fields" && stream.PeekNonBlank() == '[') {
            declared.ReadDeclaration(stream);
            continue;
        }
        // As in a known group's block: a word before "{" is a child's kind.
        const bool kindOfChild = BlockFollows(stream);
        if (!kindOfChild && declared.IsDeclared(word)) {
            declared.ReadValue(stream, word, keyword);
            continue;
        }
        if (!kindOfChild && word == "isA") {
            // The standard nodes an extension stands for: kept with the
            // node's other fields, declared or not, so that a reader that
            // knows the base still finds it in the file written from it.
            declared.DeclareImplied("MFString", word);
            declared.ReadValue(stream, word, keyword);
            continue;
        }
        // What this system wrote of such a node: its name, and its id where
        // something inside it refers back to it.
        if (word == "NodeName" && stream.PeekNonBlank() == '"') {
            Vrml1FieldReader::ReadNodeName(stream, group);
            continue;
        }
        if (word == "NodeID") {
            Vrml1FieldReader::ReadNodeID(stream, group);
            continue;
        }
        if (word != "DEF" && word != "USE" && stream.PeekNonBlank() != '{')
            undeclared.push_back(word);
        SgFieldMngr *child = Vrml1NodeReader::CreateFromWord(stream, word, true);
        if (stream.HasFailed()) {
            Vrml1Read::Discard(child);
            break;
        }
        if (!child)
            continue;
        if (!child->IsNode() || Vrml1Read::HoldsOpenBlock(stream, child, "a child of " + Vrml1InStream::Echo(keyword))) {
            if (!child->IsNode())
                Vrml1Read::Discard(child);
            continue;
        }
        if (!group->AddChild(static_cast<SgNode *>(child))) {
            stream.Report(std::string("A ") + child->GetClassName() + " could not be added to a " +
                              Vrml1InStream::Echo(keyword),
                          "Warning");
            Vrml1Read::Discard(child);
        }
    }
    --stream.m_unknownDepth;
    // A node that declares its fields keeps them; a value of one it did not
    // declare has no type to be kept by, and is not lost without a word.
    if (declared.Declared()) {
        for (const std::string &field : undeclared) {
            if (!declared.IsDeclared(field))
                stream.Report("The field " + Vrml1InStream::Echo(field) + " of " + Vrml1InStream::Echo(keyword) +
                                  " is not in its fields list; its value is passed over",
                              "Warning");
        }
    }
    if (!closed) {
        stream.Fail("The file ends inside the " + Vrml1InStream::Echo(keyword) + " block that starts" +
                    Line(startLine));
        return nullptr;
    }
    const int children = group->GetChildsCount();
    const bool kept = declared.Declared();
    // One message per kind: a file of a thousand anchors says so once. Inside
    // another unknown block, a node without children is one more field. A
    // kind kept whole in a file this system wrote is no news.
    const bool news = kept ? stream.m_bForeign : (children > 0 || stream.m_unknownDepth == 0);
    if (news && stream.m_unknownKinds.insert(keyword).second) {
        if (kept)
            stream.ReportAtLine("Unknown node type: " + Vrml1InStream::Echo(keyword) +
                                    " (kept with the fields it declares" +
                                    (children > 0 ? std::string(", its children read as a group)") : ")"),
                                "Warning", startLine, false);
        else if (children > 0)
            stream.ReportAtLine("Unknown node type: " + Vrml1InStream::Echo(keyword) + " (its " +
                                    std::to_string(children) + (children == 1 ? " child is" : " children are") +
                                    " read as a group)",
                                "Warning", startLine, false);
        else
            stream.ReportAtLine("Unknown node type: " + Vrml1InStream::Echo(keyword) + " (the block is skipped)",
                                "Warning", startLine, false);
    }
    if (kept) {
        declared.Store(*group, keyword);
        group->SetReadPlace(stream.m_strFileName, startLine);
        return pending.release();
    }
    if (children == 0)
        return nullptr;
    // Without a declaration nothing but the children is known: a plain
    // separator holds them, as every reader of the format takes it.
    auto *separator = new SgSeparator;
    SgAdopt<SgSeparator> plain(separator);
    const std::vector<SgRef<SgNode>> held(group->GetChildList().begin(), group->GetChildList().end());
    group->Clear();
    for (const SgRef<SgNode> &child : held)
        separator->AddChild(child.get());
    if (!group->GetName().empty())
        separator->SetName(group->GetName().c_str());
    separator->SetReadPlace(stream.m_strFileName, startLine);
    return plain.release();
}

void Vrml1BlockReader::SkipDeclaredValue(Vrml1InStream &stream)
{
    // A node, a block or list, or a plain value: whatever the field holds.
    if (stream.SkipNodeValue())
        return;
    const int next = stream.PeekNonBlank();
    if (next == '{' || next == '[') {
        if (!stream.SkipBracketed())
            stream.Fail("The file ends inside the value of a declared field");
        return;
    }
    stream.SkipFieldValue();
}

void Vrml1BlockReader::ReadFieldDeclarations(Vrml1InStream &stream, std::set<std::string> &names)
{
    Vrml1DeclaredFields::ReadPairs(stream,
                                   [&names](const std::string &, const std::string &name) { names.insert(name); });
}

bool Vrml1BlockReader::ApplyRedirect(Vrml1InStream &stream, const Redirect &redirect, SgNode *nodeView,
                                 const std::string &word)
{
    SgGroup *current = stream.m_pCurrent;
    switch (redirect.kind) {
    case RedirectKind::Property: {
        SgFieldMngr *target = nodeView;
        auto *object = dynamic_cast<SgObject *>(current);
        if (object && object->IsObject() && (!nodeView || nodeView->IsObject() || nodeView->IsShape())) {
            const int classId = Vrml1Read::ClassIdOf(redirect.className);
            SgNode *property = classId ? object->FindPropertyNode(classId) : nullptr;
            if (!property && classId) {
                SgNode *created = SgNode::Create(classId);
                if (created && !object->AddPropertyNode(created, true)) {
                    Vrml1Read::Discard(created);
                    created = nullptr;
                }
                property = created;
            }
            target = property;
        }
        if (target && Vrml1FieldReader::ReadField(stream, target, word, &redirect))
            return true;
        Vrml1FieldReader::ShowIllegalToken(stream, word, target ? target : static_cast<SgFieldMngr *>(nodeView));
        stream.SkipValue();
        return false;
    }
    case RedirectKind::ChildOfClass:
    case RedirectKind::AnyChild: {
        SgFieldMngr *child = Vrml1NodeReader::CreateNested(stream);
        if (!child)
            return false;
        if (redirect.kind == RedirectKind::ChildOfClass && !IsOfClass(child, redirect.className, false))
            stream.Report(word + " holds a " + child->GetClassName() + " where a " + redirect.className +
                              " belongs",
                          "Warning");
        AddToCurrent(stream, child, word.c_str(), true);
        return true;
    }
    case RedirectKind::Geometry: {
        if (current && current->IsDerivedFrom(SgSwitch::ClassID())) {
            // Each choice of a switch is an object of its own.
            auto *object = new SgObject(false, true);
            SgAdopt<SgObject> pendingObject(object);
            SgFieldMngr *child = nullptr;
            {
                Vrml1Read::CurrentGuard guard(stream, object);
                child = Vrml1NodeReader::CreateNested(stream);
            }
            if (!child || Vrml1Read::HoldsOpenBlock(stream, child, "a choice of a switch"))
                return false;
            if (!child->IsNode() || !object->AddChild(static_cast<SgNode *>(child))) {
                Vrml1Read::Discard(child);
                return false;
            }
            if (current->AddChild(object))
                pendingObject.release();
            return true;
        }
        SgFieldMngr *child = Vrml1NodeReader::CreateNested(stream);
        if (!child)
            return false;
        if (IsOfClass(child, "SgIndexedLineSet", false)) {
            stream.Report("A line set as geometry is not kept", "Warning");
            Vrml1Read::Discard(child);
            return false;
        }
        AddToCurrent(stream, child, word.c_str(), false);
        return true;
    }
    case RedirectKind::Skip: {
        std::string value;
        if (!Vrml1Read::AtClose(stream))
            stream.ReadWord(value);
        return true;
    }
    }
    return false;
}

void Vrml1BlockReader::AddToCurrent(Vrml1InStream &stream, SgFieldMngr *child, const char *word, bool asProperty)
{
    SgGroup *current = stream.m_pCurrent;
    if (Vrml1Read::HoldsOpenBlock(stream, child, std::string("after ") + Vrml1InStream::Echo(word)))
        return;
    if (!current || !child->IsNode()) {
        stream.Report(std::string("The ") + child->GetClassName() + " after " + Vrml1InStream::Echo(word) + " has no place to go",
                      "Warning");
        Vrml1Read::Discard(child);
        return;
    }
    auto *node = static_cast<SgNode *>(child);
    bool added = false;
    if (asProperty && current->IsSeparator() && current->IsObject())
        added = static_cast<SgSeparator *>(current)->AddPropertyNode(node, true);
    else
        added = current->AddChild(node);
    if (!added) {
        stream.Report(std::string("The ") + child->GetClassName() + " after " + Vrml1InStream::Echo(word) + " could not be added",
                      "Warning");
        Vrml1Read::Discard(child);
    }
}
