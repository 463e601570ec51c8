#include "host/ControlCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "control/FennixChannel.h"
#include "control/FennixControl.h"
#include "control/FennixRegistration.h"
#include "facade/CDrevon.h"
#include "facade/CDrevon.h"
#include "engine/SgNodara.h"
#include "platform/window/SgWindowFactory.h"
#include "solids/Solvane.h"

// The control module: the commands that need the control and the facade.
extern "C" int FennixRunStdioCommand(const char *scenePath)
{
    SgNodara::Init();
    solvane::Solvane::Init();
    // Views in windows of their own (CreateViewer) are offscreen here. Their
    // GL contexts go with this command, after the control and before the GL
    // library's own exit handlers run.
    struct OwnWindows {
        SgHeadlessWindowFactory factory;
        SgWindowFactory *previous = SetWindowFactory(&factory);
        ~OwnWindows() { SetWindowFactory(previous); }
    } windows;
    fennix::FennixControl control;
    if (scenePath)
        control.Properties().fileName = scenePath;
    if (!control.Create(nullptr)) {
        std::fprintf(stderr, "fennix: the control could not be made\n");
        return 1;
    }
    // A scene that could not be read ends the command, as --convert does: a
    // script would otherwise work on an empty scene it did not ask for. The
    // reader has said why already.
    if (scenePath && control.GetFacade()->GetCurrentFile().empty()) {
        std::fprintf(stderr, "fennix: %s could not be read\n", scenePath);
        control.Destroy();
        return 1;
    }
    // A reader that goes early (a script piped into `head -1`) must not end
    // the program before the requests it was sent are carried out: a save
    // at the end of the script would be lost. The replies are dropped from
    // then on and the end says so.
    std::signal(SIGPIPE, SIG_IGN);
    bool repliesLost = false;
    fennix::FennixChannel channel(control, [&repliesLost](const std::string &line) {
        if (repliesLost)
            return;
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        repliesLost = std::fflush(stdout) != 0 || std::ferror(stdout);
    });
    // The window's start-up timer has no loop to run in here: the session
    // starts once the scene is read.
    control.FireStartSession();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n > 0) {
            channel.Feed(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // A last line without its "\n" is still a request.
    channel.Feed("\n", 1);
    control.Destroy();
    if (repliesLost) {
        std::fprintf(stderr, "fennix: the replies could not all be written to standard output (its reader is gone); "
                             "the requests were carried out\n");
        return 1;
    }
    return 0;
}

namespace {

// The registration says which step failed; this says why, in words: the
// first folder on the way to `file` that exists and cannot hold it.
std::string WhatStandsInTheWay(const std::string &file)
{
    if (file.empty())
        return "neither XDG_DATA_HOME nor HOME names a folder to put it in";
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    while (!folder.empty() && !std::filesystem::exists(folder, error) && folder != folder.root_path())
        folder = folder.parent_path();
    if (!std::filesystem::is_directory(folder, error))
        return folder.string() + " is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + folder.string() + " may not be written in";
    if (std::filesystem::is_directory(file, error))
        return file + " is a folder";
    return "the disk refused it";
}

} // namespace

extern "C" int FennixRunRegisterCommand(int install)
{
    std::string message;
    int result;
    if (install) {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            std::fprintf(stderr, "fennix: the program's own path is unknown\n");
            return 1;
        }
        result = fennix::Register(self.string(), message);
    } else {
        result = fennix::Unregister(message);
    }
    if (result != fennix::kRegisterOk) {
        const bool typeStep = result == fennix::kRegisterTypeFailed;
        const std::string file = typeStep ? fennix::MimeTypePath() : fennix::DesktopEntryPath();
        std::fprintf(stderr, "fennix: %s: the %s could not be %s%s%s: %s\n", install ? "--register" : "--unregister",
                     typeStep ? "scene file type" : "desktop entry", install ? "written" : "removed",
                     file.empty() ? "" : (install ? " to " : " from "), file.c_str(), WhatStandsInTheWay(file).c_str());
        return 1;
    }
    return 0;
}
