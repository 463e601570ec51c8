/*
 * Returns the window factory in use and implements the headless factory, which makes offscreen
 * windows and owns them. GetWindowFactory returns the installed factory, or else a headless one
 * that is never freed. SetWindowFactory swaps the installed factory and returns the one in use
 * before, which may be the headless default. Each CreateTopLevelWindow call first frees destroyed
 * windows, so a destroyed window lingers only until the next creation.
 */
#include "platform/window/SgWindowFactory.h"

#include <algorithm>

#include "platform/SgError.h"
#include "platform/gl/OffscreenGLContext.h"
#include "platform/window/SgHeadlessWindow.h"

namespace {

SgWindowFactory *s_factory = nullptr;

} // namespace

SgHeadlessWindowFactory::SgHeadlessWindowFactory() = default;
SgHeadlessWindowFactory::~SgHeadlessWindowFactory() = default;

SgPlatformWindow *SgHeadlessWindowFactory::CreateTopLevelWindow(const std::string &title, int width, int height,
                                                                bool fullScreen)
{
    // Full screen ignores the size passed: 640 by 480 becomes 1280 by 1024.
    if (fullScreen) {
        width = kScreenWidth;
        height = kScreenHeight;
    }
    (void)title;
    FreeDestroyed();
    if (width <= 0 || height <= 0)
        return nullptr;
    // If making the window throws SgError, nothing is stored and the caller gets null.
    try {
        m_windows.push_back(std::make_unique<SgHeadlessWindow>(width, height));
    } catch (const SgError &) {
        return nullptr;
    }
    return m_windows.back().get();
}

int SgHeadlessWindowFactory::GetWindowCount() const
{
    return static_cast<int>(std::count_if(m_windows.begin(), m_windows.end(),
                                          [](const std::unique_ptr<SgHeadlessWindow> &w) { return !w->IsDestroyed(); }));
}

void SgHeadlessWindowFactory::FreeDestroyed()
{
    std::erase_if(m_windows, [](const std::unique_ptr<SgHeadlessWindow> &w) { return w->IsDestroyed(); });
}

bool SgHeadlessWindowFactory::GetLargestSize(int &width, int &height) const
{
    // Both sides get the single maximum side of the offscreen context, so a bound is always
    // reported.
    width = height = OffscreenGLContext::MaxSide();
    return true;
}

SgWindowFactory &GetWindowFactory()
{
    // Never destroyed: its windows' GL contexts cannot be released once the
    // GL library's own exit handlers have run, which may come first.
    static SgHeadlessWindowFactory *headless = new SgHeadlessWindowFactory;
    return s_factory ? *s_factory : *headless;
}

SgWindowFactory *SetWindowFactory(SgWindowFactory *factory)
{
    // Read before the overwrite, so with nothing installed the headless default is returned.
    SgWindowFactory *previous = &GetWindowFactory();
    s_factory = factory;
    return previous;
}
