/*
 * Holds the movie dialog's values, checks what the user types in each number box against that
 * box's range, picks a default output path and records the movie. OnCreate checks the size, fixes
 * the file name and its format, then builds a Request and hands it to the movie function given
 * through SetMovieFunction. During recording that function calls SetProgress with the dialog as
 * its data pointer; SetProgress updates the progress view and answers 0 once OnAbort has set the
 * abort flag. SelectFormatByExtension and FollowFileExtension keep formatIndex matching the file's
 * extension.
 */
#include "dialogs/MovieDlg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/viewer/BmpUtils.h"
#include "platform/Notifier.h"
#include "platform/controls/SgNumSpinModel.h"

const MovieDlg::Format MovieDlg::kFormats[MovieDlg::kFormatCount] = {
    {"AVI", 1}, {"3GP", 2}, {"MPG", 3}, {"FLV", 4}, {"WMV", 5}, {"MOV", 6}, {"GIF", 7},
};

namespace {
constexpr const char *kDefaultName = "Movie.avi";
}

MovieDlg::MovieDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent)
{
    // A null document gives an empty scene name, so the default falls back to the home or temp
    // folder.
    file = DefaultFile(document ? document->Files().GetFileName() : std::string());
}

std::string MovieDlg::DefaultFile(const std::string &sceneFile)
{
    // A relative name would land wherever the program was started.
    namespace fs = std::filesystem;
    std::error_code error;
    if (!sceneFile.empty()) {
        // For "/home/u/scenes/a.scn" the folder is "/home/u/scenes" and the result is
        // "/home/u/scenes/Movie.avi". The folder needs both write and search permission before a
        // file can be made in it.
        const fs::path folder = fs::absolute(sceneFile, error).parent_path();
        if (!error && fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0)
            return (folder / kDefaultName).string();
    }
    // The videos folder the desktop names, else the home folder.
    if (const char *home = std::getenv("HOME"); home && *home == '/') {
        // HOME is used only when it is an absolute path. Its Videos folder is taken if it exists,
        // otherwise HOME itself, whether or not it is writable.
        const fs::path videos = fs::path(home) / "Videos";
        if (fs::is_directory(videos, error))
            return (videos / kDefaultName).string();
        return (fs::path(home) / kDefaultName).string();
    }
    return (fs::temp_directory_path(error) / kDefaultName).string();
}

std::string MovieDlg::GetPlayFile() const
{
    // An empty file is recomputed from the document's current file name, so a scene saved after
    // the dialog opened moves the default next to it.
    return file.empty() ? DefaultFile(GetDocument() ? GetDocument()->Files().GetFileName() : std::string()) : file;
}

const char *MovieDlg::BoxName(Box box)
{
    switch (box) {
    case Box::kClipStart: return "Clip start";
    case Box::kClipEnd: return "Clip end";
    case Box::kWidth: return "Width";
    case Box::kHeight: return "Height";
    case Box::kFrameRate: return "Frame rate";
    case Box::kDuration: return "Duration";
    case Box::kQuality: return "Quality";
    }
    return "";
}

void MovieDlg::BoxRange(Box box, double &minimum, double &maximum)
{
    // Clip start, clip end and quality keep 0..100; the cases below change only the boxes that
    // differ.
    minimum = 0.0;
    maximum = 100.0;
    switch (box) {
    case Box::kWidth:
    case Box::kHeight: minimum = 1.0, maximum = MaxSide(); break;
    // The movie maker takes at most a million frames.
    case Box::kFrameRate: minimum = 1.0, maximum = 1000.0; break;
    case Box::kDuration: maximum = 1000.0; break;
    default: break;
    }
}

