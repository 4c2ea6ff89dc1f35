// The show as a whole process, on the machine's own display (Xvfb here) and
// SDL's silent sound driver, in a folder whose res/ links to the repository's:
//
//   ./build/bench/show_process_bench          (from anywhere, with DISPLAY)
//
// It times the executable built beside it, or the one INTERLUDE_EXE names:
// two builds compared by one benchmark, with the same pictures and steps.
//
// BM_LaunchToFirstFrame: from starting the executable to its first presented
// frame. Each counter is one step of the way, in ms, measured by
// launch_marks (preloaded) where the show returns from the library call
// that ends the step: `1 libraries` exec and dynamic linking, `2 X` opening
// the window system, `3 probe` the probe window and its context (this loads
// the GL driver), `4 window` the show's window and context, `5 loader
// context` the loader's shared context (the loader starts here), `6 sound`
// the sound output, `7 files and fonts` reading the sounds and tracks and
// building both outline fonts, `8 wait` the wait for the loader, `9 frame`
// starting the music and the first frame. `textures` is when the loader
// finished, counted from the start; `cpu` the processor time all the show's
// threads took up to the first frame, which a machine busy with other work
// changes less than the others.
//
// BM_PeakMemory: the show held on its heaviest scene (the aquarium with the
// twelve fish of school 8, the clock and the scroller) for three seconds
// after its first frame: the peak resident memory then (`peak MiB`), at the
// first frame, when start-up is done (`first frame MiB`), and what stays
// resident (`resident MiB`).
//
// BM_Capture1080: `interlude --capture` of two seconds of that scene at
// 1920 x 1080 and 60 frames a second into an MP4: seconds of show per
// second of wall clock once running (`show x`), and frames a second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "timeline/track_text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A folder beside the repository's res/; `heavy` puts the tracks of the
// heaviest scene in place of the show's own.
class ShowFolder {
public:
    explicit ShowFolder(bool heavy) {
        char pattern[] = "/tmp/interlude-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        path_ = pattern;
        fs::create_directory(path_ / "res");
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(INTERLUDE_SOURCE_DIR) / "res")) {
            const bool track = entry.path().extension() == ".track";
            if (!heavy || !track)
                fs::create_symlink(entry.path(), path_ / "res" / entry.path().filename());
        }
        if (heavy && !WriteHeavyTracks()) path_.clear();
    }
    ~ShowFolder() {
        if (!path_.empty()) fs::remove_all(path_);
    }
    bool ok() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }

private:
    bool WriteHeavyTracks() {
        const char* text =
            "interlude-tracks 1\nbase sync\n"
            "track control1\n 0 2 hold\n 1 14 hold\n"  // the countdown runs
            "track control2\n 0 999 hold\n 1 0 hold\n"
            "track track1\n 0 -80 hold\ntrack track2\ntrack track3\ntrack track4\n"
            "track track5\n 0 -20 hold\ntrack track6\n 0 -48 hold\n"
            "track fish.z\n 0 0 linear\n 2400 -800 hold\n"
            "track fish.x\n 0 0 linear\n 9600 4000 hold\n"
            "track fish.var\ntrack fish.y\ntrack fish.rx\ntrack fish.ry\ntrack fish.rz\n";
        trackc::TrackSource source;
        std::vector<std::string> errors;
        if (!trackc::ParseTrackSource(text, "heavy", nullptr, &source, &errors)) return false;
        for (const trackc::Track& track : source.tracks) {
            std::ofstream(path_ / "res" / ("sync_" + track.name + ".track"), std::ios::binary)
                << trackc::EncodeTrackFile(track);
        }
        return true;
    }

    fs::path path_;
};

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct MarkLine {
    std::string name;
    double at;
    long peakKb;
    double cpuSeconds;
};

std::vector<MarkLine> ReadMarks(const fs::path& file) {
    std::vector<MarkLine> marks;
    std::ifstream in(file);
    MarkLine mark;
    while (in >> mark.name >> mark.at >> mark.peakKb >> mark.cpuSeconds) marks.push_back(mark);
    return marks;
}

