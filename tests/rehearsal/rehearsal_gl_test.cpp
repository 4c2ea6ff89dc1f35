// A rehearsal driven frame by frame, as its loop drives it, on the offline
// mixer: the music's clock moves only as far as the test mixes, so every
// row a frame reads is known.
#include "shell/rehearsal.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/countdown.h"
#include "director/director.h"
#include "ogg_vorbis.h"
#include "platform/audio/audio.h"
#include "render/fish_school.h"
#include "render/outline_text.h"
#include "render/show_texts.h"
#include "support/show_gl.h"
#include "support/temporary_folder.h"
#include "timeline/show_sound.h"
#include "timeline/show_tracks.h"

namespace {

constexpr int kRate = platform::kOutputRate;
constexpr double kMusicSeconds = 40.0;

// Aquarium and clock throughout; the countdown starts at 0:10 (row 200);
// the music is muted from 0:15 (event 100) to 0:20 (event 105); the show
// ends at 0:39 (event 107). track4 reads the music's seconds.
const char kTimeline[] =
    "interlude-tracks 1\n"
    "base sync\n"
    "track control1\n"
    "    0      6     hold\n"
    "    200    2     hold\n"  // line 5
    "    201    6     hold\n"
    "track control2\n"
    "    0      0     hold\n"
    "    300    100   hold\n"
    "    320    0     hold\n"  // line 10
    "    400    105   hold\n"
    "    401    0     hold\n"
    "    780    107   hold\n"
    "track track1\n"
    "    0      -80   hold\n"  // line 15
    "track track4\n"
    "    0      0     linear\n"
    "    800    40    hold\n"
    "track track6\n"
    "    0      -32   hold\n";  // line 20

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

class RehearsalTest : public ::testing::Test {
protected:
    // One folder with the music, made once: a quiet tone, so that muted
    // and unmuted can be told apart.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TemporaryFolder>("interlude-rehearsal");
        ASSERT_TRUE(folder_->ok());
        std::filesystem::create_directory(*folder_ / "res");
        std::vector<float> tone(2 * static_cast<size_t>(kMusicSeconds * kRate));
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] =
                0.25f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * double(i / 2) / kRate));
        }
        std::string error;
        ASSERT_TRUE(music::WriteOggVorbis(*folder_ / "res/bandesonore.ogg", tone, 0.0f, {}, error))
            << error;
    }
    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override {
        before_ = std::filesystem::current_path();
        ASSERT_TRUE(folder_->ok());
        std::filesystem::current_path(folder_->path());
        WriteText("sync.tracks", kTimeline);
        window_ = std::make_unique<ShowGlWindow>(320, 180);
        ASSERT_TRUE(window_->ok());
        theApp.window = window_->gl().window();

        // The show's start-up, as far as sound and tracks go.
        SetSoundOutput(SoundOutput::Offline);
        ASSERT_TRUE(OpenAudio());
        ASSERT_NE(musicStream, 0u);
        rehearsal_ = std::make_unique<Rehearsal>();
        rehearsal_->Install();
        ASSERT_TRUE(rehearsal_->Open("sync.tracks"))
            << ::testing::PrintToString(rehearsal_->errors());
        OpenShowTracks();
        StartMusic();
        rehearsal_->Begin();
    }

    void TearDown() override {
        rehearsal_.reset();
        CloseShowTracks();
        platform::CloseAudioOutput();
        SetSoundOutput(SoundOutput::Device);
        CountdownRunning = false;
        CountdownMinutes = 7;
        CountdownSeconds = 0;
        ResetFishSchools();
        window_.reset();
        theApp.window = nullptr;
        std::filesystem::current_path(before_);
    }

    // The music's clock moves on by `seconds` of sound; returns what was heard.
    static std::vector<int16_t> Advance(double seconds) {
        std::vector<int16_t> heard(2 * static_cast<size_t>(std::lround(seconds * kRate)));
        platform::MixOffline(heard.data(), static_cast<int>(heard.size() / 2));
        return heard;
    }

    double Frame() {
        rehearsal_->Frame(RenderFrame);
        return LastFrameReading().row;
    }

    void Key(platform::Key key) {
        platform::WindowEvent event;
        event.kind = platform::EventKind::KeyDown;
        event.key = key;
        rehearsal_->HandleEvent(event);
    }

    static bool Silent(const std::vector<int16_t>& sound) {
        for (int16_t s : sound)
            if (s != 0) return false;
        return true;
    }

    static std::unique_ptr<TemporaryFolder> folder_;
    std::filesystem::path before_;
    std::unique_ptr<ShowGlWindow> window_;
    std::unique_ptr<Rehearsal> rehearsal_;
};

