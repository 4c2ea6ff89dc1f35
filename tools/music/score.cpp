/*
 * Turns score text into a Song and the Song into a time-ordered list of note events. A Parser
 * reads the text line by line and reports each problem as "name:line: message" instead of stopping
 * at the first one. It keeps three pieces of state between lines: the open block (none, pattern or
 * section), the pattern being built, and the line counter. Pattern tokens add to the pattern being
 * built until the next top-level statement calls FinishPattern. After the last line, Run gives
 * each section its firstBar. SequenceSong depends on those offsets and on the instrument and
 * pattern indices the parser stored. ScoreFingerprint hashes the same words the parser reads.
 */
#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "dsp.h"

namespace music {

// Adds up the bar counts of all sections; a song with no sections has zero bars.
int Song::totalBars() const {
    int bars = 0;
    for (const Section& s : sections) bars += s.bars;
    return bars;
}

// A step is a sixteenth note: a beat lasts 60/tempo seconds and holds four steps. At 120 BPM a
// step is 0.125 s, which is kRate/8 frames.
double Song::framesPerStep() const {
    return kRate * 60.0 / tempo / 4.0;
}

// Each step position is rounded to the nearest frame on its own, so fractional steps (swing,
// arpeggio gates) snap to whole frames and rounding errors never add up over a long song.
int64_t Song::StepFrame(double step) const {
    return std::llround(step * framesPerStep());
}

// The song's length is the end of its last bar plus `tail` seconds left for notes and effects to
// ring out.
int64_t Song::totalFrames() const {
    return BarFrame(totalBars()) + static_cast<int64_t>(std::lround(tail * kRate));
}

namespace {

struct KindName {
    const char* name;
    Kind kind;
};
// Maps the kind word in an instrument line to its Kind; InstrumentLine searches it in order.
constexpr KindName kKinds[] = {
    {"kick", Kind::Kick},     {"snare", Kind::Snare}, {"clap", Kind::Clap}, {"hat", Kind::Hat},
    {"shaker", Kind::Shaker}, {"rim", Kind::Rim},     {"tom", Kind::Tom},   {"crash", Kind::Crash},
    {"noise", Kind::Noise},   {"bass", Kind::Bass},   {"pad", Kind::Pad},   {"lead", Kind::Lead},
    {"pluck", Kind::Pluck},   {"bell", Kind::Bell},
};

// Chord qualities: semitones above the root.
struct Quality {
    const char* suffix;
    std::vector<int> intervals;
};
// Built once, on the first call. The empty suffix matches a bare root letter, so "C" is a major
// triad. Intervals of 12 or more are ninths, and VoiceChord keeps those above the centre.
const std::vector<Quality>& Qualities() {
    static const std::vector<Quality> q = {
        {"", {0, 4, 7}},
        {"m", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},
        {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},
        {"add9", {0, 4, 7, 14}},
        {"madd9", {0, 3, 7, 14}},
        {"m9", {0, 3, 7, 10, 14}},
        {"maj9", {0, 4, 7, 11, 14}},
        {"dim", {0, 3, 6}},
        {"5", {0, 7}},
    };
    return q;
}

// Semitones above C for the lowercase natural letters; any other character gives -1. Callers check
// that the letter lies in a to g before they call this.
int PitchClass(char letter) {
    switch (letter) {
        case 'c':
            return 0;
        case 'd':
            return 2;
        case 'e':
            return 4;
        case 'f':
            return 5;
        case 'g':
            return 7;
        case 'a':
            return 9;
        case 'b':
            return 11;
    }
    return -1;
}

// The whole word must be consumed, so "1x" fails. Infinities and NaN are rejected. The value is
// narrowed to float, which every setting field uses.
bool ParseNumber(const std::string& text, float& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    value = static_cast<float>(v);
    return true;
}

// Integers go through the float parser, so "3.0" and "1e2" are accepted as whole numbers. The
// bound of 1e6 keeps the cast within int range.
bool ParseInt(const std::string& text, int& value) {
    float v = 0;
    if (!ParseNumber(text, v) || v != std::floor(v) || std::fabs(v) > 1e6f) return false;
    value = static_cast<int>(v);
    return true;
}

// Defaults per kind, so that a bare "instrument kick kick" already sounds.
Params DefaultParams(Kind kind) {
    // Fields not named in a case keep the values Params is constructed with.
    Params p;
    switch (kind) {
        case Kind::Kick:
            p.pitch = 48, p.pitch2 = 170, p.decay = 0.32f, p.fdecay = 0.035f, p.drive = 1.6f;
            break;
        case Kind::Snare:
            p.pitch = 185, p.decay = 0.16f, p.cutoff = 5000;
            break;
        case Kind::Clap:
            p.cutoff = 1200, p.decay = 0.14f, p.resonance = 0.3f;
            break;
        case Kind::Hat:
            p.cutoff = 7500, p.decay = 0.045f;
            break;
        case Kind::Shaker:
            p.cutoff = 6500, p.decay = 0.06f, p.attack = 0.01f;
            break;
        case Kind::Rim:
            p.pitch = 1700, p.decay = 0.03f;
            break;
        case Kind::Tom:
            p.pitch = 110, p.pitch2 = 170, p.decay = 0.3f, p.fdecay = 0.06f;
            break;
        case Kind::Crash:
            p.cutoff = 4000, p.decay = 1.6f;
            break;
        case Kind::Noise:
            p.cutoff = 300, p.cutoff2 = 8000, p.resonance = 0.5f, p.release = 0.3f;
            break;
        case Kind::Bass:
            p.attack = 0.003f, p.decay = 0.25f, p.sustain = 0.6f, p.release = 0.06f;
            p.cutoff = 280, p.envmod = 900, p.fdecay = 0.18f, p.resonance = 0.25f, p.sub = 0.6f;
            p.detune = 8, p.note = 45;
            break;
        case Kind::Pad:
            p.attack = 0.8f, p.decay = 1.0f, p.sustain = 0.85f, p.release = 1.6f;
            p.cutoff = 1800, p.voices = 5, p.detune = 16, p.width = 0.8f;
            break;
        case Kind::Lead:
            p.attack = 0.008f, p.decay = 0.35f, p.sustain = 0.7f, p.release = 0.25f;
            p.cutoff = 2200, p.envmod = 2500, p.fdecay = 0.3f, p.detune = 9, p.vibrato = 0.2f,
            p.note = 72;
            break;
        case Kind::Pluck:
            p.attack = 0.002f, p.decay = 0.25f, p.sustain = 0.0f, p.release = 0.12f;
            p.cutoff = 600, p.envmod = 3500, p.fdecay = 0.12f, p.detune = 6;
            break;
        case Kind::Bell:
            p.attack = 0.002f, p.decay = 2.0f, p.release = 1.2f, p.ratio = 3.5f, p.index = 2.2f,
            p.fdecay = 0.5f;
            p.note = 84;
            break;
    }
    return p;
}

class Parser {
public:
    Parser(const std::string& name, Song& song, std::vector<std::string>& errors)
        : name_(name), song_(song), errors_(errors) {}