namespace {

// The value behind a movie box and whether it holds whole numbers.
struct MovieBoxValue {
    float *real = nullptr;
    int *whole = nullptr;
};

MovieBoxValue MovieBoxOf(MovieDlg &dialog, MovieDlg::Box box)
{
    switch (box) {
    case MovieDlg::Box::kClipStart: return {&dialog.clipStart, nullptr};
    case MovieDlg::Box::kClipEnd: return {&dialog.clipEnd, nullptr};
    case MovieDlg::Box::kWidth: return {nullptr, &dialog.width};
    case MovieDlg::Box::kHeight: return {nullptr, &dialog.height};
    case MovieDlg::Box::kFrameRate: return {&dialog.frameRate, nullptr};
    case MovieDlg::Box::kDuration: return {&dialog.duration, nullptr};
    case MovieDlg::Box::kQuality: return {nullptr, &dialog.quality};
    }
    // A Box value outside the enumerators falls back to quality, so one of the two pointers is
    // always set and BoxText can dereference it.
    return {nullptr, &dialog.quality};
}

} // namespace

bool MovieDlg::TakeText(Box box, const std::string &text)
{
    const MovieBoxValue value = MovieBoxOf(*this, box);
    double minimum = 0.0, maximum = 0.0;
    BoxRange(box, minimum, maximum);
    SgNumSpinModel model;
    // Whole-number boxes step by one and show no decimals.
    model.SetRangeAndDelta(minimum, maximum, value.whole ? 1.0 : 0.0);
    model.SetDecimalPlaces(value.whole ? 0 : -1);
    const auto refuse = [&](const std::string &message) {
        GetNotifier().Message(std::string(BoxName(box)) + ": " + message, "Movie", Notifier::Buttons::Ok,
                              Notifier::Icon::Warning);
        return false;
    };
    double typed = 0.0;
    // Text that is not a number, or is NaN, is refused and the stored value stays as it was.
    if (!model.ReadNumber(text, typed) || std::isnan(typed))
        return refuse(model.RangeMessage());
    // A width or height out of range is refused rather than clamped, as OnCreate would refuse it.
    // Other boxes clamp instead: a duration of 2000 becomes 1000.
    if (value.whole && (box == Box::kWidth || box == Box::kHeight) && !(typed >= minimum && typed <= maximum))
        return refuse(SizeRangeMessage());
    const double taken = std::clamp(typed, minimum, maximum);
    if (value.real)
        *value.real = float(taken);
    else
        *value.whole = int(std::lround(taken));
    return true;
}

std::string MovieDlg::BoxText(Box box) const
{
    // MovieBoxOf needs a non-const dialog, but here the value is only read.
    const MovieBoxValue value = MovieBoxOf(const_cast<MovieDlg &>(*this), box);
    char text[64];
    if (value.real)
        std::snprintf(text, sizeof text, "%g", double(*value.real));
    else
        std::snprintf(text, sizeof text, "%d", *value.whole);
    return text;
}

int MovieDlg::GetFormatValue() const
{
    return formatIndex >= 0 && formatIndex < kFormatCount ? kFormats[formatIndex].value : kFormats[0].value;
}

MovieDlg::Request MovieDlg::MakeRequest()
{
    Request request;
    request.document = GetDocument();
    request.file = GetPlayFile();
    request.format = GetFormatValue();
    request.width = width;
    request.height = height;
    request.duration = duration;
    // The frame rate is cut to a whole number (23.9 gives 23). A rate that is not finite, or is
    // 1e6 or more, is passed as 0.
    request.framesPerSecond = std::isfinite(frameRate) && frameRate < 1e6f ? int(frameRate) : 0;
    request.movieLength = 0.0;
    request.clipRange[0] = clipStart;
    request.clipRange[1] = clipEnd;
    // The fields are public, so quality is clamped here as well as in TakeText.
    request.quality = std::clamp(quality, 0, 100);
    request.progress = &MovieDlg::SetProgress;
    // SetProgress casts this pointer back to the dialog, so the dialog must outlive the movie
    // function's call.
    request.data = this;
    return request;
}

int MovieDlg::MaxSide()
{
    return BmpUtils::MaxSide();
}

std::string MovieDlg::SizeRangeMessage()
{
    return "The movie's width and height must each be from 1 to " + std::to_string(MaxSide()) + " pixels.";
}

