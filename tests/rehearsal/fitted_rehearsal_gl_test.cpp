// A rehearsal of a show fitted to a break, driven as rehearsal_gl_test
// drives one, on eight minutes of a music tone: a seek keeps the jumps still
// to come from its new place, and the clock follows the music through them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/countdown.h"
#include "director/break_fit.h"
#include "director/crew_commands.h"
#include "director/director.h"
#include "platform/audio/audio.h"
#include "render/fish_school.h"
#include "shell/rehearsal.h"
#include "support/key_events.h"
#include "support/show_gl.h"
#include "support/sound_fixtures.h"
#include "support/temporary_folder.h"
#include "timeline/show_sound.h"
#include "timeline/show_tracks.h"

namespace {

// The clock starts at row 40 (00:00 at 7:02); the loop section runs from
// 0:04 to 7:00 with a voice line at 0:06; the show ends at 7:05.
const char kTimeline[] =
    "interlude-tracks 2\n"
    "base sync\n"
    "loop 80 8400\n"
    "track control1\n"
    "    0      1     hold\n"
    "    40     2     hold\n"
    "    41     15    hold\n"
    "    8440   5     hold\n"
    "track control2\n"
    "    0      0     hold\n"
    "    120    100   hold\n"
    "    130    0     hold\n"
    "    160    105   hold\n"
    "    164    0     hold\n"
    "    8500   107   hold\n";

// Fitted to 14:04: two whole passes, then a third cut after 0:10 of music.
constexpr int kBreakSeconds = 14 * 60 + 4;
constexpr double kLoopIn = 4.0, kLoopOut = 420.0, kCut = 10.0;

class FittedRehearsal : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = std::filesystem::current_path();
        ASSERT_TRUE(folder_.ok());
        std::filesystem::create_directory(folder_ / "res");
        std::filesystem::create_symlink(FixturePath("music_8min.ogg"),
                                        folder_ / "res/bandesonore.ogg");
        std::filesystem::current_path(folder_.path());
        std::ofstream("sync.tracks") << kTimeline;
        window_ = std::make_unique<ShowGlWindow>(320, 180);
        ASSERT_TRUE(window_->ok());
        theApp.window = window_->gl().window();

        BreakRequest request;
        request.forSeconds = kBreakSeconds;
        request.showClock = FittedShowSecondsOfMusic;
        request.setup = ReadShowBreak("sync.tracks");
        ASSERT_TRUE(request.setup.timeline) << request.setup.whyNot;
        FitShowToBreak(request);

        SetSoundOutput(SoundOutput::Offline);
        ASSERT_TRUE(OpenAudio());
        ASSERT_NE(musicStream, 0u);
        rehearsal_ = std::make_unique<Rehearsal>();
        rehearsal_->Install();
        ASSERT_TRUE(rehearsal_->Open("sync.tracks"));
        OpenShowTracks();
        StartFittedShow();
        StartMusic();
        rehearsal_->Begin();
    }

    void TearDown() override {
        rehearsal_.reset();
        ForgetBreakCommands();
        ForgetBreak();
        CloseShowTracks();
        platform::CloseAudioOutput();
        SetSoundOutput(SoundOutput::Device);
        ResetFishSchools();
        window_.reset();
        theApp.window = nullptr;
        std::filesystem::current_path(before_);
    }

    static void Advance(double seconds) {
        std::vector<int16_t> heard(
            2 * static_cast<size_t>(std::lround(seconds * platform::kOutputRate)));
        platform::MixOffline(heard.data(), static_cast<int>(heard.size() / 2));
    }

    std::filesystem::path before_;
    TemporaryFolder folder_{"interlude-fitted"};
    std::unique_ptr<ShowGlWindow> window_;
    std::unique_ptr<Rehearsal> rehearsal_;
};

