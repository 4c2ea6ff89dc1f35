// A video file with sound, encoded by ffmpeg (Debian's package), which reads
// raw RGBA frames on one pipe and 16-bit stereo PCM on another. Main thread
// only.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The ffmpeg found on PATH, or empty.
std::string FindFfmpeg();

struct VideoFormat {
    int width = 0;
    int height = 0;
    int fps = 0;
    int audioRate = 0;
};

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg writing `path` (replaced if it exists; the container
    // follows the name's extension). False with a one-line reason when
    // ffmpeg cannot be started.
    bool Start(const std::string& path, const VideoFormat& format, std::string* error);
    // One frame: width x height RGBA rows, bottom row first (GL's order).
    // False once ffmpeg takes no more.
    bool WriteFrame(std::span<const uint8_t> rgba);
    // Interleaved stereo samples, the sound of the frame last written.
    bool WriteSound(std::span<const int16_t> samples);
    // Ends both streams and waits for ffmpeg; true when it wrote the file.
    bool Finish(std::string* error);

private:
    void WriteSoundInOrder();

    pid_t ffmpeg_ = -1;
    int videoPipe_ = -1;
    int soundPipe_ = -1;
    // ffmpeg reads its two inputs in turns while it starts: it may wait for
    // sound while the video pipe is full. So the sound has a thread of its
    // own, and frames go out a few frames behind their sound.
    std::deque<std::vector<uint8_t>> delayedFrames_;
    bool videoFailed_ = false;
    std::thread soundWriter_;
    std::mutex soundMutex_;
    std::condition_variable soundWaiting_;
    std::deque<std::vector<int16_t>> soundQueue_;
    bool soundEnded_ = false;
    bool soundFailed_ = false;
};

}  // namespace platform
