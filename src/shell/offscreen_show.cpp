#include "shell/offscreen_show.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/countdown.h"
#include "director/break_fit.h"
#include "platform/audio/audio.h"
#include "platform/encoder/video_encoder.h"
#include "platform/image/image_write.h"
#include "platform/system/file_bytes.h"
#include "platform/window/offscreen.h"
#include "platform/window/window.h"
#include "shell/failure.h"
#include "shell/viewport.h"
#include "timeline/show_sound.h"
#include "timeline/show_tracks.h"

namespace {

// A show without music whose tracks never end it runs on its silent clock
// for ever; a capture of it to its end stops this long past the end it
// would have had (LongestShowSeconds).
constexpr double kLongestPastEndSeconds = 20.0 * 60.0;

bool WritePng(const std::string& path, const std::vector<uint8_t>& bottomUp, int width, int height,
              std::string* error) {
    platform::PngPicture picture;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    picture.colorType = 2;  // RGB: the show's picture is opaque
    picture.samples.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = &bottomUp[static_cast<size_t>(height - 1 - y) * width * 4];
        uint8_t* to = &picture.samples[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            to[3 * x] = from[4 * x];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
        }
    }
    std::vector<uint8_t> png;
    return platform::EncodePng(picture, &png, error) &&
           platform::WriteFileBytes(path.c_str(), png, error);
}

// Why the frame loop stopped.
enum class LoopEnd {
    LastFrameDone,    // the still's frame, or the capture's last before --to
    ShowEnded,        // event 107, or the music over, in the frame it names
    Interrupted,      // Ctrl+C or a kill
    EncoderFailed,    // ffmpeg ended or stalled before the capture's end
    LongestShowDone,  // a show that never ends, cut at LongestShowSeconds()
};

// The one run in progress: the show's frame routine hands each finished
// frame to Present, a plain routine, which finds the run here.
struct OffscreenRun {
    ~OffscreenRun() {
        // Only its shared context is left to it once the show has started.
        if (loader.joinable()) loader.join();
    }

    ShowOptions options;
    platform::OffscreenTarget target;
    // Unseen frames draw into a single pixel: every GL call is made, so the
    // state they leave is the same, but almost no pixel is filled.
    platform::OffscreenTarget unseen;
    platform::VideoEncoder encoder;
    std::thread loader;
    std::vector<uint8_t> pixels;
    std::vector<int16_t> sound;
    int64_t frame = 0;
    int64_t firstShownFrame = 0;
    int64_t lastFrame = -1;  // a still's frame; -1: until the show ends
    int64_t countdownStartFrame = -1;
    int64_t ticksDone = 0;
    int64_t framesWritten = 0;
    bool outputWasThere = false;  // then it is never removed
    bool encoderFailed = false;   // it ended or stalled before the capture's end
    bool progressShown = false;   // the progress line waits for its line end
    std::chrono::steady_clock::time_point wallStart;
    std::chrono::steady_clock::time_point lastProgress;
};

OffscreenRun* run = nullptr;

double FrameSeconds(int64_t frame) {
    return double(frame) / run->options.fps;
}

// Stereo frames of sound from the start to frame n.
int64_t SoundFramesBefore(int64_t frame) {
    return frame * platform::kOutputRate / run->options.fps;
}

bool Capturing() {
    return run->options.mode == RunMode::Capture;
}

// ffmpeg's own words, as they come, each on a line of its own.
void RelayEncoderWords() {
    for (const std::string& line : run->encoder.TakeEncoderLines()) {
        std::fprintf(stderr, "%s%s\n", run->progressShown ? "\n" : "", line.c_str());
        run->progressShown = false;
    }
}

// A message of the show's own starts a line of its own.
void EndProgressLine() {
    if (run && run->progressShown) std::fputc('\n', stderr);
    if (run) run->progressShown = false;
}

