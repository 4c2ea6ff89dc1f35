// Sound decoded and joined before the mixer gets it (the line that says a
// break): played as a file's sound is, and given new samples only while it
// does not play.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "offline_mixer_fixture.h"
#include "platform/audio/audio.h"
#include "support/sound_fixtures.h"

namespace {

using platform::StreamHandle;

constexpr int kRate = platform::kOutputRate;
constexpr int kVoiceRate = 22050;

class SamplesStream : public OfflineMixerTest {};

// A tone of `hz` at 22,050 Hz, mono, at half scale.
std::vector<float> Tone(double hz, double seconds) {
    std::vector<float> samples(static_cast<size_t>(std::lround(seconds * kVoiceRate)));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / kVoiceRate));
    }
    return samples;
}

double PitchOf(const StereoFrames& out, double fromSeconds, double seconds) {
    return ZeroCrossingsPerSecond(
               Channel(out, 0, size_t(fromSeconds * kRate), size_t(seconds * kRate)), kRate) /
           2;
}

bool Silent(const StereoFrames& frames, size_t first, size_t count) {
    for (size_t i = 2 * first; i < 2 * (first + count) && i < frames.size(); ++i) {
        if (frames[i] != 0) return false;
    }
    return true;
}

TEST_F(SamplesStream, PlaysAtItsOwnPitchForItsLength) {
    const StreamHandle line = platform::CreateStreamFromSamples(Tone(440, 1.0), 1, kVoiceRate);
    ASSERT_NE(line, 0u);
    EXPECT_EQ(platform::StreamLengthBytes(line), int64_t{kVoiceRate} * 2);
    platform::PlayStream(line, false);
    const StereoFrames out = Mix(kRate * 3 / 2);
    EXPECT_NEAR(PitchOf(out, 0.25, 0.5), 440, 4.4);
    EXPECT_FALSE(Silent(out, kRate - 64, 64));
    EXPECT_TRUE(Silent(out, kRate + 64, kRate / 2 - 64));
    EXPECT_TRUE(platform::StreamEnded(line));
}

TEST_F(SamplesStream, TakesNewSamplesOnlyWhileItDoesNotPlay) {
    const StreamHandle line = platform::CreateStreamFromSamples(Tone(440, 1.0), 1, kVoiceRate);
    ASSERT_NE(line, 0u);
    platform::PlayStream(line, false);
    StereoFrames out = Mix(kRate / 2);
    // Playing: it says its words to their end.
    EXPECT_FALSE(platform::ReplaceStreamSamples(line, Tone(880, 0.5), 1, kVoiceRate));
    out = Mix(kRate);
    EXPECT_NEAR(PitchOf(out, 0.1, 0.3), 440, 4.4);
    EXPECT_TRUE(platform::StreamEnded(line));

    // Ended: the new samples, from their beginning, at their length.
    ASSERT_TRUE(platform::ReplaceStreamSamples(line, Tone(880, 0.5), 1, kVoiceRate));
    EXPECT_EQ(platform::StreamLengthBytes(line), int64_t{kVoiceRate} * 2 / 2);
    platform::PlayStream(line, false);
    out = Mix(kRate);
    EXPECT_NEAR(PitchOf(out, 0.1, 0.3), 880, 8.8);
    EXPECT_TRUE(Silent(out, kRate / 2 + 64, kRate / 2 - 64));

    // Stopped in the middle, and never played: the same.
    platform::PlayStream(line, false);
    Mix(kRate / 10);
    platform::StopStream(line);
    ASSERT_TRUE(platform::ReplaceStreamSamples(line, Tone(660, 0.5), 1, kVoiceRate));
    platform::PlayStream(line, false);
    out = Mix(kRate / 2);
    EXPECT_NEAR(PitchOf(out, 0.1, 0.3), 660, 6.6);
}

TEST_F(SamplesStream, RefusesWhatItCannotPlay) {
    const std::vector<float> tone = Tone(440, 0.1);
    EXPECT_EQ(platform::CreateStreamFromSamples({}, 1, kVoiceRate), 0u);
    EXPECT_EQ(platform::CreateStreamFromSamples(tone, 3, kVoiceRate), 0u);
    EXPECT_EQ(platform::CreateStreamFromSamples(tone, 1, 0), 0u);
    EXPECT_EQ(platform::CreateStreamFromSamples(std::vector<float>(3), 2, kVoiceRate), 0u)
        << "half a frame";
    const StreamHandle line = platform::CreateStreamFromSamples(tone, 1, kVoiceRate);
    ASSERT_NE(line, 0u);
    EXPECT_FALSE(platform::ReplaceStreamSamples(line, {}, 1, kVoiceRate));
    EXPECT_FALSE(platform::ReplaceStreamSamples(line, tone, 1, 12));
    EXPECT_FALSE(platform::ReplaceStreamSamples(0, tone, 1, kVoiceRate));
    // A file's stream keeps its file.
    const StreamHandle file = Open("tone_22050_mono.mp3");
    EXPECT_FALSE(platform::ReplaceStreamSamples(file, tone, 1, kVoiceRate));
}

}  // namespace
