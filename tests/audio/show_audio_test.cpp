// The show's sound: its ten streams opened from res/ and the music clock,
// on SDL's silent driver as on a machine without a sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/sound_fixtures.h"
#include "support/temporary_folder.h"
#include "timeline/show_sound.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class ShowAudio : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(folder_.ok());
        fs::create_directory(folder_ / "res");
        previous_ = fs::current_path();
        fs::current_path(folder_.path());
    }
    void TearDown() override {
        platform::CloseAudioOutput();
        if (!previous_.empty()) fs::current_path(previous_);
    }

    // Puts a tone file in res/ under the name of the show's sound `index`.
    void Provide(int index) {
        const std::string path = kShowSounds[index].path;
        const char* tone = path.ends_with(".ogg") ? "music_4s.ogg" : "tone_22050_mono.mp3";
        fs::copy_file(FixturePath(tone), folder_ / path);
    }

    TemporaryFolder folder_{"interlude-show-audio"};
    fs::path previous_;
};

TEST_F(ShowAudio, OpensTheTenStreamsInTheTablesOrder) {
    for (int i = 0; i < kShowSoundCount; ++i) Provide(i);
    ASSERT_TRUE(OpenAudio());
    EXPECT_EQ(kShowSounds[0].handle, &musicStream);
    EXPECT_EQ(kShowSounds[9].handle, &voicePantsOff);
    for (int i = 1; i < kShowSoundCount; ++i)
        EXPECT_GT(*kShowSounds[i].handle, *kShowSounds[i - 1].handle) << kShowSounds[i].path;
}

TEST_F(ShowAudio, MissingFilesLeaveTheirHandlesZeroAndTheOthersOpen) {
    for (int i : {0, 2, 7}) Provide(i);
    ASSERT_TRUE(OpenAudio());
    for (int i = 0; i < kShowSoundCount; ++i) {
        const bool provided = i == 0 || i == 2 || i == 7;
        EXPECT_EQ(*kShowSounds[i].handle != 0, provided) << kShowSounds[i].path;
    }
    EXPECT_NE(voiceTunnel, 0u);
    EXPECT_EQ(voiceAttention, 0u);
}

TEST_F(ShowAudio, TheClockReadsZeroUntilTheMusicStartsThenFollowsIt) {
    Provide(0);
    ASSERT_TRUE(OpenAudio());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(MusicSeconds(), 0.0);

    StartMusic();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(500ms);
    const double heard = MusicSeconds();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Behind the wall clock by no more than the output's latency and a block.
    EXPECT_LE(heard, wall);
    EXPECT_GT(heard, wall - 0.08);
    // Muting is not pausing.
    platform::SetStreamVolume(musicStream, 0.0f);
    std::this_thread::sleep_for(200ms);
    EXPECT_GT(MusicSeconds(), heard + 0.15);
}

TEST_F(ShowAudio, WithoutTheMusicFileTheClockRunsInRealTimeFromStartMusic) {
    Provide(3);
    ASSERT_TRUE(OpenAudio());
    ASSERT_EQ(musicStream, 0u);
    EXPECT_EQ(MusicSeconds(), 0.0);
    StartMusic();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(300ms);
    const double before =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double seconds = MusicSeconds();
    const double after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after + 0.005);
    // Calls on the missing music change nothing.
    platform::SetStreamVolume(musicStream, 0.0f);
    EXPECT_TRUE(platform::PlayStream(voiceSevenMinutes, false));
}

// The committed voice lines, as the show's mixer hears them: spoken lines of
// a few seconds at 22,050 Hz mono, loud but never clipping.
TEST(VoiceLines, EachDecodesToALoudLineThatDoesNotClip) {
    ASSERT_TRUE(platform::OpenOfflineMixer());
    platform::StartAudioOutput();
    for (int i = 1; i < kShowSoundCount; ++i) {
        const std::string path = std::string(INTERLUDE_SOURCE_DIR) + "/" + kShowSounds[i].path;
        SCOPED_TRACE(path);
        platform::StreamHandle line = platform::CreateStreamFromFile(path.c_str());
        ASSERT_NE(line, 0u);
        EXPECT_DOUBLE_EQ(platform::StreamBytesToSeconds(line, 22050 * 2), 1.0);
        platform::PlayStream(line, false);
        StereoFrames out(2 * 44100);
        int peak = 0;
        for (int second = 0; second < 10; ++second) {
            platform::MixOffline(out.data(), 44100);
            for (int16_t sample : out) peak = std::max(peak, std::abs(int(sample)));
        }
        const double seconds =
            platform::StreamBytesToSeconds(line, platform::StreamBytePosition(line));
        EXPECT_GT(seconds, 0.5);
        EXPECT_LT(seconds, 8.0);
        const double peakDb = 20.0 * std::log10(peak / 32767.0);
        EXPECT_GT(peakDb, -3.0);
        EXPECT_LT(peakDb, -0.5);
    }
    platform::CloseAudioOutput();
}

}  // namespace
