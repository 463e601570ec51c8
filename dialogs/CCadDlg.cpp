/*
 * Runs each dialog's stay on the document's undo history. A stay takes a new undo origin, each
 * Acting scope makes that origin current so what is recorded for the dialog carries it, and
 * FinishStay either joins those records into one step (OK) or takes them back (Cancel, close box),
 * warning about changes that stayed. Key points live inside the stay: a new one ends the open one
 * first, and finishing the stay ends it either way. Closing tells the owner once per opening
 * before the view hides the window.
 */
#include "dialogs/CCadDlg.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/viewer/BmpUtils.h"
#include "platform/SgDiagnostics.h"

namespace {

// How far up a dialog looks for the scene's root from what it edits.
constexpr int kMaxSceneDepth = 256;

// A bound as a 16-bit spin range holds it: truncated toward zero and kept
// within 16 bits.
int SpinBound(double value)
{
    // std::clamp passes NaN through unchanged, so it is caught first. Otherwise 40000.7 gives
    // 32767 and -3.9 gives -3.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(value, -32768.0, 32767.0)));
}

} // namespace

CCadDlg::CCadDlg(SgDocument *document, unsigned id, void *parent)
    : m_pDocument(document), m_pParent(parent), m_id(id)
{
    // Kept as the viewer at construction; GetViewer reads the first viewer anew at each call.
    if (m_pDocument && m_pDocument->Viewers().GetViewerCount() > 0)
        m_pViewer = m_pDocument->Viewers().GetViewer(0);
    // The stay starts at construction, so records are tagged before Opened; without a document
    // m_bInStay stays false and the origin is 0.
    BeginStay();
}

void CCadDlg::BeginStay()
{
    m_bInStay = m_pDocument != nullptr;
    m_iOrigin = m_pDocument ? m_pDocument->History().NewUndoOrigin() : 0;
}

void CCadDlg::SetDocument(SgDocument *document)
{
    // Ended while m_pDocument still names the old document, since EndKeyPoint's Acting works on
    // m_pDocument.
    EndKeyPoint();
    m_pDocument = document;
    m_pViewer = document && document->Viewers().GetViewerCount() > 0 ? document->Viewers().GetViewer(0) : nullptr;
    BeginStay();
}

void CCadDlg::Opened()
{
    m_bOpen = true;
    // Only a stay that OK or Cancel finished is started anew, so a second Opened without a closing
    // keeps the present origin.
    if (!m_bInStay)
        BeginStay();
}

void CCadDlg::FinishStay(bool keep)
{
    EndKeyPoint();
    // A second FinishStay returns here after m_bInStay was cleared, so the stay is kept or taken
    // back once.
    if (!m_bInStay || !m_pDocument)
        return;
    m_bInStay = false;
    if (keep)
        m_pDocument->History().JoinOrigin(m_iOrigin);
    else
        ReportKeptChanges(m_pDocument->History().TakeBackOrigin(m_iOrigin));
}

void CCadDlg::ReportKeptChanges(int kept) const
{
    if (kept > 0)
        SgDiagTellUser(SgDiagLevel::Warning, "Dialogs",
                       std::to_string(kept) + (kept == 1 ? " change" : " changes") +
                           " of the dialog stayed: the main window changed the same things afterwards, "
                           "and taking them back would undo that too. Undo takes them back in order.");
}

CCadDlg::Acting::Acting(const CCadDlg &dialog)
    : m_pDocument(dialog.m_pDocument), m_iPrevious(dialog.m_pDocument ? dialog.m_pDocument->History().GetUndoOrigin() : 0)
{
    if (m_pDocument && dialog.m_bInStay)
        m_pDocument->History().SetUndoOrigin(dialog.m_iOrigin);
}

CCadDlg::Acting::~Acting()
{
    if (m_pDocument)
        m_pDocument->History().SetUndoOrigin(m_iPrevious);
}

CCadDlg::~CCadDlg() = default;

SgViewer *CCadDlg::GetViewer() const
{
    if (!m_pDocument || m_pDocument->Viewers().GetViewerCount() == 0) {
        SgDiagError("Dialogs", "dialog %u: the document has no viewer", m_id);
        return nullptr;
    }
    return m_pDocument->Viewers().GetViewer(0);
}

void CCadDlg::ReportClosing()
{
    // m_bOpen is cleared on the first report, so OnClose calling OnCancel tells the owner once.
    if (!m_bOpen)
        return;
    m_bOpen = false;
    if (m_pOwner)
        m_pOwner->DialogClosed(*this);
}

std::string CCadDlg::GetMemory(const std::string &name) const
{
    // With an owner, its memory is used and m_memory is never read; an unknown name gives an empty
    // string.
    if (m_pOwner)
        return m_pOwner->GetDialogMemory(name);
    const auto found = m_memory.find(name);
    return found == m_memory.end() ? std::string() : found->second;
}

void CCadDlg::SetMemory(const std::string &name, const std::string &value)
{
    if (m_pOwner)
        m_pOwner->SetDialogMemory(name, value);
    else
        m_memory[name] = value;
}