std::unique_ptr<TemporaryFolder> RehearsalTest::folder_;

TEST_F(RehearsalTest, SeekingLandsOnTheAskedRowInTheNextFrame) {
    Advance(1.0);
    EXPECT_EQ(Frame(), 20.0);

    rehearsal_->SeekTo(12.5);
    EXPECT_EQ(Frame(), 250.0);
    Advance(0.5);
    EXPECT_EQ(Frame(), 260.0) << "and plays on from there";

    // The keys: 5 s, a minute, the start; never before it or past the music.
    const struct {
        platform::Key key;
        double row;
    } keys[] = {
        {platform::Key::Right, 360.0},
        {platform::Key::Left, 260.0},
        {platform::Key::PageDown, kMusicSeconds * 20},
        {platform::Key::PageUp, 0.0},
        {platform::Key::Right, 100.0},
        {platform::Key::Home, 0.0},
    };
    for (const auto& step : keys) {
        Key(step.key);
        EXPECT_EQ(Frame(), step.row) << "key " << static_cast<int>(step.key);
    }
}

TEST_F(RehearsalTest, PauseHoldsTheRowAndTheMusicUntilResumed) {
    rehearsal_->SeekTo(2.0);
    Frame();
    Key(platform::Key::Space);
    EXPECT_TRUE(MusicPaused());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Silent(Advance(0.2)));
        EXPECT_EQ(Frame(), 40.0);
    }
    // The countdown's tick stops with it: started here by a seek past 0:10.
    rehearsal_->SeekTo(12.0);
    Frame();
    ASSERT_TRUE(CountdownRunning);
    const int32_t seconds = CountdownSeconds;
    platform::WindowEvent tick;
    tick.kind = platform::EventKind::Tick;
    rehearsal_->HandleEvent(tick);
    EXPECT_EQ(CountdownSeconds, seconds);

    Key(platform::Key::Space);
    EXPECT_FALSE(MusicPaused());
    EXPECT_FALSE(Silent(Advance(0.5)));
    EXPECT_EQ(Frame(), 250.0);
    rehearsal_->HandleEvent(tick);
    EXPECT_EQ(CountdownSeconds, seconds - 1);
}

TEST_F(RehearsalTest, ALoopWrapsWhenTheMusicPassesItsEnd) {
    rehearsal_->SeekTo(2.0);
    Key(platform::Key::LeftBracket);
    rehearsal_->SeekTo(3.0);
    Key(platform::Key::RightBracket);
    ASSERT_TRUE(rehearsal_->loopSet());

    rehearsal_->SeekTo(2.5);
    std::vector<double> rows;
    for (int i = 0; i < 12; ++i) {
        rows.push_back(Frame());
        Advance(0.1);
    }
    // 2.5 s to 2.9 s, then back to 2.0 s in the frame that reaches 3.0 s.
    const std::vector<double> expected = {50, 52, 54, 56, 58, 40, 42, 44, 46, 48, 50, 52};
    EXPECT_EQ(rows, expected);

    // A seek past the loop's end leaves it; an out point before the in
    // point clears the loop.
    rehearsal_->SeekTo(10.0);
    Advance(0.1);
    EXPECT_EQ(Frame(), 202.0);
    rehearsal_->SeekTo(1.0);
    Key(platform::Key::RightBracket);
    EXPECT_FALSE(rehearsal_->loopSet());
}

TEST_F(RehearsalTest, AfterASeekMuteCountdownAndSchoolsAreWhatARunHasThere) {
    struct Case {
        double seconds;
        bool muted;
        bool countdown;
        int32_t minutes;
        int32_t secondsLeft;
    };
    const Case cases[] = {
        {5.0, false, false, 7, 0},   // before scene 2
        {10.0, false, true, 7, 0},   // scene 2's own row
        {17.0, true, true, 6, 53},   // after event 100, 7 s after scene 2
        {25.5, false, true, 6, 45},  // after event 105
        {14.0, false, true, 6, 56},  // back before the mute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        fishSchools[0].startRow = 99.0;
        fishSchools[0].liveFish[0].x = 3.0;
        rehearsal_->SeekTo(c.seconds);
        EXPECT_EQ(fishSchools[0].startRow, 0.0);
        EXPECT_EQ(fishSchools[0].liveFish[0].x, 0.0);
        EXPECT_EQ(CountdownRunning, c.countdown);
        EXPECT_EQ(CountdownMinutes, c.minutes);
        EXPECT_EQ(CountdownSeconds, c.secondsLeft);
        Frame();
        Advance(0.01);  // the volume glides for 5 ms
        EXPECT_EQ(Silent(Advance(0.1)), c.muted);
    }
}

