#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "dsp.h"

namespace music {

namespace {

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double Tick(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of K-weighting (a high shelf for the head, a high-pass
// for the low end), derived for 44.1 kHz from their analogue design.
void KWeighting(Biquad& shelf, Biquad& highpass) {
    const double fs = kRate;
    double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan(M_PI * f0 / fs);
    double vh = std::pow(10.0, gain / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
             (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444, q = 0.5003270373238773;
    k = std::tan(M_PI * f0 / fs);
    a0 = 1.0 + k / q + k * k;
    highpass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Windowed-sinc interpolation at a quarter, half and three quarters of the
// way to the next sample: 12 taps per phase.
constexpr int kTaps = 12;
struct Interpolator {
    float coef[3][kTaps];
    float gainBound = 0;  // no interpolated value exceeds this times the largest tap
    Interpolator() {
        for (int ph = 0; ph < 3; ++ph) {
            double frac = (ph + 1) * 0.25;
            double sum = 0;
            for (int t = 0; t < kTaps; ++t) {
                double x = frac - (t - kTaps / 2 + 1);  // taps at offsets -5 .. 6
                double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
                double w = 0.5 + 0.5 * std::cos(M_PI * x / (kTaps / 2 + 0.5));
                coef[ph][t] = static_cast<float>(sinc * w);
                sum += sinc * w;
            }
            float bound = 0;
            for (int t = 0; t < kTaps; ++t) {
                coef[ph][t] = static_cast<float>(coef[ph][t] / sum);
                bound += std::fabs(coef[ph][t]);
            }
            gainBound = std::max(gainBound, bound);
        }
    }
};
const Interpolator kInterp;

double ToLufs(double meanSquare) {
    return meanSquare <= 0 ? -70.0 : -0.691 + 10.0 * std::log10(meanSquare);
}

// The largest sample magnitude of each run of kRun frames, so that frames
// whose neighbourhood cannot reach a level skip the interpolation.
constexpr int kRun = 16;
std::vector<float> RunPeaks(const float* stereo, int64_t frames) {
    std::vector<float> peaks((frames + kRun - 1) / kRun, 0.0f);
    for (int64_t i = 0; i < frames; ++i)
        peaks[i / kRun] =
            std::max({peaks[i / kRun], std::fabs(stereo[2 * i]), std::fabs(stereo[2 * i + 1])});
    return peaks;
}

// An upper bound of the true peak around frame i, from the run peaks.
float PeakBound(const std::vector<float>& runs, int64_t i) {
    int64_t first = std::max<int64_t>(0, (i - kTaps / 2) / kRun);
    int64_t last = std::min<int64_t>(static_cast<int64_t>(runs.size()) - 1, (i + kTaps / 2) / kRun);
    float m = 0;
    for (int64_t r = first; r <= last; ++r) m = std::max(m, runs[r]);
    return m * std::max(1.0f, kInterp.gainBound);
}

}  // namespace

float TruePeakAt(const float* stereo, int64_t frames, int64_t i) {
    float peak = std::max(std::fabs(stereo[2 * i]), std::fabs(stereo[2 * i + 1]));
    if (i - (kTaps / 2 - 1) < 0 || i + kTaps / 2 >= frames) return peak;
    for (int ch = 0; ch < 2; ++ch) {
        const float* x = stereo + 2 * (i - (kTaps / 2 - 1)) + ch;
        for (int ph = 0; ph < 3; ++ph) {
            float y = 0;
            for (int t = 0; t < kTaps; ++t) y += kInterp.coef[ph][t] * x[2 * t];
            peak = std::max(peak, std::fabs(y));
        }
    }
    return peak;
}

Meter Measure(const float* stereo, int64_t frames) {
    Meter m;
    Biquad shelf[2], high[2];
    for (int ch = 0; ch < 2; ++ch) KWeighting(shelf[ch], high[ch]);
    // Mean square of the weighted signal per 100 ms, both channels summed.
    const int64_t hop = kRate / 10;
    std::vector<double> hops;
    const std::vector<float> runs = RunPeaks(stereo, frames);
    double acc = 0;
    float samplePeak = 0, truePeak = 0;
    for (int64_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            double y = high[ch].Tick(shelf[ch].Tick(stereo[2 * i + ch]));
            acc += y * y;
            samplePeak = std::max(samplePeak, std::fabs(stereo[2 * i + ch]));
        }
        if (PeakBound(runs, i) > truePeak)
            truePeak = std::max(truePeak, TruePeakAt(stereo, frames, i));
        if ((i + 1) % hop == 0) {
            hops.push_back(acc / hop);
            acc = 0;
        }
    }
    m.samplePeak = samplePeak > 0 ? 20.0 * std::log10(samplePeak) : -120.0;
    m.truePeak = truePeak > 0 ? 20.0 * std::log10(truePeak) : -120.0;
    // 400 ms blocks overlapping by 75 %, gated absolutely at -70 LUFS and
    // then 10 LU below the loudness of what passed.
    std::vector<double> blocks;
    for (size_t j = 3; j < hops.size(); ++j)
        blocks.push_back((hops[j] + hops[j - 1] + hops[j - 2] + hops[j - 3]) / 4);
    double sum = 0;
    int count = 0;
    for (double z : blocks)
        if (ToLufs(z) > -70.0) sum += z, ++count;
    if (count > 0) {
        double gate = ToLufs(sum / count) - 10.0;
        sum = 0, count = 0;
        for (double z : blocks)
            if (ToLufs(z) > -70.0 && ToLufs(z) > gate) sum += z, ++count;
        if (count > 0) m.integrated = ToLufs(sum / count);
    }
    for (size_t j = 29; j < hops.size(); ++j) {
        double z = 0;
        for (size_t k = j - 29; k <= j; ++k) z += hops[k];
        m.shortTermMax = std::max(m.shortTermMax, ToLufs(z / 30));
    }
    return m;
}

void Limit(float* stereo, int64_t frames, float ceiling, float releaseSeconds,
           std::vector<float>* gains) {
    if (gains) gains->assign(std::max<int64_t>(frames, 0), 1.0f);
    if (frames <= 0) return;
    const int look = kRate / 200;  // 5 ms
    std::vector<float> need(frames, 1.0f);
    const std::vector<float> runs = RunPeaks(stereo, frames);
    for (int64_t i = 0; i < frames; ++i) {
        if (PeakBound(runs, i) <= ceiling) continue;
        float peak = TruePeakAt(stereo, frames, i);
        if (peak > ceiling) need[i] = ceiling / peak;
    }
    // Lowest need over the next `look` frames (a sliding minimum), then an
    // instant attack and a smooth release toward it.
    std::vector<float> held(frames);
    std::deque<int64_t> window;
    for (int64_t i = frames - 1; i >= 0; --i) {
        while (!window.empty() && need[window.back()] >= need[i]) window.pop_back();
        window.push_back(i);
        while (window.front() > i + look) window.pop_front();
        held[i] = need[window.front()];
    }
    const float release = 1.0f - DecayFactor(releaseSeconds);
    float g = 1.0f;
    for (int64_t i = 0; i < frames; ++i) {
        g = held[i] < g ? held[i] : g + (held[i] - g) * release;
        held[i] = g;
    }
    // Averaging over the look-ahead turns the steps into ramps; every value
    // averaged at a peak's frame is already at or below that peak's need
    // (each of them held it within its look-ahead).
    double sum = 0;
    for (int64_t i = 0; i < frames; ++i) {
        sum += held[i];
        if (i > look) sum -= held[i - look - 1];
        float gain = static_cast<float>(sum / std::min<int64_t>(i + 1, look + 1));
        stereo[2 * i] *= gain;
        stereo[2 * i + 1] *= gain;
        if (gains) (*gains)[i] = gain;
    }
}

}  // namespace music
