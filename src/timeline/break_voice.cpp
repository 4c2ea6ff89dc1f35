/*
 * Loads every word clip the spoken break can need and keeps them in one file-wide voice state.
 * Each clip must decode, stay within the size and length limits, match the first clip's rate and
 * channels, and fade out at its end. LoadBreakVoice must succeed before JoinVoiceClips or
 * BreakVoiceLine give anything but the plain line, voiceSevenMinutes. BreakVoiceLine joins a
 * line's clips end to end into one stream that it reuses, replacing its samples only when the
 * words change.
 */
#include "timeline/break_voice.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/audio/sound_decoder.h"
#include "platform/system/file_bytes.h"
#include "timeline/show_sound.h"
#include "timeline/spoken_break.h"

namespace {

// A clip is a word or two: a larger file or a longer sound is not one.
constexpr int64_t kClipMaxBytes = 1 << 20;
// At a rate of 44100 this allows 441000 frames per channel.
constexpr double kClipMaxSeconds = 10.0;
// A clip fades to silence at its end, so that the next joins it without a
// step; one that does not has been cut short (ours end below 0.004).
constexpr double kClipEndSeconds = 0.002;
constexpr float kSilentEnd = 0.02f;

// Every word BreakInWords says, once each.
std::vector<std::string_view> EveryWord() {
    std::vector<std::string_view> words;
    auto add = [&](std::string_view word) {
        for (std::string_view known : words) {
            if (known == word) return;
        }
        words.push_back(word);
    };
    // Every number of minutes and hours says each of its words somewhere
    // between one minute and a day.
    for (int minutes = 1; minutes <= 24 * 60; ++minutes) {
        for (std::string_view word : BreakInWords(minutes * 60.0)) add(word);
    }
    return words;
}

// ready is set only once every word has its clip; channels and rate come from the first clip
// accepted, and every other clip must match them.
struct BreakVoice {
    std::map<std::string_view, std::vector<float>> clips;
    int channels = 1;
    int rate = 0;
    bool ready = false;
    std::string problem;
    // The line joined last, and the words it says.
    platform::StreamHandle line = 0;
    std::vector<std::string_view> lineWords;
};
BreakVoice voice;

// Decodes the clip at `path` into `samples`; false with the reason.
bool DecodeClip(const std::string& path, std::vector<float>* samples, int* channels, int* rate,
                std::string* why) {
    std::vector<uint8_t> bytes;
    if (!platform::PathExists(path.c_str())) {
        *why = path + ": missing";
        return false;
    }
    if (!platform::ReadFileBytes(path.c_str(), &bytes, why, kClipMaxBytes)) return false;
    const std::unique_ptr<platform::SoundDecoder> decoder = platform::SoundDecoder::Open(bytes);
    if (!decoder) {
        *why = path + ": not a sound that can be played";
        return false;
    }
    *channels = decoder->outputChannels();
    *rate = decoder->rate();
    // most is the frame limit; the loop grows the buffer by a 4096-frame block, lets Read fill it,
    // then trims it to the frames actually returned, and a read of 0 ends the sound.
    const auto most = static_cast<int64_t>(kClipMaxSeconds * *rate);
    constexpr int kBlock = 4096;
    for (;;) {
        const size_t had = samples->size();
        samples->resize(had + size_t{kBlock} * *channels);
        const int got = decoder->Read(samples->data() + had, kBlock);
        samples->resize(had + static_cast<size_t>(got) * *channels);
        if (got == 0) break;
        // Checked after each block, so decoding stops soon after the clip passes kClipMaxSeconds
        // instead of running through a long file; a clip of exactly the limit passes.
        if (static_cast<int64_t>(samples->size()) > most * *channels) {
            *why = path + ": longer than a clip";
            return false;
        }
    }
    const auto frames = static_cast<int64_t>(samples->size()) / *channels;
    const int64_t told = decoder->TotalFrames();
    // Fewer frames than the decoder's stated total means the sound broke off; a total of 0 or less
    // counts as unknown and is not checked.
    if (frames == 0 || (told > 0 && frames < told)) {
        *why = path + ": damaged";
        return false;
    }
    return true;
}

bool EndsInSilence(const std::vector<float>& samples, int channels, int rate) {
    // The window is kClipEndSeconds of interleaved samples, or the whole clip if it is shorter: at
    // 48000 Hz stereo that is 96 frames, so 192 samples, each of which must be below kSilentEnd.
    const size_t end = std::min(samples.size(), size_t(kClipEndSeconds * rate) * channels);
    return std::all_of(samples.end() - static_cast<ptrdiff_t>(end), samples.end(),
                       [](float s) { return std::abs(s) < kSilentEnd; });
}

std::string PathOf(const platform::StreamHandle* handle) {
    for (const ShowSound& sound : kShowSounds) {
        if (sound.handle == handle) return sound.path;
    }
    // No sound holds that handle.
    return {};
}

}  // namespace

