// Sync track evaluation: one sample on a 10,000-key track, a frame's worth of
// samples (about 60: the director's eight, the fish, the scroller), and
// loading a 10,000-key file at start-up.
//   ./build/bench/key_track_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "timeline/key_track.h"
#include "timeline/show_tracks.h"

namespace {

constexpr int kKeys = 10000;
constexpr int kSamplesPerFrame = 60;

// Keys three rows apart with every interpolation, about eight minutes long.
std::vector<Keyframe> MakeKeys(uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    std::vector<Keyframe> keys(kKeys);
    for (int i = 0; i < kKeys; ++i) keys[i] = {i * 3, value(random), i % 4};
    return keys;
}

std::vector<double> MakeRows(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> row(-10.0, kKeys * 3.0 + 10.0);
    std::vector<double> rows(count);
    for (double& r : rows) r = row(random);
    return rows;
}

void SampleOneOfTenThousandKeys(benchmark::State& state) {
    std::vector<Keyframe> keys = MakeKeys(1);
    KeyTrack track{nullptr, keys.data(), kKeys};
    std::vector<double> rows = MakeRows(4096, 2);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SampleKeyTrack(&track, rows[next]));
        next = (next + 1) % rows.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SampleOneOfTenThousandKeys);

// Sixty samples spread over the fifteen tracks at the row of a 60 Hz frame.
void SampleOneFrame(benchmark::State& state) {
    std::vector<std::vector<Keyframe>> keys;
    std::vector<KeyTrack> tracks;
    keys.reserve(kShowTrackCount);
    for (int i = 0; i < kShowTrackCount; ++i) {
        keys.push_back(MakeKeys(10 + i));
        tracks.push_back({nullptr, keys.back().data(), kKeys});
    }
    double row = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kSamplesPerFrame; ++i) {
            // Fish read at their own times, a little apart from the music row.
            benchmark::DoNotOptimize(
                SampleKeyTrack(&tracks[i % kShowTrackCount], row + (i / kShowTrackCount) * 7.5));
        }
        row += ROWS_PER_SECOND / 60.0;
        if (row > kKeys * 3.0) row = 0.0;
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}
BENCHMARK(SampleOneFrame);

void LoadTenThousandKeyFile(benchmark::State& state) {
    std::string path = std::string(P_tmpdir) + "/key_track_bench.track";
    std::vector<Keyframe> keys = MakeKeys(3);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return state.SkipWithError("cannot write the track file");
    int32_t count = kKeys;
    std::fwrite(&count, 4, 1, file);
    for (const Keyframe& key : keys) {
        signed char type = static_cast<signed char>(key.type);
        std::fwrite(&key.row, 4, 1, file);
        std::fwrite(&key.value, 4, 1, file);
        std::fwrite(&type, 1, 1, file);
    }
    std::fclose(file);
    for (auto _ : state) {
        KeyTrack track{};
        LoadKeyTrackFile(path.c_str(), &track);
        benchmark::DoNotOptimize(track.keys);
        std::free(track.keys);
    }
    std::remove(path.c_str());
}
BENCHMARK(LoadTenThousandKeyFile);

}  // namespace
