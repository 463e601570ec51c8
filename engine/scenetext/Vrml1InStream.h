#pragma once
// The input state of one read of scene text: the text itself (read through a
// buffer that knows the line of every position, so that every message can
// name it), the names recorded by "DEF", the dialect and format version of
// the header, the container that words of the second dialect add to, and the
// messages the read produced.
//
// The state holds one reference to every container recorded under a name, so
// that a later "USE" never meets a container that was let go in between;
// the references go when the state does. A caller that keeps what the reader
// returned takes its own reference before the state ends.
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/scenetext/Vrml1LineBuffer.h"
#include "engine/core/NodaraExport.h"

class SgDocument;
class SgFieldMngr;
class SgWorkProgress;
class Vrml1AsciiText;
class SgGroup;
class SgNode;

class NODARA_API Vrml1InStream {
public:
    struct Message {
        std::string text;
        std::string caption;
        long long line = 0; // 0: not tied to a line (the header)
        bool error = false;
    };

    // Nesting of blocks, node-pointer fields and connections together: far
    // more than any scene needs (a chain of booleans takes three levels a
    // step as the writer writes it: ten thousand steps fit), and the writer
    // writes no deeper. Before that the room left on
    // the thread's stack bounds a read (engine/core/SgStackRoom.h), so that
    // a hostile file is refused, never a crash.
    static constexpr int kMaxNesting = 32000;
    // Messages kept per read, and how many of them are shown to the user.
    static constexpr size_t kMaxMessages = 1000;
    static constexpr size_t kMaxNotified = 20;

    Vrml1InStream(std::istream &source, std::string fileName = {}, SgDocument *document = nullptr);
    Vrml1InStream(const Vrml1InStream &) = delete;
    Vrml1InStream &operator=(const Vrml1InStream &) = delete;
    ~Vrml1InStream();

    // --- Input state -----------------------------------------------------------

    // The container that words of the second dialect add to.
    SgGroup *m_pCurrent = nullptr;
    // The keyword that named no node class in the last CreateObject.
    std::string m_szWord;
    std::string m_strFileName;
    // The text, read through the line-counting buffer.
    std::istream *m_pStream = nullptr;
    // Containers read with "DEF", by name.
    std::unordered_map<std::string, SgRef<SgFieldMngr>> m_mapNames;
    SgDocument *m_pDocument = nullptr;
    int m_nDialect = 1;
    int m_nVersion = 100;
    // The header named no format version: another program wrote the file.
    bool m_bForeign = false;
    // The text being read is the standard's defaults themselves, which no
    // defaults go before.
    bool m_bStandardDefaultsRead = false;
    // The document's layer renumbering table: entry i is the layer that layer
    // i of the file becomes. Null when none; not owned.
    const std::vector<int> *m_pLayerTable = nullptr;

    // A word of the file as a message shows it: cut to a readable length.
    static std::string Echo(const std::string &word);

    // Kinds of unknown nodes reported so far, and how many blocks of unknown
    // nodes are being read around the current position.
    std::set<std::string> m_unknownKinds;
    // Words and blocks of the top level that were passed over as no node
    // this system reads: how many, and the first of them with its line. A
    // text of nothing else is no scene, whatever its header said.
    long long m_nPassedOver = 0;
    std::string m_firstPassedOver;
    long long m_firstPassedOverLine = 0;
    void NotePassedOver(const std::string &word, long long line);
    // Of those, the closing brackets that close no block (a word says
    // itself that it is no node): a scene read beside them says once that
    // they were passed over.
    long long m_nStray = 0;
    std::string m_firstStray;
    long long m_firstStrayLine = 0;
    void NoteStray(const std::string &word, long long line);
    int m_unknownDepth = 0;
    // The kind of an extension being read as the standard node its "isA"
    // names, until the block of that node takes it: the fields it declares
    // that the standard node lacks are told of under this kind.
    std::string m_extendedKind;
    // Kind and field of each declared field told of as passed over, so that
    // a file of a thousand such nodes says it once.
    std::set<std::pair<std::string, std::string>> m_passedDeclared;

    // Containers whose blocks are being read, outermost first. A name can
    // reach one of them early (its "NodeID" line comes first); a node-pointer
    // field or a child given such a container would hold it from inside
    // itself, a loop of references that nothing frees.
    std::vector<const SgFieldMngr *> m_openBlocks;
    // The standard text node whose block is being read: its fields go here
    // (not owned; null outside such a block).
    Vrml1AsciiText *m_pAsciiText = nullptr;
    bool IsOpenBlock(const SgFieldMngr *container) const;
    // The nodes of the file's top level that are read and not yet handed on
    // stand in a group that is open as a block is while this lasts, so that
    // the property nodes among them are in effect for the nodes after them,
    // as inside a separator.
    class TopLevel {
    public:
        explicit TopLevel(Vrml1InStream &stream);
        ~TopLevel();
        TopLevel(const TopLevel &) = delete;
        TopLevel &operator=(const TopLevel &) = delete;
        void Add(SgNode *node);
        // Lets the nodes go from the group, before they join the scene.
        void Clear();

    private:
        Vrml1InStream &m_stream;
        SgRef<SgGroup> m_group;
    };
    // The property node of the class (or derived) in effect where the next
    // node read goes: the last one read before it in a block still open
    // around it, or in a plain group among those blocks' children (whose
    // state reaches past it); a separator keeps its own. Null when none.
    SgNode *InEffect(int classId) const;
    // How many nodes InEffect looked at so far in this read: the work it did.
    size_t NodesLookedAtInEffect() const { return m_nInEffectLooks; }
    // A container's block ends: what InEffect kept of it goes.
    void CloseBlock(const SgFieldMngr *container);