    // Empty or comment-only lines are skipped before the header check, so the header is the first
    // line with words on it. A wrong header ends the parse immediately. Every later line goes to
    // Statement.
    void Run(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        bool sawHeader = false;
        while (std::getline(in, line)) {
            ++lineNo_;
            // Text after '#' is dropped before the line is split into words, so a '#' inside a
            // word cuts that word short.
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::vector<std::string> words;
            std::istringstream ws(line);
            for (std::string w; ws >> w;) words.push_back(w);
            if (words.empty()) continue;
            if (!sawHeader) {
                if (words.size() != 2 || words[0] != "interlude-score" || words[1] != "1") {
                    Error("the first line must be 'interlude-score 1'");
                    return;
                }
                sawHeader = true;
                continue;
            }
            Statement(words);
        }
        if (!sawHeader) Error("empty score: the first line must be 'interlude-score 1'");
        // A pattern still open at the end of the text is stored only through this call.
        FinishPattern();
        if (song_.sections.empty()) Error("the score has no section");
        // Sections lie end to end: sections of 4 and 8 bars get firstBar 0 and 4. This runs even
        // when errors have been reported.
        int bar = 0;
        for (Section& s : song_.sections) {
            s.firstBar = bar;
            bar += s.bars;
        }
    }

private:
    // Uses the current lineNo_, which FinishPattern briefly sets back to the pattern's header
    // line.
    void Error(const std::string& message) {
        errors_.push_back(name_ + ":" + std::to_string(lineNo_) + ": " + message);
    }

