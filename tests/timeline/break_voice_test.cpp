// The line that says a break, joined from the clips under res/voice/: as
// long as its clips, without a step at a join beyond what the clips have,
// as loud as the other lines (ffmpeg's EBU R128 meter), and the plain line
// in its place, said once, when a clip is missing or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/sound_decoder.h"
#include "platform/system/file_bytes.h"
#include "support/process.h"
#include "support/sound_fixtures.h"
#include "support/temporary_folder.h"
#include "timeline/break_voice.h"
#include "timeline/show_sound.h"
#include "timeline/spoken_break.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRes = fs::path(INTERLUDE_SOURCE_DIR) / "res";

struct Decoded {
    std::vector<float> samples;
    int channels = 0, rate = 0;
};

Decoded Decode(const fs::path& path) {
    Decoded sound;
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path.string().c_str(), &bytes)) return sound;
    const auto decoder = platform::SoundDecoder::Open(bytes);
    if (!decoder) return sound;
    sound.channels = decoder->outputChannels();
    sound.rate = decoder->rate();
    std::vector<float> block(4096 * 2);
    while (const int got = decoder->Read(block.data(), 4096)) {
        sound.samples.insert(sound.samples.end(), block.begin(),
                             block.begin() + got * sound.channels);
    }
    return sound;
}

// The largest step from one sample to the next in [from, to).
float LargestStep(const std::vector<float>& samples, size_t from, size_t to) {
    float largest = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < samples.size(); ++i) {
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    }
    return largest;
}

// Integrated loudness in LUFS, as ffmpeg's ebur128 filter measures a mono
// float WAV of the samples; NaN when it cannot tell.
double Loudness(const std::vector<float>& samples, int rate) {
    const TemporaryFolder temporary("break-voice");
    const std::string folder = temporary.path();
    const std::string wav = folder + "/line.wav";
    {
        std::ofstream out(wav, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const auto bytes = static_cast<uint32_t>(samples.size() * 4);
        out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8);
        u32(16), u16(3), u16(1), u32(rate), u32(rate * 4), u16(4), u16(32);
        out.write("data", 4), u32(bytes);
        out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    }
    std::string output;
    RunCommand(
        {"ffmpeg", "-nostats", "-hide_banner", "-i", wav, "-af", "ebur128", "-f", "null", "-"}, {},
        std::chrono::seconds(30), &output);
    fs::remove_all(folder);
    std::smatch m;
    if (!std::regex_search(output, m,
                           std::regex("Integrated loudness:\\s+I:\\s+(-?[0-9.]+) LUFS"))) {
        ADD_FAILURE() << output;
        return std::nan("");
    }
    return std::stod(m[1]);
}

class BreakVoiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::OpenOfflineMixer()); }
    void TearDown() override {
        ForgetBreakVoice();
        platform::CloseAudioOutput();
        voiceSevenMinutes = 0;
    }
};

TEST_F(BreakVoiceTest, EachLineIsItsClipsJoinedWithoutAStepAsLoudAsTheOtherLines) {
    ASSERT_TRUE(LoadBreakVoice(kRes.string().c_str())) << BreakVoiceProblem();
    EXPECT_EQ(BreakVoiceProblem(), "");

    // The nine lines of the show, and the one the joined line stands for.
    double sum = 0;
    for (const ShowSound& sound : kShowSounds) {
        if (sound.handle == &musicStream) continue;
        const Decoded line = Decode(fs::path(INTERLUDE_SOURCE_DIR) / sound.path);
        ASSERT_EQ(line.channels, 1) << sound.path;
        sum += Loudness(line.samples, line.rate);
    }
    const double nineLines = sum / (kShowSoundCount - 1);
    const Decoded plain = Decode(kRes / "you_have_7_minutes.mp3");
    const double plainLine = Loudness(plain.samples, plain.rate);

    for (const int minutes : {1, 7, 12, 59, 60, 61, 125}) {
        const std::vector<std::string_view> words = BreakInWords(minutes * 60.0);
        SCOPED_TRACE(SpokenText(words));
        const JoinedLine line = JoinVoiceClips(words);
        ASSERT_EQ(line.channels, 1);
        ASSERT_EQ(line.rate, 22050);

        // As long as its clips, each as its file decodes; the line neither
        // starts nor ends a join with a step the clips on either side do
        // not have within them.
        size_t at = 0;
        float clipsOwn = 0;
        std::vector<size_t> joins;
        for (std::string_view word : words) {
            const Decoded clip = Decode(VoiceClipPath(word, kRes.string()));
            ASSERT_EQ(clip.rate, line.rate) << word;
            clipsOwn = std::max(clipsOwn, LargestStep(clip.samples, 0, clip.samples.size()));
            // Each starts and ends near silence.
            EXPECT_LT(std::abs(clip.samples.front()), 0.01f) << word;
            EXPECT_LT(std::abs(clip.samples.back()), 0.01f) << word;
            at += clip.samples.size();
            joins.push_back(at);
        }
        EXPECT_EQ(line.samples.size(), at);
        joins.pop_back();
        for (size_t join : joins) {
            EXPECT_LE(LargestStep(line.samples, join - 8, join + 8), clipsOwn) << "at " << join;
            EXPECT_LT(LargestStep(line.samples, join, join + 1), 0.01f) << "at " << join;
        }
        const double seconds = double(line.samples.size()) / line.rate;
        EXPECT_GT(seconds, 1.0);
        EXPECT_LT(seconds, 5.0);

        const double loudness = Loudness(line.samples, line.rate);
        EXPECT_NEAR(loudness, plainLine, 1.0);
        EXPECT_NEAR(loudness, nineLines, 1.0);
        std::printf("%-48s %.2f s, %.1f LUFS (the plain line %.1f, the nine %.1f)\n",
                    SpokenText(words).c_str(), seconds, loudness, plainLine, nineLines);
    }
}

