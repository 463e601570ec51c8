// The plain printer and the indenting printer. Output is cut at a limit and
// nesting at a depth, so cyclic structures print a bounded text.
#include "engine/engines/lisp/LispPrinter.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/engines/lisp/LispState.h"

namespace {

// Deeper nesting prints as "..." in place of the sublist.
constexpr int kMaxPrintDepth = 1000;

// Printed identities are numbers of the interpreter's own (a record's serial,
// a cell's index): the same in every run of the same program, and no address.
unsigned HeapIdentity(const LispHeapObject *object)
{
    // A null record prints as identity 0.
    return object ? object->m_serial : 0;
}

// The index of the cell counted from the start of the interpreter's cell array: a cell at
// m_cells.get() + 5 prints as 5. A null cell, an absent array or a cell before the array's start
// gives 0.
unsigned CellIdentity(value_t v)
{
    const LispState &s = Lisp();
    const LispCell *cell = v.Cell();
    const LispCell *first = s.m_cells.get();
    return cell && first && cell >= first ? static_cast<unsigned>(cell - first) : 0;
}

// Appends to the caller's string, never past m_limit characters; once a piece has been cut every
// later Put does nothing, and Finish must run after printing so that a cut text ends in "...".
class LispPrinter {
public:
    // The floor of 3 keeps m_limit - 3 in Finish from wrapping around: a limit of 1 becomes 3.
    LispPrinter(std::string &out, size_t limit) : m_out(out), m_limit(limit < 3 ? 3 : limit) {}

    void Print(value_t v, int depth);
    void Pretty(value_t v, int indent, int depth);
    void Finish()
    {
        // A cut text is exactly m_limit long, and it stays that long with its last three
        // characters replaced. Limit 10 with "(A B C D E F)": Put keeps "(A B C D E", and Finish
        // makes "(A B C ...".
        if (m_truncated) {
            m_out.resize(m_limit - 3);
            m_out += "...";
        }
    }

private:
    void Put(std::string_view text)
    {
        if (m_truncated)
            return;
        // The part that fits is still kept, so the output fills the limit exactly before the cut
        // is marked.
        if (m_out.size() + text.size() > m_limit) {
            m_out.append(text.substr(0, m_limit - m_out.size()));
            m_truncated = true;
            return;
        }
        m_out.append(text);
    }
    // Each format here prints at most two integers, well within the 64-byte buffer; a format with
    // one conversion ignores b.
    void PutFormatted(const char *format, int a, int b = 0)
    {
        char text[64];
        int length = std::snprintf(text, sizeof text, format, a, b);
        Put(std::string_view(text, static_cast<size_t>(length)));
    }
    // A negative count writes no blanks.
    void Blanks(int count) { Put(std::string(static_cast<size_t>(count < 0 ? 0 : count), ' ')); }

