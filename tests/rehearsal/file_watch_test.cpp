// Watching the timeline source as editors save it.
#include "platform/file_watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/interlude-watch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/sync.tracks";
        Write(path_, "one");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::trunc) << text;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(FileWatchTest, SeesWritesAndRenamesIntoPlaceOfItsFileOnly) {
    platform::FileWatch watch;
    std::string error;
    ASSERT_TRUE(watch.Watch(path_, &error)) << error;
    EXPECT_FALSE(watch.Changed());

    // Written in place.
    Write(path_, "two");
    EXPECT_TRUE(watch.Changed());
    EXPECT_FALSE(watch.Changed()) << "once per change";

    // Other files of the folder, an editor's own among them.
    Write(dir_ + "/other.tracks", "x");
    Write(dir_ + "/.sync.tracks.swp", "x");
    EXPECT_FALSE(watch.Changed());

    // Saved as a new file renamed over the old one: that file counts.
    ASSERT_EQ(std::rename((dir_ + "/.sync.tracks.swp").c_str(), path_.c_str()), 0);
    EXPECT_TRUE(watch.Changed());

    // Gone is no change; back again is.
    std::remove(path_.c_str());
    EXPECT_FALSE(watch.Changed());
    Write(path_, "three");
    EXPECT_TRUE(watch.Changed());
}

TEST_F(FileWatchTest, AFileInTheCurrentFolderAndAFolderThatIsNotThere) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    platform::FileWatch watch;
    std::string error;
    ASSERT_TRUE(watch.Watch("sync.tracks", &error)) << error;
    Write("sync.tracks", "four");
    EXPECT_TRUE(watch.Changed());
    std::filesystem::current_path(before);

    platform::FileWatch nowhere;
    EXPECT_FALSE(nowhere.Watch(dir_ + "/no/such/sync.tracks", &error));
    EXPECT_EQ(error.rfind(dir_ + "/no/such: cannot watch", 0), 0u) << error;
    EXPECT_FALSE(nowhere.Changed());
}

}  // namespace
