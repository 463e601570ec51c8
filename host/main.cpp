// fennix: the host program that embeds the engine on Linux.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/SgNodara.h"
#include "solids/Solvane.h"
#include "host/ControlCommand.h"
#include "host/ConvertCommand.h"
#include "host/LispCommand.h"
#include "host/RenderCommand.h"
#include "host/WindowCommand.h"
#include "host/common/CommandStack.h"
#include "host/common/SceneFolder.h"
#include "host/common/SceneOutput.h"
#include "platform/SgProgress.h"
#include "platform/SgReplacingFile.h"

static const char kUsage[] =
    "usage: fennix [SCENE [--create sphere|box|cylinder] [--save-on-close OUT] [--listen [PATH]] [--stdio] "
    "[--shadows] [--allow-remote] | --convert IN OUT | --render IN --out FILE.bmp|FILE.png [--size WxH] [--aa N] "
    "[--shadows] [--allow-remote] | --lisp [--steps N] [--heap BYTES] [FILE] | --describe | --stdio [SCENE] | "
    "--register | --unregister | --help | --version]\n";

// The option lines of the commands that take options; the whole help and
// each command's own (`fennix --render --help`) print the same lines.
static const char kWindowOptions[] =
    "  --save-on-close OUT          write the scene to OUT when the window closes\n"
    "  --create sphere|box|cylinder start that creation tool\n"
    "  --listen [PATH]              also answer scripts on a Unix socket (its path is printed first)\n"
    "  --stdio                      also answer scripts on standard input and output\n"
    "  --shadows                    draw the shadow frame\n"
    "  --allow-remote               let the scene fetch the external files it names by address\n";
static const char kRenderOptions[] =
    "  --out FILE                   the picture to write (required)\n"
    "  --size WxH                   its size in pixels (640x480 unless given)\n"
    "  --aa N                       N accumulated anti-aliasing passes, 1 to 16\n"
    "  --shadows                    draw the shadow frame instead (one pass)\n"
    "  --allow-remote               fetch the external files the scene names by address\n";
static const char kLispOptions[] =
    "  --steps N                    stop an expression after N evaluation steps (no limit unless given)\n"
    "  --heap BYTES                 cap the interpreter's heap: 1048576 (1 MiB) to 1099511627776 (1 TiB),\n"
    "                               1 GiB unless given; a cons cell for each 32 bytes of it\n";
static const char kExitStatus[] = "Exit status: 0 done, 1 failed (the message says why), 2 a mistake on the command line.\n";

// One line per option, what it does and what it takes; the formats each
// output is written in; the environment that changes what the program does.
static std::string HelpText()
{
    return std::string("usage: fennix [SCENE [WINDOW OPTIONS]] | fennix COMMAND ...\n"
                       "\n"
                       "Commands:\n"
                       "  (none)                       start the engine and report how many classes each family registered\n"
                       "  SCENE                        open the scene file (.kvrx, .wrl) in the modeller's window\n"
                       "  --convert IN OUT             read the scene IN and write it in the format OUT's extension names\n"
                       "  --render IN --out FILE       draw the scene IN offscreen and save the picture\n"
                       "  --lisp [FILE]                evaluate LISP expressions from FILE (or standard input), one value a line\n"
                       "  --stdio [SCENE]              answer scripting requests (JSON lines) on standard input, without a window\n"
                       "  --describe                   print the scripting methods, properties and events as JSON\n"
                       "  --register                   install the desktop entry and the .kvrx file type for this user\n"
                       "  --unregister                 remove them again\n"
                       "  --help, -h                   print this text (after a command: that command's help)\n"
                       "  --version                    print the version\n"
                       "\n"
                       "Window options (after SCENE):\n") +
           kWindowOptions +
           "\n"
           "Render options (after --render IN):\n" +
           kRenderOptions +
           "\n"
           "LISP options (after --lisp):\n" +
           kLispOptions +
           "\n"
           "Output formats, by the name's extension (any case):\n"
           "  --convert OUT, --save-on-close OUT: " +
           kSceneOutputFormats +
           "\n"
           "  --render --out FILE: .png, .bmp\n"
           "  A written .wrl is this system's own dialect of VRML 1.0 (header \"#VRML V1.0 ascii 102\", NodeName\n"
           "  lines, angles in degrees, Cube height and depth on this system's axes): it reads back here, but other\n"
           "  VRML readers may refuse it or show it otherwise. Use .iv or .stl for other programs.\n"
           "\n" +
           kExitStatus +
           "\n"
           "Environment:\n"
           "  DISPLAY                      the X display the window opens on (the headless commands need none)\n"
           "  LIBGL_ALWAYS_SOFTWARE=1      draw with Mesa's software renderer, as the tests do\n"
           "  XDG_CONFIG_HOME              settings in $XDG_CONFIG_HOME/3RUruver/settings.ini (default ~/.config)\n"
           "  XDG_DATA_HOME                where --register installs (default ~/.local/share)\n"
           "  XDG_RUNTIME_DIR              where --listen makes its private socket folder (default the temporary folder)\n"
           "  TMPDIR                       the temporary folder\n";
}

