// A stream that jumps, as the show's music does when it is fitted to a
// break: what is heard at the seam (of a test tone, and of the show's own
// music at the joins of its loop section), where the position stands, and
// the show's music clock following the jumps, with and without a music file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/countdown.h"
#include "director/break_fit.h"
#include "offline_mixer_fixture.h"
#include "platform/audio/audio.h"
#include "support/sound_fixtures.h"
#include "support/temporary_folder.h"
#include "timeline/break_plan.h"
#include "timeline/show_sound.h"
#include "timeline/show_tracks.h"
#include "timeline/track_text.h"

namespace {

using platform::StreamHandle;

constexpr int kRate = platform::kOutputRate;
constexpr int kFade = kRate * 3 / 100;  // the crossfade, 30 ms

class Jumping : public OfflineMixerTest {};

TEST_F(Jumping, GoesOnAtTheNewPlaceWithoutAStepAndThePositionFollows) {
    // music_4s.ogg holds 440 and 660 Hz. The first jump lands half a
    // period of 440 Hz off the phase it leaves, where a plain cut clicks.
    constexpr int kFrom = kRate, kTo = kRate / 4 + 50, kLater = 3 * kRate;
    const StereoFrames reference = Reference("music_4s.ogg", 4 * kRate);
    StereoFrames cut = Slice(reference, 0, kFrom);
    const StereoFrames after = Slice(reference, kTo, kRate / 10);
    cut.insert(cut.end(), after.begin(), after.end());
    const int nearby = LargestStep(reference, kFrom - kRate / 10, kRate / 5);
    ASSERT_GT(LargestStep(cut, kFrom - 10, 20), 3 * nearby) << "the fixture has no seam to hide";

    StreamHandle music = Open("music_4s.ogg");
    const platform::StreamJump jumps[] = {{4 * int64_t{kFrom}, 4 * int64_t{kTo}},
                                          {4 * int64_t{kFrom}, 4 * int64_t{kLater}}};
    ASSERT_TRUE(platform::SetStreamJumps(music, jumps));
    platform::PlayStream(music, false);
    // Where the music stands after t frames: 1 s of it, then from kTo back
    // to 1 s, then from 3 s to its end.
    constexpr int kSecond = kFrom + (kFrom - kTo);
    constexpr int kTotal = kSecond + (4 * kRate - kLater);
    auto expected = [&](int t) {
        if (t < kFrom) return int64_t{t};
        if (t < kSecond) return int64_t{kTo} + (t - kFrom);
        return int64_t{kLater} + std::min(t, kTotal) - kSecond;
    };
    const StereoFrames out = Mix(kTotal + kRate / 10, [&](int done) {
        EXPECT_EQ(platform::StreamBytePosition(music), 4 * expected(done)) << done;
        EXPECT_EQ(platform::StreamJumpsTaken(music), done < kFrom     ? 0u
                                                     : done < kSecond ? 1u
                                                                      : 2u)
            << done;
    });

    // Untouched before the crossfade, the new place after it.
    EXPECT_EQ(MaxDifference(Slice(out, 0, kFrom - kFade), Slice(reference, 0, kFrom - kFade)), 0);
    EXPECT_LE(MaxDifference(Slice(out, kFrom, kSecond - kFade - kFrom),
                            Slice(reference, kTo, kSecond - kFade - kFrom)),
              2);
    EXPECT_LE(MaxDifference(Slice(out, kSecond, kTotal - kSecond),
                            Slice(reference, kLater, kTotal - kSecond)),
              2);
    // At each seam no step beyond what the music itself has nearby; where
    // the two places are alike (the second seam) equal power lifts the
    // crossfade by up to 3 dB, and its steps with it.
    for (int seam : {kFrom, kSecond}) {
        EXPECT_LE(LargestStep(out, seam - kFade - 10, kFade + 20), nearby * 3 / 2) << seam;
    }
}

TEST_F(Jumping, AJumpWaitsForItsPlaceAndTakenOnesAreSkipped) {
    StreamHandle music = Open("music_4s.ogg");
    // The first jump counts as taken: only the second is.
    const platform::StreamJump jumps[] = {{4 * int64_t{kRate}, 0},
                                          {4 * int64_t{2 * kRate}, 4 * int64_t{kRate / 2}}};
    ASSERT_TRUE(platform::SetStreamJumps(music, jumps, 1));
    EXPECT_EQ(platform::StreamJumpsTaken(music), 1u);
    platform::PlayStream(music, false);
    Mix(kRate * 5 / 2);
    EXPECT_EQ(platform::StreamJumpsTaken(music), 2u);
    EXPECT_EQ(platform::StreamBytePosition(music), 4 * int64_t{kRate});

    // A seek past a jump's place leaves it waiting: the play runs on to
    // its end.
    const platform::StreamJump later[] = {{4 * int64_t{2 * kRate}, 0}};
    ASSERT_TRUE(platform::SetStreamJumps(music, later));
    ASSERT_TRUE(platform::SeekStream(music, 4 * int64_t{kRate * 5 / 2}));
    Mix(2 * kRate);
    EXPECT_EQ(platform::StreamJumpsTaken(music), 0u);
    EXPECT_EQ(platform::StreamBytePosition(music), platform::StreamLengthBytes(music));

    EXPECT_FALSE(platform::SetStreamJumps(0, jumps));
    EXPECT_EQ(platform::StreamJumpsTaken(0), 0u);
}

TEST_F(Jumping, AResampledMonoStreamJumpsToo) {
    // One second at 22,050 Hz: 0.5 s back to 0.2 s.
    StreamHandle line = Open("tone_22050_mono.ogg");
    const platform::StreamJump jumps[] = {{2 * 11025, 2 * 4410}};
    ASSERT_TRUE(platform::SetStreamJumps(line, jumps));
    platform::PlayStream(line, false);
    Mix(kRate * 2 / 5);
    EXPECT_EQ(platform::StreamBytePosition(line), 2 * 8820);
    EXPECT_EQ(platform::StreamJumpsTaken(line), 0u);
    Mix(kRate / 5);
    // A crossfade's length in source frames is not whole here: within a frame.
    EXPECT_NEAR(platform::StreamBytePosition(line), 2 * (4410 + 2205), 2);
    EXPECT_EQ(platform::StreamJumpsTaken(line), 1u);
}

// A show fitted again while its music plays: the jumps to come are replaced,
// those kept (taken, under way or about to be) stay as they were. Whenever
// the list changes, the sound and the position are those of a play that
// had the last list from its start.
TEST_F(Jumping, NewJumpsToComeLeaveTheOnesKeptAsTheyWere) {
    constexpr int kFrom = kRate, kTo = kRate / 4 + 50, kLater = 3 * kRate;
    constexpr int kSecondFrom = kTo + kRate / 2;  // half a second after the first jump, back
    const platform::StreamJump first{4 * int64_t{kFrom}, 4 * int64_t{kTo}};
    const platform::StreamJump planned[] = {first, {4 * int64_t{kFrom}, 4 * int64_t{kLater}}};
    const platform::StreamJump replanned[] = {first, {4 * int64_t{kSecondFrom}, 0}};
    constexpr int kLength = 2 * kRate;
    // A play with the new list from its start.
    StreamHandle music = Open("music_4s.ogg");
    ASSERT_TRUE(platform::SetStreamJumps(music, replanned));
    platform::PlayStream(music, false);
    std::vector<int64_t> positions;
    std::vector<size_t> taken;
    const StereoFrames reference = Mix(kLength, [&](int) {
        positions.push_back(platform::StreamBytePosition(music));
        taken.push_back(platform::StreamJumpsTaken(music));
    });
    ASSERT_EQ(taken.back(), 2u);

    const struct {
        const char* name;
        int changedAt;  // frames mixed when the list changes
    } kCases[] = {
        {"well before the first jump", kFrom / 2},
        {"its spare ready, its crossfade about to begin", kFrom - kFade - kBlock / 2},
        {"its crossfade under way", kFrom - kFade / 2},
        {"just after it", kFrom + kBlock},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Reopen();
        music = Open("music_4s.ogg");
        ASSERT_TRUE(platform::SetStreamJumps(music, planned));
        platform::PlayStream(music, false);
        size_t block = 0;
        const StereoFrames out = Mix(kLength, [&](int done) {
            // The first jump is kept whether it has been taken or not yet.
            if (done <= c.changedAt && done + kBlock > c.changedAt) {
                ASSERT_TRUE(platform::ReplaceStreamJumpsToCome(music, replanned, 1));
            }
            EXPECT_EQ(platform::StreamBytePosition(music), positions[block]) << done;
            EXPECT_EQ(platform::StreamJumpsTaken(music), taken[block]) << done;
            ++block;
        });
        EXPECT_EQ(MaxDifference(out, reference), 0);
    }
}

// ---- the show's own music at the joins of its loop --------------------------

const std::string kSourceDir = SOURCE_DIR;

// Two seconds of the committed music from a second before `fromRow`, as
// the show's mixer plays it, jumping there to `toRow` when one is given.
StereoFrames TwoSecondsAround(int32_t fromRow, int32_t toRow = -1) {
    constexpr int64_t kBytesPerRow = kRate / 20 * 4;
    EXPECT_TRUE(platform::OpenOfflineMixer());
    platform::StartAudioOutput();
    const StreamHandle music =
        platform::CreateStreamFromFile((kSourceDir + "/res/bandesonore.ogg").c_str());
    EXPECT_NE(music, 0u);
    if (toRow >= 0) {
        const platform::StreamJump jump{fromRow * kBytesPerRow, toRow * kBytesPerRow};
        platform::SetStreamJumps(music, {&jump, 1});
    }
    platform::SeekStream(music, (fromRow - 20) * kBytesPerRow);
    platform::PlayStream(music, false);
    StereoFrames out(2 * 2 * kRate);
    for (int done = 0; done < 2 * kRate; done += kRate / 100) {
        platform::MixOffline(out.data() + 2 * done, kRate / 100);
        platform::StreamBytePosition(music);  // as the show reads its clock every frame
    }
    platform::CloseAudioOutput();
    return out;
}

TEST(ShowMusic, RunsOnAcrossEveryJoinOfTheLoop) {
    std::ifstream in(kSourceDir + "/show/sync.tracks");
    std::ostringstream text;
    text << in.rdbuf();
    trackc::TrackSource source;
    std::vector<std::string> errors;
    ASSERT_TRUE(trackc::ParseTrackSource(text.str(), "sync.tracks", nullptr, &source, &errors));
    ASSERT_TRUE(source.loop);
    KeyTrack controls[2] = {};
    for (const trackc::Track& track : source.tracks) {
        for (int i : {kControl1, kControl2}) {
            if (track.name == kShowTrackNames[i]) trackc::LoadSourceTrack(track, &controls[i]);
        }
    }
    BreakTimeline timeline;
    const auto musicEnd = static_cast<int32_t>(8 * 60 * ROWS_PER_SECOND);  // the music's 8:00
    ASSERT_TRUE(ReadBreakTimeline(&controls[kControl1], &controls[kControl2], *source.loop,
                                  musicEnd, &timeline, &errors))
        << ::testing::PrintToString(errors);
    for (KeyTrack& track : controls) std::free(track.keys);

    // The jumps of breaks of twice the show, 12:37, five minutes and the
    // shortest: back to the loop in, and on to the loop out from four bars.
    std::vector<BreakJump> joins;
    for (double seconds : {2 * 460.0, 757.0, 300.0, 76.0}) {
        for (const BreakJump& jump : BreakJumps(PlanBreak(timeline, seconds))) {
            if (std::find(joins.begin(), joins.end(), jump) == joins.end()) joins.push_back(jump);
        }
    }
    ASSERT_EQ(joins.size(), 5u);
    for (const BreakJump& join : joins) {
        SCOPED_TRACE(std::to_string(join.fromRow) + " to " + std::to_string(join.toRow));
        // The music itself within half a second of where it leaves and lands.
        const int nearby = std::max(LargestStep(TwoSecondsAround(join.fromRow), kRate / 2, kRate),
                                    LargestStep(TwoSecondsAround(join.toRow), kRate / 2, kRate));
        const StereoFrames joined = TwoSecondsAround(join.fromRow, join.toRow);
        EXPECT_LE(LargestStep(joined, kRate - kFade - 10, kFade + 20), nearby);
    }
}

// The show's clock on the offline mixer, from a folder of its own.
class MusicClock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ok());
        std::filesystem::create_directory(folder_ / "res");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        SetSoundOutput(SoundOutput::Offline);
    }
    void TearDown() override {
        platform::CloseAudioOutput();
        SetSoundOutput(SoundOutput::Device);
        if (!previous_.empty()) std::filesystem::current_path(previous_);
    }
    // In blocks of 10 ms, so that the clock stands on whole ones.
    static void MixSeconds(double seconds) {
        constexpr int kTenMs = kRate / 100;
        std::vector<int16_t> block(2 * kTenMs);
        for (int done = 0; done < seconds * kRate; done += kTenMs)
            platform::MixOffline(block.data(), kTenMs);
    }

    TemporaryFolder folder_{"interlude-jump"};
    std::filesystem::path previous_;
};

