// The whole show, as a process, through a walkthrough timeline that passes
// every scene and every event in eight seconds and ends with 107: it ends by
// itself, its stills show the scene of their time, a capture's sound follows
// the events row by row, and start-up names what is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/image.h"
#include "show_folder.h"
#include "support/private_display.h"
#include "support/process.h"
#include "support/sound_fixtures.h"
#include "support/temporary_folder.h"
#include "timeline/show_sound.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRowsPerSecond = 20.0;
// The walkthrough's last row: event 107.
constexpr int kEndRow = 160;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A still as RGB pixels, top row first.
class Still {
public:
    bool Load(const fs::path& png) {
        platform::Image image;
        if (!platform::DecodeImageFile(png.c_str(), &image)) return false;
        width_ = image.width;
        height_ = image.height;
        pixels_ = std::move(image.pixels);
        return true;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // Red, green and blue of pixel (x, y), y counted from the top.
    std::array<int, 3> At(int x, int y) const {
        const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
        return {p[2], p[1], p[0]};  // stored BGRA
    }
    // The share of pixels in the box that pass `test`.
    template <typename Test>
    double Share(int x0, int y0, int x1, int y1, Test test) const {
        int hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) hits += test(At(x, y));
        return double(hits) / double((x1 - x0) * (y1 - y0));
    }
    template <typename Test>
    double Share(Test test) const {
        return Share(0, 0, width_, height_, test);
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

bool Black(const std::array<int, 3>& c) {
    return c[0] < 24 && c[1] < 24 && c[2] < 24;
}
bool White(const std::array<int, 3>& c) {
    return c[0] > 224 && c[1] > 224 && c[2] > 224;
}

class ShowRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ok()) << folder_.error();
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "stills need an X display";
    }

    // Takes the still at `time` into `still`; the run's standard error.
    std::string TakeStill(const std::string& time, Still* still,
                          const std::string& size = "320x180") {
        const fs::path png = folder_.path() / ("still_" + time + ".png");
        const ShowResult run =
            RunShow(folder_, {"--still", time, "--out", png, "--size", size}, kQuietSound, 120);
        EXPECT_EQ(run.code, 0) << run.stderrText;
        EXPECT_TRUE(still->Load(png)) << png;
        return run.stderrText;
    }

    const std::vector<std::string> kQuietSound = {"SDL_AUDIODRIVER=dummy"};
    ShowFolder folder_{WalkthroughTracks(), ShowSounds::Real};
};

