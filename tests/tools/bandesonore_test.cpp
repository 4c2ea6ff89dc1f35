// The committed res/bandesonore.ogg against show/music.score: the file is
// what the score makes (its fingerprint, and stretches rendered afresh
// compared with the decoded file within the codec's tolerance), it opens as
// the show's music stream, and it keeps the length, bars on rows, loudness
// and peaks the show relies on.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp.h"
#include "loudness.h"
#include "platform/audio/audio.h"
#include "render.h"
#include "score.h"

namespace {

const std::string kScore = std::string(SOURCE_DIR) + "/show/music.score";
const std::string kMusic = std::string(SOURCE_DIR) + "/res/bandesonore.ogg";

struct Committed : ::testing::Test {
    static void SetUpTestSuite() {
        std::vector<std::string> errors;
        ASSERT_TRUE(music::ReadText(kScore, text));
        ASSERT_TRUE(music::ParseScore(text, kScore, song, errors)) << errors.front();
    }
    static std::string text;
    static music::Song song;
};
std::string Committed::text;
music::Song Committed::song;

// Frames [from, from + count) of the file as interleaved stereo.
std::vector<float> Decode(OggVorbis_File& vf, int64_t from, int64_t count) {
    std::vector<float> out;
    if (ov_pcm_seek(&vf, from) != 0) return out;
    out.reserve(count * 2);
    int section = 0;
    while (static_cast<int64_t>(out.size()) < count * 2) {
        float** pcm = nullptr;
        long n = ov_read_float(
            &vf, &pcm, static_cast<int>(std::min<int64_t>(4096, count - out.size() / 2)), &section);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i) {
            out.push_back(pcm[0][i]);
            out.push_back(pcm[1][i]);
        }
    }
    return out;
}

TEST_F(Committed, ScoreKeepsTheShowsTimeFrame) {
    // 8:00 give or take 0:15, beats and every section on whole rows.
    const double seconds = static_cast<double>(song.totalFrames()) / music::kRate;
    EXPECT_GE(seconds, 465.0);
    EXPECT_LE(seconds, 495.0);
    EXPECT_EQ(song.rowsPerBeat(), std::round(song.rowsPerBeat()));
    for (const music::Section& s : song.sections) {
        const double row = static_cast<double>(song.BarFrame(s.firstBar)) / music::kRate * 20.0;
        EXPECT_NEAR(row, std::round(row), 1e-9) << s.name;
    }
}

TEST_F(Committed, FileCarriesTheScoresFingerprintAndLength) {
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(kMusic.c_str(), &vf), 0) << kMusic;
    const vorbis_info* info = ov_info(&vf, -1);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->rate, music::kRate);
    EXPECT_EQ(ov_pcm_total(&vf, -1), song.totalFrames());
    const char* fingerprint = vorbis_comment_query(ov_comment(&vf, -1), "SCORE", 0);
    ASSERT_NE(fingerprint, nullptr);
    EXPECT_EQ(std::string(fingerprint), music::ScoreFingerprint(text))
        << "show/music.score changed without remaking res/bandesonore.ogg (cmake --build <dir> "
           "--target music)";
    ov_clear(&vf);
}

TEST_F(Committed, StretchesRenderedAfreshMatchTheFile) {
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(kMusic.c_str(), &vf), 0) << kMusic;
    // The opening, a groove with the lead, the breakdown's bells and the
    // finale: two bars each, synthesis started eight bars early.
    for (int bar : {2, 41, 97, 221}) {
        const int64_t from = song.BarFrame(bar), to = song.BarFrame(bar + 2);
        const std::vector<float> fresh = music::RenderSong(song, from, to, song.BarFrame(8));
        const std::vector<float> file = Decode(vf, from, to - from);
        ASSERT_EQ(file.size(), fresh.size()) << "bar " << bar + 1;
        double signal = 0, error = 0;
        for (size_t i = 0; i < fresh.size(); ++i) {
            signal += static_cast<double>(fresh[i]) * fresh[i];
            error += static_cast<double>(fresh[i] - file[i]) * (fresh[i] - file[i]);
        }
        // Vorbis keeps these waveforms to within -23 to -28 dB; a changed
        // note or sound leaves far more.
        EXPECT_LT(10.0 * std::log10(error / signal), -18.0) << "bar " << bar + 1;
    }
    ov_clear(&vf);
}

TEST_F(Committed, LoudnessAndPeaksOfTheFile) {
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(kMusic.c_str(), &vf), 0) << kMusic;
    const std::vector<float> all = Decode(vf, 0, song.totalFrames());
    ov_clear(&vf);
    ASSERT_EQ(static_cast<int64_t>(all.size()), song.totalFrames() * 2);
    const music::Meter m = music::Measure(all.data(), song.totalFrames());
    EXPECT_NEAR(m.integrated, -14.0, 1.0);
    EXPECT_LE(m.truePeak, -1.0);
    // The first sound comes with the first note, not before.
    EXPECT_NE(all[0] + all[1] + all[2000] + all[2001], 0.0f);
}

TEST_F(Committed, OpensAsTheShowsMusicStream) {
    ASSERT_TRUE(platform::OpenOfflineMixer());
    const platform::StreamHandle music = platform::CreateStreamFromFile(kMusic.c_str());
    ASSERT_NE(music, 0u);
    // Its whole length in bytes, converted back: the score's length.
    const int64_t bytes = song.totalFrames() * 4;
    EXPECT_NEAR(platform::StreamBytesToSeconds(music, bytes),
                static_cast<double>(song.totalFrames()) / music::kRate, 1e-9);
    ASSERT_TRUE(platform::PlayStream(music, false));
    ASSERT_TRUE(platform::StartAudioOutput());
    std::vector<int16_t> block(music::kRate * 2);
    platform::MixOffline(block.data(), music::kRate);
    int peak = 0;
    for (int16_t s : block) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 300);  // the opening swells in within its first second
    EXPECT_NEAR(platform::StreamBytesToSeconds(music, platform::StreamBytePosition(music)), 1.0,
                0.05);
    platform::CloseAudioOutput();
}

}  // namespace