TEST_F(FittedRehearsal, ASeekKeepsTheJumpsToComeAndTheClockFollowsTheMusic) {
    const BreakPlan* plan = FittedPlan();
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->wholePasses, 2);
    const double section = kLoopOut - kLoopIn;

    // Near the end of the first pass: the music goes back to the loop in.
    rehearsal_->SeekTo(kLoopOut - 1.0);
    Advance(2.0);
    EXPECT_NEAR(MusicSeconds(), kLoopIn + 1.0, 0.01);
    EXPECT_EQ(MusicJumpsTaken(), 1u);
    EXPECT_NEAR(BreakSecondsLeft(), kBreakSeconds - (kLoopOut + 1.0), 0.01);

    // A seek within the section stays in the pass it was in (the second);
    // before the loop in is the opening, after the loop out the ending.
    // The status line names the stretch playing as the plan does, and the
    // plan's cut.
    const std::string planned = FormatBreakPlan(*plan);
    const std::string cut = "pass 3, cut: 0:10.00-7:00.00 left out (6:50.00)";
    ASSERT_NE(planned.find("  " + cut + "\n"), std::string::npos) << planned;
    auto status = [&] {
        const std::vector<StatusLine> lines = rehearsal_->Lines();
        return lines.size() >= 3 ? lines[2].text : std::string();
    };
    const std::string through =
        " 3 passes through 0:04.00-7:00.00; " + cut + "  timeline 00:00 at 14:04.00  left ";
    const struct {
        double to;
        size_t taken;
        double showSeconds;
        const char* stretch;
    } kSeeks[] = {
        {180.0, 1, 180.0 + section, "pass 2 of"},
        {kLoopIn - 2.0, 0, kLoopIn - 2.0, "the opening, then"},  // before the loop in: pass 1
        {kLoopOut + 1.0, 3, kLoopOut + 1.0 + 2 * section - (kLoopOut - kCut), "the ending, after"},
    };
    for (const auto& seek : kSeeks) {
        SCOPED_TRACE("a seek to " + std::to_string(seek.to));
        rehearsal_->SeekTo(seek.to);
        Advance(0.05);
        EXPECT_EQ(MusicJumpsTaken(), seek.taken);
        EXPECT_NEAR(FittedShowSecondsOfMusic(), seek.showSeconds + 0.05, 0.01);
        EXPECT_NEAR(BreakSecondsLeft(), kBreakSeconds - seek.showSeconds - 0.05, 0.01);
        EXPECT_EQ(status().rfind(std::string("break 14:04.00  ") + seek.stretch + through, 0), 0u)
            << status();
    }

    // From the ending back past the cut: the second pass, which goes back
    // to the loop in for the third.
    rehearsal_->SeekTo(kLoopOut - 0.5);
    Advance(1.0);
    EXPECT_EQ(MusicJumpsTaken(), 2u);
    EXPECT_NEAR(MusicSeconds(), kLoopIn + 0.5, 0.01);
    EXPECT_EQ(status().rfind("break 14:04.00  pass 3 of" + through, 0), 0u) << status();
}

