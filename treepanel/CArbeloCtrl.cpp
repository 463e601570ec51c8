/*
 * Keeps a tree view in step with a document's scene graph. Each item carries the serial of a
 * record (CItemData) that holds the node or field the item shows, together with a reference that
 * keeps its owner alive. Items are made lazily: RefreshTree builds the top levels through
 * StBuildTreeAction, and OnItemExpanding fills in a node's children or a field's value items when
 * an item is opened. Edits in place rename nodes or read typed text into fields, and each is
 * recorded as an undo step holding whole texts. SyncShown later compares what the records remember
 * against the scene and refills or relabels only what changed, while the m_updating counter keeps
 * selection and scene events from feeding back into the tree during the control's own changes.
 */
#include "treepanel/CArbeloCtrl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/core/SgFieldChange.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgTField.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgDiagHandler.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "treepanel/StBuildTreeAction.h"
#include "treepanel/StClassImages.h"
#include "utilities/math/NumberText.h"

namespace arbelo {

namespace {

// Package name given to every diagnostic this file writes.
constexpr const char *kPackage = "SceneTree";

// The item's data: the serial of its record.
std::uint64_t DataOf(const StTreeView *view, StItem item)
{
    // A missing view or a missing item reads as serial 0.
    return view && item ? view->GetData(item) : 0;
}

std::string Trim(const std::string &text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // The cast to unsigned char keeps isspace defined for bytes above 127.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// The whole value of a field as its text form, which reads back.
std::string WholeText(SgField *field)
{
    std::ostringstream out;
    try {
        // A field whose writing throws reads as empty text; TellRefused then leaves out the "which
        // keeps" part.
        field->WriteToStream(out);
    } catch (const SgError &) {
        return std::string();
    }
    return out.str();
}

// Why a text typed in place is refused before the field is touched, as a
// script's set and a file's reader judge it; empty when the field may take
// it. A value a saved file could not keep (inf, nan, a size no float holds,
// a whole number out of range) would be lost or refused on reopening.
std::string WhyRefused(SgField *field, const std::string &text)
{
    // A vector field typed without brackets, such as `1, 2`, is judged as `[1, 2]`, which is the
    // form the reader takes for a whole array.
    const bool bracketed = Trim(text).compare(0, 1, "[") == 0;
    const std::string value = field->IsVector() && !bracketed ? "[" + text + "]" : text;
    // A non-finite number found in the text refuses it at once, and the message names the
    // offending value.
    if (const std::optional<double> bad = Vrml1Format::NonFiniteIn(field, value))
        return FormatNumber(*bad) + " is no finite number";
    // A throwaway field of the same class reads the text, so the size can be judged without
    // touching the real field; if no field of the class can be made, this check is skipped.
    if (std::unique_ptr<SgField> trial{SgField::Create(field->GetClassID())}) {
        std::istringstream in(value);
        try {
            trial->ReadFromStream(in, false);
        } catch (const SgError &) {
            // The edit itself says what could not be read.
        }
        if (!Vrml1Format::SizeAFileKeeps(field, *trial))
            return "no size a file keeps (beyond " + FormatNumber(std::numeric_limits<float>::max()) + ")";
    }
    const std::string word = Trim(text);
    // Only a single word with no spaces, separators or brackets, such as `300`, is judged as a
    // number word; a list is left to the checks above.
    if (!word.empty() && word.find_first_of(" \t\r\n,()[]{}#") == std::string::npos) {
        int number = 0;
        std::string why;
        // JudgeNumberWord fills `why` when it refuses the word; the `number` it gives back is not
        // used here.
        if (Vrml1Format::JudgeNumberWord(field, word, number, why) == Vrml1Format::NumberWord::kRefused)
            return why;
    }
    return std::string();
}

// Whether `text` read into a field of the kind of `field` gives `value`
// (the whole text form): a word the reader skips leaves the field as it was,
// silently.
bool ReadsAs(SgField *field, const std::string &text, const std::string &value)
{
    std::unique_ptr<SgField> trial{SgField::Create(field->GetClassID())};
    // When no field of the class can be made, the text counts as read correctly, so no refusal
    // follows from this check.
    if (!trial)
        return true;
    std::istringstream in(text);
    try {
        trial->ReadFromStream(in, false);
    } catch (const SgError &) {
        return false;
    }
    // Both sides are compared in the field's written form, so two spellings that read to one value
    // count as equal.
    return WholeText(trial.get()) == value;
}

// The user typed the value and sees only the item's old text come back:
// they are told which value, which field and why.
void TellRefused(SgField *field, const std::string &text, const std::string &why)
{
    const SgFieldMngr *owner = field->GetContainer();
    const char *name = field->GetFieldName();
    const std::string fieldName = name ? name : "";
    std::string ownerWord;
    // The owner is named by its quoted name, or by its class name when it has none; a container
    // that is not a node leaves the owner out of the message.
    if (owner && owner->IsNode()) {
        const auto *node = static_cast<const SgNode *>(owner);
        ownerWord = node->GetName().empty() ? std::string(node->GetClassName()) : "\"" + node->GetName() + "\"";
    }
    const std::string kept = WholeText(field);
    // The message has the form `"abc" is not taken for width of "part", which keeps 2.`, followed
    // by the reason on a line of its own.
    SgDiagTellUser(SgDiagLevel::Warning, kPackage,
                   "\"" + Trim(text) + "\" is not taken for " + (fieldName.empty() ? "the field" : fieldName) +
                       (ownerWord.empty() ? "" : " of " + ownerWord) +
                       (kept.empty() ? "" : ", which keeps " + Trim(kept)) + ".\n" + why,
                   "Scene Tree");
}

// A value edit undone and redone through the field's text form: the edit
// may replace, insert and remove several values at once.
class TextChange : public SgFieldChange {
public:
    TextChange(std::string before, std::string after) : m_before(std::move(before)), m_after(std::move(after)) {}
    void Apply(SgField &field, bool forward) override
    {
        // The whole field is read back from one text, so a step that inserted or removed several
        // values is undone in one read.
        std::istringstream in(forward ? m_after : m_before);
        try {
            field.ReadFromStream(in, false);
        } catch (const SgError &error) {
            // A read that fails is reported as a warning and is not rethrown out of Apply.
            SgDiagWarning(kPackage, "a value edit could not be taken back: %s", error.what());
        }
    }
    // The size of the step is counted as the lengths of the two texts.
    std::size_t HeldBytes() const override { return m_before.size() + m_after.size(); }

private:
    std::string m_before;
    std::string m_after;
};

// A rename, recorded on the node's first field (the undo list records field
// and child-list changes).
class NameChange : public SgFieldChange {
public:
    NameChange(SgNode *node, std::string before, std::string after)
        : m_node(node), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    // The field passed in is only the anchor the undo record hangs on, so it is ignored; the node
    // is renamed to the name before or after.
    void Apply(SgField &, bool forward) override { m_node->SetName((forward ? m_after : m_before).c_str()); }
    std::size_t HeldBytes() const override { return m_before.size() + m_after.size(); }

private:
    SgNode *m_node; // the undo record keeps the node alive
    std::string m_before;
    std::string m_after;
};

// Reads "[n]" at the start of a value item's label; -1 when there is none.
int ValueIndexOf(const std::string &label)
{
    int index = -1;
    char close = 0;
    // For example `[12] - 0.5` gives 12, while `[x]`, `[-1]`, or `[12 ]` (a space before the
    // bracket) give -1.
    if (std::sscanf(label.c_str(), "[%d%c", &index, &close) == 2 && close == ']' && index >= 0)
        return index;
    return -1;
}

std::string ValueLabel(int index, const std::string &text)
{
    // The inverse of ValueIndexOf: ValueLabel(3, "0.5") gives `[3] - 0.5`.
    return "[" + std::to_string(index) + "] - " + text;
}

// The group that holds `node` in the graph below `parent`: the parent
// itself, or the body separator of the parent object.
SgGroup *HoldingGroup(SgNode *node, SgNode *parent)
{
    if (!node || !parent)
        return nullptr;
    // Fathers are tried in the order of the node's father list, and only groups that hold the node
    // in their graph count; the first one that qualifies is returned.
    for (SgNode *father : node->GetFatherList()) {
        if (!father->IsGroup() || !SgNode::HoldsInGraph(father, node))
            continue;
        if (father == parent)
            return static_cast<SgGroup *>(father);
        const auto &up = father->GetFatherList();
        // A separator whose only father is `parent` is taken as that object's body, so a child of
        // an object's body is found from the object's item.
        if (father->IsSeparator() && up.size() == 1 && up.front() == parent)
            return static_cast<SgGroup *>(father);
    }
    return nullptr;
}

struct MenuClass {
    const char *name;
};
// Class names offered in the context menu's add-before and add-after lists; MenuId looks each one
// up with an `Sg` prefix.
constexpr const char *kAddBefore[] = {"Material", "ShapeHints", "Environment", "DrawStyle",
                                      "Billboard", "LightModel", "TextureEnable", "Transform"};
constexpr const char *kAddAfter[] = {"Material",          "ShapeHints",          "Environment",
                                     "DrawStyle",         "Billboard",           "LightModel",
                                     "Transform",         "TextureEnable",       "TextureUnit",
                                     "Texture2D",         "TextureFunction",     "Texture2Transform",
                                     "SimplifyModifier",  "TriangulateModifier", "SmoothMeshModifier",
                                     "Format",            "Grid",                "Layers"};

// An entry's id: the class id times 16 plus the mode; a class that is not
// registered leaves the mode alone (the entry then acts like the attribute
// entries).
int MenuId(const char *name, int mode)
{
    const std::string className = std::string("Sg") + name;
    const int id = SgFieldMngr::GetClassIDFromName(className.c_str());
    // For example, class id 40 with mode 1 gives 641, which RunMenuCommand splits back with / 16
    // and % 16; a mode must therefore stay below 16.
    return id > 0 ? id * 16 + mode : mode;
}

} // namespace

// Builds m_classImages, indexed by class id minus SgFieldMngr::GetBase(), in three passes. The
// first pass reads the static image table, the second lets shape descriptors' pictures override
// it, and the third lets classes still without a picture inherit one.
CArbeloCtrl::CArbeloCtrl()
{
    int count = 0;
    const StClassImage *table = GetClassImages(count);
    // -1 marks a class with no image; it stays so when no ancestor has a picture either.
    m_classImages.assign(SgFieldMngr::GetClassCount(), -1);
    std::vector<bool> named(m_classImages.size(), false);
    for (int i = 0; i < count; ++i) {
        const int id = table[i].classId();
        const int offset = id - SgFieldMngr::GetBase();
        // Table entries with an unregistered class id (0 or below), or an id outside the
        // registered classes, are skipped.
        if (id <= 0 || offset < 0 || offset >= static_cast<int>(m_classImages.size()))
            continue;
        m_classImages[offset] = table[i].image;
        named[offset] = true;
    }
    for (int offset = 0; offset < static_cast<int>(m_classImages.size()); ++offset) {
        if (const SgShapeDescriptor *shape = SgShapeDescriptor::Find(offset + SgFieldMngr::GetBase())) {
            m_classImages[offset] = ImageOfShape(shape->picture);
            named[offset] = true;
        }
    }
    // A class without a picture takes its nearest named ancestor's.
    for (int offset = 0; offset < static_cast<int>(m_classImages.size()); ++offset) {
        int at = offset;
        // The climb is capped at 64 parents, which also ends it on a cycle in the parent chain.
        for (int guard = 0; guard < 64 && !named[at]; ++guard) {
            int parent = -1;
            try {
                parent = SgFieldMngr::GetParent(at);
            } catch (const SgError &) {
                break; // an offset no class holds
            }
            // A negative parent, a parent equal to the class itself, or a parent out of range ends
            // the climb, leaving an unnamed class at -1.
            if (parent < 0 || parent == at || parent >= static_cast<int>(named.size()))
                break;
            at = parent;
        }
        if (named[at])
            m_classImages[offset] = m_classImages[at];
    }
}

CArbeloCtrl::~CArbeloCtrl()
{
    // Both subscriptions capture `this`, so they are dropped before the control goes, and no
    // document event can call into a destroyed control.
    m_selectionChanged.Reset();
    m_sceneChanged.Reset();
}

void CArbeloCtrl::SetDocument(SgDocument *document)
{
    // The subscriptions are dropped even when the same document is set again and are then made
    // afresh below, so one control never holds two subscriptions on a document.
    m_selectionChanged.Reset();
    m_sceneChanged.Reset();
    if (document != m_pDocument) {
        // Nothing of the old document's scene is held past this point: it
        // may go right after (a control closing takes its document down).
        CleanAllItems();
        // The reference to the old root is released along with the items, so nothing keeps the old
        // scene alive.
        m_root = SgRef<SgNode>();
    }
    m_pDocument = document;
    if (!document)
        return;
    // Every selection change goes to OnSelectionChanged, which ignores changes that arrive while
    // m_updating is above zero.
    m_selectionChanged = document->GetEvents().Subscribe(SgDocumentEventKind::kSelectionChanged,
                                             [this](const SgDocumentEvent &) { OnSelectionChanged(); });
    m_sceneChanged = document->GetEvents().Subscribe(SgDocumentEventKind::kSceneChanged, [this](const SgDocumentEvent &event) {
        // A new scene (a file read, a cleared scene): every item goes. A
        // change of one node shows at the next SyncShown.
        if (!event.node && !m_updating && m_pView)
            RefreshTree();
    });
}

// Shows the scene of the active viewer's first viewport when there is one, so the tree starts at
// the view; otherwise it shows the document's root.
SgNode *CArbeloCtrl::GetTreeRoot() const
{
    if (!m_pDocument)
        return nullptr;
    if (SgViewer *viewer = m_pDocument->Viewers().GetActiveViewer())
        if (viewer->GetViewportCount() > 0)
            if (SgViewport *viewport = viewer->GetViewport(0); viewport && viewport->GetNodara())
                return viewport->GetNodara();
    return m_pDocument->GetRoot();
}

int CArbeloCtrl::ImageOf(SgNode *node) const
{
    return node ? ImageOfClass(node->GetClassID()) : kImgNone;
}

int CArbeloCtrl::ImageOfClass(int classId) const
{
    const int offset = classId - SgFieldMngr::GetBase();
    // An id outside the registered range gives kImgNone, while a registered class without a
    // picture gives the table's -1.
    if (offset < 0 || offset >= static_cast<int>(m_classImages.size()))
        return kImgNone;
    return m_classImages[offset];
}

std::string CArbeloCtrl::NodeLabel(SgNode *node, const std::string &prefix) const
{
    // For example, an unnamed SgCube with no prefix reads `Cube`; when a prefix is given and the
    // name is empty, the label is the prefix alone.
    std::string label = prefix + node->GetName();
    if (label.empty())
        label = node->GetClassName() ? node->GetClassName() : "";
    if (label.compare(0, 2, "Sg") == 0)
        label.erase(0, 2);
    if (node->IsOveride())
        label = "!! " + label;
    if (m_bShowPointers) {
        const auto &fathers = node->GetFatherList();
        // snprintf cuts each part at 96 bytes instead of writing past the buffer.
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%d ", static_cast<int>(fathers.size()));
        label += buffer;
        for (SgNode *father : fathers) {
            std::snprintf(buffer, sizeof buffer, " [%p,  NFathers = %d, Doc = %p] ", static_cast<void *>(father),
                          static_cast<int>(father->GetFatherList().size()),
                          static_cast<void *>(father->GetDocument()));
            label += buffer;
        }
        label += " }";
    }
    return label;
}

std::string CArbeloCtrl::ValueText(SgField *field, int index, bool forLabel)
{
    // Empty text stands for an empty field, an index past the end, or a write that throws; a
    // negative index reads element 0.
    if (!field || field->GetCount() <= 0)
        return std::string();
    std::ostringstream out;
    try {
        const int element = index < 0 ? 0 : index;
        if (element >= field->GetCount())
            return std::string();
        field->WriteToStream(out, element, element);
    } catch (const SgError &) {
        return std::string();
    }
    std::string text = Trim(out.str());
    // One element of a longer array is written with the separator after it.
    if (field->IsVector() && !text.empty() && text.back() == ',')
        text = Trim(text.substr(0, text.size() - 1));
    // With a limit of 40 and a text of 100 characters, the label keeps 40 characters and adds `
    // ... (60 more characters)`; edits ask for the whole text with forLabel false.
    if (forLabel && text.size() > kMaxLabelValue) {
        const std::size_t rest = text.size() - kMaxLabelValue;
        text.resize(kMaxLabelValue);
        text += " ... (" + std::to_string(rest) + " more characters)";
    }
    return text;
}

std::uint64_t CArbeloCtrl::AddRecord(CItemData record)
{
    // Serials only grow and an erased one is never given out again, so a serial left on a deleted
    // item never matches a later record.
    const std::uint64_t serial = m_nextSerial++;
    m_records.emplace(serial, std::move(record));
    return serial;
}

const CArbeloCtrl::CItemData *CArbeloCtrl::GetRecord(StItem item) const
{
    if (!m_pView || !item)
        return nullptr;
    auto found = m_records.find(DataOf(m_pView, item));
    if (found == m_records.end())
        return nullptr;
    const CItemData &record = found->second;
    // The record's own item, or a value item under its field's item.
    if (record.hItem == item)
        return &record;
    // Value items carry their field record's serial, so a direct child of a field item also gets
    // that record; a stale serial on any other item gives null.
    if (!record.bNode && m_pView->GetParent(item) == record.hItem)
        return &record;
    return nullptr;
}

void CArbeloCtrl::SetRecordItem(std::uint64_t serial, StItem item)
{
    // m_byItem maps an item back to its serial for deletion; value items are never entered there,
    // since they share their field's serial.
    m_records[serial].hItem = item;
    if (item)
        m_byItem[item] = serial;
}

// Erases the records of every item below `item`, deepest first, but not the record of `item`
// itself; value items have no m_byItem entry, so their shared serial is left alone.
void CArbeloCtrl::DropRecordsBelow(StItem item)
{
    for (StItem child = m_pView->GetFirstChild(item); child; child = m_pView->GetNextSibling(child)) {
        DropRecordsBelow(child);
        if (auto found = m_byItem.find(child); found != m_byItem.end()) {
            m_records.erase(found->second);
            m_byItem.erase(found);
        }
    }
}

void CArbeloCtrl::DeleteChildItems(StItem item)
{
    // The records go first, because DropRecordsBelow finds them by walking the items that
    // DeleteChildren then removes.
    DropRecordsBelow(item);
    m_pView->DeleteChildren(item);
}

CArbeloCtrl::CItemData *CArbeloCtrl::Record(StItem item)
{
    return const_cast<CItemData *>(GetRecord(item));
}

bool CArbeloCtrl::IsValueItem(StItem item) const
{
    const CItemData *record = GetRecord(item);
    // A value item is one whose record belongs to its parent field item.
    return record && !record->bNode && record->hItem != item;
}

StItem CArbeloCtrl::AddNodeItem(StItem parent, SgNode *node, const std::string &prefix)
{
    if (!m_pView || !node)
        return 0;
    ItemEntry entry;
    entry.node = node;
    entry.prefix = prefix;
    // While CollectEntries runs, m_collecting points at its list: the entry is only gathered, no
    // item is made, and 0 is returned.
    if (m_collecting) {
        m_collecting->push_back(std::move(entry));
        return 0;
    }
    return InsertEntry(parent, 0, entry);
}

void CArbeloCtrl::AddFieldItems(StItem parent, SgNode *node)
{
    if (!m_pView || !node)
        return;
    const int count = node->GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        SgField *field = node->GetFieldAddress(i);
        if (!field || field->IsIgnored())
            continue;
        const char *fieldName = node->GetFieldName(i);
        const std::string name = fieldName ? fieldName : "";
        // A node-pointer field shows as the item of the node it points to, labelled with the field
        // name and a space; an empty pointer shows nothing.
        if (field->GetClassID() == SgFNodePtr::ClassID()) {
            const NodePtr &pointed = *static_cast<SgFNodePtr *>(field);
            if (pointed)
                AddNodeItem(parent, pointed.get(), name + " ");
            continue;
        }
        ItemEntry entry;
        entry.owner = node;
        entry.field = field;
        entry.prefix = name;
        if (m_collecting)
            m_collecting->push_back(std::move(entry));
        else
            InsertEntry(parent, 0, entry);
    }
}

StItem CArbeloCtrl::InsertEntry(StItem parent, StItem after, const ItemEntry &entry)
{
    CItemData record;
    if (entry.node) {
        SgNode *node = entry.node;
        record.node = node;
        // The reference keeps the shown node, or the field's owner below, alive for as long as the
        // record lives.
        record.keep = SgRef<SgFieldMngr>(node);
        record.bNode = true;
        // A node can be opened when it has fields, children or a held group; a field record is
        // always marked openable, but its item shows a button only for two or more values.
        record.bExpandable = node->GetFieldsCount() > 0 || node->GetNumChildren() > 0 || node->GetHeldGroup();
        record.prefix = entry.prefix;
        // Read before the record is moved into the map.
        const bool expandable = record.bExpandable;
        const std::uint64_t serial = AddRecord(std::move(record));
        const StItem item =
            m_pView->InsertItem(parent, after, NodeLabel(node, entry.prefix), ImageOf(node), expandable, serial);
        SetRecordItem(serial, item);
        return item;
    }
    SgField *field = entry.field;
    const int values = field->GetCount();
    // For example, a field `size` holding 1, 2 and 3 reads `size - 1...`.
    std::string label = entry.prefix + " - " + ValueText(field, 0, true);
    if (values > 1)
        label += "...";
    record.field = field;
    record.keep = SgRef<SgFieldMngr>(entry.owner);
    record.bExpandable = true;
    const std::uint64_t serial = AddRecord(std::move(record));
    const StItem item = m_pView->InsertItem(parent, after, label, kImgField, values > 1, serial);
    SetRecordItem(serial, item);
    return item;
}

bool CArbeloCtrl::ShowsEntry(StItem item, const ItemEntry &entry) const
{
    const CItemData *record = GetRecord(item);
    if (!record || record->hItem != item)
        return false;
    // The prefix is compared as well, so one node reached through two pointer fields of one parent
    // keeps two items.
    if (entry.node)
        return record->bNode && record->node == entry.node && record->prefix == entry.prefix;
    return !record->bNode && record->field == entry.field;
}

void CArbeloCtrl::DeleteItemAndRecords(StItem item)
{
    DropRecordsBelow(item);
    if (auto found = m_byItem.find(item); found != m_byItem.end()) {
        m_records.erase(found->second);
        m_byItem.erase(found);
    }
    m_pView->DeleteItem(item);
}

void CArbeloCtrl::CleanAllItems()
{
    if (m_pView)
        m_pView->DeleteAllItems();
    m_records.clear();
    m_byItem.clear();
}

void CArbeloCtrl::InitTree()
{
    RefreshTree();
}

void CArbeloCtrl::RefreshTree()
{
    // A full refresh answers any rebuild still pending.
    m_rebuildPending = false;
    if (!m_pView)
        return;
    // Events raised while the tree is built are ignored by OnSelectionChanged and by the
    // scene-change handler while this counter is up.
    ++m_updating;
    CleanAllItems();
    // IsInScene and HangsFromRoot compare against this root; the reference keeps it alive for as
    // long as it is shown.
    m_root = SgRef<SgNode>(GetTreeRoot());
    if (m_root) {
        StBuildTreeAction action(this, m_bShowPointers);
        action.SetParentItem(0);
        // A build that throws keeps the items made so far and only warns.
        try {
            action.Apply(m_root.get());
        } catch (const SgError &error) {
            SgDiagWarning(kPackage, "the scene tree was not built whole: %s", error.what());
        }
        // The top level shows open.
        for (StItem top = m_pView->GetFirstChild(0); top; top = m_pView->GetNextSibling(top))
            if (OnItemExpanding(top, true))
                m_pView->Expand(top);
    }
    --m_updating;
    // Outside the counter, so the highlight follows the current selection; LocateSelection raises
    // the counter for its own changes.
    ExpandToSelectedObject();
}

// Lists the nodes an item of `node` stands for: first the targets of its pointer fields, then its
// group's children, with the contents of object bodies flattened in. SyncShown compares this list
// against the one remembered when the item was filled, and null targets and children are listed
// too, so the comparison stays exact.
std::vector<SgNode *> CArbeloCtrl::ContentsOf(SgNode *node) const
{
    std::vector<SgNode *> contents;
    if (!node)
        return contents;
    const int fields = node->GetFieldsCount();
    for (int i = 0; i < fields; ++i) {
        SgField *field = node->GetFieldAddress(i);
        if (field && !field->IsIgnored() && field->GetClassID() == SgFNodePtr::ClassID())
            contents.push_back(static_cast<const NodePtr &>(*static_cast<SgFNodePtr *>(field)).get());
    }
    SgGroup *group = node->IsGroup() ? static_cast<SgGroup *>(node) : node->GetHeldGroup();
    if (!group)
        return contents;
    for (int i = 0; i < group->GetNumChildren(); ++i) {
        SgNode *child = group->GetChild(i);
        contents.push_back(child);
        // An object's body shows its children in the object's place.
        const std::vector<SgNode *> fathers = child ? child->GetFatherList().ToVector() : std::vector<SgNode *>();
        // Only a separator whose single father is an object counts as a body; with m_bShowPointers
        // set, bodies are not flattened here.
        if (child && child->IsSeparator() && fathers.size() == 1 && fathers.front()->IsObject() && !m_bShowPointers)
            for (SgNode *inner : ContentsOf(child))
                contents.push_back(inner);
    }
    return contents;
}

void CArbeloCtrl::Rebuild()
{
    // Without a scheduler the tree is refreshed at once; with one, only the first call since the
    // last refresh schedules a refresh, so several calls in a row refresh once.
    if (!m_scheduleRebuild) {
        RefreshTree();
        return;
    }
    // A refresh is already scheduled, and RunPendingRebuild or RefreshTree will clear the flag.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    m_scheduleRebuild();
}

void CArbeloCtrl::RunPendingRebuild()
{
    if (!m_rebuildPending)
        return;
    m_rebuildPending = false;
    RefreshTree();
}

// Runs the build action on one node with m_collecting pointing at a local list, so AddNodeItem and
// AddFieldItems gather entries instead of making items.
std::vector<CArbeloCtrl::ItemEntry> CArbeloCtrl::CollectEntries(SgNode *node)
{
    std::vector<ItemEntry> entries;
    std::vector<ItemEntry> *outer = m_collecting;
    // The outer list is kept and put back afterwards, so a collection started inside another one
    // does not lose the outer target.
    m_collecting = &entries;
    StBuildTreeAction action(this, m_bShowPointers);
    try {
        action.BuildContents(node, 0);
    } catch (const SgError &error) {
        SgDiagWarning(kPackage, "the items of a node were not built whole: %s", error.what());
    }
    m_collecting = outer;
    return entries;
}

void CArbeloCtrl::FillNode(StItem item, CItemData &record)
{
    if (m_pView->GetFirstChild(item))
        DeleteChildItems(item);
    record.bFilled = true;
    // The snapshot SyncShown compares against to find nodes added or removed below this item.
    record.contents = ContentsOf(record.node);
    for (const ItemEntry &entry : CollectEntries(record.node))
        InsertEntry(item, 0, entry);
    // A node that turned out to show no children loses its expand button.
    if (!m_pView->GetFirstChild(item))
        m_pView->SetButton(item, false);
}

bool CArbeloCtrl::UpdateChildItems(StItem item, SgNode *node)
{
    const std::vector<ItemEntry> entries = CollectEntries(node);
    std::vector<StItem> shown;
    for (StItem child = m_pView->GetFirstChild(item); child; child = m_pView->GetNextSibling(child))
        shown.push_back(child);
    // The items that still show an entry stay (with what is open below them,
    // the highlight and an edit box); those of entries that went are
    // deleted, and new entries get items in their place. An entry that has
    // to come before the first item kept cannot be placed so: false, and
    // nothing changed.
    std::size_t next = 0;
    std::vector<std::pair<std::size_t, StItem>> plan; // entry index, kept item (0: a new one)
    // For example, with A B C shown and entries A X C: A is kept, X finds no match after A and is
    // planned as new, and C is found further on. B is then deleted and X is inserted after A.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        std::size_t found = next;
        while (found < shown.size() && !ShowsEntry(shown[found], entries[e]))
            ++found;
        if (found < shown.size()) {
            plan.emplace_back(e, shown[found]);
            next = found + 1;
        } else {
            plan.emplace_back(e, 0);
        }
    }
    std::vector<StItem> kept;
    for (const auto &step : plan)
        if (step.second)
            kept.push_back(step.second);
    // For example, with B C shown and entries X B C, X would have to go before B. An insertion
    // only goes after an item, so the caller fills the node anew.
    if (!plan.empty() && !plan.front().second && !kept.empty())
        return false;
    for (StItem child : shown)
        if (std::find(kept.begin(), kept.end(), child) == kept.end())
            DeleteItemAndRecords(child);
    StItem after = 0;
    bool first = true;
    for (const auto &[e, keep] : plan) {
        if (keep) {
            after = keep;
        } else {
            // After the last item placed; the first new ones when nothing
            // is kept go at the end of the (then empty) list.
            after = InsertEntry(item, first ? 0 : after, entries[e]);
        }
        first = false;
    }
    return true;
}

