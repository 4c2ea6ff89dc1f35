// The command line's window options and the rehearsal's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace {

// Inserts the program name as argv[0], so each case lists only its options; args is a copy, so the
// case tables are not changed.
bool Parse(std::vector<const char*> args, ShowOptions* options, std::string* error) {
    args.insert(args.begin(), "interlude");
    return ParseShowOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// One accepted command line and the fields parsing must give it; timeline stays empty outside a
// rehearsal.
struct Accepted {
    std::vector<const char*> args;
    RunMode mode;
    int display;
    int windowWidth;  // 0: fullscreen
    int windowHeight;
    const char* timeline;
};

TEST(WindowOptions, PlaceTheShowOrTheRehearsal) {
    // For example, "--rehearse" alone gives a 1280x720 window on display 0 reading
    // show/sync.tracks. "--rehearse t.tracks --display 1" gives 0x0, which is fullscreen on
    // display 1, and the display may come before or after --rehearse.
    const Accepted cases[] = {
        {{}, RunMode::Show, 0, 0, 0, ""},
        {{"--window", "800x450"}, RunMode::Show, 0, 800, 450, ""},
        {{"--display", "1"}, RunMode::Show, 1, 0, 0, ""},
        {{"--display", "2", "--window", "1024x768"}, RunMode::Show, 2, 1024, 768, ""},
        // A rehearsal is windowed unless a display alone asks for fullscreen.
        {{"--rehearse"}, RunMode::Rehearse, 0, 1280, 720, "show/sync.tracks"},
        {{"--rehearse", "my.tracks"}, RunMode::Rehearse, 0, 1280, 720, "my.tracks"},
        {{"--rehearse", "--window", "640x360"}, RunMode::Rehearse, 0, 640, 360, "show/sync.tracks"},
        {{"--rehearse", "t.tracks", "--display", "1"}, RunMode::Rehearse, 1, 0, 0, "t.tracks"},
        {{"--display", "1", "--rehearse"}, RunMode::Rehearse, 1, 0, 0, "show/sync.tracks"},
    };
    for (const Accepted& c : cases) {
        ShowOptions options;
        std::string error;
        // Names the failing command line in any failure message of this iteration.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ASSERT_TRUE(Parse(c.args, &options, &error)) << error;
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(options.display, c.display);
        EXPECT_EQ(options.windowWidth, c.windowWidth);
        EXPECT_EQ(options.windowHeight, c.windowHeight);
        EXPECT_EQ(options.timeline, c.timeline);
    }
}

TEST(WindowOptions, RefusedWithAReason) {
    // Only failure and a non-empty reason are checked, not the wording. These cover well-formed
    // values that are still refused (8x8, display 64) and window or display options combined with
    // --still or --capture.
    const std::vector<std::vector<const char*>> cases = {
        {"--window"},
        {"--window", "800"},
        {"--window", "8x8"},
        {"--window", "-800x450"},
        {"--display", "-1"},
        {"--display", "one"},
        {"--display", "64"},
        {"--still", "1:00", "--out", "a.png", "--window", "800x450"},
        {"--capture", "a.mp4", "--display", "1"},
    };
    for (const auto& args : cases) {
        ShowOptions options;
        std::string error;
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_FALSE(Parse(args, &options, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
