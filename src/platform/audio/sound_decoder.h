// Decoding of Ogg Vorbis and MP3 held in memory into 32-bit float frames,
// for the audio layer. A decoder is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace platform {

class SoundDecoder {
public:
    // Sniffs the bytes (Ogg Vorbis by its page signature, MP3 otherwise) and
    // opens a decoder over them; null when they do not decode. The bytes must
    // outlive the decoder.
    static std::unique_ptr<SoundDecoder> Open(std::span<const uint8_t> bytes);
    // A decoder over sound already decoded: interleaved `samples` of
    // `channels` (1 or 2) at `rate`; null for a format the mixer cannot play.
    // The samples must outlive the decoder.
    static std::unique_ptr<SoundDecoder> OpenSamples(std::span<const float> samples, int channels,
                                                     int rate);
    virtual ~SoundDecoder() = default;

    int rate() const { return rate_; }
    // The channels of the file itself; they give its byte rate.
    int fileChannels() const { return fileChannels_; }
    // The channels Read delivers: 1 for mono, 2 for everything else, which
    // is folded down to stereo.
    int outputChannels() const { return fileChannels_ == 1 ? 1 : 2; }

    // Decodes up to `frames` interleaved frames of outputChannels() into
    // `out`. Returns the frames written; 0 at the end of the sound or at
    // damage it cannot get past. Allocates nothing once the first frames
    // have been decoded.
    virtual int Read(float* out, int frames) = 0;
    // Moves to `frame` (0 is the first; the sound's length at most), so
    // that Read goes on from there. False when the decoder cannot get there.
    virtual bool Seek(int64_t frame) = 0;
    // The frames of the whole sound as the file's index tells them, without
    // decoding it; -1 when it does not tell.
    virtual int64_t TotalFrames() = 0;

protected:
    int rate_ = 0;
    int fileChannels_ = 0;
};

}  // namespace platform