// Gathers, depth first, the nodes of filled node items that are open, so that a full refill can
// open them again by node instead of by item handle.
void CArbeloCtrl::CollectOpen(StItem item, std::vector<SgNode *> &open) const
{
    for (StItem child = m_pView->GetFirstChild(item); child; child = m_pView->GetNextSibling(child)) {
        const CItemData *record = IsShownItem(child) ? GetRecord(child) : nullptr;
        if (!record || !record->bNode || !record->bFilled || !m_pView->IsExpanded(child))
            continue;
        open.push_back(record->node);
        CollectOpen(child, open);
    }
}

void CArbeloCtrl::Reopen(StItem item, const std::vector<SgNode *> &open)
{
    for (StItem child = m_pView->GetFirstChild(item); child; child = m_pView->GetNextSibling(child)) {
        const CItemData *record = IsShownItem(child) ? GetRecord(child) : nullptr;
        // Matching by node means every item of a node that was open opens again wherever it now
        // sits, as long as its parent was reopened.
        if (!record || !record->bNode || std::find(open.begin(), open.end(), record->node) == open.end())
            continue;
        if (OnItemExpanding(child, true)) {
            m_pView->Expand(child);
            Reopen(child, open);
        }
    }
}

void CArbeloCtrl::RefillNode(StItem item, CItemData &record)
{
    // Only what changed below the item is made again: a manipulator added to
    // a selected object adds its item and leaves the object's field items,
    // and the row the user is on, alone.
    SgNode *node = record.node;
    // The cheap path: matching items are kept and only the differences are made again.
    if (record.bFilled && UpdateChildItems(item, node)) {
        // UpdateChildItems has deleted and made records, so the record is looked up again by its
        // item and not reached through `record`.
        if (CItemData *updated = Record(item)) {
            updated->contents = ContentsOf(node);
            m_pView->SetButton(item, m_pView->GetFirstChild(item) != 0);
        }
        return;
    }
    // The full path: remember which nodes below were open and whether the item itself was, fill it
    // anew, then open those again.
    std::vector<SgNode *> open;
    CollectOpen(item, open);
    const bool expanded = m_pView->IsExpanded(item);
    FillNode(item, record);
    m_pView->SetButton(item, m_pView->GetFirstChild(item) != 0);
    if (expanded)
        m_pView->Expand(item);
    Reopen(item, open);
}

