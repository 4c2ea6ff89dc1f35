// The command line: the modes and their defaults, times, and a one-line
// reason for everything refused.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds an argv with the program name first, as main would receive it, so each case lists only
// its options.
bool Parse(std::vector<std::string> args, ShowOptions* options, std::string* error) {
    args.insert(args.begin(), "interlude");
    std::vector<const char*> argv;
    // The pointers stay valid because args is not changed again before the call returns.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return ParseShowOptions(int(argv.size()), argv.data(), options, error);
}

TEST(ShowTime, ReadsHoursMinutesAndSecondsOrPlainSeconds) {
    // Worked cases: '1:02.50' is 62 + 0.5 = 62.5 s; '23:59:42.50' is 82800 + 3540 + 42.5 = 86382.5
    // s; '1440:00' and '24:00:00' both reach exactly 86400 s, the largest time accepted.
    const struct {
        const char* text;
        double seconds;
    } kGood[] = {{"0", 0},
                 {"83.5", 83.5},
                 {"0:00", 0},
                 {"1:02.50", 62.5},
                 {"7:59.99", 479.99},
                 {"12:00", 720},
                 {"0:05", 5},
                 {"0.05", 0.05},
                 {"86400", 86400},
                 {"1440:00", 86400},
                 {"1:00:00", 3600},
                 {"0:07:58", 478},
                 {"23:59:42.50", 86382.5},  // the last 18 s of a day-long show
                 {"24:00:00", 86400}};
    for (const auto& c : kGood) {
        // Starts at -1 so a parse that returns true without writing the result fails the
        // comparison.
        double seconds = -1;
        EXPECT_TRUE(ParseShowTime(c.text, &seconds)) << c.text;
        EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
    }
    // Beyond a day a time is refused, before a frame number could overflow.
    for (const char* bad : {"",
                            ":",
                            "1:",
                            ":30",
                            "1:5",
                            "1:60",
                            "1:-5",
                            "-1",
                            "-0:01",
                            "1.2.3",
                            "abc",
                            "1e2",
                            " 1",
                            "1 ",
                            "inf",
                            "nan",
                            "1:2:03",
                            "1:02:3",
                            "1:60:00",
                            "1:00:60",
                            ":00:00",
                            "1::00",
                            "1.5:00:00",
                            "1:02:03:04",
                            "24:00:00.01",
                            "0x10",
                            "1:.5",
                            "1:+5",
                            "1.5:00",
                            ".5",
                            "86400.01",
                            "1440:00.01",
                            "99999999999999999999",
                            "99999999999999999999:00"}) {
        // The refused forms cover a single-digit or 60 minutes or seconds field after a colon,
        // empty fields, signs, exponents, hex, surrounding spaces, spelled-out inf and nan, a
        // fraction before the last field, four fields, and anything past 86400 s, even by 0.01.
        double seconds = -1;
        EXPECT_FALSE(ParseShowTime(bad, &seconds)) << "'" << bad << "'";
    }
}

