// Saving the report as text.
#include "report/report_text_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/test_files.h"

namespace {

// Each line, the last one included, ends in CRLF; the leading '*' mark and a line holding one
// blank are written byte for byte.
TEST(ReportTextFile, WritesCrlfLinesAndKeepsTheMark) {
    TempDir dir;
    std::string path = dir.Path() + "/spot.txt";
    ASSERT_TRUE(SaveTextLines(path, {"head", "*Missing Progam End Code...", " "}));
    std::string expected = "head\r\n*Missing Progam End Code...\r\n \r\n";
    EXPECT_EQ(Bytes(expected.begin(), expected.end()), ReadFileBytes(path));
}

TEST(ReportTextFile, ReplacesAnExistingFile) {
    TempDir dir;
    // The old text is longer than the new, so a write that only overwrote in place, without
    // truncating, would leave its tail after "new\r\n".
    std::string path = dir.WriteText("spot.txt", "old report, longer than the new one\r\n");
    ASSERT_TRUE(SaveTextLines(path, {"new"}));
    std::string expected = "new\r\n";
    EXPECT_EQ(Bytes(expected.begin(), expected.end()), ReadFileBytes(path));
}

TEST(ReportTextFile, AFailedWriteLeavesNothingBehind) {
    TempDir dir;
    // The parent folders do not exist; the save fails rather than creating them.
    EXPECT_FALSE(SaveTextLines(dir.Path() + "/no/such/folder/spot.txt", {"x"}));
    // A target that is a folder cannot be replaced; the folder and its files stay.
    std::string target = dir.Path() + "/folder";
    std::filesystem::create_directory(target);
    dir.WriteText("folder/keep.txt", "keep");
    EXPECT_FALSE(SaveTextLines(target, {"x"}));
    EXPECT_TRUE(std::filesystem::exists(target + "/keep.txt"));
    // Only the "folder" entry may remain in the temporary directory, so no temporary or partial
    // file is left beside the target.
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(1, entries);
}

TEST(ReportTextFile, AReplacedFileKeepsItsMode) {
    TempDir dir;
    std::string path = dir.WriteText("spot.txt", "old");
    // Mode 0600 is set before the save, and the same mode is expected after it, so the replacement
    // takes the old file's permissions.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    ASSERT_TRUE(SaveText(path, "new"));
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(path).permissions());
}

// "--output /dev/stdout >> log": the report goes after what the log holds, through the
// process's own standard output, instead of replacing the log.
TEST(ReportTextFile, APathToTheOwnStandardOutputAppendsThroughIt) {
    TempDir dir;
    std::string log = dir.WriteText("run.log", "earlier run\n");
    // Flushing first keeps output already buffered for the real standard output from landing in
    // the log.
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    ::dup2(appending, STDOUT_FILENO);
    ::close(appending);
    // The log's path now names the same file as standard output; the expected bytes show the save
    // appended after "earlier run\n" instead of truncating.
    bool saved_ok = SaveText(log, "report\n");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The result is checked only after standard output is restored, so a failure message is not
    // written into the log.
    EXPECT_TRUE(saved_ok);
    std::string expected = "earlier run\nreport\n";
    EXPECT_EQ(Bytes(expected.begin(), expected.end()), ReadFileBytes(log));
}

}  // namespace
