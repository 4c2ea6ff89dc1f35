// The executable rehearsing, and the show in a normal window, each on a
// display of its own, in a folder without res/ (silent, no pictures).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/private_display.h"
#include "support/process.h"
#include "support/temporary_folder.h"
#include "support/x11_windows.h"

namespace {

using namespace std::chrono_literals;

// A one-track timeline with a single key on row 0, written as time, value and interpolation; tests
// copy it and append lines to make valid or broken edits.
const char kTimeline[] =
    "interlude-tracks 1\n"
    "base sync\n"
    "track control1\n"
    "    0      6     hold\n";

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the show is started or polled.
    std::ofstream(path, std::ios::trunc) << text;
}

// Waits until the child has said `text` on standard error.
bool WaitForStderr(ChildProcess& child, const std::string& text,
                   std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Standard error is checked before the liveness test, so text written just before the child
    // exits still counts; an exited child ends the wait at once instead of running out the
    // timeout.
    while (std::chrono::steady_clock::now() < deadline) {
        if (child.Stderr().find(text) != std::string::npos) return true;
        if (!child.Running()) return false;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class OnItsOwnDisplay : public ::testing::Test {
protected:
    // Every test on this fixture needs the private Xvfb display, so the test stops here if it did
    // not start.
    void SetUp() override { ASSERT_TRUE(display_.ok()) << "cannot start Xvfb"; }

    bool Start(const std::vector<std::string>& args) {
        ProcessOptions options;
        // The dummy SDL audio driver lets the show run without a sound device on the test machine.
        options.setEnv = {"DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy"};
        // The show runs inside the temporary folder, so relative timeline names such as
        // sync.tracks resolve there.
        options.workingDirectory = folder_.path();
        std::vector<std::string> argv = {ShowUnderTest()};
        argv.insert(argv.end(), args.begin(), args.end());
        return show_.Start(argv, options);
    }

    void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ProcessOptions options;
        options.setEnv = {"DISPLAY=" + display_.name()};
        // ASSERT_EQ here returns only from this helper, but gtest still marks the test as failed
        // when xdotool exits nonzero.
        ASSERT_EQ(RunCommand(args, options), 0);
    }

    // "WxH" of the show's one window.
    std::string WindowSize() {
        const std::vector<std::string> sizes =
            MappedWindowSizes(display_.name().c_str(), show_.pid());
        // When there is not exactly one mapped window, the printed list goes into the failed
        // comparison so the message shows what was found.
        return sizes.size() == 1 ? sizes[0] : ::testing::PrintToString(sizes);
    }

    PrivateDisplay display_;
    TemporaryFolder folder_{"interlude-rehearse"};
    ChildProcess show_;
};

TEST(RehearsalStart, ATimelineThatCannotBeReadOrCompiledStopsItWithAReason) {
    TemporaryFolder folder("interlude-rehearse");
    WriteText(folder / "broken.tracks",
              "interlude-tracks 1\nbase sync\ntrack control1\n    0 6 hold\n    0:00 7 hold\n");
    const struct {
        const char* timeline;
        const char* firstLine;
    } cases[] = {
        {"missing.tracks", "missing.tracks: No such file or directory\n"},
        {"broken.tracks", "broken.tracks:5: this key lands on row 0, as does the key on line 4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeline);
        ChildProcess show;
        ProcessOptions options;
        options.workingDirectory = folder.path();
        // Before any window: without a display it says the same.
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
        ASSERT_TRUE(show.Start({ShowUnderTest(), "--rehearse", c.timeline}, options));
        EXPECT_EQ(show.WaitExit(20s), 1);
        const std::string said = show.Stderr();
        // An rfind at position 0 only matches a prefix, so the reason must be the very first thing
        // written to standard error.
        EXPECT_EQ(said.rfind(c.firstLine, 0), 0u) << said;
        EXPECT_NE(said.find(std::string("interlude: cannot rehearse ") + c.timeline),
                  std::string::npos)
            << said;
    }
}

TEST_F(OnItsOwnDisplay, ARehearsalPicksUpEditsAndPlaysOnThroughErrors) {
    WriteText(folder_ / "sync.tracks", kTimeline);
    ASSERT_TRUE(Start({"--rehearse", "sync.tracks"}));
    ASSERT_TRUE(WaitForStderr(show_, "interlude: rehearsing sync.tracks")) << show_.Stderr();
    // No --window was given, so this is the size a rehearsal opens with by default.
    EXPECT_EQ(WindowSize(), "1280x720");

    WriteText(folder_ / "sync.tracks", std::string(kTimeline) + "    100    9     hold\n");
    EXPECT_TRUE(WaitForStderr(show_, "interlude: sync.tracks: compiled again")) << show_.Stderr();

    // An editor's save: a new file renamed over the old one.
    WriteText(folder_ / ".sync.tracks.new", std::string(kTimeline) + "    100    9\n");
    // The rename replaces the file instead of rewriting it, so the show must notice a new file and
    // not only a change to the old one.
    std::filesystem::rename(folder_ / ".sync.tracks.new", folder_ / "sync.tracks");
    EXPECT_TRUE(WaitForStderr(show_, "sync.tracks:5: a key is written 'time value interpolation'"))
        << show_.Stderr();
    EXPECT_TRUE(
        WaitForStderr(show_, "interlude: sync.tracks: 1 error; the last good tracks play on"));
    EXPECT_TRUE(show_.Running());

    Xdotool({"key", "space", "Right", "F1", "bracketleft"});
    // An empty result means the show was still running after the keys were pressed and half a
    // second had passed.
    EXPECT_FALSE(show_.WaitExit(500ms).has_value());
    Xdotool({"key", "Escape"});
    EXPECT_EQ(show_.WaitExit(10s), 0);
}

// Where the show would end (here event 107 at 0:01, on the silent clock of
// a folder without music) a rehearsal pauses and stays; Escape still ends it.
TEST_F(OnItsOwnDisplay, ARehearsalPausesAtTheShowsEndAndGoesOn) {
    WriteText(folder_ / "sync.tracks", std::string(kTimeline) +
                                           "track control2\n"
                                           "    20     107   hold\n");
    ASSERT_TRUE(Start({"--rehearse", "sync.tracks"}));
    ASSERT_TRUE(WaitForStderr(show_, "interlude: rehearsing sync.tracks")) << show_.Stderr();
    // Three seconds is well past the 0:01 end, so a show that stopped at its end would already
    // have exited here.
    EXPECT_FALSE(show_.WaitExit(3s).has_value()) << show_.Stderr();
    Xdotool({"key", "Escape"});
    EXPECT_EQ(show_.WaitExit(10s), 0);
}

TEST_F(OnItsOwnDisplay, TheShowInANormalWindowOfTheSizeAskedFor) {
    ASSERT_TRUE(Start({"--window", "640x360"}));
    ASSERT_TRUE(WaitForMappedWindow(display_.name().c_str(), show_.pid(), 20s)) << show_.Stderr();
    EXPECT_EQ(WindowSize(), "640x360");
    Xdotool({"key", "Escape"});
    EXPECT_EQ(show_.WaitExit(10s), 0);
}

TEST_F(OnItsOwnDisplay, ADisplayThatIsNotThereIsRefusedWithTheOnesThatAre) {
    ASSERT_TRUE(Start({"--display", "3"}));
    EXPECT_EQ(show_.WaitExit(20s), 1);
    // The whole of standard error is compared, so the message must list the private display's one
    // screen exactly.
    EXPECT_EQ(show_.Stderr(), "interlude: there is no display 3 (the displays are 0: 1920x1080)\n");
}

}  // namespace
