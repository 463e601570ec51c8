#pragma once
// Top-level windows with a GL surface that library code asks for (a viewer
// in a window of its own, the full-screen view). The host installs the
// toolkit's factory; the headless default makes offscreen windows, so the
// same calls run in tests.
#include <memory>
#include <string>
#include <vector>
#include "platform/PlatformExport.h"

class SgPlatformWindow;

class PLATFORM_API SgWindowFactory {
public:
    virtual ~SgWindowFactory() = default;
    // A window of the size (or the whole screen with `fullScreen`), laid
    // out at that size but not shown yet: what draws into it (a viewer and
    // its scene) is put in place first, so that its first picture is the
    // right one; ShowTopLevelWindow then shows it. Null when none can be
    // made. The factory owns it until it is destroyed through DestroyWindow
    // or the factory goes.
    virtual SgPlatformWindow *CreateTopLevelWindow(const std::string &title, int width, int height,
                                                   bool fullScreen) = 0;
    // Shows a window of CreateTopLevelWindow over the others, with the
    // keyboard. Windows without a screen have nothing to show.
    virtual void ShowTopLevelWindow(SgPlatformWindow *window) { (void)window; }
    // The largest client size a window of CreateTopLevelWindow may have (the
    // screen's, within what GL draws into), so that callers refuse a bigger
    // one before any window opens; false when the factory sets no bound.
    virtual bool GetLargestSize(int &width, int &height) const
    {
        (void)width;
        (void)height;
        return false;
    }
};

class SgHeadlessWindow;

class PLATFORM_API SgHeadlessWindowFactory : public SgWindowFactory {
public:
    // Full screen is this size.
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    SgHeadlessWindowFactory();
    ~SgHeadlessWindowFactory() override;
    SgPlatformWindow *CreateTopLevelWindow(const std::string &title, int width, int height,
                                           bool fullScreen) override;
    // What the offscreen GL library draws into, a side at most.
    bool GetLargestSize(int &width, int &height) const override;
    // The windows made and not destroyed.
    int GetWindowCount() const;

private:
    // A window is freed once destroyed (its viewer went with it), at the
    // next call here, never from inside its own DestroyWindow: a view a
    // script opens and closes for hours keeps nothing.
    void FreeDestroyed();

    std::vector<std::unique_ptr<SgHeadlessWindow>> m_windows;
};

// The factory in use: a headless one until someone installs another.
PLATFORM_API SgWindowFactory &GetWindowFactory();
// Installs `factory` (not owned; null goes back to the headless default) and
// returns the one it replaces.
PLATFORM_API SgWindowFactory *SetWindowFactory(SgWindowFactory *factory);
