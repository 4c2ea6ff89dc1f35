// Shows fitted to breaks (--for, --until), captured on their own clock with
// the test tones and eight minutes of a music tone, through fitted.tracks: a
// voice line inside the loop section, another a second after the clock's
// 00:00, and the end three seconds after it. Each capture lasts its plan,
// reaches 00:00 within half a bar of the break's end, hears each voice line
// at most once, and its music runs on across every join without a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/audio/sound_decoder.h"
#include "platform/image/image.h"
#include "platform/system/file_bytes.h"
#include "show_folder.h"
#include "support/process.h"
#include "support/sound_fixtures.h"
#include "timeline/break_voice.h"
#include "timeline/show_sound.h"
#include "timeline/spoken_break.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFps = 4;
constexpr double kFrame = 1.0 / kFps;
// The sound is read back at this rate: the voice tones lie below 4 kHz.
constexpr int kRate = 8000;
// fitted.tracks: the voice line of event 100 at row 120, in the loop
// section (0:04 to 7:00); that of event 101 a second after 00:00.
constexpr int kSectionVoice = 4;  // its place in kShowSounds
constexpr int kEndingVoice = 5;
constexpr double kSectionVoiceSeconds = 6.0;
constexpr double kLoopInSeconds = 4.0;
constexpr double kZeroToEndingVoice = 1.0;
// A voice tone stands well above this; the music's 200 Hz never reaches it
// at their pitches.
constexpr double kHeard = 3000.0;

// Show time as the plan prints it: m:ss.hh or h:mm:ss.hh.
double Seconds(const std::string& text) {
    double seconds = 0;
    size_t from = 0;
    for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1) {
        seconds = seconds * 60 + std::stod(text.substr(from, colon - from)) * 60;
    }
    return seconds + std::stod(text.substr(from));
}

// What --plan says: the break, its 00:00 and end, and where each stretch of
// show ends (the joins, and the last the end).
struct Plan {
    double breakSeconds = -1, zero = -1, end = -1;
    std::vector<double> stretchEnds;
};

Plan ReadPlan(const std::string& text) {
    Plan plan;
    std::smatch m;
    const std::regex head(
        "a break of ([0-9:.]+): .*the timeline's 00:00 at ([0-9:.]+), the show ends at ([0-9:.]+)");
    if (std::regex_search(text, m, head)) {
        plan.breakSeconds = Seconds(m[1]);
        plan.zero = Seconds(m[2]);
        plan.end = Seconds(m[3]);
    }
    const std::regex stretch("show [0-9:.]+-([0-9:.]+) ");
    for (const std::string& line : Lines(text)) {
        if (std::regex_search(line, m, stretch)) plan.stretchEnds.push_back(Seconds(m[1]));
    }
    return plan;
}

// When the tone rises above kHeard, in 10 ms steps.
std::vector<double> Onsets(const CapturedSound& sound, double hz) {
    std::vector<double> onsets;
    bool above = false;
    for (double t = 0.005; t < sound.seconds(); t += 0.01) {
        const bool now = sound.Level(hz, t) > kHeard;
        if (now && !above) onsets.push_back(t);
        above = now;
    }
    return onsets;
}

class FittedShow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ok()) << folder_.error();
        // The show's seven minutes of clock need a music as long.
        const fs::path music = folder_.path() / kShowSounds[0].path;
        fs::remove(music);
        fs::create_symlink(FixturePath("music_8min.ogg"), music);
    }

    ShowFolder folder_{std::string(INTERLUDE_SOURCE_DIR) + "/tests/director/fitted.tracks",
                       ShowSounds::TestTones};
    const std::vector<std::string> kQuietSound = {"SDL_AUDIODRIVER=dummy"};
};