    // Global and effect keywords, and instrument, pattern and section lines, all close any open
    // pattern and block. play and sweep count only inside a section block. Inside a pattern block,
    // any other words are step tokens, so a stray "play" there is reported as a bad step. Error
    // returns void, so "return Error(...)" reports the problem and ends the statement.
    void Statement(const std::vector<std::string>& w) {
        const std::string& key = w[0];
        if (key == "tempo" || key == "swing" || key == "seed") {
            FinishPattern();
            block_ = Block::None;
            float v = 0;
            if (w.size() != 2 || !ParseNumber(w[1], v)) return Error(key + " takes one number");
            if (key == "tempo") {
                // Beats must fall on whole rows of 1/20 s.
                double rows = 1200.0 / v;
                // A beat lasts 60/v seconds, which is 1200/v twentieths of a second. At 100 BPM
                // that is 12 rows and is accepted; at 110 BPM it is 10.909 rows and is rejected.
                if (v < 40 || v > 240 || std::fabs(rows - std::round(rows)) > 1e-9)
                    return Error(
                        "tempo must be 40 to 240 BPM with a whole number of rows "
                        "(1/20 s) per beat, such as 100 or 120");
                song_.tempo = v;
            } else if (key == "swing") {
                if (v < 0 || v > 0.5f) return Error("swing must be 0 to 0.5 steps");
                song_.swing = v;
            } else {
                if (v < 0 || v > 4294967295.0f || v != std::floor(v))
                    return Error("seed must be a whole number 0 to 4294967295");
                song_.seed = static_cast<uint32_t>(v);
            }
            return;
        }
        // Effect and master lines take name=value words that are written straight into the Song
        // through a map of field pointers. After all of a line's words are written, every field of
        // that block is range-checked, including fields set on earlier lines.
        if (key == "master" || key == "reverb" || key == "delay" || key == "chorus") {
            FinishPattern();
            block_ = Block::None;
            std::map<std::string, float*> fields;
            if (key == "master")
                fields = {{"gain", &song_.masterGain},
                          {"ceiling", &song_.ceiling},
                          {"tail", &song_.tail}};
            else if (key == "reverb")
                fields = {{"size", &song_.reverb.size},
                          {"damp", &song_.reverb.damp},
                          {"predelay", &song_.reverb.predelay},
                          {"lowcut", &song_.reverb.lowcut},
                          {"gain", &song_.reverb.gain}};
            else if (key == "delay")
                fields = {{"steps", &song_.delay.steps},
                          {"feedback", &song_.delay.feedback},
                          {"tone", &song_.delay.tone},
                          {"lowcut", &song_.delay.lowcut},
                          {"gain", &song_.delay.gain}};
            else
                fields = {{"rate", &song_.chorus.rate},
                          {"depth", &song_.chorus.depth},
                          {"base", &song_.chorus.base},
                          {"gain", &song_.chorus.gain}};
            for (size_t i = 1; i < w.size(); ++i) {
                auto eq = w[i].find('=');
                float v = 0;
                // When a word has no '=', the iterator is set to end, so the || below stops before
                // substr(eq + 1) is evaluated.
                auto it = eq == std::string::npos ? fields.end() : fields.find(w[i].substr(0, eq));
                if (it == fields.end() || !ParseNumber(w[i].substr(eq + 1), v)) {
                    Error("'" + w[i] + "' is not a setting of " + key);
                    continue;
                }
                *it->second = v;
            }
            // Ranges that keep the effects stable and the output finite.
            auto check = [&](float v, float lo, float hi, const char* what) {
                // The test is written as a negation so that NaN also fails it.
                if (!(v >= lo && v <= hi)) {
                    char range[96];
                    std::snprintf(range, sizeof range, "%s %s must be %g to %g", key.c_str(), what,
                                  lo, hi);
                    Error(range);
                }
            };
            if (key == "master") {
                check(song_.masterGain, -40, 40, "gain");
                check(song_.ceiling, -20, 0, "ceiling");
                check(song_.tail, 0, 30, "tail");
            } else if (key == "reverb") {
                check(song_.reverb.size, 0, 0.98f, "size");
                check(song_.reverb.damp, 0, 1, "damp");
                check(song_.reverb.predelay, 0, 0.5f, "predelay");
                check(song_.reverb.lowcut, 20, 5000, "lowcut");
                check(song_.reverb.gain, -60, 12, "gain");
            } else if (key == "delay") {
                check(song_.delay.steps, 0.25f, 16, "steps");
                check(song_.delay.feedback, 0, 0.9f, "feedback");
                check(song_.delay.tone, 100, 20000, "tone");
                check(song_.delay.lowcut, 20, 5000, "lowcut");
                check(song_.delay.gain, -60, 12, "gain");
            } else {
                check(song_.chorus.rate, 0, 10, "rate");
                check(song_.chorus.depth, 0, 20, "depth");
                check(song_.chorus.base, 1, 40, "base");
                check(song_.chorus.gain, -60, 12, "gain");
                // The chorus delay swings to base ± depth milliseconds. Base 10 with depth 12
                // would reach -2 ms, so it is rejected here even though each value is in range on
                // its own.
                if (song_.chorus.base - song_.chorus.depth < 1 ||
                    song_.chorus.base + song_.chorus.depth > 40)
                    Error("chorus base and depth must keep the delay within 1 to 40 ms");
            }
            return;
        }
        if (key == "instrument") return InstrumentLine(w);
        if (key == "pattern") return PatternLine(w);
        if (key == "section") return SectionLine(w);
        if (block_ == Block::Section && (key == "play" || key == "sweep")) return SectionItem(w);
        if (block_ == Block::Pattern) {
            for (const std::string& token : w) PatternToken(token);
            return;
        }
        Error("unknown statement '" + key + "'");
    }

    // The returned position is the instrument's id in patterns, plays and sweeps. It is -1 when no
    // instrument has that name.
    int FindInstrument(const std::string& name) const {
        for (size_t i = 0; i < song_.instruments.size(); ++i)
            if (song_.instruments[i].name == name) return static_cast<int>(i);
        return -1;
    }

