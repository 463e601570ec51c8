#include "facade/CommandStatus.h"

#include <filesystem>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgUndoHistory.h"
#include "facade/CDrevon.h"
#include "facade/CommandRecord.h"
#include "platform/SgDiagHandler.h"

namespace drevon {

namespace {

// Where the undo list stands: a command that adds or moves through a step
// changes it. The top record's address tells a new step from a trimmed one
// when the list is full.
struct UndoMark {
    const SgDocument *document = nullptr;
    int cursor = 0;
    int count = 0;
    const void *top = nullptr;

    static UndoMark Of(const SgDocument *document)
    {
        UndoMark mark;
        mark.document = document;
        if (document) {
            mark.cursor = document->History().GetUndoCursor();
            mark.count = document->History().GetUndoCount();
            mark.top = document->History().GetUndoInfo(mark.cursor);
        }
        return mark;
    }
    bool operator==(const UndoMark &) const = default;
};

// Keeps the user texts reported on this thread while it stands. For the
// status line, info and warning texts stop here (it shows them); errors and
// the developers' diagnostics go on to the handler that was in place. For a
// script, every text goes on as well.
class StatusTextCapture {
public:
    enum class Keep { ForStatusLine, AndPassOn };
    explicit StatusTextCapture(Keep keep = Keep::ForStatusLine) : m_thread(std::this_thread::get_id()), m_keep(keep)
    {
        m_previous = SgDiagSetHandler([this](const SgDiagnostic &diagnostic) { Take(diagnostic); });
    }
    ~StatusTextCapture() { SgDiagSetHandler(std::move(m_previous)); }
    StatusTextCapture(const StatusTextCapture &) = delete;
    StatusTextCapture &operator=(const StatusTextCapture &) = delete;

    const std::vector<std::string> &Texts() const { return m_texts; }
    // The warnings and errors among them.
    const std::vector<std::string> &Refusals() const { return m_refusals; }

private:
    void Take(const SgDiagnostic &diagnostic)
    {
        const bool mine = std::this_thread::get_id() == m_thread && diagnostic.forUser;
        if (mine) {
            m_texts.push_back(diagnostic.text);
            if (diagnostic.level != SgDiagLevel::Info)
                m_refusals.push_back(diagnostic.text);
        }
        if (mine && diagnostic.level != SgDiagLevel::Error && m_keep == Keep::ForStatusLine)
            return;
        if (m_previous)
            m_previous(diagnostic);
        else
            SgDiagDefaultHandler(diagnostic);
    }

    std::thread::id m_thread;
    Keep m_keep;
    SgDiagHandler m_previous;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_refusals;
};

std::string Sentence(const std::string &label, const std::string &text)
{
    return label.empty() ? text : label + ": " + text;
}

// The objects directly under the scene root, in order.
std::vector<const SgNode *> TopObjects(CDrevon &facade)
{
    std::vector<const SgNode *> objects;
    if (SgSeparator *root = facade.GetRoot()) {
        for (int i = 0; i < root->GetNumChildren(); ++i) {
            const SgNode *child = root->GetChild(i);
            if (child && child->IsObject() && !child->IsTemporary())
                objects.push_back(child);
        }
    }
    return objects;
}

// What a command that took an undo step and said nothing itself did, as far
// as the scene shows it: the objects it added at the top ("Camera made").
std::string WhatWasMade(const std::vector<const SgNode *> &before, const std::vector<const SgNode *> &after)
{
    const std::unordered_set<const SgNode *> had(before.begin(), before.end());
    std::vector<const SgNode *> made;
    for (const SgNode *object : after)
        if (!had.count(object))
            made.push_back(object);
    return made.empty() ? std::string() : WhatObjects(made) + " made";
}

} // namespace

CommandReport RunScriptRecord(const CommandRecord &record, CDrevon &facade, const std::string &name)
{
    const std::string needs = record.needs ? record.needs : "it cannot act now";
    CommandReport report;
    if (!IsRecordEnabled(record, facade)) {
        report.refused = true;
        report.text = Sentence(name, needs);
        return report;
    }
    SgDocument *document = facade.GetDocument();
    // With the recording paused an edit takes no step: the undo list then
    // cannot tell whether the command did anything.
    const bool stepsTell = record.undoStep && document && document->IsUndoRecording();
    std::vector<std::string> refusals;
    {
        const UndoMark before = UndoMark::Of(document);
        StatusTextCapture capture(StatusTextCapture::Keep::AndPassOn);
        RunFacadeRecord(record, facade);
        report.ran = true;
        report.changed = !(UndoMark::Of(facade.GetDocument()) == before);
        refusals = capture.Refusals();
    }
    if (!refusals.empty() && !report.changed) {
        report.refused = true;
        report.text = Sentence(name, refusals.back());
    } else if (stepsTell && !report.changed) {
        report.refused = true;
        report.text = Sentence(name, needs);
    } else {
        report.text = Sentence(name, "done");
    }
    return report;
}

std::string WhatObjects(const std::vector<const SgNode *> &objects)
{
    if (objects.size() == 1 && !objects.front()->GetName().empty())
        return objects.front()->GetName();
    return std::to_string(objects.size()) + (objects.size() == 1 ? " object" : " objects");
}

std::string WhatCameOfFile(const std::optional<std::string> &path, const std::string &done)
{
    return (path ? std::filesystem::path(*path).filename().string() : std::string("nothing")) + " " + done;
}

std::string PlainLabel(const char *label)
{
    std::string plain;
    for (const char *c = label ? label : ""; *c; ++c)
        if (*c != '&')
            plain += *c;
    while (!plain.empty() && plain.back() == '.')
        plain.pop_back();
    return plain;
}

CommandReport RunCommandReported(int id, CDrevon &facade, CommandWindow &window)
{
    const CommandRecord *record = FindCommand(id);
    const std::string label = record ? PlainLabel(record->label) : std::string();
    const std::string needs = record && record->needs ? record->needs : "it cannot act now";
    CommandReport report;
    if (!IsCommandEnabled(id, facade)) {
        report.refused = true;
        report.text = Sentence(label, needs);
        return report;
    }
    std::vector<std::string> told;
    {
        const UndoMark before = UndoMark::Of(facade.GetDocument());
        // Only a command that changes the scene says what it made: the
        // others (views, selection) take no look at the scene's objects.
        const bool saysWhatItMade = record && record->undoStep;
        const std::vector<const SgNode *> objectsBefore =
            saysWhatItMade ? TopObjects(facade) : std::vector<const SgNode *>();
        StatusTextCapture capture;
        facade.TakeDoneText();
        report.ran = RunCommand(id, facade, window);
        report.changed = !(UndoMark::Of(facade.GetDocument()) == before);
        told = capture.Texts();
        if (report.changed && saysWhatItMade && facade.PeekDoneText().empty())
            facade.SetDoneText(WhatWasMade(objectsBefore, TopObjects(facade)));
    }
    if (!told.empty()) {
        report.refused = !report.changed;
        report.text = Sentence(label, told.back());
    } else if (report.changed) {
        const std::string done = facade.TakeDoneText();
        report.text = Sentence(label, done.empty() ? "done" : done);
    } else if (record && record->undoStep) {
        // A command that changes the scene and did not: what it needs.
        report.refused = true;
        report.text = Sentence(label, needs);
    } else if (std::string done = facade.TakeDoneText(); !done.empty()) {
        // What a command that changes nothing it can undo (an Open) said came of it.
        report.text = Sentence(label, done);
    } else {
        report.text = Sentence(label, record && record->tooltip ? record->tooltip : "done");
    }
    return report;
}

} // namespace drevon
