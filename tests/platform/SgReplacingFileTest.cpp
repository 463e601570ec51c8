// A file written in place of what its name leads to: through symbolic links
// of every shape, into files with several names, and refused with a reason
// where it cannot be done, the old file then as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SgReplacingFile.h"

namespace fs = std::filesystem;

namespace {

const char kOld[] = "old content\n";
const char kNew[] = "the new content, longer than the old one\n";

std::string ReadFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path &file, const std::string &text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// Splits the text at its midpoint so that each caller checks that a second Write appends to the
// first rather than overwriting it. For kNew, which is 41 bytes, the parts are 20 and 21 bytes.
// The && skips the second part once the first fails.
bool WriteThrough(SgReplacingFile &file, const std::string &text)
{
    // In two parts: the second goes after the first.
    const size_t half = text.size() / 2;
    return file.Write(text.substr(0, half)) && file.Write(text.substr(half));
}

// A file of its own, not a link to one.
bool IsPlainFile(const fs::path &path)
{
    // symlink_status does not follow a final link, so a link to a regular file gives false here,
    // and reading through it is left to ReadFile.
    return fs::is_regular_file(fs::symlink_status(path));
}

// Every name under `folder`, links as links.
std::vector<std::string> Names(const fs::path &folder)
{
    std::vector<std::string> names;
    // The recursive iterator does not descend through links to folders by default, so a linked
    // folder appears once, as a link, and a loop of links is listed without being followed.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    // Sorted, so two listings compare equal whatever order the folder returns its entries in.
    std::sort(names.begin(), names.end());
    return names;
}

class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX of the buffer in place, which is why it gets the
        // string's mutable data, and it makes the folder for the owner only.
        std::string pattern = (fs::temp_directory_path() / "replacing-file-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Takes the name mkdtemp wrote back into pattern.
        m_root = pattern;
        // Others may look in: a case run as another user reaches its files.
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Every real folder gets its owner bits back before remove_all, because a refusal case
        // leaves a folder at 0555 whose entries could not otherwise be removed. Links to folders
        // are skipped, so nothing outside m_root is touched. All errors are ignored, so cleanup
        // never fails a test.
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(m_root, ignored))
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root, ignored);
    }

    fs::path m_root;
};

// what labels failure messages. The links are checked to still be links after the write and to
// read the new content through.
struct LinkCase {
    const char *what;
    // Makes the files and links below the folder; returns the name written.
    std::function<std::string(const fs::path &)> make;
    // The file that gets the new content, and the links that must stay links.
    const char *target;
    std::vector<const char *> links;
};

