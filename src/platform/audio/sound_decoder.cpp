#include "platform/audio/sound_decoder.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace platform {
namespace {

// Sample rates outside this range are damage, not music.
constexpr long kLowestRate = 1000;
constexpr long kHighestRate = 384000;

// Reads the compressed bytes from memory, the way the decoders read files.
struct MemoryReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;

    size_t Read(void* out, size_t bytes) {
        size_t count = std::min(bytes, size - position);
        if (count) std::memcpy(out, data + position, count);
        position += count;
        return count;
    }
    // New position, or -1 when it would leave the bytes.
    int64_t Seek(int64_t offset, int whence) {
        int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(position)
                       : whence == SEEK_END ? static_cast<int64_t>(size)
                                            : -1;
        if (base < 0) return -1;
        if (offset > 0 && offset > static_cast<int64_t>(size) - base) return -1;
        if (offset < 0 && -offset > base) return -1;
        position = static_cast<size_t>(base + offset);
        return static_cast<int64_t>(position);
    }
};

// How each channel of a multichannel Vorbis file (in Vorbis channel order)
// goes into left and right when it is folded down to stereo.
struct FoldWeights {
    std::array<float, 8> left;
    std::array<float, 8> right;
};
constexpr float kSide = 0.7071f;
constexpr std::array<FoldWeights, 9> kFoldWeights = {{
    {},
    {},
    {},
    // L C R
    {{1, kSide, 0}, {0, kSide, 1}},
    // FL FR RL RR
    {{1, 0, kSide, 0}, {0, 1, 0, kSide}},
    // FL C FR RL RR
    {{1, kSide, 0, kSide, 0}, {0, kSide, 1, 0, kSide}},
    // FL C FR RL RR LFE
    {{1, kSide, 0, kSide, 0, 0}, {0, kSide, 1, 0, kSide, 0}},
    // FL C FR SL SR RC LFE
    {{1, kSide, 0, kSide, 0, 0.5f, 0}, {0, kSide, 1, 0, kSide, 0.5f, 0}},
    // FL C FR SL SR RL RR LFE
    {{1, kSide, 0, kSide, 0, kSide, 0, 0}, {0, kSide, 1, 0, kSide, 0, kSide, 0}},
}};

class VorbisDecoder final : public SoundDecoder {
public:
    ~VorbisDecoder() override {
        if (open_) ov_clear(&file_);
    }

    bool Init(std::span<const uint8_t> bytes) {
        reader_ = {bytes.data(), bytes.size(), 0};
        ov_callbacks callbacks{&ReadBytes, &SeekBytes, nullptr, &TellBytes};
        if (ov_open_callbacks(&reader_, &file_, nullptr, 0, callbacks) != 0) return false;
        open_ = true;
        vorbis_info* info = ov_info(&file_, -1);
        if (!info || info->channels < 1 || info->channels > 8) return false;
        if (info->rate < kLowestRate || info->rate > kHighestRate) return false;
        rate_ = static_cast<int>(info->rate);
        fileChannels_ = info->channels;
        // The fold weights are scaled so that a full-scale signal on every
        // channel stays at full scale.
        if (fileChannels_ > 2) {
            weights_ = kFoldWeights[fileChannels_];
            float sum = 0;
            for (float w : weights_.left) sum += w;
            for (float& w : weights_.left) w /= sum;
            for (float& w : weights_.right) w /= sum;
        }
        return true;
    }

    int Read(float* out, int frames) override {
        int written = 0;
        while (written < frames && !ended_) {
            float** pcm = nullptr;
            int link = 0;
            long got = ov_read_float(&file_, &pcm, frames - written, &link);
            // A hole is damaged or missing data that the decoder has skipped.
            if (got == OV_HOLE) continue;
            if (got <= 0) {
                ended_ = true;
                break;
            }
            // A chained file may change its format from one link to the
            // next; the sound ends where that happens.
            vorbis_info* info = ov_info(&file_, link);
            if (!info || info->channels != fileChannels_ || info->rate != rate_) {
                ended_ = true;
                break;
            }
            Interleave(pcm, static_cast<int>(got), out + written * outputChannels());
            written += static_cast<int>(got);
        }
        return written;
    }

    bool Seek(int64_t frame) override {
        ended_ = false;
        return ov_pcm_seek(&file_, frame) == 0;
    }

    int64_t TotalFrames() override {
        ogg_int64_t frames = ov_pcm_total(&file_, -1);
        return frames < 0 ? -1 : frames;
    }

private:
    void Interleave(float** pcm, int frames, float* out) const {
        if (fileChannels_ == 1) {
            std::memcpy(out, pcm[0], sizeof(float) * frames);
        } else if (fileChannels_ == 2) {
            for (int i = 0; i < frames; ++i) {
                out[2 * i] = pcm[0][i];
                out[2 * i + 1] = pcm[1][i];
            }
        } else {
            for (int i = 0; i < frames; ++i) {
                float left = 0;
                float right = 0;
                for (int c = 0; c < fileChannels_; ++c) {
                    left += weights_.left[c] * pcm[c][i];
                    right += weights_.right[c] * pcm[c][i];
                }
                out[2 * i] = left;
                out[2 * i + 1] = right;
            }
        }
    }

    static size_t ReadBytes(void* out, size_t size, size_t count, void* source) {
        if (size == 0) return 0;
        return static_cast<MemoryReader*>(source)->Read(out, size * count) / size;
    }
    static int SeekBytes(void* source, ogg_int64_t offset, int whence) {
        return static_cast<MemoryReader*>(source)->Seek(offset, whence) < 0 ? -1 : 0;
    }
    static long TellBytes(void* source) {
        return static_cast<long>(static_cast<MemoryReader*>(source)->position);
    }