StItem CArbeloCtrl::InsertValueItem(StItem parent, StItem after, int index, const std::string &text,
                                    std::uint64_t serial)
{
    return m_pView->InsertItem(parent, after, ValueLabel(index, text), kImgValue, false, serial);
}

bool CArbeloCtrl::FillValues(StItem item, SgField *field)
{
    const int count = field->GetCount();
    if (count < 2)
        return false;
    const std::uint64_t serial = DataOf(m_pView, item);
    // Only two or more values get value items, and at most kMaxValueItems of them; with 5000
    // values and a cap of 1000, items [0] to [999] are shown, each carrying the field item's
    // serial.
    const int shown = std::min(count, kMaxValueItems);
    for (int i = 0; i < shown; ++i)
        InsertValueItem(item, 0, i, ValueText(field, i, true), serial);
    return true;
}

// Returns whether the item may open. Items without a record of their own and items that cannot
// open always may; a field with fewer than two values refuses.
bool CArbeloCtrl::OnItemExpanding(StItem item, bool expand)
{
    CItemData *record = Record(item);
    if (!record || record->hItem != item || !record->bExpandable)
        return true;
    // Closing marks the record unfilled, so the next opening deletes the old children and fills
    // the item afresh.
    if (!expand) {
        record->bFilled = false;
        return true;
    }
    if (record->bFilled)
        return true;
    // A record whose node or field has left the scene refuses to open and asks for a rebuild
    // instead.
    if (!RecordAlive(*record)) {
        Rebuild();
        return false;
    }
    if (record->bNode) {
        FillNode(item, *record);
        return true;
    }
    if (m_pView->GetFirstChild(item))
        DeleteChildItems(item);
    if (!FillValues(item, record->field))
        return false;
    record->bFilled = true;
    return true;
}

