/*
 * Synthesises one note per Voice for each instrument kind. StartVoice resets a Voice from a note
 * event, then RenderVoice calls the matching renderer once per block; the renderer adds into left
 * and right and advances the voice's age. All per-note state lives in the Voice, so a note
 * continues across blocks: phases, filters, envelope stage and level, fenv and the noise
 * generator. A renderer clears v.active once its level falls below kSilent. Control-rate updates
 * run every kControl frames, counted from the start of each block.
 */
#include "instruments.h"

#include <algorithm>
#include <cmath>

namespace music {

const SineTable kSine;

namespace {

// Control values (filter coefficients, pitch) are refreshed this often.
constexpr int kControl = 16;
// A voice that has fallen 70 dB below full scale is over.
constexpr float kSilent = 3e-4f;
// Falls by 1/e in 1.5 ms.
const float kChokeFactor = DecayFactor(0.0015f);

// The ADSR used by the pitched instruments and the noise sweep.
struct Adsr {
    float attackStep, decayFactor, sustain, releaseFactor;
    // An attack of 0.01 s gives a step of 1/441 per frame; an attack of zero or less reaches full
    // level in one frame.
    explicit Adsr(const Params& p)
        : attackStep(p.attack > 0 ? 1.0f / (p.attack * kRate) : 1.0f),
          decayFactor(DecayFactor(p.decay / 4.0f)),  // within -35 dB of sustain after `decay`
          sustain(p.sustain),
          releaseFactor(DecayFactor(p.release / 7.0f)) {}  // -60 dB after `release`

