// The decoders tell a sound's length from the file's index, without decoding.
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/sound_decoder.h"
#include "support/sound_fixtures.h"

namespace {

// TotalFrames comes from the file's index; counting what Read gives until it returns 0 checks that
// figure against the real decode.
TEST(SoundDecoder, TellsTheFramesOfTheWholeSound) {
    const struct {
        const char* file;
        int64_t frames;
    } cases[] = {
        {"tone_22050_mono.ogg", 22050},   {"music_4s.ogg", 4 * 44100},
        {"tone_22050_mono.mp3", 22050},   {"tone_44100_stereo.mp3", 66150},
        {"tone_48000_stereo.mp3", 48000},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = ReadFixture(c.file);
        std::unique_ptr<platform::SoundDecoder> decoder = platform::SoundDecoder::Open(bytes);
        ASSERT_NE(decoder, nullptr) << c.file;
        EXPECT_EQ(decoder->TotalFrames(), c.frames) << c.file;
        // As many as decoding gives.
        std::vector<float> out(4096 * 2);
        int64_t decoded = 0;
        while (int got = decoder->Read(out.data(), 4096)) decoded += got;
        EXPECT_EQ(decoded, c.frames) << c.file;
    }
}

}  // namespace
