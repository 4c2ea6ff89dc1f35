// The cost of one frame of the largest school (school 8, 12 fish): four
// track look-ups and one mesh draw per fish, into a 16:9 window 320 and 1920
// pixels wide (the small one shows the processor's share). Needs an X
// display (Xvfb will do); without one it reports an error.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_window.h"
#include "render/fish_school.h"
#include "shell/viewport.h"
#include "timeline/show_tracks.h"

namespace {

// fish.x climbing over school 8's clip, a heading and pitch that keep
// changing: keys every 8 rows, so look-ups search a track of some size.
std::vector<Keyframe> Keys(float start, float perKey, int type) {
    std::vector<Keyframe> keys;
    for (int i = 0; i < 1024; ++i) keys.push_back({i * 8, start + perKey * (i % 64), type});
    return keys;
}

void BM_DrawSchoolEight(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 9 / 16;
    BenchWindow window(width, height);
    if (!window.ok()) return state.SkipWithError(window.error().c_str());
    PrepareShowContext(width, height);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_CULL_FACE);

    std::vector<Keyframe> x = Keys(0, 0.5f, INTERP_LINEAR),
                          heading = Keys(-10, 0.3f, INTERP_SMOOTHSTEP),
                          pitch = Keys(-3, 0.1f, INTERP_SMOOTHSTEP);
    KeyTrack fishX{nullptr, x.data(), static_cast<int32_t>(x.size())};
    KeyTrack fishRX{nullptr, heading.data(), static_cast<int32_t>(heading.size())};
    KeyTrack fishRY{nullptr, pitch.data(), static_cast<int32_t>(pitch.size())};
    showTracks[kFishX] = &fishX;
    showTracks[kFishRX] = &fishRX;
    showTracks[kFishRY] = &fishRY;

    FishSchool& school = fishSchools[7];
    double row = 100;
    UpdateFishSchool(school, SCHOOL_RESET_EVENT, row);
    for (auto _ : state) {
        row += 1.0 / 3.0;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        UpdateFishSchool(school, 0.0, row);
        DrawFishSchool(school, -80, 0, 0, 0, -8, -40);
        glFinish();
    }
    state.counters["frames/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    for (KeyTrack*& track : showTracks) track = nullptr;
}
BENCHMARK(BM_DrawSchoolEight)->Arg(320)->Arg(1920)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
