// The score: a readable text file of tempo, effects, instruments, patterns
// and an arrangement of sections, parsed into a Song; and the Song turned
// into timed note events for the synthesizer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace music {

enum class Kind {
    Kick,
    Snare,
    Clap,
    Hat,
    Shaker,
    Rim,
    Tom,
    Crash,
    Noise,
    Bass,
    Pad,
    Lead,
    Pluck,
    Bell
};

enum class Arp { None, Up, Down, UpDown };

// Drums ring at their own pitch; a note on one retunes it.
inline bool IsDrum(Kind k) {
    return k <= Kind::Noise;
}

// Every setting an instrument line may give; each kind reads the ones it
// uses and starts from its own defaults (see instruments.cpp).
struct Params {
    float gain = 0;    // dB
    float pan = 0;     // -1 left .. 1 right
    float reverb = 0;  // send amounts, 0..1
    float delay = 0;
    float chorus = 0;
    float duck = 0;  // depth of the ducking under the kick, 0..1
    float attack = 0.005f, decay = 0.2f, sustain = 0.7f, release = 0.1f;  // seconds, level
    float cutoff = 2000, resonance = 0.2f, envmod = 0, fdecay = 0.2f;     // Hz, 0..1, Hz, s
    float cutoff2 = 0;                                                    // sweep end (noise)
    float pitch = 50;                                                     // Hz: drum tuning
    float pitch2 = 150;                // Hz: kick and tom start of the pitch drop
    float detune = 10;                 // cents between unison oscillators
    float voices = 3;                  // unison oscillators (pad)
    float width = 0.6f;                // stereo spread of the unison, 0..1
    float vibrato = 0;                 // semitones
    float ratio = 3.5f, index = 2.0f;  // FM (bell)
    float sub = 0;                     // sub oscillator level (bass)
    float drive = 1;                   // saturation before the output
    float note = 60;                   // midi note of a hit ('x') on a pitched instrument
    float center = 62;                 // chords are voiced within [center-6, center+6)
    float root = 0;                    // 1: chords add their root an octave below the voicing
    float rate = 1;                    // arpeggio: steps per note
    float octaves = 1;                 // arpeggio: octaves climbed
    float gate = 0.8f;                 // arpeggio: length of a note, in its steps
    float humanize = 0;                // random velocity spread, 0..1
    float lowcut = 20;                 // Hz: the track's own high-pass (20: none)
    Arp arp = Arp::None;
};

struct Instrument {
    std::string name;
    Kind kind = Kind::Kick;
    Params params;
};

// One step item of a pattern: a hit, a note, or a chord.
struct PatternItem {
    int step = 0;
    int length = 1;  // steps
    float velocity = 0.75f;
    enum Type { Hit, Note, Chord } type = Hit;
    int midi = 0;                // Note
    int rootClass = 0;           // Chord: pitch class of the root
    std::vector<int> intervals;  // Chord: semitones above the root
};

struct Pattern {
    std::string name;
    int instrument = 0;
    int steps = 0;  // a whole number of bars
    std::vector<PatternItem> items;
};

enum class SweepParam { Level, Lowpass, Highpass };

struct Play {
    int pattern = 0;
    int firstBar = 0, lastBar = 0;  // within the section, 0-based, inclusive
    int transpose = 0;
    int instrument = -1;  // plays the pattern on another instrument; -1: its own
};

struct Sweep {
    int target = -1;  // instrument, or -1 for the master
    SweepParam param = SweepParam::Level;
    float from = 0, to = 0;
    int firstBar = 0, lastBar = 0;
};

struct Section {
    std::string name;
    int bars = 0;
    int firstBar = 0;  // in the song, 0-based
    std::vector<Play> plays;
    std::vector<Sweep> sweeps;
};

struct ReverbSettings {
    float size = 0.84f, damp = 0.3f, predelay = 0.02f, lowcut = 250, gain = 0;
};
struct DelaySettings {
    float steps = 3, feedback = 0.35f, tone = 4000, lowcut = 300, gain = 0;
};
struct ChorusSettings {
    float rate = 0.5f, depth = 3, base = 12, gain = 0;
};

struct Song {
    float tempo = 120;
    float swing = 0;  // delay of the odd sixteenths, in steps
    uint32_t seed = 1;
    float masterGain = 0;   // dB
    float ceiling = -1.5f;  // dBFS, true peak
    float tail = 4;         // seconds after the last bar
    ReverbSettings reverb;
    DelaySettings delay;
    ChorusSettings chorus;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<Section> sections;

    int totalBars() const;
    double framesPerStep() const;
    // The frame where a step begins (no swing).
    int64_t StepFrame(double step) const;
    int64_t BarFrame(int bar) const { return StepFrame(bar * 16.0); }
    int64_t totalFrames() const;
    // Rows (1/20 s) per beat: a whole number for a valid tempo.
    double rowsPerBeat() const { return 1200.0 / tempo; }
};

// Parses score text. On failure returns false and fills `errors` with
// "name:line: message" lines; the song is then not to be used.
bool ParseScore(const std::string& text, const std::string& name, Song& song,
                std::vector<std::string>& errors);
bool LoadScore(const std::string& path, Song& song, std::vector<std::string>& errors);
bool ReadText(const std::string& path, std::string& text);

// A hash of what the score says: comments, blank lines and spacing do not
// change it. The rendered file carries it, so a stale file shows.
std::string ScoreFingerprint(const std::string& text);

// A note for the synthesizer, in frames of the whole song.
struct NoteEvent {
    int64_t start = 0;
    int64_t end = 0;  // the gate closes: the release begins
    int instrument = 0;
    float midi = 60;  // -1: the drum's own pitch
    float velocity = 0.75f;
    uint32_t seed = 0;
};

// Every note of the song, sorted by start (ties in score order), each with
// a seed that depends only on the song's seed and the note's place.
std::vector<NoteEvent> SequenceSong(const Song& song);

}  // namespace music