// What `fennix COMMAND --help` prints: the command's usage, what it does and
// its options; "" for a word that is no command.
static std::string CommandHelp(const char *command)
{
    static const struct {
        const char *names[2];
        const char *usage;
        const char *about;
        const char *options;  // null: none
    } kCommands[] = {
        {{"--convert"}, "fennix --convert IN OUT",
         "Reads the scene IN (a file, an http or https address, or a cabinet holding one) and writes it in the\n"
         "format OUT's extension names (any case): ",
         nullptr},
        {{"--render"}, "fennix --render IN --out FILE.bmp|FILE.png [--size WxH] [--aa N] [--shadows] [--allow-remote]",
         "Draws the scene IN offscreen and saves the picture, as .png or .bmp by FILE's extension.", kRenderOptions},
        {{"--lisp"}, "fennix --lisp [--steps N] [--heap BYTES] [FILE]",
         "Evaluates the LISP expressions of FILE (or of standard input), printing each value on a line.",
         kLispOptions},
        {{"--stdio"}, "fennix --stdio [SCENE]",
         "Answers scripting requests (JSON lines) on standard input and output without a window, on SCENE or\n"
         "an empty scene, until input ends; methods that need a view are refused until CreateViewer opens\n"
         "one. `fennix --describe` lists the methods.",
         nullptr},
        {{"--describe"}, "fennix --describe",
         "Prints the scripting methods, properties, events and error codes as JSON.", nullptr},
        {{"--register", "--unregister"}, "fennix --register | --unregister",
         "Installs (or removes) the desktop entry and the .kvrx file type for this user under $XDG_DATA_HOME\n"
         "(default ~/.local/share).",
         nullptr},
    };
    const std::string name = command;
    for (const auto &c : kCommands) {
        if (name != c.names[0] && (!c.names[1] || name != c.names[1]))
            continue;
        std::string text = std::string("usage: ") + c.usage + "\n\n" + c.about;
        // The conversion's sentence ends with the formats it writes.
        if (name == "--convert")
            text += std::string(kSceneOutputFormats) + ".";
        text += "\n\n";
        if (c.options)
            text += std::string("Options:\n") + c.options + "\n";
        return text + kExitStatus;
    }
    return std::string();
}

