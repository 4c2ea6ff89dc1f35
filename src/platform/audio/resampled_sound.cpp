#include "platform/audio/resampled_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {
namespace {

constexpr int kTaps = 2 * ResampledSound::kHalfTaps;
// Source frames held at once beyond what the filter needs; one refill
// decodes at most this many.
constexpr int kBufferFrames = 4096;
// Kaiser window shape: about 80 dB of stop-band attenuation.
constexpr double kKaiserBeta = 8.0;
// The pass band ends a little below the lower Nyquist frequency, so that the
// transition band lies under it rather than across it.
constexpr double kCutoff = 0.92;

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

}  // namespace

void ResampledSound::Init(SoundDecoder* decoder, int outputRate) {
    decoder_ = decoder;
    channels_ = decoder->outputChannels();
    const auto sourceRate = static_cast<uint64_t>(decoder->rate());
    const auto output = static_cast<uint64_t>(outputRate);
    step_ = ((sourceRate << 32) + output / 2) / output;
    passThrough_ = step_ == uint64_t{1} << 32;
    behind_ = passThrough_ ? 0 : kHalfTaps - 1;
    ahead_ = passThrough_ ? 0 : kHalfTaps;

    if (!passThrough_) {
        // Cut off at the lower of the two Nyquist frequencies, in cycles per
        // source frame times two.
        const double band = kCutoff * std::min(1.0, double(outputRate) / double(sourceRate));
        const double windowNorm = BesselI0(kKaiserBeta);
        kernel_.assign((kPhases + 1) * kTaps, 0.0f);
        for (int phase = 0; phase <= kPhases; ++phase) {
            const double fraction = double(phase) / kPhases;
            double row[kTaps];
            double sum = 0.0;
            for (int tap = 0; tap < kTaps; ++tap) {
                const double x = (tap - behind_) - fraction;
                const double t = band * x;
                const double sinc =
                    t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double edge = x / kHalfTaps;
                const double window =
                    edge * edge >= 1.0
                        ? 0.0
                        : BesselI0(kKaiserBeta * std::sqrt(1.0 - edge * edge)) / windowNorm;
                row[tap] = band * sinc * window;
                sum += row[tap];
            }
            for (int tap = 0; tap < kTaps; ++tap)
                kernel_[phase * kTaps + tap] = static_cast<float>(row[tap] / sum);
        }
        weights_.assign(kTaps, 0.0f);
    }
    bufferCapacity_ = kBufferFrames + behind_ + ahead_ + 1;
    buffer_.assign(static_cast<size_t>(bufferCapacity_) * channels_, 0.0f);
    Reset(0);  // a fresh decoder stands at its first frame
}

bool ResampledSound::StartAt(int64_t frame) {
    if (frame < 0) frame = 0;
    if (!decoder_->Seek(std::max<int64_t>(0, frame - behind_))) return false;
    Reset(frame);
    return true;
}

void ResampledSound::Reset(int64_t frame) {
    position_ = static_cast<uint64_t>(frame) << 32;
    decoderDone_ = false;
    ended_ = false;
    endFrame_ = 0;
    // The frames before the first one are silence.
    bufferStart_ = frame - behind_;
    bufferFrames_ = static_cast<int>(std::max<int64_t>(0, -bufferStart_));
    std::fill(buffer_.begin(), buffer_.begin() + bufferFrames_ * channels_, 0.0f);
    Fill();
}

void ResampledSound::Fill() {
    const int64_t firstNeeded = static_cast<int64_t>(position_ >> 32) - behind_;
    const int64_t unneeded = std::min<int64_t>(firstNeeded - bufferStart_, bufferFrames_);
    if (unneeded > 0) {
        const int keep = bufferFrames_ - static_cast<int>(unneeded);
        std::memmove(buffer_.data(), buffer_.data() + unneeded * channels_,
                     sizeof(float) * keep * channels_);
        bufferStart_ += unneeded;
        bufferFrames_ = keep;
    }
    const int space = bufferCapacity_ - bufferFrames_;
    if (space <= 0) return;
    if (!decoderDone_) {
        const int got = decoder_->Read(buffer_.data() + bufferFrames_ * channels_, space);
        bufferFrames_ += got;
        if (got < space) {
            decoderDone_ = true;
            endFrame_ = bufferStart_ + bufferFrames_;
        }
    }
    if (decoderDone_) {
        // Silence after the last frame, for the taps that reach past it.
        std::fill(buffer_.begin() + bufferFrames_ * channels_, buffer_.end(), 0.0f);
        bufferFrames_ = bufferCapacity_;
    }
}

int ResampledSound::Pull(float* out, int frames) {
    int made = 0;
    while (made < frames) {
        const auto index = static_cast<int64_t>(position_ >> 32);
        if (decoderDone_ && index >= endFrame_) {
            ended_ = true;
            break;
        }
        // The last frame the filter can stand on with what is buffered.
        int64_t last = bufferStart_ + bufferFrames_ - 1 - ahead_;
        if (decoderDone_) last = std::min(last, endFrame_ - 1);
        if (index > last) {
            Fill();
            continue;
        }
        while (made < frames && static_cast<int64_t>(position_ >> 32) <= last) {
            const auto at = static_cast<int64_t>(position_ >> 32);
            const float* source = buffer_.data() + (at - behind_ - bufferStart_) * channels_;
            float* target = out + made * channels_;
            if (passThrough_) {
                for (int c = 0; c < channels_; ++c) target[c] = source[c];
            } else {
                // Between two of the tabulated phases, weights are blended.
                const auto fraction = static_cast<uint32_t>(position_);
                const uint32_t phase = fraction >> 24;
                const float blend = float(fraction & 0xFFFFFF) * (1.0f / 16777216.0f);
                const float* lower = kernel_.data() + phase * kTaps;
                const float* upper = lower + kTaps;
                const float* weights = lower;
                // Simple ratios such as 22,050 to 44,100 Hz land on tabulated phases.
                if (blend != 0.0f) {
                    for (int tap = 0; tap < kTaps; ++tap)
                        weights_[tap] = lower[tap] + blend * (upper[tap] - lower[tap]);
                    weights = weights_.data();
                }
                if (channels_ == 1) {
                    float sum = 0.0f;
                    for (int tap = 0; tap < kTaps; ++tap) sum += weights[tap] * source[tap];
                    target[0] = sum;
                } else {
                    float left = 0.0f;
                    float right = 0.0f;
                    for (int tap = 0; tap < kTaps; ++tap) {
                        left += weights[tap] * source[2 * tap];
                        right += weights[tap] * source[2 * tap + 1];
                    }
                    target[0] = left;
                    target[1] = right;
                }
            }
            position_ += step_;
            ++made;
        }
    }
    return made;
}

}  // namespace platform
