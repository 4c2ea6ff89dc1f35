// The score language: what a valid score turns into, and a clear message
// for each kind of mistake.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "score.h"

namespace {

using music::NoteEvent;
using music::Song;

// Every body given to Parse gets this prefix: the version line and a tempo of 120. Tests that need
// their own first lines call ParseScore directly.
const char* kHeader = "interlude-score 1\ntempo 120\n";

// Parses kHeader + body as "t.score". A failure is recorded with the first error, and the song is
// returned anyway.
Song Parse(const std::string& body) {
    Song song;
    std::vector<std::string> errors;
    EXPECT_TRUE(music::ParseScore(kHeader + body, "t.score", song, errors))
        << (errors.empty() ? "" : errors.front());
    return song;
}

// Events of one instrument, in the order SequenceSong gave them. Instruments are numbered in the
// order the score defines them, so k is 0 and b is 1 below.
std::vector<NoteEvent> EventsOf(const std::vector<NoteEvent>& all, int instrument) {
    std::vector<NoteEvent> out;
    for (const NoteEvent& e : all)
        if (e.instrument == instrument) out.push_back(e);
    return out;
}

TEST(Score, StepsHoldsAndBarsBecomeFrames) {
    Song song = Parse(
        "instrument k kick\n"
        "instrument b bass\n"
        "pattern beat k\n  X..x o--- x:4 .:4\n"
        "pattern line b\n  a2 - c3:2 .:4 e3! . g3? .:5\n"
        "section one 2\n  play beat\n  play line bars=2\n");
    // 120 BPM: a sixteenth is 5512.5 frames, a bar 2 s.
    EXPECT_DOUBLE_EQ(song.framesPerStep(), 5512.5);
    // A bar is 16 steps: 16 × 5512.5 = 88200 frames.
    EXPECT_EQ(song.BarFrame(1), 88200);
    // A beat at 120 BPM lasts 0.5 s, which at 20 rows a second is 10 rows.
    EXPECT_EQ(song.rowsPerBeat(), 10.0);
    const std::vector<NoteEvent> all = music::SequenceSong(song);
    std::vector<NoteEvent> kick = EventsOf(all, 0), bass = EventsOf(all, 1);
    // The one-bar beat repeats in bar 2; a drum hit keeps its own tuning.
    ASSERT_EQ(kick.size(), 8u);
    const int64_t starts[4] = {0, song.StepFrame(3), song.StepFrame(4), song.StepFrame(8)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kick[i].start, starts[i]);
        EXPECT_EQ(kick[i + 4].start, starts[i] + 88200);
        // A drum hit written with x, X or o carries no pitch, so its midi is -1.
        EXPECT_EQ(kick[i].midi, -1.0f);
    }
    // X plays at full velocity and o at 0.45.
    EXPECT_FLOAT_EQ(kick[0].velocity, 1.0f);
    EXPECT_FLOAT_EQ(kick[2].velocity, 0.45f);
    EXPECT_EQ(kick[2].end, song.StepFrame(8));   // "o---" lasts four steps
    EXPECT_EQ(kick[3].end, song.StepFrame(12));  // "x:4"
    // The line plays in the second bar only: a2 held to two steps.
    ASSERT_EQ(bass.size(), 4u);
    EXPECT_EQ(bass[0].start, 88200);
    EXPECT_EQ(bass[0].end, 88200 + song.StepFrame(2));
    // Note names count midi with c4 at 60, so a2 is 45, c3 is 48 and e3 is 52.
    EXPECT_EQ(bass[0].midi, 45);
    EXPECT_EQ(bass[1].midi, 48);
    EXPECT_EQ(bass[2].midi, 52);
    // ! marks full velocity and ? marks 0.45.
    EXPECT_FLOAT_EQ(bass[2].velocity, 1.0f);
    EXPECT_FLOAT_EQ(bass[3].velocity, 0.45f);
}

