// The values of fields in scene text: quoted texts, lists of texts,
// pictures written inline, and how a field's value is written and read.
#include "engine/scenetext/Vrml1Format.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "utilities/image/Image2.h"
#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgFieldValue.h"
#include "engine/core/SgSceneText.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "platform/SgError.h"
#include "utilities/math/NumberText.h"

namespace Vrml1Format {

// --- Quoted text ---------------------------------------------------------------

void WriteQuoted(std::ostream &out, std::string_view text, bool doubleQuotes)
{
    SgFieldValue::WriteQuotedText(out, text, doubleQuotes);
}

std::string Quoted(std::string_view text)
{
    std::ostringstream out;
    // Builds the quoted form in memory with the backslash rule (doubleQuotes false), for callers
    // that need the text rather than a stream.
    WriteQuoted(out, text);
    return out.str();
}

bool ReadQuoted(std::istream &in, std::string &text)
{
    return SgFieldValue::ReadQuotedText(in, text);
}

// --- Field values --------------------------------------------------------------

namespace {

// A quoted text, or the rest of the line: the grammar of string fields.
bool ReadStringValue(std::istream &in, std::string &text)
{
    return SgFieldValue::Read(in, text);
}

// A quoted text, or a text without blanks written bare (other programs
// write names of files so): it ends at a blank or at the punctuation of a
// list or block.
bool ReadQuotedOrBare(std::istream &in, std::string &text)
{
    in >> std::ws;
    // Only a double quote opens a quoted text; anything else, a single quote included, starts a
    // bare word.
    const int first = in.peek();
    if (first == '"')
        return ReadQuoted(in, text);
    // The word is taken from the stream buffer: sgetc looks at a character without taking it,
    // snextc takes it and looks at the next. So the blank or punctuation that ends the word stays
    // unread for the list reader.
    std::streambuf *buffer = in.rdbuf();
    std::string word;
    for (int c = buffer->sgetc(); c != std::char_traits<char>::eof(); c = buffer->snextc()) {
        if (std::isspace(c) || c == '{' || c == '}' || c == SgSceneText::kListOpen ||
            c == SgSceneText::kListClose || c == SgSceneText::kListSeparator || c == SgSceneText::kComment)
            break;
        word.push_back(static_cast<char>(c));
    }
    // Nothing came before a terminator, as when the next character is "," or "]" or the input is
    // used up. The failbit tells the list reader that no text is here.
    if (word.empty()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    text = std::move(word);
    return true;
}

// "[" texts separated by "," "]", or one text alone; each quoted or bare.
bool ReadQuotedList(std::istream &in, std::vector<std::string> &texts)
{
    // Each text read is appended through the untyped data pointer, so texts already in the vector
    // stay in front.
    auto readOne = [](std::istream &text, void *data) {
        std::string value;
        if (!ReadQuotedOrBare(text, value))
            return false;
        static_cast<std::vector<std::string> *>(data)->push_back(std::move(value));
        return true;
    };
    return SgSceneText::ReadList(in, readOne, &texts, false);
}

template <class Texts>
void WriteQuotedList(std::ostream &out, const Texts &texts)
{
    // Separators go only between items: three texts give open, a, separator, b, separator, c,
    // close, and no texts give an empty list.
    SgSceneText::WriteListOpen(out);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            SgSceneText::WriteListSeparator(out);
        WriteQuoted(out, texts[i]);
    }
    SgSceneText::WriteListClose(out);
}

} // namespace

bool ReadTextList(std::istream &in, std::vector<std::string> &texts)
{
    return ReadQuotedList(in, texts);
}

bool IsInlineImage(const Image2 &image)
{
    // An image that has a path is written as its path instead. Pixels of any type other than
    // unsigned bytes are never taken as inline.
    return image.GetPath().empty() && image.GetData() && image.GetWidth() > 0 && image.GetHeight() > 0 &&
           image.GetDepth() >= 1 && image.GetDepth() <= 4 && image.GetType() == Image2::UNSIGNED_BYTE;
}

void WriteInlineImage(std::ostream &out, const Image2 &image)
{
    const int components = image.GetDepth();
    out << image.GetWidth() << ' ' << image.GetHeight() << ' ' << components;
    const auto *data = static_cast<const unsigned char *>(image.GetData());
    // The count is taken in size_t, so width times height cannot overflow int. Each pixel occupies
    // `components` bytes.
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char *p = data + i * static_cast<size_t>(components);
        // Held blue, green, red (and alpha) as the textures take them.
        unsigned char bytes[4] = {p[0], 0, 0, 0};
        // With three or four components the stored blue-green-red order is written as
        // red-green-blue, so stored bytes 0x10 0x20 0x30 are written 0x302010, with alpha last.
        // One or two components go out in stored order.
        if (components >= 3) {
            bytes[0] = p[2];
            bytes[1] = p[1];
            bytes[2] = p[0];
            if (components == 4)
                bytes[3] = p[3];
        } else if (components == 2) {
            bytes[1] = p[1];
        }
        // A new indented line comes before the first pixel and every eighth after it.
        out << (i % 8 == 0 ? "\n\t\t" : " ") << "0x";
        // Two upper-case hex digits per component, so a number has 2×components digits: a
        // one-component grey of 255 is 0xFF.
        for (int k = 0; k < components; ++k)
            out << kDigits[bytes[k] >> 4] << kDigits[bytes[k] & 15];
    }
}