TEST_F(ReplacingFileTest, AWriteThroughLinksReachesTheFileAtTheirEndAndLeavesEveryLinkALink)
{
    const LinkCase cases[] = {
        {"a plain new file", [](const fs::path &) { return std::string("new.kvrx"); }, "new.kvrx", {}},
        {"an existing file",
         [](const fs::path &at) {
             WriteFile(at / "old.kvrx", kOld);
             return std::string("old.kvrx");
         },
         "old.kvrx", {}},
        {"an absolute link",
         [](const fs::path &at) {
             WriteFile(at / "real.kvrx", kOld);
             fs::create_symlink(at / "real.kvrx", at / "link.kvrx");
             return std::string("link.kvrx");
         },
         "real.kvrx", {"link.kvrx"}},
        {"a relative link into another folder",
         [](const fs::path &at) {
             fs::create_directories(at / "real");
             fs::create_directories(at / "links");
             WriteFile(at / "real" / "scene.kvrx", kOld);
             fs::create_symlink("../real/scene.kvrx", at / "links" / "scene.kvrx");
             return std::string("links/scene.kvrx");
         },
         "real/scene.kvrx", {"links/scene.kvrx"}},
        {"a chain of three links, relative and absolute",
         [](const fs::path &at) {
             fs::create_directories(at / "deep");
             WriteFile(at / "deep" / "end.kvrx", kOld);
             fs::create_symlink("end.kvrx", at / "deep" / "third");
             fs::create_symlink(at / "deep" / "third", at / "second");
             fs::create_symlink("second", at / "first");
             return std::string("first");
         },
         "deep/end.kvrx", {"first", "second", "deep/third"}},
        {"a dangling link",
         [](const fs::path &at) {
             fs::create_directories(at / "real");
             fs::create_symlink("real/made.kvrx", at / "dangling.kvrx");
             return std::string("dangling.kvrx");
         },
         "real/made.kvrx", {"dangling.kvrx"}},
    };
    for (const LinkCase &c : cases) {
        // &c - cases is the case's index in the array, so case 0 works in m_root/0 and case 4 in
        // m_root/4, and layouts never collide.
        const fs::path at = m_root / std::to_string(&c - cases);
        fs::create_directories(at);
        const std::string name = (at / c.make(at)).string();
        // Taken before the write, so the check at the end can tell that nothing but the target was
        // added.
        const std::vector<std::string> before = Names(at);
        {
            // Scoped so the object is destroyed before the checks below, which therefore also
            // cover whatever its destruction leaves.
            SgReplacingFile file(name);
            ASSERT_TRUE(file.IsOpen()) << c.what << ": " << file.GetError();
            ASSERT_TRUE(WriteThrough(file, kNew)) << c.what;
            ASSERT_TRUE(file.Commit()) << c.what << ": " << file.GetError();
            // Both sides are normalized only lexically, so they must agree once "." and ".." parts
            // are dropped. No link is resolved in this comparison.
            EXPECT_EQ(fs::path(file.GetTarget()).lexically_normal(), (at / c.target).lexically_normal()) << c.what;
        }
        EXPECT_EQ(ReadFile(at / c.target), kNew) << c.what;
        // The target must be a plain file holding the new content, not a link that was repointed.
        EXPECT_FALSE(fs::is_symlink(at / c.target)) << c.what;
        for (const char *link : c.links) {
            EXPECT_TRUE(fs::is_symlink(at / link)) << c.what << ": " << link << " was replaced by a file";
            // Reading through each link reaches the target, so every link must show kNew as well.
            EXPECT_EQ(ReadFile(at / link), kNew) << c.what << ": " << link;
        }
        // Nothing more than the file the name leads to, once.
        std::vector<std::string> expected = before;
        // In the new-file and dangling cases the target did not exist before, so it is added. In
        // the dangling case, {"dangling.kvrx", "real"} becomes {"dangling.kvrx", "real",
        // "real/made.kvrx"}. An existing target is already listed and is not added twice.
        if (std::find(expected.begin(), expected.end(), c.target) == expected.end())
            expected.push_back(c.target);
        std::sort(expected.begin(), expected.end());
        // An exact match also catches a temporary file left beside the target.
        EXPECT_EQ(Names(at), expected) << c.what;
    }
}

