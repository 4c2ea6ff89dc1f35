// The director's frame beside the crew's console: without it, with its
// server idle, and while 200 signed status requests a second arrive (from
// another thread of this process, over loopback), in one run; and how fast
// those requests are answered under that load (median and 99th percentile,
// as counters). A frame with the console is the show's: the commands taken,
// the frame, the status published. Needs a display; run from the
// repository root, where it reads res/:
//
//   ./build/bench/console_bench
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "bench_window.h"
#include "console/console_fixture.h"
#include "director/director.h"
#include "render/outline_text.h"
#include "shell/console/control_channel.h"
#include "shell/console/control_server.h"
#include "shell/viewport.h"
#include "show_tracks_text.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

bool OpenShowContext() {
    static bool open = [] {
        if (!OpenShowBenchWindow(kWidth, kHeight)) return false;
        CountdownRunning = true;
        CountdownMinutes = 6;
        CountdownSeconds = 48;
        return true;
    }();
    return open;
}

// The aquarium with school 8, the clock and the scroller: the show's usual frame.
constexpr char kAquariumTracks[] =
    "interlude-tracks 1\nbase sync\n"
    "track control1\n    0 14 hold\ntrack control2\n    0 999 hold\n"
    "track track1\n    0 -80 hold\ntrack track5\n    0 -20 hold\ntrack track6\n    0 -48 hold\n"
    "track fish.z\n    0 -300 hold\n";

enum class Console { None, Idle, Loaded };

void BM_Frame(benchmark::State& state) {
    const auto console = static_cast<Console>(state.range(0));
    if (!OpenShowContext()) {
        state.SkipWithError("no GL window: set DISPLAY");
        return;
    }
    trackc::ShowTracksFromText tracks(kAquariumTracks);
    ControlChannel channel;
    std::unique_ptr<ControlServer> server;
    if (console != Console::None) {
        std::string error;
        server = ControlServer::Start({"127.0.0.1", 0}, kTestToken, &channel, &error);
        if (!server) {
            state.SkipWithError(error.c_str());
            return;
        }
        channel.Publish(StandInStatus(0));
    }
    // 200 signed status requests a second, each on its own connection.
    std::atomic<bool> done{false};
    std::vector<double> answered;
    std::thread load;
    if (console == Console::Loaded) {
        load = std::thread([&] {
            auto next = std::chrono::steady_clock::now();
            while (!done) {
                next += std::chrono::milliseconds(5);
                const auto asked = std::chrono::steady_clock::now();
                if (Ask(server->port(), {}, "127.0.0.2").code == 200) {
                    answered.push_back(std::chrono::duration<double, std::milli>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count());
                }
                std::this_thread::sleep_until(next);
            }
        });
    }
    RenderFrame();
    double showTime = 0;
    for (auto _ : state) {
        if (console != Console::None) channel.TakeCommands();
        RenderFrame();
        if (console != Console::None) channel.Publish(StandInStatus(showTime += 1.0 / 60));
    }
    done = true;
    if (load.joinable()) load.join();
    if (!answered.empty()) {
        std::sort(answered.begin(), answered.end());
        state.counters["status_median_ms"] = answered[answered.size() / 2];
        state.counters["status_p99_ms"] = answered[answered.size() * 99 / 100];
        state.counters["status_answered"] = static_cast<double>(answered.size());
    }
}
BENCHMARK(BM_Frame)
    ->ArgName("console")  // 0 none, 1 idle, 2 under 200 status requests a second
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->MinTime(5.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