static bool IsHelp(const char *argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// A mistake on the command line names the argument that was not understood
// before the usage line, so that a long line need not be read to find it.
static int Usage(const char *bad)
{
    if (bad)
        std::fprintf(stderr, "fennix: %s %s\n", bad[0] == '-' ? "unknown option" : "unexpected argument", bad);
    std::fputs(kUsage, stderr);
    return 2;
}

// An option given twice: which one counts is no guess fennix makes.
static int GivenTwice(const char *option)
{
    std::fprintf(stderr, "fennix: %s is given twice\n", option);
    std::fputs(kUsage, stderr);
    return 2;
}

// Start the engine and say what it registered: the start-up check a new user sees.
static int RunStartupReport()
{
    SgNodara::Init();
    solvane::Solvane::Init();  // the solid classes, so scenes with solids read and draw
    std::printf("%s", SgNodara::RegistrationSummary().c_str());
    return 0;
}

// Headless runs show the progress of downloads as one line "TITLE: NN%" on
// standard error for each whole percentage reached. Other long work (reading
// a large scene, combining many solids) is shown only to a person watching a
// terminal, as one line rewritten in place, so that the output a script
// reads stays as it was.
static SgSubscription SubscribeHeadlessProgress()
{
    auto last = std::make_shared<int>(-1);
    auto shown = std::make_shared<std::string>();
    const bool terminal = isatty(STDERR_FILENO) == 1;
    return SgSubscribeProgress([last, shown, terminal](const SgProgressReport &report) {
        if (report.kind != SgProgressKind::Download) {
            if (!terminal)
                return true;
            if (report.Ended()) {
                if (*shown == report.title) {
                    std::fprintf(stderr, "\r%s: done\033[K\n", report.title.c_str());
                    shown->clear();
                }
                return true;
            }
            const int percent = int(report.fraction * 100.0);
            if (*shown != report.title || percent != *last) {
                *shown = report.title;
                *last = percent;
                std::fprintf(stderr, "\r%s: %d%%\033[K", report.title.c_str(), percent);
                std::fflush(stderr);
            }
            return true;
        }
        if (report.Ended()) {
            *last = -1;
            return true;
        }
        const int percent = int(report.fraction * 100.0);
        if (percent != *last) {
            *last = percent;
            std::fprintf(stderr, "%s: %d%%\n", report.title.c_str(), percent);
        }
        return true;
    });
}

// A command-line mistake said in a sentence of its own, then the usage line.
static int Mistake(const std::string &what)
{
    std::fprintf(stderr, "fennix: %s\n", what.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// What --convert refuses before reading anything: an empty name, an output
// that is a folder, and an output that is the input itself (the same name,
// a link to it or another name of the same file), which the conversion
// would overwrite with what it read. Empty when the pair may go on.
static std::string ConvertPairMistake(const char *in, const char *out)
{
    namespace fs = std::filesystem;
    if (!*in)
        return "--convert: the input name is empty";
    if (!*out)
        return "--convert: the output name is empty";
    std::error_code error;
    const std::string outName = out;
    if (fs::is_directory(fs::path(out), error) || outName.back() == '/')
        return "--convert: the output " + outName + " is a folder; name the file to write";
    if (std::strstr(in, "://"))
        return std::string();
    if (std::strcmp(in, out) == 0 || fs::equivalent(fs::path(in), fs::path(out), error))
        return "--convert: the output " + outName + " is the input file " + in +
               "; it would be overwritten: name another output";
    return std::string();
}

// The engine's diagnostics (platform/SgDiagnostics.h) keep the default
// handler here: a developer's text is printed on standard error, and a text
// meant for the user (the reader's messages) goes through the headless
// notifier, which prints it on standard error too.
int main(int argc, char **argv)
{
    if (argc == 1)
        return RunStartupReport();
    if (argc == 2 && IsHelp(argv[1])) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("fennix %s\n", FENNIX_VERSION);
        return 0;
    }
    // `fennix --render --help`: the command's own help, wherever the word
    // stands among its arguments.
    if (const std::string help = CommandHelp(argv[1]); !help.empty()) {
        for (int i = 2; i < argc; ++i)
            if (IsHelp(argv[i])) {
                std::fputs(help.c_str(), stdout);
                return 0;
            }
    }
    SgSubscription progress;
    if (argv[1][0] == '-')
        progress = SubscribeHeadlessProgress();
    if (std::strcmp(argv[1], "--convert") == 0) {
        for (int i = 2; i < argc; ++i)
            if (argv[i][0] == '-')
                return Usage(argv[i]);
        if (argc != 4) {
            std::fprintf(stderr, "fennix: --convert takes two files, IN and OUT\n");
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (const std::string mistake = ConvertPairMistake(argv[2], argv[3]); !mistake.empty())
            return Mistake(mistake);
        return RunOnCommandStack([&] { return RunConvertCommand(argv[2], argv[3]); });
    }
    if (std::strcmp(argv[1], "--render") == 0)
        return RunOnCommandStack([&] { return RunRenderCommandLine(argc - 2, argv + 2); });
    if (std::strcmp(argv[1], "--describe") == 0 && argc == 2)
        return RunDescribeCommand();
    if (std::strcmp(argv[1], "--register") == 0 && argc == 2)
        return RunRegisterCommand(true);
    if (std::strcmp(argv[1], "--unregister") == 0 && argc == 2)
        return RunRegisterCommand(false);
    if (std::strcmp(argv[1], "--stdio") == 0) {
        const char *scene = nullptr;
        for (int i = 2; i < argc; ++i) {
            // A scene is a file name; an option here is none fennix knows.
            if (argv[i][0] == '-')
                return Usage(argv[i]);
            if (scene) {
                std::fprintf(stderr, "fennix: --stdio takes one scene; %s is a second\n", argv[i]);
                std::fputs(kUsage, stderr);
                return 2;
            }
            scene = argv[i];
        }
        return RunStdioCommand(scene);
    }
    if (std::strcmp(argv[1], "--lisp") == 0)
        return RunLispCommandLine(argc - 2, argv + 2);
    if (argc == 2 && argv[1][0] != '-')
        return RunWindowCommand(argc, argv, argv[1], WindowOptions());
    if (argv[1][0] != '-') {
        // SCENE followed by window options, each at most once.
        WindowOptions options;
        std::set<std::string> given;
        for (int i = 2; i < argc; ++i) {
            if (argv[i][0] == '-' && !given.insert(argv[i]).second)
                return GivenTwice(argv[i]);
            if (std::strcmp(argv[i], "--allow-remote") == 0)
                options.allowRemote = true;
            else if (std::strcmp(argv[i], "--shadows") == 0)
                options.shadows = true;
            else if ((std::strcmp(argv[i], "--create") == 0 || std::strcmp(argv[i], "--save-on-close") == 0) &&
                     (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0))
                return Mistake(std::string(argv[i]) + " needs its argument: " +
                               (std::strcmp(argv[i], "--create") == 0 ? "the kind to create (sphere, box or cylinder)"
                                                                      : "the file to write when the window closes"));
            else if (std::strcmp(argv[i], "--create") == 0)
                options.createKind = argv[++i];
            else if (std::strcmp(argv[i], "--save-on-close") == 0) {
                options.savePath = argv[++i];
                // Said before the window opens, not after the session's work is done.
                std::string why;
                SceneOutputKind kind;
                if (!SceneOutputFor(options.savePath, kind, why) ||
                    !SgReplacingFile::CanReplace(options.savePath, why)) {
                    std::fprintf(stderr, "fennix: --save-on-close %s: %s\n", options.savePath, why.c_str());
                    return 2;
                }
            }
            else if (std::strcmp(argv[i], "--stdio") == 0)
                options.stdio = true;
            else if (std::strcmp(argv[i], "--listen") == 0) {
                options.listen = true;
                if (i + 1 < argc && argv[i + 1][0] != '-')
                    options.listenPath = argv[++i];
            } else
                return Usage(argv[i]);
        }
        // wx sees only the program name: the options are ours.
        return RunWindowCommand(1, argv, argv[1], options);
    }
    // A window option before any scene: it is no command of its own.
    static const char *const kWindowOptionNames[] = {"--save-on-close", "--create", "--listen", "--shadows",
                                                     "--allow-remote"};
    for (const char *option : kWindowOptionNames)
        if (std::strcmp(argv[1], option) == 0)
            return Mistake(std::string(option) + " is a window option: give it after SCENE");
    // A command known by name but given the wrong arguments says which.
    static const char *const kCommands[] = {"--describe", "--register", "--unregister", "--help", "--version"};
    for (const char *command : kCommands) {
        if (std::strcmp(argv[1], command) == 0) {
            std::fprintf(stderr, "fennix: wrong arguments for %s\n", command);
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    return Usage(argv[1]);
}