    // The line has the form "instrument <name> <kind> settings...". If the name is a duplicate or
    // the kind is unknown, nothing is added, so later lines that use that name report an unknown
    // instrument.
    void InstrumentLine(const std::vector<std::string>& w) {
        FinishPattern();
        block_ = Block::None;
        if (w.size() < 3) return Error("instrument <name> <kind> [setting=value ...]");
        if (FindInstrument(w[1]) >= 0) return Error("instrument '" + w[1] + "' is defined twice");
        Instrument inst;
        inst.name = w[1];
        bool found = false;
        for (const KindName& k : kKinds)
            if (w[2] == k.name) inst.kind = k.kind, found = true;
        if (!found) return Error("unknown instrument kind '" + w[2] + "'");
        // The kind's defaults go in first, so each setting overrides only the field it names.
        inst.params = DefaultParams(inst.kind);
        Params& p = inst.params;
        // The pointers aim into the local inst, which lives until it is copied into the song at
        // the end. voices, note, rate and octaves are stored as floats and cast to whole numbers
        // where they are used.
        const std::map<std::string, float*> fields = {
            {"gain", &p.gain},       {"pan", &p.pan},           {"reverb", &p.reverb},
            {"delay", &p.delay},     {"chorus", &p.chorus},     {"duck", &p.duck},
            {"attack", &p.attack},   {"decay", &p.decay},       {"sustain", &p.sustain},
            {"release", &p.release}, {"cutoff", &p.cutoff},     {"resonance", &p.resonance},
            {"envmod", &p.envmod},   {"fdecay", &p.fdecay},     {"cutoff2", &p.cutoff2},
            {"pitch", &p.pitch},     {"pitch2", &p.pitch2},     {"detune", &p.detune},
            {"voices", &p.voices},   {"width", &p.width},       {"vibrato", &p.vibrato},
            {"ratio", &p.ratio},     {"index", &p.index},       {"sub", &p.sub},
            {"drive", &p.drive},     {"note", &p.note},         {"center", &p.center},
            {"root", &p.root},       {"rate", &p.rate},         {"octaves", &p.octaves},
            {"gate", &p.gate},       {"humanize", &p.humanize}, {"lowcut", &p.lowcut},
        };
        for (size_t i = 3; i < w.size(); ++i) {
            auto eq = w[i].find('=');
            if (eq == std::string::npos) {
                Error("'" + w[i] + "' is not setting=value");
                continue;
            }
            std::string k = w[i].substr(0, eq), v = w[i].substr(eq + 1);
            // arp is the only setting whose value is a word, so it is handled before the numeric
            // map is consulted.
            if (k == "arp") {
                if (v == "up")
                    p.arp = Arp::Up;
                else if (v == "down")
                    p.arp = Arp::Down;
                else if (v == "updown")
                    p.arp = Arp::UpDown;
                else if (v == "none")
                    p.arp = Arp::None;
                else
                    Error("arp is up, down, updown or none");
                continue;
            }
            auto it = fields.find(k);
            float value = 0;
            if (it == fields.end()) {
                Error("unknown setting '" + k + "'");
                continue;
            }
            if (!ParseNumber(v, value)) {
                Error("'" + w[i] + "' needs a number");
                continue;
            }
            *it->second = value;
        }
        // Ranges that keep the synthesizer stable and the output bounded.
        auto check = [&](float v, float lo, float hi, const char* what) {
            if (!(v >= lo && v <= hi)) {
                char range[64];
                std::snprintf(range, sizeof range, " must be %g to %g", lo, hi);
                Error(what + std::string(range));
            }
        };
        check(p.gain, -60, 12, "gain");
        check(p.pan, -1, 1, "pan");
        check(p.reverb, 0, 1, "reverb");
        check(p.delay, 0, 1, "delay");
        check(p.chorus, 0, 1, "chorus");
        check(p.duck, 0, 1, "duck");
        check(p.attack, 0, 30, "attack");
        check(p.decay, 0.001f, 20, "decay");
        check(p.sustain, 0, 1, "sustain");
        check(p.release, 0.001f, 20, "release");
        check(p.cutoff, 20, 20000, "cutoff");
        check(p.resonance, 0, 0.95f, "resonance");
        check(p.envmod, 0, 20000, "envmod");
        check(p.fdecay, 0.001f, 20, "fdecay");
        check(p.cutoff2, 0, 20000, "cutoff2");
        check(p.pitch, 10, 10000, "pitch");
        check(p.pitch2, 10, 10000, "pitch2");
        check(p.detune, 0, 100, "detune");
        check(p.voices, 1, 9, "voices");
        check(p.width, 0, 1, "width");
        check(p.vibrato, 0, 2, "vibrato");
        check(p.ratio, 0.1f, 20, "ratio");
        check(p.index, 0, 20, "index");
        check(p.sub, 0, 2, "sub");
        check(p.drive, 0.1f, 10, "drive");
        check(p.note, 0, 127, "note");
        check(p.center, 12, 115, "center");
        check(p.root, 0, 1, "root");
        check(p.rate, 1, 16, "rate");
        check(p.octaves, 1, 4, "octaves");
        check(p.gate, 0.05f, 4, "gate");
        check(p.humanize, 0, 1, "humanize");
        check(p.lowcut, 20, 5000, "lowcut");
        song_.instruments.push_back(inst);
    }

