// The audio layer on SDL's real output path: the disk driver, which writes
// what the device would play to a file, and the silent stand-in used when
// there is no sound card. Each case sets the driver for its own process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "support/sound_fixtures.h"
#include "support/temporary_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::StreamHandle;

// How late the output's callback may come: a couple of milliseconds, and
// more under the sanitizers, which slow every thread down several times.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCallbackJitterFrames = platform::kOutputRate / 100;
#else
constexpr int kCallbackJitterFrames = platform::kOutputRate / 500;
#endif

int64_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

class Device : public ::testing::Test {
protected:
    void TearDown() override { platform::CloseAudioOutput(); }

    void UseDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }

    TemporaryFolder folder_{"interlude-disk-audio"};
};

TEST_F(Device, DiskDriverPositionMatchesWhatWasWritten) {
    UseDriver("disk");
    ASSERT_TRUE(folder_.ok());
    const std::string path = folder_ / "written.raw";
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

    ASSERT_TRUE(platform::OpenAudioOutput());
    const platform::AudioOutputInfo output = platform::QueryAudioOutput();
    ASSERT_STREQ(output.driver, "disk");
    ASSERT_EQ(output.rate, platform::kOutputRate);
    // 44.1 kHz stereo: one stream frame is one output frame.
    StreamHandle music = platform::CreateStreamFromFile(FixturePath("music_4s.ogg").c_str());
    ASSERT_NE(music, 0u);
    platform::PlayStream(music, false);
    platform::StartAudioOutput();
    std::this_thread::sleep_for(2s);

    // Closing the output flushes what SDL has written; it mixes nothing more.
    // Whatever SDL writes between the two calls (a busy machine may hold
    // this thread back for a while) is not in the position.
    const Clock::time_point asked = Clock::now();
    const int64_t position = platform::StreamBytePosition(music) / 4;
    platform::CloseAudioOutput();
    const double closing = std::chrono::duration<double>(Clock::now() - asked).count();
    const int64_t writtenSince = static_cast<int64_t>(std::ceil(closing * platform::kOutputRate));
    const int64_t written = FileSize(path) / 4;

    // While the output was paused SDL wrote silence; the music begins with
    // the first block we mixed, on a sample that is not zero.
    std::ifstream in(path, std::ios::binary);
    StereoFrames frames(2 * static_cast<size_t>(written));
    in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size() * 2));
    size_t lead = 0;
    while (lead < frames.size() / 2 && frames[2 * lead] == 0 && frames[2 * lead + 1] == 0) ++lead;
    ASSERT_EQ(lead % output.blockFrames, 0u);
    const int64_t musicWritten = written - static_cast<int64_t>(lead);
    std::printf("music written %lld frames, position %lld frames (%.1f ms behind), block %d\n",
                static_cast<long long>(musicWritten), static_cast<long long>(position),
                (musicWritten - position) * 1e3 / platform::kOutputRate, output.blockFrames);
    EXPECT_GT(musicWritten, platform::kOutputRate);
    // Never ahead of what was written, and behind by no more than the block
    // being written (and the callback's jitter).
    EXPECT_LE(position, musicWritten);
    EXPECT_GE(position, musicWritten - writtenSince - output.blockFrames - kCallbackJitterFrames);

    // What was written is the music: its two tones.
    EXPECT_NEAR(ZeroCrossingsPerSecond(Channel(frames, 0, lead, 44100), 44100), 880, 9);
    EXPECT_NEAR(ZeroCrossingsPerSecond(Channel(frames, 1, lead, 44100), 44100), 1320, 13);
}

