// Small DSP building blocks shared by the instruments and the effects:
// everything inline, float, no allocation, nothing virtual.
#pragma once

#include <cmath>
#include <cstdint>

namespace music {

constexpr float kPi = 3.14159265358979f;
constexpr int kRate = 44100;
constexpr float kInvRate = 1.0f / kRate;

inline float DbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}
inline float MidiToHz(float midi) {
    return 440.0f * std::exp2((midi - 69.0f) / 12.0f);
}
// Per-sample factor of an exponential decay that falls by 1/e in `seconds`.
inline float DecayFactor(float seconds) {
    return seconds <= 0.0f ? 0.0f : std::exp(-1.0f / (seconds * kRate));
}

// xorshift32: a fixed, portable noise source. Seeded per voice, so that a
// note sounds the same wherever a render starts.
struct Noise {
    uint32_t state = 0x9e3779b9u;
    void Seed(uint32_t seed) { state = seed ? seed : 0x9e3779b9u; }
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
};

inline uint32_t HashSeed(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x85ebca6bu ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Sine of a phase in cycles, from a table with linear interpolation
// (error below 1e-6, far cheaper than std::sin per sample).
class SineTable {
public:
    static constexpr int kSize = 4096;
    SineTable() {
        for (int i = 0; i <= kSize; ++i)
            table_[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / kSize));
    }
    float operator()(float phase) const {
        float x = (phase - std::floor(phase)) * kSize;
        int i = static_cast<int>(x);
        if (i >= kSize) i = kSize - 1;
        float f = x - static_cast<float>(i);
        return table_[i] + (table_[i + 1] - table_[i]) * f;
    }

private:
    float table_[kSize + 1];
};
extern const SineTable kSine;

// Band-limited step correction for saw and pulse oscillators.
inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// A saw from -1 to 1; phase in cycles, dt = frequency / rate.
inline float Saw(float& phase, float dt) {
    float v = 2.0f * phase - 1.0f - PolyBlep(phase, dt);
    phase += dt;
    if (phase >= 1.0f) phase -= 1.0f;
    return v;
}

// A square of the same phase convention, built from two saws.
inline float Square(float& phase, float dt) {
    float p2 = phase + 0.5f;
    if (p2 >= 1.0f) p2 -= 1.0f;
    float v = (phase < 0.5f ? 1.0f : -1.0f) + PolyBlep(phase, dt) - PolyBlep(p2, dt);
    phase += dt;
    if (phase >= 1.0f) phase -= 1.0f;
    return v;
}

// Topology-preserving state-variable filter (2 poles): stays stable while
// its cutoff moves, which the sweeps and envelopes rely on.
struct Svf {
    float ic1 = 0, ic2 = 0;
    float a1 = 0, a2 = 0, a3 = 0, k = 1.414f;

    // resonance 0 (Butterworth-like) to about 0.95 (rings).
    void Set(float hz, float resonance) {
        if (hz < 10.0f) hz = 10.0f;
        if (hz > 0.45f * kRate) hz = 0.45f * kRate;
        float g = std::tan(kPi * hz * kInvRate);
        k = 2.0f - 2.0f * resonance * 0.98f;
        if (k < 0.02f) k = 0.02f;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    struct Out {
        float low, band, high;
    };
    Out Tick(float v0) {
        float v3 = v0 - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        return {v2, v1, v0 - k * v1 - v2};
    }
    float Low(float v) { return Tick(v).low; }
    float Band(float v) { return Tick(v).band; }
    float High(float v) { return Tick(v).high; }
    void Reset() { ic1 = ic2 = 0; }
};

// One-pole lowpass for smoothing and damping.
struct OnePole {
    float z = 0, a = 0;
    void SetHz(float hz) { a = 1.0f - std::exp(-2.0f * kPi * hz * kInvRate); }
    float Tick(float x) { return z += a * (x - z); }
};

// Soft saturation that stays within ±1.
inline float SoftClip(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// Equal-power pan: -1 left, 0 centre, 1 right.
inline void PanGains(float pan, float& left, float& right) {
    if (pan < -1.0f) pan = -1.0f;
    if (pan > 1.0f) pan = 1.0f;
    float angle = (pan + 1.0f) * 0.25f * kPi;
    left = std::cos(angle) * 1.41421356f;
    right = std::sin(angle) * 1.41421356f;
}

}  // namespace music