bool LoadBreakVoice(const char* folder) {
    // Cleared first, so a load that fails partway leaves nothing ready.
    ForgetBreakVoice();
    for (std::string_view word : EveryWord()) {
        const std::string path = VoiceClipPath(word, folder);
        std::vector<float> samples;
        int channels = 0, rate = 0;
        std::string why;
        if (DecodeClip(path, &samples, &channels, &rate, &why)) {
            // voice.rate is still 0 while the first clip is checked, so that clip sets the format
            // the others must match.
            if (voice.rate != 0 && (channels != voice.channels || rate != voice.rate)) {
                why = path + ": not in the format of the other clips";
            } else if (!EndsInSilence(samples, channels, rate)) {
                why = path + ": damaged";
            }
        }
        if (!why.empty()) {
            // Drops the clips already loaded, so ready stays false and every line falls back to
            // the plain one.
            voice = {};
            voice.problem = why + "; the announcement says its plain line (" +
                            PathOf(&voiceSevenMinutes) + "), not the break's length";
            return false;
        }
        voice.channels = channels;
        voice.rate = rate;
        voice.clips.emplace(word, std::move(samples));
    }
    voice.ready = true;
    return true;
}

void ForgetBreakVoice() {
    voice = {};
}

const std::string& BreakVoiceProblem() {
    return voice.problem;
}

JoinedLine JoinVoiceClips(const std::vector<std::string_view>& words) {
    JoinedLine line;
    if (!voice.ready) return line;
    line.channels = voice.channels;
    line.rate = voice.rate;
    for (std::string_view word : words) {
        const auto clip = voice.clips.find(word);
        // A word without a clip empties the whole line rather than leaving a gap in it.
        if (clip == voice.clips.end()) return {};
        line.samples.insert(line.samples.end(), clip->second.begin(), clip->second.end());
    }
    return line;
}

platform::StreamHandle BreakVoiceLine(double secondsLeft) {
    if (!voice.ready) return voiceSevenMinutes;
    std::vector<std::string_view> words = BreakInWords(secondsLeft);
    // The same words as the line already joined: the stream is reused as it is.
    if (voice.line != 0 && words == voice.lineWords) return voice.line;
    const JoinedLine joined = JoinVoiceClips(words);
    if (joined.samples.empty()) return voiceSevenMinutes;
    if (voice.line == 0) {
        voice.line =
            platform::CreateStreamFromSamples(joined.samples, joined.channels, joined.rate);
        if (voice.line == 0) return voiceSevenMinutes;
    } else if (!platform::ReplaceStreamSamples(voice.line, joined.samples, joined.channels,
                                               joined.rate)) {
        // The samples could not be replaced, so the old line plays on; lineWords keeps its old
        // words, and the next call tries again.
        return voice.line;
    }
    // Recorded only once the stream holds the new samples.
    voice.lineWords = std::move(words);
    return voice.line;
}

void StopBreakVoiceLine() {
    platform::StopStream(voice.line);
}