    // Stage 0 rises linearly, stage 1 glides toward sustain, and stage 2 releases from whatever
    // level it has reached. The gate is checked before the level moves, so a note shorter than its
    // attack goes straight to release from a partial level.
    float Tick(Voice& v) const {
        if (v.stage == 0) {
            if (v.age >= v.gateFrames) v.stage = 2;
            v.level += attackStep;
            // If the gate closed in this same frame, the voice stays in release instead of
            // entering decay.
            if (v.level >= 1.0f) v.level = 1.0f, v.stage = v.stage == 0 ? 1 : 2;
        } else if (v.stage == 1) {
            if (v.age >= v.gateFrames) v.stage = 2;
            v.level = sustain + (v.level - sustain) * decayFactor;
        } else {
            v.level *= releaseFactor;
            if (v.level < kSilent) v.active = false;
        }
        return v.level;
    }
};

// One-shot decay for drums: linear rise over `attack`, then exponential;
// a choked hit fades out within a few milliseconds.
struct Hit {
    float attackStep, factor;
    Hit(float attack, float decay)
        : attackStep(attack > 0 ? 1.0f / (attack * kRate) : 1.0f), factor(DecayFactor(decay)) {}
    // Drum hits ignore the gate: they end only by their own decay or when choked.
    float Tick(Voice& v) const {
        if (v.choked) {
            v.level *= kChokeFactor;
            if (v.level < kSilent) v.active = false;
        } else if (v.stage == 0) {
            v.level += attackStep;
            if (v.level >= 1.0f) v.level = 1.0f, v.stage = 1;
        } else {
            v.level *= factor;
            if (v.level < kSilent) v.active = false;
        }
        return v.level;
    }
};

float Freq(const Voice& v, float fallback) {
    return v.freq > 0 ? v.freq : fallback;
}

// Oscillators step at most this far per sample (below Nyquist), so that
// their phase wraps with one subtraction whatever the score asks.
inline float Step(float hz) {
    // The cap is 0.45 cycles per frame, about 19.8 kHz. A phase below 1 plus at most 0.45 stays
    // below 2, so one subtraction wraps it.
    return std::min(hz * kInvRate, 0.45f);
}

// Normalised bandpass (unity gain at its centre).
float BandPass(Svf& f, float x) {
    // This filter's band output peaks at 1/k, so multiplying by k brings the centre to unity.
    return f.Band(x) * f.k;
}

void RenderKick(Voice& v, const Params& p, float* l, float* r, int n) {
    Hit amp(0.0005f, p.decay);
    float pitchFactor = DecayFactor(p.fdecay);
    float clickFactor = DecayFactor(0.004f);
    // The pitch starts at pitch2, because fenv is 1 at note start, and glides toward the note or
    // base pitch as fenv decays.
    float base = Freq(v, p.pitch);
    // Scaling by 1/SoftClip(drive) maps a full-scale sine back to 1: for drive 2, SoftClip gives
    // 62/63, so norm is about 1.016.
    float norm = 1.0f / SoftClip(p.drive);
    for (int i = 0; i < n && v.active; ++i) {
        float f = base + (p.pitch2 - base) * v.fenv;
        v.fenv *= pitchFactor;
        v.phase[0] += Step(f);
        if (v.phase[0] >= 1.0f) v.phase[0] -= 1.0f;
        // A short hold keeps the punch before the body decays.
        float a;
        // For the first kRate / 50 = 882 frames (20 ms), the level is held at 1 and the stage is
        // set to decay, so Hit's attack never runs. A choked kick skips the hold.
        if (v.age < kRate / 50 && !v.choked) {
            v.stage = 1;
            a = v.level = 1.0f;
        } else {
            a = amp.Tick(v);
        }
        // phase[1] is the click's level here: StartVoice sets it to 1, and it falls by 1/e in 4
        // ms.
        float click = v.noise.Next() * v.phase[1];
        v.phase[1] *= clickFactor;
        float x = kSine(v.phase[0]) * a + 0.25f * click;
        float y = SoftClip(p.drive * x) * norm * v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

void RenderSnare(Voice& v, const Params& p, float* l, float* r, int n) {
    Hit noiseAmp(0.0005f, p.decay);
    float bodyFactor = DecayFactor(0.055f);
    float base = Freq(v, p.pitch);
    for (int i = 0; i < n && v.active; ++i) {
        if (i % kControl == 0) {
            v.filter[0].Set(1400.0f, 0.1f);
            v.filter[1].Set(p.cutoff, 0.1f);
        }
        // The body starts 35 percent sharp and settles fast, since the bend follows fenv cubed.
        float bend = 1.0f + 0.35f * v.fenv * v.fenv * v.fenv;
        v.phase[0] += Step(base * bend);
        v.phase[1] += Step(base * 1.62f * bend);
        if (v.phase[0] >= 1.0f) v.phase[0] -= 1.0f;
        if (v.phase[1] >= 1.0f) v.phase[1] -= 1.0f;
        // Two sines at a 1.62 ratio fade with fenv over about 55 ms, independently of the noise
        // envelope that decides when the voice ends.
        float body = (0.7f * kSine(v.phase[0]) + 0.35f * kSine(v.phase[1])) * v.fenv;
        v.fenv *= bodyFactor;
        float a = noiseAmp.Tick(v);
        float hiss = v.filter[1].Low(v.filter[0].High(v.noise.Next())) * a;
        float y = (0.55f * body + 0.9f * hiss) * v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

void RenderClap(Voice& v, const Params& p, float* l, float* r, int n) {
    // Three bursts of 11 ms (485.1 frames) each restart a 4 ms decay. At age 600 the second burst
    // is 114.9 frames old, so a = exp(-114.9 / 176.4), about 0.52.
    float burst = 0.011f * kRate;
    float burstFactor = DecayFactor(0.004f);
    float tailFactor = DecayFactor(p.decay);
    for (int i = 0; i < n; ++i) {
        if (i % kControl == 0) v.filter[0].Set(p.cutoff, p.resonance);
        float t = static_cast<float>(v.age);
        float a;
        if (t < 3.0f * burst) {
            float local = t - burst * std::floor(t / burst);
            a = std::pow(burstFactor, local);
            v.level = 1.0f;
        } else {
            // The tail starts from the level of 1 that the bursts hold, and the voice ends as soon
            // as it drops below kSilent.
            v.level *= tailFactor;
            a = v.level;
            if (a < kSilent) {
                v.active = false;
                break;
            }
        }
        float y = BandPass(v.filter[0], v.noise.Next()) * a * 1.6f * v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

// Six detuned squares: the metal of hats and cymbals.
float Metal(Voice& v, float scale) {
    static constexpr float kRatios[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
    float sum = 0;
    for (int k = 0; k < 6; ++k) {
        v.phase[k] += Step(kRatios[k] * scale);
        if (v.phase[k] >= 1.0f) v.phase[k] -= 1.0f;
        sum += v.phase[k] < 0.5f ? 1.0f : -1.0f;
    }
    return sum * (1.0f / 6.0f);
}

void RenderHat(Voice& v, const Params& p, float* l, float* r, int n) {
    Hit amp(0.0003f, p.decay);
    // The note pitch scales the ratios: 50 Hz plays them as written, with the top partial at 800
    // Hz, while 400 Hz moves that partial to 6400 Hz.
    float scale = Freq(v, p.pitch) / 50.0f;
    for (int i = 0; i < n && v.active; ++i) {
        if (i % kControl == 0) {
            v.filter[0].Set(p.cutoff, 0.2f);
            v.filter[1].Set(p.cutoff * 1.1f, 0.2f);
        }
        float x = 0.55f * Metal(v, scale) + 0.45f * v.noise.Next();
        // Two highpasses, the second at 1.1 times the cutoff, give a steeper low cut.
        float y = v.filter[1].High(v.filter[0].High(x)) * amp.Tick(v) * 1.4f * v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

void RenderCrash(Voice& v, const Params& p, float* l, float* r, int n) {
    Hit amp(0.001f, p.decay);
    float shineFactor = DecayFactor(p.decay * 0.25f);
    for (int i = 0; i < n && v.active; ++i) {
        if (i % kControl == 0) {
            v.filter[0].Set(p.cutoff, 0.1f);
            // The lowpass closes from 16 kHz toward 4 kHz as fenv falls, four times faster than
            // the amplitude.
            v.filter[1].Set(4000.0f + 12000.0f * v.fenv, 0.0f);
        }
        float x = 0.4f * Metal(v, 2.3f) + 0.6f * v.noise.Next();
        float y = v.filter[1].Low(v.filter[0].High(x)) * amp.Tick(v) * v.velocity;
        v.fenv *= shineFactor;
        // A little width from the noise itself.
        float side = 0.3f * y * v.noise.Next();
        l[i] += y + side;
        r[i] += y - side;
        ++v.age;
    }
}

void RenderShaker(Voice& v, const Params& p, float* l, float* r, int n) {
    Hit amp(p.attack, p.decay);
    for (int i = 0; i < n && v.active; ++i) {
        if (i % kControl == 0) {
            v.filter[0].Set(p.cutoff, 0.2f);
            v.filter[1].Set(13000.0f, 0.0f);
        }
        // Noise sits between a highpass at cutoff and a fixed 13 kHz lowpass; unlike the other
        // drums, the attack comes from the parameters.
        float y = v.filter[1].Low(v.filter[0].High(v.noise.Next())) * amp.Tick(v) * v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

void RenderRim(Voice& v, const Params& p, float* l, float* r, int n) {
    Hit amp(0.0002f, p.decay);
    float f = Freq(v, p.pitch);
    float clickFactor = DecayFactor(0.0015f);
    for (int i = 0; i < n && v.active; ++i) {
        v.phase[0] += Step(f);
        v.phase[1] += Step(f * 1.47f);
        if (v.phase[0] >= 1.0f) v.phase[0] -= 1.0f;
        if (v.phase[1] >= 1.0f) v.phase[1] -= 1.0f;
        // fenv is a 1.5 ms click level here, while the two sines at a 1.47 ratio follow the Hit
        // envelope.
        float click = v.noise.Next() * v.fenv;
        v.fenv *= clickFactor;
        float y =
            ((0.6f * kSine(v.phase[0]) + 0.4f * kSine(v.phase[1])) * amp.Tick(v) + 0.3f * click) *
            v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

void RenderTom(Voice& v, const Params& p, float* l, float* r, int n) {
    Hit amp(0.0005f, p.decay);
    float base = Freq(v, p.pitch);
    // The glide is a ratio taken from the parameters and applied to the note's base. Pitch 100 and
    // pitch2 150 give a bend of 0.5, so a hit starts at 1.5 times base and falls toward it.
    float bend = p.pitch2 / p.pitch - 1.0f;
    float pitchFactor = DecayFactor(p.fdecay);
    for (int i = 0; i < n && v.active; ++i) {
        v.phase[0] += Step(base * (1.0f + bend * v.fenv));
        if (v.phase[0] >= 1.0f) v.phase[0] -= 1.0f;
        v.fenv *= pitchFactor;
        float y = (kSine(v.phase[0]) + 0.08f * v.noise.Next() * v.fenv) * amp.Tick(v) * v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

// Filtered noise whose band moves from cutoff to cutoff2 over the note.
void RenderNoise(Voice& v, const Params& p, float* l, float* r, int n) {
    Adsr env(p);
    float to = p.cutoff2 > 0 ? p.cutoff2 : p.cutoff;
    // The sweep is exponential in frequency and spans the gate; a cutoff2 of zero or less keeps
    // the band fixed. With 500 and 4000 Hz, the band sits at 500 * sqrt(8), about 1414 Hz, halfway
    // through the gate. It then stays at cutoff2 through the release.
    float span = std::log(to / p.cutoff);
    for (int i = 0; i < n && v.active; ++i) {
        if (i % kControl == 0) {
            float progress =
                std::min(1.0f, static_cast<float>(v.age) / static_cast<float>(v.gateFrames));
            float hz = p.cutoff * std::exp(span * progress);
            v.filter[0].Set(hz, p.resonance);
            v.filter[1].Set(hz, p.resonance);
        }
        float a = env.Tick(v) * v.velocity;
        // Each side filters its own noise draw, so the channels are uncorrelated.
        float yl = BandPass(v.filter[0], v.noise.Next()) * a;
        float yr = BandPass(v.filter[1], v.noise.Next()) * a;
        l[i] += yl;
        r[i] += yr;
        ++v.age;
    }
}

float Cents(float cents) {
    // Converts cents to a frequency ratio: a detune of 10 splits into ±5 cents, a ratio of about
    // 1.0029 upward.
    return std::exp2(cents / 1200.0f);
}

void RenderBass(Voice& v, const Params& p, float* l, float* r, int n) {
    Adsr env(p);
    float fFactor = DecayFactor(p.fdecay);
    float dt = v.freq * kInvRate;
    float up = Cents(p.detune * 0.5f), down = Cents(-p.detune * 0.5f);
    float norm = 1.0f / SoftClip(p.drive);
    for (int i = 0; i < n && v.active; ++i) {
        if (i % kControl == 0) {
            // The envelope amount is scaled by velocity, so harder notes open the filter further;
            // only the first of the two cascaded lowpasses resonates.
            float hz = p.cutoff + p.envmod * v.fenv * v.velocity;
            v.filter[0].Set(hz, p.resonance);
            v.filter[1].Set(hz, 0.0f);
        }
        v.fenv *= fFactor;
        float osc = 0.5f * (Saw(v.phase[0], dt * up) + Saw(v.phase[1], dt * down));
        v.phase[2] += dt * 0.5f;
        if (v.phase[2] >= 1.0f) v.phase[2] -= 1.0f;
        float sub = p.sub * kSine(v.phase[2]);
        float x = v.filter[1].Low(v.filter[0].Low(osc)) + sub;
        float y = SoftClip(p.drive * x) * norm * env.Tick(v) * v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

// Unison saws spread across the stereo field, one lowpass per side.
void RenderPad(Voice& v, const Params& p, float* l, float* r, int n) {
    Adsr env(p);
    // count is p.voices truncated and must be at most 9, the size of these arrays.
    int count = static_cast<int>(p.voices);
    float dts[9], gl[9], gr[9];
    float norm = 1.0f / std::sqrt(static_cast<float>(count));
    for (int k = 0; k < count; ++k) {
        // Spreads run evenly from -1 to 1, and the pan sign flips with index parity. Five voices
        // get spreads -1, -0.5, 0, 0.5, 1 and pans 1, -0.5, 0, 0.5, -1 times width.
        float spread = count == 1 ? 0.0f : 2.0f * k / (count - 1) - 1.0f;
        dts[k] = v.freq * Cents(p.detune * spread) * kInvRate;
        float pan = p.width * ((k % 2) ? spread : -spread);
        PanGains(pan, gl[k], gr[k]);
        gl[k] *= norm;
        gr[k] *= norm;
    }
    for (int i = 0; i < n && v.active; ++i) {
        float a = env.Tick(v);
        if (i % kControl == 0) {
            // The filter opens a little with the swell.
            float hz = p.cutoff * (0.55f + 0.45f * a) + p.envmod * v.fenv;
            v.filter[0].Set(hz, p.resonance);
            v.filter[1].Set(hz, p.resonance);
            // fenv falls once per control block by the 16th power of the per-frame factor, the
            // same decay that per-frame multiplication would give.
            v.fenv *= std::pow(DecayFactor(p.fdecay), static_cast<float>(kControl));
        }
        float sl = 0, sr = 0;
        for (int k = 0; k < count; ++k) {
            float s = Saw(v.phase[k], dts[k]);
            sl += s * gl[k];
            sr += s * gr[k];
        }
        float g = a * v.velocity;
        l[i] += v.filter[0].Low(sl) * g;
        r[i] += v.filter[1].Low(sr) * g;
        ++v.age;
    }
}

void RenderLead(Voice& v, const Params& p, float* l, float* r, int n, bool pluck) {
    Adsr env(p);
    float fFactor = DecayFactor(p.fdecay);
    float up = Cents(p.detune * 0.5f), down = Cents(-p.detune * 0.5f);
    float dt = v.freq * kInvRate;
    for (int i = 0; i < n && v.active; ++i) {
        if (i % kControl == 0) {
            float hz = p.cutoff + p.envmod * v.fenv * v.velocity;
            v.filter[0].Set(hz, p.resonance);
            v.filter[1].Set(hz, 0.0f);
            // Vibrato eases in after the attack.
            float t = static_cast<float>(v.age) * kInvRate;
            // Vibrato depth ramps from 0 at 0.25 s to full at 0.65 s; p.vibrato is in semitones,
            // since the exponent divides by 12.
            float depth = std::clamp((t - 0.25f) / 0.4f, 0.0f, 1.0f) * p.vibrato;
            // A 5.3 Hz LFO kept in phase[8] advances a whole control block at once. dt is only
            // recomputed here, so the pitch moves in 16-frame steps.
            v.phase[8] += 5.3f * kControl * kInvRate;
            if (v.phase[8] >= 1.0f) v.phase[8] -= 1.0f;
            dt = v.freq * std::exp2(depth * kSine(v.phase[8]) / 12.0f) * kInvRate;
        }
        v.fenv *= fFactor;
        float osc;
        // Pluck mixes a saw and a square; otherwise two detuned saws play with a square an octave
        // down on phase[2].
        if (pluck)
            osc = 0.6f * Saw(v.phase[0], dt * up) + 0.4f * Square(v.phase[1], dt * down);
        else
            osc = 0.4f * Saw(v.phase[0], dt * up) + 0.4f * Saw(v.phase[1], dt * down) +
                  0.25f * Square(v.phase[2], dt * 0.5f);
        float y = v.filter[1].Low(v.filter[0].Low(osc)) * env.Tick(v) * v.velocity;
        l[i] += y;
        r[i] += y;
        ++v.age;
    }
}

// Two-operator FM with a fading index, and a slightly detuned twin.
void RenderBell(Voice& v, const Params& p, float* l, float* r, int n) {
    Adsr env(p);
    float indexFactor = DecayFactor(p.fdecay);
    float dc = Step(v.freq), dm = Step(v.freq * p.ratio);
    float twin = Cents(4.0f);
    constexpr float kToCycles = 1.0f / (2.0f * kPi);
    for (int i = 0; i < n && v.active; ++i) {
        // The index is given in radians and converted to cycles for kSine; it falls from full to
        // 15 percent as fenv decays.
        float index = p.index * (0.15f + 0.85f * v.fenv) * kToCycles;
        v.fenv *= indexFactor;
        v.phase[0] += dc;
        v.phase[1] += dm;
        v.phase[2] += dc * twin;
        v.phase[3] += dm * twin;
        for (int k = 0; k < 4; ++k)
            if (v.phase[k] >= 1.0f) v.phase[k] -= 1.0f;
        float a = env.Tick(v) * v.velocity;
        // kSine wraps any phase with floor, so the modulated argument may leave the range 0 to 1.
        float one = kSine(v.phase[0] + index * kSine(v.phase[1]));
        float two = kSine(v.phase[2] + index * kSine(v.phase[3]));
        // The twin, 4 cents sharp, weighs 70/30 toward the right, and the main pair toward the
        // left.
        l[i] += (0.7f * one + 0.3f * two) * a;
        r[i] += (0.3f * one + 0.7f * two) * a;
        ++v.age;
    }
}

}  // namespace

void StartVoice(Voice& v, const Instrument& inst, const NoteEvent& e) {
    v = Voice{};
    v.active = true;
    // The gate is at least one frame, so a zero-length note still attacks and then releases.
    v.gateFrames = std::max<int64_t>(1, e.end - e.start);
    // Events without a MIDI note leave freq at 0, which Freq replaces with the instrument's pitch.
    v.freq = e.midi >= 0 ? MidiToHz(e.midi) : 0.0f;
    v.velocity = e.velocity;
    v.noise.Seed(e.seed);
    v.fenv = 1.0f;
    // Free-running oscillators start at a seeded phase, so that unison
    // voices do not all begin in step.
    for (float& ph : v.phase) ph = 0.5f + 0.5f * v.noise.Next();
    // These kinds restart from phase 0, so each of their notes begins identically; Bass then
    // offsets its second saw to 0.37.
    if (inst.kind == Kind::Kick || inst.kind == Kind::Tom || inst.kind == Kind::Rim ||
        inst.kind == Kind::Snare || inst.kind == Kind::Bell || inst.kind == Kind::Bass)
        for (float& ph : v.phase) ph = 0.0f;
    if (inst.kind == Kind::Kick) v.phase[1] = 1.0f;  // the click's level
    if (inst.kind == Kind::Bass) v.phase[1] = 0.37f;
}

void RenderVoice(Voice& v, const Instrument& inst, float* left, float* right, int frames) {
    const Params& p = inst.params;
    // Lead and Pluck share one renderer; a kind not listed here renders nothing.
    switch (inst.kind) {
        case Kind::Kick:
            return RenderKick(v, p, left, right, frames);
        case Kind::Snare:
            return RenderSnare(v, p, left, right, frames);
        case Kind::Clap:
            return RenderClap(v, p, left, right, frames);
        case Kind::Hat:
            return RenderHat(v, p, left, right, frames);
        case Kind::Shaker:
            return RenderShaker(v, p, left, right, frames);
        case Kind::Rim:
            return RenderRim(v, p, left, right, frames);
        case Kind::Tom:
            return RenderTom(v, p, left, right, frames);
        case Kind::Crash:
            return RenderCrash(v, p, left, right, frames);
        case Kind::Noise:
            return RenderNoise(v, p, left, right, frames);
        case Kind::Bass:
            return RenderBass(v, p, left, right, frames);
        case Kind::Pad:
            return RenderPad(v, p, left, right, frames);
        case Kind::Lead:
            return RenderLead(v, p, left, right, frames, false);
        case Kind::Pluck:
            return RenderLead(v, p, left, right, frames, true);
        case Kind::Bell:
            return RenderBell(v, p, left, right, frames);
    }
}

}  // namespace music
