// The show's own timeline, show/sync.tracks: the committed track files are
// what it compiles to, and its story holds together on the big screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "director/director.h"
#include "platform/audio/audio.h"
#include "platform/font/font_outline.h"
#include "render/outline_text.h"
#include "show_check.h"
#include "show_tracks_text.h"
#include "timeline/key_track.h"
#include "timeline/show_tracks.h"
#include "timeline/track_text.h"

namespace {

const std::string kSourceDir = SOURCE_DIR;
const std::string kTimeline = kSourceDir + "/show/sync.tracks";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(ShowTimeline, CommittedTrackFilesAreWhatTheSourceCompilesTo) {
    trackc::TrackSource source;
    std::vector<std::string> errors;
    ASSERT_TRUE(trackc::ParseTrackSource(ReadFile(kTimeline), kTimeline, nullptr, &source, &errors))
        << ::testing::PrintToString(errors);
    ASSERT_EQ(source.base, kShowTrackSetName);
    // Every track is named, the empty ones too, so that compiling the source
    // writes all fifteen files and leaves none behind from an older version.
    for (const char* name : kShowTrackNames) {
        SCOPED_TRACE(name);
        const trackc::Track* track = nullptr;
        for (const trackc::Track& t : source.tracks) {
            if (t.name == name) track = &t;
        }
        ASSERT_NE(track, nullptr) << "the source has no track " << name;
        const std::string file = kSourceDir + "/res/" + kShowTrackSetName + "_" + name + ".track";
        EXPECT_TRUE(ReadFile(file) == trackc::EncodeTrackFile(*track))
            << file << " is not what the source compiles to: run trackc compile show/sync.tracks";
    }
    ASSERT_TRUE(source.loop) << "the show has no loop section to fit it to a break";
    EXPECT_TRUE(ReadFile(trackc::LoopFilePath(kSourceDir + "/res", kShowTrackSetName)) ==
                trackc::EncodeLoopFile(source.loop))
        << "res/sync.loop.track is not what the source compiles to";
}

TEST(ShowTimeline, PassesTheTrackCompilersCheck) {
    trackc::TrackSource source;
    std::vector<std::string> errors;
    ASSERT_TRUE(trackc::ParseTrackSource(ReadFile(kTimeline), kTimeline, nullptr, &source, &errors))
        << ::testing::PrintToString(errors);
    double musicSeconds = 0;
    std::string error;
    ASSERT_TRUE(
        trackc::SoundFileSeconds(kSourceDir + "/res/bandesonore.ogg", &musicSeconds, &error))
        << error;
    // The voice lines are found under res/ of the current directory, as the
    // show finds them.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(kSourceDir.c_str()), 0);
    const trackc::VoiceLineSeconds voiceLines = trackc::ShowVoiceLineSeconds();
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(voiceLines.size(), 9u);

    const trackc::ShowCheck check =
        trackc::CheckShowTimeline(source, kTimeline, musicSeconds, voiceLines);
    EXPECT_TRUE(check.problems.empty()) << ::testing::PrintToString(check.problems);
    EXPECT_TRUE(check.endsByEvent);
    EXPECT_TRUE(check.breakTimeline) << "the loop section does not fit the show";
}

// ---- the story, frame by frame ----------------------------------------------

// The show as the hall sees it on a 60 Hz screen: what the director reads
// in every frame until the frame that ends it.
struct Frame {
    double row;
    int32_t scene;
    int32_t event;
    float fishZ;
};

// The story below names the events by number (105 brings the music back,
// 107 ends the show) on purpose: it checks the show as written against the
// rules as they stand, so a moved event fails here.
constexpr double kRowsPerFrame = ROWS_PER_SECOND / 60.0;
constexpr double kMusicRows = 8 * 60 * ROWS_PER_SECOND;  // res/bandesonore.ogg

class ShowStory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        trackc::ShowTracksFromText tracks(ReadFile(kTimeline), kTimeline);
        ASSERT_TRUE(tracks.ok()) << ::testing::PrintToString(tracks.errors());
        frames_ = new std::vector<Frame>;
        for (int64_t f = 0;; ++f) {
            const double row = f * kRowsPerFrame;
            if (row > kMusicRows + ROWS_PER_SECOND) break;
            Frame frame{row, TruncateControlValue(SampleKeyTrack(showTracks[kControl1], row)),
                        TruncateControlValue(SampleKeyTrack(showTracks[kControl2], row)),
                        SampleKeyTrack(showTracks[kFishZ], row)};
            frames_->push_back(frame);
            if (frame.event == 107) break;
        }
    }
    static void TearDownTestSuite() {
        delete frames_;
        frames_ = nullptr;
    }

    // The row of the first frame from `from` on that matches, if any.
    template <typename Match>
    static std::optional<double> FirstRow(Match match, double from = 0) {
        for (const Frame& f : *frames_) {
            if (f.row >= from && match(f)) return f.row;
        }
        return std::nullopt;
    }

    static std::vector<Frame>* frames_;
};

