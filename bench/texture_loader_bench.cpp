// The texture loader with the show's own pictures: time from the thread's
// start to its counter, and each picture's decode and scale on its own.
// Run from the repository root with a display:
//   DISPLAY=:0 build/bench/texture_loader_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "assets/embedded_assets.h"
#include "assets/texture_loader.h"
#include "bench_window.h"
#include "platform/file_bytes.h"
#include "platform/image.h"

namespace {

BenchWindow& Window() {
    static BenchWindow window(64, 64);
    return window;
}

void BM_LoaderThreadToCounter(benchmark::State& state) {
    BenchWindow& w = Window();
    if (!w.ok()) {
        state.SkipWithError("no GL context: set DISPLAY");
        return;
    }
    theApp.deviceContext = w.window();
    theApp.generateMipmap =
        state.range(0)
            ? reinterpret_cast<GenerateMipmapFn>(platform::GlProcAddress("glGenerateMipmap"))
            : nullptr;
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
    }
}
BENCHMARK(BM_LoaderThreadToCounter)
    ->ArgName("mipmaps")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Decode and stretch to 1024 x 1024, no GL: where the loader's time goes.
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
    for (auto _ : state) {
        platform::Image decoded, scaled;
        platform::DecodeImageAtLeast(bytes, kTextureSize, kTextureSize, &decoded);
        platform::ScaleImage(decoded, kTextureSize, kTextureSize, &scaled);
        benchmark::DoNotOptimize(scaled.pixels.data());
    }
}
BENCHMARK(BM_DecodeAndScale)->DenseRange(0, kTextureFileCount)->Unit(benchmark::kMillisecond);

}  // namespace
