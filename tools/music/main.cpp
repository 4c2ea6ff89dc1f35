// interlude_music: renders the show's score to Ogg Vorbis.
//
//   interlude_music show/music.score --map        the section map (Markdown)
//   interlude_music show/music.score              render and meter, write nothing
//   interlude_music show/music.score --out res/bandesonore.ogg
//   interlude_music show/music.score --sections   one line per section:
//                                                 name, first frame, frames
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dsp.h"
#include "loudness.h"
#include "ogg_vorbis.h"
#include "render.h"
#include "score.h"

namespace {

constexpr float kQuality = 0.5f;  // about 160 kbit/s

std::string Clock(double seconds) {
    char text[32];
    int minutes = static_cast<int>(seconds / 60);
    std::snprintf(text, sizeof text, "%d:%05.2f", minutes, seconds - minutes * 60);
    return text;
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: interlude_music <score> [--out file.ogg] [--map] [--sections]\n"
        "  renders the score, prints its section map and meters; --out writes Ogg Vorbis\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scorePath, outPath;
    bool mapOnly = false, sectionsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            outPath = argv[++i];
        else if (!std::strcmp(argv[i], "--map"))
            mapOnly = true;
        else if (!std::strcmp(argv[i], "--sections"))
            sectionsOnly = true;
        else if (argv[i][0] == '-' || !scorePath.empty())
            return Usage();
        else
            scorePath = argv[i];
    }
    if (scorePath.empty()) return Usage();

    std::string text;
    music::Song song;
    std::vector<std::string> errors;
    if (!music::ReadText(scorePath, text)) {
        std::fprintf(stderr, "%s: cannot read the score\n", scorePath.c_str());
        return 1;
    }
    if (!music::ParseScore(text, scorePath, song, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    const double rowsPerSecond = 20.0;
    auto barSeconds = [&](int bar) {
        return static_cast<double>(song.BarFrame(bar)) / music::kRate;
    };

    if (sectionsOnly) {
        for (const music::Section& s : song.sections)
            std::printf("%s %lld %lld\n", s.name.c_str(),
                        static_cast<long long>(song.BarFrame(s.firstBar)),
                        static_cast<long long>(song.BarFrame(s.firstBar + s.bars) -
                                               song.BarFrame(s.firstBar)));
        return 0;
    }
    if (mapOnly) {
        std::printf("| # | section | first bar | time | row | bars |\n|---|---|---|---|---|---|\n");
        int n = 0;
        for (const music::Section& s : song.sections)
            std::printf("| %d | %s | %d | %s | %lld | %d |\n", ++n, s.name.c_str(), s.firstBar + 1,
                        Clock(barSeconds(s.firstBar)).c_str(),
                        std::llround(barSeconds(s.firstBar) * rowsPerSecond), s.bars);
        std::printf("| | end | %d | %s | %lld | |\n", song.totalBars() + 1,
                    Clock(barSeconds(song.totalBars())).c_str(),
                    std::llround(barSeconds(song.totalBars()) * rowsPerSecond));
        return 0;
    }

    // Wall time and processor time: on a busy machine they part.
    const auto begin = std::chrono::steady_clock::now();
    const std::clock_t cpuBegin = std::clock();
    std::vector<float> limiterGain;
    std::vector<float> audio = music::RenderSong(song, &limiterGain);
    const double renderSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
    const int64_t frames = static_cast<int64_t>(audio.size() / 2);
    std::printf(
        "%s: %d bars at %g BPM (%g rows a beat), %s with the tail;\n"
        "rendered in %.2f s on one core (%.2f s wall), %.0fx real time\n",
        scorePath.c_str(), song.totalBars(), song.tempo, song.rowsPerBeat(),
        Clock(static_cast<double>(frames) / music::kRate).c_str(), cpuSeconds, renderSeconds,
        frames / static_cast<double>(music::kRate) / cpuSeconds);

    std::printf("\n%-3s %-12s %5s %9s %6s %5s %8s %9s %9s %11s\n", "#", "section", "bar", "time",
                "row", "bars", "LUFS", "short-max", "peak dBTP", "limit dB");
    int n = 0;
    for (const music::Section& s : song.sections) {
        int64_t a = song.BarFrame(s.firstBar), b = song.BarFrame(s.firstBar + s.bars);
        if (&s == &song.sections.back()) b = frames;
        music::Meter m = music::Measure(audio.data() + 2 * a, b - a);
        // The limiter's work: its deepest and its average gain reduction.
        double deepest = 1.0, sum = 0;
        for (int64_t i = a; i < b; ++i)
            deepest = std::min<double>(deepest, limiterGain[i]), sum += limiterGain[i];
        std::printf("%-3d %-12s %5d %9s %6lld %5d %8.1f %9.1f %9.1f %5.1f/%5.1f\n", ++n,
                    s.name.c_str(), s.firstBar + 1, Clock(barSeconds(s.firstBar)).c_str(),
                    std::llround(barSeconds(s.firstBar) * rowsPerSecond), s.bars, m.integrated,
                    m.shortTermMax, m.truePeak, 20 * std::log10(deepest),
                    20 * std::log10(sum / (b - a)));
    }
    music::Meter whole = music::Measure(audio.data(), frames);
    std::printf(
        "\nwhole: integrated %.1f LUFS, short-term max %.1f LUFS, true peak %.2f dBTP, sample peak "
        "%.2f dBFS\n",
        whole.integrated, whole.shortTermMax, whole.truePeak, whole.samplePeak);
    std::printf("to reach -14.0 LUFS the master gain would be %.1f dB (now %.1f)\n",
                song.masterGain + (-14.0 - whole.integrated), song.masterGain);
    int64_t firstSound = 0;
    while (firstSound < frames && audio[2 * firstSound] == 0.0f &&
           audio[2 * firstSound + 1] == 0.0f)
        ++firstSound;
    std::printf("first sound at frame %lld (%.3f s)\n", static_cast<long long>(firstSound),
                static_cast<double>(firstSound) / music::kRate);

    if (!outPath.empty()) {
        std::string error;
        const auto encodeBegin = std::chrono::steady_clock::now();
        music::Comments comments = {{"TITLE", "interlude"},
                                    {"DESCRIPTION", "rendered by tools/music from " + scorePath},
                                    {"SCORE", music::ScoreFingerprint(text)}};
        if (!music::WriteOggVorbis(outPath, audio, kQuality, comments, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf(
            "wrote %s in %.2f s\n", outPath.c_str(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - encodeBegin).count());
    }
    return 0;
}