    // Records (or replaces) a name; takes a reference to the container.
    void RecordName(const std::string &name, SgFieldMngr *container);
    SgFieldMngr *FindName(const std::string &name) const;

    // --- Reading ---------------------------------------------------------------

    // The next character without taking it; EOF at the end.
    int Peek();
    int Get();
    // Skips blanks (line ends and comments too) and peeks.
    int PeekNonBlank();
    // Skips blanks up to the line end and peeks: '\n' when the line holds
    // nothing more (a comment included).
    int PeekOnLine();
    // Takes a comment's text up to (not including) its line end.
    void SkipCommentText();
    // The next word: a run of characters up to a blank or one of { } [ ] ,
    // and each of those characters is a word of its own. False at the end of
    // the text (and the word is empty). A word holding control characters
    // marks the text as binary and fails the read; one that is no UTF-8 is
    // taken as Latin-1 (once with a message).
    bool ReadWord(std::string &word);
    // Takes everything up to and including the next line end.
    void SkipLine();
    // Skips a bracketed value or block starting at the next "{" or "[" up to
    // its matching close, quoted texts included; nothing when the next
    // character opens neither. False when the text ends first.
    bool SkipBracketed();
    // Skips the rest of a value: to the line end, or past a bracketed part
    // that starts on this line and continues on later ones.
    void SkipValue();
    // Skips the value of a field whose type is not known, by its shape: a
    // run of numbers, a bracketed list, a quoted text, or a word (an enum
    // value, or words joined by "|" in parentheses). A word that starts a
    // node (one a "{" follows, "DEF", "USE") is no value and stays, so the
    // reader never takes the nodes after a field for its value.
    void SkipFieldValue();
    // Skips a node written as a field's value ("NULL", "USE name", "DEF name
    // Kind { ... }", "Kind { ... }"); false, taking nothing, when no node
    // starts here.
    bool SkipNodeValue();
    // The first names of the "isA" list of the block that starts at the next
    // "{" (the standard nodes an extension stands for), as far as the text
    // ahead shows; empty when the block gives none. `declaresFields`, when
    // given, tells whether a "fields" list stands before the "isA".
    std::vector<std::string> PeekIsA(bool *declaresFields = nullptr);
    // Whether the block that starts at the next "{" opens with a "fields"
    // declaration, after its "NodeID" and "NodeName" lines if any: how this
    // system writes a node of a kind it does not know.
    bool DeclarationFirst();
    // The text ahead without taking it: at least `count` characters (at most
    // Vrml1LineBuffer::kMaxPeek) unless the text ends first.
    std::string_view PeekAhead(size_t count);
    // The word that the next ReadWord would give, and whether a "{" follows
    // it; empty at the end of the text.
    std::string PeekWord(bool *blockFollows = nullptr);
    bool AtEnd();

    long long GetLine() const { return m_buffer.GetLine(); }
    long long GetOffset() const { return m_buffer.GetOffset(); }
    // Long reads say how far they got, a block at a time.
    void SetProgress(SgWorkProgress *progress) { m_buffer.SetProgress(progress); }
    // "file:line: " of the node that names this file (an inline), which
    // leads the messages that name this file rather than a line of it (the
    // header's verdict), so that they say where the file was named.
    void SetNamedAt(std::string namedAt) { m_namedAt = std::move(namedAt); }

    // --- Nesting ---------------------------------------------------------------

    // False (and the read failed) when one more level would pass the limit.
    bool EnterLevel();
    void LeaveLevel() { --m_nDepth; }
    int GetDepth() const { return m_nDepth; }

    // --- Messages --------------------------------------------------------------

    // Records the message at the current line and shows it to the user
    // through the notifier (unless switched off).
    void Report(const std::string &text, const std::string &caption, bool error = false);
    void ReportAtLine(const std::string &text, const std::string &caption, long long line, bool error);
    // An error after which nothing more is read: truncated, binary or too
    // deeply nested text. Everything read so far is discarded by the reader.
    void Fail(const std::string &text);
    // The same, said of the line given.
    void FailAtLine(const std::string &text, long long line);
    bool HasFailed() const { return m_bFailed; }
    const std::vector<Message> &GetMessages() const { return m_messages; }
    // Messages past kMaxMessages are counted only.
    size_t GetDroppedMessageCount() const { return m_nDropped; }
    // "file:line: text", one line per message.
    std::string FormatMessages() const;
    void SetNotifyUser(bool notify) { m_bNotifyUser = notify; }

private:
    Vrml1LineBuffer m_buffer;
    std::istream m_input;
    // Containers whose name a later "DEF" took; still held.
    std::vector<SgRef<SgFieldMngr>> m_replaced;
    std::vector<Message> m_messages;
    size_t m_nDropped = 0;
    size_t m_nNotified = 0;
    std::string m_namedAt;
    int m_nDepth = 0;
    bool m_bFailed = false;
    bool m_bNotifyUser = true;
    bool m_bLatin1Reported = false;
    mutable size_t m_nInEffectLooks = 0;
    // Per open block and class: how many of its children InEffect has looked
    // at (the last of them, to tell that they are still those), and the last
    // of the class among them. A later look starts after them.
    struct LookedAt {
        size_t count = 0;
        const SgNode *last = nullptr;
        SgNode *found = nullptr;
    };
    mutable std::map<std::pair<const SgFieldMngr *, int>, LookedAt> m_lookedAt;
};
