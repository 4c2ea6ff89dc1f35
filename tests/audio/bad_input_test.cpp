// Missing, damaged and hostile sound files: handle 0 or a stream that plays
// what it can, never a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "platform/audio/audio.h"
#include "support/sound_fixtures.h"
#include "support/temporary_folder.h"

namespace {

using platform::StreamHandle;

// Every case opens an offline mixer and starts its output before any stream is made, since streams
// need an output; the case that checks this closes it again.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::OpenOfflineMixer());
        platform::StartAudioOutput();
        ASSERT_TRUE(folder_.ok());
    }
    void TearDown() override { platform::CloseAudioOutput(); }

    // Writes the bytes under the test folder and returns the path; an empty vector gives an empty
    // file.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = folder_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    TemporaryFolder folder_{"interlude-audio"};
};

TEST_F(BadInput, FilesThatAreNotThereOrNotFilesGiveHandleZero) {
    const std::string fifo = folder_ / "fifo.mp3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A missing file, the folder itself, a FIFO with no writer (opening it to read would block
    // until one came, so a hang), an empty file and an empty path.
    for (const std::string& path :
         {folder_ / "missing.mp3", folder_.path(), fifo, Write("empty.ogg", {}), std::string()}) {
        EXPECT_EQ(platform::CreateStreamFromFile(path.c_str()), 0u) << path;
    }
    EXPECT_EQ(platform::CreateStreamFromFile(nullptr), 0u);
    // The mixer carries on as before.
    StreamHandle good = platform::CreateStreamFromFile(FixturePath("tone_22050_mono.mp3").c_str());
    EXPECT_NE(good, 0u);
}

TEST_F(BadInput, NoStreamBeforeThereIsAnOutput) {
    platform::CloseAudioOutput();
    EXPECT_EQ(platform::CreateStreamFromFile(FixturePath("tone_22050_mono.mp3").c_str()), 0u);
    EXPECT_EQ(platform::CreateStreamFromMemory(ReadFixture("tone_22050_mono.ogg")), 0u);
}

// Keeps the leading fraction, rounded down: 0.5 of 1001 bytes keeps 500.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, double part) {
    bytes.resize(static_cast<size_t>(bytes.size() * part));
    return bytes;
}

// Overwrites up to `count` bytes from `from` with bytes from a generator with a fixed seed, so a
// failing case damages the same bytes on every run; the range stops at the end of the data.
std::vector<uint8_t> Scribbled(std::vector<uint8_t> bytes, size_t from, size_t count,
                               unsigned seed) {
    std::mt19937 random(seed);
    for (size_t i = from; i < std::min(bytes.size(), from + count); ++i)
        bytes[i] = static_cast<uint8_t>(random());
    return bytes;
}

// Random bytes with `head` copied over the start, so a decoder sees a real signature and then
// garbage; `head` must not be longer than `size`.
std::vector<uint8_t> Noise(size_t size, unsigned seed, const std::string& head = "") {
    std::vector<uint8_t> bytes = Scribbled(std::vector<uint8_t>(size), 0, size, seed);
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
}

struct DamageCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int64_t fullBytes;  // the length of the undamaged file
    bool mustOpen;      // the damage leaves enough to play
};

TEST_F(BadInput, DamagedFilesGiveHandleZeroOrPlayNoMoreThanTheyHold) {
    const std::vector<uint8_t> ogg = ReadFixture("music_4s.ogg");
    const std::vector<uint8_t> mp3 = ReadFixture("tone_44100_stereo.mp3");
    // Both are in output bytes, four to a 16-bit stereo frame: 4 s at 44100 frames a second is
    // 705600 bytes, and 66150 frames is 264600.
    const int64_t oggBytes = 4 * 44100 * 4;
    const int64_t mp3Bytes = 66150 * 4;
    // Only damage past the headers must still open; the others may open or not.
    const std::vector<DamageCase> cases = {
        {"ogg cut in half", Truncated(ogg, 0.5), oggBytes, true},
        {"mp3 cut in half", Truncated(mp3, 0.5), mp3Bytes, true},
        {"ogg scribbled in the middle", Scribbled(ogg, ogg.size() / 2, 500, 1), oggBytes, true},
        {"mp3 scribbled in the middle", Scribbled(mp3, mp3.size() / 2, 500, 2), mp3Bytes, true},
        {"ogg headers only", Truncated(ogg, 0.05), oggBytes, false},
        {"mp3 first bytes only", Truncated(mp3, 0.01), mp3Bytes, false},
        {"ogg with its headers scribbled", Scribbled(ogg, 28, 200, 3), oggBytes, false},
        {"noise", Noise(1 << 16, 4), mp3Bytes, false},
        {"noise behind an ogg signature", Noise(1 << 16, 5, "OggS"), oggBytes, false},
        {"noise behind an id3 tag", Noise(1 << 16, 6, "ID3\x04"), mp3Bytes, false},
        {"one byte", {0xFF}, mp3Bytes, false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamHandle stream = platform::CreateStreamFromMemory(c.bytes);
        if (c.mustOpen) {
            ASSERT_NE(stream, 0u);
        }
        if (!stream) continue;
        // Whatever it holds plays to an end, and no further than the whole file.
        platform::PlayStream(stream, false);
        std::vector<int16_t> block(2 * 4096);
        // 50 blocks of 4096 frames are 204800 frames, about 4.6 s, more than the longest sound, so
        // every stream has reached its end.
        for (int i = 0; i < 50; ++i) platform::MixOffline(block.data(), 4096);
        const int64_t end = platform::StreamBytePosition(stream);
        std::printf("%s: %lld of %lld bytes\n", c.name, static_cast<long long>(end),
                    static_cast<long long>(c.fullBytes));
        // One more block: a position that still moved would mean the stream runs past its end.
        platform::MixOffline(block.data(), 4096);
        EXPECT_EQ(platform::StreamBytePosition(stream), end) << "still playing";
        EXPECT_LE(end, c.fullBytes);
        if (c.mustOpen) {
            // A stream that had to open plays more than a quarter of the whole: more than 176400
            // bytes of the ogg.
            EXPECT_GT(end, c.fullBytes / 4);
        }
    }
}

}  // namespace
