/*
 * Drives an ffmpeg child process that turns raw frames and PCM sound into a video file. Start
 * finds ffmpeg on PATH, spawns it with two pipes, and starts a thread that drains a queue of sound
 * chunks into the second pipe. WriteFrame writes a frame only once four newer ones have arrived
 * behind it, while WriteSound only queues. Finish flushes the held frames, closes the video pipe,
 * lets the sound thread empty its queue, closes the sound pipe and reaps ffmpeg, turning its exit
 * status into the result. The sound thread and its callers share the queue and its flags under one
 * mutex.
 */
#include "platform/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// The current environment, handed to ffmpeg unchanged.
extern char** environ;

namespace platform {

namespace {

// Loops over short writes and retries when a signal interrupts. A zero write or any other error,
// such as EPIPE once ffmpeg has gone, gives false.
bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// The text after the last dot, lowercased, or empty when that dot lies in a folder name:
// "Show.MP4" gives "mp4", and "a.b/c" gives "".
std::string Extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Frames held back behind their sound: enough sound to start ffmpeg's
// reading of both inputs.
constexpr size_t kFramesBehindSound = 4;

}  // namespace

std::string FindFfmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // An empty PATH entry means the current folder: "/usr/bin:" tries /usr/bin/ffmpeg and then
    // ./ffmpeg, the last pass starting at the string's end.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/ffmpeg";
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

VideoEncoder::~VideoEncoder() {
    std::string ignored;
    if (ffmpeg_ > 0) Finish(&ignored);
}

bool VideoEncoder::Start(const std::string& path, const VideoFormat& format, std::string* error) {
    const std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        *error = "ffmpeg is not installed (Debian package ffmpeg)";
        return false;
    }
    int video[2];
    int sound[2];
    // Close-on-exec keeps the parent's write ends out of ffmpeg, so closing them here is an end of
    // input that ffmpeg sees. The dup2 actions leave the read ends open in the child.
    if (pipe2(video, O_CLOEXEC) != 0) {
        *error = std::string("no pipe for ffmpeg: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(sound, O_CLOEXEC) != 0) {
        *error = std::string("no pipe for ffmpeg: ") + std::strerror(errno);
        ::close(video[0]);
        ::close(video[1]);
        return false;
    }
    const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
    std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        // Raw frames on its standard input, the sound on descriptor 3; both
        // formats are stated, so nothing needs probing.
        "-f", "rawvideo", "-pix_fmt", "rgba", "-s", size, "-r", std::to_string(format.fps),
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-i", "pipe:0",
        "-f", "s16le", "-ar", std::to_string(format.audioRate), "-ac", "2", "-probesize", "32",
        "-analyzeduration", "0", "-thread_queue_size", "1024", "-i", "pipe:3",
        // Both inputs always go into the file: a container that cannot hold
        // one of them (.wav, .png) is refused at once instead of ffmpeg
        // leaving a pipe unread, which would stall the show.
        "-map", "0:v", "-map", "1:a",
        // GL's rows come bottom first.
        "-vf", "vflip"};
    // Only these three extensions get x264 and AAC set explicitly; any other leaves the codec
    // choice to ffmpeg.
    const std::string extension = Extension(path);
    if (extension == "mp4" || extension == "mov" || extension == "mkv") {
        for (const char* arg : {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt",
                                "yuv420p", "-c:a", "aac", "-b:a", "192k"}) {
            args.push_back(arg);
        }
        if (extension != "mkv") args.insert(args.end(), {"-movflags", "+faststart"});
    }
    args.push_back(path);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, video[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sound[0], 3);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&ffmpeg_, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(video[0]);
    ::close(sound[0]);
    // posix_spawn returns its error number instead of setting errno. The pid is reset because it
    // is not to be relied on after a failure.
    if (spawned != 0) {
        ffmpeg_ = -1;
        ::close(video[1]);
        ::close(sound[1]);
        *error = "ffmpeg cannot be started: " + std::string(std::strerror(spawned));
        return false;
    }
    videoPipe_ = video[1];
    soundPipe_ = sound[1];
    // A stopped ffmpeg shows as a failed write, not as the end of the show.
    signal(SIGPIPE, SIG_IGN);
    soundWriter_ = std::thread(&VideoEncoder::WriteSoundInOrder, this);
    return true;
}

// Takes one chunk under the lock and writes it outside the lock, so WriteSound never waits on a
// full pipe. It returns only when soundEnded_ is set and the queue is empty, so every queued chunk
// goes out first.
void VideoEncoder::WriteSoundInOrder() {
    for (;;) {
        std::vector<int16_t> samples;
        {
            std::unique_lock lock(soundMutex_);
            soundWaiting_.wait(lock, [&] { return soundEnded_ || !soundQueue_.empty(); });
            if (soundQueue_.empty()) return;
            samples = std::move(soundQueue_.front());
            soundQueue_.pop_front();
        }
        // After a failed write the rest is dropped, and soundFailed_ makes later WriteSound calls
        // return false.
        if (!WriteAll(soundPipe_, samples.data(), samples.size() * sizeof(int16_t))) {
            std::lock_guard lock(soundMutex_);
            soundFailed_ = true;
            soundQueue_.clear();
            return;
        }
    }
}

bool VideoEncoder::WriteFrame(std::span<const uint8_t> rgba) {
    if (videoPipe_ < 0 || videoFailed_) return false;
    // The frame is copied, since the span's memory is not held. With four held, the fifth call
    // writes the first frame, and from then on one goes out for each one in.
    delayedFrames_.emplace_back(rgba.begin(), rgba.end());
    if (delayedFrames_.size() > kFramesBehindSound) {
        const std::vector<uint8_t>& oldest = delayedFrames_.front();
        videoFailed_ = !WriteAll(videoPipe_, oldest.data(), oldest.size());
        delayedFrames_.pop_front();
    }
    return !videoFailed_;
}

bool VideoEncoder::WriteSound(std::span<const int16_t> samples) {
    if (soundPipe_ < 0) return false;
    std::lock_guard lock(soundMutex_);
    if (soundFailed_) return false;
    soundQueue_.emplace_back(samples.begin(), samples.end());
    soundWaiting_.notify_one();
    return true;
}

bool VideoEncoder::Finish(std::string* error) {
    // The sound thread still runs here, so ffmpeg can take the sound it waits for while these
    // frames go out. After a failed write the remaining frames are dropped.
    for (; !delayedFrames_.empty() && !videoFailed_; delayedFrames_.pop_front()) {
        videoFailed_ =
            !WriteAll(videoPipe_, delayedFrames_.front().data(), delayedFrames_.front().size());
    }
    delayedFrames_.clear();
    if (videoPipe_ >= 0) ::close(videoPipe_);
    if (soundWriter_.joinable()) {
        {
            std::lock_guard lock(soundMutex_);
            soundEnded_ = true;
            soundWaiting_.notify_one();
        }
        soundWriter_.join();
    }
    if (soundPipe_ >= 0) ::close(soundPipe_);
    videoPipe_ = soundPipe_ = -1;
    if (ffmpeg_ <= 0) {
        *error = "ffmpeg was not running";
        return false;
    }
    int status = 0;
    // Retries only when a signal interrupts the wait.
    while (waitpid(ffmpeg_, &status, 0) < 0 && errno == EINTR) {
    }
    ffmpeg_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    *error = WIFEXITED(status)
                 ? "ffmpeg failed (exit code " + std::to_string(WEXITSTATUS(status)) + ")"
                 : "ffmpeg was stopped";
    return false;
}

}  // namespace platform