TEST_F(RehearsalTest, AnEditedTimelineIsPickedUpAndABrokenOneKeepsTheLastGoodTracks) {
    Advance(1.0);
    Frame();
    EXPECT_EQ(LastFrameReading().scene, 6.0f);

    // Written in place.
    std::string edited = kTimeline;
    edited.replace(edited.find("    0      6     hold"), 21, "    0      9     hold");
    WriteText("sync.tracks", edited);
    Frame();
    EXPECT_EQ(LastFrameReading().scene, 9.0f);
    EXPECT_TRUE(rehearsal_->errors().empty());

    // Saved whole under another name and renamed into place, with an error.
    std::string broken = edited;
    broken.replace(broken.find("    200    2     hold"), 21, "    200    2     held");
    WriteText(".sync.tracks.new", broken);
    ASSERT_EQ(std::rename(".sync.tracks.new", "sync.tracks"), 0);
    Frame();
    EXPECT_EQ(LastFrameReading().scene, 9.0f) << "the last good tracks play on";
    ASSERT_EQ(rehearsal_->errors().size(), 1u);
    EXPECT_EQ(rehearsal_->errors()[0].rfind("sync.tracks:5: unknown interpolation 'held'", 0), 0u)
        << rehearsal_->errors()[0];
    bool shown = false;
    for (const StatusLine& line : rehearsal_->Lines())
        shown |= line.text == rehearsal_->errors()[0];
    EXPECT_TRUE(shown) << "over the picture too";

    // Gone is no error yet; back and good, it plays and the error goes.
    std::remove("sync.tracks");
    Frame();
    EXPECT_EQ(rehearsal_->errors().size(), 1u);
    WriteText("sync.tracks", kTimeline);
    Frame();
    EXPECT_EQ(LastFrameReading().scene, 6.0f);
    EXPECT_TRUE(rehearsal_->errors().empty());
}

// The crew's words are read again when saved: what is wrong with them goes
// over the picture as the timeline's errors do, and goes when put right.
TEST_F(RehearsalTest, SavedTextsAreReadAgainAndTheirProblemsShown) {
    Advance(1.0);
    Frame();
    WriteText("res/scroller.txt", "Gr\xC3\xBC\xC3\x9F \xD0\x96");
    Frame();
    const std::string problem =
        "res/scroller.txt: line 1, column 6: U+0416 '\xD0\x96' is in no font of the show; a "
        "stand-in is drawn for it";
    EXPECT_EQ(ShowTextProblems(), std::vector<std::string>{problem});
    EXPECT_EQ(ScrollMessageLayout().glyphsGiven, 6);
    bool shown = false;
    for (const StatusLine& line : rehearsal_->Lines()) shown |= line.text == problem;
    EXPECT_TRUE(shown) << "over the picture";

    // Renamed into place, as editors save.
    WriteText("res/.scroller.txt.new", "Gr\xC3\xBC\xC3\x9F Gott");
    ASSERT_EQ(std::rename("res/.scroller.txt.new", "res/scroller.txt"), 0);
    WriteText("res/announcement.txt", "You have {break} minutes");
    Frame();
    EXPECT_TRUE(ShowTextProblems().empty());
    EXPECT_EQ(ScrollMessageLayout().glyphsGiven, 9);
    EXPECT_EQ(AnnouncementGlyphs().size(), std::string("You have 07:00 minutes").size());
    for (const StatusLine& line : rehearsal_->Lines()) EXPECT_NE(line.text, problem);

    // A file taken away is the built-in words at the next start.
    std::remove("res/scroller.txt");
    std::remove("res/announcement.txt");
    LoadShowTexts();
    EXPECT_EQ(ScrollMessageLayout().glyphsGiven, int32_t(std::strlen(kScrollMessage)));
}

// A save of a million bad lines (a wrong file under the timeline's name)
// stops the compile after the first errors: only those are kept, and the
// flood takes no more memory than a save with a few dozen errors.
TEST_F(RehearsalTest, AFloodOfErrorsKeepsTheFirstAndStops) {
    auto saveBadLines = [](int count) {
        std::string text = "interlude-tracks 1\nbase sync\ntrack control1\n";
        for (int i = 0; i < count; ++i) text += "x\n";
        WriteText("sync.tracks", text);
    };
    Advance(1.0);
    saveBadLines(30);
    Frame();
    Frame();
    const size_t before = mallinfo2().uordblks;
    saveBadLines(1'000'000);
    Frame();
    EXPECT_EQ(LastFrameReading().scene, 6.0f) << "the last good tracks play on";
    ASSERT_EQ(rehearsal_->errors().size(), 21u);
    EXPECT_EQ(rehearsal_->errors()[0],
              "sync.tracks:4: a key is written 'time value interpolation'; this line has 1 word");
    EXPECT_EQ(rehearsal_->errors()[20],
              "sync.tracks:24: more errors follow; the compile stops here");
    EXPECT_EQ(rehearsal_->Lines().back().text,
              "more than 20 errors; the last good tracks play on (the terminal has the first 20)");
    EXPECT_LT(mallinfo2().uordblks, before + (1 << 20));
}

