// The executable on a display of its own: how input and the window system end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "support/private_display.h"
#include "support/process.h"
#include "support/x11_windows.h"

namespace {

using namespace std::chrono_literals;

// Each test starts the executable on a private Xvfb display with dummy audio and sends it input
// with xdotool.
class ShowProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ok()) << "cannot start Xvfb";
        ProcessOptions options;
        options.setEnv = {"DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy"};
        ASSERT_TRUE(show_.Start({INTERLUDE_EXE}, options));
        // Waits up to 20 s for the show's window to be mapped, so input sent afterwards reaches a
        // window. On failure, the show's stderr is attached.
        ASSERT_TRUE(WaitForMappedWindow(display_.name().c_str(), show_.pid(), 20s))
            << show_.Stderr();
    }

    // ASSERT_EQ inside this void helper returns only from the helper, so a failed xdotool marks
    // the test failed but the test body carries on.
    void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ProcessOptions options;
        options.setEnv = {"DISPLAY=" + display_.name()};
        ASSERT_EQ(RunCommand(args, options), 0);
    }

    PrivateDisplay display_;
    ChildProcess show_;
};

TEST_F(ShowProcess, EscapeEndsWithZero) {
    Xdotool({"key", "Escape"});
    EXPECT_EQ(show_.WaitExit(10s), 0);
}

TEST_F(ShowProcess, RightClickEndsWithZero) {
    // The pointer is moved first, so the click lands at a known spot.
    Xdotool({"mousemove", "100", "100"});
    Xdotool({"click", "3"});
    EXPECT_EQ(show_.WaitExit(10s), 0);
}

TEST_F(ShowProcess, OtherKeysAndLeftClickLeaveItRunning) {
    Xdotool({"mousemove", "100", "100"});
    Xdotool({"key", "a", "space", "Return", "F1"});
    Xdotool({"click", "1"});
    Xdotool({"click", "2"});
    // Still running after 1.5 s counts as ignoring those inputs. Escape then checks that the show
    // still answers and ends it.
    EXPECT_FALSE(show_.WaitExit(1500ms).has_value());
    Xdotool({"key", "Escape"});
    EXPECT_EQ(show_.WaitExit(10s), 0);
}

// Sends the window system's close request to the window of the show's pid.
TEST_F(ShowProcess, CloseRequestEndsIt) {
    ASSERT_TRUE(RequestClose(display_.name().c_str(), show_.pid()));
    EXPECT_EQ(show_.WaitExit(10s), 0);
}

// With no display at all, the show must exit nonzero with exactly one stderr line that starts
// "interlude: no display".
TEST(ShowWithoutDisplay, SaysSoInOneLineAndFails) {
    ChildProcess show;
    ProcessOptions options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.setEnv = {"SDL_AUDIODRIVER=dummy"};
    ASSERT_TRUE(show.Start({INTERLUDE_EXE}, options));
    std::optional<int> code = show.WaitExit(20s);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    std::string message = show.Stderr();
    EXPECT_EQ(message.rfind("interlude: no display", 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

}  // namespace
