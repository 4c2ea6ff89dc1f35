#include "platform/encoder/video_encoder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// How long one wait on the encoder lasts before the stop check is asked
// again.
constexpr std::chrono::milliseconds kWaitStep{100};
// ffmpeg reads raw sound 1024 frames at a time, and while it starts it
// waits for a whole first block of sound before it reads more pictures. So
// frames may be held back until at least twice that much sound has been
// made behind them.
constexpr int kSoundLeadFrames = 2048;
// The most frames a video encoder takes before its first packet comes out:
// x264 (preset medium) holds its lookahead (40), its B-frames and their
// sync lookahead (4), and a frame for each of its threads (up to 128); VP9
// holds 25. Until then ffmpeg reads only pictures, as it reads for the
// stream furthest behind in the file, and afterwards the sound it reads
// stays that far behind them: at 1 frame a second, minutes of sound. ffmpeg
// 5 reads the sound on into a queue of its own input (in packets of 1024
// stereo frames); later ones leave it in the pipe, and so with us.
constexpr int kEncoderDelayFrames = 256;
constexpr int kSoundPacketFrames = 1024;
// Sound held back beyond that delay before the feeding waits; the stall
// rule's "behind" counts from the delay too, so this exceeds it.
constexpr int kSoundHeldSeconds = 10;
static_assert(kSoundHeldSeconds > kEncoderBehindSeconds);

double EncoderDelaySeconds(int fps) {
    return double(kEncoderDelayFrames) / std::max(fps, 1);
}

// The encoder's words kept for showing, and the longest line kept whole.
constexpr size_t kNewLinesKept = 200;
constexpr size_t kLineBytesKept = 1000;

std::string Extension(const std::string& path) {
    // Either separator: Windows takes both.
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// ffmpeg's queue for its sound input, in packets: as much sound as the
// feeding may hold back at this frame rate, and a second more.
int SoundQueuePackets(const VideoFormat& format) {
    const double seconds = EncoderDelaySeconds(format.fps) + kSoundHeldSeconds + 1;
    return static_cast<int>(
        std::max(1024.0, std::ceil(seconds * format.audioRate / kSoundPacketFrames)));
}

bool ReportsAnError(const std::string& line) {
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("error") != std::string::npos;
}

}  // namespace

std::vector<std::string> FfmpegArguments(const std::string& ffmpeg, const std::string& path,
                                         const VideoFormat& format, const std::string& soundInput) {
    const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
    std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        // Raw frames on its standard input, the sound on the other input;
        // both formats are stated, so nothing needs probing.
        "-f", "rawvideo", "-pix_fmt", "rgba", "-s", size, "-r", std::to_string(format.fps),
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-i", "pipe:0",
        "-f", "s16le", "-ar", std::to_string(format.audioRate), "-ac", "2", "-probesize", "32",
        "-analyzeduration", "0", "-thread_queue_size", std::to_string(SoundQueuePackets(format)),
        "-i", soundInput,
        // Both inputs always go into the file: a container that cannot hold
        // one of them (.wav, .png) is refused at once instead of ffmpeg
        // leaving an input unread.
        "-map", "0:v", "-map", "1:a",
        // GL's rows come bottom first.
        "-vf", "vflip"};
    const std::string extension = Extension(path);
    if (extension == "mp4" || extension == "mov" || extension == "mkv") {
        for (const char* arg : {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt",
                                "yuv420p", "-c:a", "aac", "-b:a", "192k"}) {
            args.push_back(arg);
        }
        if (extension != "mkv") args.insert(args.end(), {"-movflags", "+faststart"});
    }
    // A file, never an option ("-x.mkv") or a protocol ("pipe:1").
    args.push_back("file:" + path);
    return args;
}

std::string JudgeEncoderOutcome(const EncoderOutcome& outcome, const std::string& path) {
    if (!outcome.exit.ended) return "ffmpeg has not ended";
    if (outcome.exit.code < 0) return "ffmpeg was ended by a signal";
    if (outcome.exit.code != 0) {
        std::string reason = "ffmpeg failed (exit code " + std::to_string(outcome.exit.code) + ")";
        return outcome.lastLine.empty() ? reason : reason + ": " + outcome.lastLine;
    }
    // Some errors (a full disk while it writes the file's end) still end
    // with code 0.
    if (!outcome.errorLine.empty()) return "ffmpeg reported an error: " + outcome.errorLine;
    if (!outcome.file.exists) return "ffmpeg left no file at " + path;
    if (outcome.file.regular && outcome.file.size == 0) return "ffmpeg left " + path + " empty";
    return "";
}

bool VideoEncoder::Start(const std::string& path, const VideoFormat& format, std::string* error) {
    const std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        *error = std::string("ffmpeg is not installed (") + kWhereFfmpegGoes + ")";
        return false;
    }
    std::unique_ptr<EncoderProcess> process =
        StartEncoderProcess(FfmpegArguments(ffmpeg, path, format, EncoderSoundInput()), error);
    if (!process) return false;
    Begin(std::move(process), path, format);
    return true;
}

