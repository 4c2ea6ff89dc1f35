/*
 * Names the tone fixtures and measures mixer output held as interleaved int16 stereo, where frame
 * i's left sample sits at 2i and its right at 2i+1. Frame positions given to these functions are
 * doubled into sample offsets.
 */
#include "support/sound_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

std::string FixturePath(const std::string& name) {
    return std::string(AUDIO_FIXTURES) + "/" + name;
}

double VoiceToneHz(int showSoundIndex) {
    // Index 1 is 600 Hz, and each later index is 400 Hz higher: index 3 is 1400 Hz.
    return 600.0 + 400.0 * (showSoundIndex - 1);
}

std::string ShowToneFixture(int showSoundIndex) {
    if (showSoundIndex == 0) return "music_12s.ogg";
    // The name uses the pitch truncated to an int: index 2 gives "voice_1000.mp3".
    return "voice_" + std::to_string(int(VoiceToneHz(showSoundIndex))) + ".mp3";
}

std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<double> Channel(const StereoFrames& frames, int channel, size_t first, size_t count) {
    std::vector<double> out;
    // The bound on 2i+1 stops at the last whole frame, so a range running past the end yields
    // fewer values.
    for (size_t i = first; i < first + count && 2 * i + 1 < frames.size(); ++i)
        out.push_back(frames[2 * i + channel]);
    return out;
}

double ZeroCrossingsPerSecond(const std::vector<double>& signal, int rate) {
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i) crossings += (signal[i - 1] < 0) != (signal[i] < 0);
    // The crossing count is scaled by rate over length: a 440 Hz tone sampled at 48000 Hz gives
    // about 880.
    return crossings * double(rate) / double(signal.size());
}

double ToneAmplitude(const std::vector<double>& signal, int rate, double hz) {
    const size_t n = signal.size();
    // Goertzel recurrence: w is the angle per sample of the pitch probed.
    const double w = 2.0 * M_PI * hz / rate;
    double s1 = 0.0;
    double s2 = 0.0;
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // The Hann window tapers both ends to zero, which cuts leakage from nearby pitches.
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
        windowSum += window;
        const double s = signal[i] * window + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude comes from the last two states. It is clamped at zero against rounding
    // before the square root.
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    // Dividing twice the magnitude by the window's sum turns it into the peak amplitude of a real
    // tone, so a pure tone of amplitude A returns about A.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

StereoFrames Slice(const StereoFrames& frames, size_t first, size_t count) {
    return StereoFrames(frames.begin() + 2 * first, frames.begin() + 2 * (first + count));
}

int LargestStep(const StereoFrames& frames, size_t first, size_t count) {
    int largest = 0;
    for (size_t i = first + 1; i < first + count; ++i) {
        for (int c = 0; c < 2; ++c) {
            // The int16 values are promoted to int before subtracting, so steps up to 65535 fit.
            largest = std::max(largest, std::abs(frames[2 * i + c] - frames[2 * (i - 1) + c]));
        }
    }
    return largest;
}

int MaxDifference(const StereoFrames& a, const StereoFrames& b) {
    // 65536 is more than any two int16 samples can differ, so takes of different lengths fail any
    // tolerance.
    if (a.size() != b.size()) return 65536;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}
