// Pausing the output, seeking and stopping streams, as a rehearsal does,
// through the offline mixer: what is heard and where positions stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "offline_mixer_fixture.h"
#include "platform/audio/audio.h"
#include "support/sound_fixtures.h"

namespace {

using platform::StreamHandle;

constexpr int kRate = platform::kOutputRate;
// A resumed sound glides in over 5 ms.
constexpr int kRampFrames = kRate / 200;

class Rehearsing : public OfflineMixerTest {};

bool Silent(const StereoFrames& frames) {
    return std::all_of(frames.begin(), frames.end(), [](int16_t s) { return s == 0; });
}

TEST_F(Rehearsing, PauseHoldsTheMusicAndItsPositionUntilResumed) {
    const int second = kRate;
    const StereoFrames reference = Reference("music_4s.ogg", 2 * second);
    StreamHandle music = Open("music_4s.ogg");
    StreamHandle line = Open("tone_22050_mono.mp3");
    platform::PlayStream(music, false);
    const StereoFrames before = Mix(second);
    EXPECT_EQ(before, Slice(reference, 0, second));

    ASSERT_TRUE(platform::PauseAudioOutput(true));
    EXPECT_TRUE(platform::AudioOutputPaused());
    // A line asked for while paused waits with everything else.
    platform::PlayStream(line, false);
    EXPECT_TRUE(Silent(Mix(second)));
    EXPECT_EQ(platform::StreamBytePosition(music), int64_t{second} * 4);
    EXPECT_EQ(platform::StreamBytePosition(line), 0);

    ASSERT_TRUE(platform::PauseAudioOutput(false));
    platform::StopStream(line);
    const StereoFrames after = Mix(second);
    // Where it stopped, once the glide in from silence is over.
    EXPECT_EQ(Slice(after, kRampFrames, second - kRampFrames),
              Slice(reference, second + kRampFrames, second - kRampFrames));
    EXPECT_EQ(platform::StreamBytePosition(music), int64_t{2 * second} * 4);
}

struct SeekCase {
    const char* file;
    int rate;
    int channels;
    // Whether output frames fall on whole source frames, so that a take
    // after a seek can match an uninterrupted play sample for sample.
    bool wholeRatio;
};

class Seeking : public Rehearsing, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(Seeking, ReadsTheNewPlaceAtOnceAndPlaysOnFromIt) {
    const SeekCase& c = GetParam();
    const int frameBytes = 2 * c.channels;
    const StereoFrames reference = Reference(c.file, kRate);
    StreamHandle stream = Open(c.file);
    platform::PlayStream(stream, false);
    Mix(kRate / 4);