// The show started in `folder` with `args`, its marks going to a file of
// the folder; the child's pid, or -1.
pid_t StartShow(const ShowFolder& folder, const std::vector<std::string>& args,
                const fs::path& marks, const fs::path& errors) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("SDL_AUDIODRIVER=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back(std::string("LD_PRELOAD=") + LAUNCH_MARKS_LIBRARY);
    env.push_back("INTERLUDE_LAUNCH_MARKS=" + marks.string());
    const char* other = std::getenv("INTERLUDE_EXE");
    std::vector<std::string> argv = {other && *other ? other : INTERLUDE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());

    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits until the marks hold `name`; false after `seconds` or if the show ended.
bool WaitForMark(pid_t pid, const fs::path& marks, const std::string& name, double seconds) {
    const double deadline = Now() + seconds;
    while (Now() < deadline) {
        for (const MarkLine& mark : ReadMarks(marks))
            if (mark.name == name) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

long StatusKb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

bool HaveDisplay(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return true;
    state.SkipWithError("no display: set DISPLAY");
    return false;
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    ShowFolder folder(false);
    const fs::path marks = folder.path() / "marks";
    const fs::path errors = folder.path() / "errors";
    // The steps, by the mark that ends each, in the order the show takes them.
    const std::vector<std::pair<std::string, std::string>> kSteps = {
        {"1 libraries", "main"},           {"2 X", "window-system"},
        {"3 probe", "context#1"},          {"4 window", "context#2"},
        {"5 loader context", "context#3"}, {"6 sound", "sound-output"},
        {"7 files and fonts", "font#2"},   {"8 wait", "music"},
        {"9 frame", "first-frame"}};
    std::map<std::string, double> totals;
    double texturesTotal = 0;
    double cpuTotal = 0;
    for (auto _ : state) {
        fs::remove(marks);
        const double start = Now();
        const pid_t pid = StartShow(folder, {}, marks, errors);
        const bool presented = pid > 0 && WaitForMark(pid, marks, "first-frame", 60);
        if (pid > 0) Stop(pid);
        if (!presented) {
            state.SkipWithError("the show presented no frame");
            return;
        }
        // The n-th mark of each name as "name#n", past the first.
        std::map<std::string, double> at;
        std::map<std::string, int> seen;
        for (const MarkLine& mark : ReadMarks(marks)) {
            if (mark.name == "first-frame") cpuTotal += mark.cpuSeconds;
            const int n = ++seen[mark.name];
            at[n == 1 && mark.name != "context" && mark.name != "font"
                   ? mark.name
                   : mark.name + "#" + std::to_string(n)] = mark.at;
        }
        double previous = start;
        for (const auto& [step, mark] : kSteps) {
            if (!at.count(mark)) continue;
            totals[step] += at[mark] - previous;
            previous = at[mark];
        }
        texturesTotal += at["textures"] - start;
        state.SetIterationTime(at["first-frame"] - start);
    }
    const double runs = double(state.iterations());
    for (const auto& [step, seconds] : totals) state.counters[step] = 1000.0 * seconds / runs;
    state.counters["textures"] = 1000.0 * texturesTotal / runs;
    state.counters["cpu"] = 1000.0 * cpuTotal / runs;
}
BENCHMARK(BM_LaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PeakMemory(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    ShowFolder folder(true);
    if (!folder.ok()) {
        state.SkipWithError("cannot make the show's folder");
        return;
    }
    const fs::path marks = folder.path() / "marks";
    const fs::path errors = folder.path() / "errors";
    double peak = 0, firstFrame = 0, resident = 0;
    for (auto _ : state) {
        fs::remove(marks);
        const pid_t pid = StartShow(folder, {}, marks, errors);
        if (pid <= 0 || !WaitForMark(pid, marks, "first-frame", 60)) {
            if (pid > 0) Stop(pid);
            state.SkipWithError("the show presented no frame");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        peak += StatusKb(pid, "VmHWM:") / 1024.0;
        resident += StatusKb(pid, "VmRSS:") / 1024.0;
        Stop(pid);
        for (const MarkLine& mark : ReadMarks(marks))
            if (mark.name == "first-frame") firstFrame += mark.peakKb / 1024.0;
    }
    const double runs = double(state.iterations());
    state.counters["peak MiB"] = peak / runs;
    state.counters["first frame MiB"] = firstFrame / runs;
    state.counters["resident MiB"] = resident / runs;
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Capture1080(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    ShowFolder folder(true);
    if (!folder.ok()) {
        state.SkipWithError("cannot make the show's folder");
        return;
    }
    const fs::path marks = folder.path() / "marks";
    const fs::path errors = folder.path() / "errors";
    constexpr double kShowSeconds = 2.0;
    double rate = 0;
    for (auto _ : state) {
        const pid_t pid = StartShow(folder,
                                    {"--capture", (folder.path() / "capture.mp4").string(),
                                     "--size", "1920x1080", "--to", std::to_string(kShowSeconds)},
                                    marks, errors);
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the capture failed");
            return;
        }
        // The capture's own last word on its pace: "..., 0.25x real time".
        std::ifstream in(errors);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const size_t x = text.rfind("x real time");
        const size_t comma = text.rfind(", ", x);
        if (x == std::string::npos || comma == std::string::npos) {
            state.SkipWithError("the capture reported no pace");
            return;
        }
        rate += std::stod(text.substr(comma + 2, x - comma - 2));
    }
    const double runs = double(state.iterations());
    state.counters["show x"] = rate / runs;
    state.counters["frames/s"] = 60.0 * rate / runs;
}
BENCHMARK(BM_Capture1080)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
