// The executable's command line as the crew meets it: --help, and a clear
// message with a non-zero exit code for what it cannot do, before any
// window opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome Interlude(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
    std::vector<std::string> argv = {INTERLUDE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess show;
    if (!show.Start(argv, options)) return {-1, "", ""};
    const std::optional<int> code = show.WaitExit(std::chrono::seconds(30));
    return {code ? *code : -1, show.Stdout(), show.Stderr()};
}

// Without a display: nothing here may need one.
ProcessOptions NoDisplay() {
    ProcessOptions options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.setEnv = {"SDL_AUDIODRIVER=dummy"};
    return options;
}

TEST(ShowCommand, HelpListsEveryModeOnStandardOutput) {
    const Outcome run = Interlude({"--help"}, NoDisplay());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    for (const char* mode :
         {"usage: interlude ", "--still TIME --out FILE.png", "--capture FILE", "--size WxH",
          "--fps N", "--samples N", "--from TIME", "--to TIME", "--help", "--control-script FILE",
          "Ctrl+Up or Ctrl++", "Ctrl+Shift+E twice"}) {
        EXPECT_NE(run.out.find(mode), std::string::npos) << mode << " in\n" << run.out;
    }
}

TEST(ShowCommand, VersionPrintsWhatTheFileVersionSays) {
    std::ifstream file(std::string(INTERLUDE_SOURCE_DIR) + "/VERSION");
    std::string version;
    std::getline(file, version);
    ASSERT_FALSE(version.empty());
    const Outcome run = Interlude({"--version"}, NoDisplay());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "interlude " + version + "\n");
    EXPECT_EQ(run.err, "");
}

// A command line that asks for nothing we do: its reason on the first line,
// then the usage, and exit code 2.
TEST(ShowCommand, ABadCommandLineSaysWhyAndExitsWithTwo) {
    const struct {
        std::vector<std::string> args;
        const char* firstLine;
    } kCases[] = {
        {{"--still", "7:75", "--out", "a.png"},
         "interlude: --still: '7:75' is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a "
         "day)"},
        {{"--capture", "v.mp4", "--from", "99999999999999999999"},
         "interlude: --from: '99999999999999999999' is not a time (h:mm:ss.hh, m:ss.hh or "
         "seconds, at most a day)"},
        {{"--still", "1", "--out", "a.png", "--size", "big"},
         "interlude: --size: 'big' is not WxH, each 16 to 16384"},
        {{"--capture", "v.mp4", "--fps", "1000"},
         "interlude: --fps: '1000' is not a whole number from 1 to 240"},
        {{"--bogus"}, "interlude: unknown option '--bogus'"},
        {{"--capture", "--still", "1", "--out", "a.png"},
         "interlude: --capture needs a value, not the option --still"},
        {{"--for", "12:37", "--until", "21:30"}, "interlude: --for and --until cannot go together"},
        {{"--until", "21:3O"},
         "interlude: --until: '21:3O' is not a time of day (hh:mm or hh:mm:ss, 00:00 to "
         "23:59:59)"},
        {{"--for", "24:00:01"},
         "interlude: --for: '24:00:01' is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours"},
    };
    for (const auto& c : kCases) {
        const Outcome run = Interlude(c.args, NoDisplay());
        EXPECT_EQ(run.code, 2) << c.firstLine;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
        EXPECT_NE(run.err.find("usage: interlude"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Fitted to the show's own timeline (from the repository's res/): a break
// too short is refused before any window with the shortest that works, and
// --plan answers without one.
TEST(ShowCommand, ABreakTooShortIsRefusedAndAPlanIsPrintedWithoutAWindow) {
    ProcessOptions options = NoDisplay();
    options.workingDirectory = INTERLUDE_SOURCE_DIR;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--for", "1:15"},
          std::vector<std::string>{"--until", "00:01", "--start-at", "23:59:59", "--plan"},
          std::vector<std::string>{"--rehearse", "--for", "0:30"}}) {
        const Outcome run = Interlude(args, options);
        EXPECT_EQ(run.code, 2) << args[1];
        EXPECT_NE(run.err.find("is too short for the opening, the announcement and the ending: "
                               "the shortest break that works is 1:16.00\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    const Outcome plan = Interlude({"--for", "1:16", "--plan"}, options);
    EXPECT_EQ(plan.code, 0) << plan.err;
    EXPECT_EQ(plan.err, "");
    EXPECT_EQ(plan.out.rfind("a break of 1:16.00: 1 pass of the loop section 0:48.00-7:12.00", 0),
              0u)
        << plan.out;
}

class ShowCommandFolder : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.ok()); }
    TemporaryFolder folder_{"interlude-command"};
};

// A file that cannot be written is found before anything is rendered; the
// file is left as it was.
TEST_F(ShowCommandFolder, AnOutputThatCannotBeWrittenSaysSoAndExitsWithOne) {
    const std::string inMissingFolder = folder_ / "no/such/still.png";
    const std::string aFolder = folder_.path();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--still", "1", "--out", inMissingFolder},
          std::vector<std::string>{"--still", "1", "--out", aFolder},
          std::vector<std::string>{"--capture", inMissingFolder + ".mp4"}}) {
        const Outcome run = Interlude(args, NoDisplay());
        EXPECT_EQ(run.code, 1) << args[1];
        EXPECT_EQ(run.err.rfind("interlude: " + args.back() + ": cannot be written (", 0), 0u)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(fs::exists(folder_ / "no"));
}

// A FIFO or a link to a file not yet there is a fine output: the check
// neither waits for a reader nor makes or replaces anything. (Without a
// display the run then ends at once.)
TEST_F(ShowCommandFolder, CheckingAnOutputNeitherWaitsNorChangesIt) {
    const fs::path fifo = folder_ / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const fs::path link = folder_ / "link.png";
    fs::create_symlink(folder_ / "target.png", link);
    for (const fs::path& out : {fifo, link}) {
        const Outcome run = Interlude({"--still", "1", "--out", out}, NoDisplay());
        EXPECT_EQ(run.code, 1) << out;
        EXPECT_EQ(run.err.find("cannot be written"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(folder_ / "target.png"));
}

TEST_F(ShowCommandFolder, ACaptureWithoutFfmpegSaysSoAndExitsWithOne) {
    ProcessOptions options = NoDisplay();
    options.setEnv.push_back("PATH=" + (folder_ / "bin"));
    const std::string video = folder_ / "show.mp4";
    const Outcome run = Interlude({"--capture", video}, options);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err,
              "interlude: --capture needs ffmpeg, which is not installed (Debian package "
              "ffmpeg)\n");
    // Nothing is left where the video would have gone.
    EXPECT_FALSE(fs::exists(video));
}

}  // namespace
