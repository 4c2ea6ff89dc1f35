// One whole frame of the director (RenderFrame: the eight track values, the
// scene, the scroller) for each scene value at 1920 x 1080, with the show's
// pictures, finished with glFinish: which scene is the heaviest. Needs a
// display; run from the repository root, where it reads res/:
//
//   ./build/bench/director_frame_bench
//
// BM_SceneFrame/scene:N draws into a plain window, as the show's fallback
// context does; BM_SceneFrameOffscreen/scene:N into a framebuffer with as
// many samples (up to 8) as the GL has, as stills and captures do and as
// the hall's 8-sample window would; `samples` says how many it got.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "bench_window.h"
#include "director/director.h"
#include "director/show_rules.h"
#include "platform/window/offscreen.h"
#include "platform/window/window.h"
#include "render/fish_school.h"
#include "render/outline_text.h"
#include "shell/viewport.h"
#include "show_tracks_text.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One full-HD window for the whole run, set up as the show's start-up leaves
// it, with the show's pictures and their mipmaps.
bool OpenShowContext() {
    static bool open = [] {
        if (!OpenShowBenchWindow(kWidth, kHeight)) return false;
        CountdownRunning = true;
        CountdownMinutes = 6;
        CountdownSeconds = 48;
        return true;
    }();
    return open;
}

// The scene held from row 0, the schools restarted in every frame (999),
// the aquarium camera of the show's opening and the scroller mid-message.
// The announcement reads the six values as its own: a half-grown logo; the
// logo fades take control2 half-way.
std::string SceneTracks(int scene) {
    const SceneRule* rule = FindSceneRule(scene);
    const bool announcement = rule && rule->overlay == Overlay::Announcement;
    const bool fade = rule && Control2MeaningIn(*rule).fade;
    std::string text = "interlude-tracks 1\nbase sync\n";
    auto track = [&](const char* name, const std::string& value) {
        text += std::string("track ") + name + "\n    0 " + value + " hold\n";
    };
    track("control1", std::to_string(scene));
    track("control2", fade ? "0.5" : "999");
    const char* camera[6] = {"-80", "0", "0", "0", "-20", "-48"};
    const char* announce[6] = {"1", "1", "1", "0.5", "1", "-20"};
    const char* names[6] = {"track1", "track2", "track3", "track4", "track5", "track6"};
    for (int i = 0; i < 6; ++i) track(names[i], announcement ? announce[i] : camera[i]);
    track("fish.z", "-300");
    return text;
}

void RunScene(benchmark::State& state, platform::OffscreenTarget* target) {
    const int scene = static_cast<int>(state.range(0));
    trackc::ShowTracksFromText tracks(SceneTracks(scene));
    if (!tracks.ok()) {
        state.SkipWithError("the scene's tracks do not parse");
        return;
    }
    if (target) target->Bind();
    RenderFrame();  // warm: the schools start, textures reach the sampler
    for (auto _ : state) RenderFrame();
}

void BM_SceneFrame(benchmark::State& state) {
    if (!OpenShowContext()) {
        state.SkipWithError("no GL window: set DISPLAY");
        return;
    }
    RunScene(state, nullptr);
}
// Every scene of the show's rules.
void EveryScene(benchmark::internal::Benchmark* benchmark) {
    for (const SceneRule& rule : kSceneRules) benchmark->Arg(static_cast<int>(rule.scene));
}

BENCHMARK(BM_SceneFrame)
    ->ArgName("scene")
    ->Apply(EveryScene)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_SceneFrameOffscreen(benchmark::State& state) {
    if (!OpenShowContext()) {
        state.SkipWithError("no GL window: set DISPLAY");
        return;
    }
    static std::unique_ptr<platform::OffscreenTarget> target;
    static GLint samples = 0;
    if (!target) {
        target = std::make_unique<platform::OffscreenTarget>();
        std::string error;
        if (!target->Create(kWidth, kHeight, -8, &error)) {
            target.reset();
            state.SkipWithError(error.c_str());
            return;
        }
        target->Bind();
        glGetIntegerv(GL_SAMPLES, &samples);
    }
    RunScene(state, target.get());
    state.counters["samples"] = samples;
}
BENCHMARK(BM_SceneFrameOffscreen)
    ->ArgName("scene")
    ->Arg(1)
    ->Arg(8)
    ->Arg(14)
    ->Arg(18)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
