// The texture loader with the show's own pictures. Run from the repository
// root with a display:
//   DISPLAY=:0 build/bench/texture_loader_bench
//
// BM_LoaderThreadToCounter: from the thread's start to its counter, with and
// without mipmaps, with the decode workers limited to 1 and 2 and as many
// as the machine has cores (0). The CPU column is the whole process's, all
// threads together: on a machine shared with other work it moves less than
// the time.
// BM_Mipmaps: one texture's level 0 and mipmaps as the loader thread makes
// them, driver (glGenerateMipmap) against processor (the levels made by a
// worker, timed apart in `worker ms`, and uploaded with level 0).
// BM_DecodeAndScale: each picture's decode and stretch on its own, each
// timed apart (`decode ms`, `scale ms`).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <GL/gl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "assets/embedded_assets.h"
#include "assets/texture_loader.h"
#include "bench_window.h"
#include "platform/image/image.h"
#include "platform/system/file_bytes.h"

namespace {

BenchWindow& Window() {
    static BenchWindow window = [] {
        // Large blocks come from the system and go back to it, as in the show.
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        return BenchWindow(64, 64);
    }();
    return window;
}

GenerateMipmapFn DriverMipmaps() {
    return reinterpret_cast<GenerateMipmapFn>(platform::GlProcAddress("glGenerateMipmap"));
}

void BM_LoaderThreadToCounter(benchmark::State& state) {
    BenchWindow& w = Window();
    if (!w.ok()) {
        state.SkipWithError("no GL context: set DISPLAY");
        return;
    }
    theApp.window = w.window();
    theApp.generateMipmap = state.range(0) ? DriverMipmaps() : nullptr;
    SetTextureWorkerCount(static_cast<unsigned>(state.range(1)));
    for (auto _ : state) {
        TexturesLoaded = 0;
        platform::GlContextHandle shared = platform::CreateSharedGlContext(w.window(), w.context());
        auto start = std::chrono::steady_clock::now();
        std::thread loader(LoadTexturesThread, shared);
        while (TexturesLoaded.load() < 1)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        auto end = std::chrono::steady_clock::now();
        loader.join();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The next load allocates its textures afresh, as the show's does.
        state.PauseTiming();
        for (const TextureFile& file : kTextureFiles) glDeleteTextures(1, &file.number);
        glDeleteTextures(1, &kTextureEmbeddedPicture);
        glFinish();
        state.ResumeTiming();
    }
    SetTextureWorkerCount(0);
    if (!TextureLoadProblems().empty()) state.SkipWithError(TextureLoadProblems()[0].c_str());
}
BENCHMARK(BM_LoaderThreadToCounter)
    ->ArgNames({"mipmaps", "workers"})
    ->ArgsProduct({{1, 0}, {1, 2, 0}})
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One stretched picture of the show's: its level 0 and its levels.
struct Levels {
    platform::Image level0;
    std::vector<platform::Image> below;
};

bool MakeLevels(const platform::Image& level0, Levels* levels) {
    levels->level0 = level0;
    levels->below.resize(10);
    const platform::Image* above = &levels->level0;
    for (platform::Image& level : levels->below) {
        if (!platform::MipmapLevelBelow(*above, &level)) return false;
        above = &level;
    }
    return true;
}

void Upload(int level, const platform::Image& image) {
    glTexImage2D(GL_TEXTURE_2D, level, kTextureInternalFormat, image.width, image.height, 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, image.pixels.data());
}

// range(0): 0 the driver's mipmaps, 1 the processor's.
void BM_Mipmaps(benchmark::State& state) {
    BenchWindow& w = Window();
    if (!w.ok()) {
        state.SkipWithError("no GL context: set DISPLAY");
        return;
    }
    platform::Image decoded, level0;
    if (!platform::DecodeImageFile("res/pebbles_diff.jpg", &decoded) ||
        !platform::ScaleImage(decoded, kTextureSize, kTextureSize, &level0)) {
        state.SkipWithError("res/ pictures not found: run from the repository root");
        return;
    }
    const bool processor = state.range(0) == 1;
    state.SetLabel(processor ? "processor" : "driver");
    const GenerateMipmapFn generate = DriverMipmaps();
    GLuint texture = 0;
    double workerSeconds = 0;
    Levels levels;  // reused, as the workers reuse a picture's memory
    for (auto _ : state) {
        if (processor) {
            auto start = std::chrono::steady_clock::now();
            MakeLevels(level0, &levels);
            workerSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        auto start = std::chrono::steady_clock::now();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        if (processor) {
            for (size_t i = 0; i < levels.below.size(); ++i) Upload(int(i) + 1, levels.below[i]);
        }
        Upload(0, level0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        if (!processor) generate(GL_TEXTURE_2D);
        glFinish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        glDeleteTextures(1, &texture);
        glFinish();
        state.ResumeTiming();
    }
    state.counters["worker ms"] = 1000.0 * workerSeconds / double(state.iterations());
}
BENCHMARK(BM_Mipmaps)
    ->ArgName("processor")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(48);

// Decode and stretch to 1024 x 1024, no GL: where the workers' time goes.
void BM_DecodeAndScale(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    int index = static_cast<int>(state.range(0));
    if (index < kTextureFileCount) {
        if (!platform::ReadFileBytes(kTextureFiles[index].path, &bytes)) {
            state.SkipWithError("res/ pictures not found: run from the repository root");
            return;
        }
        state.SetLabel(kTextureFiles[index].path);
    } else {
        EmbeddedAsset picture = EmbeddedPicture();
        bytes.assign(picture.data, picture.data + picture.size);
        state.SetLabel("embedded picture");
    }
    // Kept from picture to picture, as a worker keeps them.
    platform::Image decoded, scaled;
    double decodeSeconds = 0, scaleSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        platform::DecodeImageAtLeast(bytes, kTextureSize, kTextureSize, &decoded);
        const auto between = std::chrono::steady_clock::now();
        platform::ScaleImage(decoded, kTextureSize, kTextureSize, &scaled);
        benchmark::DoNotOptimize(scaled.pixels.data());
        decodeSeconds += std::chrono::duration<double>(between - start).count();
        scaleSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - between).count();
    }
    const double runs = double(state.iterations());
    state.counters["decode ms"] = 1000.0 * decodeSeconds / runs;
    state.counters["scale ms"] = 1000.0 * scaleSeconds / runs;
}
BENCHMARK(BM_DecodeAndScale)->DenseRange(0, kTextureFileCount)->Unit(benchmark::kMillisecond);

}  // namespace
