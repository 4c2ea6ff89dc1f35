// One decoder's frames brought to the output rate with a windowed-sinc
// filter (passed through untouched when the rates agree). Used by one thread
// at a time: the mixer while the sound plays, the main thread otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/sound_decoder.h"

namespace platform {

class ResampledSound {
public:
    // Sets up the filter and the buffers for `decoder` played at
    // `outputRate`, and decodes the first block. Allocates; Pull never does.
    void Init(SoundDecoder* decoder, int outputRate);
    // Goes on from source frame `frame`: seeks the decoder there (a little
    // before it, for the filter's taps) and decodes the first block, so that
    // the mixer starts warm. False, with the sound unchanged but for its
    // decoder's position, when the decoder cannot get there.
    bool StartAt(int64_t frame);

    // Writes up to `frames` interleaved output frames of channels() to
    // `out`. Returns fewer (down to 0) once the sound has ended.
    int Pull(float* out, int frames);

    int channels() const { return channels_; }
    // The source frame that the next output frame is taken at, in 32.32
    // fixed point, and how far it moves per output frame.
    uint64_t position() const { return position_; }
    uint64_t step() const { return step_; }
    // Every frame of the sound has been put out.
    bool ended() const {
        return ended_ || (decoderDone_ && static_cast<int64_t>(position_ >> 32) >= endFrame_);
    }
    // Frames the decoder delivered in all; valid once ended().
    int64_t endFrame() const { return endFrame_; }

    static constexpr int kHalfTaps = 32;
    static constexpr int kPhases = 256;

private:
    // Starts at `frame` with the decoder standing where the buffer needs
    // its next frame: at frame - behind_, or at 0 when that lies before it.
    void Reset(int64_t frame);
    void Fill();

    SoundDecoder* decoder_ = nullptr;
    int channels_ = 1;
    uint64_t step_ = uint64_t{1} << 32;
    bool passThrough_ = true;
    // Frames the filter reads before and after the frame it stands on.
    int behind_ = 0;
    int ahead_ = 0;
    // (kPhases + 1) rows of 2 * kHalfTaps weights.
    std::vector<float> kernel_;
    std::vector<float> weights_;

    // Source frames [bufferStart_, bufferStart_ + bufferFrames_).
    std::vector<float> buffer_;
    int bufferCapacity_ = 0;
    int64_t bufferStart_ = 0;
    int bufferFrames_ = 0;

    uint64_t position_ = 0;
    bool decoderDone_ = false;
    bool ended_ = false;
    int64_t endFrame_ = 0;
};

}  // namespace platform
