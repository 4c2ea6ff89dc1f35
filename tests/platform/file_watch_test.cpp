// Watching the timeline source as editors save it.
#include "platform/system/file_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/system/file_replace.h"
#include "support/temporary_folder.h"

namespace {

using namespace std::chrono_literals;

// A watcher may look at the file only now and then (Windows does, a few
// times a second), so a change is awaited and a non-change watched a while.
bool ChangedWithin(platform::FileWatch& watch, std::chrono::milliseconds limit = 3s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (watch.Changed()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}
bool UnchangedFor(platform::FileWatch& watch, std::chrono::milliseconds span = 800ms) {
    return !ChangedWithin(watch, span);
}

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        path_ = dir_ / "sync.tracks";
        Write(path_, "one");
    }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::trunc) << text;
    }

    TemporaryFolder dir_{"interlude-watch"};
    std::string path_;
};

TEST_F(FileWatchTest, SeesWritesAndRenamesIntoPlaceOfItsFileOnly) {
    platform::FileWatch watch;
    std::string error;
    ASSERT_TRUE(watch.Watch(path_, &error)) << error;
    EXPECT_TRUE(UnchangedFor(watch));

    // Written in place.
    Write(path_, "two");
    EXPECT_TRUE(ChangedWithin(watch));
    EXPECT_TRUE(UnchangedFor(watch)) << "once per change";

    // Other files of the folder, an editor's own among them.
    Write(dir_ / "other.tracks", "x");
    Write(dir_ / ".sync.tracks.swp", "a new one");
    EXPECT_TRUE(UnchangedFor(watch));

    // Saved as a new file renamed over the old one: that file counts.
    ASSERT_TRUE(platform::MoveIntoPlace((dir_ / ".sync.tracks.swp").c_str(), path_.c_str(), &error))
        << error;
    EXPECT_TRUE(ChangedWithin(watch));

    // Gone is no change; back again is.
    std::remove(path_.c_str());
    EXPECT_TRUE(UnchangedFor(watch));
    Write(path_, "three");
    EXPECT_TRUE(ChangedWithin(watch));
}

TEST_F(FileWatchTest, AFileStillBeingWrittenCountsOnceItsWriterLetsGo) {
    platform::FileWatch watch;
    std::string error;
    ASSERT_TRUE(watch.Watch(path_, &error)) << error;
    {
        std::ofstream editor(path_, std::ios::trunc);
        editor << "half of it";
        editor.flush();
        EXPECT_TRUE(UnchangedFor(watch)) << "the editor still holds it";
        editor << " and the rest";
    }
    EXPECT_TRUE(ChangedWithin(watch));
}

TEST_F(FileWatchTest, AFileInTheCurrentFolderAndAFolderThatIsNotThere) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    platform::FileWatch watch;
    std::string error;
    ASSERT_TRUE(watch.Watch("sync.tracks", &error)) << error;
    Write("sync.tracks", "four");
    EXPECT_TRUE(ChangedWithin(watch));
    std::filesystem::current_path(before);

    platform::FileWatch nowhere;
    EXPECT_FALSE(nowhere.Watch(dir_ / "no/such/sync.tracks", &error));
    EXPECT_EQ(error.rfind(dir_.path() + "/no/such: cannot watch", 0), 0u) << error;
    EXPECT_FALSE(nowhere.Changed());
}

}  // namespace