TEST_F(ShowRun, TheWalkthroughPlaysToItsEndAndTheShowExitsWithZero) {
    PrivateDisplay display(640, 360);
    ASSERT_TRUE(display.ok()) << "cannot start Xvfb";
    const ShowResult run =
        RunShow(folder_, {}, {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy"}, 120);
    EXPECT_EQ(run.code, 0) << run.stderrText;
    // Ended by its own event, after eight seconds of music.
    EXPECT_GE(run.seconds, kEndRow / kRowsPerSecond);
    EXPECT_EQ(run.stderrText, "");
}

// Each still by what only its scene shows: the test card's black and white
// edge blocks, the aquarium's water, the fish that the same camera shows
// only with a school, the violet veil at the corners, the closing word
// alone on black.
TEST_F(ShowRun, StillsShowTheSceneOfTheirTime) {
    Still testCard, aquarium, school, veil, closing;
    EXPECT_EQ(TakeStill("0.25", &testCard), "");
    TakeStill("1.9", &aquarium);
    TakeStill("0:02.30", &school);
    TakeStill("7.1", &veil);
    TakeStill("7.7", &closing);
    ASSERT_EQ(testCard.width(), 320);
    ASSERT_EQ(testCard.height(), 180);

    // The test card's left edge: a column of black and white blocks.
    EXPECT_GT(testCard.Share(0, 0, 4, 180, Black), 0.3);
    EXPECT_GT(testCard.Share(0, 0, 4, 180, White), 0.3);
    for (const Still* other : {&aquarium, &school, &veil, &closing})
        EXPECT_LT(other->Share(0, 0, 4, 180, White), 0.05);

    // Water: mostly blue over red.
    auto watery = [](const std::array<int, 3>& c) { return c[2] > c[0] + 20; };
    EXPECT_GT(aquarium.Share(watery), 0.6);
    EXPECT_GT(school.Share(watery), 0.6);
    // The same camera, one school more: a few hundred fish pixels, nothing else.
    int changed = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto a = aquarium.At(x, y);
            const auto b = school.At(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 48;
        }
    }
    EXPECT_GT(changed, 50);
    EXPECT_LT(changed, 320 * 180 / 10);

    // The veil fills the corners the logo leaves.
    for (auto [x, y] : {std::pair{2, 2}, {317, 2}, {2, 177}, {317, 177}}) {
        const auto c = veil.At(x, y);
        EXPECT_NEAR(c[0], 135, 3) << x << "," << y;
        EXPECT_NEAR(c[1], 82, 3) << x << "," << y;
        EXPECT_NEAR(c[2], 255, 3) << x << "," << y;
    }

    // EINDE: white letters in a band just below the middle, black above
    // and below it.
    const double lettersInBand = closing.Share(40, 75, 280, 140, White);
    EXPECT_GT(lettersInBand, 0.05);
    EXPECT_LT(lettersInBand, 0.6);
    EXPECT_EQ(closing.Share(0, 0, 320, 70, Black), 1.0);
    EXPECT_EQ(closing.Share(0, 145, 320, 180, Black), 1.0);
}

TEST_F(ShowRun, AStillTakenTwiceIsTheSameFile) {
    Still ignored;
    TakeStill("2.3", &ignored, "480x270");
    const std::string first = ReadText(folder_.path() / "still_2.3.png");
    TakeStill("2.3", &ignored, "480x270");
    const std::string second = ReadText(folder_.path() / "still_2.3.png");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "the two stills differ";
}

// The capture's sound, decoded again from its file: every voice line, a
// tone of its own pitch, starts within a frame of its event's row and plays
// once through; the music is silent from event 100 to 105 and after 106.
class CaptureSound : public testing::Test {
protected:
    static constexpr int kFps = 60;
    static constexpr int kRate = platform::kOutputRate;

    void SetUp() override {
        ASSERT_TRUE(folder_.ok()) << folder_.error();
        const fs::path video = folder_.path() / "capture.mp4";
        const ShowResult run = RunShow(
            folder_, {"--capture", video, "--size", "160x90", "--fps", std::to_string(kFps)},
            {"SDL_AUDIODRIVER=dummy"}, 300);
        ASSERT_EQ(run.code, 0) << run.stderrText;
        stderr_ = run.stderrText;
        std::string output;
        ASSERT_TRUE(DecodeCaptureSound(video, kRate, &sound_, &output)) << output;
    }

    double Level(double hz, double seconds) const { return sound_.Level(hz, seconds); }

    // When the tone first and last stands above half of its loudest, in
    // [from, to), to the millisecond.
    struct Span {
        double start = -1, end = -1;
    };
    Span Heard(double hz, double from, double to) const {
        double loudest = 0;
        for (double t = from; t < to; t += 0.001) loudest = std::max(loudest, Level(hz, t));
        Span span;
        for (double t = from; t < to; t += 0.001) {
            if (Level(hz, t) < loudest / 2) continue;
            if (span.start < 0) span.start = t;
            span.end = t;
        }
        return span;
    }

    ShowFolder folder_{WalkthroughTracks(), ShowSounds::TestTones};
    CapturedSound sound_;
    std::string stderr_;
};

TEST_F(CaptureSound, FollowsTheEventsRowByRow) {
    // The rows where the walkthrough asks for each line, by its place in
    // kShowSounds: the three announcement cues, then events 100 to 104 and 106.
    const int kRows[kShowSoundCount] = {0, 10, 18, 26, 34, 43, 50, 58, 66, 106};
    const double frame = 1.0 / kFps;
    for (int i = 1; i < kShowSoundCount; ++i) {
        SCOPED_TRACE(kShowSounds[i].path);
        const double row = kRows[i] / kRowsPerSecond;
        const Span span = Heard(VoiceToneHz(i), row - 0.2, row + 0.6);
        // The first frame at or after the row starts it; a 10 ms window
        // finds an edge to within a few milliseconds.
        EXPECT_GE(span.start, row - 0.003);
        EXPECT_LE(span.start, row + frame + 0.003);
        // Asked for in four rows of frames, it is heard once, whole.
        EXPECT_NEAR(span.end - span.start, kVoiceToneSeconds, 0.005);
    }

    double full = 0;
    for (double t = 0.05; t < 34 / kRowsPerSecond; t += 0.01)
        full = std::max(full, Level(kMusicToneHz, t));
    ASSERT_GT(full, 5000.0);
    // Each stretch of rows, a frame and the 10 ms window clear of its ends.
    const struct {
        int fromRow, toRow;
        bool heard;
    } kStretches[] = {{0, 34, true}, {34, 74, false}, {74, 106, true}, {106, kEndRow, false}};
    for (const auto& s : kStretches) {
        SCOPED_TRACE("rows " + std::to_string(s.fromRow) + " to " + std::to_string(s.toRow));
        for (double t = s.fromRow / kRowsPerSecond + frame + 0.01;
             t < s.toRow / kRowsPerSecond - 0.01; t += 0.01) {
            const double level = Level(kMusicToneHz, t);
            if (s.heard) {
                ASSERT_GT(level, full * 0.8) << "at " << t << " s";
            } else {
                ASSERT_LT(level, full * 0.01) << "at " << t << " s";
            }
        }
    }
    // The frame with event 107 is not shown: 160 rows at 60 frames a second.
    EXPECT_NE(stderr_.find("wrote " + (folder_.path() / "capture.mp4").string() + ": 480 frames"),
              std::string::npos)
        << stderr_;
}

// The show's own timeline at 2 and 5 frames a second, over its test tones
// and eight minutes of a music tone: the "C64" line (event 103 at 2:40.50)
// and "booze" (102 at 6:46.30), each held for two rows, fall between two
// frames but at 2:40.50 at 2 a second; each is heard all the same, at most
// a frame late, the music muted from that frame to the frame of its 105.
TEST(CaptureSoundAtLowFrameRates, EachVoiceLineBetweenTwoFramesIsHeardAndMutesTheMusic) {
    ShowFolder folder(std::string(INTERLUDE_SOURCE_DIR) + "/show/sync.tracks",
                      ShowSounds::TestTones);
    ASSERT_TRUE(folder.ok()) << folder.error();
    fs::remove(folder.Res("bandesonore.ogg"));
    fs::create_symlink(fs::path(AUDIO_FIXTURES) / "music_8min.ogg", folder.Res("bandesonore.ogg"));
    constexpr int kRate = 8000;
    const struct {
        const char* line;
        int voice;  // its place in kShowSounds
        const char* from;
        const char* to;
        double at, back;  // its row and that of the 105 after it, from --from, in seconds
    } kLines[] = {{"C64", 7, "2:38", "2:46", 2.5, 6.05}, {"booze", 6, "6:44", "6:50", 2.3, 4.0}};
    for (const int fps : {2, 5}) {
        for (const auto& c : kLines) {
            SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(fps) + " fps");
            const fs::path video = folder.path() / "slow.mkv";
            const ShowResult run = RunShow(folder,
                                           {"--capture", video, "--size", "64x36", "--fps",
                                            std::to_string(fps), "--from", c.from, "--to", c.to},
                                           {"SDL_AUDIODRIVER=dummy"}, 180);
            ASSERT_EQ(run.code, 0) << run.stderrText;
            CapturedSound sound;
            std::string output;
            ASSERT_TRUE(DecodeCaptureSound(video, kRate, &sound, &output)) << output;
            // The first frame at or after a row.
            auto frameAt = [fps](double seconds) { return std::ceil(seconds * fps - 1e-9) / fps; };
            const double heard = frameAt(c.at), back = frameAt(c.back);
            double onset = -1;
            for (double t = 0.005; t < sound.seconds() && onset < 0; t += 0.01)
                if (sound.Level(VoiceToneHz(c.voice), t) > 3000.0) onset = t;
            EXPECT_GE(onset, heard - 0.01);
            EXPECT_LE(onset, heard + 0.04);
            // The music alone before, nothing of it while muted, back after.
            const double full = sound.Level(kMusicToneHz, 0.5);
            EXPECT_GT(full, 2000.0);
            std::string wrong;
            for (double t = 0.5; t < sound.seconds() - 0.1 && wrong.empty(); t += 0.05) {
                const double level = sound.Level(kMusicToneHz, t);
                if (t > heard + 0.05 && t < back && level > full * 0.01) {
                    wrong = "heard at " + std::to_string(t) + " s";
                } else if ((t < heard - 0.01 || t > back + 0.05) && level < full * 0.7) {
                    wrong = "silent at " + std::to_string(t) + " s";
                }
            }
            EXPECT_EQ(wrong, "") << "the music";
        }
    }
}