int MovieDlg::OnCreate()
{
    // The progress view pumps the dialog's events, so Create can be pressed again while a movie is
    // being recorded.
    if (m_bRecording)
        return 0;
    if (width < 1 || height < 1 || width > MaxSide() || height > MaxSide()) {
        GetNotifier().Message(SizeRangeMessage(), "Movie", Notifier::Buttons::Ok, Notifier::Icon::Warning);
        return 0;
    }
    m_iProgress = 0;
    m_bAbort = false;
    if (file.empty())
        file = GetPlayFile();
    // The name the dialog chose itself takes the chosen format's extension;
    // a name the user gave names its own format.
    if (file == DefaultFile(GetDocument() ? GetDocument()->Files().GetFileName() : std::string())) {
        // Only the dialog's own default name takes the chosen format's extension: "/v/Movie.avi"
        // with GIF chosen becomes "/v/Movie.gif".
        std::string extension = kFormats[std::clamp(formatIndex, 0, kFormatCount - 1)].name;
        for (char &letter : extension)
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        file = std::filesystem::path(file).replace_extension(extension).string();
    }
    // After that, a name the user gave whose extension is a known format switches formatIndex to
    // that format.
    FollowFileExtension();
    if (m_progressView)
        m_progressView(0);
    if (!m_movieFunction)
        return 0;
    m_bRecording = true;
    const int result = m_movieFunction(MakeRequest());
    m_bRecording = false;
    return result;
}

int MovieDlg::SetProgress(void *dialog, int position)
{
    auto *self = static_cast<MovieDlg *>(dialog);
    if (!self)
        return 0;
    // The view is updated before the abort check. On abort the view is reset to 0 and 0 is
    // returned to stop the recording; OnCreate clears the flag on the next run.
    self->m_iProgress = std::clamp(position, 0, 100);
    if (self->m_progressView)
        self->m_progressView(self->m_iProgress);
    if (self->m_bAbort) {
        self->m_iProgress = 0;
        if (self->m_progressView)
            self->m_progressView(0);
        return 0;
    }
    return 1;
}

bool MovieDlg::SelectFormatByExtension(const std::string &extension)
{
    // The names are compared without regard to letter case, and the first match wins. An unknown
    // name leaves formatIndex unchanged.
    for (int i = 0; i < kFormatCount; ++i)
        if (strcasecmp(kFormats[i].name, extension.c_str()) == 0) {
            formatIndex = i;
            return true;
        }
    return false;
}

void MovieDlg::FollowFileExtension()
{
    const std::string extension = std::filesystem::path(file).extension().string();
    const int chosen = std::clamp(formatIndex, 0, kFormatCount - 1);
    // Returns with nothing changed when there is no extension (size below 2 covers "" and "."),
    // when it names the chosen format, or when it names no known format (".mp4" stays in the
    // chosen format). The SelectFormatByExtension call in the condition changes formatIndex as a
    // side effect.
    if (extension.size() < 2 || strcasecmp(extension.c_str() + 1, kFormats[chosen].name) == 0 ||
        !SelectFormatByExtension(extension.substr(1)))
        return;
    // `chosen` still holds the old index, and formatIndex now holds the format the extension
    // names.
    GetNotifier().Message(std::filesystem::path(file).filename().string() + " names another format than " +
                              kFormats[chosen].name + ": the movie is written as " + kFormats[formatIndex].name +
                              ".",
                          "Movie", Notifier::Buttons::Ok, Notifier::Icon::Information);
}

bool MovieDlg::OnBrowse()
{
    FileRequest request;
    request.title = "Movie File";
    request.initialName = file;
    request.defaultExtension = kFormats[std::clamp(formatIndex, 0, kFormatCount - 1)].name;
    request.filter = kBrowseFilter;
    request.save = true;
    std::optional<std::string> chosen = ChooseFile(request);
    if (!chosen)
        return false;
    file = *chosen;
    std::string extension = std::filesystem::path(file).extension().string();
    // An unknown extension leaves the format as it is, and unlike FollowFileExtension nothing is
    // shown to the user.
    if (!extension.empty())
        SelectFormatByExtension(extension.substr(1));
    return true;
}
