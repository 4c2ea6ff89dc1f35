/*
 * Tests platform::ReadFileBytes against files made in a temporary folder. A regular file is read
 * whole, replacing whatever the output vector held, and an empty file gives an empty vector. A
 * missing path, a directory, a FIFO and a file over the size limit each fail with the output
 * emptied and a message of the form "path: reason". The limit is inclusive: ten bytes pass with a
 * limit of 10 and fail with 9.
 */
#include "platform/system/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temporary_folder.h"
#include "support/test_pictures.h"

namespace {

class FileBytes : public ::testing::Test {
protected:
    // The folder is made when the fixture is built; the ASSERT stops the test when that failed.
    void SetUp() override { ASSERT_TRUE(folder_.ok()); }
    TemporaryFolder folder_{"interlude-files"};
};

TEST_F(FileBytes, ReadsARegularFileWhole) {
    const std::vector<uint8_t> content = {0, 1, 2, 255, 0};
    ASSERT_TRUE(WriteTestFile(folder_ / "a.bin", content));
    // Seeded with a byte, so the check below shows the read replaces the contents instead of
    // appending to them.
    std::vector<uint8_t> bytes = {9};
    ASSERT_TRUE(platform::ReadFileBytes((folder_ / "a.bin").c_str(), &bytes));
    EXPECT_EQ(bytes, content);
    ASSERT_TRUE(WriteTestFile(folder_ / "empty.bin", {}));
    ASSERT_TRUE(platform::ReadFileBytes((folder_ / "empty.bin").c_str(), &bytes));
    EXPECT_TRUE(bytes.empty());
}

// Nothing but a regular file within the size allowed is read, a FIFO without
// waiting for a writer, and the reason starts with the path.
TEST_F(FileBytes, RefusesWhatIsNoFileOrTooLarge) {
    const std::string fifo = folder_ / "fifo";
    // The FIFO never gets a writer, so the test would hang if the reader opened it and waited.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(WriteTestFile(folder_ / "ten.bin", std::vector<uint8_t>(10, 7)));
    struct {
        std::string path;
        int64_t maxBytes;
        std::string reason;
    } cases[] = {
        {folder_ / "missing", platform::kMaxFileBytes, "No such file or directory"},
        {folder_.path(), platform::kMaxFileBytes, "a directory, not a file"},
        {fifo, platform::kMaxFileBytes, "not a regular file"},
        {folder_ / "ten.bin", 9, "file too large"},
    };
    for (const auto& c : cases) {
        // Non-empty at the start, so each failure must be shown to empty it.
        std::vector<uint8_t> bytes = {1};
        std::string error;
        EXPECT_FALSE(platform::ReadFileBytes(c.path.c_str(), &bytes, &error, c.maxBytes));
        EXPECT_TRUE(bytes.empty()) << c.path;
        EXPECT_EQ(error, c.path + ": " + c.reason);
    }
    std::vector<uint8_t> bytes;
    // A null error pointer is accepted, and a file exactly at the limit is read.
    EXPECT_TRUE(platform::ReadFileBytes((folder_ / "ten.bin").c_str(), &bytes, nullptr, 10));
}

}  // namespace
