// Frames that lie rows apart on the music's clock, as in a capture at a few
// frames a second or on a machine too slow for the picture: an event held
// for less than that lies between two frames, and the frame after it acts
// on it all the same, once, in row order and before its own. Heard on the
// offline mixer, in a show fitted to a break too, and live on a sound
// device with the frames a third of a second apart.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "app/countdown.h"
#include "director/break_fit.h"
#include "director/director.h"
#include "director/show_rules.h"
#include "platform/audio/audio.h"
#include "render/fish_school.h"
#include "show_tracks_text.h"
#include "support/gl_call_log.h"
#include "support/show_gl.h"
#include "support/sound_fixtures.h"
#include "timeline/show_sound.h"

namespace {

constexpr int kRate = platform::kOutputRate;
constexpr int kRowsPerSecond = 20;

// The voice lines by their place in kShowSounds.
constexpr int kInquisition = 4, kDoneOnC64 = 5, kC64 = 7, kPantsOff = 9;

// Tracks with the scene held from row 0 and control2's keys as given, each
// held to the next.
std::string Tracks(int scene, const std::vector<std::pair<int, double>>& control2) {
    std::string text = "interlude-tracks 1\nbase sync\ntrack control1\n    0 " +
                       std::to_string(scene) + " hold\ntrack control2\n";
    for (const auto& [row, value] : control2) {
        char key[64];
        std::snprintf(key, sizeof key, "    %d %g hold\n", row, value);
        text += key;
    }
    // A camera that looks into the aquarium.
    text +=
        "track track1\n    0 -80 hold\ntrack track5\n    0 -20 hold\ntrack track6\n    0 -48 "
        "hold\n";
    return text;
}

bool Audible(const std::vector<double>& sound, double hz) {
    return ToneAmplitude(sound, kRate, hz) > 1000.0;
}

class FramesApart : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.ok()) << window_.error();
        SetSoundOutput(SoundOutput::Offline);
        ASSERT_TRUE(OpenAudio());
        OpenTones();
    }
    void TearDown() override {
        ForgetBreak();
        platform::CloseAudioOutput();
        // A music clock that has not started, as the frames of the other
        // tests of this process read it.
        SetSoundOutput(SoundOutput::Offline);
        OpenAudio();
        platform::CloseAudioOutput();
        SetSoundOutput(SoundOutput::Device);
        for (const ShowSound& sound : kShowSounds) *sound.handle = 0;
        ResetFishSchools();
        CountdownRunning = false;
        CountdownMinutes = 7;
        CountdownSeconds = 0;
    }

    // The test tones in place of the show's sounds.
    static void OpenTones() {
        for (int i = 0; i < kShowSoundCount; ++i) {
            const std::string tone = FixturePath(ShowToneFixture(i));
            *kShowSounds[i].handle = platform::CreateStreamFromFile(tone.c_str());
            ASSERT_NE(*kShowSounds[i].handle, 0u) << tone;
        }
    }

    // The show's start: its tracks, the run at row 0, the music.
    void Start(const std::string& tracks) {
        tracks_ = std::make_unique<trackc::ShowTracksFromText>(tracks);
        ASSERT_TRUE(tracks_->ok()) << tracks;
        RestoreRunStateAt(0.0);
        StartMusic();
    }

    // What a frame did and what was heard after it.
    struct Heard {
        FrameResult result;
        double row;
        std::vector<GlCall> calls;
        bool music;
        std::vector<double> early;  // the first 0.1 s after the frame, for the voices
        bool Voice(int index) const { return Audible(early, VoiceToneHz(index)); }
    };

    // A frame at the music's place, then `rows` of sound mixed.
    static Heard FrameThenMix(int rows) {
        Heard heard;
        OpenGlCallLog();
        heard.result = RenderFrame();
        heard.calls = CloseGlCallLog();
        heard.row = LastFrameReading().row;
        StereoFrames sound(2 * static_cast<size_t>(rows) * kRate / kRowsPerSecond);
        platform::MixOffline(sound.data(), static_cast<int>(sound.size() / 2));
        // From 20 ms on: the volume glides for 5 ms.
        const size_t skip = kRate / 50;
        heard.music = Audible(Channel(sound, 0, skip, sound.size() / 2 - skip), kMusicToneHz);
        heard.early = Channel(sound, 0, skip, kRate / 10);
        return heard;
    }

    // The brightness the set was lit with: NaN when it was not drawn.
    static float SetBrightness(const std::vector<GlCall>& calls) {
        for (const GlCall& call : calls)
            if (call.kind == GlCall::Draw && call.lighting && !call.blend) return call.colour[0];
        return std::nanf("");
    }

    ShowGlWindow window_{160, 90};
    std::unique_ptr<trackc::ShowTracksFromText> tracks_;
};

