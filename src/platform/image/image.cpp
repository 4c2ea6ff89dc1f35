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
// share of the target pixel each covers; the shares add up to 1.
struct AxisTaps {
    std::vector<uint32_t> start;  // target pixel i uses taps start[i] .. start[i + 1] - 1
    std::vector<uint32_t> index;
    std::vector<float> weight;
};

AxisTaps BuildAxisTaps(int sourceSize, int targetSize) {
    AxisTaps taps;
    taps.start.reserve(static_cast<size_t>(targetSize) + 1);
    double ratio = static_cast<double>(sourceSize) / targetSize;
    for (int i = 0; i < targetSize; ++i) {
        taps.start.push_back(static_cast<uint32_t>(taps.index.size()));
        double from = i * ratio;
        double to = (i + 1) * ratio;
        int first = static_cast<int>(std::floor(from));
        int last = std::min(sourceSize, static_cast<int>(std::ceil(to)));
        for (int j = first; j < last; ++j) {
            double covered = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
            if (covered <= 0.0) continue;
            taps.index.push_back(static_cast<uint32_t>(j));
            taps.weight.push_back(static_cast<float>(covered / ratio));
        }
    }
    taps.start.push_back(static_cast<uint32_t>(taps.index.size()));
    return taps;
}

// Four channels of one pixel in one register (GCC and clang vector extension).
typedef float Pixel4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// One source row, resampled across into `row`; `widened` receives the row's
// pixels as floats.
void ScaleRow(const uint8_t* source, int sourceWidth, const AxisTaps& taps, int targetWidth,
              Pixel4* __restrict widened, Pixel4* __restrict row) {
    for (int i = 0; i < sourceWidth; ++i) {
        const uint8_t* p = source + size_t(i) * 4;
        widened[i] = Pixel4{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
    }
    const uint32_t* start = taps.start.data();
    const uint32_t* index = taps.index.data();
    const float* weight = taps.weight.data();
    for (int x = 0; x < targetWidth; ++x) {
        Pixel4 sum = {0, 0, 0, 0};
        for (uint32_t k = start[x]; k < start[x + 1]; ++k) sum += weight[k] * widened[index[k]];
        row[x] = sum;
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
        AxisTaps across = BuildAxisTaps(source.width, width);
        AxisTaps down = BuildAxisTaps(source.height, height);
        std::vector<Pixel4> widened(static_cast<size_t>(source.width));
        std::vector<Pixel4> sourceRow(static_cast<size_t>(width));
        std::vector<Pixel4> sum(static_cast<size_t>(width));
        std::vector<uint8_t>& pixels = scaled->pixels;
        pixels.resize(static_cast<size_t>(width) * height * 4);
        // Taps run forward, and a source row is shared at most by two
        // neighbouring target rows, so one cached scaled row serves all.
        int64_t cachedRow = -1;
        size_t sourceStride = static_cast<size_t>(source.width) * 4;
        for (int y = 0; y < height; ++y) {
            std::fill(sum.begin(), sum.end(), Pixel4{0, 0, 0, 0});
            for (uint32_t k = down.start[y]; k < down.start[y + 1]; ++k) {
                uint32_t sy = down.index[k];
                if (sy != cachedRow) {
                    ScaleRow(source.pixels.data() + sy * sourceStride, source.width, across, width,
                             widened.data(), sourceRow.data());
                    cachedRow = sy;
                }
                float w = down.weight[k];
                Pixel4* __restrict total = sum.data();
                const Pixel4* __restrict add = sourceRow.data();
                for (size_t i = 0; i < sum.size(); ++i) total[i] += w * add[i];
            }
            uint8_t* out = pixels.data() + static_cast<size_t>(y) * width * 4;
            // Weights add up to 1 and samples lie within 0..255, so each sum
            // plus a half lies within 0..255.5 up to float error: truncating
            // rounds it to nearest and needs no clamp.
            const Pixel4 half = {0.5f, 0.5f, 0.5f, 0.5f};
            int x = 0;
#if defined(__SSE2__)
            for (; x + 4 <= width; x += 4) {
                __m128i a = _mm_cvttps_epi32(__m128(sum[x] + half));
                __m128i b = _mm_cvttps_epi32(__m128(sum[x + 1] + half));
                __m128i c = _mm_cvttps_epi32(__m128(sum[x + 2] + half));
                __m128i d = _mm_cvttps_epi32(__m128(sum[x + 3] + half));
                __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), bytes);
            }
#endif
            for (; x < width; ++x) {
                Int4 v = __builtin_convertvector(sum[x] + half, Int4);
                for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<uint8_t>(v[c]);
            }
        }
        scaled->width = width;
        scaled->height = height;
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
        for (size_t i = 0; i < static_cast<size_t>(halfWidth) * 4; ++i) {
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