// A capture's length, its 00:00, its voice lines and its joins against the
// plan it played.
void ExpectCaptureFollowsPlan(const ShowResult& run, const fs::path& video, const Plan& plan,
                              bool sectionVoiceHeard) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.stderrText, m, std::regex("wrote .*: ([0-9]+) frames")))
        << run.stderrText;
    // The show ends with the frame of its end event, give or take one.
    EXPECT_NEAR(std::stoi(m[1]) * kFrame, plan.end, kFrame + 1e-9);

    CapturedSound sound;
    std::string output;
    ASSERT_TRUE(DecodeCaptureSound(video, kRate, &sound, &output)) << output;
    // The line inside the section in its first pass only; the one after
    // 00:00 once, a second after the plan's 00:00. An event is heard
    // from the first frame at or after its row; the 10 ms windows find
    // its start to within a few more.
    const std::vector<double> section = Onsets(sound, VoiceToneHz(kSectionVoice));
    ASSERT_EQ(section.size(), sectionVoiceHeard ? 1u : 0u);
    if (sectionVoiceHeard) {
        EXPECT_NEAR(section[0], kSectionVoiceSeconds + kFrame / 2, kFrame / 2 + 0.03);
    }
    const std::vector<double> ending = Onsets(sound, VoiceToneHz(kEndingVoice));
    ASSERT_EQ(ending.size(), 1u);
    EXPECT_NEAR(ending[0], plan.zero + kZeroToEndingVoice + kFrame / 2, kFrame / 2 + 0.03);

    // Every join: the music heard through it, without a step beyond what
    // the tone has in the second before. In a later pass the music plays
    // where the line would have muted it.
    const double full = sound.Level(kMusicToneHz, 1.0);
    ASSERT_GT(full, 2000.0);
    for (size_t i = 0; i + 1 < plan.stretchEnds.size(); ++i) {
        const double join = plan.stretchEnds[i];
        SCOPED_TRACE("the join at " + std::to_string(join) + " s");
        EXPECT_GT(sound.Level(kMusicToneHz, join + 0.1), full * 0.7);
        const int before = sound.LargestStep(join - 1.0, join - 0.1);
        EXPECT_LE(sound.LargestStep(join - 0.05, join + 0.05), before * 2);
        const double lineInPass = join + (kSectionVoiceSeconds - kLoopInSeconds) + 0.5;
        if (i > 0 && lineInPass < plan.stretchEnds[i + 1]) {
            EXPECT_GT(sound.Level(kMusicToneHz, lineInPass), full * 0.7);
        }
    }
}

TEST_F(FittedShow, CapturesLastTheirPlanAndReachZeroAtTheBreaksEndWithEachLineOnce) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        double breakSeconds;
        bool sectionVoiceHeard;  // the shortest break cuts it out
    } kCases[] = {
        {"the show's own length", {"--for", "7:02"}, 422, true},
        {"twice it", {"--for", "14:04"}, 844, true},
        {"12:37", {"--for", "12:37"}, 757, true},
        {"the shortest break", {"--for", "0:06"}, 6, false},
        {"until past midnight", {"--until", "00:00:30", "--start-at", "23:59:40"}, 50, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("--plan");
        const ShowResult planned = RunShow(folder_, args, kQuietSound, 30);
        ASSERT_EQ(planned.code, 0) << planned.stderrText;
        const Plan plan = ReadPlan(planned.stdoutText);
        ASSERT_GE(plan.stretchEnds.size(), 3u) << planned.stdoutText;
        EXPECT_DOUBLE_EQ(plan.breakSeconds, c.breakSeconds) << planned.stdoutText;
        // Half a bar at most between the timeline's 00:00 and the break's end.
        EXPECT_LE(std::abs(plan.zero - c.breakSeconds), 1.0) << planned.stdoutText;
        EXPECT_DOUBLE_EQ(plan.stretchEnds.back(), plan.end);

        const fs::path video = folder_.path() / "fitted.mkv";
        args = c.args;
        args.insert(args.end(),
                    {"--capture", video, "--size", "64x36", "--fps", std::to_string(kFps)});
        const ShowResult run = RunShow(folder_, args, kQuietSound, 600);
        ASSERT_EQ(run.code, 0) << run.stderrText;
        ExpectCaptureFollowsPlan(run, video, plan, c.sectionVoiceHeard);
    }
}

// The top of a still, where fitted.tracks shows the clock alone: the rest
// of the picture is the scroller.
std::vector<uint8_t> ClockOfStill(const fs::path& png) {
    platform::Image image;
    if (!platform::DecodeImageFile(png.c_str(), &image)) return {};
    return {image.pixels.begin(), image.pixels.begin() + image.pixels.size() * 2 / 5};
}