bool CArbeloCtrl::IsInScene(SgNode *node) const
{
    if (!node || !m_root)
        return false;
    // When the shown root belongs to a document, a node is in the scene exactly when it belongs to
    // that document.
    SgDocument *document = m_root->GetDocument();
    if (document)
        return node->GetDocument() == document;
    // The view's root belongs to no document, but the document's scene hangs
    // from it: a node of the document is in the scene as long as it belongs
    // to it, which spares each shown item a walk up through its fathers' child
    // lists (the scene's root may hold tens of thousands of objects).
    if (m_pDocument && node->GetDocument() == m_pDocument && HangsFromRoot(m_pDocument->GetRoot()))
        return true;
    return HangsFromRoot(node);
}

bool CArbeloCtrl::HangsFromRoot(SgNode *node) const
{
    SgNode *at = node;
    // Climbs through the holding father, or through the first father where none holds the node,
    // until the shown root is reached; the 100000 steps end the climb on a cycle.
    for (int guard = 0; at && guard < 100000; ++guard) {
        if (at == m_root.get())
            return true;
        SgNode *father = SgPath::FirstHoldingFather(at);
        at = father ? father : at->GetFirstFather();
    }
    return false;
}

bool CArbeloCtrl::RecordAlive(const CItemData &record) const
{
    if (record.bNode)
        return IsInScene(record.node);
    // A field is alive when its container is a node in the scene; a container that is not a node
    // gives false.
    SgNode *owner = record.field ? dynamic_cast<SgNode *>(record.field->GetContainer()) : nullptr;
    return owner && IsInScene(owner);
}

