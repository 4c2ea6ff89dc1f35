// The video encoder (ffmpeg) as a process of its own: its picture input, its
// sound input and its error output, and nothing but the system's calls to
// run it. What to write when, how long to wait, and what its end means is the
// feeding's (video_encoder.h). One file per system implements it
// (encoder_process_linux.cpp: pipes, poll, a process group of its own).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class EncoderInput { Picture, Sound };

struct EncoderExit {
    bool ended = false;  // false: still running
    int code = -1;       // its exit code; -1 when a signal ended it
};

// What lies at a path.
struct FileFacts {
    bool exists = false;
    bool regular = false;  // a plain file, not a FIFO or a device
    int64_t size = 0;
};

class EncoderProcess {
public:
    virtual ~EncoderProcess() = default;

    // Hands the input as much of `bytes` as it takes now, without waiting:
    // the count taken (0 when it is full), or -1 once the encoder reads that
    // input no more (it closed it, or ended).
    virtual int64_t Write(EncoderInput input, std::span<const uint8_t> bytes) = 0;
    // The input's end: the encoder reads to here and sees no more.
    virtual void Close(EncoderInput input) = 0;
    // Returns once an input asked for can take bytes, the error output has
    // something to read, the encoder has ended, a signal came, or `timeout`
    // has passed, whichever is first.
    virtual void Wait(bool picture, bool sound, std::chrono::milliseconds timeout) = 0;
    // What the encoder wrote on its error output since the last call; never
    // waits.
    virtual std::string ReadErrors() = 0;
    // Whether it has ended and how; never waits.
    virtual EncoderExit Exit() = 0;
    // Ends the encoder at once, and what it started.
    virtual void Kill() = 0;
    // Seconds on a clock that only goes forward.
    virtual double Now() const = 0;
    virtual FileFacts Inspect(const std::string& path) const = 0;
};

// The ffmpeg found where this system's users put it, or empty; and where
// that is, for the message when there is none.
std::string FindFfmpeg();
extern const char kWhereFfmpegGoes[];
// What the encoder is told to read its sound from.
std::string EncoderSoundInput();
// Starts `argv` (argv[0] the program's path) as the encoder, in a process
// group of its own, so that a terminal's Ctrl+C reaches only the show,
// which then ends the file itself. Null with a one-line reason when it
// cannot be started.
std::unique_ptr<EncoderProcess> StartEncoderProcess(const std::vector<std::string>& argv,
                                                    std::string* error);

}  // namespace platform
