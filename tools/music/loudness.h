// Metering and the master limiter: loudness as broadcast meters measure it
// (K-weighted, gated, in LUFS) and true peak from 4x oversampling.
#pragma once

#include <cstdint>
#include <vector>

namespace music {

struct Meter {
    double integrated = -70;    // LUFS; -70 for silence
    double shortTermMax = -70;  // LUFS, loudest 3 s
    double truePeak = -120;     // dBTP
    double samplePeak = -120;   // dBFS
};

// Measures `frames` interleaved stereo frames at 44.1 kHz.
Meter Measure(const float* stereo, int64_t frames);

// The largest magnitude between and at the samples of frame i (4x
// oversampled), over both channels.
float TruePeakAt(const float* stereo, int64_t frames, int64_t i);

// Brings every true peak of the interleaved stereo buffer to at most
// `ceiling` (linear), looking ahead so that the gain falls before a peak
// rather than on it, and recovering with `releaseSeconds`. Offline: the
// whole buffer is at hand. `gains`, when given, receives the gain applied
// to each frame.
void Limit(float* stereo, int64_t frames, float ceiling, float releaseSeconds,
           std::vector<float>* gains = nullptr);

}  // namespace music
