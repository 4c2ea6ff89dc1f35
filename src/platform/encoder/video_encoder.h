// A video file with sound, encoded by ffmpeg (Debian's package), which reads
// raw RGBA frames on its standard input and 16-bit stereo PCM on a second
// input. This is the feeding: what goes to which input next, when to wait,
// when the encoder counts as stalled, and what its end means. It makes no
// system call; the process and its pipes are encoder_process.h's. Main
// thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/encoder/encoder_process.h"

namespace platform {

struct VideoFormat {
    int width = 0;
    int height = 0;
    int fps = 0;
    int audioRate = 0;
};

// ffmpeg's command line for a file at `path`, the sound read from
// `soundInput`. The path reaches it as a file whatever its name (one that
// begins with '-' or holds a ':').
std::vector<std::string> FfmpegArguments(const std::string& ffmpeg, const std::string& path,
                                         const VideoFormat& format, const std::string& soundInput);

// An encoder has stalled when, while we wait on it, it takes less than a
// frame's worth of bytes (its picture and its sound) in this long, or when
// it stays more than kEncoderBehindSeconds of show behind what the show has
// made for this long (the sound: beyond what a video encoder's delay keeps
// back). Once its inputs have ended, it has kEncoderFinishSeconds to finish
// the file.
constexpr double kEncoderStallSeconds = 10.0;
constexpr double kEncoderBehindSeconds = 5.0;
constexpr double kEncoderFinishSeconds = 60.0;

// What the encoder left behind.
struct EncoderOutcome {
    EncoderExit exit;
    std::string lastLine;   // the last line of its error output
    std::string errorLine;  // the last one that reports an error
    FileFacts file;
};
// Empty when the file at `path` is a whole capture: the encoder ended with
// code 0 and reported no error, and the file is there and not empty.
// Otherwise why not, in one line.
std::string JudgeEncoderOutcome(const EncoderOutcome& outcome, const std::string& path);

class VideoEncoder {
public:
    VideoEncoder() = default;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg writing `path` (replaced if it exists; the container
    // follows the name's extension). False with a one-line reason when
    // ffmpeg cannot be started.
    bool Start(const std::string& path, const VideoFormat& format, std::string* error);
    // The same with an encoder already running: tests hand a stand-in.
    void Begin(std::unique_ptr<EncoderProcess> process, const std::string& path,
               const VideoFormat& format);
    // Asked while waiting on the encoder: true (Ctrl+C, a kill) ends the
    // wait at once.
    void SetStopCheck(bool (*stopRequested)()) { stopRequested_ = stopRequested; }

    // One frame, width x height RGBA rows bottom row first (GL's order),
    // then its sound, interleaved stereo samples up to the next frame's
    // time. Each hands the encoder what it takes now and returns; it waits
    // only while more is held back than the encoder may need before it
    // reads on. False once the capture cannot go on: stopped() tells
    // whether the stop check asked for it (what comes then is held for
    // Finish without waiting); otherwise the encoder has ended or stalled,
    // and Finish says so.
    bool WriteFrame(std::span<const uint8_t> rgba);
    bool WriteSound(std::span<const int16_t> samples);
    bool stopped() const { return stopped_; }

    // Hands over the rest, ending each input as soon as all of it is
    // taken, waits for the encoder's end and looks at what it left. True
    // when the file is a whole capture; otherwise *error says why (for an
    // encoder we stopped, with its last words). A stop asked for meanwhile
    // ends the encoder at once, the file unfinished.
    bool Finish(std::string* error);
    // What lay at the path once the encoder had ended (after Finish).
    const FileFacts& fileLeft() const { return fileLeft_; }

    // The encoder's own new lines of error output, to be shown as they come.
    std::vector<std::string> TakeEncoderLines();

private:
    // Bytes waiting for one input, in order.
    struct Queue {
        std::deque<std::vector<uint8_t>> chunks;
        size_t offset = 0;  // into the first chunk
        int64_t pending = 0;
        int64_t done = 0;
    };

    Queue& QueueOf(EncoderInput input) {
        return input == EncoderInput::Picture ? pictures_ : sound_;
    }
    // The input whose written part ends earlier in the show.
    EncoderInput Behind() const;
    bool HeldBackTooMuch() const;
    // Seconds of show made and not yet taken, of the input furthest behind;
    // of the sound, beyond what the video encoder's delay keeps back.
    double SecondsBehind() const;
    bool Add(EncoderInput input, std::span<const uint8_t> bytes);
    // Writes what the encoder takes now.
    void Pump();
    // Waits on the encoder until nothing is held back (`all`) or no more
    // than it may hold; false when the capture cannot go on.
    bool WaitWhileHeldBack(bool all);
    // Stops an encoder that has stalled by either rule; `waiting`: we hold
    // bytes it does not take.
    bool StoppedAsStalled(bool waiting);
    // The input's end, once.
    void End(EncoderInput input);
    void Fail(const std::string& reason);
    // Fails and ends the encoder at once.
    void StopEncoder(const std::string& reason);
    void ReadEncoderWords();
    void TakeLine();

    std::unique_ptr<EncoderProcess> process_;
    std::string path_;
    VideoFormat format_;
    int64_t frameBytes_ = 1;
    int64_t frameWorth_ = 1;  // a frame's picture and its sound
    size_t framesHeldAtMost_ = 2;
    int64_t soundHeldAtMost_ = 0;
    double soundDelaySeconds_ = 0.0;
    Queue pictures_;
    Queue sound_;
    // Once all is handed over, each input ends when its queue is empty.
    bool ending_ = false;
    bool ended_[2] = {};  // pictures, sound
    // The encoder's progress: when it last completed a frame's worth of
    // bytes and how many it had then; when the wait since then began; and
    // since when it has been too far behind (NaN: it is not).
    double progressAt_ = 0.0;
    int64_t progressBytes_ = 0;
    double waitingSince_ = 0.0;
    double behindSince_ = 0.0;
    bool (*stopRequested_)() = nullptr;
    bool stopped_ = false;
    bool killed_ = false;
    std::string failure_;
    FileFacts fileLeft_;

    // The encoder's words: the line being read, lines not yet shown, and
    // the last of all and of errors.
    std::string partialLine_;
    std::vector<std::string> newLines_;
    std::string lastLine_;
    std::string lastErrorLine_;
};

}  // namespace platform