// The beam PC's keys in a rehearsal: each needs Ctrl, and the end two
// presses of Ctrl+Shift+E; each command fits the break again from where
// the music is, and the status line shows the new plan and what was done.
TEST_F(FittedRehearsal, TheCrewsKeysFitTheBreakAgainAndTheStatusLineSaysSo) {
    using platform::Key;
    Advance(60.0);
    rehearsal_->Frame(RenderFrame);
    auto press = [&](const platform::WindowEvent& event) {
        rehearsal_->HandleEvent(event);
        rehearsal_->Frame(RenderFrame);
    };
    auto breakSeconds = [] { return FittedPlan() ? FittedPlan()->breakSeconds : -1.0; };
    auto zeroMeetsTheEnd = [&] {
        const BreakPlan* plan = FittedPlan();
        const double end = FittedShowSecondsOfMusic() + BreakSecondsLeft();
        return plan && std::abs(plan->zeroShowRow - end * ROWS_PER_SECOND) <= 20.0;
    };

    // Without Ctrl, or with a key of none, nothing.
    for (const platform::WindowEvent& event :
         {KeyPress(Key::Up, false), KeyPress(Key::Plus, false), KeyPress(Key::E, false, true),
          KeyPress(Key::Other, true)}) {
        rehearsal_->HandleEvent(event);
    }
    rehearsal_->Frame(RenderFrame);
    EXPECT_EQ(breakSeconds(), kBreakSeconds);
    EXPECT_EQ(LastBreakCommandSaid(), "");

    press(KeyPress(Key::Up, true));
    EXPECT_EQ(breakSeconds(), kBreakSeconds + 60);
    EXPECT_NEAR(BreakSecondsLeft(), kBreakSeconds + 60 - 60.0, 0.05);
    EXPECT_TRUE(zeroMeetsTheEnd());
    std::vector<StatusLine> lines = rehearsal_->Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2].text.rfind("break 15:04.00  pass 1 of 3 ", 0), 0u) << lines[2].text;
    EXPECT_EQ(lines[3].text.rfind("add 1:00 (Ctrl+Up): the break ends at ", 0), 0u)
        << lines[3].text;

    // A key held down: a minute less each time it sends.
    press(KeyPress(Key::Down, true));
    press(KeyPress(Key::Minus, true, false, true));
    EXPECT_EQ(breakSeconds(), kBreakSeconds - 60);
    EXPECT_TRUE(zeroMeetsTheEnd());

    // Hold: the time left stands while the music plays on; held down, the
    // key does not release it.
    press(KeyPress(Key::H, true));
    press(KeyPress(Key::H, true, false, true));
    const double held = BreakSecondsLeft();
    Advance(5.0);
    rehearsal_->Frame(RenderFrame);
    EXPECT_EQ(BreakSecondsLeft(), held);
    lines = rehearsal_->Lines();
    EXPECT_EQ(lines[2].text.rfind("break held at ", 0), 0u) << lines[2].text;
    press(KeyPress(Key::H, true));
    EXPECT_EQ(LastBreakCommandSaid().rfind("release (Ctrl+H): released after 0:05 held", 0), 0u)
        << LastBreakCommandSaid();
    EXPECT_NEAR(breakSeconds(), kBreakSeconds - 60 + 5, 0.05);

    // The end: one press says what a second would do; a second ends the
    // break as soon as the music allows, on the next bar line from here.
    const double before = breakSeconds();
    press(KeyPress(Key::E, true, true));
    EXPECT_EQ(breakSeconds(), before);
    press(KeyPress(Key::E, true, true));
    EXPECT_EQ(LastBreakCommandSaid().rfind("end (Ctrl+Shift+E twice): the break ends as soon as "
                                           "the music allows",
                                           0),
              0u)
        << LastBreakCommandSaid();
    // The loop out's bar from the next bar line, and 2 s to the clock's 00:00.
    EXPECT_GT(BreakSecondsLeft(), 2.0);
    EXPECT_LE(BreakSecondsLeft(), 2.0 + 2.0 + 0.5);
    EXPECT_TRUE(zeroMeetsTheEnd());
}

// A loop section edited in the source is fitted again when it is saved:
// the same break, the new section.
TEST_F(FittedRehearsal, ASavedLoopSectionIsFittedAgain) {
    std::string edited = kTimeline;
    edited.replace(edited.find("loop 80 8400"), 12, "loop 80 4400");
    std::ofstream("sync.tracks", std::ios::trunc) << edited;
    rehearsal_->Frame(RenderFrame);
    const BreakPlan* plan = FittedPlan();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->timeline.loopOutRow, 4400);
    EXPECT_EQ(plan->breakSeconds, kBreakSeconds);
    EXPECT_EQ(plan->zeroShowRow, kBreakSeconds * 20);

    // Without a section it plays as written; the clock still counts.
    edited.replace(edited.find("loop 80 4400\n"), 13, "");
    std::ofstream("sync.tracks", std::ios::trunc) << edited;
    rehearsal_->Frame(RenderFrame);
    EXPECT_EQ(FittedPlan(), nullptr);
    EXPECT_TRUE(BreakClockShown());

    // A section saved again is fitted again, and that is said once.
    testing::internal::CaptureStderr();
    std::ofstream("sync.tracks", std::ios::trunc) << kTimeline;
    rehearsal_->Frame(RenderFrame);
    std::ofstream("sync.tracks", std::ios::trunc) << kTimeline << "# saved again\n";
    rehearsal_->Frame(RenderFrame);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(FittedPlan(), nullptr);
    const std::string fitted =
        "interlude: the show is fitted to the break now: a break of 14:04.00: 3 passes of the loop "
        "section 0:04.00-7:00.00; the timeline's 00:00 at 14:04.00, the show ends at 14:07.00\n";
    const size_t at = said.find(fitted);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(fitted, at + 1), std::string::npos) << said;
}

}  // namespace