    // The instrument must be defined on an earlier line. If this line fails, the block stays None,
    // so the step lines after it are reported as unknown statements.
    void PatternLine(const std::vector<std::string>& w) {
        FinishPattern();
        block_ = Block::None;
        if (w.size() != 3) return Error("pattern <name> <instrument>");
        for (const Pattern& p : song_.patterns)
            if (p.name == w[1]) return Error("pattern '" + w[1] + "' is defined twice");
        int inst = FindInstrument(w[2]);
        if (inst < 0) return Error("unknown instrument '" + w[2] + "'");
        pattern_ = Pattern{};
        pattern_.name = w[1];
        pattern_.instrument = inst;
        // Saved so that a length error found later in FinishPattern points at this header line.
        patternLine_ = lineNo_;
        block_ = Block::Pattern;
    }

    // Plays and SequenceSong count time in bars of 16 steps, so a pattern's length must be a
    // multiple of 16. The pattern is stored even when its length is wrong, so plays of it still
    // find it by name.
    void FinishPattern() {
        if (block_ != Block::Pattern) return;
        block_ = Block::None;
        if (pattern_.steps == 0 || pattern_.steps % 16 != 0) {
            int saved = lineNo_;
            lineNo_ = patternLine_;
            Error("pattern '" + pattern_.name + "' has " + std::to_string(pattern_.steps) +
                  " steps, not a whole number of bars (16 steps each)");
            lineNo_ = saved;
        }
        song_.patterns.push_back(pattern_);
    }

    // Extends the last item when it ends where the hold begins.
    void Hold(int steps) {
        // In "x - -" the hit grows to 3 steps. In "x . -" the rest breaks the link, so the hold
        // only adds an empty step.
        if (!pattern_.items.empty()) {
            PatternItem& last = pattern_.items.back();
            if (last.step + last.length == pattern_.steps) last.length += steps;
        }
        pattern_.steps += steps;
    }

    // A token has the form base[:count]. count is the length in steps of a single hit, rest, hold,
    // note or chord; for example, "a3:4" is a note lasting four steps.
    void PatternToken(const std::string& token) {
        std::string base = token;
        int count = 1;
        if (auto colon = base.find(':'); colon != std::string::npos) {
            if (!ParseInt(base.substr(colon + 1), count) || count < 1 || count > 4096)
                return Error("'" + token + "': the length after ':' must be 1 to 4096 steps");
            base.erase(colon);
        }
        if (base.empty()) return Error("empty step in '" + token + "'");
        // A run of one-character steps: hits, rests and holds.
        if (base.find_first_not_of("xXo.-") == std::string::npos) {
            // "x:2" is allowed, but "x.x:2" is rejected because it is unclear which step the
            // length belongs to.
            if (count != 1 && base.size() != 1)
                return Error("'" + token + "': a length applies to one step only");
            for (char c : base) {
                if (c == '.') {
                    pattern_.steps += count;
                } else if (c == '-') {
                    Hold(count);
                } else {
                    PatternItem item;
                    item.step = pattern_.steps;
                    item.length = count;
                    // X gives velocity 1.0, o gives 0.45, and x gives 0.75.
                    item.velocity = c == 'X' ? 1.0f : c == 'o' ? 0.45f : 0.75f;
                    pattern_.items.push_back(item);
                    pattern_.steps += count;
                }
            }
            return;
        }
        // Anything else is a note (lowercase letter) or a chord (uppercase letter). A trailing !
        // or ? sets the accent; without one the item keeps PatternItem's default velocity.
        PatternItem item;
        item.step = pattern_.steps;
        item.length = count;
        if (base.back() == '!')
            item.velocity = 1.0f, base.pop_back();
        else if (base.back() == '?')
            item.velocity = 0.45f, base.pop_back();
        if (base.empty()) return Error("empty step in '" + token + "'");
        char first = base[0];
        size_t pos = 1;
        int accidental = 0;
        // Only the character right after the letter can be the accidental, so "bb2" is B flat 2
        // while "b2" is B natural 2.
        if (pos < base.size() && base[pos] == '#')
            accidental = 1, ++pos;
        else if (pos < base.size() && base[pos] == 'b')
            accidental = -1, ++pos;
        if (first >= 'a' && first <= 'g') {
            int octave = 0;
            if (!ParseInt(base.substr(pos), octave) || octave < -1 || octave > 9)
                return Error("'" + token + "' is not a note (such as a3, c#4, bb2)");
            item.type = PatternItem::Note;
            // For example, a3 gives 4*12+9 = 57 and c4 gives 60. cb-1 would be -1, which the range
            // check below rejects.
            item.midi = (octave + 1) * 12 + PitchClass(first) + accidental;
            if (item.midi < 0 || item.midi > 127)
                return Error("'" + token + "' is outside midi 0 to 127");
        } else if (first >= 'A' && first <= 'G') {
            std::string suffix = base.substr(pos);
            bool found = false;
            for (const Quality& q : Qualities())
                if (suffix == q.suffix) item.intervals = q.intervals, found = true;
            if (!found)
                return Error("'" + token + "' is not a chord (such as Am, F, Cmaj7, Dsus4)");
            item.type = PatternItem::Chord;
            // The letter is lowercased to reuse PitchClass, and the +12 and %12 wrap the result:
            // Cb becomes 11 and B# becomes 0.
            item.rootClass =
                (PitchClass(static_cast<char>(first - 'A' + 'a')) + accidental + 12) % 12;
        } else {
            return Error("'" + token + "' is not a step: x X o . - a note or a chord");
        }
        pattern_.items.push_back(item);
        pattern_.steps += count;
    }

