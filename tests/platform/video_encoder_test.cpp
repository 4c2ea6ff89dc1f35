// Feeding the encoder, without a process: a stand-in with two 64 KiB pipes
// takes bytes by a rule of its own, on a clock that moves only while the
// feeding waits on it. Whatever order it reads in, the feeding goes on,
// notices an encoder that takes nothing or next to nothing, and judges what
// it left.
#include "platform/encoder/video_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::EncoderInput;

constexpr int64_t kPipeBytes = 64 * 1024;

class StandInEncoder : public platform::EncoderProcess {
public:
    // Runs whenever the feeding waits: the encoder's side of the pipes.
    using Rule = std::function<void(StandInEncoder&)>;

    // `read` outlives the stand-in, which goes with the feeding at Finish:
    // the bytes of each input it has read.
    StandInEncoder(Rule rule, int64_t (*read)[2]) : read(*read), rule_(std::move(rule)) {}

    int64_t Write(EncoderInput input, std::span<const uint8_t> bytes) override {
        const int i = Index(input);
        if (closed[i] || exit.ended) return -1;
        const int64_t taken = std::min<int64_t>(int64_t(bytes.size()), kPipeBytes - inPipe[i]);
        inPipe[i] += taken;
        return taken;
    }
    void Close(EncoderInput input) override { closed[Index(input)] = true; }
    void Wait(bool, bool, std::chrono::milliseconds timeout) override {
        now += timeout.count() / 1000.0;
        if (!exit.ended) rule_(*this);
    }
    std::string ReadErrors() override { return std::exchange(errors, {}); }
    platform::EncoderExit Exit() override { return exit; }
    void Kill() override {
        if (!exit.ended) exit = {true, -1};
        if (!killed) killedAt = now;
        killed = true;
    }
    double Now() const override { return now; }
    platform::FileFacts Inspect(const std::string&) const override { return file; }

    // The encoder's side: reads up to `atMost` bytes of an input.
    void Take(EncoderInput input, int64_t atMost) {
        const int i = Index(input);
        const int64_t taken = std::min(atMost, inPipe[i]);
        inPipe[i] -= taken;
        read[i] += taken;
        if (taken > 0) lastRead = now;
    }
    bool InputsEnded() const { return closed[0] && closed[1] && !inPipe[0] && !inPipe[1]; }
    // Ends as ffmpeg does once both inputs have ended: code 0, a file there.
    void EndWhenInputsEnd() {
        if (InputsEnded()) {
            exit = {true, 0};
            file = {true, true, 1000};
        }
    }

    static int Index(EncoderInput input) { return input == EncoderInput::Picture ? 0 : 1; }

    int64_t inPipe[2] = {};
    int64_t (&read)[2];
    bool closed[2] = {};
    bool killed = false;
    double killedAt = 0.0;
    double now = 0.0;
    double lastRead = 0.0;
    platform::EncoderExit exit;
    platform::FileFacts file;
    std::string errors;

private:
    Rule rule_;
};

// ffmpeg as it starts: it waits for a whole first block of sound (1024
// stereo frames) before it reads any picture, then reads everything.
void ReadsSoundFirst(StandInEncoder& e) {
    const int64_t firstBlock = 1024 * 4;
    e.Take(EncoderInput::Sound, std::max<int64_t>(0, firstBlock - e.read[1]));
    if (e.read[1] >= firstBlock) {
        e.Take(EncoderInput::Picture, kPipeBytes);
        e.Take(EncoderInput::Sound, kPipeBytes);
    }
    e.EndWhenInputsEnd();
}

void ReadsNothing(StandInEncoder&) {}

void ReadsPicturesOnly(StandInEncoder& e) {
    e.Take(EncoderInput::Picture, kPipeBytes);
}

// Takes 4 KB of pictures every 8 s.
void Trickles(StandInEncoder& e) {
    if (e.now - e.lastRead >= 8.0 || e.read[0] == 0) e.Take(EncoderInput::Picture, 4096);
}

// A video encoder that holds frames back, as x264 does at 1 frame a
// second, under an ffmpeg that reads the sound only as far as the video it
// has written: it reads every picture, the sound of all but the last 47
// frames, and the rest once the pictures have ended.
void HoldsFramesBack(StandInEncoder& e, int64_t frameBytes, int64_t soundBytesPerFrame) {
    constexpr int64_t kHeldFrames = 47;
    e.Take(EncoderInput::Picture, kPipeBytes);
    const bool picturesEnded = e.closed[0] && e.inPipe[0] == 0;
    const int64_t framesOut = std::max<int64_t>(0, e.read[0] / frameBytes - kHeldFrames);
    const int64_t soundOut = picturesEnded ? INT64_MAX : framesOut * soundBytesPerFrame;
    e.Take(EncoderInput::Sound, std::clamp<int64_t>(soundOut - e.read[1], 0, kPipeBytes));
    e.EndWhenInputsEnd();
}