bool CCadDlg::StartKeyPoint()
{
    // With no document or undo off, no key point is started or ended, and the result is whether
    // the dialog's own one is still open.
    if (!m_pDocument || !m_pDocument->IsUndoRecording())
        return m_bKeyPointOpen;
    EndKeyPoint();
    Acting acting(*this);
    m_iKeyPoint = m_pDocument->History().StartKeyPoint();
    // A negative number means the history opened none, so the flag stays false and EndKeyPoint
    // will not close a key point it did not open.
    m_bKeyPointOpen = m_iKeyPoint >= 0;
    return m_bKeyPointOpen;
}

bool CCadDlg::EndKeyPoint()
{
    if (!m_bKeyPointOpen)
        return false;
    m_bKeyPointOpen = false;
    if (m_pDocument) {
        Acting acting(*this);
        m_pDocument->History().EndKeyPoint();
    }
    return true;
}

bool CCadDlg::RevertKeyPoint()
{
    if (!EndKeyPoint() || !m_pDocument)
        return false;
    // Only this stay's records from the key point on are taken back; any the history keeps are
    // counted and reported.
    ReportKeptChanges(m_pDocument->History().TakeBackOrigin(m_iOrigin, m_iKeyPoint));
    return true;
}

void CCadDlg::RedrawViewers() const
{
    if (m_pDocument)
        m_pDocument->Viewers().RedrawAllViewers();
}

bool CCadDlg::IsInScene(const SgDocument *document, const SgNode *node)
{
    const SgNode *root = document ? document->GetRoot() : nullptr;
    if (!node || !root)
        return false;
    // Up through every father: a node used twice is shown while one of its
    // places is. The depth bound keeps a damaged graph from looping.
    std::vector<std::pair<const SgNode *, int>> open{{node, 0}};
    std::unordered_set<const SgNode *> seen{node};
    while (!open.empty()) {
        const auto [at, depth] = open.back();
        open.pop_back();
        if (at == root)
            return true;
        // Fathers beyond kMaxSceneDepth are not expanded, so a root farther up than that reads as
        // not in the scene.
        if (depth < kMaxSceneDepth)
            for (const SgNode *father : at->GetFatherList())
                if (seen.insert(father).second)
                    open.emplace_back(father, depth + 1);
    }
    return false;
}

void CCadDlg::TellGone(const std::string &gone, const char *caption, bool readAgain)
{
    SgDiagTellUser(SgDiagLevel::Warning, "Dialogs",
                   gone + (readAgain ? ": the dialog now shows what is there."
                                     : ": its changes reach nothing. Close the dialog and open it again on the selection."),
                   caption ? caption : "");
}

void CCadDlg::OnOK()
{
    // The stay is joined before the owner hears the closing, and the window is hidden last.
    FinishStay(true);
    ReportClosing();
    if (m_pView)
        m_pView->EndDialog(kIdOK);
}

void CCadDlg::OnCancel()
{
    FinishStay(false);
    // Redrawn after the take-back, so viewers show the scene without the dialog's changes.
    RedrawViewers();
    ReportClosing();
    if (m_pView)
        m_pView->EndDialog(kIdCancel);
}

void CCadDlg::OnClose()
{
    // A dialog's close box cancels.
    OnCancel();
}

void CCadDlg::InitSpinCtrl(SpinSetup &spin, unsigned buddyId, double low, double high, bool show)
{
    spin.buddyId = buddyId;
    spin.low = SpinBound(low);
    spin.high = SpinBound(high);
    spin.position = 0;
    spin.shown = show;
}

bool CCadDlg::RenderViewerRgb(SgViewer *viewer, int width, int height, std::vector<unsigned char> &rgb)
{
    if (!viewer || width <= 0 || height <= 0)
        return false;
    struct Target {
        std::vector<unsigned char> *rgb;
        int width;
        int height;
    } target{&rgb, width, height};
    return BmpUtils::DrawToBuffer(
        viewer, width, height,
        [](const BmpImage &bitmap, void *user) -> int {
            auto &out = *static_cast<Target *>(user);
            const int w = bitmap.header.width;
            // A negative header height marks rows stored top first.
            const int h = bitmap.header.height < 0 ? -bitmap.header.height : bitmap.header.height;
            // A bitmap of another size, or not 24 bits per pixel, is refused rather than
            // converted.
            if (w != out.width || h != out.height || bitmap.header.bitCount != 24)
                return 0;
            const int stride = bitmap.BytesPerRow();
            if (bitmap.pixels.size() < size_t(stride) * h)
                return 0;
            out.rgb->assign(size_t(w) * h * 3, 0);
            for (int y = 0; y < h; ++y) {
                // Bottom-up rows of blue, green, red.
                const int row = bitmap.header.height < 0 ? y : h - 1 - y;
                const unsigned char *from = bitmap.pixels.data() + size_t(row) * stride;
                unsigned char *to = out.rgb->data() + size_t(y) * w * 3;
                for (int x = 0; x < w; ++x) {
                    // Each pixel is stored blue, green, red, so red comes from byte 2.
                    to[3 * x] = from[3 * x + 2];
                    to[3 * x + 1] = from[3 * x + 1];
                    to[3 * x + 2] = from[3 * x];
                }
            }
            return 1;
        },
        &target);
}