TEST(Score, ChordsAreVoicedNearTheCentreAndArpeggiated) {
    Song song = Parse(
        "instrument p pad center=60\n"
        "instrument a pluck arp=up rate=2 octaves=2 center=60 gate=0.5\n"
        "instrument r pad center=60 root=1\n"
        "pattern chords p\n  Am:8 F:8\n"
        "pattern climb a\n  Am:16\n"
        "section one 1\n  play chords\n  play climb\n  play chords on=r transpose=2\n");
    const std::vector<NoteEvent> all = music::SequenceSong(song);
    auto midis = [&](int instrument, int64_t start) {
        std::vector<int> out;
        for (const NoteEvent& e : all)
            if (e.instrument == instrument && e.start == start)
                out.push_back(static_cast<int>(e.midi));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Within [54, 66): A minor as a3 c4 e4, F major as a3 c4 f4.
    EXPECT_EQ(midis(0, 0), (std::vector<int>{57, 60, 64}));
    EXPECT_EQ(midis(0, song.StepFrame(8)), (std::vector<int>{57, 60, 65}));
    // Two steps a note, up through two octaves, then round again.
    std::vector<int> climb;
    // Instrument 1 is the pluck. rate=2 gives a note every two steps, so 16 steps give eight
    // notes: a3 c4 e4, the same an octave up, then a wrap back to the start.
    for (const NoteEvent& e : all)
        if (e.instrument == 1) {
            climb.push_back(static_cast<int>(e.midi));
            EXPECT_EQ(e.end - e.start, song.StepFrame(1));  // gate 0.5 of two steps
        }
    EXPECT_EQ(climb, (std::vector<int>{57, 60, 64, 69, 72, 76, 57, 60}));
    // Played on another instrument, two semitones up, with its root below.
    EXPECT_EQ(midis(2, 0), (std::vector<int>{47, 54, 59, 62}));
}

// swing 0.2 moves steps 1 and 3 a fifth of a step late, to 1.2 and 3.2, while steps 0 and 2 keep
// their places.
TEST(Score, SwingDelaysTheOffbeatSixteenths) {
    Song song = Parse(
        "swing 0.2\ninstrument h hat\npattern p h\n  xxxx............\nsection s 1\n  play p\n");
    const std::vector<NoteEvent> all = music::SequenceSong(song);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].start, 0);
    EXPECT_EQ(all[1].start, song.StepFrame(1.2));
    EXPECT_EQ(all[2].start, song.StepFrame(2));
    EXPECT_EQ(all[3].start, song.StepFrame(3.2));
}

TEST(Score, SeedsDependOnTheSongSeedOnly) {
    const std::string body =
        "instrument h hat humanize=0.5\npattern p h\n  xxxxxxxxxxxxxxxx\nsection s 2\n  play p\n";
    std::vector<NoteEvent> a = music::SequenceSong(Parse(body));
    std::vector<NoteEvent> b = music::SequenceSong(Parse(body));
    std::vector<NoteEvent> c = music::SequenceSong(Parse("seed 7\n" + body));
    // 16 hat hits a bar over two bars.
    ASSERT_EQ(a.size(), 32u);
    bool anyDiffers = false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Two parses of the same text agree on every seed and velocity, so humanizing is
        // repeatable.
        EXPECT_EQ(a[i].seed, b[i].seed);
        EXPECT_EQ(a[i].velocity, b[i].velocity);
        // A different song seed must change at least one event's seed.
        anyDiffers |= a[i].seed != c[i].seed;
    }
    EXPECT_TRUE(anyDiffers);
}

TEST(Score, FingerprintIgnoresCommentsAndSpacing) {
    // a and b differ only in comments, blank lines and spacing; c changes the tempo.
    const std::string a = "interlude-score 1\ntempo 120   # fast\n\nsection a 1\n";
    const std::string b = "interlude-score 1\n  tempo   120\nsection a 1   # one bar\n";
    const std::string c = "interlude-score 1\ntempo 100\nsection a 1\n";
    EXPECT_EQ(music::ScoreFingerprint(a), music::ScoreFingerprint(b));
    EXPECT_NE(music::ScoreFingerprint(a), music::ScoreFingerprint(c));
}