// Five frames a second, four rows apart, in scene 3 (its light is control2).
// The test pins event numbers on purpose: the cases are the show's own.
TEST_F(FramesApart, EachEventBetweenTwoFramesActsOnceInTheNextInRowOrder) {
    Start(Tracks(3, {{0, 0},
                     {5, 101},  // a voice line for one row
                     {6, 0},
                     {13, 105},  // the music back, one row
                     {14, 0},
                     {17, 100},  // a voice line, two rows, and the next frame's own 105
                     {19, 0},
                     {20, 105},
                     {22, 0},
                     {25, 106},  // its stand-in 1.0 is for its own frame only
                     {26, 0.5},
                     {29, 105},
                     {30, 0.5},
                     {33, 107},  // the end, one row
                     {34, 0.5}}));
    const struct {
        int row;
        bool music;
        int voice;  // the line that starts in this frame, 0 for none
        float light;
    } kFrames[] = {
        {0, true, 0, 0.0f},
        {4, true, 0, 0.0f},
        {8, false, kDoneOnC64, 0.0f},  // late by three rows, less than a frame
        {12, false, 0, 0.0f},
        {16, true, 0, 0.0f},
        {20, true, kInquisition, 105.0f},  // the line, then the frame's own 105
        {24, true, 0, 0.0f},
        {28, false, kPantsOff, 0.5f},
        {32, true, 0, 0.5f},
    };
    std::vector<int> startedIn(kShowSoundCount, -1);
    std::vector<bool> before(kShowSoundCount, false);
    for (const auto& f : kFrames) {
        SCOPED_TRACE("the frame at row " + std::to_string(f.row));
        const Heard heard = FrameThenMix(4);
        ASSERT_EQ(heard.result, FrameResult::Drawn);
        EXPECT_DOUBLE_EQ(std::floor(heard.row), f.row);
        EXPECT_EQ(heard.music, f.music);
        EXPECT_FLOAT_EQ(SetBrightness(heard.calls), f.light);
        for (int i = 1; i < kShowSoundCount; ++i) {
            const bool now = heard.Voice(i);
            if (now && !before[i]) {
                EXPECT_EQ(startedIn[i], -1) << kShowSounds[i].path << " started again";
                startedIn[i] = f.row;
            }
            before[i] = now;
        }
        if (f.voice != 0) {
            EXPECT_EQ(startedIn[f.voice], f.row) << kShowSounds[f.voice].path;
        }
    }
    for (int i = 1; i < kShowSoundCount; ++i) {
        const bool asked = i == kDoneOnC64 || i == kInquisition || i == kPantsOff;
        EXPECT_EQ(startedIn[i] >= 0, asked) << kShowSounds[i].path;
    }
    // The frame after the one-row 107 ends the show: nothing of it drawn.
    const Heard last = FrameThenMix(4);
    EXPECT_EQ(last.result, FrameResult::ShowEnded);
    EXPECT_TRUE(last.calls.empty());
    EXPECT_EQ(LastFrameReading().endRow, 33.0);
}

// A seek, as a rehearsal moves the clock, is no straight run: a one-row 107
// it passes ends nothing, and a line it passes is not heard; from its new
// place on, the rows passed act again.
TEST_F(FramesApart, ASeekPassesOverTheEventsBetween) {
    Start(Tracks(6, {{0, 0}, {10, 107}, {11, 0}, {14, 100}, {15, 0}, {30, 103}, {31, 0}}));
    auto seekTo = [](int row) {
        SeekMusic(double(row) / kRowsPerSecond);
        RestoreRunStateAt(row);
    };
    EXPECT_EQ(FrameThenMix(4).result, FrameResult::Drawn);
    seekTo(12);
    const Heard atTwelve = FrameThenMix(4);
    EXPECT_EQ(atTwelve.result, FrameResult::Drawn);
    EXPECT_TRUE(atTwelve.music);
    const Heard atSixteen = FrameThenMix(4);
    EXPECT_TRUE(atSixteen.Voice(kInquisition));
    EXPECT_FALSE(atSixteen.music);

    seekTo(32);  // past the line of row 30
    const Heard past = FrameThenMix(4);
    EXPECT_FALSE(past.Voice(kC64));
    EXPECT_EQ(LastFrameReading().endRow, -1.0);

    seekTo(8);  // back before the end: the run meets it
    EXPECT_EQ(FrameThenMix(4).result, FrameResult::Drawn);
    EXPECT_EQ(FrameThenMix(4).result, FrameResult::ShowEnded);
    EXPECT_EQ(LastFrameReading().endRow, 10.0);
}

