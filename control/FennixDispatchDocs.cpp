/*
 * Turns the command records and the dispatch table into the words a script's author reads.
 * ButtonCodes, CurveCodes and DialogCodes each walk the records from GetCommands and join "number:
 * label" pairs with commas, with labels made plain by Plain. FindDoc and FindEventDoc reach an
 * entry's words by its name. DescribeJson walks the method and event tables, attaches each one's
 * words, and adds the error codes and the channel's Release verb.
 */
#include "control/FennixDispatchDocs.h"

#include <map>

#include <nlohmann/json.hpp>

#include "facade/CommandRecord.h"

namespace fennix {

namespace {

// A menu label as a sentence says it: "&Sphere..." is "Sphere".
std::string Plain(std::string_view label)
{
    // Every '&' is dropped wherever it stands, then only trailing dots are cut, so "Save &As..."
    // gives "Save As" and a label of dots alone gives "".
    std::string text;
    for (char c : label)
        if (c != '&')
            text += c;
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

// Keeps, in record order, each record whose script matches `script` exactly and that has both a
// button and a label; two records with the same button both appear.
std::string ButtonCodes(std::string_view script)
{
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    std::string codes;
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &r = records[k];
        // The null test must come before the comparison, which reads r.script as text.
        if (!r.script || script != r.script || r.button == drevon::kNoButton || !r.label)
            continue;
        // Only the first pair goes without a separator, so two matches give "3: Sphere, 4: Box".
        codes += (codes.empty() ? "" : ", ") + std::to_string(r.button) + ": " + Plain(r.label);
    }
    return codes;
}

std::string CurveCodes()
{
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    std::string codes;
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &r = records[k];
        // Keeps only records that create something with a tool other than Shape.
        if (!r.creates || r.creates->tool == drevon::CreationDescriptor::Tool::Shape || !r.label)
            continue;
        codes += (codes.empty() ? "" : ", ") + std::to_string(r.button) + ": " + Plain(r.label);
    }
    return codes;
}

std::string DialogCodes()
{
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    // Keyed by button so the list comes out in ascending order; a later record with the same
    // opening button replaces an earlier one, and could replace the kUnofferedDialog line.
    std::map<int, std::string> byButton;
    // A number hosts know, whose dialog no record opens.
    byButton[drevon::kUnofferedDialog] =
        std::to_string(drevon::kUnofferedDialog) + ": Scene Configuration (not in this system)";
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &r = records[k];
        const int button = drevon::OpeningButton(r);
        // A record whose opening button is 0 is left out.
        if (button == 0 || !r.label)
            continue;
        std::string code = std::to_string(button);
        if (r.opens.secondButton != 0)
            code += " and " + std::to_string(r.opens.secondButton);
        byButton[button] = code + ": " + Plain(r.label);
    }
    std::string codes;
    for (const auto &[button, code] : byButton)
        codes += (codes.empty() ? "" : ", ") + code;
    return codes;
}

const DispDoc *FindEventDoc(const std::string &name)
{
    const EventEntry *event = FindEvent(name);
    return event ? &event->doc : nullptr;
}

const DispDoc *FindDoc(const std::string &name)
{
    const DispEntry *entry = FindEntry(name);
    return entry ? &entry->doc : nullptr;
}

std::string DescribeJson()
{
    // What methods and events share: the types, and the words of the docs.
    auto typeNames = [](const std::vector<DispType> &types) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (DispType t : types)
            names.push_back(DispTypeName(t));
        return names;
    };
    // A null doc adds nothing. With a doc, "parameters" is always written, as an empty array if it
    // has none, while "returns" is left out when the result text is empty.
    auto addWords = [](nlohmann::ordered_json &entry, const DispDoc *doc) {
        if (!doc)
            return;
        entry["about"] = doc->about;
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const auto &[word, meaning] : doc->params)
            names.push_back({{"name", word}, {"meaning", meaning}});
        entry["parameters"] = names;
        if (!doc->result.empty())
            entry["returns"] = doc->result;
    };
    nlohmann::ordered_json methods = nlohmann::ordered_json::array();
    for (const DispEntry &e : DispatchTable()) {
        nlohmann::ordered_json m = {{"dispid", e.dispid},
                                    {"name", e.name},
                                    {"kind", e.property ? "property" : "method"},
                                    {"params", typeNames(e.params)}, {"result", DispTypeName(e.result)}};
        // Each method's words are found again by its name.
        addWords(m, FindDoc(e.name));
        if (e.view == DispView::Needed)
            m["view"] = true;
        // The codes are described only when a names function is set; a parameter index alone adds
        // nothing.
        if (e.codes.names) {
            m["codes"] = DescribeCodes(e);
            // The index is given counting from one, so parameter 0 is reported as 1.
            m["codeParameter"] = e.codes.param + 1;
        }
        methods.push_back(m);
    }
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (const EventEntry &e : EventTable()) {
        nlohmann::ordered_json ev = {{"dispid", e.dispid}, {"name", e.name}, {"params", typeNames(e.params)}};
        addWords(ev, FindEventDoc(e.name));
        events.push_back(ev);
    }
    // What an error reply's code means, whichever method gave it.
    const std::pair<int, const char *> errors[] = {
        {kErrParse, "the request line is no JSON"},
        {kErrRequest, "the JSON is no request (an object with a \"method\" text)"},
        {kErrUnknownMethod, "no method of that name"},
        {kErrParams, "wrong count or type of parameters, a number out of its type's range, a code that names "
                     "nothing (the message lists the codes), a text with a NUL"},
        {kErrTooLong, "the request line is longer than 1 MB"},
        {kErrNotAvailable, "the method is not available here: it works in a view, and there is none"},
        {kErrNoWindow, "called before the control's window exists"},
        {kErrBadHandle, "a handle that is stale, made up, not a whole number, or another control's"},
        {kErrFailed, "the operation was refused or failed; the message says why"},
    };
    nlohmann::ordered_json codes = nlohmann::ordered_json::array();
    for (const auto &[code, meaning] : errors)
        codes.push_back({{"code", code}, {"meaning", meaning}});
    // The channel's own verb, outside the dispatch table.
    nlohmann::ordered_json channel = nlohmann::ordered_json::array();
    // Release is not in DispatchTable, so it is described here by hand, with its parameters as
    // words rather than a type list.
    channel.push_back({{"name", "Release"},
                       {"params", "any number of handles (of nodes, or of views CreateViewer opened)"},
                       {"result", "how many handles were let go; their nodes go when nothing else holds them, and "
                                  "a view's window closes, giving the view's memory back"}});
    nlohmann::ordered_json all;
    all["methods"] = methods;
    all["events"] = events;
    all["errors"] = codes;
    all["channel"] = channel;
    // Indented by two spaces, with a final newline.
    return all.dump(2) + "\n";
}

} // namespace fennix