bool IsQuotedField(const SgField *field)
{
    if (!field)
        return false;
    // The type id alone decides. Whether the field holds one value or an array is sorted out by
    // the casts in the writer and the reader.
    const int type = field->GetTypeId();
    return type == SgFieldString || type == SgFieldImage;
}

void WriteFieldValue(std::ostream &out, SgField *field)
{
    if (!field)
        return;
    if (!IsQuotedField(field)) {
        field->WriteToStream(out, 0, field->GetCount() - 1);
        return;
    }
    if (auto *text = dynamic_cast<SgFStr *>(field)) {
        WriteQuoted(out, text->Get(true));
    } else if (auto *image = dynamic_cast<SgFImage *>(field)) {
        // Only the path is written; any pixels the image holds are not.
        WriteQuoted(out, image->Get(true).GetPath());
    } else if (auto *texts = dynamic_cast<SgVFStr *>(field)) {
        WriteQuotedList(out, texts->GetValues());
    } else if (auto *images = dynamic_cast<SgVFImage *>(field)) {
        std::vector<std::string> paths;
        paths.reserve(images->GetValues().size());
        for (const Image2 &value : images->GetValues())
            paths.push_back(value.GetPath());
        WriteQuotedList(out, paths);
    } else {
        field->WriteToStream(out, 0, field->GetCount() - 1);
    }
}

bool ReadFieldValue(std::istream &in, SgField *field, bool undo)
{
    if (!field)
        return false;
    // Numbers, the most of any file, go straight to the field: the casts
    // below compare type names across the libraries.
    if (!IsQuotedField(field)) {
        // Success is judged only by the stream's failbit after the field's own reading.
        field->ReadFromStream(in, undo);
        return !in.fail();
    }
    if (auto *text = dynamic_cast<SgFStr *>(field)) {
        std::string value;
        // Each branch reads into a local and sets the field only after a successful read, so a
        // failed read leaves the field's value as it was.
        if (!ReadStringValue(in, value))
            return false;
        text->SetValuePtr(&value, -1, undo, false);
        return true;
    }
    if (auto *image = dynamic_cast<SgFImage *>(field)) {
        std::string path;
        if (!ReadQuotedOrBare(in, path))
            return false;
        // The new image carries only the path read; no pixels are loaded here.
        Image2 value;
        value.SetImagePath(path);
        image->SetValuePtr(&value, -1, undo, false);
        return true;
    }
    if (auto *texts = dynamic_cast<SgVFStr *>(field)) {
        std::vector<std::string> values;
        if (!ReadQuotedList(in, values))
            return false;
        texts->SetValuePtr(&values, -1, undo, false);
        return true;
    }
    if (auto *images = dynamic_cast<SgVFImage *>(field)) {
        std::vector<std::string> paths;
        if (!ReadQuotedList(in, paths))
            return false;
        std::vector<Image2> values(paths.size());
        for (size_t i = 0; i < paths.size(); ++i)
            values[i].SetImagePath(paths[i]);
        images->SetValuePtr(&values, -1, undo, false);
        return true;
    }
    // A field that passed IsQuotedField but matched none of the four casts is read in its own text
    // form, like numbers.
    field->ReadFromStream(in, undo);
    return !in.fail();
}

