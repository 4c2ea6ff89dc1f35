// The instruments: one voice per sounding note, rendered block by block.
#pragma once

#include <cstdint>

#include "dsp.h"
#include "score.h"

namespace music {

struct Voice {
    bool active = false;
    int64_t age = 0;  // frames since the note began
    int64_t gateFrames = 0;
    float freq = 0;  // Hz, or 0 for a drum's own tuning
    float velocity = 0;
    // Amplitude envelope: 0 attack, 1 decay/sustain, 2 release.
    int stage = 0;
    float level = 0;
    bool choked = false;  // cut short by the next hit of a one-voice drum
    float fenv = 1;       // filter / pitch envelope, falls from 1
    float phase[9] = {};
    Svf filter[4];  // two stages, left and right
    Noise noise;
};

// Kicks and hats play one voice at a time, as drum machines do: a new hit
// chokes the one before, which also keeps the voice count low.
inline bool Chokes(Kind kind) {
    return kind == Kind::Kick || kind == Kind::Hat;
}

// Sets up a voice for a note of the instrument.
void StartVoice(Voice& v, const Instrument& inst, const NoteEvent& e);

// Adds `frames` frames of the voice to left/right and ages it; the voice
// turns inactive once it has faded out.
void RenderVoice(Voice& v, const Instrument& inst, float* left, float* right, int frames);

}  // namespace music
