// The encoder as a Windows process, with a stand-in for ffmpeg.exe
// (stand_in_encoder_windows.cpp): its command line read back as written,
// both inputs whole through their pipes, and each way it can fail told as
// the feeding tells it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/encoder/encoder_process.h"
#include "platform/encoder/video_encoder.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Some 14 MB of pictures: many times what the pipe holds.
constexpr platform::VideoFormat kFormat{320, 180, 30, 44100};
constexpr int kFrames = 60;

std::string StandIn() {
    return fs::absolute("stand_in_encoder.exe").string();
}

// Each capture goes to a folder of its own, under a name with a space and a
// letter beyond ASCII.
constexpr char kOutputFolder[] = "encoder ë ";

struct Capture {
    bool finished = false;
    int framesTaken = 0;
    std::string error;
};

// Feeds kFrames frames and their sound to the stand-in started as `mode`.
Capture FeedStandIn(const std::string& mode, const std::string& out,
                    const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {StandIn(), mode, platform::EncoderSoundInput(), out};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Capture capture;
    auto process = platform::StartEncoderProcess(argv, &capture.error);
    if (!process) return capture;
    platform::VideoEncoder encoder;
    encoder.Begin(std::move(process), out, kFormat);
    const std::vector<uint8_t> frame(size_t(kFormat.width) * kFormat.height * 4, 0x5a);
    const std::vector<int16_t> sound(size_t(kFormat.audioRate / kFormat.fps) * 2, 0x1a0d);
    for (; capture.framesTaken < kFrames; ++capture.framesTaken) {
        if (!encoder.WriteFrame(frame) || !encoder.WriteSound(sound)) break;
    }
    capture.finished = encoder.Finish(&capture.error);
    return capture;
}

TEST(EncoderProcess, HandsOverBothInputsWholeAndTheArgumentsAsWritten) {
    const TemporaryFolder folder(kOutputFolder + std::string("copies"));
    const std::string out = folder / "the capture.mkv";
    // Quotes, backslashes before a quote and at the end, an empty one.
    const std::vector<std::string> extra = {"say \"hi\"", "a\\\\\"b",  "ends\\",
                                            "",           "tab\there", "ë"};
    const Capture capture = FeedStandIn("copies", out, extra);
    ASSERT_TRUE(capture.finished) << capture.error;
    EXPECT_EQ(capture.framesTaken, kFrames);

    std::ifstream file(fs::u8path(out), std::ios::binary);
    std::string line;
    std::getline(file, line);
    const int64_t pictureBytes = int64_t(kFrames) * kFormat.width * kFormat.height * 4;
    const int64_t soundBytes = int64_t(kFrames) * (kFormat.audioRate / kFormat.fps) * 4;
    EXPECT_EQ(line,
              "picture=" + std::to_string(pictureBytes) + " sound=" + std::to_string(soundBytes));
    std::vector<std::string> received;
    while (std::getline(file, line)) received.push_back(line);
    ASSERT_EQ(received.size(), 4 + extra.size());
    EXPECT_EQ(received[0], StandIn());
    EXPECT_EQ(received[1], "copies");
    EXPECT_EQ(received[3], out);
    for (size_t i = 0; i < extra.size(); ++i) EXPECT_EQ(received[4 + i], extra[i]);
    file.close();
}

// Each way an encoder can fail ends the capture with its reason, within
// the stall time at most (a trickle too), and never as a file.
TEST(EncoderProcess, AnEncoderThatFailsIsNeverTakenForAFile) {
    const struct {
        const char* mode;
        const char* reason;
    } kCases[] = {
        {"fails", "ffmpeg failed (exit code 1): Conversion failed!"},
        {"exits-early", "ffmpeg left no file at "},
        {"never-reads", "ffmpeg has taken "},  // its pipes take what they hold
        {"trickles", "ffmpeg has taken "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        const TemporaryFolder folder(kOutputFolder + std::string(c.mode));
        const Capture capture = FeedStandIn(c.mode, folder / "x.mkv");
        EXPECT_FALSE(capture.finished);
        EXPECT_EQ(capture.error.rfind(c.reason, 0), 0u) << capture.error;
    }
}

TEST(EncoderProcess, AProgramThatIsNotThereIsSaidInOneLine) {
    std::string error;
    EXPECT_EQ(platform::StartEncoderProcess({"Z:\\nowhere\\ffmpeg.exe", "-i", "x"}, &error),
              nullptr);
    EXPECT_EQ(error.rfind("ffmpeg cannot be started: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
