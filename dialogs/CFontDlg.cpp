/*
 * Edits a font as a face name, a point size, bold and italic. OnInitDialog reads the first
 * selected object's font node, or else the document's default font, into these values through a
 * LOGFONTA record. The setters bound the values, and Store writes them back into a font node
 * through the same kind of record. Apply gives the first selected object a new node with these
 * values. OK loads them into the node read at the opening, unless that node has left the scene.
 */
#include "dialogs/CFontDlg.h"

#include <algorithm>
#include <cstring>

#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgFont.h"

namespace {

// The first selected object, or null.
SgObject *FirstSelected(SgDocument *document)
{
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    if (!selection || selection->GetSelCount() == 0)
        return nullptr;
    POSITION at = selection->GetPathList().GetFirst();
    const SgPath path = selection->GetPathList().GetNext(at);
    return path.IsEmpty() ? nullptr : dynamic_cast<SgObject *>(path.GetObject(true));
}

} // namespace

CFontDlg::CFontDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent) {}

CFontDlg::~CFontDlg() = default;

void CFontDlg::OnInitDialog()
{
    SgFont *font = nullptr;
    if (SgObject *object = FirstSelected(GetDocument()))
        font = static_cast<SgFont *>(object->FindFirstNode(SgFont::ClassID(), {}, nullptr, false));
    if (!font && GetDocument())
        font = GetDocument()->GetDefaultFont();
    m_font = font;
    if (!font)
        return;
    LOGFONTA record;
    font->StoreSystemFont(&record);
    // strnlen bounds the copy at LF_FACESIZE bytes even when the name fills the field with no
    // terminating zero.
    m_face.assign(record.lfFaceName, strnlen(record.lfFaceName, LF_FACESIZE));
    // The height may be negative, so its magnitude is taken: -16 gives 16 points, and the result
    // is then bounded to 1..1000.
    m_points = std::clamp(record.lfHeight < 0 ? -record.lfHeight : record.lfHeight, 1, 1000);
    // Any weight above normal reads as bold.
    m_bold = record.lfWeight > SgFont::kNormalWeight;
    m_italic = record.lfItalic != 0;
}

void CFontDlg::SetFace(const std::string &face)
{
    m_face = face.substr(0, LF_FACESIZE - 1);
}

void CFontDlg::SetPointSize(int points)
{
    m_points = std::clamp(points, 1, 1000);
}

void CFontDlg::Store(SgFont &font) const
{
    LOGFONTA record;
    // The record is zeroed first, so every field not set below is zero and the face keeps a
    // terminating zero, since at most LF_FACESIZE - 1 bytes are copied.
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.lfFaceName, m_face.data(), std::min(m_face.size(), size_t(LF_FACESIZE - 1)));
    // The size is stored as a positive height, whatever sign the record read at the opening had.
    record.lfHeight = m_points;
    record.lfWeight = m_bold ? SgFont::kBoldWeight : SgFont::kNormalWeight;
    record.lfItalic = m_italic ? 1 : 0;
    font.LoadSystemFont(&record);
}

void CFontDlg::OnApply()
{
    SgObject *object = FirstSelected(GetDocument());
    if (!object)
        return;
    // Each Apply builds a fresh node from the current values rather than changing the node read at
    // the opening.
    SgRef<SgFont> font(new SgFont);
    Store(*font);
    object->AddPropertyNode(font.get(), true);
    RedrawViewers();
}

void CFontDlg::OnOK()
{
    // The font read at the opening may have gone with its object (a
    // main-window undo): nothing is loaded into a font no longer shown.
    SgDocument *document = GetDocument();
    // The default font is not looked for in the scene; any other font is written only while
    // IsInScene still finds it, and otherwise the user is told.
    if (m_font && document && m_font.get() != document->GetDefaultFont() && !IsInScene(m_font.get()))
        TellGone("The font this dialog edited is gone", "Font", false);
    else if (m_font)
        Store(*m_font);
    RedrawViewers();
    CCadDlg::OnOK();
}