TEST_F(MusicClock, FollowsTheJumpsWithTheMusicAndWithout) {
    const MusicJump jumps[] = {{1.0, 0.25}, {1.0, 3.0}};
    for (const bool withMusic : {true, false}) {
        SCOPED_TRACE(withMusic ? "music" : "silent clock");
        std::filesystem::remove("res/bandesonore.ogg");
        if (withMusic)
            std::filesystem::copy_file(FixturePath("music_4s.ogg"), "res/bandesonore.ogg");
        ASSERT_TRUE(OpenAudio());
        EXPECT_EQ(musicStream != 0, withMusic);
        SetMusicJumps(jumps);
        StartMusic();
        MixSeconds(0.5);
        EXPECT_NEAR(MusicSeconds(), 0.5, 1e-9);
        EXPECT_EQ(MusicJumpsTaken(), 0u);
        MixSeconds(1.0);
        EXPECT_NEAR(MusicSeconds(), 0.75, 1e-9);
        EXPECT_EQ(MusicJumpsTaken(), 1u);
        MixSeconds(0.5);
        EXPECT_NEAR(MusicSeconds(), 3.25, 1e-9);
        EXPECT_EQ(MusicJumpsTaken(), 2u);
        platform::CloseAudioOutput();
    }
}

TEST_F(MusicClock, KeepsItsCountWhenTheJumpsToComeChange) {
    const MusicJump planned[] = {{1.0, 0.25}, {1.0, 3.0}};
    const MusicJump replanned[] = {{1.0, 0.25}, {0.5, 2.0}};
    for (const bool withMusic : {true, false}) {
        SCOPED_TRACE(withMusic ? "music" : "silent clock");
        std::filesystem::remove("res/bandesonore.ogg");
        if (withMusic)
            std::filesystem::copy_file(FixturePath("music_4s.ogg"), "res/bandesonore.ogg");
        ASSERT_TRUE(OpenAudio());
        SetMusicJumps(planned);
        StartMusic();
        MixSeconds(1.2);
        ASSERT_EQ(MusicJumpsTaken(), 1u);
        ReplaceMusicJumpsToCome(replanned, 1);
        const MusicPlace place = HeardMusicPlace();
        EXPECT_NEAR(place.seconds, 0.45, 1e-9);
        EXPECT_EQ(place.jumpsTaken, 1u);
        MixSeconds(0.1);
        EXPECT_NEAR(MusicSeconds(), 2.05, 1e-9);
        EXPECT_EQ(MusicJumpsTaken(), 2u);
        platform::CloseAudioOutput();
    }
}

}  // namespace