std::vector<Frame>* ShowStory::frames_ = nullptr;

TEST_F(ShowStory, TheClockRunsOutBeforeEindeAndTheShowThenEndsItself) {
    const auto countdown = FirstRow([](const Frame& f) { return f.scene == 2; });
    const auto einde = FirstRow([](const Frame& f) { return f.scene == 5; });
    const auto end = FirstRow([](const Frame& f) { return f.event == 107; });
    ASSERT_TRUE(countdown && einde && end);
    // The clock runs on its own one-second timer from the countdown's frame;
    // a live run may see it up to about a second late.
    const double zeroRow = *countdown + (7 * 60 + 1) * ROWS_PER_SECOND;
    EXPECT_GE(*einde, zeroRow) << "EINDE comes before the clock can have reached 00:00";
    EXPECT_GT(*end, *einde);
    EXPECT_LT(*end, kMusicRows);
    // Once the clock runs, the picture never falls back to the announcement.
    EXPECT_FALSE(FirstRow([](const Frame& f) { return f.scene == 1; }, *countdown));
}

// How long a voice line plays: mixed offline until its position stops.
double PlayedSeconds(const std::string& path) {
    EXPECT_TRUE(platform::OpenOfflineMixer());
    platform::StartAudioOutput();
    const platform::StreamHandle line = platform::CreateStreamFromFile(path.c_str());
    EXPECT_NE(line, 0u) << path;
    platform::PlayStream(line, false);
    std::vector<int16_t> block(2 * 4096);
    int64_t last = -1;
    for (int i = 0; i < 1000 && platform::StreamBytePosition(line) != last; ++i) {
        last = platform::StreamBytePosition(line);
        platform::MixOffline(block.data(), 4096);
    }
    const double seconds = platform::StreamBytesToSeconds(line, last);
    platform::CloseAudioOutput();
    return seconds;
}

