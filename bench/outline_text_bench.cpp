// Start-up cost of the outline fonts and the cost of the text of one frame,
// on the machine's own GL (llvmpipe under Xvfb here). Needs a display.
//
//   ./build/bench/outline_text_bench
//
// Counters: `triangles` is what one call draws; `glyphs` the glyph lists it calls.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/countdown.h"
#include "assets/embedded_assets.h"
#include "bench_window.h"
#include "platform/font/font_outline.h"
#include "platform/window/window.h"
#include "render/outline_text.h"
#include "shell/viewport.h"
#include "timeline/show_tracks.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One full-HD window and context for the whole run, with the fonts built.
bool OpenShowContext() {
    static bool open = [] {
        static BenchWindow window(kWidth, kHeight);
        if (!window.ok()) return false;
        PrepareShowContext(kWidth, kHeight);
        LoadOutlineFonts();
        return true;
    }();
    return open;
}

void DeleteFontLists() {
    glDeleteLists(outlineFontA.listBase, platform::kOutlineGlyphCount);
    glDeleteLists(outlineFontB.listBase, platform::kOutlineGlyphCount);
}

void BM_LoadOutlineFonts(benchmark::State& state) {
    if (!OpenShowContext()) return state.SkipWithError("no GL context (is DISPLAY set?)");
    for (auto _ : state) {
        state.PauseTiming();
        DeleteFontLists();
        state.ResumeTiming();
        LoadOutlineFonts();
        glFinish();
    }
}
BENCHMARK(BM_LoadOutlineFonts)->Unit(benchmark::kMillisecond);

// Triangles per glyph of font B, from a build of our own.
const platform::OutlineFontBuild& FontBTriangles() {
    static platform::OutlineFontBuild build = [] {
        platform::GlyphMetrics metrics[platform::kOutlineGlyphCount];
        GLuint base = glGenLists(platform::kOutlineGlyphCount);
        EmbeddedAsset font = EmbeddedFontB();
        auto result =
            platform::BuildOutlineGlyphLists({font.data, static_cast<size_t>(font.size)},
                                             "Hero Of Fools", base, kGlyphExtrusion, metrics);
        glDeleteLists(base, platform::kOutlineGlyphCount);
        return result;
    }();
    return build;
}

// The scroller as the show draws it for a `fish.z` value, whole frame cost
// (glFinish) included; the argument is fish.z.
void BM_ScrollerFrame(benchmark::State& state) {
    if (!OpenShowContext()) return state.SkipWithError("no GL context (is DISPLAY set?)");
    const float x = static_cast<float>(state.range(0));
    Keyframe key{0, x, INTERP_HOLD};
    KeyTrack fishZ{nullptr, &key, 1};
    showTracks[kFishZ] = &fishZ;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawScroller(0.0);
        glFinish();
    }
    showTracks[kFishZ] = nullptr;
    // What that frame drew.
    double glyphs = 0, triangles = 0;
    float pen = 0;
    for (const char* c = kScrollMessage; *c; ++c) {
        auto code = static_cast<unsigned char>(*c);
        pen += outlineFontB.metrics[code].cellIncrementX;
        double t = double(pen) + double(x - 6.0f);
        if (t > -15.0 && t < 1.0) {
            glyphs += 1;
            triangles += FontBTriangles().triangles[code];
        }
    }
    state.counters["glyphs"] = glyphs;
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_ScrollerFrame)->Arg(0)->Arg(-200)->Arg(-500)->Arg(-900)->Unit(benchmark::kMillisecond);

// The baseline of the two above: clearing the frame and waiting for it.
void BM_ClearOnly(benchmark::State& state) {
    if (!OpenShowContext()) return state.SkipWithError("no GL context (is DISPLAY set?)");
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
}
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond);

// The walk alone: no glyph falls inside the window.
void BM_ScrollerWalkOnly(benchmark::State& state) {
    if (!OpenShowContext()) return state.SkipWithError("no GL context (is DISPLAY set?)");
    for (auto _ : state) DrawScrollText(kScrollMessage, -1, 10000.0f);
}
BENCHMARK(BM_ScrollerWalkOnly)->Unit(benchmark::kMicrosecond);

void BM_CountdownFrame(benchmark::State& state) {
    if (!OpenShowContext()) return state.SkipWithError("no GL context (is DISPLAY set?)");
    CountdownMinutes = 6;
    CountdownSeconds = 59;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawCountdown();
        glFinish();
    }
}
BENCHMARK(BM_CountdownFrame)->Unit(benchmark::kMillisecond);

}  // namespace