TEST_F(RehearsalTest, TheStatusLineShowsTheDirectorsValues) {
    rehearsal_->SeekTo(15.5);
    const double row = Frame();
    const FrameReading& reading = LastFrameReading();
    EXPECT_EQ(reading.row, 310.0);
    EXPECT_EQ(reading.scene, SampleKeyTrack(showTracks[kControl1], row));
    EXPECT_EQ(reading.event, SampleKeyTrack(showTracks[kControl2], row));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(reading.camera[i], SampleKeyTrack(showTracks[kTrack1 + i], row));

    const std::vector<StatusLine> lines = rehearsal_->Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.rfind("0:15.50  row 310  scene 6  event 100", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines[1].text, "camera  rx -80  ry 0  rz 0  x 15.5  y 0  z -32");

    Key(platform::Key::Space);
    Key(platform::Key::LeftBracket);
    EXPECT_NE(rehearsal_->Lines()[0].text.find("PAUSED  loop from 0:15.50"), std::string::npos)
        << rehearsal_->Lines()[0].text;
    Key(platform::Key::F1);
    EXPECT_TRUE(rehearsal_->Lines().empty()) << "F1 hides it";
    Key(platform::Key::F1);
    EXPECT_EQ(rehearsal_->Lines().size(), 2u);
}

TEST_F(RehearsalTest, TheShowsEndPausesThereInsteadOfEndingTheProcess) {
    rehearsal_->SeekTo(38.9);
    EXPECT_EQ(Frame(), 778.0);
    Advance(0.1);
    EXPECT_EQ(Frame(), 780.0);  // event 107: the process goes on
    EXPECT_TRUE(MusicPaused());
    const std::vector<StatusLine> lines = rehearsal_->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text.rfind("The show ends here, at event 107 (0:39.00); paused.", 0), 0u)
        << lines[2].text;

    // Playing on meets the end again; a seek back goes on from there.
    Key(platform::Key::Space);
    Advance(0.1);
    Frame();
    EXPECT_TRUE(MusicPaused());
    Key(platform::Key::Left);
    EXPECT_EQ(Frame(), 682.0);
    EXPECT_EQ(rehearsal_->Lines().size(), 2u) << "the message goes with the seek";
    Key(platform::Key::Space);
    Advance(0.5);
    EXPECT_EQ(Frame(), 692.0);
}

// A 107 of one row that falls between two frames ends the show all the
// same: the rehearsal pauses and names its row.
TEST_F(RehearsalTest, AnEndBetweenTwoFramesPausesThereToo) {
    std::string edited = kTimeline;
    edited.replace(edited.find("    780    107   hold\n"), 21,
                   "    780    107   hold\n    781    0     hold\n");
    WriteText("sync.tracks", edited);
    Frame();
    ASSERT_TRUE(rehearsal_->errors().empty());
    rehearsal_->SeekTo(38.9);
    EXPECT_EQ(Frame(), 778.0);
    Advance(0.2);
    EXPECT_EQ(Frame(), 782.0);
    EXPECT_TRUE(MusicPaused());
    const std::vector<StatusLine> lines = rehearsal_->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text.rfind("The show ends here, at event 107 (0:39.00); paused.", 0), 0u)
        << lines[2].text;
}

// Tracks without 107 end a second after the music has played to its end,
// and a rehearsal pauses there as at 107.
TEST_F(RehearsalTest, TheMusicsEndEndsTheShowASecondLater) {
    std::string edited = kTimeline;
    edited.replace(edited.find("780    107"), 10, "780    0  ");
    WriteText("sync.tracks", edited);
    Frame();
    ASSERT_TRUE(rehearsal_->errors().empty());
    rehearsal_->SeekTo(39.5);
    Advance(0.6);  // the music has played to its end
    Frame();
    Advance(0.5);
    Frame();
    EXPECT_FALSE(MusicPaused()) << "half a second after the music";
    Advance(0.6);
    Frame();
    EXPECT_TRUE(MusicPaused());
    const std::vector<StatusLine> lines = rehearsal_->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(
        lines[2].text.rfind("The show ends here, a second after the music's end (0:40.00)", 0), 0u)
        << lines[2].text;
}

}  // namespace
