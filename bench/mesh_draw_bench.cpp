// The cost of the aquarium set's geometry: the 46 set meshes (77,607
// vertices) drawn lit, as the aquarium does every frame, into a 16:9 window
// 320 and 1920 pixels wide: the small one shows the vertex work, the large
// one adds the filling. Needs an X display (Xvfb will do); without one it
// reports an error.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <string>

#include "assets/mesh.h"
#include "bench_window.h"

namespace {

bool IsFish(int n) {
    return n == 4 || n == 5 || n == 7 || n == 8 || n == 10 || n == 52;
}

void BM_DrawAquariumSetMeshes(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 9 / 16;
    BenchWindow window(width, height);
    if (!window.ok()) return state.SkipWithError(window.error().c_str());
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45.0, 16.0 / 9.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    const float position[4] = {0.0f, 1.0f, 10.0f, 0.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    // The set upright and filling the view, as the show's cameras see it.
    glTranslatef(0.0f, -8.0f, -28.0f);
    glScalef(0.5f, 0.5f, 0.5f);
    glRotatef(-80.0f, 1, 0, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    int vertices = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vertices = 0;
        for (int n = 1; n <= kMeshCount; ++n) {
            if (IsFish(n)) continue;
            DrawMesh(MeshByNumber(n));
            vertices += MeshByNumber(n).vertexCount;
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