StItem CArbeloCtrl::FindItem(SgNode *node) const
{
    if (!node || !m_pView)
        return 0;
    // A linear walk over every record; if the node has several shown items, the first one met in
    // m_records is returned.
    for (const auto &[serial, record] : m_records)
        if (record.bNode && record.node == node && IsShownItem(record.hItem))
            return record.hItem;
    return 0;
}

StItem CArbeloCtrl::FindItemForPath(const SgPath &path)
{
    if (!m_pView || path.IsEmpty())
        return 0;
    const std::vector<SgNode *> &nodes = path.GetNodes();
    // The path may start below the tree's root (a selection path starts at
    // the scene, the tree at the view): start at the deepest node shown.
    int start = -1;
    StItem current = 0;
    // For example, with the path scene, obj, cube and obj shown but not the scene, the backward
    // scan stops at obj (start 1). When no node of the path is shown, start stays -1 and the walk
    // begins at the top-level items.
    for (int i = static_cast<int>(nodes.size()) - 1; i >= 0 && !current; --i)
        if ((current = FindItem(nodes[i])) != 0)
            start = i;
    // Stays 0 when nothing of the path is shown and no child matches, in which case the check at
    // the end gives 0.
    StItem found = current;
    for (int i = start + 1; i < static_cast<int>(nodes.size()); ++i) {
        if (current && OnItemExpanding(current, true))
            m_pView->Expand(current);
        StItem match = 0;
        for (StItem child = m_pView->GetFirstChild(current); child; child = m_pView->GetNextSibling(child)) {
            const CItemData *record = GetRecord(child);
            if (record && record->bNode && record->hItem == child && record->node == nodes[i]) {
                match = child;
                break;
            }
        }
        // A node without an item of its own (an object's body) leaves the
        // search where it is.
        if (!match)
            continue;
        found = match;
        current = match;
    }
    const CItemData *last = GetRecord(found);
    // Only a walk that ended on the path's last node counts as found.
    return last && last->node == nodes.back() ? found : 0;
}

void CArbeloCtrl::LocateSelection(const SgPath &path)
{
    if (!m_pView || path.IsEmpty())
        return;
    const StItem item = FindItemForPath(path);
    if (!item)
        return;
    // The user is already at the object or inside it (a field row reached
    // with the keys): the selection told again leaves the highlight there.
    for (StItem at = m_pView->GetHighlighted(); at; at = m_pView->GetParent(at))
        if (at == item)
            return;
    // Opening and highlighting here must not come back as a selection change through the events.
    ++m_updating;
    if (OnItemExpanding(item, true))
        m_pView->Expand(item);
    m_pView->EnsureVisible(item);
    m_pView->Highlight(item);
    --m_updating;
}

void CArbeloCtrl::ExpandToSelectedObject()
{
    SgSelectionHandler *handler = m_pDocument ? m_pDocument->GetSelectionHandler() : nullptr;
    if (!handler || handler->GetSelCount() <= 0)
        return;
    SgPathList &list = handler->GetPathList();
    // Only the last path in the selection list is located in the tree.
    LocateSelection(list.GetAt(list.GetLast()));
}

