// Send effects: a hall reverb, a tempo-synced ping-pong delay and a stereo
// chorus. Each takes a stereo send block and adds its return to an output.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp.h"
#include "score.h"

namespace music {

// Parallel damped combs into series allpasses, per side, after a predelay
// and a low cut (so that the bass and kick stay dry and tight).
class Reverb {
public:
    explicit Reverb(const ReverbSettings& s);
    void Process(const float* inL, const float* inR, float* outL, float* outR, int frames);

private:
    struct Comb {
        std::vector<float> buf;
        int pos = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> buf;
        int pos = 0;
    };
    float feedback_, damp_, gain_;
    std::vector<float> pre_;
    int prePos_ = 0;
    Svf lowcut_;
    Comb combs_[2][8];
    Allpass allpasses_[2][4];
};

// Echoes alternate left and right; each repeat is darker and thinner.
class PingPongDelay {
public:
    PingPongDelay(const DelaySettings& s, double framesPerStep);
    void Process(const float* inL, const float* inR, float* outL, float* outR, int frames);

private:
    std::vector<float> left_, right_;
    int pos_ = 0;
    float feedback_, gain_;
    OnePole toneL_, toneR_, lowL_, lowR_;
};

// Two modulated taps per side, the sides in quadrature. The phase of its
// slow sweep follows the song's own frame count.
class Chorus {
public:
    explicit Chorus(const ChorusSettings& s);
    void Process(const float* inL, const float* inR, float* outL, float* outR, int frames,
                 int64_t firstFrame);

private:
    std::vector<float> left_, right_;
    int pos_ = 0;
    float rate_, depth_, base_, gain_;
};

}  // namespace music
