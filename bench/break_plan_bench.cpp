// Fitting the show to a break, as the show does once before its first
// frame: reading the facts from the show's own timeline (show/sync.tracks),
// planning the passes and listing the music's jumps for breaks from the
// shortest to 24 hours, and the plan as --plan prints it; and the facts of
// a timeline with a key at row 2,000,000,000; and the plan fitted again
// while the show runs, from places in each part of a day's break.
//   ./build/bench/break_plan_bench        (from the repository root)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/countdown.h"
#include "director/break_fit.h"
#include "timeline/break_plan.h"
#include "timeline/key_track.h"
#include "timeline/show_tracks.h"
#include "timeline/track_text.h"

namespace {

// The music's end: 8:00.
constexpr int32_t kMusicRows = static_cast<int32_t>(8 * 60 * ROWS_PER_SECOND);

// The show's control tracks and loop section, compiled from its source.
struct ShowTimeline {
    ShowTimeline() {
        std::ifstream in("show/sync.tracks");
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<std::string> errors;
        if (!trackc::ParseTrackSource(text.str(), "show/sync.tracks", nullptr, &source, &errors) ||
            !source.loop) {
            std::fprintf(stderr, "run from the repository root: show/sync.tracks\n");
            std::exit(1);
        }
        for (const trackc::Track& track : source.tracks) {
            if (track.name == kShowTrackNames[kControl1]) trackc::LoadSourceTrack(track, &control1);
            if (track.name == kShowTrackNames[kControl2]) trackc::LoadSourceTrack(track, &control2);
        }
    }
    trackc::TrackSource source;
    KeyTrack control1{}, control2{};
};

const ShowTimeline& Show() {
    static const ShowTimeline show;
    return show;
}

BreakTimeline Facts() {
    BreakTimeline timeline;
    std::vector<std::string> problems;
    if (!ReadBreakTimeline(&Show().control1, &Show().control2, *Show().source.loop, kMusicRows,
                           &timeline, &problems)) {
        std::fprintf(stderr, "the show's loop section does not fit it\n");
        std::exit(1);
    }
    return timeline;
}

void ReadTheShowsFacts(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Facts());
}
BENCHMARK(ReadTheShowsFacts)->Unit(benchmark::kMicrosecond);

// A timeline whose end event lies at row 2,000,000,000, with no music to
// end it first: the facts are read from the keys, not the rows between.
void ReadAFarKeysFacts(benchmark::State& state) {
    constexpr int32_t kFar = 2000000000;
    Keyframe scenes[] = {{0, 1, INTERP_HOLD},
                         {800, 2, INTERP_HOLD},
                         {801, 14, INTERP_HOLD},
                         {9280, 5, INTERP_HOLD},
                         {kFar, 15, INTERP_HOLD}};
    Keyframe events[] = {{0, 0, INTERP_HOLD}, {kFar, 107, INTERP_HOLD}};
    const KeyTrack control1{nullptr, scenes, 5}, control2{nullptr, events, 2};
    const trackc::LoopSection loop{960, 8640, 0};
    for (auto _ : state) {
        BreakTimeline timeline;
        std::vector<std::string> problems;
        benchmark::DoNotOptimize(
            ReadBreakTimeline(&control1, &control2, loop, INT32_MAX / 2, &timeline, &problems));
    }
}
BENCHMARK(ReadAFarKeysFacts)->Unit(benchmark::kMicrosecond);

// The plan and its jumps for a break of `range(0)` seconds.
void PlanAndJumps(benchmark::State& state) {
    const BreakTimeline timeline = Facts();
    const double seconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        const BreakPlan plan = PlanBreak(timeline, seconds);
        benchmark::DoNotOptimize(BreakJumps(plan));
    }
    state.SetLabel(std::to_string(BreakJumps(PlanBreak(timeline, seconds)).size()) + " jumps");
}
BENCHMARK(PlanAndJumps)
    ->Arg(76)
    ->Arg(5 * 60)
    ->Arg(12 * 60 + 37)
    ->Arg(3600)
    ->Arg(24 * 3600)
    ->Unit(benchmark::kMicrosecond);

void FormatADaysPlan(benchmark::State& state) {
    const BreakPlan plan = PlanBreak(Facts(), 24 * 3600.0);
    for (auto _ : state) benchmark::DoNotOptimize(FormatBreakPlan(plan));
}
BENCHMARK(FormatADaysPlan)->Unit(benchmark::kMicrosecond);

// A day's plan fitted again from the place `range(0)` seconds of show
// after the first frame, to put the timeline's 00:00 10 minutes or 10 hours
// from there, or as soon as the music allows (`range(1)`: 0, 1, 2). From the
// opening, the first pass, pass 100 and the last: the cost is the same
// wherever. Listing the new plan's jumps for the music costs what
// PlanAndJumps says.
void ReplanFromHere(benchmark::State& state) {
    const BreakPlan plan = PlanBreak(Facts(), 24 * 3600.0);
    const double showRow = static_cast<double>(state.range(0)) * ROWS_PER_SECOND;
    const PlanPlace from = PlaceAtShowRow(plan, showRow);
    const double ahead[] = {600.0 * ROWS_PER_SECOND, 36000.0 * ROWS_PER_SECOND,
                            -std::numeric_limits<double>::infinity()};
    const double zeroShowRow = showRow + ahead[state.range(1)];
    for (auto _ : state) benchmark::DoNotOptimize(ReplanBreak(plan, from, zeroShowRow));
    const Replan replan = ReplanBreak(plan, from, zeroShowRow);
    const char* results[] = {"met", "soonest", "in the ending"};
    state.SetLabel(std::string(results[static_cast<int>(replan.result)]) + ", " +
                   std::to_string(BreakJumps(replan.plan).size()) + " jumps");
}
BENCHMARK(ReplanFromHere)
    ->ArgNames({"show_s", "to"})  // to: 0 10 minutes on, 1 10 hours on, 2 as soon as allowed
    ->ArgsProduct({{30, 120, 48 + 99 * 384 + 60, 24 * 3600 - 300}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