void CArbeloCtrl::OnSelectionChanged()
{
    // Ignored while the control is changing things itself, which includes the Select call in
    // OnSelectItem.
    if (m_updating || !m_pView)
        return;
    SgSelectionHandler *handler = m_pDocument ? m_pDocument->GetSelectionHandler() : nullptr;
    // A missing handler goes on to ExpandToSelectedObject, which then does nothing.
    if (handler && handler->GetSelCount() <= 0) {
        // Nothing selected: no item stands for the selection any more.
        ++m_updating;
        m_pView->Highlight(0);
        --m_updating;
        return;
    }
    ExpandToSelectedObject();
}

void CArbeloCtrl::RedrawViewers()
{
    if (!m_pDocument)
        return;
    // Only the active viewer is redrawn when there is one; otherwise every viewer is.
    if (SgViewer *viewer = m_pDocument->Viewers().GetActiveViewer())
        viewer->Redraw(true);
    else
        m_pDocument->Viewers().RedrawAllViewers(nullptr);
}

bool CArbeloCtrl::OnSelectItem(StItem item)
{
    const CItemData *record = GetRecord(item);
    // Only an object's own item selects, and then only when a document is set; every other item
    // returns false.
    if (!record || !record->bNode || record->hItem != item || !record->node->IsObject() || !m_pDocument)
        return false;
    if (!RecordAlive(*record)) {
        Rebuild();
        return false;
    }
    SgSelectionHandler *handler = m_pDocument->GetSelectionHandler();
    if (!handler)
        return false;
    SgPath path;
    path.CreateFromNode(record->node);
    if (path.IsEmpty())
        return false;
    // The tree names the object itself, not the top-most one above it.
    auto fixup = handler->GetPathFixup();
    // The handler's path fixup is swapped for one that keeps the lowest object and is put back
    // after Select, also after a Select that threw an SgError.
    handler->SetPathFixup([](SgPath &p) { SgSelectionHandler::LowestObject(p, nullptr); });
    ++m_updating;
    try {
        handler->Select(path, 1);
    } catch (const SgError &error) {
        SgDiagWarning(kPackage, "the object was not selected: %s", error.what());
    }
    --m_updating;
    handler->SetPathFixup(std::move(fixup));
    m_pView->Highlight(item);
    RedrawViewers();
    return true;
}

std::optional<std::string> CArbeloCtrl::OnBeginLabelEdit(StItem item)
{
    const CItemData *record = GetRecord(item);
    if (!record)
        return std::nullopt;
    // A node item's edit box starts from its label as shown, prefix included.
    if (record->bNode)
        return m_pView->GetText(item);
    // A value label whose index cannot be read gives -1, which ValueText reads as element 0.
    const bool valueItem = record->hItem != item;
    // A multi-valued field's own item is edited value by value.
    if (!valueItem && record->field->GetCount() > 1)
        return std::nullopt;
    // The whole value, also when the label shows it cut.
    return ValueText(record->field, valueItem ? ValueIndexOf(m_pView->GetText(item)) : 0, false);
}

void CArbeloCtrl::RenameNode(StItem item, CItemData &record, const std::string &name)
{
    SgNode *node = record.node;
    const std::string before = node->GetName();
    // The same name records no undo step and does not relabel.
    if (before == name)
        return;
    node->SetName(name.c_str());
    if (m_pDocument && m_bUndo && m_pDocument->IsUndoRecording()) {
        // The undo record hangs on the node's first field, which NameChange then ignores.
        SgField *anchor = node->GetFieldsCount() > 0 ? node->GetFieldAddress(0) : nullptr;
        if (anchor) {
            SgKeyPoint keyPoint(m_pDocument);
            m_pDocument->AddUndoInfo(new SgUndoInfo(anchor, std::make_unique<NameChange>(node, before, name)));
        } else {
            SgDiagInfo(kPackage, "a node without fields is renamed without an undo step");
        }
    }
    m_pView->SetText(item, NodeLabel(node, record.prefix));
}

// Checks the text first and refuses it with a message, returning false only then. Otherwise it
// reads the text with the field's own undo recording paused and records one TextChange holding the
// whole field before and after, so insertions of several values undo as one step.
bool CArbeloCtrl::EditField(StItem item, CItemData &record, const std::string &text)
{
    SgField *field = record.field;
    if (const std::string why = WhyRefused(field, text); !why.empty()) {
        TellRefused(field, text, why);
        return false;
    }
    // Undo is recorded only with a document, undo switched on here, and the document recording.
    const bool record_undo = m_pDocument && m_bUndo && m_pDocument->IsUndoRecording();
    const std::string before = WholeText(field);
    const StItem parent = m_pView->GetParent(item);
    // -1 on the field's own item; a value item's index comes from its label.
    const int index = record.hItem != item ? ValueIndexOf(m_pView->GetText(item)) : -1;
    std::string valueText;
    int added = 0;
    // A node that turns a value back (an operation out of range) says why
    // only as a warning: the user is to hear it.
    SgDiagWarningsHeard refusals;
    {
        // Passing null pauses nothing, which is the case when no undo is being recorded.
        SgUndoRecordingPause pause(record_undo ? m_pDocument : nullptr);
        std::istringstream in(text);
        try {
            // Single values read whole. A value item reads at its index, and further
            // comma-separated values are inserted after it. Bracketed text on the field item
            // replaces the whole array, and plain text replaces element 0.
            if (!field->IsVector()) {
                field->ReadFromStream(in, false);
                valueText = ValueText(field, 0, true);
            } else if (index >= 0) {
                field->ReadElementFromStream(in, index, false, false);
                valueText = ValueText(field, index, true);
                StItem previous = item;
                // For example, typing `4, 5, 6` on item [2] sets element 2 to 4, then inserts 5
                // and 6 as elements 3 and 4, each with a value item placed after the one before.
                for (int k = 1;; ++k) {
                    in >> std::ws;
                    if (in.peek() == ',')
                        in.get();
                    in >> std::ws;
                    if (!in || in.peek() == std::char_traits<char>::eof())
                        break;
                    const auto start = in.tellg();
                    const int before_count = field->GetCount();
                    field->ReadElementFromStream(in, index + k, false, true);
                    // Stops when a read neither grew the field nor moved the stream; without this,
                    // text that is no value would loop forever.
                    if (field->GetCount() == before_count || in.tellg() == start)
                        break; // nothing more that reads as a value
                    ++added;
                    previous = InsertValueItem(parent, previous, index + k, ValueText(field, index + k, true),
                                               DataOf(m_pView, item));
                }
            } else if (Trim(text).compare(0, 1, "[") == 0) {
                field->ReadFromStream(in, false);
                valueText = ValueText(field, 0, true);
            } else {
                field->ReadElementFromStream(in, 0, false, false);
                valueText = ValueText(field, 0, true);
            }
        } catch (const SgError &error) {
            SgDiagWarning(kPackage, "the value was not taken: %s", error.what());
            // After a failed read, the label shows what the field holds now.
            valueText = index >= 0 ? ValueText(field, index, true) : ValueText(field, 0, true);
        }
    }
    const std::string after = WholeText(field);
    // Recorded only when the written form changed, so typing the same value leaves no undo step.
    if (record_undo && after != before) {
        SgKeyPoint keyPoint(m_pDocument);
        m_pDocument->AddUndoInfo(new SgUndoInfo(field, std::make_unique<TextChange>(before, after)));
    }
    // The field kept its value and the node or the reader said why (an
    // operation out of range, a word no number): the user hears it.
    if (after == before && !refusals.Joined().empty())
        TellRefused(field, text, refusals.Joined());
    else if (after == before && !field->IsVector() && !ReadsAs(field, text, before))
        TellRefused(field, text, "it reads as no value of the field");
    // The inserted items pushed the later items down, so labels are renumbered from the edited
    // index on.
    if (added > 0)
        RenumberValues(parent, index);
    const std::string old = m_pView->GetText(item);
    const std::size_t dash = old.find(" - ");
    // Only what follows the first ` - ` is replaced, so `[2] - 3` becomes `[2] - 4`; a label
    // without ` - ` keeps its whole text and gets ` - ` and the value appended.
    m_pView->SetText(item, Trim(old.substr(0, dash) + " - " + valueText));
    RedrawViewers();
    return true;
}

