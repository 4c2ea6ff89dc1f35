#include "platform/image/image.h"

#include <spng.h>
#include <turbojpeg.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/system/file_bytes.h"

namespace platform {

namespace {

bool Fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

bool SizeAllowed(int64_t width, int64_t height, std::string* error) {
    if (width < 1 || height < 1) return Fail(error, "picture has no pixels");
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
        return Fail(error, "picture of " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels is larger than allowed");
    }
    return true;
}

bool AllocatePixels(Image* image, int width, int height, std::string* error) {
    try {
        image->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        image->pixels.clear();
        return Fail(error, "out of memory for the picture's pixels");
    }
    image->width = width;
    image->height = height;
    return true;
}

// The memory stays for the next picture.
void ClearImage(Image* image) {
    image->width = 0;
    image->height = 0;
    image->pixels.clear();
}

// round(value * alpha / 255) without a division.
inline uint8_t MultiplyByAlpha(uint32_t value, uint32_t alpha) {
    uint32_t t = value * alpha + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

struct TurboJpegCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegDecoder = std::unique_ptr<void, TurboJpegCloser>;

// The reduction the decoder does for free in its inverse DCT: the smallest
// of its scaling factors that keeps both sides at least the asked size.
tjscalingfactor PickJpegScale(int width, int height, int minWidth, int minHeight) {
    tjscalingfactor best = {1, 1};
    if (minWidth <= 0 || minHeight <= 0) return best;
    int needWidth = std::min(minWidth, width);
    int needHeight = std::min(minHeight, height);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    int64_t bestArea = int64_t{width} * height;
    for (int i = 0; factors && i < count; ++i) {
        int scaledWidth = TJSCALED(width, factors[i]);
        int scaledHeight = TJSCALED(height, factors[i]);
        int64_t area = int64_t{scaledWidth} * scaledHeight;
        if (scaledWidth >= needWidth && scaledHeight >= needHeight && area < bestArea) {
            best = factors[i];
            bestArea = area;
        }
    }
    return best;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, int minWidth, int minHeight, Image* image,
                std::string* error) {
    TurboJpegDecoder decoder(tjInitDecompress());
    if (!decoder) return Fail(error, "cannot start the JPEG decoder");
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(decoder.get(), bytes.data(), bytes.size(), &width, &height,
                            &subsampling, &colorspace) != 0) {
        return Fail(error, std::string("unreadable JPEG header: ") + tjGetErrorStr2(decoder.get()));
    }
    if (!SizeAllowed(width, height, error)) return false;

    tjscalingfactor scale = PickJpegScale(width, height, minWidth, minHeight);
    int scaledWidth = TJSCALED(width, scale);
    int scaledHeight = TJSCALED(height, scale);
    if (!AllocatePixels(image, scaledWidth, scaledHeight, error)) return false;

    // libjpeg-turbo converts no CMYK to RGB: take the inks and convert here.
    bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    // A warning means damaged data (a truncated file above all): refuse the
    // picture rather than show grey where its end is missing.
    int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(decoder.get(), bytes.data(), bytes.size(), image->pixels.data(), scaledWidth,
                      0, scaledHeight, cmyk ? TJPF_CMYK : TJPF_BGRA, flags) != 0) {
        std::string reason = std::string("damaged JPEG: ") + tjGetErrorStr2(decoder.get());
        ClearImage(image);
        return Fail(error, reason);
    }
    if (cmyk) {
        // Adobe's inverted inks, as libjpeg-turbo stores them: 255 is no ink.
        for (size_t i = 0; i < image->pixels.size(); i += 4) {
            uint8_t* p = &image->pixels[i];
            uint32_t k = p[3];
            uint8_t red = MultiplyByAlpha(p[0], k);
            uint8_t green = MultiplyByAlpha(p[1], k);
            uint8_t blue = MultiplyByAlpha(p[2], k);
            p[0] = blue;
            p[1] = green;
            p[2] = red;
            p[3] = 255;
        }
    }
    return true;
}

struct SpngCloser {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using PngDecoder = std::unique_ptr<spng_ctx, SpngCloser>;

bool DecodePng(std::span<const uint8_t> bytes, Image* image, std::string* error) {
    PngDecoder decoder(spng_ctx_new(0));
    if (!decoder) return Fail(error, "cannot start the PNG decoder");
    spng_ctx* png = decoder.get();
    // Text and other side chunks are not needed; keep what they may cost small.
    spng_set_chunk_limits(png, size_t{1} << 24, size_t{1} << 26);
    if (int rc = spng_set_png_buffer(png, bytes.data(), bytes.size()); rc != 0) {
        return Fail(error, std::string("unreadable PNG: ") + spng_strerror(rc));
    }
    spng_ihdr header = {};
    if (int rc = spng_get_ihdr(png, &header); rc != 0) {
        return Fail(error, std::string("unreadable PNG header: ") + spng_strerror(rc));
    }
    if (!SizeAllowed(header.width, header.height, error)) return false;
    size_t size = 0;
    if (int rc = spng_decoded_image_size(png, SPNG_FMT_RGBA8, &size); rc != 0) {
        return Fail(error, std::string("unsupported PNG: ") + spng_strerror(rc));
    }
    int width = static_cast<int>(header.width);
    int height = static_cast<int>(header.height);
    if (size != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return Fail(error, "unexpected PNG pixel size");
    }
    if (!AllocatePixels(image, width, height, error)) return false;
    if (int rc =
            spng_decode_image(png, image->pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        rc != 0) {
        ClearImage(image);
        return Fail(error, std::string("damaged PNG: ") + spng_strerror(rc));
    }
    // Straight RGBA to premultiplied BGRA, in place.
    for (size_t i = 0; i < size; i += 4) {
        uint8_t* p = &image->pixels[i];
        uint32_t alpha = p[3];
        uint8_t red = p[0];
        p[0] = MultiplyByAlpha(p[2], alpha);
        p[1] = MultiplyByAlpha(p[1], alpha);
        p[2] = MultiplyByAlpha(red, alpha);
    }
    return true;
}

// For each target pixel along one axis, the source pixels it covers and the
// share of the target pixel each covers; the shares add up to 1. Every
// target pixel has the same number of taps, on consecutive source pixels:
// those it does not cover are weighted 0, which adds an exact 0 to its sum
// and leaves it as it is.
struct AxisTaps {
    int count = 0;                // taps a target pixel
    std::vector<uint32_t> first;  // target pixel i reads first[i] .. first[i] + count - 1
    std::vector<float> weight;    // weight[i * count + t] for first[i] + t
    // Each target pixel is one source pixel, weighted 1: a copy.
    bool copies = false;
    // ... and the i-th, the axis unchanged.
    bool identity = false;
};

AxisTaps BuildAxisTaps(int sourceSize, int targetSize) {
    struct Tap {
        uint32_t index;
        float weight;
    };
    std::vector<std::vector<Tap>> perPixel(static_cast<size_t>(targetSize));
    double ratio = static_cast<double>(sourceSize) / targetSize;
    AxisTaps taps;
    for (int i = 0; i < targetSize; ++i) {
        double from = i * ratio;
        double to = (i + 1) * ratio;
        int first = static_cast<int>(std::floor(from));
        int last = std::min(sourceSize, static_cast<int>(std::ceil(to)));
        for (int j = first; j < last; ++j) {
            double covered = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
            if (covered <= 0.0) continue;
            perPixel[i].push_back({static_cast<uint32_t>(j), static_cast<float>(covered / ratio)});
        }
        if (perPixel[i].empty()) perPixel[i].push_back({static_cast<uint32_t>(first), 0.0f});
        const auto span = static_cast<int>(perPixel[i].back().index - perPixel[i].front().index);
        taps.count = std::max(taps.count, span + 1);
    }
    taps.first.resize(static_cast<size_t>(targetSize));
    taps.weight.assign(static_cast<size_t>(targetSize) * taps.count, 0.0f);
    taps.copies = taps.identity = taps.count == 1;
    for (int i = 0; i < targetSize; ++i) {
        // Near the far end the window moves back; the extra taps come first.
        const uint32_t first =
            std::min(perPixel[i].front().index, static_cast<uint32_t>(sourceSize - taps.count));
        taps.first[i] = first;
        for (const Tap& tap : perPixel[i]) {
            taps.weight[static_cast<size_t>(i) * taps.count + (tap.index - first)] = tap.weight;
        }
        taps.copies = taps.copies && perPixel[i].size() == 1 && perPixel[i][0].weight == 1.0f;
        taps.identity = taps.identity && taps.copies && first == static_cast<uint32_t>(i);
    }
    return taps;
}

// Four channels of one pixel in one register (GCC and clang vector extension).
typedef float Pixel4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

void WidenRow(const uint8_t* source, int width, Pixel4* __restrict widened) {
    for (int i = 0; i < width; ++i) {
        const uint8_t* p = source + size_t(i) * 4;
        widened[i] = Pixel4{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
    }
}

// One widened source row, resampled across into `row`. Each sum starts at
// its first product (0 plus it, exactly) and takes the others in order.
template <int kCount>
void ScaleRowAcross(const Pixel4* __restrict widened, const AxisTaps& taps, int targetWidth,
                    Pixel4* __restrict row) {
    const int count = kCount > 0 ? kCount : taps.count;
    const uint32_t* first = taps.first.data();
    const float* weight = taps.weight.data();
    for (int x = 0; x < targetWidth; ++x) {
        const Pixel4* p = widened + first[x];
        const float* w = weight + size_t(x) * count;
        Pixel4 sum = w[0] * p[0];
        for (int t = 1; t < count; ++t) sum += w[t] * p[t];
        row[x] = sum;
    }
}

void ScaleRowAcross(const Pixel4* widened, const AxisTaps& taps, int targetWidth, Pixel4* row) {
    switch (taps.count) {
        case 1:
            return ScaleRowAcross<1>(widened, taps, targetWidth, row);
        case 2:
            return ScaleRowAcross<2>(widened, taps, targetWidth, row);
        case 3:
            return ScaleRowAcross<3>(widened, taps, targetWidth, row);
        case 4:
            return ScaleRowAcross<4>(widened, taps, targetWidth, row);
        default:
            return ScaleRowAcross<0>(widened, taps, targetWidth, row);
    }
}

// The weighted sum down the rows of `rows` at each pixel, in their order,
// rounded to bytes. Weights add up to 1 and samples lie within 0..255, so
// each sum plus a half lies within 0..255.5 up to float error: truncating
// rounds it to nearest and needs no clamp.
template <int kCount>
void SumDown(const Pixel4* const* rows, const float* weight, int count, int width, uint8_t* out) {
    if (kCount > 0) count = kCount;
    const Pixel4 half = {0.5f, 0.5f, 0.5f, 0.5f};
    auto sumAt = [&](int x) {
        Pixel4 sum = weight[0] * rows[0][x];
        for (int t = 1; t < count; ++t) sum += weight[t] * rows[t][x];
        return sum + half;
    };
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4) {
        __m128i a = _mm_cvttps_epi32(__m128(sumAt(x)));
        __m128i b = _mm_cvttps_epi32(__m128(sumAt(x + 1)));
        __m128i c = _mm_cvttps_epi32(__m128(sumAt(x + 2)));
        __m128i d = _mm_cvttps_epi32(__m128(sumAt(x + 3)));
        __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), bytes);
    }
#endif
    for (; x < width; ++x) {
        Int4 v = __builtin_convertvector(sumAt(x), Int4);
        for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<uint8_t>(v[c]);
    }
}

void SumDown(const Pixel4* const* rows, const float* weight, int count, int width, uint8_t* out) {
    switch (count) {
        case 1:
            return SumDown<1>(rows, weight, count, width, out);
        case 2:
            return SumDown<2>(rows, weight, count, width, out);
        case 3:
            return SumDown<3>(rows, weight, count, width, out);
        case 4:
            return SumDown<4>(rows, weight, count, width, out);
        default:
            return SumDown<0>(rows, weight, count, width, out);
    }
}

}  // namespace