    // Forward to 0.5 s, and back to 0.2 s: each reads its place at once.
    for (const double to : {0.5, 0.2}) {
        const int64_t bytes = platform::StreamSecondsToBytes(stream, to);
        EXPECT_EQ(bytes, std::llround(to * c.rate) * frameBytes);
        ASSERT_TRUE(platform::SeekStream(stream, bytes));
        EXPECT_EQ(platform::StreamBytePosition(stream), bytes);

        const StereoFrames heard = Mix(kRate / 10);
        EXPECT_EQ(platform::StreamBytePosition(stream),
                  std::llround((to + 0.1) * c.rate) * frameBytes);
        if (c.wholeRatio) {
            // The MP3 decoder's state after a seek is not bit for bit that
            // of a fresh start; rounding apart, the same sound.
            EXPECT_LE(MaxDifference(heard, Slice(reference, std::llround(to * kRate), kRate / 10)),
                      2)
                << "at " << to;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ToneFiles, Seeking,
                         ::testing::Values(SeekCase{"music_4s.ogg", 44100, 2, true},
                                           SeekCase{"tone_22050_mono.ogg", 22050, 1, true},
                                           SeekCase{"tone_22050_mono.mp3", 22050, 1, true},
                                           SeekCase{"tone_44100_stereo.mp3", 44100, 2, true},
                                           SeekCase{"tone_48000_stereo.mp3", 48000, 2, false}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name;
                         });

TEST_F(Rehearsing, SeeksStayWithinTheSoundAndAnEndedStreamPlaysOnFromItsNewPlace) {
    StreamHandle line = Open("tone_22050_mono.ogg");  // one second
    const int64_t length = platform::StreamLengthBytes(line);
    EXPECT_EQ(length, 22050 * 2);

    platform::PlayStream(line, false);
    ASSERT_TRUE(platform::SeekStream(line, -1000));
    EXPECT_EQ(platform::StreamBytePosition(line), 0);
    ASSERT_TRUE(platform::SeekStream(line, 10 * length + 1));
    EXPECT_EQ(platform::StreamBytePosition(line), length);
    EXPECT_TRUE(Silent(Mix(kBlock)));

    // Ended: a seek leaves it stopped at its new place ...
    ASSERT_TRUE(platform::SeekStream(line, length / 2));
    EXPECT_TRUE(Silent(Mix(kRate / 4)));
    EXPECT_EQ(platform::StreamBytePosition(line), length / 2);
    // ... and a play goes on from there to the end.
    platform::PlayStream(line, false);
    const StereoFrames rest = Mix(kRate);
    EXPECT_FALSE(Silent(Slice(rest, 0, kRate / 2 - kBlock)));
    EXPECT_TRUE(Silent(Slice(rest, kRate / 2 + kBlock, kRate / 2 - kBlock)));
    EXPECT_EQ(platform::StreamBytePosition(line), length);
    EXPECT_FALSE(platform::SeekStream(0, 0));
}

TEST_F(Rehearsing, StopSilencesALineAndItsNextPlayStartsFromTheBeginning) {
    const StereoFrames once = Reference("tone_22050_mono.mp3", kRate / 2);
    StreamHandle line = Open("tone_22050_mono.mp3");
    platform::PlayStream(line, false);
    Mix(kRate / 4);
    ASSERT_TRUE(platform::StopStream(line));
    EXPECT_TRUE(Silent(Mix(kRate / 4)));
    EXPECT_EQ(platform::StreamBytePosition(line), 22050 / 4 * 2);

    // As the director asks for it in every frame an event holds.
    platform::PlayStream(line, false);
    EXPECT_EQ(platform::StreamBytePosition(line), 0);
    EXPECT_LE(MaxDifference(Mix(kRate / 2), once), 2);

    // A line that was only sought is stopped back to its beginning too.
    ASSERT_TRUE(platform::StopStream(line));
    ASSERT_TRUE(platform::SeekStream(line, 22050));
    ASSERT_TRUE(platform::StopStream(line));
    platform::PlayStream(line, false);
    EXPECT_EQ(platform::StreamBytePosition(line), 0);
}

TEST_F(Rehearsing, ASeekWhilePausedReadsItsPlaceAndIsHeardFromThereOnResume) {
    const StereoFrames reference = Reference("music_4s.ogg", 3 * kRate);
    StreamHandle music = Open("music_4s.ogg");
    platform::PlayStream(music, false);
    Mix(kRate / 2);
    platform::PauseAudioOutput(true);
    Mix(kBlock);
    const int64_t to = platform::StreamSecondsToBytes(music, 2.0);
    ASSERT_TRUE(platform::SeekStream(music, to));
    EXPECT_EQ(platform::StreamBytePosition(music), to);
    EXPECT_TRUE(Silent(Mix(kRate / 4)));
    EXPECT_EQ(platform::StreamBytePosition(music), to);

    platform::PauseAudioOutput(false);
    const StereoFrames heard = Mix(kRate / 2);
    EXPECT_EQ(heard, Slice(reference, 2 * kRate, kRate / 2));
    EXPECT_EQ(platform::StreamBytePosition(music), to + kRate / 2 * 4);
}

}  // namespace