// Rewrites the number between the first `[` and `]` of each child from position `from` on to the
// child's position, and stops at the field's count. For example, after two items are inserted at 3
// and 4, the former [3], now at position 5, reads [5].
void CArbeloCtrl::RenumberValues(StItem fieldItem, int from)
{
    const CItemData *record = GetRecord(fieldItem);
    const int count = record && record->field ? record->field->GetCount() : 0;
    int position = 0;
    for (StItem child = m_pView->GetFirstChild(fieldItem); child && position < count;
         child = m_pView->GetNextSibling(child), ++position) {
        if (position < from)
            continue;
        const std::string label = m_pView->GetText(child);
        const std::size_t open = label.find('[');
        const std::size_t close = label.find(']');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        m_pView->SetText(child, label.substr(0, open + 1) + std::to_string(position) + label.substr(close));
    }
}

void CArbeloCtrl::RemoveValue(StItem item, CItemData &record)
{
    SgField *field = record.field;
    if (!field->IsVector())
        return; // a single value stays
    const bool valueItem = record.hItem != item;
    // Taking the max with 0 turns an unreadable label index into element 0.
    const int index = valueItem ? std::max(ValueIndexOf(m_pView->GetText(item)), 0) : 0;
    if (index >= field->GetCount())
        return;
    const bool record_undo = m_pDocument && m_bUndo && m_pDocument->IsUndoRecording();
    // The whole text before is taken only when it will go into an undo step.
    const std::string before = record_undo ? WholeText(field) : std::string();
    {
        SgUndoRecordingPause pause(record_undo ? m_pDocument : nullptr);
        try {
            field->DeleteValues(index, 1);
        } catch (const SgError &error) {
            SgDiagWarning(kPackage, "the value was not removed: %s", error.what());
            return;
        }
    }
    if (record_undo) {
        SgKeyPoint keyPoint(m_pDocument);
        m_pDocument->AddUndoInfo(new SgUndoInfo(field, std::make_unique<TextChange>(before, WholeText(field))));
    }
    // A value item's item goes and the labels after it are renumbered down from its index; its
    // record is the field's and stays.
    if (valueItem) {
        const StItem parent = m_pView->GetParent(item);
        m_pView->DeleteItem(item);
        RenumberValues(parent, index);
    } else {
        // The field's own item shows its first value again.
        const std::string old = m_pView->GetText(item);
        m_pView->SetText(item, old.substr(0, old.find(" - ")) + " - " + ValueText(field, 0, true));
    }
    RedrawViewers();
}

bool CArbeloCtrl::OnEndLabelEdit(StItem item, const std::optional<std::string> &text)
{
    // A cancelled edit changes nothing: no value removed, no node renamed.
    if (!text)
        return false;
    // Empty text removes a value, a field item with value items ignores the edit, and any other
    // text renames a node or sets a value. Only a cancel, a missing record or a record gone from
    // the scene return false.
    CItemData *record = Record(item);
    if (!record)
        return false;
    if (!RecordAlive(*record)) {
        Rebuild();
        return false;
    }
    ++m_updating;
    // The counter keeps scene and selection events raised by the change from rebuilding or
    // rehighlighting the tree.
    if (record->bNode) {
        RenameNode(item, *record, *text);
    } else if (record->hItem == item && m_pView->GetFirstChild(item)) {
        // A field with value items is edited value by value.
    } else if (!Trim(*text).empty()) {
        EditField(item, *record, *text);
    } else {
        RemoveValue(item, *record);
    }
    --m_updating;
    return true;
}

bool CArbeloCtrl::OnDoubleClick(StItem item)
{
    const CItemData *record = GetRecord(item);
    if (!record || !m_pDocument)
        return true;
    // Node items select nothing here and return true only when they have no children.
    if (record->bNode)
        return !m_pView->HasChildren(item);
    if (!RecordAlive(*record)) {
        Rebuild();
        return false;
    }
    SgField *field = record->field;
    const bool valueItem = record->hItem != item;
    if (!valueItem && m_pView->HasChildren(item)) {
        SgDiagInfo(kPackage, " The Vecfield has been selected!");
        if (!field->IsVector())
            return false;
        m_pDocument->Selection().AddToSelectedFieldsList(field, -1);
        return true;
    }
    SgDiagInfo(kPackage, " The field has been selected!");
    const int index = valueItem ? ValueIndexOf(m_pView->GetText(item)) : -1;
    // For example, a double click on [3] selects value 3; on a single-valued field item it selects
    // value 0, and on a vector field's own item, -1.
    m_pDocument->Selection().AddToSelectedFieldsList(field, index >= 0 ? index : (field->IsVector() ? -1 : 0));
    return true;
}

// Returns the nearest node item above `item`. A field item's record is not a node, so the walk
// goes past it, and an item on the way without a record gives null.
SgNode *CArbeloCtrl::ParentNodeOf(StItem item) const
{
    for (StItem up = m_pView->GetParent(item); up; up = m_pView->GetParent(up)) {
        const CItemData *record = GetRecord(up);
        if (!record)
            return nullptr;
        if (record->bNode)
            return record->node;
    }
    return nullptr;
}

CArbeloCtrl::ContextMenu CArbeloCtrl::BuildContextMenu(StItem item) const
{
    ContextMenu menu;
    const CItemData *record = GetRecord(item);
    // A menu is offered only for a node's own item and not for an item labelled `ROOT`; otherwise
    // show stays false.
    if (!record || !record->bNode || record->hItem != item || !record->node || m_pView->GetText(item) == "ROOT")
        return menu;
    menu.show = true;
    for (const char *name : kAddBefore)
        menu.addBefore.push_back({name, MenuId(name, kModeBefore)});
    for (const char *name : kAddAfter)
        menu.addAfter.push_back({name, MenuId(name, kModeAfter)});
    menu.attribute = {{"Set/Modify Attribute", kCmdSetAttribute}, {"Remove Attribute", kCmdRemoveAttribute}};
    menu.tail = {{"Delete Node\tCtrl+D", kCmdDelete}, {"Add Gizmo", kCmdAddGizmo}};
    return menu;
}

