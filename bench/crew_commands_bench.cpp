// The frame of a show fitted to a 10:00 break (the show's own timeline,
// pictures and music, on the offline mixer), 2:00 in, with the crew's
// commands taken in it beside frames without, in one run: none, one (a
// minute more and a minute less in turn, each fitting the break again and
// handing the music its new jumps), and 17 (a key held down, a thousand a
// second at 60 frames a second; the last wins). BM_FittedFrame is the
// whole frame at 640 x 360 (the aquarium, as the console's bench draws
// it), finished with glFinish; BM_TakingCommands is
// the part of it that takes them, without drawing. Needs a display; run
// from the repository root, where it reads res/, with standard error (one
// line per command, as the show says them) sent away:
//
//   ./build/bench/crew_commands_bench 2>/dev/null
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "bench_window.h"
#include "director/break_fit.h"
#include "director/crew_commands.h"
#include "director/director.h"
#include "platform/audio/audio.h"
#include "render/outline_text.h"
#include "shell/viewport.h"
#include "timeline/show_sound.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr double kBreakSeconds = 600.0;
// Inside the loop section's first pass: every command fits the break again.
constexpr double kShowSeconds = 120.0;

double showClock = 0.0;
double ShowClockNow() {
    return showClock;
}

// The fitted show as a capture runs it, its music and clock stood at
// kShowSeconds: every frame draws the same picture.
bool StartFittedShow() {
    static bool started = [] {
        if (!OpenShowBenchWindow(kWidth, kHeight)) return false;
        // Loaded here, as the loader thread would say.
        TexturesLoaded.store(1);
        BreakRequest request;
        request.forSeconds = static_cast<int>(kBreakSeconds);
        request.startAtSecondOfDay = 21 * 3600;
        request.showClock = ShowClockNow;
        request.setup = ReadShowBreak("");
        if (!request.setup.timeline) return false;
        FitShowToBreak(request);
        SetSoundOutput(SoundOutput::Offline);
        InitDemo();
        // On to kShowSeconds, a frame a second: each acts on the events
        // of the rows passed since the one before.
        constexpr int kFps = 1;
        constexpr int kFrames = platform::kOutputRate / kFps;
        std::vector<int16_t> sound(2 * kFrames);
        for (int frame = 0; frame < kShowSeconds * kFps; ++frame) {
            showClock = double(frame) / kFps;
            RenderFrame();
            platform::MixOffline(sound.data(), kFrames);
        }
        showClock = kShowSeconds;
        return FittedPlan() != nullptr;
    }();
    return started;
}

// `count` commands for the next frame: a minute more and a minute less in
// turn, so the break stays near 10:00.
void SubmitCommands(int count) {
    static int sign = 1;
    for (int i = 0; i < count; ++i, sign = -sign) {
        SubmitBreakCommand({BreakCommandKind::Add, 60 * sign}, "bench");
    }
}

void BM_FittedFrame(benchmark::State& state) {
    if (!StartFittedShow()) {
        state.SkipWithError("no GL window (set DISPLAY), or the show cannot be fitted");
        return;
    }
    const int commands = static_cast<int>(state.range(0));
    for (auto _ : state) {
        SubmitCommands(commands);
        RenderFrame();
    }
    state.counters["break_s"] = FittedPlan()->breakSeconds;
}
BENCHMARK(BM_FittedFrame)
    ->ArgName("commands")
    ->Arg(0)
    ->Arg(1)
    ->Arg(17)
    ->Arg(0)
    ->Arg(1)
    ->MinTime(5.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_TakingCommands(benchmark::State& state) {
    if (!StartFittedShow()) {
        state.SkipWithError("no GL window (set DISPLAY), or the show cannot be fitted");
        return;
    }
    const int commands = static_cast<int>(state.range(0));
    for (auto _ : state) {
        SubmitCommands(commands);
        ApplyBreakCommands(LastFrameReading().scene, LastFrameReading().event);
    }
}
BENCHMARK(BM_TakingCommands)
    ->ArgName("commands")
    ->Arg(0)
    ->Arg(1)
    ->Arg(17)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
