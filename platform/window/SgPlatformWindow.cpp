#include "platform/window/SgPlatformWindow.h"

#include "platform/SgClock.h"
#include "platform/window/SgWindowMessages.h"

namespace {
// Only the thread that runs the windows' event loop paints or defers.
int s_paintsDeferred = 0;
} // namespace

SgPlatformWindow::PaintsDeferred::PaintsDeferred()
{
    ++s_paintsDeferred;
}

SgPlatformWindow::PaintsDeferred::~PaintsDeferred()
{
    --s_paintsDeferred;
}

bool SgPlatformWindow::ArePaintsDeferred()
{
    return s_paintsDeferred > 0;
}

void SgPlatformWindow::Invalidate()
{
    if (ArePaintsDeferred())
        InvalidateLater();
    else
        InvalidateNow();
}

void SgPlatformWindow::InvalidatePaced()
{
    const std::int64_t now = GetClock().Milliseconds();
    m_pacer.Mark(now);
    // A timer set before stays: when it ticks it looks again, since the
    // pause that ends a burst counts from the last mark. Setting it anew at
    // each mark would put off the tick for ever under marks closer together
    // than the timer's shortest interval.
    if (m_bPaceTimer)
        return;
    SetTimer(PaceTimerId(), m_pacer.DueIn(now));
    m_bPaceTimer = true;
}

void SgPlatformWindow::OnPaceTimer()
{
    KillTimer(PaceTimerId());
    m_bPaceTimer = false;
    const int due = m_pacer.DueIn(GetClock().Milliseconds());
    if (due > 0) {
        SetTimer(PaceTimerId(), due);
        m_bPaceTimer = true;
    } else if (due == 0) {
        InvalidateNow();
    }
}

int SgPlatformWindow::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == SgWM::kTimer && wParam == PaceTimerId()) {
        OnPaceTimer();
        return 1;
    }
    if (message != SgWM::kPaint)
        return m_pListener ? m_pListener->OnWindowMessage(this, message, wParam, lParam) : 0;
    const std::int64_t start = GetClock().Milliseconds();
    const int result = m_pListener ? m_pListener->OnWindowMessage(this, message, wParam, lParam) : 0;
    // Whatever asked for this paint, the marks before it are shown.
    m_pacer.Painted(start, GetClock().Milliseconds());
    if (m_bPaceTimer) {
        KillTimer(PaceTimerId());
        m_bPaceTimer = false;
    }
    return result;
}
