// What mixing costs: CPU time per second of sound, for the music alone and
// for the music with two voice lines over it (the most the show plays at
// once), and the line joined from clips that says a break. Run from the
// repository root: it plays res/bandesonore.ogg when
// there is one and otherwise makes a stand-in of music with sox and oggenc,
// and it plays the voice lines of res/.
//   ./build/bench/audio_mix_bench
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "timeline/break_voice.h"

namespace {

constexpr int kBlock = 1024;

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// 30 s of chords over pink noise, encoded at the quality of a music file.
std::string MusicPath() {
    if (Exists("res/bandesonore.ogg")) return "res/bandesonore.ogg";
    const std::string path = "/tmp/interlude-bench-music.ogg";
    if (!Exists(path)) {
        std::system(
            "sox -q -D -n -r 44100 -c 2 -b 16 /tmp/interlude-bench-music.wav synth 30 "
            "pinknoise sine 110 sine 165 sine 220 sine 330 remix 1,3,5 2,4,5 "
            "tremolo 2 60 vol 0.4 && oggenc --quiet --serial 1 -q 5 "
            "-o /tmp/interlude-bench-music.ogg /tmp/interlude-bench-music.wav");
    }
    return path;
}

// Mixes about a second of sound per iteration with the given files playing; a
// stream that ends is asked to play again, as the director would.
void MixSeconds(benchmark::State& state, const std::vector<std::string>& files) {
    platform::OpenOfflineMixer();
    platform::StartAudioOutput();
    std::vector<platform::StreamHandle> streams;
    for (const std::string& file : files) {
        platform::StreamHandle stream = platform::CreateStreamFromFile(file.c_str());
        if (!stream) {
            state.SkipWithError(("cannot open " + file).c_str());
            platform::CloseAudioOutput();
            return;
        }
        streams.push_back(stream);
    }
    std::vector<int16_t> block(2 * kBlock);
    int64_t frames = 0;
    for (auto _ : state) {
        for (int done = 0; done < platform::kOutputRate; done += kBlock) {
            for (platform::StreamHandle stream : streams) platform::PlayStream(stream, false);
            platform::MixOffline(block.data(), kBlock);
            benchmark::DoNotOptimize(block.data());
            frames += kBlock;
        }
    }
    // Seconds of sound mixed per second of CPU: above 1 is faster than real time.
    state.counters["realtime_x"] =
        benchmark::Counter(double(frames) / platform::kOutputRate, benchmark::Counter::kIsRate);
    platform::CloseAudioOutput();
}

void BM_MixMusic(benchmark::State& state) {
    MixSeconds(state, {MusicPath()});
}

void BM_MixMusicAndTwoVoiceLines(benchmark::State& state) {
    MixSeconds(state, {MusicPath(), "res/attention_humans_this_is_the_mid_compo_break.mp3",
                       "res/nobody_expects_the_spanish_inquisition.mp3"});
}

void BM_MixOneVoiceLine(benchmark::State& state) {
    MixSeconds(state, {"res/nobody_expects_the_spanish_inquisition.mp3"});
}

}  // namespace

// What a show fitted to a break adds to its start-up (hidden behind the
// wait for the textures): reading and decoding the 65 clips under
// res/voice/; and what the announcement's frame adds when it joins a line
// from them and hands it to the mixer.
void BM_LoadBreakVoice(benchmark::State& state) {
    for (auto _ : state) {
        if (!LoadBreakVoice()) state.SkipWithError(BreakVoiceProblem().c_str());
    }
    ForgetBreakVoice();
}

void BM_JoinBreakLine(benchmark::State& state) {
    platform::OpenOfflineMixer();
    if (!LoadBreakVoice()) state.SkipWithError(BreakVoiceProblem().c_str());
    double seconds = 2 * 3600 + 5 * 60;  // the longest words: hours and minutes
    for (auto _ : state) {
        // A minute more each time: new words, joined anew.
        benchmark::DoNotOptimize(BreakVoiceLine(seconds += 60));
    }
    ForgetBreakVoice();
    platform::CloseAudioOutput();
}

BENCHMARK(BM_MixMusic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBreakVoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinBreakLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixMusicAndTwoVoiceLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixOneVoiceLine)->Unit(benchmark::kMillisecond);