// Takes everything but never ends.
void NeverEnds(StandInEncoder& e) {
    e.Take(EncoderInput::Picture, kPipeBytes);
    e.Take(EncoderInput::Sound, kPipeBytes);
}

constexpr platform::VideoFormat kFormat{320, 180, 240, 44100};

class Feeding : public testing::Test {
protected:
    void Begin(StandInEncoder::Rule rule, platform::VideoFormat format = kFormat) {
        format_ = format;
        auto standIn = std::make_unique<StandInEncoder>(std::move(rule), &read_);
        encoder_ = standIn.get();
        feeding_.Begin(std::move(standIn), "capture.mkv", format);
        frame_.assign(size_t(format.width) * format.height * 4, 0x80);
    }

    // Frames and their sound, as a capture makes them; the frames fed
    // before one was refused.
    int Feed(int frames) {
        for (int n = 0; n < frames; ++n) {
            const int64_t from = int64_t(n) * format_.audioRate / format_.fps;
            const int64_t to = int64_t(n + 1) * format_.audioRate / format_.fps;
            const std::vector<int16_t> sound(size_t(to - from) * 2, 7);
            if (!feeding_.WriteFrame(frame_) || !feeding_.WriteSound(sound)) return n;
        }
        return frames;
    }
    int64_t SoundBytes(int frames) const {
        return int64_t(frames) * format_.audioRate / format_.fps * 4;
    }

    platform::VideoFormat format_;
    platform::VideoEncoder feeding_;
    StandInEncoder* encoder_ = nullptr;  // owned by feeding_ until Finish
    std::vector<uint8_t> frame_;
    int64_t read_[2] = {};
};

// At 240 frames a second one frame's sound is 184 stereo frames: sound must
// get ahead of the pictures by several frames before ffmpeg reads any
// picture. Frames held back behind their sound let it, and every byte
// reaches it.
TEST_F(Feeding, GoesOnWhenTheEncoderWaitsForSoundFirst) {
    for (const platform::VideoFormat format : {kFormat, platform::VideoFormat{64, 36, 1, 44100},
                                               platform::VideoFormat{64, 36, 30, 48000}}) {
        SCOPED_TRACE(format.fps);
        read_[0] = read_[1] = 0;
        Begin(ReadsSoundFirst, format);
        ASSERT_EQ(Feed(60), 60);
        std::string error;
        EXPECT_TRUE(feeding_.Finish(&error)) << error;
        EXPECT_EQ(read_[0], 60 * int64_t(frame_.size()));
        EXPECT_EQ(read_[1], SoundBytes(60));
    }
}

// At 1 frame a second the sound waits 47 s behind the pictures; the
// pictures end first, and then the encoder reads the rest of the sound.
TEST_F(Feeding, GoesOnWhileAVideoEncoderHoldsFramesBack) {
    const platform::VideoFormat format{64, 36, 1, 44100};
    const int64_t frameBytes = 64 * 36 * 4;
    Begin([&](StandInEncoder& e) { HoldsFramesBack(e, frameBytes, 44100 * 4); }, format);
    ASSERT_EQ(Feed(60), 60);
    std::string error;
    EXPECT_TRUE(feeding_.Finish(&error)) << error;
    EXPECT_EQ(read_[0], 60 * frameBytes);
    EXPECT_EQ(read_[1], SoundBytes(60));
}