TEST_F(ShowStory, EveryVoiceLineIsHeardToItsEnd) {
    // The music is silent from a voice event until the next frame with 105:
    // that frame must come after the line has ended, and no other line may
    // start over it. The announcement's lines follow one another.
    struct Line {
        const char* file;
        int32_t scene;  // 1: a cue of the announcement; 0: a sound event
        int32_t value;
    };
    const Line lines[] = {
        {"attention_humans_this_is_the_mid_compo_break.mp3", 1, 1},
        {"go_into_the_tunnel_and_pee_then_come_back_with_a_beer.mp3", 1, 2},
        {"you_have_7_minutes.mp3", 1, 3},
        {"nobody_expects_the_spanish_inquisition.mp3", 0, 100},
        {"this_can_be_done_on_a_c64.mp3", 0, 101},
        {"booze.mp3", 0, 102},
        {"c64.mp3", 0, 103},
        {"access_denied.mp3", 0, 104},
        {"pants_off.mp3", 0, 106},
    };
    auto cues = [](const Line& line) {
        return [line](const Frame& f) {
            return line.scene == 1 ? f.scene == 1 && f.event == line.value : f.event == line.value;
        };
    };
    struct Heard {
        double from, to;
        const char* file;
    };
    std::vector<Heard> heard;
    for (const Line& line : lines) {
        SCOPED_TRACE(line.file);
        const double seconds = PlayedSeconds(kSourceDir + "/res/" + line.file);
        const auto start = FirstRow(cues(line));
        ASSERT_TRUE(start) << "never played";
        const double stop = *start + seconds * ROWS_PER_SECOND;
        // A cue still held when the line has ended would start it again.
        const auto again = FirstRow(cues(line), stop);
        EXPECT_FALSE(again) << "plays again at row " << again.value_or(0);
        if (line.scene == 0) {
            const auto back = FirstRow([](const Frame& f) { return f.event == 105; }, *start);
            ASSERT_TRUE(back) << "the music never comes back";
            EXPECT_GE(*back, stop) << "the music comes back before the line has ended";
        }
        heard.push_back({*start, stop, line.file});
    }
    for (const Heard& a : heard) {
        for (const Heard& b : heard) {
            if (&a != &b && a.from <= b.from) {
                EXPECT_GE(b.from, a.to) << b.file << " starts over " << a.file;
            }
        }
    }
    // The countdown starts as the announcement's last line ends.
    const auto countdown = FirstRow([](const Frame& f) { return f.scene == 2; });
    ASSERT_TRUE(countdown);
    EXPECT_GE(*countdown, heard[2].to);
    EXPECT_LT(*countdown, heard[2].to + ROWS_PER_SECOND);
}

TEST_F(ShowStory, TheScrollerRunsItsWholeMessageOnceAfterTheAnnouncement) {
    // The pen position of the message's right end, in font B's ems.
    platform::GlyphMetrics metrics[platform::kOutlineGlyphCount];
    platform::BuildOutlineGlyphLists(EmbeddedFontB().Bytes(), "Hero Of Fools", 0, kGlyphExtrusion,
                                     metrics);
    float length = 0;
    for (const char* c = kScrollMessage; *c; ++c) {
        length += metrics[static_cast<unsigned char>(*c)].cellIncrementX;
    }
    // Eye x of the picture's edges where the scroller is drawn, 8 deep
    // under the 45-degree, 16:9 view.
    const double edge = 8.0 * std::tan(22.5 * std::numbers::pi / 180.0) * 16.0 / 9.0;

    const auto announced = FirstRow([](const Frame& f) { return f.scene == 2; });
    const auto einde = FirstRow([](const Frame& f) { return f.scene == 5; });
    ASSERT_TRUE(announced && einde);
    const Frame* previous = nullptr;
    double fastest = 0;
    for (const Frame& f : *frames_) {
        // x is where the message starts; its glyphs lie from x to x + length.
        if (f.row < *announced) {
            ASSERT_GE(f.fishZ, edge) << "the message shows under the announcement at row " << f.row;
        }
        if (f.row >= *einde) {
            ASSERT_LE(f.fishZ + length, -edge) << "the message shows under EINDE at row " << f.row;
        }
        const bool onScreen = f.fishZ < edge && f.fishZ + length > -edge;
        if (previous && onScreen) {
            ASSERT_LE(f.fishZ, previous->fishZ) << "the message runs back at row " << f.row;
            fastest = std::max(fastest, double(previous->fishZ - f.fishZ) /
                                            (f.row - previous->row) * ROWS_PER_SECOND);
        }
        previous = &f;
    }
    // The back of the hall reads it at no more than a quarter of the picture's
    // width a second.
    EXPECT_LE(fastest, edge * 2 / 4);
}

}  // namespace
