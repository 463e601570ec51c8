/*
 * Tests that LogFile writes each report as one line of the form "LEVEL: file at line >>>
 * message", with two blanks after the arrows. The line must be flushed at once. Opening the file
 * empties an old log, destroying the LogFile closes it, and a path that cannot be opened yields a
 * diagnostic and no file. The fixture gives each test a scratch folder holding report.log, and
 * Contents reads that file back whole. OpenDescriptors counts this process's open descriptors. The
 * last test sends reports through ReportMngr, which drops those below a package's threshold and
 * fills in printf-style arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/SgDiagHandler.h"
#include "utilities/log/LogFile.h"
#include "utilities/log/ReportMngr.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs when the scratch folder could not
        // be made.
        ASSERT_TRUE(m_scratch.IsMade());
        m_folder = m_scratch.Path();
        m_path = (m_folder / "report.log").string();
    }
    std::string Contents() const
    {
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static int OpenDescriptors()
    {
        int count = 0;
        // The iterator itself holds a descriptor while it lists the folder, so only the difference
        // between two counts means anything.
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }

    ScratchFolder m_scratch{"logfile-test"};
    fs::path m_folder;
    std::string m_path;
};

} // namespace

TEST_F(LogFileTest, WritesOneFlushedLinePerReport)
{
    LogFile log(m_path.c_str());
    ASSERT_TRUE(log.IsOpen());
    // Level 6 is written as ERROR; see the name table in the next test.
    log.send(6, "M", "F", 12);
    // Read while the log is still open: every line must already be on disk.
    EXPECT_EQ(Contents(), "ERROR: F at 12 >>>  M\n");
}

TEST_F(LogFileTest, EveryLevelIsWrittenByItsName)
{
    const char *names[] = {"ALL", "FINEST", "FINER", "FINE", "INFO", "WARN", "ERROR", "FATAL", "OFF"};
    std::string expected;
    {
        LogFile log(m_path.c_str());
        // Each level from 0 to 8 is written by its name, e.g. level 4 gives "INFO: f.cpp at 4 >>>
        // m".
        for (int level = 0; level <= 8; ++level) {
            log.send(level, "m", "f.cpp", level);
            expected += std::string(names[level]) + ": f.cpp at " + std::to_string(level) + " >>>  m\n";
        }
        // A level outside the table is written as its number, never looked up.
        log.send(42, "m", "f.cpp", 1);
        expected += "42: f.cpp at 1 >>>  m\n";
    }
    // The inner block has already destroyed the LogFile, so this reads the file after it was
    // closed.
    EXPECT_EQ(Contents(), expected);
}

TEST_F(LogFileTest, OpeningEmptiesAnOldLogAndDestructionClosesIt)
{
    // Old content is written first, so an empty file afterwards shows that opening truncates
    // rather than appends.
    std::ofstream(m_path) << "old run\n";
    int before = OpenDescriptors();
    {
        LogFile log(m_path.c_str());
        EXPECT_EQ(Contents(), "") << "an old log must be emptied";
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(OpenDescriptors(), before) << "the stream must be closed with the LogFile";
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedIsReportedAndIgnored)
{
    // The parent folder does not exist, so opening fails without creating anything.
    std::string bad = (m_folder / "missing-folder" / "report.log").string();
    SgDiagCapture capture;
    LogFile log(bad.c_str());
    EXPECT_FALSE(log.IsOpen());
    ASSERT_EQ(capture.Count("LogFile"), 1) << capture.GetText();
    EXPECT_TRUE(capture.Contains(bad)) << "diagnostic: " << capture.GetText();
    // Sending on a log that never opened must neither fail nor create the file.
    log.send(6, "M", "F", 12);
    EXPECT_FALSE(fs::exists(bad));
}

TEST_F(LogFileTest, ReportThroughTheManagerArrivesFormatted)
{
    ReportMngr manager;
    LogFile log(m_path.c_str());
    int package = manager.AddPackage("Geom");
    manager.EnableReport(package, ReportMngr::LEVEL_WARN);
    manager.RegisterRepoter(&log, 0);
    // The threshold is WARN, so this INFO report is dropped and only the ERROR line below reaches
    // the file, with %d filled in as 3.
    manager.Report(package, ReportMngr::LEVEL_INFO, "Geom.cpp", 10, "below the threshold");
    manager.Report(package, ReportMngr::LEVEL_ERROR, "Geom.cpp", 12, "%d open edges", 3);
    EXPECT_EQ(Contents(), "ERROR: Geom.cpp at 12 >>>  3 open edges\n");
}