    std::string &m_out;
    size_t m_limit;
    bool m_truncated = false;
};

// Only descent into a car or a dotted tail raises depth; walking along the cdr chain of one list
// does not, so a long flat list is never cut by kMaxPrintDepth.
void LispPrinter::Print(value_t v, int depth)
{
    if (m_truncated)
        return;
    switch (v.tag) {
    case LispNil:
        Put("NIL");
        break;
    case LispSymbol:
        Put(LispSymbolName(v.u.i));
        break;
    case LispCons: {
        if (depth >= kMaxPrintDepth) {
            Put("...");
            break;
        }
        Put("(");
        value_t x = v;
        for (;;) {
            Print(x.Cell()->car, depth + 1);
            x = x.Cell()->cdr;
            // The only exit from a circular cdr chain: once the limit is reached Put writes
            // nothing, and without this test the loop would run forever.
            if (m_truncated)
                return;
            if (!x.IsCons())
                break;
            Put(" ");
        }
        // An improper tail prints after a dot: (1 . 2).
        if (!x.IsNil()) {
            Put(" . ");
            Print(x, depth + 1);
        }
        Put(")");
        break;
    }
    case LispInteger:
        PutFormatted("%d", v.u.i);
        break;
    case LispDouble: {
        // Six decimals, as "%f" writes them, whatever the host's locale.
        char text[400];
        // Fixed notation with six decimals: 3.5 prints as "3.500000". The 400 bytes hold the
        // largest double's about 309 integer digits with sign, point and decimals.
        auto result = std::to_chars(text, text + sizeof text, v.u.d, std::chars_format::fixed, 6);
        Put(std::string_view(text, static_cast<size_t>(result.ptr - text)));
        break;
    }
    case LispString: {
        // Quotes and backslashes escaped, as the reader takes them back.
        const std::string_view text(static_cast<const char *>(v.u.p));
        Put("\"");
        size_t from = 0;
        // Setting from to the quote or backslash found makes it the first character of the next
        // chunk, right after the backslash written. For a"b: "a", then "\", then "\"b", giving
        // "a\"b".
        for (size_t at = text.find_first_of("\"\\"); at != std::string_view::npos;
             at = text.find_first_of("\"\\", at + 1)) {
            Put(text.substr(from, at - from));
            Put("\\");
            from = at;
        }
        Put(text.substr(from));
        Put("\"");
        break;
    }
    case LispLexClosure: {
        auto *lambda = static_cast<LispLambda *>(v.u.p);
        PutFormatted("<LEX-CLOSURE-%u (%d) ", HeapIdentity(lambda), lambda->m_paramCount);
        Print(lambda->m_body, depth + 1);
        Put(">");
        break;
    }
    case LispClosure: {
        auto *closure = static_cast<LispClosureRecord *>(v.u.p);
        PutFormatted("<CLOSURE-%u-%u>", HeapIdentity(closure), HeapIdentity(closure->m_lambda));
        break;
    }
    case LispStackVar:
        // A stack variable is stored negated: payload -2 prints as V2.
        PutFormatted("V%d", -v.u.i);
        break;
    case LispArray:
        PutFormatted("<ARRAY-%dELM-%u>", LispArrayCount(v), CellIdentity(v));
        break;
    case LispError:
        Put("ERROR");
        break;
    case LispStreamRef:
    case LispArrayData:
        // Heap records: their serial, where the payload is an address.
        PutFormatted("<ILLEGAL-OBJECT-%d-%u>", static_cast<int>(v.tag),
                     HeapIdentity(static_cast<const LispHeapObject *>(v.u.p)));
        break;
    default:
        PutFormatted("<ILLEGAL-OBJECT-%d-%d>", static_cast<int>(v.tag), v.u.i);
        break;
    }
}

// An atom goes through Print. A list whose plain form is short stays on one line; a list with a
// head that is not a symbol puts each element on its own line one column inside the parenthesis;
// otherwise the arguments line up under the first argument, or at indent + 4.
void LispPrinter::Pretty(value_t v, int indent, int depth)
{
    if (m_truncated)
        return;
    if (!v.IsCons()) {
        Print(v, depth);
        return;
    }
    if (depth >= kMaxPrintDepth) {
        Put("...");
        return;
    }
    // Only whether the plain form is short matters here: a cut print will do.
    std::string plain = LispPrintToString(v, 100);
    if (plain.size() < 30 && plain.size() + static_cast<size_t>(indent) < 80) {
        Put(plain);
        return;
    }
    value_t head = v.Cell()->car;
    if (head.tag != LispSymbol && head.tag != LispNil) {
        Put("(");
        for (value_t x = v; x.IsCons() && !m_truncated; x = x.Cell()->cdr) {
            Pretty(x.Cell()->car, indent + 1, depth + 1);
            if (x.Cell()->cdr.IsCons()) {
                Put("\n");
                Blanks(indent + 1);
            }
        }
        Put(")");
        return;
    }
    std::string headText = LispPrintToString(head, m_limit);
    int length = static_cast<int>(headText.size());
    Put("(");
    Put(headText);
    Put(" ");
    // Head "let" at indent 0: 3 < 6 and 7 < 70, so the first argument stays on the head line and
    // the column is 5, just after "(let ". A head of 6 or more characters sends every argument to
    // a new line at indent + 4.
    bool firstOnHeadLine = length < 6 && length + indent + 4 < 70;
    int column = firstOnHeadLine ? length + indent + 2 : indent + 4;
    bool first = true;
    for (value_t x = v.Cell()->cdr; x.IsCons() && !m_truncated; x = x.Cell()->cdr) {
        if (!(first && firstOnHeadLine)) {
            Put("\n");
            Blanks(column);
        }
        Pretty(x.Cell()->car, column, depth + 1);
        first = false;
    }
    Put(")");
}

// A null or zero-size buffer is returned untouched. At most size - 1 bytes are copied, a NUL
// follows, and the result points at that NUL.
char *CopyOut(char *buffer, size_t size, const std::string &text)
{
    if (!buffer || size == 0)
        return buffer;
    size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return buffer + length;
}

} // namespace

std::string LispPrintToString(value_t v, size_t limit)
{
    std::string out;
    LispPrinter printer(out, limit);
    printer.Print(v, 0);
    printer.Finish();
    return out;
}

char *LispPrint(char *buffer, size_t size, value_t v)
{
    // The limit leaves room for the NUL. Size 1 asks for 1, the printer raises it to 3, and
    // CopyOut then keeps no characters.
    return CopyOut(buffer, size, LispPrintToString(v, size > 1 ? size - 1 : 1));
}

std::string LispPrettyPrintToString(value_t v, int indent, size_t limit)
{
    std::string out;
    LispPrinter printer(out, limit);
    printer.Pretty(v, indent, 0);
    printer.Finish();
    return out;
}

char *LispPrettyPrint(char *buffer, size_t size, value_t v, int indent)
{
    // The same limit as LispPrint, so an indented print that is cut still ends in "..." inside the
    // buffer.
    return CopyOut(buffer, size, LispPrettyPrintToString(v, indent, size > 1 ? size - 1 : 1));
}
