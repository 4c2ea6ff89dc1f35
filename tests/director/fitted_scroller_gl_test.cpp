// The scroller of a show fitted to a break, run in this process as a
// capture runs it (frame n at n / fps seconds of show, its sound mixed
// offline at the same pace): the message's place, as the director drew it,
// moves on at the plain show's speed through every jump of the music, and
// stands still where the plan puts the timeline's 00:00. A 0:08 loop section
// repeats four times and a half, so the jumps come within 40 s.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "director/break_fit.h"
#include "director/director.h"
#include "platform/audio/audio.h"
#include "render/fish_school.h"
#include "render/show_texts.h"
#include "support/show_gl.h"
#include "support/sound_fixtures.h"
#include "timeline/show_sound.h"
#include "timeline/show_tracks.h"

namespace {

namespace fs = std::filesystem;

// The announcement, the clock from row 40 (00:00 at row 8440), a loop
// section from 0:04 to 0:12, the closing word at 00:00 and the end three
// seconds after; the scroller's track as the show's: in from the right as
// the clock starts, 963.2 em in its seven minutes.
const char kTimeline[] =
    "interlude-tracks 2\n"
    "base sync\n"
    "loop 80 240\n"
    "track control1\n"
    "    0      1     hold\n"
    "    40     2     hold\n"
    "    41     15    hold\n"
    "    8440   5     hold\n"
    "track control2\n"
    "    0      0     hold\n"
    "    8500   107   hold\n"
    "track fish.z\n"
    "    0      40    hold\n"
    "    40     6.2   linear\n"
    "    8440   -957  hold\n";
constexpr double kEmPerSecond = 963.2 / 420.0;
// 7:30: the section's 36 s are four passes and a cut one of 4 s.
constexpr int kBreakSeconds = 7 * 60 + 30;
constexpr int kFps = 4;

int frame = 0;
double FrameClock() {
    return double(frame) / kFps;
}

class FittedScroller : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/interlude-scroller-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        before_ = fs::current_path();
        fs::create_directory(folder_ / "res");
        fs::create_symlink(FixturePath("music_8min.ogg"), folder_ / "res" / "bandesonore.ogg");
        std::ofstream(folder_ / "res" / "scroller.txt")
            << "Welcome to Z\xC3\xBCrich Demoparty \xE2\x80\x94 next: the 4k intro compo at 21:30";
        fs::current_path(folder_);
        std::ofstream("sync.tracks") << kTimeline;
        window_ = std::make_unique<ShowGlWindow>(64, 36);
        ASSERT_TRUE(window_->ok());

        std::vector<std::string> errors;
        const CompiledShowTracks compiled = CompileShowTracks("sync.tracks", &errors);
        ASSERT_NE(compiled.set, nullptr) << (errors.empty() ? "" : errors[0]);
        PrepareShowTracks(compiled);
        BreakRequest request;
        request.forSeconds = kBreakSeconds;
        request.showClock = FrameClock;
        request.setup = ReadShowBreak("sync.tracks");
        ASSERT_TRUE(request.setup.timeline) << request.setup.whyNot;
        FitShowToBreak(request);
        SetSoundOutput(SoundOutput::Offline);
        frame = 0;
        TexturesLoaded.store(1);
        InitDemo();
    }

    void TearDown() override {
        ForgetBreak();
        TellBreakInShowTexts(std::nullopt);
        LoadShowTexts("none");
        CloseShowTracks();
        platform::CloseAudioOutput();
        SetSoundOutput(SoundOutput::Device);
        ResetFishSchools();
        TexturesLoaded.store(0);
        window_.reset();
        fs::current_path(before_);
        fs::remove_all(folder_);
    }

    fs::path folder_, before_;
    std::unique_ptr<ShowGlWindow> window_;
};

TEST_F(FittedScroller, ReadsOnAtTheShowsSpeedThroughEveryJumpAndStopsAtTheTimelinesZero) {
    const BreakPlan* plan = FittedPlan();
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->wholePasses, 4);
    ASSERT_TRUE(plan->cutPass);
    const double zero = double(plan->zeroShowRow) / ROWS_PER_SECOND;

    std::vector<int16_t> sound(2 * platform::kOutputRate / kFps);
    double last = 0;
    size_t jumpsSeen = 0;
    for (frame = 0; frame / kFps < kBreakSeconds + 2; ++frame) {
        const size_t jumpsBefore = MusicJumpsTaken();
        ASSERT_EQ(RenderFrame(), FrameResult::Drawn) << "frame " << frame;
        const double x = LastFrameReading().scrollX;
        const double t = FrameClock();
        SCOPED_TRACE("at " + std::to_string(t) + " s of show, " +
                     std::to_string(MusicJumpsTaken()) + " jumps taken");
        if (t < 2.0) {
            EXPECT_EQ(x, 40.0) << "out of sight on the right until the clock starts";
        } else if (t > 2.0 && t <= zero) {
            // One frame's worth on, whatever the music did (to the track's
            // float precision).
            EXPECT_NEAR(last - x, kEmPerSecond / kFps, 1e-4);
        } else if (t > zero) {
            EXPECT_EQ(x, last) << "standing still from the timeline's 00:00";
        }
        last = x;
        platform::MixOffline(sound.data(), platform::kOutputRate / kFps);
        if (MusicJumpsTaken() != jumpsBefore) ++jumpsSeen;
    }
    EXPECT_EQ(jumpsSeen, 5u) << "four back to the loop in, one from the cut pass";
    // Where it stands: the room of the whole fitted break, 7:28 of scrolling.
    EXPECT_NEAR(last, 6.2 - kEmPerSecond * (zero - 2.0), 1e-3);
    EXPECT_GT(ScrollMessageLayout().copies, 10);
}

}  // namespace