// The line joined for the time left, the same stream while the words stay,
// new words once the last have been said.
TEST_F(BreakVoiceTest, TheLineSaysTheTimeLeftAndChangesOnlyWhenItIsNotPlaying) {
    ASSERT_TRUE(LoadBreakVoice(kRes.string().c_str()));
    ASSERT_TRUE(platform::StartAudioOutput());
    const platform::StreamHandle twelve = BreakVoiceLine(12 * 60 + 29);
    ASSERT_NE(twelve, 0u);
    const int64_t twelveBytes = platform::StreamLengthBytes(twelve);
    EXPECT_EQ(twelveBytes, int64_t(JoinVoiceClips(BreakInWords(12 * 60)).samples.size()) * 2);
    EXPECT_EQ(BreakVoiceLine(11 * 60 + 31), twelve);
    EXPECT_EQ(platform::StreamLengthBytes(twelve), twelveBytes);

    platform::PlayStream(twelve, false);
    std::vector<int16_t> heard(2 * 4410);
    platform::MixOffline(heard.data(), 4410);
    // Playing: it goes on with its words.
    EXPECT_EQ(BreakVoiceLine(59 * 60), twelve);
    EXPECT_EQ(platform::StreamLengthBytes(twelve), twelveBytes);
    StopBreakVoiceLine();
    EXPECT_EQ(BreakVoiceLine(59 * 60), twelve);
    EXPECT_EQ(platform::StreamLengthBytes(twelve),
              int64_t(JoinVoiceClips(BreakInWords(59 * 60)).samples.size()) * 2);
}

TEST_F(BreakVoiceTest, AClipMissingOrDamagedGivesThePlainLineAndSaysWhich) {
    voiceSevenMinutes =
        platform::CreateStreamFromFile((kRes / "you_have_7_minutes.mp3").string().c_str());
    ASSERT_NE(voiceSevenMinutes, 0u);
    const TemporaryFolder temporary("break-voice");
    const std::string folder = temporary.path();
    fs::create_directory(folder + "/voice");
    for (const auto& entry : fs::directory_iterator(kRes / "voice")) {
        fs::copy_file(entry.path(), fs::path(folder) / "voice" / entry.path().filename());
    }
    const std::string twelve = folder + "/voice/twelve.mp3";
    const std::string plain =
        "; the announcement says its plain line (res/you_have_7_minutes.mp3), not the break's "
        "length";
    const std::vector<uint8_t> whole = [&] {
        std::vector<uint8_t> bytes;
        platform::ReadFileBytes(twelve.c_str(), &bytes);
        return bytes;
    }();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;  // none: missing
        std::string said;
    } kCases[] = {
        {"missing", {}, twelve + ": missing" + plain},
        {"cut short",
         {whole.begin(), whole.begin() + whole.size() / 2},
         twelve + ": damaged" + plain},
        {"not a sound", std::vector<uint8_t>(4000, 0x55),
         twelve + ": not a sound that can be played" + plain},
        {"of another rate", {}, twelve + ": not in the format of the other clips" + plain},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove(twelve);
        if (!c.bytes.empty()) {
            std::ofstream(twelve, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        } else if (std::strcmp(c.name, "of another rate") == 0) {
            fs::copy_file(FixturePath("tone_44100_stereo.mp3"), twelve);
        }
        EXPECT_FALSE(LoadBreakVoice(folder.c_str()));
        EXPECT_EQ(BreakVoiceProblem(), c.said);
        EXPECT_EQ(BreakVoiceLine(7 * 60), voiceSevenMinutes);
        EXPECT_TRUE(JoinVoiceClips(BreakInWords(7 * 60)).samples.empty());
    }
    fs::remove_all(folder);
}

}  // namespace