TEST(ShowOptions, ReadTheModesWithTheirDefaults) {
    // With no arguments the mode is the plain show.
    ShowOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, &options, &error)) << error;
    EXPECT_EQ(options.mode, RunMode::Show);

    // options is not reset here, so only the mode is checked after --help.
    ASSERT_TRUE(Parse({"--help"}, &options, &error)) << error;
    EXPECT_EQ(options.mode, RunMode::Help);

    // Reset before each parse so nothing left from the previous case can pass for a default.
    options = {};
    ASSERT_TRUE(Parse({"--still", "1:02.50", "--out", "a.png"}, &options, &error)) << error;
    EXPECT_EQ(options.mode, RunMode::Still);
    EXPECT_DOUBLE_EQ(options.at, 62.5);
    EXPECT_EQ(options.out, "a.png");
    // Without --size, --fps or --samples a still takes 1920x1080 at 60 fps and samples -1.
    EXPECT_EQ(options.width, 1920);
    EXPECT_EQ(options.height, 1080);
    EXPECT_EQ(options.fps, 60);
    EXPECT_EQ(options.samples, -1);

    options = {};
    ASSERT_TRUE(Parse({"--capture", "v.mp4"}, &options, &error)) << error;
    EXPECT_EQ(options.mode, RunMode::Capture);
    EXPECT_EQ(options.out, "v.mp4");
    // Capture given only a file name starts at 0 s.
    EXPECT_EQ(options.from, 0.0);
    EXPECT_LT(options.to, 0.0);  // to the show's end

    // A file whose name begins with '-' is a file, not an option.
    options = {};
    // '-x.mkv' names no option, so it is taken as the file; a value that does name an option, such
    // as '-h' after --out, is refused in the test below. '1:00:00' reads as 3600 s.
    ASSERT_TRUE(Parse({"--capture", "-x.mkv", "--to", "1:00:00"}, &options, &error)) << error;
    EXPECT_EQ(options.out, "-x.mkv");
    EXPECT_EQ(options.to, 3600.0);

    options = {};
    // Every capture setting at once; --to 0:20 is 20 s, which comes after --from 10, so the pair
    // is accepted.
    ASSERT_TRUE(Parse({"--capture", "v.mkv", "--size", "640x360", "--fps", "30", "--samples", "0",
                       "--from", "10", "--to", "0:20"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_EQ(options.fps, 30);
    EXPECT_EQ(options.samples, 0);
    EXPECT_EQ(options.from, 10.0);
    EXPECT_EQ(options.to, 20.0);
}

// Break lengths are seconds, and --until and --start-at become seconds after midnight: '21:30' is
// 21 * 3600 + 30 * 60 = 77400 and '23:55' is 86100; an absent option reads -1. --for takes m:ss
// with minutes past 59, so '90:00' is 5400, or h:mm:ss, so '2:05:09' is 7509.
TEST(ShowOptions, ReadABreakForEveryModeThatShowsIt) {
    const struct {
        std::vector<std::string> args;
        RunMode mode;
        int breakFor, breakUntil, startAt;
    } kCases[] = {
        {{"--for", "12:37"}, RunMode::Show, 757, -1, -1},
        {{"--for", "0:01"}, RunMode::Show, 1, -1, -1},  // the plan refuses it, saying why
        {{"--for", "90:00", "--window", "640x360"}, RunMode::Show, 5400, -1, -1},
        {{"--for", "2:05:09", "--plan"}, RunMode::Plan, 7509, -1, -1},
        {{"--for", "24:00:00", "--plan"}, RunMode::Plan, 86400, -1, -1},
        {{"--until", "21:30"}, RunMode::Show, -1, 77400, -1},
        {{"--until", "7:05:30", "--rehearse"}, RunMode::Rehearse, -1, 25530, -1},
        {{"--until", "00:10", "--start-at", "23:55", "--capture", "v.mp4"},
         RunMode::Capture,
         -1,
         600,
         86100},
        {{"--still", "9:00", "--out", "a.png", "--until", "23:59:59", "--start-at", "0:00:00"},
         RunMode::Still,
         -1,
         86399,
         0},
        // The command file's "until" reads the capture's own time of day.
        {{"--for", "6:00", "--control-script", "cues.txt", "--capture", "v.mp4", "--start-at",
          "21:00"},
         RunMode::Capture,
         360,
         -1,
         75600},
    };
    for (const auto& c : kCases) {
        ShowOptions options;
        std::string error;
        // Every case has at least two arguments, so c.args[1] in the messages is always in range.
        ASSERT_TRUE(Parse(c.args, &options, &error))
            << c.args[0] << " " << c.args[1] << ": " << error;
        EXPECT_EQ(options.mode, c.mode) << c.args[1];
        EXPECT_EQ(options.breakFor, c.breakFor) << c.args[1];
        EXPECT_EQ(options.breakUntil, c.breakUntil) << c.args[1];
        EXPECT_EQ(options.startAt, c.startAt) << c.args[1];
        // Only the case naming --control-script expects its file name; every other case expects an
        // empty string.
        const bool script =
            std::find(c.args.begin(), c.args.end(), "--control-script") != c.args.end();
        EXPECT_EQ(options.controlScript, script ? "cues.txt" : "") << c.args[1];
    }
}

TEST(ShowOptions, RefuseWhatTheyCannotDoWithOneLine) {
    // Each refusal gives one exact line, compared whole, so rewording a message in the parser
    // breaks these cases. Time rules differ by option: --still, --from and --to take seconds or
    // colon times up to a day; --for refuses plain seconds like '12' and accepts 0:01 to 24 hours;
    // --until wants a time of day with two-digit fields, so '24:00' and '21:30:5' fail. --start-at
    // has two messages: one without --until or --control-script, one without --still, --capture or
    // --plan.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } kCases[] = {
        {{"--still", "abc", "--out", "a.png"},
         "--still: 'abc' is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a day)"},
        {{"--still", "-1", "--out", "a.png"},
         "--still: '-1' is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a day)"},
        {{"--still", "1:60", "--out", "a.png"},
         "--still: '1:60' is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a day)"},
        {{"--still", "99999999999999999999", "--out", "a.png"},
         "--still: '99999999999999999999' is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a "
         "day)"},
        {{"--still"}, "--still needs a value"},
        {{"--still", "1"}, "--still needs --out FILE.png"},
        {{"--still", "1", "--out", "a.png", "--size", "1920"},
         "--size: '1920' is not WxH, each 16 to 16384"},
        {{"--still", "1", "--out", "a.png", "--size", "0x0"},
         "--size: '0x0' is not WxH, each 16 to 16384"},
        {{"--still", "1", "--out", "a.png", "--size", "20000x100"},
         "--size: '20000x100' is not WxH, each 16 to 16384"},
        {{"--still", "1", "--out", "a.png", "--size", "-64x36"},
         "--size: '-64x36' is not WxH, each 16 to 16384"},
        {{"--capture", "v.mp4", "--fps", "0"}, "--fps: '0' is not a whole number from 1 to 240"},
        {{"--capture", "v.mp4", "--fps", "241"},
         "--fps: '241' is not a whole number from 1 to 240"},
        {{"--capture", "v.mp4", "--fps", "29.97"},
         "--fps: '29.97' is not a whole number from 1 to 240"},
        {{"--capture", "v.mp4", "--samples", "64"},
         "--samples: '64' is not a whole number from 0 to 32"},
        {{"--capture", "v.mp4", "--from", "0:10", "--to", "5"}, "--to must come after --from"},
        {{"--capture", "v.mp4", "--from", "x"},
         "--from: 'x' is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a day)"},
        {{"--capture", "v.mp4", "--from", "99999999999999999999"},
         "--from: '99999999999999999999' is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a "
         "day)"},
        {{"--capture", "v.mp4", "--to", "99999999999999999999"},
         "--to: '99999999999999999999' is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a "
         "day)"},
        {{"--capture"}, "--capture needs a value"},
        // A value left out, not a file named like the next option.
        {{"--capture", "--still", "1", "--out", "a.png"},
         "--capture needs a value, not the option --still"},
        {{"--still", "--out", "a.png"}, "--still needs a value, not the option --out"},
        {{"--still", "1", "--out", "-h"}, "--out needs a value, not the option -h"},
        {{"--capture", "v.mp4", "--to", "--from", "1"},
         "--to needs a value, not the option --from"},
        {{"--out", "a.png"}, "--out goes with --still"},
        {{"--size", "640x360"}, "--size goes with --still or --capture"},
        {{"--from", "1"}, "--from goes with --capture"},
        {{"--still", "1", "--out", "a.png", "--to", "5"}, "--to goes with --capture"},
        {{"--fps", "30"}, "--fps goes with --still or --capture"},
        {{"--capture", "v.mp4", "--out", "w.mp4"}, "--out goes with --still"},
        {{"--still", "1", "--out", "a.png", "--capture", "v.mp4"},
         "--still and --capture cannot go together"},
        {{"--for", "12:37", "--until", "21:30"}, "--for and --until cannot go together"},
        {{"--for", "12"}, "--for: '12' is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours"},
        // The clock would read 00:00 all show, fitted or not.
        {{"--for", "0:00"},
         "--for: '0:00' is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours"},
        {{"--for", "0:00:00", "--plan"},
         "--for: '0:00:00' is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours"},
        {{"--for", "1:60"},
         "--for: '1:60' is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours"},
        {{"--for", "24:00:01"},
         "--for: '24:00:01' is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours"},
        {{"--for", "1441:00"},
         "--for: '1441:00' is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours"},
        {{"--for", "1:2:03"},
         "--for: '1:2:03' is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours"},
        {{"--until", "24:00"},
         "--until: '24:00' is not a time of day (hh:mm or hh:mm:ss, 00:00 to 23:59:59)"},
        {{"--until", "21:30:5"},
         "--until: '21:30:5' is not a time of day (hh:mm or hh:mm:ss, 00:00 to 23:59:59)"},
        {{"--until", "123:00"},
         "--until: '123:00' is not a time of day (hh:mm or hh:mm:ss, 00:00 to 23:59:59)"},
        {{"--until", "9pm"},
         "--until: '9pm' is not a time of day (hh:mm or hh:mm:ss, 00:00 to 23:59:59)"},
        {{"--plan"}, "--plan needs --for M:SS|H:MM:SS or --until HH:MM[:SS]"},
        {{"--plan", "--for", "5:00", "--start-at", "23:55"},
         "--start-at goes with --until or --control-script"},
        {{"--control-script", "cues.txt"},
         "--control-script needs --for M:SS|H:MM:SS or --until HH:MM[:SS]"},
        {{"--rehearse", "--control-script", "cues.txt"},
         "--control-script needs --for M:SS|H:MM:SS or --until HH:MM[:SS]"},
        {{"--until", "21:30", "--start-at", "21:00"},
         "--start-at goes with --still, --capture or --plan"},
        {{"--plan", "--for", "5:00", "--window", "640x360"},
         "--window goes with the show or --rehearse"},
        {{"--fullscreen"}, "unknown option '--fullscreen'"},
        {{"still"}, "unknown option 'still'"},
    };
    for (const auto& c : kCases) {
        ShowOptions options;
        std::string error;
        std::string args;
        // Joined only to label failures; each argument is followed by a space.
        for (const std::string& arg : c.args) args += arg + " ";
        // Both the false return and the error text are checked, so a refusal with a different
        // message still fails.
        EXPECT_FALSE(Parse(c.args, &options, &error)) << args;
        EXPECT_EQ(error, c.error) << args;
    }
}

}  // namespace