// A write the encoder did not take. Ctrl+C or a kill came while waiting on
// it: the frame goes on to its end (the encoder holds it and its sound),
// and the loop stops before the next. Or the encoder has ended or stalled:
// nothing more goes to it, and the loop stops after this frame.
void EncoderRefused() {
    RelayEncoderWords();
    if (!run->encoder.stopped()) run->encoderFailed = true;
}

void Present() {
    if (run->frame < run->firstShownFrame) return;
    run->target.ReadPixels(&run->pixels);
    if (Capturing() && !run->encoderFailed) {
        const bool taken = run->encoder.WriteFrame(run->pixels);
        ++run->framesWritten;  // held by the encoder even when it was stopped
        if (!taken) EncoderRefused();
        RelayEncoderWords();
    }
}

void ReportProgress(bool last) {
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - run->lastProgress < std::chrono::milliseconds(500)) return;
    run->lastProgress = now;
    const double wall = std::chrono::duration<double>(now - run->wallStart).count();
    const double show = FrameSeconds(run->frame);
    std::fprintf(stderr, "\rinterlude: frame %lld, %s of show, %.2fx real time   %s",
                 static_cast<long long>(run->frame), FormatShowTime(show).c_str(),
                 wall > 0 ? show / wall : 0.0, last ? "\n" : "");
    run->progressShown = !last;
}

// Ctrl+C or a kill reaches us as the window system's quit request. A capture
// keeps what it has, finished as a file; a still is not taken.
bool QuitRequested() {
    platform::WindowEvent event;
    while (platform::PollEvent(&event)) {
        if (event.kind == platform::EventKind::Quit) return true;
    }
    return false;
}

// The sound of the frame just drawn, up to the next frame's time.
void MixFrameSound() {
    const int64_t frames = SoundFramesBefore(run->frame + 1) - SoundFramesBefore(run->frame);
    run->sound.resize(static_cast<size_t>(frames) * 2);
    platform::MixOffline(run->sound.data(), static_cast<int>(frames));
    if (Capturing() && run->frame >= run->firstShownFrame && !run->encoderFailed) {
        if (!run->encoder.WriteSound(run->sound)) EncoderRefused();
        RelayEncoderWords();
    }
}

// The window's one-second timer, on the capture's clock: the countdown ticks
// once a second from the frame that started it.
void TickCountdownOnShowClock() {
    if (!CountdownRunning) return;
    if (run->countdownStartFrame < 0) run->countdownStartFrame = run->frame;
    const int64_t due = (run->frame + 1 - run->countdownStartFrame) / run->options.fps;
    for (; run->ticksDone < due; ++run->ticksDone) TickCountdown();
}

// Where frame n is drawn. The frame before the first one kept is drawn
// whole too: a scene that does not clear shows what the frame before it left.
platform::OffscreenTarget& FrameTarget(int64_t frame) {
    return frame + 1 < run->firstShownFrame ? run->unseen : run->target;
}

// The end a show that never ends would have had, and what it is: the plan's
// end when the plan of its break has one within a day of its 00:00 (a
// timeline without 107 and without music has its end at no time a show
// reaches), else the break's end; for a show without a break, its start
// (what is empty).
double EndItWouldHaveHad(std::string* what) {
    const BreakPlan* plan = FittedPlan();
    if (plan && plan->endShowRow - plan->zeroShowRow <= kLongestShowTime * ROWS_PER_SECOND) {
        *what = "the plan's end";
        return double(plan->endShowRow) / ROWS_PER_SECOND;
    }
    if (BreakClockShown()) {
        *what = "the break's end";
        return std::max(0.0, FrameSeconds(run->frame) + BreakSecondsLeft());
    }
    what->clear();
    return 0.0;
}

double LongestShowSeconds() {
    std::string what;
    return EndItWouldHaveHad(&what) + kLongestPastEndSeconds;
}

