// The audio layer through its offline mixer: what is heard, and where each
// stream's position stands, frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "offline_mixer_fixture.h"
#include "platform/audio/audio.h"
#include "support/sound_fixtures.h"

namespace {

using platform::StreamHandle;

constexpr int kRate = platform::kOutputRate;

class OfflineMixer : public OfflineMixerTest {};

bool Silent(const StereoFrames& frames, size_t first, size_t count) {
    for (size_t i = 2 * first; i < 2 * (first + count); ++i)
        if (frames[i] != 0) return false;
    return true;
}

struct DecodeCase {
    const char* file;
    int rate;
    int channels;
    double seconds;
    double leftHz;
    double rightHz;
};

class Decoding : public OfflineMixer, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decoding, PlaysItsFullLengthAtItsOwnPitch) {
    const DecodeCase& c = GetParam();
    StreamHandle stream = Open(c.file);
    ASSERT_TRUE(platform::PlayStream(stream, false));
    StereoFrames out = Mix(static_cast<int>((c.seconds + 0.5) * kRate));

    // The position stops at the file's full length, in its own format.
    const int64_t fileBytes = std::llround(c.seconds * c.rate) * c.channels * 2;
    EXPECT_EQ(platform::StreamBytePosition(stream), fileBytes);
    EXPECT_DOUBLE_EQ(platform::StreamBytesToSeconds(stream, fileBytes), c.seconds);

    // Heard for as long as the file lasts, then silence.
    const size_t heardFrames = std::llround(c.seconds * kRate);
    EXPECT_FALSE(Silent(out, heardFrames - 64, 64));
    EXPECT_TRUE(Silent(out, heardFrames + 1, out.size() / 2 - heardFrames - 1));

    // At the right pitch, whatever the file's rate.
    const size_t middle = heardFrames / 4;
    const size_t window = heardFrames / 2;
    EXPECT_NEAR(ZeroCrossingsPerSecond(Channel(out, 0, middle, window), kRate), 2 * c.leftHz,
                0.01 * c.leftHz);
    EXPECT_NEAR(ZeroCrossingsPerSecond(Channel(out, 1, middle, window), kRate), 2 * c.rightHz,
                0.01 * c.rightHz);
}

INSTANTIATE_TEST_SUITE_P(
    ToneFiles, Decoding,
    ::testing::Values(DecodeCase{"tone_22050_mono.mp3", 22050, 1, 1.0, 440, 440},
                      DecodeCase{"tone_22050_mono.ogg", 22050, 1, 1.0, 440, 440},
                      DecodeCase{"tone_44100_stereo.mp3", 44100, 2, 1.5, 440, 660},
                      DecodeCase{"tone_44100_stereo.ogg", 44100, 2, 1.5, 440, 660},
                      DecodeCase{"tone_48000_stereo.mp3", 48000, 2, 1.0, 1000, 1500}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name;
    });

TEST_F(OfflineMixer, UpsamplingKeepsTheToneAndRemovesItsMirrorImage) {
    // An 8 kHz tone at 22,050 Hz: doubling the rate naively also puts out
    // its mirror image at 22,050 - 8,000 Hz.
    StreamHandle stream = Open("tone_22050_8k.ogg");
    platform::PlayStream(stream, false);
    StereoFrames out = Mix(kRate);
    std::vector<double> left = Channel(out, 0, kRate / 4, kRate / 2);
    const double halfScale = 0.5 * 32767;
    EXPECT_NEAR(ToneAmplitude(left, kRate, 8000) / halfScale, 1.0, 0.03);
    EXPECT_LT(ToneAmplitude(left, kRate, 22050 - 8000) / halfScale, 1e-3);  // below -60 dB
}

TEST_F(OfflineMixer, RepeatedPlayRequestsLeaveAPlayingLineAlone) {
    const int lineFrames = kRate;  // the line lasts one second
    StereoFrames once = Reference("tone_22050_mono.mp3", lineFrames);

    StreamHandle line = Open("tone_22050_mono.mp3");
    // As the director does while an event value holds: a request before
    // every block, for less than the line lasts.
    StereoFrames requested = Mix(lineFrames, [&](int frame) {
        if (frame < lineFrames * 3 / 4) {
            EXPECT_TRUE(platform::PlayStream(line, false));
        }
    });
    EXPECT_EQ(requested, once);
    EXPECT_EQ(platform::StreamBytePosition(line), 22050 * 2);
}

