/*
 * Sets up and runs the show for tests. ShowFolder fills a temporary folder's res/ with symlinks to
 * the repository's res/ files and compiles a track text into the same folder with trackc. RunShow
 * starts the show's executable in that folder and waits for it under a time limit.
 * DecodeCaptureSound has ffmpeg turn a capture's audio back into mono 16-bit samples, which
 * CapturedSound then measures. Check ok() on a folder before running a show in it.
 */
#include "show_folder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/process.h"
#include "support/sound_fixtures.h"
#include "timeline/show_sound.h"

namespace fs = std::filesystem;

std::string WalkthroughTracks() {
    return std::string(INTERLUDE_SOURCE_DIR) + "/tests/director/walkthrough.tracks";
}

ShowFolder::ShowFolder(const std::string& tracksFile, ShowSounds sounds) {
    if (!folder_.ok()) {
        error_ = "no temporary folder";
        return;
    }
    path_ = folder_.path();
    std::error_code failed;
    fs::create_directory(path_ / "res", failed);
    const fs::path real = fs::path(INTERLUDE_SOURCE_DIR) / "res";
    for (const fs::directory_entry& entry : fs::directory_iterator(real, failed)) {
        const std::string extension = entry.path().extension();
        const bool sound = extension == ".mp3" || extension == ".ogg";
        // Sound files are linked only for Real; TestTones puts its tone fixtures in their place
        // below, and None leaves them out.
        if (sound && sounds != ShowSounds::Real) continue;
        // The folder's tracks are compiled from the test's own timeline below.
        if (extension == ".track") continue;
        fs::create_symlink(entry.path(), path_ / "res" / entry.path().filename(), failed);
    }
    if (sounds == ShowSounds::TestTones) {
        for (int i = 0; i < kShowSoundCount; ++i) {
            // Each tone fixture goes at the path kShowSounds gives for that line, so the show
            // loads it as if it were that sound.
            fs::create_symlink(FixturePath(ShowToneFixture(i)), path_ / kShowSounds[i].path,
                               failed);
        }
    }
    if (failed) {
        error_ = "cannot link res/: " + failed.message();
        return;
    }
    std::string output;
    // This runs after the links are made, so trackc writes its tracks next to them. A non-zero
    // exit keeps trackc's output as the reason.
    const int code = RunCommand({TRACKC_EXE, "compile", tracksFile, "--out", (path_ / "res")}, {},
                                std::chrono::seconds(30), &output);
    if (code != 0) error_ = "trackc: " + output;
}

ShowResult RunShow(const ShowFolder& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, double timeoutSeconds) {
    ShowResult result;
    std::vector<std::string> argv = {ShowUnderTest()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.setEnv = env;
    options.workingDirectory = folder.path();
    ChildProcess show;
    const auto start = std::chrono::steady_clock::now();
    // If the start fails, code stays -1 and seconds stays 0.
    if (!show.Start(argv, options)) return result;
    // An empty optional means the time ran out, which is reported as -1. For example, 120 seconds
    // waits 120000 ms.
    const std::optional<int> code =
        show.WaitExit(std::chrono::milliseconds(int64_t(timeoutSeconds * 1000)));
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.code = code ? *code : -1;
    result.stdoutText = show.Stdout();
    result.stderrText = show.Stderr();
    return result;
}

bool DecodeCaptureSound(const fs::path& video, int rate, CapturedSound* sound, std::string* error) {
    // The raw samples go next to the video, so capture.mp4 decodes to capture.raw.
    const fs::path raw = fs::path(video).replace_extension(".raw");
    if (RunCommand({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", video, "-f", "s16le", "-ac",
                    "1", "-ar", std::to_string(rate), raw},
                   {}, std::chrono::seconds(120), error) != 0) {
        return false;
    }
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    sound->rate = rate;
    // Each sample is two bytes, so a trailing odd byte is dropped: 8001 bytes give 4000 samples.
    sound->samples.resize(bytes.size() / 2);
    std::memcpy(sound->samples.data(), bytes.data(), sound->samples.size() * 2);
    std::error_code ignored;
    fs::remove(raw, ignored);
    return true;
}

double CapturedSound::Level(double hz, double seconds) const {
    // half is 5 ms of samples on each side, so the window is 10 ms. At 8000 Hz that is 40 samples
    // each side, 80 in all.
    const long half = rate / 200;
    const long centre = std::lround(seconds * rate);
    if (centre - half < 0 || centre + half > long(samples.size())) return 0.0;
    const std::vector<double> window(samples.begin() + (centre - half),
                                     samples.begin() + (centre + half));
    return ToneAmplitude(window, rate, hz);
}

int CapturedSound::LargestStep(double from, double to) const {
    // Both ends are clamped to the samples. The loop starts one past first, so a span of fewer
    // than two samples gives 0.
    const size_t first = size_t(std::max(0L, std::lround(from * rate)));
    const size_t last = std::min(samples.size(), size_t(std::max(0L, std::lround(to * rate))));
    int largest = 0;
    for (size_t i = first + 1; i < last; ++i) {
        largest = std::max(largest, std::abs(int(samples[i]) - int(samples[i - 1])));
    }
    return largest;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the LF and still returns a last line that has none. Empty text gives no lines.
    for (std::string line; std::getline(in, line);) {
        // Windows ends its lines with CR LF.
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