    MemoryReader reader_;
    OggVorbis_File file_{};
    bool open_ = false;
    bool ended_ = false;
    FoldWeights weights_{};
};

class Mp3Decoder final : public SoundDecoder {
public:
    ~Mp3Decoder() override {
        if (handle_) mpg123_delete(handle_);
    }

    bool Init(std::span<const uint8_t> bytes) {
        static std::once_flag libraryReady;
        std::call_once(libraryReady, [] { mpg123_init(); });
        int error = 0;
        handle_ = mpg123_new(nullptr, &error);
        if (!handle_) return false;
        // Quiet, exact length from the encoder's delay and padding, one
        // format for the whole file, ID3 tags skipped rather than kept.
        mpg123_param(handle_, MPG123_ADD_FLAGS,
                     MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN | MPG123_SKIP_ID3V2, 0);
        mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
        if (!AllowOnly(0, MPG123_MONO | MPG123_STEREO)) return false;
        reader_ = {bytes.data(), bytes.size(), 0};
        if (mpg123_replace_reader_handle(handle_, &ReadBytes, &SeekBytes, nullptr) != MPG123_OK)
            return false;
        if (mpg123_open_handle(handle_, &reader_) != MPG123_OK) return false;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
        if (encoding != MPG123_ENC_FLOAT_32 || channels < 1 || channels > 2) return false;
        if (rate < kLowestRate || rate > kHighestRate) return false;
        rate_ = static_cast<int>(rate);
        fileChannels_ = channels;
        if (!AllowOnly(rate, channels)) return false;
        // A full pass over the frame headers gives the seek index, so that
        // going back to the start, or to any frame, is a cheap jump.
        mpg123_scan(handle_);
        return true;
    }

    int Read(float* out, int frames) override {
        const size_t frameBytes = sizeof(float) * fileChannels_;
        int written = 0;
        while (written < frames && !ended_) {
            size_t done = 0;
            int result = mpg123_read(handle_, out + written * fileChannels_,
                                     (frames - written) * frameBytes, &done);
            written += static_cast<int>(done / frameBytes);
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                if (rate != rate_ || channels != fileChannels_) ended_ = true;
            } else if (result != MPG123_OK) {
                ended_ = true;  // the end, or damage beyond resync
            } else if (done == 0) {
                ended_ = true;  // nothing more comes out
            }
        }
        return written;
    }

    bool Seek(int64_t frame) override {
        ended_ = false;
        if (frame > std::numeric_limits<off_t>::max()) return false;
        return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) == frame;
    }

    // Exact after the scan of Init, gapless.
    int64_t TotalFrames() override {
        off_t frames = mpg123_length(handle_);
        return frames < 0 ? -1 : frames;
    }

private:
    // Accepts only float output at `rate` (0: every MPEG rate) with `channels`.
    bool AllowOnly(long rate, int channels) {
        if (mpg123_format_none(handle_) != MPG123_OK) return false;
        if (rate) return mpg123_format(handle_, rate, channels, MPG123_ENC_FLOAT_32) == MPG123_OK;
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        bool any = false;
        for (size_t i = 0; i < count; ++i)
            any |= mpg123_format(handle_, rates[i], channels, MPG123_ENC_FLOAT_32) == MPG123_OK;
        return any;
    }

    static mpg123_ssize_t ReadBytes(void* source, void* out, size_t bytes) {
        return static_cast<mpg123_ssize_t>(static_cast<MemoryReader*>(source)->Read(out, bytes));
    }
    static off_t SeekBytes(void* source, off_t offset, int whence) {
        return static_cast<off_t>(static_cast<MemoryReader*>(source)->Seek(offset, whence));
    }

    MemoryReader reader_;
    mpg123_handle* handle_ = nullptr;
    bool ended_ = false;
};

// Sound decoded before, read as it is.
class SamplesDecoder final : public SoundDecoder {
public:
    SamplesDecoder(std::span<const float> samples, int channels, int rate) : samples_(samples) {
        rate_ = rate;
        fileChannels_ = channels;
    }

    int Read(float* out, int frames) override {
        const size_t channels = static_cast<size_t>(fileChannels_);
        const size_t left = samples_.size() / channels - next_;
        const size_t count = std::min(left, static_cast<size_t>(std::max(frames, 0)));
        std::copy_n(samples_.begin() + static_cast<ptrdiff_t>(next_ * channels), count * channels,
                    out);
        next_ += count;
        return static_cast<int>(count);
    }

    bool Seek(int64_t frame) override {
        if (frame < 0 || frame > TotalFrames()) return false;
        next_ = static_cast<size_t>(frame);
        return true;
    }

    int64_t TotalFrames() override {
        return static_cast<int64_t>(samples_.size() / static_cast<size_t>(fileChannels_));
    }

private:
    std::span<const float> samples_;
    size_t next_ = 0;
};

}  // namespace

std::unique_ptr<SoundDecoder> SoundDecoder::OpenSamples(std::span<const float> samples,
                                                        int channels, int rate) {
    if (channels < 1 || channels > 2 || rate < kLowestRate || rate > kHighestRate) return nullptr;
    if (samples.size() % static_cast<size_t>(channels) != 0) return nullptr;
    return std::make_unique<SamplesDecoder>(samples, channels, rate);
}

std::unique_ptr<SoundDecoder> SoundDecoder::Open(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        auto decoder = std::make_unique<VorbisDecoder>();
        if (!decoder->Init(bytes)) return nullptr;
        return decoder;
    }
    auto decoder = std::make_unique<Mp3Decoder>();
    if (!decoder->Init(bytes)) return nullptr;
    return decoder;
}

}  // namespace platform
