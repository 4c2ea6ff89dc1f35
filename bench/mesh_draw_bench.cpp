// The cost of the aquarium set's geometry: the 46 set meshes (77,607
// vertices) drawn lit, as the aquarium does every frame, into a 16:9 window
// 320 and 1920 pixels wide: the small one shows the vertex work, the large
// one adds the filling. Needs an X display (Xvfb will do); without one it
// reports an error.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <string>

#include "assets/mesh.h"
#include "bench_window.h"
#include "render/aquarium.h"
#include "shell/viewport.h"

namespace {

void BM_DrawAquariumSetMeshes(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 9 / 16;
    BenchWindow window(width, height);
    if (!window.ok()) return state.SkipWithError(window.error().c_str());
    PrepareShowContext(width, height);
    glDisable(GL_CULL_FACE);  // as the aquarium's first frame leaves it
    SetAquariumLight(1.0f);
    glEnable(GL_LIGHTING);
    // The set upright and filling the view, as the show's cameras see it.
    ApplyAquariumCamera(-80.0f, 0.0f, 0.0f, 0.0f, -8.0f, -28.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    int vertices = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vertices = 0;
        for (const AquariumSetRun& run : kAquariumSetRuns) {
            for (int n : run.meshes) {
                DrawMesh(MeshByNumber(n));
                vertices += MeshByNumber(n).vertexCount;
            }
        }
        glFinish();
    }
    state.counters["vertices"] = vertices;
    state.counters["frames/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawAquariumSetMeshes)
    ->Arg(320)
    ->Arg(1920)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