TEST_F(Device, SilentStandInKeepsTimeWithTheClockOnTheWall) {
    UseDriver("dummy");
    ASSERT_TRUE(platform::OpenAudioOutput());
    ASSERT_TRUE(platform::QueryAudioOutput().silentStandIn);
    EXPECT_STREQ(platform::QueryAudioOutput().deviceError, "");  // chosen, not fallen back to
    StreamHandle music = platform::CreateStreamFromFile(FixturePath("music_4s.ogg").c_str());
    ASSERT_NE(music, 0u);
    platform::PlayStream(music, false);
    platform::StartAudioOutput();
    std::this_thread::sleep_for(300ms);

    // Read as a show reads it, about once a frame: it never goes back, it
    // moves in small steps, and over two seconds it moves two seconds.
    const Clock::time_point start = Clock::now();
    const double startSeconds =
        platform::StreamBytesToSeconds(music, platform::StreamBytePosition(music));
    double last = startSeconds;
    double largestStep = 0.0;
    while (Clock::now() - start < 2s) {
        std::this_thread::sleep_for(4ms);
        const double now =
            platform::StreamBytesToSeconds(music, platform::StreamBytePosition(music));
        ASSERT_GE(now, last);
        largestStep = std::max(largestStep, now - last);
        last = now;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("music moved %.4f s in %.4f s; largest step %.1f ms\n", last - startSeconds, wall,
                largestStep * 1e3);
    EXPECT_NEAR((last - startSeconds) / wall, 1.0, 0.015);
}

// Seeks and pauses against a running output, which hands streams back and
// forth with the main thread.
TEST_F(Device, SeeksReadTheirPlaceAtOnceAndPausesHoldIt) {
    UseDriver("dummy");
    ASSERT_TRUE(platform::OpenAudioOutput());
    StreamHandle music = platform::CreateStreamFromFile(FixturePath("music_4s.ogg").c_str());
    ASSERT_NE(music, 0u);
    platform::PlayStream(music, false);
    platform::StartAudioOutput();
    std::this_thread::sleep_for(300ms);
    auto seconds = [&] {
        return platform::StreamBytesToSeconds(music, platform::StreamBytePosition(music));
    };

    // Forward and back: the new place at once, and time runs on from it,
    // read as a show reads it, about once a frame.
    for (const double to : {3.0, 1.0}) {
        ASSERT_TRUE(platform::SeekStream(music, platform::StreamSecondsToBytes(music, to)));
        EXPECT_DOUBLE_EQ(seconds(), to);
        const Clock::time_point start = Clock::now();
        while (Clock::now() - start < 400ms) {
            std::this_thread::sleep_for(10ms);
            ASSERT_GE(seconds(), to);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        // Up to the output's latency passes before the new place is heard.
        EXPECT_NEAR(seconds() - to, wall, 0.1) << "after the seek to " << to;
    }

    ASSERT_TRUE(platform::PauseAudioOutput(true));
    std::this_thread::sleep_for(200ms);  // what was handed over is heard
    const double held = seconds();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(seconds(), held);
    ASSERT_TRUE(platform::PauseAudioOutput(false));
    std::this_thread::sleep_for(300ms);
    EXPECT_NEAR(seconds() - held, 0.3, 0.1);
}

// The mixer's thread lets go of a stopped line within a block; samples given
// meanwhile wait for that, and a play asked for then starts them.
TEST_F(Device, ALineStoppedWhilePlayingTakesNewSamplesOnceTheMixerLetsGo) {
    UseDriver("dummy");
    ASSERT_TRUE(platform::OpenAudioOutput());
    const std::vector<float> second(22050, 0.25f), halfSecond(11025, 0.25f);
    StreamHandle line = platform::CreateStreamFromSamples(second, 1, 22050);
    ASSERT_NE(line, 0u);
    platform::PlayStream(line, false);
    platform::StartAudioOutput();
    std::this_thread::sleep_for(200ms);
    ASSERT_FALSE(platform::ReplaceStreamSamples(line, halfSecond, 1, 22050)) << "still playing";

    ASSERT_TRUE(platform::StopStream(line));
    ASSERT_TRUE(platform::ReplaceStreamSamples(line, halfSecond, 1, 22050));
    ASSERT_TRUE(platform::PlayStream(line, false));
    const Clock::time_point start = Clock::now();
    while (!platform::StreamEnded(line) && Clock::now() - start < 3s) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(platform::StreamEnded(line));
    const double played = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_NEAR(played, 0.5, 0.2) << "the new half second, from its start";
    EXPECT_EQ(platform::StreamLengthBytes(line), 11025 * 2);
    std::this_thread::sleep_for(200ms);  // what was handed over is heard
    EXPECT_EQ(platform::StreamBytePosition(line), 11025 * 2);
}

TEST_F(Device, WithoutAnyUsableDriverTheSilentStandInTakesOver) {
    UseDriver("no-such-driver");
    ASSERT_TRUE(platform::OpenAudioOutput());
    const platform::AudioOutputInfo output = platform::QueryAudioOutput();
    EXPECT_TRUE(output.silentStandIn);
    EXPECT_STREQ(output.driver, "dummy");
    EXPECT_STRNE(output.deviceError, "");  // the show tells the crew why it is quiet
    StreamHandle music = platform::CreateStreamFromFile(FixturePath("music_4s.ogg").c_str());
    platform::PlayStream(music, false);
    platform::StartAudioOutput();
    std::this_thread::sleep_for(200ms);
    EXPECT_GT(platform::StreamBytePosition(music), 0);
}

}  // namespace
