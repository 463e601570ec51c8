// JSON lines into the scripting channel of a control on a headless canvas.
// The control (its document, viewer and handles) is made afresh for each
// input so that each one replays alone; the canvas and its GL context are
// made once: a new context per input cost most of the time an input took
// (the context, and the GL library compiling its shaders again for it), and
// a control leaves nothing in the context when it goes. Requests name nodes,
// fields, files and handles; replies and events are dropped.
#include <memory>
#include <string>

#include "control/FennixChannel.h"
#include "control/FennixControl.h"
#include "fuzz/FuzzEntries.h"
#include "platform/window/SgHeadlessWindow.h"

namespace {

SgHeadlessWindow &Canvas()
{
    // Left to the process's end: the window outlives every control.
    static SgHeadlessWindow *canvas = new SgHeadlessWindow(160, 120);
    return *canvas;
}

} // namespace

namespace fuzzentry {

int Channel(const uint8_t *data, size_t size)
{
    Start();
    fennix::FennixControl control;
    if (!control.Create(&Canvas()))
        return 0;
    {
        fennix::FennixChannel channel(control, [](const std::string &) {});
        channel.Feed(reinterpret_cast<const char *>(data), size);
        // A last line without its end is answered too.
        channel.Feed("\n", 1);
    }
    control.Destroy();
    return 0;
}

} // namespace fuzzentry