TEST_F(ReplacingFileTest, TheReplacementKeepsTheOldFilesPermissionsAndANewFileFollowsTheUmask)
{
    const fs::path kept = m_root / "kept.kvrx";
    WriteFile(kept, kOld);
    ::chmod(kept.c_str(), 0640);
    fs::create_symlink("kept.kvrx", m_root / "link.kvrx");
    SgReplacingFile file((m_root / "link.kvrx").string());
    ASSERT_TRUE(WriteThrough(file, kNew));
    ASSERT_TRUE(file.Commit()) << file.GetError();
    struct stat status {};
    ASSERT_EQ(::stat(kept.c_str(), &status), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // The umask is set before the object is made and restored only after Commit, because the
    // process-wide mask applies whenever the file is created. The expected 0644 is 0666 with the
    // 022 bits cleared.
    const mode_t mask = ::umask(022);
    SgReplacingFile made((m_root / "made.kvrx").string());
    ASSERT_TRUE(WriteThrough(made, kNew));
    ASSERT_TRUE(made.Commit()) << made.GetError();
    ::umask(mask);
    ASSERT_EQ(::stat((m_root / "made.kvrx").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(ReplacingFileTest, AFileOfSeveralNamesStaysOneFileThatEveryNameShowsNew)
{
    // Content both shorter and longer than the old: the file takes the new
    // length exactly.
    for (const std::string &content : {std::string(kNew), std::string("short\n"), std::string(300000, 'x')}) {
        const fs::path first = m_root / "first.kvrx";
        const fs::path second = m_root / "other" / "second.kvrx";
        // Clears the previous iteration's files. fs::remove does not throw when the name is
        // missing.
        fs::remove(first);
        fs::remove_all(m_root / "other");
        fs::create_directories(second.parent_path());
        WriteFile(first, std::string(1000, 'o'));
        // first and second now share one inode, with a link count of 2.
        fs::create_hard_link(first, second);
        fs::create_symlink(second, m_root / "through-a-link");
        struct stat before {};
        ASSERT_EQ(::stat(first.c_str(), &before), 0);

        SgReplacingFile file((m_root / "through-a-link").string());
        ASSERT_TRUE(WriteThrough(file, content));
        ASSERT_TRUE(file.Commit()) << file.GetError();

        struct stat after {};
        ASSERT_EQ(::stat(second.c_str(), &after), 0);
        // A new file renamed over the name would give second a new inode and leave first with the
        // old bytes. An equal inode shows that the bytes went into the existing file.
        EXPECT_EQ(after.st_ino, before.st_ino) << "the hard link was split";
        EXPECT_EQ(after.st_nlink, 2u);
        // Checked through both names, so the exact new length shows under each of them.
        EXPECT_EQ(ReadFile(first), content) << content.size() << " bytes";
        EXPECT_EQ(ReadFile(second), content) << content.size() << " bytes";
        // The link is removed so that the listing holds only the three expected names, and so that
        // create_symlink in the next iteration does not find it already there.
        fs::remove(m_root / "through-a-link");
        EXPECT_EQ(Names(m_root), (std::vector<std::string>{"first.kvrx", "other", "other/second.kvrx"}));
    }
}

// Runs `check` in a child process as the user nobody, where the process is
// privileged and folders' write bits would not hold it back; its status is
// the check's answer.
bool AsUnprivileged(const std::function<bool()> &check)
{
    // Unprivileged callers already feel the write bits, so the check runs in-process.
    if (::geteuid() != 0)
        return check();
    // Forked so that the identity change, which cannot be undone after setuid, stays out of the
    // test process.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is set first, because after setuid the process may no longer change its group.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal is not WIFEXITED and so counts as not refused.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// unprivileged marks a refusal that comes from folder write bits. A root process is not stopped by
// those, so the second, in-process reason check is skipped for that case.
struct RefusalCase {
    const char *what;
    std::function<std::string(const fs::path &)> make;
    // Words the reason must hold.
    const char *reason;
    bool unprivileged;
};

TEST_F(ReplacingFileTest, WhatCannotBeReplacedIsRefusedWithAReasonAndLeftAsItWas)
{
    const RefusalCase cases[] = {
        {"a link to a read-only file",
         [](const fs::path &at) {
             WriteFile(at / "read-only.kvrx", kOld);
             ::chmod((at / "read-only.kvrx").c_str(), 0444);
             fs::create_symlink("read-only.kvrx", at / "link.kvrx");
             return std::string("link.kvrx");
         },
         "which is read-only", false},
        {"a read-only file", [](const fs::path &at) {
             WriteFile(at / "read-only.kvrx", kOld);
             ::chmod((at / "read-only.kvrx").c_str(), 0444);
             return std::string("read-only.kvrx");
         },
         "it is read-only", false},
        {"a dangling link into a missing folder",
         [](const fs::path &at) {
             fs::create_symlink("nowhere/made.kvrx", at / "link.kvrx");
             return std::string("link.kvrx");
         },
         "whose folder", false},
        {"a loop of links",
         [](const fs::path &at) {
             fs::create_symlink("b", at / "a");
             fs::create_symlink("a", at / "b");
             return std::string("a");
         },
         "loop", false},
        {"a link to a folder",
         [](const fs::path &at) {
             fs::create_directories(at / "folder");
             fs::create_symlink("folder", at / "link");
             return std::string("link");
         },
         "which is a folder", false},
        {"a link into a folder that may not be written in",
         [](const fs::path &at) {
             fs::create_directories(at / "locked");
             WriteFile(at / "locked" / "scene.kvrx", kOld);
             ::chmod((at / "locked" / "scene.kvrx").c_str(), 0666);
             ::chmod((at / "locked").c_str(), 0555);
             fs::create_symlink("locked/scene.kvrx", at / "link.kvrx");
             return std::string("link.kvrx");
         },
         "may not be written in", true},
    };
    for (const RefusalCase &c : cases) {
        const fs::path at = m_root / std::to_string(&c - cases);
        fs::create_directories(at);
        ::chmod(at.c_str(), 0777);
        const std::string name = (at / c.make(at)).string();
        const std::vector<std::string> before = Names(at);
        std::vector<std::string> contents;
        for (const std::string &n : before)
            contents.push_back(IsPlainFile(at / n) ? ReadFile(at / n) : std::string());
        const bool refused = AsUnprivileged([&] {
            std::string why;
            // CanReplace is asked first and fills why, which is compared below with the reason the
            // object itself reports.
            const bool replaceable = SgReplacingFile::CanReplace(name, why);
            SgReplacingFile file(name);
            const bool written = file.IsOpen() && WriteThrough(file, kNew) && file.Commit();
            // All four conditions must hold. The name is refused up front, opening, writing or
            // committing fails, the object's error equals CanReplace's reason word for word, and
            // that reason contains the case's words.
            return !replaceable && !written && file.GetError() == why && why.find(c.reason) != std::string::npos;
        });
        EXPECT_TRUE(refused) << c.what;
        {
            // Made in the test's own process, which may be root, so its reason is checked only
            // where the refusal does not depend on folder write bits.
            SgReplacingFile file(name);
            if (!c.unprivileged) {
                EXPECT_NE(file.GetError().find(c.reason), std::string::npos) << c.what << ": " << file.GetError();
            }
        }
        // An unchanged listing shows that no temporary file was left and no link was turned into a
        // file.
        EXPECT_EQ(Names(at), before) << c.what;
        for (size_t i = 0; i < before.size(); ++i)
            if (IsPlainFile(at / before[i])) {
                // Each plain file keeps the exact bytes it had, including the read-only ones.
                EXPECT_EQ(ReadFile(at / before[i]), contents[i]) << c.what << ": " << before[i];
            }
    }
}

TEST_F(ReplacingFileTest, AWriterThatOpensByNameAndAnUncommittedFileLeaveNothingBehind)
{
    const fs::path target = m_root / "scene.kvrx";
    WriteFile(target, kOld);
    {
        SgReplacingFile file(target.string());
        // Another writer fills the temporary path by name, bypassing Write.
        WriteFile(file.GetTemporaryPath(), "half");
        EXPECT_EQ(file.GetDescriptor(), -1);
    }
    // Destroyed without Commit: the target keeps its old bytes, and the listing shows that the
    // outside writer's temporary file was removed.
    EXPECT_EQ(ReadFile(target), kOld);
    EXPECT_EQ(Names(m_root), std::vector<std::string>{"scene.kvrx"});
    {
        SgReplacingFile file(target.string());
        WriteFile(file.GetTemporaryPath(), kNew);
        // Commit publishes what was written to the temporary path by name, not only what went
        // through Write.
        ASSERT_TRUE(file.Commit()) << file.GetError();
    }
    EXPECT_EQ(ReadFile(target), kNew);
    EXPECT_EQ(Names(m_root), std::vector<std::string>{"scene.kvrx"});
}

} // namespace