ImageFormat SniffImageFormat(std::span<const uint8_t> bytes) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        return ImageFormat::Jpeg;
    }
    return ImageFormat::Unknown;
}

bool DecodeImageAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight, Image* image,
                        std::string* error) {
    ClearImage(image);
    switch (SniffImageFormat(bytes)) {
        case ImageFormat::Jpeg:
            return DecodeJpeg(bytes, minWidth, minHeight, image, error);
        case ImageFormat::Png:
            return DecodePng(bytes, image, error);
        case ImageFormat::Unknown:
            break;
    }
    return Fail(error, "neither a JPEG nor a PNG picture");
}

bool DecodeImage(std::span<const uint8_t> bytes, Image* image, std::string* error) {
    return DecodeImageAtLeast(bytes, 0, 0, image, error);
}

bool DecodeImageFile(const char* path, Image* image, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, &bytes, error, kMaxImageFileBytes)) {
        ClearImage(image);
        return false;
    }
    return DecodeImage(bytes, image, error);
}

bool ScaleImage(const Image& source, int width, int height, Image* scaled) {
    if (source.width < 1 || source.height < 1 ||
        source.pixels.size() != static_cast<size_t>(source.width) * source.height * 4 ||
        width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        return false;
    }
    if (&source == scaled) {
        Image copy;
        if (!ScaleImage(source, width, height, &copy)) return false;
        *scaled = std::move(copy);
        return true;
    }
    try {
        if (source.width == width && source.height == height) {
            *scaled = source;
            return true;
        }
        const AxisTaps across = BuildAxisTaps(source.width, width);
        const AxisTaps down = BuildAxisTaps(source.height, height);
        std::vector<uint8_t>& pixels = scaled->pixels;
        pixels.resize(static_cast<size_t>(width) * height * 4);
        const size_t sourceStride = static_cast<size_t>(source.width) * 4;
        const size_t stride = static_cast<size_t>(width) * 4;
        scaled->width = width;
        scaled->height = height;

        // Whole source pixels in both directions: the sums are exact, the
        // picture a copy of pixels.
        if (across.copies && down.copies) {
            for (int y = 0; y < height; ++y) {
                const uint8_t* from = source.pixels.data() + down.first[y] * sourceStride;
                uint8_t* to = pixels.data() + y * stride;
                for (int x = 0; x < width; ++x) {
                    std::memcpy(to + size_t(x) * 4, from + size_t(across.first[x]) * 4, 4);
                }
            }
            return true;
        }

        // The source rows resampled across, each once: a target row reads
        // `down.count` consecutive ones, and the next the same or later, so
        // row r lives in slot r % down.count until it is no longer read.
        const int slots = down.count;
        std::vector<Pixel4> widened(static_cast<size_t>(source.width));
        std::vector<Pixel4> acrossRows(static_cast<size_t>(slots) * width);
        std::vector<int64_t> slotRow(static_cast<size_t>(slots), -1);
        std::vector<const Pixel4*> rows(static_cast<size_t>(slots));
        for (int y = 0; y < height; ++y) {
            for (int t = 0; t < slots; ++t) {
                const uint32_t sy = down.first[y] + t;
                const size_t slot = sy % slots;
                Pixel4* row = acrossRows.data() + slot * width;
                if (slotRow[slot] != sy) {
                    const uint8_t* from = source.pixels.data() + sy * sourceStride;
                    // An unchanged width needs no sums across: the widened
                    // row is the row.
                    WidenRow(from, source.width, across.identity ? row : widened.data());
                    if (!across.identity) ScaleRowAcross(widened.data(), across, width, row);
                    slotRow[slot] = sy;
                }
                rows[t] = row;
            }
            SumDown(rows.data(), down.weight.data() + static_cast<size_t>(y) * slots, slots, width,
                    pixels.data() + y * stride);
        }
        return true;
    } catch (const std::bad_alloc&) {
        ClearImage(scaled);
        return false;
    }
}