// Everything that can fail before the show starts, so that no minutes of
// rendering go into an output that cannot be had: the file, ffmpeg, the
// display and its OpenGL, the off-screen pictures, and for a capture
// ffmpeg started on its file.
bool PrepareOutput(std::string* error) {
    const ShowOptions& options = run->options;
    run->outputWasThere = platform::PathExists(options.out.c_str());
    if (!platform::CheckWritable(options.out.c_str(), error)) return false;
    if (options.mode == RunMode::Capture && platform::FindFfmpeg().empty()) {
        *error = std::string("--capture needs ffmpeg, which is not installed (") +
                 platform::kWhereFfmpegGoes + ")";
        return false;
    }
    if (!platform::OpenWindowSystem(error)) return false;

    // A hidden window holds the contexts; the pictures go to the target.
    AppContext& app = theApp;
    app.displayMode = {options.width, options.height, 32};
    app.window =
        platform::CreateGlWindow(platform::SurfaceFormat::Basic, platform::Placement::Probe, 1, 1);
    app.glContext = app.window ? platform::CreateGlContext(app.window) : nullptr;
    if (!app.glContext) {
        *error = "cannot create an OpenGL context";
        return false;
    }
    // The hall sees 8 samples a pixel where its driver has them.
    const int samples = options.samples < 0 ? -8 : options.samples;
    if (!run->target.Create(options.width, options.height, samples, error) ||
        !run->unseen.Create(1, 1, 0, error)) {
        return false;
    }

    if (options.mode == RunMode::Still) {
        run->lastFrame = std::llround(options.at * options.fps);
        run->firstShownFrame = run->lastFrame;
        return true;
    }
    run->firstShownFrame = std::llround(options.from * options.fps);
    if (options.to >= 0) run->lastFrame = std::llround(options.to * options.fps) - 1;
    const platform::VideoFormat format{options.width, options.height, options.fps,
                                       platform::kOutputRate};
    if (!run->encoder.Start(options.out, format, error)) return false;
    run->encoder.SetStopCheck(QuitRequested);
    return true;
}

// The show's start-up as the window's shell runs it, with frames going to
// the run and the sound mixed on the show's own clock.
void StartShow(StartupRoutine startup, LoaderThreadRoutine loader) {
    AppContext& app = theApp;
    SetupShowContext(0, 0);
    app.generateMipmap = reinterpret_cast<GenerateMipmapFn>(
        platform::GlFunctionIfSupported("glGenerateMipmap", 3, "GL_ARB_framebuffer_object"));
    app.presentFrame = Present;
    app.beforeMessage = EndProgressLine;
    if (loader) {
        platform::GlContextHandle loaderContext =
            platform::CreateSharedGlContext(app.window, app.glContext);
        run->loader = std::thread(loader, loaderContext);
    }
    SetSoundOutput(SoundOutput::Offline);
    // Start-up draws the first frame ahead where that frame will be drawn.
    FrameTarget(0).Bind();
    if (startup) startup();
}

// Every frame from the show's start, on its own clock, until the last one
// asked for, the show's end, an interruption or the encoder's failure.
LoopEnd RunFrames(FrameRoutine frame) {
    run->wallStart = run->lastProgress = std::chrono::steady_clock::now();
    for (run->frame = 0;; ++run->frame) {
        if (run->lastFrame >= 0 && run->frame > run->lastFrame) return LoopEnd::LastFrameDone;
        if (run->encoder.stopped() || QuitRequested()) return LoopEnd::Interrupted;
        FrameTarget(run->frame).Bind();
        if (frame && frame() == FrameResult::ShowEnded) return LoopEnd::ShowEnded;
        MixFrameSound();
        if (run->encoderFailed) return LoopEnd::EncoderFailed;
        TickCountdownOnShowClock();
        if (Capturing()) ReportProgress(false);
        // The last frame is the one that reaches the limit.
        if (run->lastFrame < 0 && FrameSeconds(run->frame + 1) >= LongestShowSeconds()) {
            return LoopEnd::LongestShowDone;
        }
    }
}