void VideoEncoder::Begin(std::unique_ptr<EncoderProcess> process, const std::string& path,
                         const VideoFormat& format) {
    process_ = std::move(process);
    path_ = path;
    format_ = format;
    frameBytes_ = std::max<int64_t>(1, int64_t{format.width} * format.height * 4);
    const int64_t soundPerFrame = std::max<int64_t>(1, format.audioRate / std::max(format.fps, 1));
    frameWorth_ = frameBytes_ + soundPerFrame * 4;
    framesHeldAtMost_ = static_cast<size_t>(
        std::max<int64_t>(2, (kSoundLeadFrames + soundPerFrame - 1) / soundPerFrame + 1));
    soundDelaySeconds_ = EncoderDelaySeconds(format.fps);
    soundHeldAtMost_ = static_cast<int64_t>(
        std::ceil((soundDelaySeconds_ + kSoundHeldSeconds) * format.audioRate) * 4);
    pictures_ = {};
    sound_ = {};
    ending_ = false;
    ended_[0] = ended_[1] = false;
    stopped_ = false;
    killed_ = false;
    failure_.clear();
    fileLeft_ = {};
    progressAt_ = process_->Now();
    progressBytes_ = 0;
    waitingSince_ = -std::numeric_limits<double>::infinity();
    behindSince_ = std::numeric_limits<double>::quiet_NaN();
}

bool VideoEncoder::WriteFrame(std::span<const uint8_t> rgba) {
    return Add(EncoderInput::Picture, rgba);
}

bool VideoEncoder::WriteSound(std::span<const int16_t> samples) {
    return Add(EncoderInput::Sound,
               {reinterpret_cast<const uint8_t*>(samples.data()), samples.size_bytes()});
}

bool VideoEncoder::Add(EncoderInput input, std::span<const uint8_t> bytes) {
    if (!process_ || !failure_.empty()) return false;
    if (!bytes.empty()) {
        Queue& queue = QueueOf(input);
        queue.chunks.emplace_back(bytes.begin(), bytes.end());
        queue.pending += static_cast<int64_t>(bytes.size());
    }
    Pump();
    // Once a stop is asked for, what comes is held for Finish, unwaited.
    return !stopped_ && WaitWhileHeldBack(false);
}

EncoderInput VideoEncoder::Behind() const {
    // Compared as fractions of a second: pictures in frames, sound in
    // stereo 16-bit frames.
    const double pictureSeconds = double(pictures_.done) / double(frameBytes_) / format_.fps;
    const double soundSeconds = double(sound_.done) / 4.0 / std::max(format_.audioRate, 1);
    return soundSeconds <= pictureSeconds ? EncoderInput::Sound : EncoderInput::Picture;
}

bool VideoEncoder::HeldBackTooMuch() const {
    return pictures_.chunks.size() > framesHeldAtMost_ || sound_.pending > soundHeldAtMost_;
}

double VideoEncoder::SecondsBehind() const {
    const double pictures = double(pictures_.pending) / double(frameBytes_) / format_.fps;
    const double sound = double(sound_.pending) / 4.0 / std::max(format_.audioRate, 1);
    return std::max(pictures, sound - soundDelaySeconds_);
}

void VideoEncoder::Pump() {
    for (bool progress = true; progress && failure_.empty();) {
        progress = false;
        const EncoderInput first = Behind();
        const EncoderInput second =
            first == EncoderInput::Sound ? EncoderInput::Picture : EncoderInput::Sound;
        // The input behind in time first; the other when that one has
        // nothing or is full. After each write the order is looked at again.
        for (EncoderInput input : {first, second}) {
            Queue& queue = QueueOf(input);
            if (queue.chunks.empty()) continue;
            const std::vector<uint8_t>& chunk = queue.chunks.front();
            const int64_t taken =
                process_->Write(input, std::span<const uint8_t>(chunk).subspan(queue.offset));
            if (taken < 0) {
                Fail("ffmpeg stopped reading before the capture's end");
                break;
            }
            if (taken == 0) continue;
            queue.offset += static_cast<size_t>(taken);
            queue.pending -= taken;
            queue.done += taken;
            if (queue.offset == chunk.size()) {
                queue.chunks.pop_front();
                queue.offset = 0;
            }
            const int64_t bytes = pictures_.done + sound_.done;
            if (bytes - progressBytes_ >= frameWorth_) {
                progressAt_ = process_->Now();
                progressBytes_ = bytes;
            }
            progress = true;
            break;
        }
    }
    // An encoder that holds frames back may read the rest of the sound only
    // once the pictures have ended, so each input ends as soon as it can.
    for (EncoderInput input : {EncoderInput::Picture, EncoderInput::Sound}) {
        if (ending_ && failure_.empty() && QueueOf(input).chunks.empty()) End(input);
    }
    if (SecondsBehind() <= kEncoderBehindSeconds) {
        behindSince_ = std::numeric_limits<double>::quiet_NaN();
    } else if (std::isnan(behindSince_)) {
        behindSince_ = process_->Now();
    }
    ReadEncoderWords();
}