// One bad score: its text, the line its error must name (0 for empty text), and a piece of the
// expected message.
struct BadScore {
    const char* text;
    int line;
    const char* message;
};

TEST(Score, MistakesAreReportedWithTheirLine) {
    // Some errors land on the line that opens a construct: "xxx" is three steps, not a multiple of
    // 16, and is reported on its pattern line, 3. tempo 130 gives 20 × 60 / 130 ≈ 9.23 rows a
    // beat, which is not whole, while 120 gives 10.
    const BadScore cases[] = {
        {"", 0, "first line must be"},
        {"interlude-score 2\n", 1, "first line must be"},
        {"interlude-score 1\ntempo 130\nsection a 1\n", 2, "whole number of rows"},
        {"interlude-score 1\ntempo fast\nsection a 1\n", 2, "one number"},
        {"interlude-score 1\ninstrument x theremin\nsection a 1\n", 2, "unknown instrument kind"},
        {"interlude-score 1\ninstrument x kick\ninstrument x kick\nsection a 1\n", 3,
         "defined twice"},
        {"interlude-score 1\ninstrument x kick gain=99\nsection a 1\n", 2,
         "gain must be -60 to 12"},
        {"interlude-score 1\ninstrument x kick wobble=1\nsection a 1\n", 2, "unknown setting"},
        {"interlude-score 1\ninstrument x bass\npattern p x\n  a2 q3\nsection a 1\n", 4,
         "not a step"},
        {"interlude-score 1\ninstrument x bass\npattern p x\n  a11\nsection a 1\n", 4,
         "not a note"},
        {"interlude-score 1\ninstrument x bass\npattern p x\n  Aq\nsection a 1\n", 4,
         "not a chord"},
        {"interlude-score 1\ninstrument x bass\npattern p x\n  xxx\nsection a 1\n", 3,
         "not a whole number of bars"},
        {"interlude-score 1\ninstrument x bass\npattern p x\n  x:0 .:16\nsection a 1\n", 4,
         "length after ':'"},
        {"interlude-score 1\nsection a 2\n  play nothing\n", 3, "unknown pattern"},
        {"interlude-score 1\ninstrument x kick\npattern p x\n  x:16\nsection a 2\n  play p "
         "bars=2-3\n",
         6, "bar range"},
        {"interlude-score 1\ninstrument x kick\nsection a 2\n  sweep x volume 1\n", 4,
         "level, lowpass or highpass"},
        {"interlude-score 1\nsection a 2\n  sweep master lowpass 5\n", 3,
         "lowpass values must be 20 to 20000"},
        {"interlude-score 1\nreverb size=1.5\nsection a 1\n", 2, "reverb size must be 0 to 0.98"},
        {"interlude-score 1\nreverb damp=2\nsection a 1\n", 2, "reverb damp must be 0 to 1"},
        {"interlude-score 1\nmaster gain=100\nsection a 1\n", 2, "master gain must be -40 to 40"},
        {"interlude-score 1\ndelay feedback=1\nsection a 1\n", 2,
         "delay feedback must be 0 to 0.9"},
        {"interlude-score 1\ninstrument x bass\npattern p x\n  c9:16\nsection a 1\n  play p "
         "transpose=12\n",
         6, "leaves midi 0 to 127"},
        {"interlude-score 1\nsection a 0\n", 2, "section <name> <bars"},
        {"interlude-score 1\ntempo 120\n", 2, "no section"},
        {"interlude-score 1\nplay p\nsection a 1\n", 2, "unknown statement"},
    };
    for (const BadScore& c : cases) {
        Song song;
        std::vector<std::string> errors;
        EXPECT_FALSE(music::ParseScore(c.text, "bad.score", song, errors)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        // Some error must start with the file name and the case's line, in exactly this form.
        const std::string prefix = "bad.score:" + std::to_string(c.line) + ": ";
        bool found = false;
        for (const std::string& e : errors)
            found |= e.rfind(prefix, 0) == 0 && e.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << "for\n"
                           << c.text << "expected " << prefix << "... " << c.message << "\ngot "
                           << errors.front();
    }
}

}  // namespace
