/*
 * Tests the notifier layer: the headless notifier's default answers, what it prints to the stream
 * it was given and hands to its log hook, swapping the process-wide notifier with SetNotifier, and
 * the file chooser hook, including the replace question a save asks. HookRecorder installs a log
 * hook in its constructor and clears it in its destructor. AnsweringNotifier stands in for a user
 * with a set answer. Because the notifier and the chooser are global, each test that installs one
 * puts the previous one back before it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/Notifier.h"
#include "tests/support/ScratchFolder.h"

namespace {

// One row of the default-answer table: a button set, the int Message must return for it, and a
// name printed if the row fails.
struct DefaultAnswerCase {
    Notifier::Buttons buttons;
    int answer;
    const char *name;
};

// Records what a hook is handed, and removes the hook when done.
class HookRecorder {
public:
    struct Call {
        std::string text, caption;
        Notifier::Icon icon;
    };
    HookRecorder()
    {
        // The lambda captures this, so the recorder must outlive every Message call made while the
        // hook is set; the destructor clears the hook with nullptr for that reason.
        HeadlessNotifier::SetLogHook([this](const std::string &text, const std::string &caption, Notifier::Icon icon) {
            m_calls.push_back({text, caption, icon});
        });
    }
    ~HookRecorder() { HeadlessNotifier::SetLogHook(nullptr); }
    const std::vector<Call> &Calls() const { return m_calls; }

private:
    std::vector<Call> m_calls;
};

// Every Message returns m_answer, which a test sets before each question, and m_asked shows
// whether a question was put at all; the fields are public so tests can reset and read them.
class AnsweringNotifier : public Notifier {
public:
    int Message(const std::string &text, const std::string &, Buttons, Icon) override
    {
        m_last = text;
        ++m_asked;
        return m_answer;
    }
    std::string m_last;
    int m_asked = 0;
    int m_answer = Yes;
};

} // namespace

TEST(HeadlessNotifier, AnswersAsAUserWhoDismissesTheBox)
{
    // The expected answers are plain ints, so the table pins the numeric values Message returns,
    // not just their names; OK/Cancel and Yes/No/Cancel expect the same value.
    const DefaultAnswerCase cases[] = {
        {Notifier::Buttons::Ok, 1, "OK"},
        {Notifier::Buttons::OkCancel, 2, "OK/Cancel"},
        {Notifier::Buttons::YesNo, 7, "Yes/No"},
        {Notifier::Buttons::YesNoCancel, 2, "Yes/No/Cancel"},
    };
    std::ostringstream out;
    // Output goes to the stream passed here, so nothing reaches the console and the text can be
    // compared.
    HeadlessNotifier notifier(&out);
    for (const DefaultAnswerCase &c : cases)
        EXPECT_EQ(notifier.Message("Save changes?", "Fennix", c.buttons), c.answer) << "buttons " << c.name;
}

TEST(HeadlessNotifier, PrintsTheMessageAndHandsItToTheLogHook)
{
    HookRecorder hook;
    std::ostringstream out;
    HeadlessNotifier notifier(&out);

    // The percent sign checks that a message text is printed as it stands, not used as a format.
    notifier.Message("Cannot open file 100%.kvrx", "Error", Notifier::Buttons::Ok, Notifier::Icon::Error);
    notifier.Message("No caption", "");

    // With a caption a line is caption, colon, space, text; with an empty caption only the text is
    // printed; each message ends in a newline.
    EXPECT_EQ(out.str(), "Error: Cannot open file 100%.kvrx\nNo caption\n");
    ASSERT_EQ(hook.Calls().size(), 2u);
    EXPECT_EQ(hook.Calls()[0].text, "Cannot open file 100%.kvrx");
    EXPECT_EQ(hook.Calls()[0].caption, "Error");
    EXPECT_EQ(hook.Calls()[0].icon, Notifier::Icon::Error);
    EXPECT_EQ(hook.Calls()[1].caption, "");
}

TEST(Notifier, InstalledNotifierReceivesEveryMessageUntilRemoved)
{
    AnsweringNotifier answering;
    // SetNotifier returns the notifier it replaced, which the test reinstalls at the end.
    Notifier *previous = SetNotifier(&answering);
    EXPECT_EQ(GetNotifier().Message("Overwrite?", "Save", Notifier::Buttons::YesNo), Notifier::Yes);
    EXPECT_EQ(answering.m_last, "Overwrite?");

    // Passing null hands back the installed notifier and brings the headless one back into use.
    EXPECT_EQ(SetNotifier(nullptr), &answering);
    EXPECT_NE(dynamic_cast<HeadlessNotifier *>(&GetNotifier()), nullptr)
        << "null must bring back the headless notifier";
    SetNotifier(previous);
}

TEST(FileChooser, DefaultAnswersNoFileAndAnInstalledChooserIsAsked)
{
    FileRequest request;
    request.title = "Where is your missing file?";
    request.initialName = "brick.bmp";
    // With no chooser installed, ChooseFile returns an empty optional.
    EXPECT_FALSE(ChooseFile(request).has_value()) << "headless runs pick no file";

    std::string askedTitle;
    // The chooser is handed the whole request; its answer is built from initialName, so the
    // expected path shows which field it received.
    FileChooser previous = SetFileChooser([&askedTitle](const FileRequest &r) -> std::optional<std::string> {
        askedTitle = r.title;
        return "/textures/" + r.initialName;
    });
    EXPECT_EQ(ChooseFile(request).value_or("<none>"), "/textures/brick.bmp");
    EXPECT_EQ(askedTitle, "Where is your missing file?");

    // An empty chooser restores the default behaviour instead of leaving no chooser at all.
    SetFileChooser(nullptr);
    EXPECT_FALSE(ChooseFile(request).has_value()) << "an empty chooser must bring back the default";
    SetFileChooser(previous);
}

// A save dialog asks before its user replaces a file, but only about the name
// as typed: a name typed without its extension takes it afterwards, and a
// file of that name must not be replaced unasked.
TEST(FileChooser, ASaveNameTakingItsExtensionAsksBeforeItReplacesAFile)
{
    ScratchFolder folder("chooser-test");
    ASSERT_TRUE(folder.IsMade());
    const std::filesystem::path kept = folder.Path() / "kept.kvrx";
    std::ofstream(kept) << "#VRML V1.0 ascii\n";
    // The link's target is never created, so link.kvrx exists only as a dangling symlink.
    std::filesystem::create_symlink(folder.Path() / "missing.kvrx", folder.Path() / "link.kvrx");
    struct Case {
        const char *typed;  // what the dialog hands back
        bool save;
        int answer;         // the user's, if asked
        bool asked;
        const char *chosen; // in the folder; empty: no file
    };
    const Case cases[] = {
        {"kept", true, Notifier::No, true, ""},
        {"kept", true, Notifier::Yes, true, "kept.kvrx"},
        {"link", true, Notifier::No, true, ""},  // a dangling link is a name the save would replace
        {"fresh", true, Notifier::No, false, "fresh.kvrx"},
        {"kept.kvrx", true, Notifier::No, false, "kept.kvrx"},  // the dialog asked about this name
        {"kept.stl", true, Notifier::No, false, "kept.stl"},
        {"kept", false, Notifier::No, false, "kept"},  // opening adds nothing
    };
    AnsweringNotifier answering;
    Notifier *previousNotifier = SetNotifier(&answering);
    for (const Case &c : cases) {
        // Each case installs a chooser that returns its typed name inside the folder, and the
        // previous chooser is restored before the results are checked.
        FileChooser previous = SetFileChooser([&](const FileRequest &) -> std::optional<std::string> {
            return (folder.Path() / c.typed).string();
        });
        FileRequest request;
        request.title = "Save As";
        request.defaultExtension = "kvrx";
        request.save = c.save;
        // The counter and the answer are reset for each case so a question from one case is not
        // counted in the next.
        answering.m_asked = 0;
        answering.m_answer = c.answer;
        const std::optional<std::string> chosen = ChooseFile(request);
        SetFileChooser(previous);
        EXPECT_EQ(answering.m_asked, c.asked ? 1 : 0) << c.typed;
        // An empty chosen name in the table means no file is expected; value_or("") turns an empty
        // result into an empty string for the comparison.
        EXPECT_EQ(chosen.value_or(""), *c.chosen ? (folder.Path() / c.chosen).string() : "") << c.typed;
        if (c.asked) {
            // A question that was put must say the file already exists.
            EXPECT_NE(answering.m_last.find("already exists"), std::string::npos) << answering.m_last;
        }
    }
    SetNotifier(previousNotifier);
}
