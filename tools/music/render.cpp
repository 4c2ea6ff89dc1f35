/*
 * Renders the frames [from, to) of the song as interleaved stereo floats, block by block on a
 * 256-frame grid from the song's start. In each block, notes that begin there take voices on their
 * instrument's track. Each track's voices are summed, filtered and levelled by that track's
 * automation, ducked against the latest kick and panned, then split into the dry bus and the
 * delay, chorus and reverb sends. The delay's echoes go back into the dry bus and the reverb send,
 * and the chorus and reverb add into the dry bus. The master automation, a 22 Hz high-pass and the
 * master gain finish each block. The whole rendered stretch, including preroll and a short tail,
 * is limited before being trimmed to the requested range.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dsp.h"
#include "effects.h"
#include "instruments.h"
#include "loudness.h"

namespace music {

namespace {

// Frames per block; cutoffs and level ramps are recomputed once per block.
constexpr int kBlock = 256;
// When all of a track's voices are busy, a new note steals the oldest one.
constexpr int kVoicesPerTrack = 32;
constexpr float kOpenLowpass = 20000.0f, kOpenHighpass = 20.0f;
constexpr float kSweepResonance = 0.3f;

// One swept setting over a stretch of frames; it holds its end value until
// `holdEnd` (the end of its section).
struct Segment {
    // The sweep runs from `start` to `end`, holds `to` until `holdEnd`, and has no effect outside
    // [start, holdEnd).
    int64_t start, end, holdEnd;
    float from, to;
};

struct Automation {
    std::vector<Segment> segments[3];  // by SweepParam
    // Set for a parameter that has segments, or for the high-pass when the instrument has a low
    // cut; unset stages are skipped entirely.
    bool used[3] = {};
    float openHighpass = kOpenHighpass;  // the instrument's low cut

    // The value at frame t; levels move in dB, cutoffs by octaves.
    float At(SweepParam param, int64_t t) const {
        // Defaults are 0 dB, the open low-pass and the instrument's low cut. Segments are scanned
        // in order and a later one covering t overrides an earlier one. A cutoff moves
        // geometrically: from 200 to 800 Hz at x = 0.5 gives 200 × 4^0.5 = 400 Hz. A segment whose
        // start equals its end cannot divide by zero, since any t it covers is at or past `end`
        // and takes x = 1.
        int k = static_cast<int>(param);
        float value = param == SweepParam::Level     ? 0.0f
                      : param == SweepParam::Lowpass ? kOpenLowpass
                                                     : openHighpass;
        for (const Segment& s : segments[k]) {
            if (t < s.start || t >= s.holdEnd) continue;
            float x = t >= s.end
                          ? 1.0f
                          : static_cast<float>(t - s.start) / static_cast<float>(s.end - s.start);
            value = param == SweepParam::Level ? s.from + (s.to - s.from) * x
                                               : s.from * std::pow(s.to / s.from, x);
        }
        return value;
    }
};

struct Track {
    const Instrument* inst = nullptr;
    // Each voice's frame offset within the block in which its note begins; it is used for that
    // block only and then reset to 0.
    std::vector<Voice> voices = std::vector<Voice>(kVoicesPerTrack);
    int startOffset[kVoicesPerTrack] = {};
    Automation automation;
    Svf lowpass[2], highpass[2];
    // Pan and the instrument's gain, folded into one factor per side.
    float gainL = 1, gainR = 1;
    float left[kBlock], right[kBlock];
};

struct Bus {
    float left[kBlock], right[kBlock];
    void Clear(int n) {
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
    }
};

// A target of -1 collects the master's sweeps. An instrument low cut above 20 Hz keeps that
// track's high-pass always on at that cutoff. Sweep bars count from the section's first bar, and
// `lastBar` is inclusive, so a segment ends where the next bar begins.
Automation BuildAutomation(const Song& song, int target) {
    Automation a;
    if (target >= 0 && song.instruments[target].params.lowcut > kOpenHighpass) {
        a.openHighpass = song.instruments[target].params.lowcut;
        a.used[2] = true;
    }
    for (const Section& section : song.sections)
        for (const Sweep& sw : section.sweeps) {
            if (sw.target != target) continue;
            int k = static_cast<int>(sw.param);
            a.used[k] = true;
            a.segments[k].push_back({song.BarFrame(section.firstBar + sw.firstBar),
                                     song.BarFrame(section.firstBar + sw.lastBar + 1),
                                     song.BarFrame(section.firstBar + section.bars), sw.from,
                                     sw.to});
        }
    return a;
}

// Moves the filters of a track or of the master to this block's cutoffs
// and runs them over the block.
void ApplyFilters(const Automation& a, int64_t t, Svf* lowpass, Svf* highpass, float* l, float* r,
                  int n) {
    if (a.used[1]) {
        // The cutoff is taken at the block's middle and held for the whole block, so sweeps move
        // in 256-frame steps.
        float hz = a.At(SweepParam::Lowpass, t + n / 2);
        lowpass[0].Set(hz, kSweepResonance);
        lowpass[1].Set(hz, kSweepResonance);
        for (int i = 0; i < n; ++i) l[i] = lowpass[0].Low(l[i]), r[i] = lowpass[1].Low(r[i]);
    }
    if (a.used[2]) {
        float hz = a.At(SweepParam::Highpass, t + n / 2);
        highpass[0].Set(hz, kSweepResonance);
        highpass[1].Set(hz, kSweepResonance);
        for (int i = 0; i < n; ++i) l[i] = highpass[0].High(l[i]), r[i] = highpass[1].High(r[i]);
    }
}

void ApplyLevel(const Automation& a, int64_t t, float* l, float* r, int n) {
    if (!a.used[0]) return;
    // The gain is taken at both ends of the block and ramped linearly between them. The value a
    // block reaches at its end is where the next block starts, so the level has no jumps at block
    // edges.
    float g0 = DbToGain(a.At(SweepParam::Level, t)), g1 = DbToGain(a.At(SweepParam::Level, t + n));
    for (int i = 0; i < n; ++i) {
        float g = g0 + (g1 - g0) * (static_cast<float>(i) / n);
        l[i] *= g;
        r[i] *= g;
    }
}

// The pumping of the ducked tracks: down at once on a kick (with a 4 ms
// ramp against clicks), back up over about a beat's first half.
float DuckShape(int64_t sinceKick) {
    // At 44.1 kHz the depth rises from 0 to 1 over 176.4 frames, then decays with a time constant
    // of 4851 frames (about 0.37 of full depth 0.11 s after the peak). Callers subtract the depth
    // times the track's duck amount from unity gain.
    constexpr float kAttack = 0.004f * kRate;
    constexpr float kRecover = 0.11f * kRate;
    float t = static_cast<float>(sinceKick);
    if (t < kAttack) return t / kAttack;
    return std::exp(-(t - kAttack) / kRecover);
}

}  // namespace

std::vector<float> RenderSong(const Song& song, int64_t from, int64_t to, int64_t preroll,
                              std::vector<float>* limiterGain) {
    const int64_t total = song.totalFrames();
    from = std::clamp<int64_t>(from, 0, total);
    to = std::clamp<int64_t>(to, from, total);
    // Blocks keep to one grid from the song's start, so that control-rate
    // updates fall on the same frames wherever a render begins.
    const int64_t start = std::max<int64_t>(0, from - preroll) / kBlock * kBlock;
    // A little past the end, so that the limiter sees what comes.
    const int64_t stop = std::min(total, to + kRate / 10);

    // The lower_bound and the per-block loop below both rely on the events being ordered by start
    // frame, and the kick list inherits that order.
    const std::vector<NoteEvent> events = SequenceSong(song);
    std::vector<int64_t> kicks;
    for (const NoteEvent& e : events)
        if (song.instruments[e.instrument].kind == Kind::Kick) kicks.push_back(e.start);

    std::vector<std::unique_ptr<Track>> tracks;
    // One track per instrument, at the same index that each event's `instrument` field uses.
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        auto t = std::make_unique<Track>();
        t->inst = &song.instruments[i];
        t->automation = BuildAutomation(song, static_cast<int>(i));
        PanGains(t->inst->params.pan, t->gainL, t->gainR);
        float g = DbToGain(t->inst->params.gain);
        t->gainL *= g;
        t->gainR *= g;
        tracks.push_back(std::move(t));
    }
    const Automation masterAutomation = BuildAutomation(song, -1);
    Svf masterLowpass[2], masterHighpass[2], rumble[2];
    // A fixed 22 Hz high-pass on both master channels, applied just before the master gain.
    rumble[0].Set(22.0f, 0.0f);
    rumble[1].Set(22.0f, 0.0f);
    const float masterGain = DbToGain(song.masterGain);

    Reverb reverb(song.reverb);
    PingPongDelay delay(song.delay, song.framesPerStep());
    Chorus chorus(song.chorus);
    auto dry = std::make_unique<Bus>(), toReverb = std::make_unique<Bus>(),
         toDelay = std::make_unique<Bus>(), toChorus = std::make_unique<Bus>(),
         echoes = std::make_unique<Bus>();
    float duck[kBlock];

    std::vector<float> out(static_cast<size_t>(stop - start) * 2, 0.0f);
    // The first event starting at or after `start`; earlier notes never sound in this render.
    size_t next = std::lower_bound(events.begin(), events.end(), start,
                                   [](const NoteEvent& e, int64_t t) { return e.start < t; }) -
                  events.begin();
    size_t kick = 0;
    for (int64_t t = start; t < stop; t += kBlock) {
        const int n = static_cast<int>(std::min<int64_t>(kBlock, stop - t));
        // Notes that begin in this block take a voice: a free one, or the
        // one that has sounded longest.
        for (; next < events.size() && events[next].start < t + n; ++next) {
            const NoteEvent& e = events[next];
            Track& track = *tracks[e.instrument];
            // Every voice still sounding at a new kick or hat hit is flagged as choked; the new
            // note then takes a voice as usual.
            if (Chokes(track.inst->kind))
                for (Voice& v : track.voices) v.choked = v.active;
            int pick = 0;
            // Takes the first inactive voice. If none is free, takes the voice with the largest
            // age, ties going to the lower index.
            for (int v = 0; v < kVoicesPerTrack; ++v) {
                if (!track.voices[v].active) {
                    pick = v;
                    break;
                }
                if (track.voices[v].age > track.voices[pick].age) pick = v;
            }
            StartVoice(track.voices[pick], *track.inst, e);
            // The note's position inside this block, from 0 to n - 1, so that its first rendered
            // frame lands at that offset.
            track.startOffset[pick] = static_cast<int>(e.start - t);
        }
        for (int i = 0; i < n; ++i) {
            while (kick + 1 < kicks.size() && kicks[kick + 1] <= t + i) ++kick;
            duck[i] = kicks.empty() || kicks[kick] > t + i ? 0.0f : DuckShape(t + i - kicks[kick]);
        }

        dry->Clear(n);
        toReverb->Clear(n);
        toDelay->Clear(n);
        toChorus->Clear(n);
        for (auto& trackPtr : tracks) {
            Track& track = *trackPtr;
            const Params& p = track.inst->params;
            bool any = false;
            std::fill(track.left, track.left + n, 0.0f);
            std::fill(track.right, track.right + n, 0.0f);
            for (int v = 0; v < kVoicesPerTrack; ++v) {
                Voice& voice = track.voices[v];
                if (!voice.active) continue;
                int offset = track.startOffset[v];
                // Cleared after use, so from the next block on the voice renders from the block's
                // first frame.
                track.startOffset[v] = 0;
                RenderVoice(voice, *track.inst, track.left + offset, track.right + offset,
                            n - offset);
                any = true;
            }
            // Filters keep ringing a little after the last voice.
            if (!any && !track.automation.used[1] && !track.automation.used[2]) continue;
            ApplyFilters(track.automation, t, track.lowpass, track.highpass, track.left,
                         track.right, n);
            ApplyLevel(track.automation, t, track.left, track.right, n);
            for (int i = 0; i < n; ++i) {
                // With a duck amount of 1 at the kick's peak, the gain reaches 0; with 0 the track
                // is never ducked.
                float g = 1.0f - p.duck * duck[i];
                float l = track.left[i] * track.gainL * g, r = track.right[i] * track.gainR * g;
                dry->left[i] += l;
                dry->right[i] += r;
                // The sends are taken after ducking, pan and gain, so they follow the track's dry
                // level.
                toReverb->left[i] += l * p.reverb;
                toReverb->right[i] += r * p.reverb;
                toDelay->left[i] += l * p.delay;
                toDelay->right[i] += r * p.delay;
                toChorus->left[i] += l * p.chorus;
                toChorus->right[i] += r * p.chorus;
            }
        }
        // The delay's echoes are washed in the hall too.
        echoes->Clear(n);
        // The echoes bus is rebuilt every block; 0.35 of the echoes also goes into the reverb
        // send.
        delay.Process(toDelay->left, toDelay->right, echoes->left, echoes->right, n);
        for (int i = 0; i < n; ++i) {
            dry->left[i] += echoes->left[i];
            dry->right[i] += echoes->right[i];
            toReverb->left[i] += 0.35f * echoes->left[i];
            toReverb->right[i] += 0.35f * echoes->right[i];
        }
        // The chorus and the reverb add their output into the dry bus. The chorus output does not
        // reach the reverb, while the echoes do.
        chorus.Process(toChorus->left, toChorus->right, dry->left, dry->right, n, t);
        reverb.Process(toReverb->left, toReverb->right, dry->left, dry->right, n);

        ApplyFilters(masterAutomation, t, masterLowpass, masterHighpass, dry->left, dry->right, n);
        ApplyLevel(masterAutomation, t, dry->left, dry->right, n);
        // `out` begins at `start`, not at frame 0 of the song.
        float* o = out.data() + static_cast<size_t>(t - start) * 2;
        for (int i = 0; i < n; ++i) {
            o[2 * i] = rumble[0].High(dry->left[i]) * masterGain;
            o[2 * i + 1] = rumble[1].High(dry->right[i]) * masterGain;
        }
    }
    std::vector<float> gain;
    // The limiter runs over everything from `start` to `stop`, so the preroll and the tail shape
    // its gain. The ceiling is converted from dB, and the release is 0.12 s.
    Limit(out.data(), stop - start, DbToGain(song.ceiling), 0.12f, limiterGain ? &gain : nullptr);
    if (limiterGain)
        limiterGain->assign(gain.begin() + (from - start), gain.begin() + (to - start));
    // The tail is cut first, so that offsets counted from `start` still hold when the head is
    // removed.
    out.erase(out.begin() + static_cast<size_t>(to - start) * 2, out.end());
    out.erase(out.begin(), out.begin() + static_cast<size_t>(from - start) * 2);
    return out;
}

}  // namespace music