// A show fitted to a break of 16 s at five frames a second: three passes
// of a section of 4 s (rows 40 to 120) whose one-row voice line (row 61)
// is heard in the first pass only; in the later passes the music plays on
// where the line would have muted it.
TEST_F(FramesApart, AFittedShowsLaterPassesDoNotPlayALineTheyPass) {
    BreakRequest request;
    request.forSeconds = 16;
    request.showClock = FittedShowSecondsOfMusic;
    request.setup.timeline = BreakTimeline{40, 120, 160, 200};
    FitShowToBreak(request);
    StartFittedShow();
    ASSERT_NE(FittedPlan(), nullptr);
    ASSERT_EQ(FittedPlan()->wholePasses, 3);
    Start(Tracks(6, {{0, 0}, {61, 101}, {62, 0}, {81, 105}, {82, 0}}));

    // Frames at show rows 0, 2, 6, 10 and on: none on a key or a jump.
    int started = 0;
    bool before = false;
    for (int show = 0; show < 280; show += show == 0 ? 2 : 4) {
        SCOPED_TRACE("show row " + std::to_string(show));
        const Heard heard = FrameThenMix(show == 0 ? 2 : 4);
        const int pass = show < 40 ? 0 : (show - 40) / 80 + 1;
        const int music = show < 40 ? show : show - 80 * (pass - 1);
        EXPECT_DOUBLE_EQ(std::floor(heard.row + 1e-6), music);
        const bool muted = pass == 1 && music >= 62 && music < 82;
        EXPECT_EQ(heard.music, !muted);
        const bool now = heard.Voice(kDoneOnC64);
        if (now && !before) {
            ++started;
            EXPECT_EQ(show, 62);
        }
        before = now;
    }
    EXPECT_EQ(started, 1);
}

// The show live on a sound device (SDL's disk driver writes what it plays
// to a file, at the pace of real time), its frames a third of a second (6
// to 7 rows) apart: the music mutes at a one-row voice event, comes back at
// a one-row 105 and a one-row 107 ends the show, each in the first frame at
// or after its row.
TEST_F(FramesApart, ALiveShowWithSlowFramesActsOnEveryEvent) {
    platform::CloseAudioOutput();
    char path[] = "/tmp/interlude-frames-apart-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const char* driverBefore = std::getenv("SDL_AUDIODRIVER");
    const std::string restoreDriver = driverBefore ? driverBefore : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    SetSoundOutput(SoundOutput::Device);
    const bool opened = OpenAudio();
    if (restoreDriver.empty()) {
        unsetenv("SDL_AUDIODRIVER");
    } else {
        setenv("SDL_AUDIODRIVER", restoreDriver.c_str(), 1);
    }
    ASSERT_TRUE(opened);
    ASSERT_STREQ(platform::QueryAudioOutput().driver, "disk");
    const int rate = platform::QueryAudioOutput().rate;
    OpenTones();
    constexpr int kVoiceRow = 10, kBackRow = 20, kEndRow = 30;
    Start(Tracks(15, {{0, 0},
                      {kVoiceRow, 100},
                      {kVoiceRow + 1, 0},
                      {kBackRow, 105},
                      {kBackRow + 1, 0},
                      {kEndRow, 107},
                      {kEndRow + 1, 0}}));

    std::vector<double> rows;
    FrameResult result = FrameResult::Drawn;
    while (result == FrameResult::Drawn && rows.size() < 40) {
        result = RenderFrame();
        rows.push_back(LastFrameReading().row);
        std::this_thread::sleep_for(std::chrono::milliseconds(330));
    }
    platform::CloseAudioOutput();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path);
    StereoFrames written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);
    ASSERT_EQ(result, FrameResult::ShowEnded);
    ASSERT_GE(rows.size(), 4u);
    // The show ends in the first frame at or after 107's row.
    EXPECT_GE(rows.back(), kEndRow);
    EXPECT_LT(rows[rows.size() - 2], kEndRow);
    EXPECT_GE(LastFrameReading().endRow, kEndRow);
    EXPECT_LT(LastFrameReading().endRow, kEndRow + 1);

    // What was played, from the music's first sample: the device wrote
    // silence while it waited for the start.
    std::vector<double> left;
    size_t lead = 0;
    for (size_t i = 0; i + 1 < written.size(); i += 2) {
        if (left.empty() && written[i] == 0 && written[i + 1] == 0)
            ++lead;
        else
            left.push_back(written[i]);
    }
    ASSERT_GT(left.size(), size_t(rate)) << lead << " frames of silence first";
    auto musicAt = [&](double from, double to) {
        const auto first = static_cast<size_t>(from * rate);
        const auto last = std::min(left.size(), static_cast<size_t>(to * rate));
        if (last <= first + rate / 50) return -1.0;
        const std::vector<double> part(left.begin() + first, left.begin() + last);
        return ToneAmplitude(part, rate, kMusicToneHz);
    };
    auto firstFrameAtOrAfter = [&](int row) {
        for (double r : rows)
            if (r >= row) return r / kRowsPerSecond;
        return 1e9;
    };
    const double muted = firstFrameAtOrAfter(kVoiceRow), back = firstFrameAtOrAfter(kBackRow);
    // A block of the device and its glide on either side of each change.
    constexpr double kMargin = 0.1;
    EXPECT_GT(musicAt(0.05, muted - kMargin / 2), 2000.0);
    EXPECT_LT(musicAt(muted + kMargin, back - kMargin / 2), 100.0);
    EXPECT_GT(musicAt(back + kMargin, rows.back() / kRowsPerSecond - kMargin), 2000.0);
}

}  // namespace