TEST_F(OfflineMixer, AnEndedStreamStaysAtItsEndAndReplaysFromItsStart) {
    const int lineFrames = kRate;
    StereoFrames once = Reference("tone_22050_mono.mp3", lineFrames);

    StreamHandle line = Open("tone_22050_mono.mp3");
    platform::PlayStream(line, false);
    StereoFrames first = Mix(lineFrames + kRate / 2);
    EXPECT_TRUE(Silent(first, lineFrames, kRate / 2));
    EXPECT_EQ(platform::StreamBytePosition(line), 22050 * 2);

    // A later request starts it again from its beginning.
    ASSERT_TRUE(platform::PlayStream(line, false));
    EXPECT_EQ(platform::StreamBytePosition(line), 0);
    // The same sound again, but for rounding: the MP3 decoder's state after
    // seeking back is not bit for bit that of a fresh start.
    StereoFrames second = Mix(lineFrames);
    EXPECT_LE(MaxDifference(second, once), 2);
    EXPECT_EQ(platform::StreamBytePosition(line), 22050 * 2);
}

TEST_F(OfflineMixer, RestartStartsAPlayingStreamAgain) {
    StereoFrames once = Reference("tone_44100_stereo.ogg", kRate);
    StreamHandle stream = Open("tone_44100_stereo.ogg");
    platform::PlayStream(stream, false);
    Mix(kRate / 2);
    EXPECT_EQ(platform::StreamBytePosition(stream), kRate / 2 * 4);

    ASSERT_TRUE(platform::PlayStream(stream, true));
    EXPECT_EQ(platform::StreamBytePosition(stream), 0);
    EXPECT_EQ(Mix(kRate), once);
}

TEST_F(OfflineMixer, MutedMusicIsSilentWhileItsPositionAdvances) {
    const int second = kRate;
    StereoFrames unmuted = Reference("music_4s.ogg", 3 * second);

    StreamHandle music = Open("music_4s.ogg");
    platform::PlayStream(music, false);
    StereoFrames out = Mix(3 * second, [&](int frame) {
        if (frame == 1 * second / kBlock * kBlock) platform::SetStreamVolume(music, 0.0f);
        if (frame == 2 * second / kBlock * kBlock) platform::SetStreamVolume(music, 1.0f);
    });
    const size_t muteAt = second / kBlock * kBlock;
    const size_t unmuteAt = 2 * second / kBlock * kBlock;

    // Silent from the end of the first block after the call until unmuted.
    EXPECT_TRUE(Silent(out, muteAt + kBlock, unmuteAt - muteAt - kBlock));
    // The music went on underneath: unmuted, it is where it would have been.
    EXPECT_EQ(Slice(out, unmuteAt + kBlock, second - kBlock),
              Slice(unmuted, unmuteAt + kBlock, second - kBlock));
    EXPECT_EQ(platform::StreamBytePosition(music), 3 * second * 4);

    // The mute glides over a few milliseconds instead of cutting: no step
    // larger than the tone's own, and not over before 2 ms.
    int largestStep = 0;
    size_t lastSound = muteAt;
    for (size_t i = muteAt; i < muteAt + kBlock; ++i) {
        largestStep = std::max(largestStep, std::abs(out[2 * i] - out[2 * i - 2]));
        if (out[2 * i] != 0) lastSound = i;
    }
    EXPECT_LT(largestStep, 1200);
    EXPECT_GT(lastSound - muteAt, static_cast<size_t>(kRate / 500));
}

TEST_F(OfflineMixer, FullVolumeOnAStreamAtFullVolumeChangesNothing) {
    StereoFrames unchanged = Reference("music_4s.ogg", kRate);
    StreamHandle music = Open("music_4s.ogg");
    platform::PlayStream(music, false);
    EXPECT_EQ(Mix(kRate, [&](int) { EXPECT_TRUE(platform::SetStreamVolume(music, 1.0f)); }),
              unchanged);
}