bool VideoEncoder::WaitWhileHeldBack(bool all) {
    // The encoder's progress is judged from the later of when it last
    // completed a frame's worth and the start of the first wait since then.
    if (waitingSince_ < progressAt_) waitingSince_ = process_->Now();
    for (;;) {
        if (!failure_.empty()) return false;
        const bool pictures = !pictures_.chunks.empty();
        const bool sound = !sound_.chunks.empty();
        const bool done = all ? !pictures && !sound : !HeldBackTooMuch();
        if (StoppedAsStalled(!done)) return false;
        if (done) return true;
        if (process_->Exit().ended) {
            Fail("ffmpeg stopped reading before the capture's end");
            return false;
        }
        if (stopRequested_ && stopRequested_()) {
            stopped_ = true;
            return false;
        }
        process_->Wait(pictures, sound, kWaitStep);
        Pump();
    }
}

bool VideoEncoder::StoppedAsStalled(bool waiting) {
    const double now = process_->Now();
    const auto seconds = [](double value) {
        return std::to_string(static_cast<int>(value)) + " s";
    };
    if (waiting && now - std::max(progressAt_, waitingSince_) >= kEncoderStallSeconds) {
        // Bytes its pipes took count as taken, even when it reads none.
        const bool none = pictures_.done + sound_.done == progressBytes_;
        StopEncoder(std::string("ffmpeg has taken ") +
                    (none ? "nothing for " : "less than a frame's worth in ") +
                    seconds(kEncoderStallSeconds) + "; it is stopped");
        return true;
    }
    if (now - behindSince_ >= kEncoderStallSeconds) {  // false while NaN
        StopEncoder("ffmpeg has stayed more than " + seconds(kEncoderBehindSeconds) +
                    " of show behind for " + seconds(kEncoderStallSeconds) + "; it is stopped");
        return true;
    }
    return false;
}

void VideoEncoder::End(EncoderInput input) {
    bool& ended = ended_[input == EncoderInput::Picture ? 0 : 1];
    if (!ended) process_->Close(input);
    ended = true;
}

void VideoEncoder::Fail(const std::string& reason) {
    if (failure_.empty()) failure_ = reason;
}

void VideoEncoder::StopEncoder(const std::string& reason) {
    Fail(reason);
    killed_ = true;
    process_->Kill();
}

bool VideoEncoder::Finish(std::string* error) {
    if (!process_) {
        *error = "ffmpeg was not running";
        return false;
    }
    // What is held back goes first, unless the encoder cannot take it; a
    // stop asked for meanwhile gives up on it.
    const bool stoppedBefore = stopped_;
    stopped_ = false;
    ending_ = true;
    if (failure_.empty()) {
        Pump();
        if (!WaitWhileHeldBack(true) && stopped_) {
            StopEncoder("stopped before ffmpeg had the whole capture");
        }
    }
    stopped_ = stoppedBefore || stopped_;
    End(EncoderInput::Picture);
    End(EncoderInput::Sound);

    const double closed = process_->Now();
    while (!process_->Exit().ended) {
        ReadEncoderWords();
        if (process_->Now() - closed >= kEncoderFinishSeconds) {
            StopEncoder("ffmpeg did not end within " +
                        std::to_string(static_cast<int>(kEncoderFinishSeconds)) +
                        " s of the capture's end; it is stopped");
        } else if (stopRequested_ && stopRequested_()) {
            stopped_ = true;
            StopEncoder("stopped before ffmpeg had finished the file");
        } else {
            process_->Wait(false, false, kWaitStep);
        }
    }
    ReadEncoderWords();
    if (!partialLine_.empty()) TakeLine();  // its last words, even without a line end
    const EncoderOutcome outcome{process_->Exit(), lastLine_, lastErrorLine_,
                                 process_->Inspect(path_)};
    process_.reset();
    fileLeft_ = outcome.file;
    // An encoder we stopped ended as we made it, and its last words may say
    // why; one that ended by itself is judged by what it left.
    std::string reason = JudgeEncoderOutcome(outcome, path_);
    if (killed_) {
        reason = lastLine_.empty() ? failure_ : failure_ + "; its last words: " + lastLine_;
    }
    if (reason.empty()) reason = failure_;
    if (reason.empty()) return true;
    *error = reason;
    return false;
}

void VideoEncoder::ReadEncoderWords() {
    for (char c : process_->ReadErrors()) {
        if (c != '\n' && c != '\r') {
            if (partialLine_.size() < kLineBytesKept) partialLine_ += c;
        } else if (!partialLine_.empty()) {
            TakeLine();
        }
    }
}

void VideoEncoder::TakeLine() {
    if (newLines_.size() < kNewLinesKept) newLines_.push_back(partialLine_);
    if (ReportsAnError(partialLine_)) lastErrorLine_ = partialLine_;
    lastLine_ = std::move(partialLine_);
    partialLine_.clear();
}

std::vector<std::string> VideoEncoder::TakeEncoderLines() {
    std::vector<std::string> lines;
    lines.swap(newLines_);
    return lines;
}

}  // namespace platform