bool JudgesNumberWords(const SgField *field)
{
    const int type = field->GetTypeId();
    // Only single int, 16-bit unsigned and float fields qualify. Arrays and all other types take
    // their words unjudged.
    return !field->IsVector() && (type == SgFieldInt || type == SgFieldUShort || type == SgFieldFloat);
}

std::optional<double> NonFiniteIn(const SgField *field, const std::string &text)
{
    // A fresh field of the same class takes the trial read, so the field asked about is never
    // changed. A null field, or a class that cannot be created, gives no value.
    std::unique_ptr<SgField> trial(field ? SgField::Create(field->GetClassID()) : nullptr);
    if (!trial)
        return std::nullopt;
    // The scope stays open for the whole trial read; its count and first value, taken afterwards,
    // decide the result.
    NonFiniteNumberScope nonFinite;
    std::istringstream probe(text);
    try {
        trial->ReadFromStream(probe, false);
    } catch (const SgError &) {
        // What was read before the fault still counts.
    }
    if (nonFinite.GetCount() == 0)
        return std::nullopt;
    return nonFinite.GetFirst();
}

bool SizeAFileKeeps(const SgField *field, const SgField &value)
{
    const auto *size = dynamic_cast<const SgFDouble *>(&value);
    if (!size)
        return true;
    const SgFieldMngr *container = field->GetContainer();
    if (!container || !container->IsNode())
        return true;
    const auto *node = static_cast<const SgNode *>(container);
    // Only a double on a shape or geometric shape node is limited; every other value is kept.
    if (!node->IsShape() && !node->IsGeometricShape())
        return true;
    // The largest float is about 3.4e38: a size of 1e39 or -1e39 is refused, and 1e38 is kept.
    return std::abs(size->Get(true)) <= std::numeric_limits<float>::max();
}

NumberWord JudgeNumberWord(const SgField *field, const std::string &word, int &number, std::string &why)
{
    if (!JudgesNumberWords(field))
        return NumberWord::kAsItStands;
    const int type = field->GetTypeId();
    const bool whole = type == SgFieldInt || type == SgFieldUShort;
    const char *start = word.c_str();
    char *end = nullptr;
    // strtod also takes hexadecimal, inf and nan; `end` marks the first character it did not use.
    const double value = std::strtod(start, &end);
    // No number at all, or one that is not finite: the field's own reading
    // says what is wrong with it.
    if (end == start || !std::isfinite(value))
        return NumberWord::kAsItStands;
    why.clear();
    const double lowest = type == SgFieldInt ? -2147483648.0 : 0.0;
    const double highest = type == SgFieldInt ? 2147483647.0 : 65535.0;
    // A hexadecimal number is whole, without a fraction or an exponent: the
    // conversion above would also take "0x1p4" or "0x1.8".
    const char *digits = start + (*start == '-' || *start == '+' ? 1 : 0);
    const bool hexadecimal = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // Trailing characters refuse the word, so "12abc" is no number. A hexadecimal word must be hex
    // digits throughout after "0x": "0x1F" passes as 31, while "0x1p4" is refused.
    if (*end != '\0' || (hexadecimal && std::strspn(digits + 2, "0123456789abcdefABCDEF") != std::strlen(digits + 2)))
        why = "is no number";
    else if (whole && value != std::floor(value))
        why = "is no whole number";
    else if (whole && (value < lowest || value > highest))
        why = "is out of range (" + FormatNumber(lowest) + " to " + FormatNumber(highest) + ")";
    else if (!whole && std::fabs(value) > std::numeric_limits<float>::max())
        why = "is out of range (no float holds it)";
    // Other refusals: "3.5" for an int field is no whole number, "70000" for a 16-bit field is out
    // of range (0 to 65535), and "1e39" for a float field is out of range.
    if (!why.empty())
        return NumberWord::kRefused;
    // A float word that passes is left to the field's own reading, and `number` is not set.
    if (!whole)
        return NumberWord::kAsItStands;
    // The range check keeps this cast within int: "42" and "4.2e1" both give 42.
    number = static_cast<int>(value);
    return NumberWord::kWhole;
}

} // namespace Vrml1Format