TEST_F(OfflineMixer, AVoiceLineOverMutedMusicSoundsAlone) {
    StereoFrames voiceAlone = Reference("tone_22050_mono.mp3", kRate / 2);
    StreamHandle music = Open("music_4s.ogg");
    StreamHandle voice = Open("tone_22050_mono.mp3");
    platform::PlayStream(music, false);
    Mix(kRate / 2);
    // A voice event: the play request first, then the music muted.
    platform::PlayStream(voice, false);
    platform::SetStreamVolume(music, 0.0f);
    StereoFrames out = Mix(kRate / 2);
    EXPECT_EQ(Slice(out, kBlock, kRate / 2 - kBlock),
              Slice(voiceAlone, kBlock, kRate / 2 - kBlock));
}

TEST_F(OfflineMixer, HandleZeroAndStaleHandlesDoNothing) {
    StreamHandle old = Open("tone_22050_mono.mp3");
    StereoFrames musicAlone = Reference("music_4s.ogg", kRate / 2);
    // `old` belonged to the mixer that Reference closed.
    StreamHandle music = Open("music_4s.ogg");
    platform::PlayStream(music, false);
    StereoFrames out = Mix(kRate / 2, [&](int) {
        for (StreamHandle handle : {StreamHandle{0}, old, StreamHandle{0xFFFFFFFF}}) {
            EXPECT_FALSE(platform::PlayStream(handle, false));
            EXPECT_FALSE(platform::PlayStream(handle, true));
            EXPECT_FALSE(platform::SetStreamVolume(handle, 0.0f));
            EXPECT_EQ(platform::StreamBytePosition(handle), 0);
            EXPECT_EQ(platform::StreamBytesToSeconds(handle, 176400), 0.0);
        }
    });
    EXPECT_EQ(out, musicAlone);
}

TEST_F(OfflineMixer, BytesToSecondsUsesEachStreamsOwnByteRate) {
    struct Case {
        const char* file;
        int64_t bytesPerSecond;
    };
    for (Case c : {Case{"tone_22050_mono.mp3", 22050 * 2}, Case{"tone_44100_stereo.ogg", 44100 * 4},
                   Case{"tone_48000_stereo.mp3", 48000 * 4}}) {
        StreamHandle stream = Open(c.file);
        EXPECT_DOUBLE_EQ(platform::StreamBytesToSeconds(stream, c.bytesPerSecond), 1.0) << c.file;
        EXPECT_DOUBLE_EQ(platform::StreamBytesToSeconds(stream, c.bytesPerSecond * 3 / 2), 1.5)
            << c.file;
    }
}

TEST_F(OfflineMixer, NothingIsHeardOrCountedBeforePlayOrBeforeTheOutputStarts) {
    platform::CloseAudioOutput();
    ASSERT_TRUE(platform::OpenOfflineMixer());
    StreamHandle music = Open("music_4s.ogg");
    platform::PlayStream(music, false);
    StereoFrames out = Mix(kRate / 4);  // the output has not started
    EXPECT_TRUE(Silent(out, 0, kRate / 4));
    EXPECT_EQ(platform::StreamBytePosition(music), 0);

    platform::StartAudioOutput();
    StreamHandle idle = Open("tone_44100_stereo.ogg");
    out = Mix(kRate / 4);
    EXPECT_EQ(platform::StreamBytePosition(idle), 0);
    EXPECT_EQ(platform::StreamBytePosition(music), kRate / 4 * 4);
    EXPECT_EQ(out, Reference("music_4s.ogg", kRate / 4));
}

TEST_F(OfflineMixer, VolumeOutsideZeroToOneIsClampedAndNaNRefused) {
    StereoFrames unchanged = Reference("music_4s.ogg", kRate / 4);
    StreamHandle music = Open("music_4s.ogg");
    platform::PlayStream(music, false);
    EXPECT_TRUE(platform::SetStreamVolume(music, 7.0f));
    EXPECT_FALSE(platform::SetStreamVolume(music, std::nanf("")));
    EXPECT_EQ(Mix(kRate / 4), unchanged);
    EXPECT_TRUE(platform::SetStreamVolume(music, -1.0f));
    StereoFrames out = Mix(kRate / 4);
    EXPECT_TRUE(Silent(out, kBlock, kRate / 4 - kBlock));
}

}  // namespace