// An encoder that takes nothing, only pictures, or a trickle is stopped
// within the stall time: by what it took, or by how far it fell behind.
TEST_F(Feeding, AnEncoderThatStopsReadingIsStoppedWithinTheStallTime) {
    const struct {
        const char* name;
        StandInEncoder::Rule rule;
        const char* said;
        bool silentForTheStallTime;  // stopped just as long after its last read
    } kCases[] = {
        {"nothing", ReadsNothing, "ffmpeg has taken nothing for 10 s; it is stopped", true},
        {"pictures only", ReadsPicturesOnly,
         "ffmpeg has stayed more than 5 s of show behind for 10 s; it is stopped", false},
        {"4 KB every 8 s", Trickles,
         "ffmpeg has taken less than a frame's worth in 10 s; it is stopped", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Begin(c.rule, {64, 36, 30, 44100});
        const StandInEncoder* standIn = encoder_;
        EXPECT_LT(Feed(100000), 100000);
        EXPECT_FALSE(feeding_.stopped());
        EXPECT_TRUE(standIn->killed);
        EXPECT_LT(standIn->killedAt, 30.0);
        if (c.silentForTheStallTime) {
            EXPECT_NEAR(standIn->killedAt - standIn->lastRead, platform::kEncoderStallSeconds,
                        0.15);
        }
        std::string error;
        EXPECT_FALSE(feeding_.Finish(&error));
        EXPECT_EQ(error, c.said);
    }
}

bool stopAsked = false;
bool StopAsked() {
    return stopAsked;
}

// Ctrl+C while the feeding waits on a stalled encoder ends the wait at
// once; finishing then gives the encoder the rest of its stall time, and a
// second Ctrl+C ends it at once.
TEST_F(Feeding, AStopEndsAWaitAtOnce) {
    Begin(ReadsNothing);
    const StandInEncoder* standIn = encoder_;
    feeding_.SetStopCheck(StopAsked);
    stopAsked = true;
    EXPECT_LT(Feed(100), 100);
    EXPECT_TRUE(feeding_.stopped());
    EXPECT_LT(standIn->now, 0.5);
    EXPECT_FALSE(standIn->killed);

    std::string error;
    EXPECT_FALSE(feeding_.Finish(&error));
    EXPECT_EQ(error, "stopped before ffmpeg had the whole capture");
    stopAsked = false;
}

// The first Ctrl+C while a trickling encoder holds the capture up: the
// rest is not waited for beyond the stall time.
TEST_F(Feeding, AStopWithATricklingEncoderEndsWithinTheStallTime) {
    Begin(Trickles);
    const StandInEncoder* standIn = encoder_;
    feeding_.SetStopCheck(StopAsked);
    stopAsked = true;
    EXPECT_LT(Feed(100), 100);
    stopAsked = false;
    const double stoppedAt = standIn->now;
    std::string error;
    EXPECT_FALSE(feeding_.Finish(&error));
    EXPECT_TRUE(standIn->killed);
    EXPECT_LE(standIn->killedAt - stoppedAt, platform::kEncoderStallSeconds + 0.15);
    EXPECT_EQ(error.rfind("ffmpeg has taken less than a frame's worth in 10 s", 0), 0u) << error;
}

// An encoder we stop is quoted: its last words may say why it stalled.
TEST_F(Feeding, AStoppedEncodersLastWordsAreQuoted) {
    Begin([](StandInEncoder& e) { e.errors = "[libx264] waiting for a disk\n"; },
          {64, 36, 30, 44100});
    EXPECT_LT(Feed(100), 100);
    std::string error;
    EXPECT_FALSE(feeding_.Finish(&error));
    EXPECT_EQ(error,
              "ffmpeg has taken nothing for 10 s; it is stopped; its last words: [libx264] "
              "waiting for a disk");
}

TEST_F(Feeding, AnEncoderThatDoesNotEndAfterItsInputsIsStopped) {
    Begin(NeverEnds);
    ASSERT_EQ(Feed(10), 10);
    std::string error;
    EXPECT_FALSE(feeding_.Finish(&error));
    EXPECT_EQ(error, "ffmpeg did not end within 60 s of the capture's end; it is stopped");
}

TEST(EncoderOutcome, AFileCountsOnlyWhenTheEncoderEndedWellAndLeftIt) {
    const platform::FileFacts kFile{true, true, 4096};
    const struct {
        platform::EncoderOutcome outcome;
        const char* judged;
    } kCases[] = {
        {{{true, 0}, "", "", kFile}, ""},
        // A FIFO or a device has no size to judge.
        {{{true, 0}, "", "", {true, false, 0}}, ""},
        {{{true, 1}, "Conversion failed!", "", kFile},
         "ffmpeg failed (exit code 1): Conversion failed!"},
        {{{true, 1}, "", "", kFile}, "ffmpeg failed (exit code 1)"},
        {{{true, -1}, "", "", kFile}, "ffmpeg was ended by a signal"},
        // A full disk as the file's end is written: exit code 0 all the same.
        {{{true, 0},
          "Error closing file x.mkv: No space left on device",
          "Error writing trailer of x.mkv: No space left on device",
          kFile},
         "ffmpeg reported an error: Error writing trailer of x.mkv: No space left on device"},
        // Its folder was removed while it wrote.
        {{{true, 0}, "", "", {}}, "ffmpeg left no file at x.mkv"},
        {{{true, 0}, "", "", {true, true, 0}}, "ffmpeg left x.mkv empty"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(platform::JudgeEncoderOutcome(c.outcome, "x.mkv"), c.judged);
    }
}

// The encoder's words reach the caller line by line, its last error quoted
// at the end even without a line end.
TEST_F(Feeding, TheEncodersWordsAreRelayedAndItsLastErrorQuoted) {
    Begin([](StandInEncoder& e) {
        e.Take(EncoderInput::Picture, kPipeBytes);
        e.Take(EncoderInput::Sound, kPipeBytes);
        if (e.InputsEnded() && !e.exit.ended) {
            e.errors = "[mkv] a warning\r\nError writing trailer of capture.mkv: No space";
            e.exit = {true, 0};
            e.file = {true, true, 8192};
        }
    });
    ASSERT_EQ(Feed(4), 4);
    std::string error;
    EXPECT_FALSE(feeding_.Finish(&error));
    EXPECT_EQ(error, "ffmpeg reported an error: Error writing trailer of capture.mkv: No space");
    EXPECT_EQ(feeding_.TakeEncoderLines(),
              (std::vector<std::string>{"[mkv] a warning",
                                        "Error writing trailer of capture.mkv: No space"}));
}

}  // namespace
