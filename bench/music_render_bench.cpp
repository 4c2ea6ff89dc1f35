// What rendering the music costs: sixteen seconds of the loudest section of
// show/music.score (every instrument and effect at work) per iteration, and
// the score's whole length once, as seconds of music per second of work.
// Run from the repository root: ./build/bench/music_render_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dsp.h"
#include "render.h"
#include "score.h"

namespace {

const music::Song* Score() {
    static music::Song song;
    static bool loaded = [] {
        std::vector<std::string> errors;
        return music::LoadScore("show/music.score", song, errors);
    }();
    return loaded ? &song : nullptr;
}

void BM_RenderPeakSection(benchmark::State& state) {
    const music::Song* song = Score();
    if (!song)
        return state.SkipWithError("run from the repository root: show/music.score not found");
    int bar = 0;
    for (const music::Section& s : song->sections)
        if (s.name == "peak") bar = s.firstBar;
    const int64_t from = song->BarFrame(bar), to = song->BarFrame(bar + 8);
    for (auto _ : state) benchmark::DoNotOptimize(music::RenderSong(*song, from, to, 0));
    state.counters["music_s_per_s"] =
        benchmark::Counter(static_cast<double>(to - from) / music::kRate * state.iterations(),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderPeakSection)->Unit(benchmark::kMillisecond);

void BM_RenderWholeScore(benchmark::State& state) {
    const music::Song* song = Score();
    if (!song)
        return state.SkipWithError("run from the repository root: show/music.score not found");
    for (auto _ : state) benchmark::DoNotOptimize(music::RenderSong(*song));
    state.counters["music_s_per_s"] = benchmark::Counter(
        static_cast<double>(song->totalFrames()) / music::kRate * state.iterations(),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderWholeScore)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
