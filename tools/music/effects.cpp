/*
 * Implements the three send effects: each Process call reads a stereo send block and adds its
 * return into outL and outR, so the outputs must already hold the dry mix or zeros. Every delay
 * line is a ring buffer sized once in the constructor, with a position that persists between
 * calls, so a block carries on where the last one stopped. The reverb and the delay mix both
 * inputs to mono before their loops. The chorus keeps the sides apart and takes its sweep phase
 * from the absolute frame number the caller passes.
 */
#include "effects.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {

// Comb and allpass lengths in frames at 44.1 kHz: mutually prime-ish, so
// that the echoes do not line up into a metallic tone. The right side is
// offset for width.
constexpr int kCombLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllpassLengths[4] = {556, 441, 341, 225};
// The right side's combs and allpasses are this many frames longer than the left's, so the two
// sides decorrelate.
constexpr int kStereoSpread = 23;

}  // namespace

Reverb::Reverb(const ReverbSettings& s)
    : feedback_(s.size), damp_(s.damp), gain_(DbToGain(s.gain)) {
    // Predelay in frames, at least one: 0.02 s gives 882 slots. A predelay of 0 still delays by
    // one frame, because each slot is read before it is overwritten.
    pre_.assign(std::max(1, static_cast<int>(s.predelay * kRate)), 0.0f);
    lowcut_.Set(s.lowcut, 0.0f);
    for (int side = 0; side < 2; ++side) {
        // A larger hall than the classic tuning: 1.25 times the lengths.
        for (int i = 0; i < 8; ++i)
            combs_[side][i].buf.assign(
                static_cast<size_t>(kCombLengths[i] * 1.25f) + side * kStereoSpread, 0.0f);
        for (int i = 0; i < 4; ++i)
            allpasses_[side][i].buf.assign(
                static_cast<size_t>(kAllpassLengths[i]) + side * kStereoSpread, 0.0f);
    }
}

void Reverb::Process(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    const float fixedGain = 0.015f;
    for (int i = 0; i < frames; ++i) {
        float in = pre_[prePos_];
        pre_[prePos_] = lowcut_.High((inL[i] + inR[i]) * fixedGain);
        if (++prePos_ == static_cast<int>(pre_.size())) prePos_ = 0;
        float out[2];
        for (int side = 0; side < 2; ++side) {
            float sum = 0;
            for (Comb& c : combs_[side]) {
                float y = c.buf[c.pos];
                // store is a one-pole lowpass inside the feedback path: with damp_ at 0 the echo
                // returns unfiltered, and a higher damp_ dulls each pass more.
                c.store = y * (1.0f - damp_) + c.store * damp_;
                c.buf[c.pos] = in + c.store * feedback_;
                if (++c.pos == static_cast<int>(c.buf.size())) c.pos = 0;
                sum += y;
            }
            for (Allpass& a : allpasses_[side]) {
                float b = a.buf[a.pos];
                a.buf[a.pos] = sum + b * 0.5f;
                // Allpass with gain 0.5: the line stores the input plus half its old sample, and
                // the stage emits that delayed sample minus the input.
                sum = b - sum;
                if (++a.pos == static_cast<int>(a.buf.size())) a.pos = 0;
            }
            out[side] = sum;
        }
        outL[i] += out[0] * gain_;
        outR[i] += out[1] * gain_;
    }
}

PingPongDelay::PingPongDelay(const DelaySettings& s, double framesPerStep)
    : feedback_(s.feedback), gain_(DbToGain(s.gain)) {
    // Length in frames, rounded to nearest: 3 steps of 5512.5 frames give 16538.
    int length = std::max(1, static_cast<int>(std::lround(s.steps * framesPerStep)));
    left_.assign(length, 0.0f);
    right_.assign(length, 0.0f);
    toneL_.SetHz(s.tone);
    toneR_.SetHz(s.tone);
    lowL_.SetHz(s.lowcut);
    lowR_.SetHz(s.lowcut);
}