bool MipmapLevelBelow(const Image& level, Image* below) {
    const int width = level.width;
    const int height = level.height;
    if (width < 1 || height < 1 || (width > 1 && width % 2) || (height > 1 && height % 2) ||
        level.pixels.size() != static_cast<size_t>(width) * height * 4 || &level == below) {
        return false;
    }
    const int halfWidth = std::max(1, width / 2);
    const int halfHeight = std::max(1, height / 2);
    try {
        below->pixels.resize(static_cast<size_t>(halfWidth) * halfHeight * 4);
    } catch (const std::bad_alloc&) {
        ClearImage(below);
        return false;
    }
    below->width = halfWidth;
    below->height = halfHeight;
    const size_t stride = static_cast<size_t>(width) * 4;
    // A side of 1 pairs each pixel with itself, which the rounding keeps.
    const size_t across = width > 1 ? 4 : 0;
    const size_t down = height > 1 ? stride : 0;
    for (int y = 0; y < halfHeight; ++y) {
        const uint8_t* top = level.pixels.data() + static_cast<size_t>(y) * 2 * stride;
        const uint8_t* bottom = top + down;
        uint8_t* out = below->pixels.data() + static_cast<size_t>(y) * halfWidth * 4;
        size_t done = 0;  // bytes of `out`
#if defined(__SSE2__)
        // Four pixels at a time from eight: the even and the odd ones of each
        // row apart, then the rounded-up means the loop below takes.
        if (across != 0) {
            for (; done + 16 <= static_cast<size_t>(halfWidth) * 4; done += 16) {
                auto pairMean = [&](const uint8_t* row) {
                    const __m128 a = _mm_castsi128_ps(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * done)));
                    const __m128 b = _mm_castsi128_ps(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * done + 16)));
                    return _mm_avg_epu8(
                        _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                        _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
                };
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done),
                                 _mm_avg_epu8(pairMean(top), pairMean(bottom)));
            }
        }
#endif
        for (size_t i = done; i < static_cast<size_t>(halfWidth) * 4; ++i) {
            const size_t at = (i / 4) * 8 + i % 4;
            const unsigned upper = (top[at] + top[at + across] + 1u) >> 1;
            const unsigned lower = (bottom[at] + bottom[at + across] + 1u) >> 1;
            out[i] = static_cast<uint8_t>((upper + lower + 1u) >> 1);
        }
    }
    return true;
}

void FlipImageVertically(Image* image) {
    size_t stride = static_cast<size_t>(image->width) * 4;
    if (image->height < 2 || image->pixels.size() < stride * image->height) return;
    uint8_t* top = image->pixels.data();
    uint8_t* bottom = top + stride * (image->height - 1);
    while (top < bottom) {
        std::swap_ranges(top, top + stride, bottom);
        top += stride;
        bottom -= stride;
    }
}

}  // namespace platform
