// The renderer: the same bytes every run, a stretch rendered alone equal to
// the same stretch of the whole, the meter, the limiter, the sweeps and the
// ducking under the kick.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dsp.h"
#include "loudness.h"
#include "ogg_vorbis.h"
#include "render.h"
#include "score.h"

namespace {

// Parses a score under the name "t.score". A failed parse is recorded as a nonfatal test failure
// showing the first error, and the song is returned anyway so the test carries on.
music::Song Parse(const std::string& text) {
    music::Song song;
    std::vector<std::string> errors;
    EXPECT_TRUE(music::ParseScore(text, "t.score", song, errors))
        << (errors.empty() ? "" : errors.front());
    return song;
}

// A little of everything: noise drums, pitched voices, every send, the
// ducking, sweeps on a track and on the master.
const char* kBusyScore = R"(interlude-score 1
tempo 120
swing 0.1
master gain=6 ceiling=-1.5 tail=2
instrument k kick
instrument h hat humanize=0.3
instrument c clap reverb=0.5
instrument b bass duck=0.5
instrument p pad duck=0.7 chorus=0.6 reverb=0.5
instrument l lead delay=0.5 reverb=0.3
instrument a pluck arp=updown center=70 delay=0.4
instrument g bell reverb=0.6
instrument n noise attack=3
pattern beat k
  X...x...X...x...
pattern hats h
  oxXxoxXxoxXxoxXx
pattern claps c
  ....x.......x...
pattern low b
  . a2 a2 a3 . a2 a2 a3 . f2 f2 f3 . g2 g2 g3
pattern chords p
  Am:8 F:4 G:4
pattern line l
  e5:3 d5 c5:2 d5:2 e5:4 a4:4
pattern climb a
  Am:16
pattern ring g
  e6:8 c6:8
pattern rise n
  x:32
section a 4
  play beat
  play hats
  play claps bars=2-4
  play low
  play chords
  play line bars=3-4
  play climb
  play ring bars=2
  play rise bars=3-4
  sweep a lowpass 500 8000 bars=1-3
  sweep master highpass 20 200 bars=4
)";

// Error energy relative to signal energy over samples [first, first + count), in dB: an error with
// a tenth of the signal's energy gives -10 dB. The 1e-30 terms keep the logarithm finite when the
// two agree exactly or are both silent; two silent stretches read 0 dB.
double ErrorDb(const std::vector<float>& a, const std::vector<float>& b, size_t first,
               size_t count) {
    double signal = 0, error = 0;
    for (size_t i = first; i < first + count; ++i) {
        signal += static_cast<double>(a[i]) * a[i];
        error += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
    }
    return 10.0 * std::log10((error + 1e-30) / (signal + 1e-30));
}

// Rendering must be deterministic. A stretch rendered with synthesis begun earlier must also match
// the same frames cut from a full render, which is what lets long music be checked a few bars at a
// time.
TEST(Render, TheSameSamplesEveryRunAndAStretchEqualsTheWhole) {
    const music::Song song = Parse(kBusyScore);
    const std::vector<float> whole = music::RenderSong(song);
    // Two interleaved floats per frame, so the whole render covers exactly the song's frames.
    ASSERT_EQ(whole.size(), static_cast<size_t>(song.totalFrames()) * 2);
    EXPECT_EQ(whole, music::RenderSong(song));
    // Bar 4 alone, synthesis started two bars early.
    const int64_t from = song.BarFrame(3), to = song.BarFrame(4);
    const std::vector<float> stretch = music::RenderSong(song, from, to, song.BarFrame(2));
    ASSERT_EQ(stretch.size(), static_cast<size_t>(to - from) * 2);
    std::vector<float> same(whole.begin() + from * 2, whole.begin() + to * 2);
    // Close to, but not bit-exact with, the whole render: the error must sit 80 dB under the
    // signal.
    EXPECT_LT(ErrorDb(same, stretch, 0, same.size()), -80.0);
}

TEST(Render, NothingBeforeTheFirstNoteAndNoPeakAboveTheCeiling) {
    // A hot master: the limiter must hold every true peak at the ceiling.
    std::string text = kBusyScore;
    // "master gain=6" is 13 characters long; raising it to 24 dB drives the mix far over the
    // ceiling of -1.5.
    text.replace(text.find("master gain=6"), 13, "master gain=24");
    // A one-bar section with no play lines goes first, so all BarFrame(1) * 2 interleaved samples
    // of bar 1 must come out as exact zeros.
    text.replace(text.find("section a 4"), 11, "section rest 1\nsection a 4");
    const music::Song song = Parse(text);
    std::vector<float> gain;
    // This overload also fills gain, which the test scans for its lowest value.
    const std::vector<float> out = music::RenderSong(song, &gain);
    for (int64_t i = 0; i < song.BarFrame(1) * 2; ++i) ASSERT_EQ(out[i], 0.0f) << "sample " << i;
    const music::Meter m = music::Measure(out.data(), static_cast<int64_t>(out.size() / 2));
    // The ceiling of -1.5 dBTP, with 0.05 dB of slack for the meter.
    EXPECT_LE(m.truePeak, -1.5 + 0.05);
    EXPECT_GT(m.truePeak, -2.5);  // it limits, it does not crush
    float deepest = 1.0f;
    for (float g : gain) deepest = std::min(deepest, g);
    // Somewhere the gain fell below half, so the 24 dB master was really pulled down.
    EXPECT_LT(deepest, 0.5f);
}