// The show ends at event 107 or one second after its music has played to
// its end, whichever comes first, the same for the show, its stills and its
// captures: with 4 s of music the walkthrough (107 at 8 s) ends near 5 s;
// without 107, with 12 s of music, near 13 s.
TEST(ShowEnd, IsEvent107OrASecondAfterTheMusicForTheShowStillsAndCaptures) {
    const struct {
        const char* name;
        const char* music;
        bool event107;
        int endSeconds;
    } kCases[] = {{"4 s of music", "music_4s.ogg", true, 5},
                  {"no 107", "music_12s.ogg", false, 13}};
    constexpr int kFps = 10;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string tracks = ReadText(WalkthroughTracks());
        if (!c.event107) tracks.replace(tracks.find("    160    107"), 14, "    160    0  ");
        TemporaryFolder sources("interlude-tracks");
        std::ofstream(sources / "show.tracks") << tracks;
        ShowFolder folder(sources / "show.tracks", ShowSounds::TestTones);
        ASSERT_TRUE(folder.ok()) << folder.error();
        fs::remove(folder.Res("bandesonore.ogg"));
        fs::create_symlink(fs::path(AUDIO_FIXTURES) / c.music, folder.Res("bandesonore.ogg"));

        PrivateDisplay display(320, 180);
        ASSERT_TRUE(display.ok()) << "cannot start Xvfb";
        const ShowResult show =
            RunShow(folder, {}, {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy"}, 90);
        EXPECT_EQ(show.code, 0) << "the show did not end by itself: " << show.stderrText;

        const fs::path png = folder.path() / "late.png";
        const ShowResult still = RunShow(folder,
                                         {"--still", std::to_string(c.endSeconds + 1), "--out", png,
                                          "--size", "64x36", "--fps", std::to_string(kFps)},
                                         {"SDL_AUDIODRIVER=dummy"}, 120);
        EXPECT_EQ(still.code, 1) << still.stderrText;
        EXPECT_EQ(still.stderrText.rfind(
                      "interlude: the show ends at 0:" + std::string(c.endSeconds < 10 ? "0" : "") +
                          std::to_string(c.endSeconds) + ".",
                      0),
                  0u)
            << still.stderrText;
        EXPECT_FALSE(fs::exists(png));

        const fs::path video = folder.path() / "long.mkv";
        const ShowResult capture = RunShow(
            folder,
            {"--capture", video, "--size", "64x36", "--fps", std::to_string(kFps), "--to", "1:00"},
            {"SDL_AUDIODRIVER=dummy"}, 120);
        EXPECT_EQ(capture.code, 0) << capture.stderrText;
        const std::string wrote = "interlude: wrote " + video.string() + ": ";
        const size_t at = capture.stderrText.find(wrote);
        ASSERT_NE(at, std::string::npos) << capture.stderrText;
        const int frames = std::atoi(capture.stderrText.c_str() + at + wrote.size());
        EXPECT_GE(frames, c.endSeconds * kFps);
        EXPECT_LE(frames, c.endSeconds * kFps + 2);
    }
}

// No sound output at all, and no sound file: the show still runs to its
// end on its own clock, and start-up says why it is silent, one line for
// the output and one for each file.
TEST(ShowWithoutSound, PlaysThroughOnASilentClockAndSaysWhy) {
    ShowFolder folder(WalkthroughTracks(), ShowSounds::None);
    ASSERT_TRUE(folder.ok()) << folder.error();
    PrivateDisplay display(640, 360);
    ASSERT_TRUE(display.ok()) << "cannot start Xvfb";
    const ShowResult run =
        RunShow(folder, {}, {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=no-such-driver"}, 120);
    EXPECT_EQ(run.code, 0) << run.stderrText;
    EXPECT_GE(run.seconds, kEndRow / kRowsPerSecond);
    const std::vector<std::string> lines = Lines(run.stderrText);
    ASSERT_EQ(lines.size(), 1u + kShowSoundCount) << run.stderrText;
    EXPECT_EQ(lines[0].rfind("interlude: no sound output (", 0), 0u) << lines[0];
    for (int i = 0; i < kShowSoundCount; ++i) {
        const std::string expected =
            std::string("interlude: ") + kShowSounds[i].path + ": missing; " +
            (i == 0 ? "the show runs on a silent clock" : "that line stays silent");
        EXPECT_EQ(lines[1 + i], expected);
    }
}

// With SDL choosing the sound system itself, as on a crew's machine, only
// the show's own lines reach standard error: without a sound card ALSA's
// library would print a dozen of its own before them.
TEST(ShowWithoutSound, SaysSoInItsOwnWordsOnly) {
    ShowFolder folder(WalkthroughTracks(), ShowSounds::Real);
    ASSERT_TRUE(folder.ok()) << folder.error();
    PrivateDisplay display(320, 180);
    ASSERT_TRUE(display.ok()) << "cannot start Xvfb";
    const ShowResult run = RunShow(
        folder, {}, {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=" /* SDL's choice */}, 120);
    EXPECT_EQ(run.code, 0) << run.stderrText;
    for (const std::string& line : Lines(run.stderrText))
        EXPECT_EQ(line.rfind("interlude: ", 0), 0u) << line;
}

// Start-up names each missing or damaged file under res/ in one line and
// goes on: here a picture, a sound and a track of each kind, a track
// holding a value that is no number, and the crew's words.
TEST(StartupReport, NamesEachMissingOrDamagedFileInOneLine) {
    ShowFolder folder(WalkthroughTracks(), ShowSounds::Real);
    ASSERT_TRUE(folder.ok()) << folder.error();
    auto replace = [&](const std::string& name, const std::string& bytes) {
        fs::remove(folder.Res(name));
        if (bytes.empty()) return;
        std::ofstream(folder.Res(name), std::ios::binary) << bytes;
    };
    replace("logo.png", "");
    replace("fish_02.jpg", "\xFF\xD8\xFF\xE0 not a picture");
    replace("c64.mp3", "");
    replace("booze.mp3", "not a sound at all");
    replace("sync_fish.var.track", "");
    fs::remove(folder.Res("scroller.txt"));
    fs::create_directory(folder.Res("scroller.txt"));
    replace("announcement.txt", "Hi \xD0\x96\n");
    // Declares three keys and holds one and a half.
    const std::string track1 = ReadText(folder.Res("sync_track1.track"));
    ASSERT_EQ(track1.size(), 4u + 2 * 9);
    replace("sync_track1.track", std::string("\x03\x00\x00\x00", 4) + track1.substr(4, 14));
    // Two keys, the second a NaN, as only a binary file can hold.
    replace("sync_track2.track", std::string("\x02\x00\x00\x00"
                                             "\x00\x00\x00\x00\x00\x00\x80\x3f\x01"
                                             "\x0a\x00\x00\x00\x00\x00\xc0\x7f\x00",
                                             22));

    const fs::path png = folder.path() / "x.png";
    const ShowResult run = RunShow(folder, {"--still", "0", "--out", png, "--size", "64x36"},
                                   {"SDL_AUDIODRIVER=dummy"}, 120);
    EXPECT_EQ(run.code, 0) << run.stderrText;
    std::vector<std::string> lines = Lines(run.stderrText);
    // The reason a file cannot be opened is in the system's own words.
    const std::string missingLogo = "interlude: res/logo.png: ";
    const std::string stays = "; its texture stays empty";
    for (std::string& line : lines) {
        if (line.starts_with(missingLogo) && line.ends_with(stays) &&
            line.size() > missingLogo.size() + stays.size()) {
            line = missingLogo + "(the system's reason)" + stays;
        }
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "interlude: res/booze.mp3: not a sound that can be played; that line stays "
                  "silent",
                  "interlude: res/c64.mp3: missing; that line stays silent",
                  "interlude: res/sync_track1.track: damaged; 1 of its keys are kept",
                  "interlude: res/sync_track2.track: 1 of its keys hold no finite value (NaN or "
                  "infinity), read as they are",
                  "interlude: res/sync_fish.var.track: missing; the track reads 0",
                  "interlude: res/fish_02.jpg: picture has no pixels; its texture stays empty",
                  "interlude: res/logo.png: (the system's reason); its texture stays empty",
                  "interlude: res/scroller.txt: a directory, not a file; the built-in message "
                  "scrolls",
                  "interlude: res/announcement.txt: line 1, column 4: U+0416 '\xD0\x96' is in "
                  "no font of the show; a stand-in is drawn for it",
              }));
}

// A file that cannot hold both the picture and the sound is refused at
// once, in ffmpeg's words, rather than stalling the capture.
TEST(CaptureInto, AFileWithoutVideoFailsAtOnce) {
    ShowFolder folder(WalkthroughTracks(), ShowSounds::Real);
    ASSERT_TRUE(folder.ok()) << folder.error();
    const ShowResult run =
        RunShow(folder, {"--capture", (folder.path() / "sound.wav"), "--size", "64x36"},
                {"SDL_AUDIODRIVER=dummy"}, 60);
    EXPECT_EQ(run.code, 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find("\ninterlude: ffmpeg failed (exit code 1): "), std::string::npos)
        << run.stderrText;
}

// At 240 frames a second a frame's sound is too short for ffmpeg to start
// on: it waits for more sound before it reads the next picture.
TEST(CaptureInto, AHighFrameRateKeepsEveryFrame) {
    ShowFolder folder(WalkthroughTracks(), ShowSounds::Real);
    ASSERT_TRUE(folder.ok()) << folder.error();
    const fs::path video = folder.path() / "fast.mkv";
    const ShowResult run =
        RunShow(folder, {"--capture", video, "--size", "320x180", "--fps", "240", "--to", "0.5"},
                {"SDL_AUDIODRIVER=dummy"}, 240);
    EXPECT_EQ(run.code, 0) << run.stderrText;
    EXPECT_NE(run.stderrText.find("interlude: wrote " + video.string() + ": 120 frames"),
              std::string::npos)
        << run.stderrText;
}

// x264 holds some 47 frames before its first packet: at 1 or 2 frames a
// second, half a minute of sound waits for the pictures. A minute at either
// rate is captured whole, in both H.264 containers.
TEST(CaptureInto, ALowFrameRateH264CaptureHasItsWholeLength) {
    // A timeline that runs for minutes, over eight minutes of music.
    ShowFolder folder(std::string(INTERLUDE_SOURCE_DIR) + "/tests/director/fitted.tracks",
                      ShowSounds::TestTones);
    ASSERT_TRUE(folder.ok()) << folder.error();
    fs::remove(folder.Res("bandesonore.ogg"));
    fs::create_symlink(fs::path(AUDIO_FIXTURES) / "music_8min.ogg", folder.Res("bandesonore.ogg"));
    for (const int fps : {1, 2}) {
        for (const char* name : {"slow.mp4", "slow.mkv"}) {
            SCOPED_TRACE(std::to_string(fps) + " fps, " + name);
            const fs::path video = folder.path() / name;
            const ShowResult run = RunShow(folder,
                                           {"--capture", video, "--size", "160x90", "--fps",
                                            std::to_string(fps), "--to", "1:00"},
                                           {"SDL_AUDIODRIVER=dummy"}, 180);
            EXPECT_EQ(run.code, 0) << run.stderrText;
            EXPECT_NE(run.stderrText.find("interlude: wrote " + video.string() + ": " +
                                          std::to_string(60 * fps) + " frames, 1:00.00"),
                      std::string::npos)
                << run.stderrText;
            std::string probed;
            ASSERT_EQ(RunCommand({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                  "stream=codec_name,nb_read_packets:format=duration", "-of",
                                  "default=noprint_wrappers=1", video},
                                 {}, std::chrono::seconds(30), &probed),
                      0)
                << probed;
            EXPECT_NE(
                probed.find("codec_name=h264\nnb_read_packets=" + std::to_string(60 * fps) + "\n"),
                std::string::npos)
                << probed;
            const size_t duration = probed.find("duration=");
            ASSERT_NE(duration, std::string::npos) << probed;
            EXPECT_NEAR(std::stod(probed.substr(duration + 9)), 60.0, 0.1) << probed;
        }
    }
}

// The file is the name on the command line, whatever it looks like to
// ffmpeg: an option, or a protocol before a ':'.
TEST(CaptureInto, AFileNamedLikeAnOptionIsWrittenAsAFile) {
    ShowFolder folder(WalkthroughTracks(), ShowSounds::Real);
    ASSERT_TRUE(folder.ok()) << folder.error();
    for (const char* name : {"-x.mkv", "pipe:1.mkv"}) {
        SCOPED_TRACE(name);
        const ShowResult run = RunShow(folder, {"--capture", name, "--size", "64x36", "--to", "1"},
                                       {"SDL_AUDIODRIVER=dummy"}, 120);
        EXPECT_EQ(run.code, 0) << run.stderrText;
        EXPECT_NE(run.stderrText.find(std::string("interlude: wrote ") + name + ": 60 frames"),
                  std::string::npos)
            << run.stderrText;
        EXPECT_GT(fs::file_size(folder.path() / name), 0u);
        EXPECT_EQ(run.stdoutText, "");
    }
}

// Stand-ins for ffmpeg first on PATH, each failing a way the real one can:
// the capture ends by itself, says why and exits with 1, never "wrote". A
// file it leaves empty is removed, unless it was there before.
TEST(CaptureInto, AnEncoderThatFailsIsNeverTakenForAFile) {
    constexpr char kLastArgument[] = "for last; do :; done; file=${last#file:}\n";
    const struct {
        const char* name;
        const char* script;
        const char* said;
        const char* before;  // what the file held before; null: there was none
        const char* after;   // what it holds after; null: it is not there
        double seconds = 120;
    } kCases[] = {
        // Its pipes take what they hold.
        {"never reads", "exec sleep 600\n", "interlude: ffmpeg has taken ", nullptr, nullptr},
        {"trickles 4 KB every 8 s",
         "while dd bs=4096 count=1 of=/dev/null status=none; do sleep 8; done\n",
         "interlude: ffmpeg has taken less than a frame's worth in 10 s", nullptr, nullptr, 30},
        {"exits 0 and writes nothing", "exit 0\n", "interlude: ffmpeg left no file at ", nullptr,
         nullptr},
        // As ffmpeg does when the disk fills while it ends the file.
        {"an error, then exit 0",
         "exec 4<&0; cat <&4 >/dev/null & cat <&3 >/dev/null; wait\n"
         "printf x > \"$file\"\n"
         "echo \"Error writing trailer of $file: No space left on device\" >&2\n",
         "interlude: ffmpeg reported an error: Error writing trailer of ", nullptr, "x"},
        {"leaves an empty file", ": > \"$file\"; echo 'Conversion failed!' >&2; exit 1\n",
         "interlude: ffmpeg failed (exit code 1): Conversion failed!", nullptr, nullptr},
        {"empties a file that was there", ": > \"$file\"; echo 'Conversion failed!' >&2; exit 1\n",
         "interlude: ffmpeg failed (exit code 1): Conversion failed!", "an older capture", ""},
        {"fails before it opens a file that was there", "echo 'Unknown encoder' >&2; exit 1\n",
         "interlude: ffmpeg failed (exit code 1): ", "an older capture", "an older capture"},
    };
    ShowFolder folder(WalkthroughTracks(), ShowSounds::Real);
    ASSERT_TRUE(folder.ok()) << folder.error();
    const fs::path bin = folder.path() / "bin";
    fs::create_directory(bin);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ofstream(bin / "ffmpeg", std::ios::trunc) << "#!/bin/sh\n"
                                                       << kLastArgument << c.script;
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        const fs::path video = folder.path() / "stand-in.mkv";
        if (c.before) std::ofstream(video, std::ios::binary) << c.before;
        const ShowResult run =
            RunShow(folder, {"--capture", video, "--size", "320x180", "--fps", "30", "--to", "2"},
                    {"SDL_AUDIODRIVER=dummy", "PATH=" + bin.string() + ":" + std::getenv("PATH")},
                    c.seconds);
        EXPECT_EQ(run.code, 1) << run.stderrText;
        EXPECT_NE(run.stderrText.find(c.said), std::string::npos) << run.stderrText;
        EXPECT_EQ(run.stderrText.find("interlude: wrote"), std::string::npos) << run.stderrText;
        EXPECT_EQ(fs::exists(video), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(ReadText(video), c.after);
        }
        fs::remove(video);
    }
}

// A capture that would hold no frame says so and leaves no empty video.
TEST(CaptureInto, NothingToCaptureIsAnErrorNotAnEmptyFile) {
    ShowFolder folder(WalkthroughTracks(), ShowSounds::Real);
    ASSERT_TRUE(folder.ok()) << folder.error();
    const fs::path video = folder.path() / "late.mp4";
    const ShowResult run = RunShow(folder, {"--capture", video, "--size", "64x36", "--from", "20"},
                                   {"SDL_AUDIODRIVER=dummy"}, 120);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.stderrText.find(
                  "\ninterlude: nothing captured: the show ends at 0:08.00, before 0:20.00\n"),
              std::string::npos)
        << run.stderrText;
    EXPECT_FALSE(fs::exists(video));
}

// Ctrl+C or a kill during a capture: what was made so far is finished as a
// file that plays, and the exit code says it is not the whole capture.
// Ctrl+C in a terminal goes to the whole process group; ffmpeg, in a group
// of its own, does not get it, and ends the file when the show tells it to.
TEST(CaptureInto, AnInterruptedCaptureKeepsAPlayableFile) {
    const struct {
        const char* name;
        int signal;
        bool toTheGroup;
    } kCases[] = {{"a kill", SIGTERM, false}, {"Ctrl+C", SIGINT, true}};
    ShowFolder folder(WalkthroughTracks(), ShowSounds::Real);
    ASSERT_TRUE(folder.ok()) << folder.error();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path video = folder.path() / "part.mp4";
        ProcessOptions options;
        options.setEnv = {"SDL_AUDIODRIVER=dummy"};
        options.workingDirectory = folder.path();
        options.ownProcessGroup = true;
        ChildProcess capture;
        ASSERT_TRUE(capture.Start({INTERLUDE_EXE, "--capture", video, "--size", "64x36"}, options));
        // Its progress line shows once frames are being made.
        for (int i = 0; i < 600 && capture.Stderr().find("interlude: frame") == std::string::npos;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(capture.Stderr().find("interlude: frame"), std::string::npos) << capture.Stderr();
        kill(c.toTheGroup ? -capture.pid() : capture.pid(), c.signal);
        EXPECT_EQ(capture.WaitExit(std::chrono::seconds(60)), 1);
        const std::string errors = capture.Stderr();
        EXPECT_NE(errors.find("\ninterlude: interrupted at 0:0"), std::string::npos) << errors;
        EXPECT_NE(errors.find("interlude: wrote " + video.string() + ": "), std::string::npos)
            << errors;
        std::string duration;
        ASSERT_EQ(RunCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                              "csv=p=0", video},
                             {}, std::chrono::seconds(30), &duration),
                  0)
            << duration;
        EXPECT_GT(std::stod(duration), 0.0);
        EXPECT_LT(std::stod(duration), kEndRow / kRowsPerSecond);
    }
}

}  // namespace
