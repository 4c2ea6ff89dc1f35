// The cost of the show's heaviest frames at 1920 x 1080 on the machine's own
// GL (llvmpipe under Xvfb here), with the show's pictures. Needs a display;
// run from the repository root, where it reads res/:
//
//   ./build/bench/aquarium_bench
//
// BM_AquariumFrame draws an aquarium frame as the show does (clear, the
// aquarium, the clock, the scroller) and, in the same iterations, a bare
// stand-in of the same GL load: one full-screen textured quad and the 46 set
// meshes drawn lit and textured, with no other state change. Its time is the
// aquarium frame's; `stand-in ms` and `ratio` (stand-in / aquarium, the
// closer to 1 the less the scene adds) compare the two, and the same for a
// stand-in that binds the set's own textures. The overlay benchmarks time one
// frame of each overlay scene.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/mesh.h"
#include "assets/texture_loader.h"
#include "bench_window.h"
#include "render/aquarium.h"
#include "render/outline_text.h"
#include "render/overlays.h"
#include "shell/viewport.h"
#include "timeline/show_tracks.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A camera the show uses, the set upright and filling the view.
constexpr float kCamera[6] = {-80, 0, 0, 0, -6, -32};

// The scroller mid-message, the clock running.
Keyframe scrollerKey{0, -300.0f, INTERP_HOLD};
KeyTrack scrollerTrack{nullptr, &scrollerKey, 1};

// One full-HD window for the whole run, set up as the show's start-up leaves
// it, with the show's pictures loaded.
bool OpenShowContext() {
    static bool open = [] {
        static BenchWindow window(kWidth, kHeight);
        if (!window.ok()) return false;
        PrepareShowContext(kWidth, kHeight);
        LoadOutlineFonts();
        LoadAllTextures(&theApp);
        showTracks[kFishZ] = &scrollerTrack;
        CountdownMinutes = 6;
        CountdownSeconds = 48;
        return true;
    }();
    return open;
}

void AquariumFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawAquarium(1.0f, kCamera[0], kCamera[1], kCamera[2], kCamera[3], kCamera[4], kCamera[5]);
    DrawCountdown();
    DrawScroller(0.0);
    glFinish();
}

// The same quad, meshes and fill with nothing else: the light, texturing and
// one texture set once outside the frame. With `setTextures` it binds the
// set's fourteen textures as the set does, to tell their cost (fourteen
// 4 MiB pictures sampled instead of one) from that of the scene's own calls.
void StandInFrame(bool setTextures) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex3f(-1.5f, -1, -2);
    glTexCoord2f(1, 1);
    glVertex3f(1.5f, -1, -2);
    glTexCoord2f(1, 0);
    glVertex3f(1.5f, 1, -2);
    glTexCoord2f(0, 0);
    glVertex3f(-1.5f, 1, -2);
    glEnd();
    // The set lies behind the quad: without this the meshes would be hidden
    // and cost next to nothing.
    glClear(GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    ApplyAquariumCamera(kCamera[0], kCamera[1], kCamera[2], kCamera[3], kCamera[4], kCamera[5]);
    for (const AquariumSetRun& run : kAquariumSetRuns) {
        if (setTextures) glBindTexture(GL_TEXTURE_2D, run.texture);
        for (int number : run.meshes) DrawMesh(MeshByNumber(number));
    }
    glPopMatrix();
    glFinish();
}

void PrepareStandIn() {
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    SetAquariumLight(1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, kTextureAquariumBackdrop);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void LeaveStandIn() {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);  // as the scroller leaves it for the next frame
}

template <typename Frame>
double Milliseconds(Frame frame) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_AquariumFrame(benchmark::State& state) {
    if (!OpenShowContext()) return state.SkipWithError("no GL context (is DISPLAY set?)");
    double aquarium = 0, standIn = 0, texturedStandIn = 0;
    glColor4f(1, 1, 1, 1);
    for (auto _ : state) {
        // Interleaved, so that a busy machine weighs on all three alike.
        const double a = Milliseconds(AquariumFrame);
        PrepareStandIn();
        standIn += Milliseconds([] { StandInFrame(false); });
        texturedStandIn += Milliseconds([] { StandInFrame(true); });
        LeaveStandIn();
        state.SetIterationTime(a / 1000.0);
        aquarium += a;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["stand-in ms"] = standIn / n;
    state.counters["ratio"] = standIn / aquarium;
    state.counters["set-textures stand-in ms"] = texturedStandIn / n;
    state.counters["ratio to it"] = texturedStandIn / aquarium;
}
BENCHMARK(BM_AquariumFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

// One frame of each overlay scene, as the director composes it: the
// announcement, the test card, the logo fade, and the logo fade over the
// aquarium.
struct OverlayScene {
    const char* name;
    void (*draw)();
};
const OverlayScene kOverlayScenes[] = {
    {"announcement", [] { DrawAnnouncement(1, 1, 1, 0.5f, 2, -20); }},
    {"test card",
     [] {
         DrawTestCard();
         DrawCountdown();
     }},
    {"logo fade", [] { DrawLogoFade(0.5f); }},
    {"logo fade over the aquarium",
     [] {
         DrawAquarium(1.0f, kCamera[0], kCamera[1], kCamera[2], kCamera[3], kCamera[4], kCamera[5]);
         DrawCountdown();
         DrawLogoFade(0.5f);
     }},
};

void BM_OverlayFrame(benchmark::State& state) {
    if (!OpenShowContext()) return state.SkipWithError("no GL context (is DISPLAY set?)");
    const OverlayScene& scene = kOverlayScenes[state.range(0)];
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.draw();
        DrawScroller(0.0);
        glFinish();
    }
    state.SetLabel(scene.name);
}
BENCHMARK(BM_OverlayFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