// A still is written when its frame was drawn; otherwise nothing is, and
// the reason is told.
int FinishStill(LoopEnd end) {
    const std::string at = FormatShowTime(FrameSeconds(run->frame));
    const std::string still = FormatShowTime(run->options.at);
    if (end == LoopEnd::Interrupted) {
        return Fail("interrupted at " + at + ", before the still's " + still);
    }
    if (end == LoopEnd::ShowEnded) {
        return Fail("the show ends at " + at + ", before the still's " + still);
    }
    std::string error;
    if (!WritePng(run->options.out, run->pixels, run->options.width, run->options.height, &error)) {
        return Fail(error);
    }
    return 0;
}

// The encoder finishes the file with what it has. It is a capture only when
// the encoder says so and a frame is in it; an interrupted one is kept but
// still fails.
int FinishCapture(LoopEnd end) {
    const bool interrupted = end == LoopEnd::Interrupted;
    if (interrupted) {
        std::fprintf(stderr, "\ninterlude: interrupted at %s\n",
                     FormatShowTime(FrameSeconds(run->frame)).c_str());
    }
    ReportProgress(true);
    if (end == LoopEnd::LongestShowDone) {
        std::string what;
        const double stop = EndItWouldHaveHad(&what) + kLongestPastEndSeconds;
        if (!what.empty()) {
            what = ", " + std::to_string(static_cast<int>(kLongestPastEndSeconds / 60)) +
                   " minutes past " + what;
        }
        std::fprintf(stderr,
                     "interlude: the show never ends (no event 107, no music that ends); the "
                     "capture stops at %s%s\n",
                     FormatShowTime(stop).c_str(), what.c_str());
    }
    std::string error;
    const bool finished = run->encoder.Finish(&error);
    RelayEncoderWords();
    // What a failed capture leaves is removed when it is an empty file, or
    // a video without a frame, that was not there before.
    const platform::FileFacts& left = run->encoder.fileLeft();
    const bool empty = left.regular && left.size == 0;
    const bool removable = !run->outputWasThere && left.regular;
    // The encoder's own trouble is told first; a capture that came to no
    // frame otherwise is the show's doing.
    if (run->framesWritten == 0 && !run->encoderFailed) {
        // An empty video would pass for a capture.
        if (removable) platform::RemoveFile(run->options.out.c_str());
        if (interrupted) return 1;
        const std::string from = FormatShowTime(run->options.from);
        if (run->lastFrame >= 0 && run->lastFrame < run->firstShownFrame) {
            return Fail("nothing captured: no frame at " + std::to_string(run->options.fps) +
                        " a second lies from " + from + " to " + FormatShowTime(run->options.to));
        }
        return Fail("nothing captured: the show ends at " +
                    FormatShowTime(FrameSeconds(run->frame)) + ", before " + from);
    }
    if (!finished) {
        if (removable && empty) platform::RemoveFile(run->options.out.c_str());
        return Fail(error);
    }
    std::fprintf(stderr, "interlude: wrote %s: %lld frames, %s\n", run->options.out.c_str(),
                 static_cast<long long>(run->framesWritten),
                 FormatShowTime(double(run->framesWritten) / run->options.fps).c_str());
    return interrupted ? 1 : 0;
}

}  // namespace

double OffscreenShowSeconds() {
    return run ? FrameSeconds(run->frame) : 0.0;
}

int RunOffscreenShow(const ShowOptions& options, StartupRoutine startup, FrameRoutine frame,
                     LoaderThreadRoutine loader) {
    OffscreenRun state;
    state.options = options;
    run = &state;
    std::string error;
    int code = 0;
    if (!PrepareOutput(&error)) {
        code = Fail(error);
    } else {
        StartShow(startup, loader);
        const LoopEnd end = RunFrames(frame);
        code = options.mode == RunMode::Still ? FinishStill(end) : FinishCapture(end);
    }
    theApp.presentFrame = nullptr;
    theApp.beforeMessage = nullptr;
    run = nullptr;
    return code;
}
