#include "platform/window/SgPlatformWindow.h"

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