    // Later play and sweep lines attach to sections.back(). That vector is touched only while the
    // block is Section, which is set only after a section has been pushed.
    void SectionLine(const std::vector<std::string>& w) {
        FinishPattern();
        block_ = Block::None;
        int bars = 0;
        if (w.size() != 3 || !ParseInt(w[2], bars) || bars < 1 || bars > 1000)
            return Error("section <name> <bars: 1 to 1000>");
        Section s;
        s.name = w[1];
        s.bars = bars;
        song_.sections.push_back(s);
        block_ = Block::Section;
    }

    // "a-b" or "a" within a section of `bars` bars, 1-based in the text.
    bool ParseBars(const std::string& text, int bars, int& first, int& last) {
        auto dash = text.find('-');
        if (dash == std::string::npos) {
            if (!ParseInt(text, first)) return false;
            last = first;
        } else if (!ParseInt(text.substr(0, dash), first) ||
                   !ParseInt(text.substr(dash + 1), last)) {
            return false;
        }
        if (first < 1 || last < first || last > bars) return false;
        --first;
        --last;
        return true;
    }

    // The defaults are the whole section, no transpose, and the pattern's own instrument. Options
    // may appear anywhere on the line, and a later bars= replaces an earlier one. transpose= and
    // on= are options only for play; on a sweep line they are counted as plain words and fail the
    // word-count check.
    void SectionItem(const std::vector<std::string>& w) {
        Section& s = song_.sections.back();
        std::vector<std::string> plain;
        int first = 0, last = s.bars - 1, transpose = 0, on = -1;
        for (size_t i = 1; i < w.size(); ++i) {
            if (w[i].rfind("bars=", 0) == 0) {
                if (!ParseBars(w[i].substr(5), s.bars, first, last))
                    return Error("'" + w[i] + "' is not a bar range within the section's " +
                                 std::to_string(s.bars) + " bars");
            } else if (w[i].rfind("transpose=", 0) == 0 && w[0] == "play") {
                if (!ParseInt(w[i].substr(10), transpose) || transpose < -48 || transpose > 48)
                    return Error("transpose must be -48 to 48 semitones");
            } else if (w[i].rfind("on=", 0) == 0 && w[0] == "play") {
                on = FindInstrument(w[i].substr(3));
                if (on < 0) return Error("unknown instrument '" + w[i].substr(3) + "'");
            } else {
                plain.push_back(w[i]);
            }
        }
        if (w[0] == "play") {
            if (plain.size() != 1)
                return Error("play <pattern> [bars=a-b] [transpose=n] [on=instrument]");
            for (size_t i = 0; i < song_.patterns.size(); ++i) {
                const Pattern& pattern = song_.patterns[i];
                if (pattern.name != plain[0]) continue;
                // Chords stay around their instrument's centre; notes move.
                const Instrument& inst = song_.instruments[on >= 0 ? on : pattern.instrument];
                for (const PatternItem& item : pattern.items) {
                    // The range check uses 64 for chords and drum hits, so any transpose from -48
                    // to 48 passes for them (64±48 stays within 16 to 112). Only notes and pitched
                    // hits can be rejected.
                    float midi = item.type == PatternItem::Note ? static_cast<float>(item.midi)
                                 : item.type == PatternItem::Hit && !IsDrum(inst.kind)
                                     ? inst.params.note
                                     : 64.0f;
                    if (midi + transpose < 0 || midi + transpose > 127)
                        return Error("transposed by " + std::to_string(transpose) + ", '" +
                                     pattern.name + "' leaves midi 0 to 127");
                }
                // Stores the pattern index, 0-based bars relative to the section, the transpose,
                // and the on instrument, where -1 means the pattern's own instrument.
                s.plays.push_back({static_cast<int>(i), first, last, transpose, on});
                return;
            }
            return Error("unknown pattern '" + plain[0] + "'");
        }
        if (plain.size() != 3 && plain.size() != 4)
            return Error(
                "sweep <instrument|master> <level|lowpass|highpass> <from> [to] [bars=a-b]");
        Sweep sw;
        // A target of -1 stands for the master bus.
        sw.target = plain[0] == "master" ? -1 : FindInstrument(plain[0]);
        if (plain[0] != "master" && sw.target < 0)
            return Error("unknown instrument '" + plain[0] + "'");
        if (plain[1] == "level")
            sw.param = SweepParam::Level;
        else if (plain[1] == "lowpass")
            sw.param = SweepParam::Lowpass;
        else if (plain[1] == "highpass")
            sw.param = SweepParam::Highpass;
        else
            return Error("a sweep moves level, lowpass or highpass");
        if (!ParseNumber(plain[2], sw.from)) return Error("'" + plain[2] + "' is not a number");
        // With only one value given, the sweep holds that value for its whole bar range.
        sw.to = sw.from;
        if (plain.size() == 4 && !ParseNumber(plain[3], sw.to))
            return Error("'" + plain[3] + "' is not a number");
        // Level sweeps accept -90 to 12; filter sweeps accept 20 to 20000.
        float lo = sw.param == SweepParam::Level ? -90 : 20,
              hi = sw.param == SweepParam::Level ? 12 : 20000;
        if (sw.from < lo || sw.from > hi || sw.to < lo || sw.to > hi)
            return Error(plain[1] + " values must be " + std::to_string(static_cast<int>(lo)) +
                         " to " + std::to_string(static_cast<int>(hi)));
        sw.firstBar = first;
        sw.lastBar = last;
        s.sweeps.push_back(sw);
    }