void PingPongDelay::Process(const float* inL, const float* inR, float* outL, float* outR,
                            int frames) {
    const int length = static_cast<int>(left_.size());
    for (int i = 0; i < frames; ++i) {
        float yl = left_[pos_], yr = right_[pos_];
        // Tone and low cut inside the loop: every repeat loses both ends.
        float fl = toneL_.Tick(yl);
        fl -= lowL_.Tick(fl);
        float fr = toneR_.Tick(yr);
        fr -= lowR_.Tick(fr);
        // Only the left line takes new input, and each line is fed by the other's filtered output.
        // A sound therefore returns on the left after length frames, then on the right, then on
        // the left again.
        left_[pos_] = 0.5f * (inL[i] + inR[i]) + feedback_ * fr;
        right_[pos_] = feedback_ * fl;
        if (++pos_ == length) pos_ = 0;
        // The returns are the raw line contents, so the first echo is unfiltered; tone and low cut
        // shape only what is fed back.
        outL[i] += yl * gain_;
        outR[i] += yr * gain_;
    }
}

Chorus::Chorus(const ChorusSettings& s)
    : rate_(s.rate),
      depth_(s.depth * 0.001f * kRate),
      base_(s.base * 0.001f * kRate),
      gain_(DbToGain(s.gain)) {
    // Base and depth arrive in milliseconds and are kept in frames. The line is the next power of
    // two at or above their sum plus a margin, so indices wrap with a mask: 7 ms and 3 ms give
    // about 441 + 4 frames, hence 512.
    int length = static_cast<int>(base_ + depth_) + 4;
    int size = 1;
    while (size < length) size <<= 1;
    left_.assign(size, 0.0f);
    right_.assign(size, 0.0f);
}

void Chorus::Process(const float* inL, const float* inR, float* outL, float* outR, int frames,
                     int64_t firstFrame) {
    const int size = static_cast<int>(left_.size());
    const int mask = size - 1;
    auto read = [&](const std::vector<float>& line, float delay) {
        float at = static_cast<float>(pos_ + size) - delay;  // stays positive
        int i0 = static_cast<int>(at);
        float f = at - static_cast<float>(i0);
        float a = line[i0 & mask], b = line[(i0 + 1) & mask];
        return a + (b - a) * f;
    };
    // The four tap delays at a frame; the sweep is slow, so they are worked
    // out every kStep frames and glide in between.
    constexpr int kStep = 16;
    auto delays = [&](int64_t frame, float* d) {
        // The phase comes from the absolute frame in double, so consecutive calls with consecutive
        // firstFrame values sweep without a seam.
        double cycles = static_cast<double>(frame) * rate_ / kRate;
        float phase = static_cast<float>(cycles - std::floor(cycles));
        for (int k = 0; k < 4; ++k)
            d[k] = base_ + depth_ * kSine(phase + 0.25f * static_cast<float>(k));
    };
    for (int i0 = 0; i0 < frames; i0 += kStep) {
        const int n = std::min(kStep, frames - i0);
        float d[4], d1[4], step[4];
        delays(firstFrame + i0, d);
        delays(firstFrame + i0 + n, d1);
        // Each tap moves linearly by this much per frame and ends the block at the value the next
        // block starts from.
        for (int k = 0; k < 4; ++k) step[k] = (d1[k] - d[k]) / static_cast<float>(n);
        for (int i = i0; i < i0 + n; ++i) {
            left_[pos_] = inL[i];
            right_[pos_] = inR[i];
            // Left taps half a cycle apart, the right ones a quarter off.
            float l = read(left_, d[0]) + read(left_, d[2]);
            float r = read(right_, d[1]) + read(right_, d[3]);
            outL[i] += 0.5f * l * gain_;
            outR[i] += 0.5f * r * gain_;
            pos_ = (pos_ + 1) & mask;
            for (int k = 0; k < 4; ++k) d[k] += step[k];
        }
    }
}

}  // namespace music