// Runs Delete, Add Gizmo, creation of a node of a class in before or after mode, or an attribute
// entry. Each command that is carried out redraws the viewers and asks for a rebuild, and false
// means nothing was done.
bool CArbeloCtrl::RunMenuCommand(StItem item, int command)
{
    const CItemData *record = GetRecord(item);
    if (!record || !record->bNode || record->hItem != item || !m_pDocument)
        return false;
    if (!RecordAlive(*record)) {
        Rebuild();
        return false;
    }
    // The references keep the node and its parent alive while the graph changes below them.
    SgRef<SgNode> node(record->node);
    SgRef<SgNode> parent(ParentNodeOf(item));
    bool done = false;
    ++m_updating;
    try {
        SgKeyPoint keyPoint(m_bUndo ? m_pDocument : nullptr);
        if (command == kCmdDelete) {
            if (parent) {
                SgNode *gone = node.get();
                SgNode *from = parent.get();
                if (node->IsShape()) {
                    // A shape goes with the object that carries it.
                    StItem up = m_pView->GetParent(item);
                    // For a shape, the node two items up is taken as its object and that object's
                    // parent as the group to delete from; with no node there, nothing is deleted.
                    const CItemData *twoUp = up ? GetRecord(m_pView->GetParent(up)) : nullptr;
                    if (twoUp && twoUp->bNode) {
                        gone = twoUp->node;
                        from = ParentNodeOf(twoUp->hItem);
                    } else {
                        gone = nullptr;
                    }
                }
                SgGroup *holder = HoldingGroup(gone, from);
                if (holder && gone) {
                    // A property node held by a separator is taken out through DeletePropertyNode
                    // instead of as a plain child.
                    if (gone->IsPropertyNode() && holder->IsSeparator())
                        done = static_cast<SgSeparator *>(holder)->DeletePropertyNode(gone) != 0;
                    else
                        done = holder->DeleteChild(gone) != 0;
                }
                if (!done)
                    SgDiagWarning(kPackage, "the node is not a child of a group shown above it; nothing deleted");
                // Set even when nothing was deleted, so the tree is redrawn and rebuilt anyway;
                // only a missing parent leaves it false.
                done = true;
            }
        } else if (command == kCmdAddGizmo) {
            if (parent) {
                if (node->IsModifier())
                    static_cast<SgModifier *>(node.get())->AddGizmo(parent.get());
                done = true;
            }
        } else if (command > kCmdAddGizmo) {
            // For example, 641 gives class 40 and mode 1.
            const int classId = command / 16;
            const int mode = command % 16;
            SgRef<SgNode> created(SgNode::Create(classId));
            if (!created) {
                SgDiagWarning(kPackage, "no node of class %d could be made", classId);
            } else {
                SgPath path;
                // The path is made from the node items above the clicked one, top first, and is
                // cut at an object to find the object the new node joins.
                for (StItem at = item; at; at = m_pView->GetParent(at))
                    if (const CItemData *r = GetRecord(at); r && r->bNode && r->hItem == at)
                        path.InsertFirst(r->node);
                SgPath cut(path);
                cut.CutToObject(0, true, false);
                SgObject *object = cut.IsEmpty() ? nullptr : dynamic_cast<SgObject *>(cut.GetLastElement());
                SgGroup *holder = HoldingGroup(node.get(), parent.get());
                bool placed = false;
                // In after mode inside an object, the new node goes in as a property node after
                // the clicked one; otherwise the clicked node's holding group places it before or
                // after.
                if (object && object != node.get() && mode == kModeAfter)
                    placed = object->AddPropertyNodeAfter(created.get(), node.get(), false);
                if (!placed && holder)
                    placed = mode == kModeAfter ? holder->AddChildAfter(created.get(), node.get())
                                                : holder->AddChildBefore(created.get(), node.get());
                if (!placed)
                    SgDiagWarning(kPackage, "there is no group to put the new %s node in",
                                  created->GetClassName());
            }
            done = true;
        } else {
            // Attribute entries, and any other id not above kCmdAddGizmo, change nothing here.
            done = true; // the attribute entries only redraw and rebuild
        }
    } catch (const SgError &error) {
        SgDiagWarning(kPackage, "the command was not carried out: %s", error.what());
        // A command that threw still counts as done, so the tree shows what it left behind.
        done = true;
    }
    --m_updating;
    if (!done)
        return false;
    RedrawViewers();
    Rebuild();
    return true;
}

// Brings the shown items in line with the scene. The whole tree is refreshed only when the root
// changed, or when a gone item has no living node item above it. Returns whether anything shown
// changed.
bool CArbeloCtrl::SyncShown()
{
    if (!m_pView)
        return false;
    // A different viewer or viewport root means the whole tree is stale.
    if (GetTreeRoot() != m_root.get()) {
        RefreshTree();
        return true;
    }
    bool changed = false;
    std::vector<StItem> refill;
    // First pass: finds the items whose contents changed, and the nearest living node items above
    // records that left the scene.
    for (auto &[serial, record] : m_records) {
        if (!IsShownItem(record.hItem))
            continue;
        if (!RecordAlive(record)) {
            // Gone from the scene: the nearest shown node still in it
            // shows its contents anew; without one the whole tree does.
            StItem up = m_pView->GetParent(record.hItem);
            const CItemData *above = nullptr;
            for (; up; up = m_pView->GetParent(up)) {
                above = GetRecord(up);
                if (above && above->bNode && above->hItem == up && RecordAlive(*above))
                    break;
            }
            if (!up) {
                RefreshTree();
                return true;
            }
            refill.push_back(up);
            continue;
        }
        // The contents are compared in order, so moving a child also refills the item.
        if (record.bNode && record.bFilled && ContentsOf(record.node) != record.contents)
            refill.push_back(record.hItem);
    }
    // Nodes added or removed below a shown item (an undo, a script): its
    // items are made again. An item refilled takes the items below it along.
    std::sort(refill.begin(), refill.end());
    // Duplicates are removed so each item is refilled once.
    refill.erase(std::unique(refill.begin(), refill.end()), refill.end());
    for (StItem item : refill) {
        if (!IsShownItem(item))
            continue; // went with an item refilled before it
        CItemData *record = Record(item);
        if (!record)
            continue;
        ++m_updating;
        RefillNode(item, *record);
        --m_updating;
        changed = true;
    }
    // Refilled items get new handles, so the highlight is placed again from the selection, or
    // cleared when nothing is selected.
    if (!refill.empty()) {
        // The selection's item is a new one now.
        SgSelectionHandler *handler = m_pDocument ? m_pDocument->GetSelectionHandler() : nullptr;
        if (handler && handler->GetSelCount() > 0)
            ExpandToSelectedObject();
        else
            m_pView->Highlight(0);
    }
    // Second pass: relabels every shown item whose text no longer matches its node or field.
    for (auto &[serial, record] : m_records) {
        if (!IsShownItem(record.hItem))
            continue;
        const std::string old = m_pView->GetText(record.hItem);
        if (record.bNode) {
            const std::string label = NodeLabel(record.node, record.prefix);
            if (label != old) {
                m_pView->SetText(record.hItem, label);
                changed = true;
            }
            continue;
        }
        const int values = record.field->GetCount();
        // A field label keeps its prefix up to the first ` - ` and shows the first value afresh.
        std::string label = old.substr(0, old.find(" - ")) + " - " + ValueText(record.field, 0, true);
        if (values > 1)
            label += "...";
        if (label != old) {
            m_pView->SetText(record.hItem, label);
            changed = true;
        }
        if (!record.bFilled)
            continue;
        int shown = 0;
        for (StItem child = m_pView->GetFirstChild(record.hItem); child; child = m_pView->GetNextSibling(child))
            ++shown;
        // A changed number of values makes the value items again; otherwise each label is compared
        // and rewritten. For example, a field grown from 3 to 4 values with 3 items shown is
        // refilled with 4.
        if (shown != std::min(values, kMaxValueItems)) {
            DeleteChildItems(record.hItem);
            record.bFilled = FillValues(record.hItem, record.field);
            m_pView->SetButton(record.hItem, values > 1);
            changed = true;
            continue;
        }
        int i = 0;
        for (StItem child = m_pView->GetFirstChild(record.hItem); child; child = m_pView->GetNextSibling(child), ++i) {
            const std::string valueLabel = ValueLabel(i, ValueText(record.field, i, true));
            if (m_pView->GetText(child) != valueLabel) {
                m_pView->SetText(child, valueLabel);
                changed = true;
            }
        }
    }
    // Refreshes return true early, so false here means neither the structure nor any label
    // changed.
    return changed;
}

} // namespace arbelo
