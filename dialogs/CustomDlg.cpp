#include "dialogs/CustomDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/SgField.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"

namespace {

double Read(SgField *field, double fallback)
{
    double value = fallback;
    if (field && SgField::CastNumericFieldToDouble(field, &value))
        return value;
    return fallback;
}

// Writes through the field's text form, which every numeric field reads.
// A value the field already holds but for the rounding of the margins'
// arithmetic ((100 - 30) * 0.01 is 0.7000000000000001) is not written: the
// dialog's opening and its timer change nothing the user did not change.
void Write(SgField *field, double value)
{
    if (!field)
        return;
    double held = 0.0;
    if (SgField::CastNumericFieldToDouble(field, &held) &&
        std::fabs(held - value) <= 1e-12 * std::max(1.0, std::fabs(value)))
        return;
    std::ostringstream text;
    text.precision(17);
    text << value;
    std::istringstream in(text.str());
    field->ReadFromStream(in, true);
}

} // namespace

CustomDlg::CustomDlg(SgDocument *document, const char *name, void *parent)
    : CCadDlg(document, kDialogId, parent), m_name(name ? name : "")
{
    if (m_name.size() > kMaxName)
        m_name.resize(kMaxName);
    Bind();
}

CustomDlg::~CustomDlg() = default;

void CustomDlg::Bind()
{
    m_pA = m_pAv = m_pBv = m_pC = nullptr;
    m_params = SgRef<SgNode>();
    m_length = SgRef<SgNode>();
    SgDocument *document = GetDocument();
    if (!document || !document->GetRoot())
        return;
    m_params = document->FindNode(("SplineParams" + m_name).c_str(), document->GetRoot());
    m_length = document->FindNode(("SplineLen" + m_name).c_str(), document->GetRoot());
    if (m_params) {
        m_pAv = m_params->GetFieldAddressByName("av");
        m_pBv = m_params->GetFieldAddressByName("bv");
        m_pC = m_params->GetFieldAddressByName("c");
    }
    if (m_length)
        m_pA = m_length->GetFieldAddressByName("a");
    // What the scene has is shown; what it lacks keeps the dialog's values.
    if (m_pAv)
        m_dLeftMargin = Read(m_pAv, 0.0) * 100.0;
    if (m_pBv)
        m_dRightMargin = (1.0 - Read(m_pBv, 1.0)) * 100.0;
    if (m_pC)
        m_iWireType = int(Read(m_pC, 0.0));
}

bool CustomDlg::Follow(bool tell)
{
    const bool went = (m_params && !IsInScene(m_params.get())) || (m_length && !IsInScene(m_length.get()));
    if (!went && !m_bLost)
        return true;
    // The nodes went from under the dialog (a main-window undo, a new
    // scene), or went earlier: nodes of the same names may be there now.
    Bind();
    m_bLost = !IsBound();
    if (tell)
        TellGone("The spline this dialog edited is gone", GetCaption().c_str(), !m_bLost);
    return false;
}

const char *CustomDlg::WireName(int index)
{
    static const char *const names[kWireTypes] = {"Wire01", "Wire02", "Wire03", "Wire04", "Wire05"};
    return index >= 0 && index < kWireTypes ? names[index] : "";
}

std::string CustomDlg::GetCaption() const
{
    return !m_name.empty() && (m_name[0] == 'l' || m_name[0] == 'L') ? "Lower Arch" : "Upper Arch";
}

std::string CustomDlg::GetLengthText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%5.1f", m_dLength * 20.0);
    return text;
}

void CustomDlg::OnInitDialog()
{
    m_bSuppress = false;
    UpdateSceneAndLen();
    m_bTimer = true;
}

void CustomDlg::UpdateSceneAndLen()
{
    if (m_bSuppress)
        return;
    Follow(false);
    const double av = m_dLeftMargin * 0.01;
    const double bv = (100.0 - m_dRightMargin) * 0.01;
    if (m_pAv && m_pBv) {
        Write(m_pAv, av);
        Write(m_pBv, bv);
    }
    m_dLength = m_pA ? std::fabs(av - bv) * Read(m_pA, 0.0) : 0.0;
}

void CustomDlg::SetMargins(double left, double right)
{
    if (m_bSuppress || !Follow(true))
        return;
    m_dLeftMargin = std::clamp(std::isfinite(left) ? left : 0.0, 0.0, 100.0);
    m_dRightMargin = std::clamp(std::isfinite(right) ? right : 0.0, 0.0, 100.0);
    UpdateSceneAndLen();
    RedrawViewers();
}

void CustomDlg::OnWireType(int index)
{
    if (m_bSuppress || index < 0 || index >= kWireTypes || index == m_iWireType)
        return;
    if (!Follow(true))
        return;
    m_iWireType = index;
    SgDocument *document = GetDocument();
    const std::string params = "SplineParams" + m_name;
    if (SgNode *node = document ? document->FindNode(params.c_str(), document->GetRoot()) : nullptr) {
        // "c" and the field after it, whose name the scene's node gives.
        const int count = node->GetFieldsCount();
        for (int i = 0; i < count; ++i) {
            if (node->GetFieldAddress(i) != m_pC)
                continue;
            Write(m_pC, double(index));
            if (i + 1 < count)
                Write(node->GetFieldAddress(i + 1), 1.0);
            break;
        }
    }
    Announce(m_name);
    SetMargins(m_dLeftMargin, m_dRightMargin);
}

void CustomDlg::OnReset()
{
    Announce("r" + m_name);
    RedrawViewers();
}

void CustomDlg::Announce(const std::string &text)
{
    m_customEvents.Notify(text, 0);
    // The host hears it through the document, whoever opened the dialog.
    if (SgDocument *document = GetDocument())
        document->GetEvents().NotifyCustomEvent(text, 0);
}

void CustomDlg::Stop()
{
    m_bSuppress = true;
    m_bTimer = false;
}

void CustomDlg::OnOK()
{
    CCadDlg::OnOK();
    Stop();
}

void CustomDlg::OnClose()
{
    CCadDlg::OnClose();
    Stop();
}

void CustomDlg::OnCancel()
{
    CCadDlg::OnCancel();
    Stop();
}