TEST(Render, SettingsAtTheEndsOfTheirRangesStayFiniteAndLimited) {
    // High notes on fast oscillators, steep resonance, the loudest gains.
    const music::Song song = Parse(R"(interlude-score 1
master gain=40 tail=1
reverb size=0.98 damp=0
delay feedback=0.9 steps=0.25
chorus depth=19.5 base=20.5 rate=10
instrument b bell ratio=20 index=20 gain=12 reverb=1 delay=1 chorus=1
instrument t tom pitch=10 pitch2=10000 fdecay=20 decay=20 gain=12
instrument h hat decay=20 gain=12
instrument p pad voices=9 detune=100 resonance=0.95 cutoff=20000 gain=12 vibrato=2
instrument l lead resonance=0.95 envmod=20000 vibrato=2 gain=12
pattern bells b
  g9:16
pattern toms t
  g9:16
pattern hats h
  g9:16
pattern chords p
  Bmaj9:16
pattern line l
  g9:16
section a 2
  play bells
  play toms
  play hats
  play chords
  play line
  sweep l lowpass 20 20000
)");
    // Every sample must be a finite number within [-1, 1]; the first bad one stops the test and
    // reports its index.
    const std::vector<float> out = music::RenderSong(song);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
        ASSERT_LE(std::fabs(out[i]), 1.0f) << "sample " << i;
    }
}

TEST(Render, MeterReadsASineAsBroadcastMetersDo) {
    // 1 kHz at -20 dBFS in both channels: -20 LUFS (within the K-weighting's
    // 0.7 dB lift at 1 kHz) and -20 dBTP.
    std::vector<float> tone(music::kRate * 10 * 2);
    // -20 dBFS is an amplitude of 10^(-20/20) = 0.1.
    const float amplitude = std::pow(10.0f, -20.0f / 20.0f);
    for (size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] =
            amplitude * std::sin(2.0 * M_PI * 1000.0 * i / music::kRate);
    const music::Meter m = music::Measure(tone.data(), static_cast<int64_t>(tone.size() / 2));
    EXPECT_NEAR(m.integrated, -20.0, 0.8);
    EXPECT_NEAR(m.truePeak, -20.0, 0.1);
    // One second of silence (44100 frames) reads the meter's floor of -70 LUFS rather than minus
    // infinity.
    const music::Meter silence = music::Measure(std::vector<float>(44100 * 2).data(), 44100);
    EXPECT_EQ(silence.integrated, -70.0);
}

// RMS over frames [from, to) of an interleaved stereo buffer with both channels pooled: the sum of
// squares of (to - from) * 2 samples, divided by that count.
double Rms(const std::vector<float>& v, int64_t from, int64_t to) {
    double sum = 0;
    for (int64_t i = from * 2; i < to * 2; ++i) sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / static_cast<double>((to - from) * 2));
}

// The pad fades from -40 dB to 0 over section a. In section b, a kick at -60 dB still ducks the
// pad fully through duck=1.
TEST(Render, SweepsAndDuckingShapeTheLevel) {
    const music::Song song = Parse(R"(interlude-score 1
master tail=0
instrument k kick gain=-60
instrument p pad attack=0 release=0.01 duck=1
pattern beat k
  x...............
pattern hold p
  Am:16
section a 2
  play hold
  sweep p level -40 0
section b 1
  play hold
  play beat
)");
    const std::vector<float> out = music::RenderSong(song);
    // bar is the length of one bar, since the first bar starts at frame 0; beat is a quarter of
    // it.
    const int64_t bar = song.BarFrame(1), beat = bar / 4;
    // The fade climbs 40 dB over two bars.
    const double early = Rms(out, beat / 4, beat), late = Rms(out, 2 * bar - beat, 2 * bar);
    EXPECT_GT(20.0 * std::log10(late / early), 25.0);
    // Right after the (silent) kick the pad all but vanishes, then recovers.
    const int64_t kick = 2 * bar;
    // ducked covers frames 200 to 1200 after the kick; back is the bar's last beat, once the
    // ducking has let go.
    const double ducked = Rms(out, kick + 200, kick + 1200),
                 back = Rms(out, kick + 3 * beat, kick + 4 * beat);
    EXPECT_LT(ducked, 0.3 * back);
}

// Encoding the same audio twice must give byte-identical files, and a path in a missing folder
// must fail with a message.
TEST(Render, OggVorbisBytesAreTheSameEveryRun) {
    const music::Song song = Parse(kBusyScore);
    const std::vector<float> audio = music::RenderSong(song);
    const std::string dir = ::testing::TempDir();
    std::string error;
    ASSERT_TRUE(music::WriteOggVorbis(dir + "/one.ogg", audio, 0.5f, {{"SCORE", "x"}}, error))
        << error;
    ASSERT_TRUE(music::WriteOggVorbis(dir + "/two.ogg", audio, 0.5f, {{"SCORE", "x"}}, error))
        << error;
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file into memory; a file that cannot be opened gives an empty vector.
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    // Without this check, two unreadable files would compare equal.
    EXPECT_FALSE(bytes(dir + "/one.ogg").empty());
    EXPECT_EQ(bytes(dir + "/one.ogg"), bytes(dir + "/two.ogg"));
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen((dir + "/one.ogg").c_str(), &vf), 0);
    // Decoding reports exactly the song's frame count, so encoding neither pads nor trims.
    EXPECT_EQ(ov_pcm_total(&vf, -1), song.totalFrames());
    ov_clear(&vf);
    EXPECT_FALSE(music::WriteOggVorbis(dir + "/no/such/folder/x.ogg", audio, 0.5f, {}, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    std::remove((dir + "/one.ogg").c_str());
    std::remove((dir + "/two.ogg").c_str());
}

}  // namespace
