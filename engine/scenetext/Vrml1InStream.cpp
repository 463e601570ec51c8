#include "engine/scenetext/Vrml1InStream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgSceneText.h"
#include "platform/Notifier.h"
#include "platform/SgDiagnostics.h"
#include "engine/core/SgStackRoom.h"
#include "engine/core/SgState.h"

// Whatever the reader accepts, traversal holds: a nested block costs at most
// two state levels (an object and its inner group, a shape and its internal
// separator), and a traversal's own levels above the scene need a few more.
static_assert(SgState::kMaxFrames >= 2 * Vrml1InStream::kMaxNesting + 64,
              "traversal state too shallow for the deepest scene the reader accepts");

namespace {

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsBracket(int c)
{
    return c == '{' || c == '}' || c == SgSceneText::kListOpen || c == SgSceneText::kListClose ||
           c == SgSceneText::kListSeparator;
}

// Characters that never stand in scene text: what makes a file binary.
bool IsControl(int c)
{
    return (c >= 0 && c < 0x20 && !IsBlank(c)) || c == 0x7f;
}

// True when the bytes of 0x80 and above in the word form UTF-8 sequences;
// anything else is no text of any encoding the format knows.
bool IsUtf8(const std::string &word)
{
    size_t i = 0;
    while (i < word.size()) {
        const auto c = static_cast<unsigned char>(word[i]);
        size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        if (follow && i + follow >= word.size())
            return false;
        for (size_t k = 1; k <= follow; ++k) {
            if ((static_cast<unsigned char>(word[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

// A word of Latin-1 text, as older systems wrote names: letters or digits
// of ASCII among the high bytes, and none of the bytes 0x80..0x9F, which are
// control characters there and stand in no text.
bool IsLatin1Text(const std::string &word)
{
    bool ascii = false;
    for (char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F)
            return false;
        ascii = ascii || std::isalnum(byte);
    }
    return ascii;
}

} // namespace

std::string Vrml1InStream::Echo(const std::string &word)
{
    constexpr size_t kShown = 64;
    if (word.size() <= kShown)
        return word;
    // Cut before a UTF-8 continuation byte never falls inside a character.
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
        --cut;
    return word.substr(0, cut) + "... (" + std::to_string(word.size()) + " characters)";
}

Vrml1InStream::Vrml1InStream(std::istream &source, std::string fileName, SgDocument *document)
    : m_strFileName(std::move(fileName)), m_pDocument(document), m_buffer(source.rdbuf()), m_input(&m_buffer)
{
    m_pStream = &m_input;
}

// Out of line: the held containers are released where their class is known.
Vrml1InStream::~Vrml1InStream() = default;

void Vrml1InStream::RecordName(const std::string &name, SgFieldMngr *container)
{
    if (!container)
        return;
    auto [it, inserted] = m_mapNames.try_emplace(name, container);
    if (!inserted) {
        // The container a name leaves may still be under construction (a
        // "NodeID" line inside the block of a node that an enclosing block
        // named the same): its reference goes only when the read ends.
        m_replaced.push_back(std::move(it->second));
        it->second = container;
    }
}

bool Vrml1InStream::IsOpenBlock(const SgFieldMngr *container) const
{
    return std::find(m_openBlocks.begin(), m_openBlocks.end(), container) != m_openBlocks.end();
}

SgFieldMngr *Vrml1InStream::FindName(const std::string &name) const
{
    auto it = m_mapNames.find(name);
    return it == m_mapNames.end() ? nullptr : it->second.get();
}

int Vrml1InStream::Peek()
{
    return m_buffer.sgetc();
}

int Vrml1InStream::Get()
{
    return m_buffer.sbumpc();
}

int Vrml1InStream::PeekNonBlank()
{
    // A comment is a blank between any two words.
    int c = m_buffer.sgetc();
    while (c != EOF && (IsBlank(c) || c == SgSceneText::kComment)) {
        if (c == SgSceneText::kComment)
            SkipCommentText();
        c = m_buffer.snextc();
    }
    return c;
}

int Vrml1InStream::PeekOnLine()
{
    int c = m_buffer.sgetc();
    while (c != EOF && c != '\n' && IsBlank(c))
        c = m_buffer.snextc();
    if (c == SgSceneText::kComment) {
        SkipCommentText();
        c = m_buffer.sgetc();
    }
    return c;
}

void Vrml1InStream::SkipCommentText()
{
    int c = m_buffer.sgetc();
    while (c != EOF && c != '\n')
        c = m_buffer.snextc();
}

bool Vrml1InStream::AtEnd()
{
    return PeekNonBlank() == EOF;
}

bool Vrml1InStream::ReadWord(std::string &word)
{
    word.clear();
    int c = PeekNonBlank();
    if (c == EOF)
        return false;
    if (IsBracket(c)) {
        word.push_back(static_cast<char>(m_buffer.sbumpc()));
        return true;
    }
    bool binary = false;
    bool high = false;
    // Files written by hand and by other programs glue brackets and comments
    // to words ("Separator{", "0]", "Sphere#"): they end the word as a blank does.
    while (c != EOF && !IsBlank(c) && !IsBracket(c) && c != SgSceneText::kComment) {
        binary = binary || IsControl(c);
        high = high || c >= 0x80;
        word.push_back(static_cast<char>(c));
        c = m_buffer.snextc();
    }
    if (binary || (high && !IsUtf8(word) && !IsLatin1Text(word))) {
        Fail("The file holds binary data, not scene text");
        return false;
    }
    if (high && !IsUtf8(word)) {
        // Files from older systems write names in Latin-1: each byte is the
        // character of that number, kept as the same character in UTF-8.
        std::string converted;
        converted.reserve(word.size() * 2);
        for (char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                converted.push_back(c);
            } else {
                converted.push_back(static_cast<char>(0xC0 | (byte >> 6)));
                converted.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            }
        }
        word = std::move(converted);
        if (!m_bLatin1Reported) {
            m_bLatin1Reported = true;
            Report("The word " + Echo(word) + " is not UTF-8; it and any like it are read as Latin-1", "Warning");
        }
    }
    return true;
}

void Vrml1InStream::SkipLine()
{
    SgSceneText::SkipComment(m_buffer);
}

namespace {

// Takes a quoted text whose opening quote is already taken; a doubled or an
// escaped quote stays inside. False at the end of the text.
bool SkipQuoted(std::streambuf &buffer)
{
    for (;;) {
        const int c = buffer.sbumpc();
        if (c == EOF)
            return false;
        if (c == '"') {
            if (buffer.sgetc() != '"')
                return true;
            buffer.sbumpc();
        } else if (c == '\\' && (buffer.sgetc() == '"' || buffer.sgetc() == '\\')) {
            buffer.sbumpc();
        }
    }
}

} // namespace

bool Vrml1InStream::SkipBracketed()
{
    const int first = PeekNonBlank();
    if (first != '{' && first != '[')
        return true;
    // Any mix of both kinds counts as one depth: a skipped part only has to
    // end where it closes, and a mismatch inside it is not ours to judge.
    long long depth = 0;
    for (;;) {
        const int c = m_buffer.sbumpc();
        switch (c) {
        case EOF:
            return false;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (--depth == 0)
                return true;
            break;
        case '"':
            if (!SkipQuoted(m_buffer))
                return false;
            break;
        case SgSceneText::kComment:
            SkipLine();
            break;
        default:
            break;
        }
    }
}

void Vrml1InStream::SkipValue()
{
    long long depth = 0;
    for (;;) {
        const int c = m_buffer.sgetc();
        switch (c) {
        case EOF:
            return;
        case '\n':
            if (depth == 0) {
                m_buffer.sbumpc();
                return;
            }
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            // A close that this value did not open belongs to the block around it.
            if (depth == 0)
                return;
            --depth;
            break;
        case '"':
            m_buffer.sbumpc();
            if (!SkipQuoted(m_buffer))
                return;
            continue;
        case SgSceneText::kComment:
            // Its brackets are no part of the value; the line end still ends it.
            SkipCommentText();
            continue;
        default:
            break;
        }
        m_buffer.sbumpc();
    }
}

bool Vrml1InStream::EnterLevel()
{
    if (m_nDepth >= kMaxNesting) {
        if (!m_bFailed)
            Fail("Nodes are nested deeper than " + std::to_string(kMaxNesting) + " levels");
        return false;
    }
    if (SgStackRoom::IsShort()) {
        if (!m_bFailed)
            Fail("Nodes are nested deeper than this thread's stack can read (" + std::to_string(m_nDepth) +
                 " levels)");
        return false;
    }
    ++m_nDepth;
    return true;
}

void Vrml1InStream::Report(const std::string &text, const std::string &caption, bool error)
{
    ReportAtLine(text, caption, GetLine(), error);
}

void Vrml1InStream::ReportAtLine(const std::string &text, const std::string &caption, long long line, bool error)
{
    if (m_messages.size() >= kMaxMessages && !(error && m_bFailed)) {
        ++m_nDropped;
        return;
    }
    m_messages.push_back(Message{text, caption, line, error});
    if (!m_bNotifyUser)
        return;
    // The error that ends a read is shown whatever came before it: it says
    // why nothing was read.
    if (m_nNotified < kMaxNotified || (error && m_bFailed)) {
        // The user sees where: the file and the line, unless the text names
        // the file itself (the header's verdict).
        std::string shown = m_namedAt + text;
        if (m_strFileName.empty() || text.find(m_strFileName) == std::string::npos) {
            shown = (m_strFileName.empty() ? std::string("<scene>") : m_strFileName) +
                    (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text;
        }
        SgDiagTellUser(error ? SgDiagLevel::Error : SgDiagLevel::Warning, "Reader", shown, caption);
    } else if (m_nNotified == kMaxNotified) {
        // Said where they begin: the messages kept (GetMessages) go on.
        SgDiagTellUser(SgDiagLevel::Warning, "Reader",
                       m_strFileName + ":" + std::to_string(line) + ": Further messages about " + m_strFileName +
                           " are not shown",
                       caption);
    }
    ++m_nNotified;
}

void Vrml1InStream::Fail(const std::string &text)
{
    FailAtLine(text, GetLine());
}

void Vrml1InStream::FailAtLine(const std::string &text, long long line)
{
    if (m_bFailed)
        return;
    m_bFailed = true;
    ReportAtLine(text, "Error", line, true);
}

void Vrml1InStream::NoteStray(const std::string &word, long long line)
{
    NotePassedOver(word, line);
    if (m_nStray++ > 0)
        return;
    m_firstStray = word;
    m_firstStrayLine = line;
}

void Vrml1InStream::NotePassedOver(const std::string &word, long long line)
{
    if (m_nPassedOver++ > 0)
        return;
    m_firstPassedOver = word;
    m_firstPassedOverLine = line;
}

std::string Vrml1InStream::FormatMessages() const
{
    std::string text;
    for (const Message &message : m_messages) {
        text += m_strFileName.empty() ? std::string("<scene>") : m_strFileName;
        if (message.line > 0)
            text += ":" + std::to_string(message.line);
        text += ": ";
        text += message.text;
        text += '\n';
    }
    if (m_nDropped > 0)
        text += std::to_string(m_nDropped) + " more messages\n";
    return text;
}

std::string_view Vrml1InStream::PeekAhead(size_t count)
{
    return m_buffer.PeekAhead(count);
}

std::string Vrml1InStream::PeekWord(bool *blockFollows)
{
    if (blockFollows)
        *blockFollows = false;
    const int first = PeekNonBlank();
    if (first == EOF || IsBracket(first))
        return {};
    const std::string_view ahead = m_buffer.PeekAhead(Vrml1LineBuffer::kMaxPeek);
    size_t end = 0;
    while (end < ahead.size() && !IsBlank(static_cast<unsigned char>(ahead[end])) &&
           !IsBracket(static_cast<unsigned char>(ahead[end])) && ahead[end] != SgSceneText::kComment)
        ++end;
    if (blockFollows) {
        // Blanks and comments may stand between a keyword and its block.
        size_t next = end;
        while (next < ahead.size()) {
            const char c = ahead[next];
            if (c == SgSceneText::kComment) {
                while (next < ahead.size() && ahead[next] != '\n')
                    ++next;
            } else if (IsBlank(static_cast<unsigned char>(c))) {
                ++next;
            } else {
                *blockFollows = c == '{';
                break;
            }
        }
    }
    return std::string(ahead.substr(0, end));
}

namespace {

bool StartsNumber(int c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

} // namespace

void Vrml1InStream::SkipFieldValue()
{
    const int first = PeekNonBlank();
    switch (first) {
    case EOF:
    case '{':
    case '}':
    case ']':
        return;
    case '[':
        SkipBracketed();
        return;
    case '"':
        m_buffer.sbumpc();
        SkipQuoted(m_buffer);
        return;
    case '(':
        // A bit mask: words joined by "|" up to the closing parenthesis.
        for (int c = m_buffer.sbumpc(); c != EOF && c != ')'; c = m_buffer.sbumpc()) {
        }
        return;
    default:
        break;
    }
    std::string word;
    if (StartsNumber(first)) {
        // A vector, a matrix or an image: as many numbers as follow.
        while (!HasFailed() && StartsNumber(PeekNonBlank()))
            ReadWord(word);
        return;
    }
    bool block = false;
    word = PeekWord(&block);
    if (word.empty() || block || word == "DEF" || word == "USE")
        return;
    ReadWord(word);
    while (!HasFailed() && PeekNonBlank() == '|') {
        m_buffer.sbumpc();
        ReadWord(word);
    }
}

bool Vrml1InStream::SkipNodeValue()
{
    bool block = false;
    const std::string ahead = PeekWord(&block);
    std::string word;
    if (ahead == "NULL") {
        ReadWord(word);
        return true;
    }
    if (ahead == "USE") {
        ReadWord(word);
        ReadWord(word);
        return true;
    }
    if (ahead == "DEF") {
        ReadWord(word);
        ReadWord(word);
        PeekWord(&block);
        if (!block)
            return true;
    } else if (ahead.empty() || !block) {
        return false;
    }
    ReadWord(word);
    if (!SkipBracketed())
        Fail("The file ends inside the " + Echo(word) + " block");
    return true;
}

bool Vrml1InStream::DeclarationFirst()
{
    if (PeekNonBlank() != '{')
        return false;
    // An id and a quoted name are short: the declaration starts well within.
    constexpr size_t kLookAhead = 512;
    const std::string_view ahead = m_buffer.PeekAhead(kLookAhead);
    size_t i = 1;
    auto word = [&]() {
        while (i < ahead.size() && IsBlank(static_cast<unsigned char>(ahead[i])))
            ++i;
        if (i >= ahead.size())
            return std::string_view();
        const size_t start = i;
        while (i < ahead.size() && !IsBlank(static_cast<unsigned char>(ahead[i])) &&
               !IsBracket(static_cast<unsigned char>(ahead[i])) && ahead[i] != '"')
            ++i;
        return ahead.substr(start, i - start);
    };
    for (int lines = 0; lines < 2; ++lines) {
        const size_t before = i;
        const std::string_view first = word();
        if (first == "NodeID") {
            word();
            continue;
        }
        if (first == "NodeName") {
            while (i < ahead.size() && IsBlank(static_cast<unsigned char>(ahead[i])))
                ++i;
            if (i >= ahead.size() || ahead[i] != '"')
                return false;
            // A quote inside the name is doubled.
            for (++i; i < ahead.size(); ++i) {
                if (ahead[i] == '\\') {
                    ++i;
                } else if (ahead[i] == '"') {
                    if (i + 1 >= ahead.size() || ahead[i + 1] != '"')
                        break;
                    ++i;
                }
            }
            if (++i > ahead.size())
                return false;
            continue;
        }
        i = before;
        break;
    }
    return word() == "fields";
}

std::vector<std::string> Vrml1InStream::PeekIsA(bool *declaresFields)
{
    std::vector<std::string> names;
    if (declaresFields)
        *declaresFields = false;
    if (PeekNonBlank() != '{')
        return names;
    const std::string_view ahead = m_buffer.PeekAhead(Vrml1LineBuffer::kMaxPeek);
    // The block's own words are those at depth 1; quoted texts and comments
    // hold no words.
    int depth = 0;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < ahead.size()) {
            if (ahead[i] == SgSceneText::kComment) {
                while (i < ahead.size() && ahead[i] != '\n')
                    ++i;
            } else if (IsBlank(static_cast<unsigned char>(ahead[i]))) {
                ++i;
            } else {
                break;
            }
        }
    };
    auto skipQuoted = [&] {
        for (++i; i < ahead.size() && ahead[i] != '"'; ++i)
            if (ahead[i] == '\\')
                ++i;
        ++i;
    };
    auto readQuoted = [&](std::string &text) {
        for (++i; i < ahead.size() && ahead[i] != '"'; ++i) {
            if (ahead[i] == '\\' && i + 1 < ahead.size())
                ++i;
            text.push_back(ahead[i]);
        }
        ++i;
    };
    while (i < ahead.size()) {
        skipBlanks();
        if (i >= ahead.size())
            break;
        const char c = ahead[i];
        if (c == '{' || c == '[') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
            if (--depth <= 0)
                break;
            ++i;
            continue;
        }
        if (c == '"') {
            skipQuoted();
            continue;
        }
        size_t end = i;
        while (end < ahead.size() && !IsBlank(static_cast<unsigned char>(ahead[end])) &&
               !IsBracket(static_cast<unsigned char>(ahead[end])) && ahead[end] != '"' &&
               ahead[end] != SgSceneText::kComment)
            ++end;
        const std::string_view word = ahead.substr(i, end - i);
        i = end > i ? end : i + 1;
        if (depth == 1 && word == "fields" && declaresFields)
            *declaresFields = true;
        if (depth != 1 || word != "isA")
            continue;
        skipBlanks();
        const bool list = i < ahead.size() && ahead[i] == '[';
        if (list)
            ++i;
        for (;;) {
            skipBlanks();
            if (i < ahead.size() && ahead[i] == ',') {
                ++i;
                continue;
            }
            if (i >= ahead.size() || ahead[i] != '"')
                break;
            std::string name;
            readQuoted(name);
            names.push_back(std::move(name));
            if (!list)
                break;
        }
        break;
    }
    return names;
}

namespace {

// A group shared by several others is looked into once: files that share
// their groups level by level hold more paths than could be walked.
SgNode *LastOfClass(const SgGroup &group, int classId, std::unordered_set<const SgNode *> &seen, int depth,
                    size_t &looks)
{
    if (depth > Vrml1InStream::kMaxNesting || !seen.insert(&group).second)
        return nullptr;
    const std::vector<SgNode *> &children = group.GetChildList();
    for (auto at = children.rbegin(); at != children.rend(); ++at) {
        ++looks;
        SgNode *child = *at;
        if (!child)
            continue;
        if (child->IsDerivedFrom(classId))
            return child;
        if (child->GetClassID() == SgGroup::ClassID())
            if (SgNode *found = LastOfClass(*static_cast<SgGroup *>(child), classId, seen, depth + 1, looks))
                return found;
    }
    return nullptr;
}

} // namespace

Vrml1InStream::TopLevel::TopLevel(Vrml1InStream &stream) : m_stream(stream), m_group(new SgGroup)
{
    m_stream.m_openBlocks.push_back(m_group.get());
}

Vrml1InStream::TopLevel::~TopLevel()
{
    m_stream.m_openBlocks.erase(
        std::find(m_stream.m_openBlocks.begin(), m_stream.m_openBlocks.end(), m_group.get()));
}

void Vrml1InStream::TopLevel::Add(SgNode *node)
{
    m_group->AddChild(node);
}

void Vrml1InStream::TopLevel::Clear()
{
    // A new group takes the old one's place, and the old one lets its
    // nodes go as it dies, quietly: taken out one by one, each would tell
    // its later siblings (a file of many thousand top-level transforms
    // took twice as long to read).
    SgRef<SgGroup> next(new SgGroup);
    std::replace(m_stream.m_openBlocks.begin(), m_stream.m_openBlocks.end(),
                 static_cast<const SgFieldMngr *>(m_group.get()), static_cast<const SgFieldMngr *>(next.get()));
    m_group = next;
}

SgNode *Vrml1InStream::InEffect(int classId) const
{
    for (auto at = m_openBlocks.rbegin(); at != m_openBlocks.rend(); ++at) {
        const auto *group = dynamic_cast<const SgGroup *>(*at);
        if (!group)
            continue;
        // The children read before the last look were looked at then and
        // have not changed since: only those after them are looked at. An
        // open block among them was looked at as a block of its own first.
        const std::vector<SgNode *> &children = group->GetChildList();
        LookedAt &before = m_lookedAt[{group, classId}];
        if (before.count > children.size() || (before.count > 0 && children[before.count - 1] != before.last))
            before = LookedAt{};
        std::unordered_set<const SgNode *> seen;
        SgNode *found = nullptr;
        for (size_t i = children.size(); i > before.count && !found; --i) {
            SgNode *child = children[i - 1];
            ++m_nInEffectLooks;
            if (!child || IsOpenBlock(child))
                continue;
            if (child->IsDerivedFrom(classId))
                found = child;
            else if (child->GetClassID() == SgGroup::ClassID())
                found = LastOfClass(*static_cast<SgGroup *>(child), classId, seen, 1, m_nInEffectLooks);
        }
        if (found)
            before.found = found;
        size_t closed = children.size();
        while (closed > 0 && IsOpenBlock(children[closed - 1]))
            --closed;
        if (closed > before.count || found) {
            before.count = closed;
            before.last = closed > 0 ? children[closed - 1] : nullptr;
        }
        if (before.found)
            return before.found;
    }
    return nullptr;
}

void Vrml1InStream::CloseBlock(const SgFieldMngr *container)
{
    m_lookedAt.erase(m_lookedAt.lower_bound({container, std::numeric_limits<int>::min()}),
                     m_lookedAt.upper_bound({container, std::numeric_limits<int>::max()}));
}