    enum class Block { None, Pattern, Section };
    std::string name_;
    Song& song_;
    std::vector<std::string>& errors_;
    int lineNo_ = 0;
    Block block_ = Block::None;
    Pattern pattern_;
    int patternLine_ = 0;
};

}  // namespace

// The song is reset first. Success means this parse added no messages, so the caller's errors
// vector may already hold earlier ones.
bool ParseScore(const std::string& text, const std::string& name, Song& song,
                std::vector<std::string>& errors) {
    song = Song{};
    size_t before = errors.size();
    Parser parser(name, song, errors);
    parser.Run(text);
    return errors.size() == before;
}

bool ReadText(const std::string& path, std::string& text) {
    // Binary mode keeps '\r' characters, which the word splitting treats as whitespace, so text
    // with CRLF line endings parses the same.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The path is used as the name in every message.
bool LoadScore(const std::string& path, Song& song, std::vector<std::string>& errors) {
    std::string text;
    if (!ReadText(path, text)) {
        errors.push_back(path + ": cannot read the score");
        return false;
    }
    return ParseScore(text, path, song, errors);
}

// Words are rejoined with single spaces and blank lines are skipped. Because of that, changes to
// spacing, blank lines or comments leave the fingerprint unchanged, while any change to a word
// changes it.
std::string ScoreFingerprint(const std::string& text) {
    // FNV-1a over the words of each line, comments left out.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&](unsigned char c) {
        h ^= c;
        h *= 1099511628211ull;
    };
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        bool any = false;
        for (std::string w; words >> w; any = true) {
            for (char c : w) mix(static_cast<unsigned char>(c));
            mix(' ');
        }
        if (any) mix('\n');
    }
    // Sixteen hex digits plus the terminating NUL.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

namespace {

// Chord tones placed within [center-6, center+6), so that successive chords
// move by small steps.
std::vector<int> VoiceChord(const PatternItem& item, const Params& p, int transpose) {
    int center = static_cast<int>(std::lround(p.center));
    int low = center - 6;
    std::vector<int> notes;
    // transpose % 12 lies between -11 and 11, so the +12 keeps the sum non-negative before the
    // final %12.
    int root = (item.rootClass + transpose % 12 + 12) % 12;
    for (int interval : item.intervals) {
        int pc = (root + interval) % 12;
        // Picks the lowest note at or above low that has pitch class pc. With centre 60 (low 54),
        // A minor (pitch classes 9, 0, 4) gives 57, 60 and 64.
        int n = low + ((pc - low) % 12 + 12) % 12;
        // Ninths stay above the rest of the chord.
        if (interval >= 12 && n < center) n += 12;
        notes.push_back(n);
    }
    // Sorting first lets unique remove any repeated notes.
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    if (p.root >= 0.5f) {
        // The bass note is the root placed one octave below the window. With centre 60 and root A,
        // it lands in [42, 54) at 45.
        int bass = low - 12 + ((root - (low - 12)) % 12 + 12) % 12;
        notes.insert(notes.begin(), bass);
    }
    return notes;
}

}  // namespace

// Requires a Song from a successful parse, with firstBar set and every index valid. Each event's
// seed comes from a serial number taken in emission order (section, play, repeat, item), so a
// given score always produces the same seeds and velocity jitter.
std::vector<NoteEvent> SequenceSong(const Song& song) {
    std::vector<NoteEvent> events;
    auto frameOf = [&](double step) {
        // Swing delays the second sixteenth of each eighth.
        long whole = std::lround(std::floor(step));
        // Only whole odd steps are moved, and note ends on them move too. With swing 0.25, step 5
        // lands at 5.25. Fractional positions, such as arpeggio gate ends, are never swung.
        double s = step + ((whole % 2 == 1 && step == std::floor(step)) ? song.swing : 0.0);
        return song.StepFrame(s);
    };
    uint32_t serial = 0;
    for (const Section& section : song.sections) {
        for (const Play& play : section.plays) {
            const Pattern& pattern = song.patterns[play.pattern];
            const int instrument = play.instrument >= 0 ? play.instrument : pattern.instrument;
            const Instrument& inst = song.instruments[instrument];
            const Params& p = inst.params;
            // Play bars are counted from the start of the section, at 16 steps per bar.
            int firstStep = (section.firstBar + play.firstBar) * 16;
            int endStep = (section.firstBar + play.lastBar + 1) * 16;
            // The pattern repeats from the start of the play. In the last repeat, items starting
            // past the end are dropped and longer items are cut at endStep. The break is correct
            // because items are stored in increasing step order.
            for (int start = firstStep; start < endStep; start += pattern.steps) {
                for (const PatternItem& item : pattern.items) {
                    int step = start + item.step;
                    if (step >= endStep) break;
                    int stepEnd = std::min(step + item.length, endStep);
                    auto add = [&](double s0, double s1, float midi, float velocity) {
                        NoteEvent e;
                        e.start = frameOf(s0);
                        // Every event lasts at least one frame, even when rounding would make its
                        // end equal to its start.
                        e.end = std::max(e.start + 1, frameOf(s1));
                        e.instrument = instrument;
                        e.midi = midi;
                        e.seed = HashSeed(song.seed, serial++);
                        // A fraction taken from the seed's high bits is centred on zero and scaled
                        // by humanize, and humanize 0 leaves the velocity unchanged. With humanize
                        // 0.4 and a fraction of 0.75, jitter is 0.1 and velocity 0.75 becomes
                        // 0.825. The clamp keeps the result between 0.05 and 1.
                        float jitter =
                            p.humanize * (static_cast<float>(e.seed >> 8) / 16777216.0f - 0.5f);
                        e.velocity = std::clamp(velocity * (1.0f + jitter), 0.05f, 1.0f);
                        events.push_back(e);
                    };
                    if (item.type == PatternItem::Hit) {
                        // A drum's hit keeps the drum's own tuning.
                        add(step, stepEnd, IsDrum(inst.kind) ? -1.0f : p.note + play.transpose,
                            item.velocity);
                    } else if (item.type == PatternItem::Note) {
                        add(step, stepEnd, static_cast<float>(item.midi + play.transpose),
                            item.velocity);
                    } else {
                        std::vector<int> notes = VoiceChord(item, p, play.transpose);
                        // Without an arpeggio, every voiced note plays for the item's full length.
                        if (p.arp == Arp::None) {
                            for (int n : notes)
                                add(step, stepEnd, static_cast<float>(n), item.velocity);
                            continue;
                        }
                        // The arpeggio climbs the voicing through its octaves.
                        std::vector<int> run;
                        // With notes 57, 60, 64 and two octaves, the run is 57 60 64 69 72 76.
                        // UpDown then appends 72 69 64 60, so the loop turns at both ends without
                        // repeating the top or bottom note. Runs of one or two notes are not
                        // bounced.
                        for (int o = 0; o < static_cast<int>(p.octaves); ++o)
                            for (int n : notes) run.push_back(n + 12 * o);
                        if (p.arp == Arp::Down) std::reverse(run.begin(), run.end());
                        if (p.arp == Arp::UpDown && run.size() > 2)
                            for (int i = static_cast<int>(run.size()) - 2; i > 0; --i)
                                run.push_back(run[i]);
                        // rate is the number of steps between arpeggio notes, and each note sounds
                        // for gate*rate steps, cut at the item's end. With rate 2 and gate 0.5,
                        // each note lasts one step. A gate above 1 overlaps the next note. k
                        // restarts for every chord, so each chord begins its arpeggio at the first
                        // note.
                        int rate = static_cast<int>(p.rate);
                        int k = 0;
                        for (int s = step; s < stepEnd; s += rate, ++k) {
                            double end = std::min<double>(s + p.gate * rate, stepEnd);
                            add(s, end, static_cast<float>(run[k % run.size()]), item.velocity);
                        }
                    }
                }
            }
        }
    }
    // The stable sort keeps emission order among events that start on the same frame, such as the
    // notes of a chord, so the output order is the same on every run.
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
    return events;
}

}  // namespace music