// A moment of a show taking commands, and a moment of a show fitted to one
// break without them whose clock shows the same.
struct ClockMoment {
    double at;
    std::vector<std::string> sameBreak;
    double sameAt;
};

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    double breakSeconds;  // the break's end after every command
    std::vector<ClockMoment> clock;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class FittedShowTakingCommands : public FittedShow,
                                 public ::testing::WithParamInterface<CommandCase> {};

// A running show fitted again by its command file: the plan after the last
// command, its capture (length, 00:00, each voice line once, the joins),
// and the clock's digits before and after the commands, as a show fitted
// to the break it then has shows them.
TEST_P(FittedShowTakingCommands, CapturesReachZeroAtTheNewEnd) {
    const CommandCase& c = GetParam();
    const fs::path script = folder_.path() / "cues.txt";
    std::ofstream(script) << c.script;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--control-script", script, "--plan"});
    const ShowResult planned = RunShow(folder_, args, kQuietSound, 30);
    ASSERT_EQ(planned.code, 0) << planned.stderrText;
    const size_t last = planned.stdoutText.rfind("a break of ");
    ASSERT_NE(last, std::string::npos) << planned.stdoutText;
    const Plan plan = ReadPlan(planned.stdoutText.substr(last));
    EXPECT_DOUBLE_EQ(plan.breakSeconds, c.breakSeconds) << planned.stdoutText;
    EXPECT_LE(std::abs(plan.zero - c.breakSeconds), 1.0) << planned.stdoutText;
    ASSERT_GE(plan.stretchEnds.size(), 3u) << planned.stdoutText;

    const fs::path video = folder_.path() / "commanded.mkv";
    args = c.args;
    args.insert(args.end(), {"--control-script", script, "--capture", video, "--size", "64x36",
                             "--fps", std::to_string(kFps)});
    const ShowResult run = RunShow(folder_, args, kQuietSound, 600);
    ASSERT_EQ(run.code, 0) << run.stderrText;
    // Each command said.
    for (const std::string& line : Lines(c.script)) {
        EXPECT_NE(run.stderrText.find(line.substr(line.find(' ') + 1) + " (" + script.string()),
                  std::string::npos)
            << run.stderrText;
    }
    ExpectCaptureFollowsPlan(run, video, plan, true);

    for (const ClockMoment& moment : c.clock) {
        SCOPED_TRACE("the clock at " + std::to_string(moment.at));
        const fs::path commanded = folder_.path() / "commanded.png";
        const fs::path same = folder_.path() / "same.png";
        std::vector<std::string> still = c.args;
        still.insert(still.end(),
                     {"--control-script", script, "--still", std::to_string(moment.at), "--out",
                      commanded, "--size", "160x90", "--fps", std::to_string(kFps)});
        ASSERT_EQ(RunShow(folder_, still, kQuietSound, 120).code, 0);
        still = moment.sameBreak;
        still.insert(still.end(), {"--still", std::to_string(moment.sameAt), "--out", same,
                                   "--size", "160x90", "--fps", std::to_string(kFps)});
        ASSERT_EQ(RunShow(folder_, still, kQuietSound, 120).code, 0);
        const std::vector<uint8_t> clock = ClockOfStill(commanded);
        ASSERT_FALSE(clock.empty());
        ASSERT_GT(std::count_if(clock.begin(), clock.end(), [](uint8_t v) { return v > 128; }), 100)
            << "no clock to read";
        EXPECT_TRUE(clock == ClockOfStill(same));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FittedShowTakingCommands,
    ::testing::Values(
        // 6:00, three minutes more at 1:00: 9:00. The clock shows 08:00 in
        // the frame that takes it, as a 9:00 break does then.
        CommandCase{"AddThreeMinutes",
                    {"--for", "6:00"},
                    "1:00 add 3:00\n",
                    540,
                    {{59.75, {"--for", "6:00"}, 59.75},
                     {60, {"--for", "9:00"}, 60},
                     {300, {"--for", "9:00"}, 300}}},
        // Held from 1:00 to 3:00 at 05:00 left: two minutes more.
        CommandCase{"HoldAndRelease",
                    {"--for", "6:00"},
                    "1:00 hold\n3:00 release\n",
                    480,
                    {{120, {"--for", "6:00"}, 60},
                     {179.75, {"--for", "6:00"}, 60},
                     {210, {"--for", "6:00"}, 90}}},
        // The end moved later, then earlier, by the time of day.
        CommandCase{"UntilBothWays",
                    {"--until", "00:06", "--start-at", "00:00"},
                    "1:00 until 00:09\n3:00 until 00:08\n",
                    480,
                    {{120, {"--for", "9:00"}, 120}, {180, {"--for", "8:00"}, 180}}}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// A show that never ends (no music, no 107) is captured to 20 minutes past
// the end it would have had: fitted, its break's end (its plan's end is
// none a show reaches); unfitted under a break's clock, the break's end;
// without a break, 0:00. At 1 frame a second of a tiny picture each takes
// some 12 s here.
TEST(NeverEndingShow, IsCapturedTo20MinutesPastTheEndItWouldHaveHad) {
    std::ifstream in(std::string(INTERLUDE_SOURCE_DIR) + "/tests/director/fitted.tracks");
    std::string tracks{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t end = tracks.find("8500   107");
    ASSERT_NE(end, std::string::npos);
    tracks.replace(end, 10, "8500   0  ");
    const struct {
        const char* name;
        bool loopSection;
        std::vector<std::string> args;
        int frames;
        const char* said;
    } kCases[] = {
        {"fitted",
         true,
         {"--for", "0:06"},
         1206,
         "stops at 20:06.00, 20 minutes past the break's end"},
        {"not fitted, under a break's clock",
         false,
         {"--for", "0:30"},
         1230,
         "stops at 20:30.00, 20 minutes past the break's end"},
        {"without a break", true, {}, 1200, "stops at 20:00.00\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/interlude-tracks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path source = fs::path(pattern) / "never.tracks";
        std::string text = tracks;
        if (!c.loopSection) text.replace(text.find("loop 80 8400"), 12, "");
        std::ofstream(source) << text;
        ShowFolder folder(source, ShowSounds::None);
        fs::remove_all(pattern);
        ASSERT_TRUE(folder.ok()) << folder.error();

        const fs::path video = folder.path() / "never.mkv";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--capture", video, "--size", "64x36", "--fps", "1"});
        const ShowResult run = RunShow(folder, args, {"SDL_AUDIODRIVER=dummy"}, 300);
        EXPECT_EQ(run.code, 0) << run.stderrText;
        EXPECT_NE(run.stderrText.find(std::string("interlude: the show never ends (no event 107, "
                                                  "no music that ends); the capture ") +
                                      c.said),
                  std::string::npos)
            << run.stderrText;
        EXPECT_NE(run.stderrText.find("interlude: wrote " + video.string() + ": " +
                                      std::to_string(c.frames) + " frames"),
                  std::string::npos)
            << run.stderrText;
    }
}

// The announcement of a show fitted to a break: the line that says the
// plain show's seven minutes says the time left on the break's clock as
// its cue starts it, joined from the clips under res/voice/; a missing clip
// gives the plain line, said once. Only the voice lines are heard: no music.
class AnnouncedBreak : public testing::Test {
protected:
    // The announcement to 0:40 with the line's cue at 0:37, the clock from
    // 0:40, a section of almost all of its seven minutes, the end at 7:43.
    static constexpr char kTimeline[] =
        "interlude-tracks 2\n"
        "base sync\n"
        "loop 840 9160\n"
        "track control1\n"
        "    0      1     hold\n"
        "    800    2     hold\n"
        "    801    15    hold\n"
        "    9200   5     hold\n"
        "track control2\n"
        "    0      0     hold\n"
        "    740    3     hold\n"
        "    742    0     hold\n"
        "    9260   107   hold\n";
    static constexpr double kCue = 37.0;
    static constexpr int kFps = 10;

    void SetUp() override {
        char pattern[] = "/tmp/interlude-tracks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path source = fs::path(pattern) / "announced.tracks";
        std::ofstream(source) << kTimeline;
        folder_ = std::make_unique<ShowFolder>(source, ShowSounds::None);
        fs::remove_all(pattern);
        ASSERT_TRUE(folder_->ok()) << folder_->error();
        fs::create_symlink(fs::path(INTERLUDE_SOURCE_DIR) / "res/you_have_7_minutes.mp3",
                           folder_->Res("you_have_7_minutes.mp3"));
    }

    // The capture to 0:41 of the show with `args`, its sound at 22,050 Hz.
    CapturedSound Capture(std::vector<std::string> args, std::string* said) {
        const fs::path video = folder_->path() / "announced.mkv";
        args.insert(args.end(), {"--capture", video, "--size", "64x36", "--fps",
                                 std::to_string(kFps), "--to", "0:41"});
        const ShowResult run = RunShow(*folder_, args, {"SDL_AUDIODRIVER=dummy"}, 300);
        EXPECT_EQ(run.code, 0) << run.stderrText;
        *said = run.stderrText;
        CapturedSound sound;
        std::string output;
        EXPECT_TRUE(DecodeCaptureSound(video, 22050, &sound, &output)) << output;
        loudness_ = Loudness(video);
        return sound;
    }

    // The capture's integrated loudness (EBU R128) in LUFS, its two equal
    // channels taken as one, as the line's own file is measured.
    static double Loudness(const fs::path& file) {
        std::string output;
        RunCommand({"ffmpeg", "-nostats", "-hide_banner", "-i", file, "-vn", "-af",
                    "pan=mono|c0=0.5*c0+0.5*c1,ebur128", "-f", "null", "-"},
                   {}, std::chrono::seconds(60), &output);
        std::smatch m;
        if (!std::regex_search(output, m,
                               std::regex("Integrated loudness:\\s+I:\\s+(-?[0-9.]+) LUFS"))) {
            ADD_FAILURE() << output;
            return 0;
        }
        return std::stod(m[1]);
    }

    // Where a sound is above 2 % of full scale: from its first such sample
    // to its last, in seconds.
    static std::pair<double, double> Heard(const CapturedSound& sound) {
        const int16_t threshold = 655;
        auto loud = [&](int16_t s) { return std::abs(s) > threshold; };
        const auto first = std::find_if(sound.samples.begin(), sound.samples.end(), loud);
        const auto last = std::find_if(sound.samples.rbegin(), sound.samples.rend(), loud);
        if (first == sound.samples.end()) return {-1, -1};
        return {double(first - sound.samples.begin()) / sound.rate,
                double(sound.samples.rend() - last) / sound.rate};
    }
    // How alike the capture from `at` on is to `line` (at the capture's
    // rate): the best normalised correlation within 30 ms either way (the
    // mixer's block is 23 ms).
    static double Likeness(const CapturedSound& sound, double at, const std::vector<float>& line) {
        const long start = std::lround(at * sound.rate);
        const long reach = sound.rate * 3 / 100;
        double best = 0;
        for (long lag = -reach; lag <= reach; ++lag) {
            double both = 0, heard = 0, said = 0;
            for (size_t i = 0; i < line.size(); ++i) {
                const long j = start + lag + long(i);
                const double h = j >= 0 && j < long(sound.samples.size()) ? sound.samples[j] : 0;
                both += h * line[i];
                heard += h * h;
                said += double(line[i]) * line[i];
            }
            if (heard > 0 && said > 0) best = std::max(best, both / std::sqrt(heard * said));
        }
        return best;
    }
    static std::vector<float> Decoded(const fs::path& file) {
        std::vector<uint8_t> bytes;
        platform::ReadFileBytes(file.string().c_str(), &bytes);
        const auto decoder = platform::SoundDecoder::Open(bytes);
        std::vector<float> samples(4096);
        std::vector<float> all;
        while (const int got = decoder ? decoder->Read(samples.data(), 4096) : 0) {
            all.insert(all.end(), samples.begin(), samples.begin() + got);
        }
        return all;
    }

    static double HeardSeconds(const std::vector<float>& samples, int rate) {
        auto loud = [](float s) { return std::abs(s) > 0.02f; };
        const auto first = std::find_if(samples.begin(), samples.end(), loud);
        const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
        return double((samples.rend() - last) - (first - samples.begin())) / rate;
    }

    std::unique_ptr<ShowFolder> folder_;
    double loudness_ = 0;
};

TEST_F(AnnouncedBreak, ItsLineSaysTheTimeLeftAsLoudAsThePlainLine) {
    std::string said;
    const CapturedSound plain = Capture({}, &said);
    const double plainLoudness = loudness_;
    const auto [plainFrom, plainTo] = Heard(plain);
    EXPECT_NEAR(plainFrom, kCue, 0.05) << "the plain line on its cue";

    // 12:37 less the 0:37 before the cue: "you have twelve minutes".
    const CapturedSound fitted = Capture({"--for", "12:37"}, &said);
    EXPECT_EQ(said.find("res/voice"), std::string::npos) << said;
    ASSERT_TRUE(LoadBreakVoice((fs::path(INTERLUDE_SOURCE_DIR) / "res").string().c_str()));
    const JoinedLine twelve = JoinVoiceClips(BreakInWords(12 * 60));
    // Where its clips join, from the cue's frame on.
    std::vector<double> joins;
    double join = kCue;
    for (std::string_view word : BreakInWords(12 * 60)) {
        join += double(JoinVoiceClips({word}).samples.size()) / twelve.rate;
        joins.push_back(join);
    }
    joins.pop_back();
    ForgetBreakVoice();
    const auto [from, to] = Heard(fitted);
    EXPECT_NEAR(from, kCue, 0.05) << "on the cue's frame";
    EXPECT_NEAR(to - from, HeardSeconds(twelve.samples, twelve.rate), 0.03);
    EXPECT_GT(Likeness(fitted, kCue, twelve.samples), 0.9);
    EXPECT_LT(Likeness(plain, kCue, twelve.samples), 0.5) << "the plain line says other words";
    EXPECT_NEAR(loudness_, plainLoudness, 1.0);
    // The clips' joins: no step beyond what the line has elsewhere.
    ASSERT_EQ(joins.size(), 2u);
    for (double at : joins) {
        EXPECT_LE(
            fitted.LargestStep(at - 0.005, at + 0.005),
            std::max(fitted.LargestStep(from, at - 0.005), fitted.LargestStep(at + 0.005, to)))
            << "at the join " << at << " s";
    }
    std::printf(
        "the plain line %.2f s at %.1f LUFS; the fitted show's %.2f s at %.1f LUFS, %.3f alike to "
        "its clips joined (the plain line %.3f)\n",
        plainTo - plainFrom, plainLoudness, to - from, loudness_,
        Likeness(fitted, kCue, twelve.samples), Likeness(plain, kCue, twelve.samples));
}

TEST_F(AnnouncedBreak, AMissingClipGivesThePlainLineSaidOnce) {
    // The clips, but for one.
    const fs::path voice = folder_->Res("voice");
    fs::remove(voice);
    fs::create_directory(voice);
    for (const auto& entry : fs::directory_iterator(fs::path(INTERLUDE_SOURCE_DIR) / "res/voice")) {
        if (entry.path().filename() != "twelve.mp3") {
            fs::create_symlink(entry.path(), voice / entry.path().filename());
        }
    }
    std::string said;
    const CapturedSound plain = Capture({}, &said);
    const auto [plainFrom, plainTo] = Heard(plain);
    const CapturedSound fitted = Capture({"--for", "12:37"}, &said);
    const std::string line =
        "interlude: res/voice/twelve.mp3: missing; the announcement says its plain line "
        "(res/you_have_7_minutes.mp3), not the break's length\n";
    const size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
    const auto [from, to] = Heard(fitted);
    EXPECT_NEAR(from, kCue, 0.05);
    EXPECT_NEAR(to - from, plainTo - plainFrom, 0.01);
    const std::vector<float> plainLine =
        Decoded(fs::path(INTERLUDE_SOURCE_DIR) / "res/you_have_7_minutes.mp3");
    EXPECT_GT(Likeness(fitted, kCue, plainLine), 0.9);
}

// A timeline without a loop section still gets the true clock; the show
// says once that it plays as written.
TEST(UnfittedShow, SaysOnceThatItPlaysAsWritten) {
    ShowFolder folder(WalkthroughTracks(), ShowSounds::TestTones);
    ASSERT_TRUE(folder.ok()) << folder.error();
    const fs::path png = folder.path() / "still.png";
    const ShowResult run = RunShow(folder, {"--for", "5:00", "--still", "2", "--out", png},
                                   {"SDL_AUDIODRIVER=dummy"}, 60);
    ASSERT_EQ(run.code, 0) << run.stderrText;
    const std::string said =
        "interlude: the show cannot be fitted to the break (no loop section); it plays as "
        "written, and the clock shows the time left\n";
    const size_t at = run.stderrText.find(said);
    EXPECT_NE(at, std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stderrText.find(said, at + 1), std::string::npos) << run.stderrText;
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
