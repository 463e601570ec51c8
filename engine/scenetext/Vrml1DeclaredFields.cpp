/*
 * Reads the fields a node of an unknown kind declares for itself and the values its block gives
 * them, so that the node can keep them. ReadDeclaration (through ReadPairs) and DeclareImplied
 * build the list of fields in declaration order. ReadValue then fills one of those fields, reading
 * text, a bracketed node list or a single node depending on the field's type. Store last copies
 * the kind, each declaration and each given value into an SgUnknownNode. A field must be declared
 * before its value is read, since ReadValue passes over names it does not find.
 */
#include "engine/scenetext/Vrml1DeclaredFields.h"

#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgSceneText.h"
#include "engine/nodes/groups/SgUnknownNode.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1NodeReader.h"
#include "engine/scenetext/Vrml1Read.h"

namespace {

bool IsValueBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool StartsNumberValue(int c)
{
    // A sign or a dot also starts a number, so "-1", "+2" and ".5" each begin a numeric value.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

void AppendValueWord(std::string &text, const std::string &word)
{
    // A comma sticks to the word before it, and every other word gets one blank first: "1", ",",
    // "2" give "1, 2".
    if (!text.empty() && word != ",")
        text.push_back(' ');
    text += word;
}

// A quoted text from its opening quote, quotes and escapes as written (a
// doubled quote or a quote after a backslash stays inside). False at the end
// of the text.
bool TakeQuotedValue(Vrml1InStream &stream, std::string &word)
{
    // Stores the opening quote, which the caller has only peeked at.
    word.assign(1, static_cast<char>(stream.Get()));
    for (;;) {
        const int c = stream.Get();
        if (c == EOF)
            return false;
        word.push_back(static_cast<char>(c));
        if (c == '"') {
            // A doubled quote is kept as two characters and the text goes on: "a""b" is one value.
            // Any other quote closes it.
            if (stream.Peek() != '"')
                return true;
            word.push_back(static_cast<char>(stream.Get()));
        } else if (c == '\\' && (stream.Peek() == '"' || stream.Peek() == '\\')) {
            word.push_back(static_cast<char>(stream.Get()));
        }
    }
}

// A bit mask from its "(" to its ")", each run of blanks one blank.
bool TakeMaskValue(Vrml1InStream &stream, std::string &word)
{
    word.clear();
    for (;;) {
        const int c = stream.Get();
        if (c == EOF)
            return false;
        if (IsValueBlank(c)) {
            // Blanks become at most one blank in a row: "(a   b)" becomes "(a b)".
            if (!word.empty() && word.back() != ' ')
                word.push_back(' ');
            continue;
        }
        word.push_back(static_cast<char>(c));
        if (c == ')')
            return true;
    }
}

// The next word of a value, a quoted text or a mask whole; false at the end.
bool TakeValueWord(Vrml1InStream &stream, std::string &word)
{
    const int c = stream.PeekNonBlank();
    if (c == '"')
        return TakeQuotedValue(stream, word);
    if (c == '(')
        return TakeMaskValue(stream, word);
    return stream.ReadWord(word);
}

std::string FieldOf(const std::string &name, const std::string &keyword)
{
    return "the field " + Vrml1InStream::Echo(name) + " of " + Vrml1InStream::Echo(keyword);
}

} // namespace

void Vrml1DeclaredFields::ReadPairs(Vrml1InStream &stream,
                                    const std::function<void(const std::string &, const std::string &)> &pair)
{
    // "[" then pairs of a type and a name, separated by commas, then "]".
    stream.Get(); // the "["
    std::string word;
    std::string type;
    bool typeRead = false;
    // A type waits for the name after it, and commas are skipped. "[SFFloat size, MFNode parts]"
    // gives two pairs, and a type with no name before "]" is dropped.
    while (!stream.HasFailed()) {
        const int c = stream.PeekNonBlank();
        // The "}" is left in the stream for the block's own reader.
        if (c == EOF || c == '}')
            return; // the block's reader reports a block that never closes
        if (c == ']') {
            stream.Get();
            return;
        }
        if (!stream.ReadWord(word))
            return;
        if (word == ",")
            continue;
        if (!typeRead) {
            type = word;
            typeRead = true;
            continue;
        }
        typeRead = false;
        pair(type, word);
    }
}

void Vrml1DeclaredFields::ReadDeclaration(Vrml1InStream &stream)
{
    m_declared = true;
    ReadPairs(stream, [this](const std::string &type, const std::string &name) {
        // A name declared again keeps its place in the list and takes the later type.
        if (Field *known = Find(name)) {
            known->type = type;
            return;
        }
        Field field;
        field.type = type;
        field.name = name;
        m_fields.push_back(std::move(field));
    });
}

void Vrml1DeclaredFields::DeclareImplied(const std::string &type, const std::string &name)
{
    // An earlier declaration keeps its own type, and m_declared is left as it was.
    if (Find(name))
        return;
    Field field;
    field.type = type;
    field.name = name;
    m_fields.push_back(std::move(field));
}

bool Vrml1DeclaredFields::IsDeclared(const std::string &word) const
{
    for (const Field &field : m_fields)
        if (field.name == word)
            return true;
    return false;
}

Vrml1DeclaredFields::Field *Vrml1DeclaredFields::Find(const std::string &name)
{
    for (Field &field : m_fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

bool Vrml1DeclaredFields::ReadValueText(Vrml1InStream &stream, std::string &text)
{
    text.clear();
    std::string word;
    const int first = stream.PeekNonBlank();
    switch (first) {
    case EOF:
    case '{':
    case '}':
    case ']':
    case ',':
        // These characters cannot start a value, so nothing is taken from the stream.
        return false;
    case '[': {
        // A list, nested brackets and all, up to its matching close.
        long long depth = 0;
        do {
            if (stream.PeekNonBlank() == EOF || !TakeValueWord(stream, word)) {
                stream.Fail("The file ends inside a list value");
                return false;
            }
            if (word == "[" || word == "{")
                ++depth;
            else if (word == "]" || word == "}")
                --depth;
            AppendValueWord(text, word);
        } while (depth > 0 && !stream.HasFailed());
        return !stream.HasFailed();
    }
    case '"':
    case '(':
        if (!TakeValueWord(stream, word)) {
            stream.Fail(first == '"' ? "The file ends inside a quoted text" : "The file ends inside a bit mask");
            return false;
        }
        text = word;
        return true;
    default:
        break;
    }
    // Reading stops at the first word that cannot start a number, so "1 2 x" gives "1 2" and
    // leaves x in the stream.
    if (StartsNumberValue(first)) {
        // A vector, a matrix or an image: as many numbers as follow.
        while (!stream.HasFailed() && StartsNumberValue(stream.PeekNonBlank()) && stream.ReadWord(word))
            AppendValueWord(text, word);
        return !text.empty();
    }
    bool block = false;
    word = stream.PeekWord(&block);
    // A word that opens a block, or a DEF or USE, starts a node and not a text value. PeekWord has
    // taken nothing, so the stream is left as it was.
    if (word.empty() || block || word == "DEF" || word == "USE")
        return false;
    stream.ReadWord(word);
    text = word;
    // Words joined by "|" without parentheses.
    while (!stream.HasFailed() && stream.PeekNonBlank() == '|') {
        stream.Get();
        AppendValueWord(text, "|");
        if (stream.ReadWord(word))
            AppendValueWord(text, word);
    }
    return true;
}

bool Vrml1DeclaredFields::ReadNode(Vrml1InStream &stream, Field &field, const std::string &keyword)
{
    // Returns false without taking anything at a close, at the end of the text, or before a word
    // that is neither NULL, DEF, USE nor a block. The caller then decides what to do.
    if (Vrml1Read::AtClose(stream) || stream.PeekNonBlank() == EOF)
        return false;
    bool block = false;
    const std::string ahead = stream.PeekWord(&block);
    std::string word;
    if (ahead == "NULL") {
        stream.ReadWord(word);
        // NULL gives a null entry, which still counts as a value.
        field.nodes.emplace_back();
        return true;
    }
    if (ahead != "DEF" && ahead != "USE" && !block)
        return false;
    stream.ReadWord(word);
    SgFieldMngr *read = Vrml1NodeReader::CreateFromWord(stream, word, true);
    // After a failed read the node is discarded, yet the function returns true; the caller's loop
    // stops on HasFailed.
    if (stream.HasFailed()) {
        Vrml1Read::Discard(read);
        return true;
    }
    // Something other than a node was read: it is warned about and discarded, and true is returned
    // because a value was there.
    if (read && !read->IsNode()) {
        stream.Report("A " + std::string(read->GetClassName()) + " is no node for " + FieldOf(field.name, keyword),
                      "Warning");
        Vrml1Read::Discard(read);
        return true;
    }
    // When HoldsOpenBlock reports the node, it is not added to the field.
    if (read && Vrml1Read::HoldsOpenBlock(stream, read, FieldOf(field.name, keyword)))
        return true;
    // A node that could not be read still takes its place: NULL stands there.
    field.nodes.emplace_back(static_cast<SgNode *>(read));
    return true;
}

void Vrml1DeclaredFields::ReadValue(Vrml1InStream &stream, const std::string &name, const std::string &keyword)
{
    // A name that was never declared is ignored without any message.
    Field *field = Find(name);
    if (!field)
        return;
    // The line is taken before reading, so the "no value" warning points at the field's name.
    const long long line = stream.GetLine();
    // An earlier value is cleared first, so a value given again replaces it.
    field->given = false;
    field->text.clear();
    field->nodes.clear();
    // A field that holds no nodes is read as text. A node-list type followed by "[" is read as a
    // list. Anything else, including a node-list type without "[", takes a single node.
    if (!SgUnknownNode::IsNodeType(field->type)) {
        field->given = ReadValueText(stream, field->text);
    } else if (SgUnknownNode::IsNodeListType(field->type) && stream.PeekNonBlank() == '[') {
        stream.Get();
        field->given = true;
        while (!stream.HasFailed()) {
            const int c = stream.PeekNonBlank();
            if (c == EOF) {
                stream.Fail("The file ends inside the node list of " + FieldOf(name, keyword));
                return;
            }
            if (c == ']') {
                stream.Get();
                break;
            }
            // The "}" is not taken, so the block still closes for its reader.
            if (c == '}') {
                // The block closes: the list lacked its "]".
                stream.Report("The node list of " + FieldOf(name, keyword) + " is not closed", "Warning");
                break;
            }
            if (c == ',') {
                stream.Get();
                continue;
            }
            // One word is taken and reported, so that the loop moves on past what it could not
            // read.
            if (!ReadNode(stream, *field, keyword)) {
                std::string word;
                stream.ReadWord(word);
                stream.Report("In the node list of " + FieldOf(name, keyword) + ", " + Vrml1InStream::Echo(word) +
                                  " is no node (passed over)",
                              "Warning");
            }
        }
    } else {
        field->given = ReadNode(stream, *field, keyword);
    }
    // No warning is added when the stream has already failed and been reported.
    if (!field->given && !stream.HasFailed())
        stream.ReportAtLine(FieldOf(name, keyword) + " has no value", "Warning", line, false);
}

void Vrml1DeclaredFields::Store(SgUnknownNode &node, const std::string &kind) const
{
    node.m_kind = kind;
    for (const Field &field : m_fields) {
        std::string value;
        if (field.given) {
            if (SgUnknownNode::IsNodeType(field.type)) {
                // A node field's value is the count of its nodes. The nodes themselves are
                // appended to m_declaredNodes in field order, so each field's nodes follow those
                // of the fields before it.
                value = std::to_string(field.nodes.size());
                for (const SgRef<SgNode> &held : field.nodes)
                    node.m_declaredNodes.AddVal(NodePtr(held.get()));
            } else {
                value = field.text;
            }
        }
        // A field that was never given a value is declared with an empty value.
        node.Declare(field.type, field.name, value);
    }
}
