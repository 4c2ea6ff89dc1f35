#include "shell/offscreen_show.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/countdown.h"
#include "platform/audio.h"
#include "platform/file_bytes.h"
#include "platform/image_write.h"
#include "platform/offscreen.h"
#include "platform/video_encoder.h"
#include "platform/window.h"
#include "shell/viewport.h"
#include "timeline/audio.h"

namespace {

// A show without music whose tracks never end it runs on its silent clock
// for ever; a capture of it to its end stops after this much show.
constexpr double kLongestShowSeconds = 20.0 * 60.0;

int Fail(const std::string& reason) {
    std::fprintf(stderr, "interlude: %s\n", reason.c_str());
    return 1;
}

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

// The one run in progress: the show's frame routine hands each finished
// frame to Present, and the show's end ends the process through EndedByShow.
struct OffscreenRun {
    ShowOptions options;
    platform::OffscreenTarget target;
    // Unseen frames draw into a single pixel: every GL call is made, so the
    // state they leave is the same, but almost no pixel is filled.
    platform::OffscreenTarget unseen;
    platform::VideoEncoder encoder;
    std::vector<uint8_t> pixels;
    std::vector<int16_t> sound;
    int64_t frame = 0;
    int64_t firstShownFrame = 0;
    int64_t lastFrame = -1;  // a still's frame; -1: until the show ends
    int64_t countdownStartFrame = -1;
    int64_t ticksDone = 0;
    int64_t framesWritten = 0;
    bool interrupted = false;
    bool encoderRefused = false;  // it ended or stalled before the capture's end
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

// ffmpeg's own words, as they come, each on a line of its own.
void RelayEncoderWords() {
    for (const std::string& line : run->encoder.TakeEncoderLines()) {
        std::fprintf(stderr, "%s%s\n", run->progressShown ? "\n" : "", line.c_str());
        run->progressShown = false;
    }
}

[[noreturn]] void Finish();

// A write the encoder did not take. Ctrl+C or a kill came while waiting on
// it: the frame goes on to its end (the encoder holds it and its sound),
// and the loop stops before the next. Or the encoder has ended or stalled,
// which Finish tells.
void EncoderRefused() {
    RelayEncoderWords();
    if (run->encoder.stopped()) return;
    run->encoderRefused = true;
    Finish();
}

void Present() {
    if (run->frame < run->firstShownFrame) return;
    run->target.ReadPixels(&run->pixels);
    if (run->options.mode == RunMode::Capture) {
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

// Ends a capture: the encoder finishes the file. A still cut short by the
// show's end was never taken.
[[noreturn]] void Finish() {
    if (run->options.mode == RunMode::Still) {
        std::fprintf(stderr, "interlude: the show ends at %s, before the still's %s\n",
                     FormatShowTime(FrameSeconds(run->frame)).c_str(),
                     FormatShowTime(run->options.at).c_str());
        std::_Exit(1);
    }
    ReportProgress(true);
    std::string error;
    const bool finished = run->encoder.Finish(&error);
    RelayEncoderWords();
    // The encoder's own trouble is told first; a capture that came to no
    // frame otherwise is the show's doing.
    if (run->framesWritten == 0 && !run->encoderRefused) {
        // An empty video would pass for a capture.
        platform::RemoveFile(run->options.out.c_str());
        if (run->interrupted) std::_Exit(1);
        const std::string from = FormatShowTime(run->options.from);
        if (run->lastFrame >= 0 && run->lastFrame < run->firstShownFrame) {
            std::fprintf(stderr,
                         "interlude: nothing captured: no frame at %d a second lies from "
                         "%s to %s\n",
                         run->options.fps, from.c_str(), FormatShowTime(run->options.to).c_str());
        } else {
            std::fprintf(stderr, "interlude: nothing captured: the show ends at %s, before %s\n",
                         FormatShowTime(FrameSeconds(run->frame)).c_str(), from.c_str());
        }
        std::_Exit(1);
    }
    if (!finished) {
        std::fprintf(stderr, "interlude: %s\n", error.c_str());
        std::_Exit(1);
    }
    std::fprintf(stderr, "interlude: wrote %s: %lld frames, %s\n", run->options.out.c_str(),
                 static_cast<long long>(run->framesWritten),
                 FormatShowTime(double(run->framesWritten) / run->options.fps).c_str());
    std::_Exit(run->interrupted ? 1 : 0);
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

[[noreturn]] void Interrupted() {
    run->interrupted = true;
    const std::string at = FormatShowTime(FrameSeconds(run->frame));
    if (run->options.mode == RunMode::Still) {
        std::fprintf(stderr, "interlude: interrupted at %s, before the still's %s\n", at.c_str(),
                     FormatShowTime(run->options.at).c_str());
        std::_Exit(1);
    }
    std::fprintf(stderr, "\ninterlude: interrupted at %s\n", at.c_str());
    Finish();
}

void EndedByShow() {
    // The quit the show's end posts is no Ctrl+C: finishing the file must
    // not take it for one.
    QuitRequested();
    Finish();
}

// The sound of the frame just drawn, up to the next frame's time.
void MixFrameSound() {
    const int64_t frames = SoundFramesBefore(run->frame + 1) - SoundFramesBefore(run->frame);
    run->sound.resize(static_cast<size_t>(frames) * 2);
    platform::MixOffline(run->sound.data(), static_cast<int>(frames));
    if (run->options.mode == RunMode::Capture && run->frame >= run->firstShownFrame) {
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

}  // namespace

int RunOffscreenShow(const ShowOptions& options, StartupRoutine startup, FrameRoutine frame,
                     LoaderThreadRoutine loader) {
    static OffscreenRun state;
    run = &state;
    run->options = options;
    std::string error;
    if (!platform::CheckWritable(options.out.c_str(), &error)) return Fail(error);
    if (options.mode == RunMode::Capture && platform::FindFfmpeg().empty()) {
        return Fail("--capture needs ffmpeg, which is not installed (Debian package ffmpeg)");
    }
    if (!platform::OpenWindowSystem(&error)) return Fail(error);

    // A hidden window holds the contexts; the pictures go to the target.
    AppContext& app = theApp;
    app.displayMode = {options.width, options.height, 32};
    app.window =
        platform::CreateGlWindow(platform::SurfaceFormat::Basic, platform::Placement::Probe, 1, 1);
    app.deviceContext = app.window;
    app.glContext = app.window ? platform::CreateGlContext(app.window) : nullptr;
    if (!app.glContext) return Fail("cannot create an OpenGL context");
    // The hall sees 8 samples a pixel where its driver has them.
    const int samples = options.samples < 0 ? -8 : options.samples;
    if (!run->target.Create(options.width, options.height, samples, &error) ||
        !run->unseen.Create(1, 1, 0, &error)) {
        return Fail(error);
    }
    SetupShowContext(0, 0);
    app.generateMipmap = reinterpret_cast<GenerateMipmapFn>(
        platform::GlFunctionIfSupported("glGenerateMipmap", 3, "GL_ARB_framebuffer_object"));
    app.presentFrame = Present;

    if (options.mode == RunMode::Still) {
        run->lastFrame = std::llround(options.at * options.fps);
        run->firstShownFrame = run->lastFrame;
    } else {
        run->firstShownFrame = std::llround(options.from * options.fps);
        if (options.to >= 0) run->lastFrame = std::llround(options.to * options.fps) - 1;
        const platform::VideoFormat format{options.width, options.height, options.fps,
                                           platform::kOutputRate};
        if (!run->encoder.Start(options.out, format, &error)) return Fail(error);
        run->encoder.SetStopCheck(QuitRequested);
    }
    std::at_quick_exit(EndedByShow);

    if (loader) {
        platform::GlContextHandle loaderContext =
            platform::CreateSharedGlContext(app.deviceContext, app.glContext);
        std::thread(loader, loaderContext).detach();
    }
    SetSoundOutput(SoundOutput::Offline);
    if (startup) startup();

    run->wallStart = run->lastProgress = std::chrono::steady_clock::now();
    // The show's end (event 107, or the music over) ends the process from
    // inside a frame, through EndedByShow.
    for (run->frame = 0;; ++run->frame) {
        if (run->lastFrame >= 0 && run->frame > run->lastFrame) break;
        if (run->encoder.stopped() || QuitRequested()) Interrupted();
        // The frame before the first one kept is drawn whole too: a scene that
        // does not clear shows what the frame before it left.
        (run->frame + 1 < run->firstShownFrame ? run->unseen : run->target).Bind();
        if (frame) frame();
        MixFrameSound();
        TickCountdownOnShowClock();
        if (options.mode == RunMode::Capture) ReportProgress(false);
        if (run->lastFrame < 0 && FrameSeconds(run->frame) >= kLongestShowSeconds) break;
    }
    if (options.mode == RunMode::Still) {
        if (!WritePng(options.out, run->pixels, options.width, options.height, &error)) {
            return Fail(error);
        }
        std::_Exit(0);
    }
    Finish();
}
