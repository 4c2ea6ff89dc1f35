/*
 * Tests the image module: decoding PNG and JPEG into premultiplied BGRA, reduced JPEG decoding,
 * refusal of bad input, area-filter scaling and mipmap halving. Decode cases are built in memory
 * by encoder helpers, and chosen pixels are checked through PixelOf and Near, each case with its
 * own tolerance. Scaling is compared against two references: a double-precision area integral,
 * which may differ by 1, and a float separable filter, which must match byte for byte. RandomImage
 * supplies seeded premultiplied pixels, so every case is reproducible.
 */
#include "platform/image/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/image/image_write.h"
#include "support/test_pictures.h"

namespace {

using platform::Image;

// Channels are held as int so that the differences taken in Near are signed and cannot wrap as
// bytes would.
struct Bgra {
    int b, g, r, a;
};

Bgra PixelOf(const Image& image, int x, int y) {
    // The row-major offset is widened to size_t before multiplying so large pictures don't
    // overflow int. There is no bounds check, so callers must keep x below width and y below
    // height.
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult Near(const Bgra& got, const Bgra& want, int tolerance) {
    // Each channel passes if it is within the tolerance, inclusive; on failure both pixels are
    // printed so the channel that failed can be seen.
    if (std::abs(got.b - want.b) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.r - want.r) <= tolerance && std::abs(got.a - want.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "BGRA (" << got.b << ", " << got.g << ", " << got.r << ", " << got.a
           << "), expected (" << want.b << ", " << want.g << ", " << want.r << ", " << want.a
           << ") within " << tolerance;
}

std::vector<uint8_t> EncodedPng(const platform::PngPicture& picture) {
    std::vector<uint8_t> png;
    std::string error;
    // A failed encode is a non-fatal expectation, and whatever `png` holds is still returned, so
    // the decode case built on it fails on its own as well.
    EXPECT_TRUE(platform::EncodePng(picture, &png, &error)) << error;
    return png;
}

std::vector<uint8_t> EncodedJpeg(std::vector<uint8_t> pixels, int width, int height,
                                 platform::JpegPixels layout, bool progressive = false) {
    platform::JpegOptions options;
    // High quality and full-resolution chroma keep flat colours within the small tolerances (2 to
    // 4) that the JPEG cases allow.
    options.quality = 95;
    options.progressive = progressive;
    options.subsampleChroma = false;
    std::vector<uint8_t> jpeg;
    std::string error;
    EXPECT_TRUE(platform::EncodeJpeg(pixels, width, height, layout, options, &jpeg, &error))
        << error;
    return jpeg;
}

// One pixel to look at in a decoded picture.
struct Probe {
    int x, y;
    Bgra expected;
};

// `tolerance` is a per-channel bound applied to every probe of the case; `width` and `height` are
// the sizes the decode must report.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int width, height;
    int tolerance;
    std::vector<Probe> probes;
};

std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;

    // Straight alpha becomes premultiplied; fully transparent becomes four zeros.
    cases.push_back(
        {"png rgba",
         MakeRgbaPng(3, 1,
                     [](int x, int) {
                         // Premultiplying: 255 at alpha 128 gives 255*128/255 = 128 in each
                         // colour; red at alpha 0 gives all zeros; RGBA (10, 20, 250) turns into
                         // BGRA (250, 20, 10).
                         Rgba row[3] = {{255, 255, 255, 128}, {255, 0, 0, 0}, {10, 20, 250, 255}};
                         return row[x];
                     }),
         3,
         1,
         0,
         {{0, 0, {128, 128, 128, 128}}, {1, 0, {0, 0, 0, 0}}, {2, 0, {250, 20, 10, 255}}}});

    platform::PngPicture grey;
    grey.width = 2;
    grey.height = 1;
    // Colour type 0 has one grey sample per pixel, which is copied into all three colours with
    // alpha 255.
    grey.colorType = 0;
    grey.samples = {0, 200};
    cases.push_back({"png grey",
                     EncodedPng(grey),
                     2,
                     1,
                     0,
                     {{0, 0, {0, 0, 0, 255}}, {1, 0, {200, 200, 200, 255}}}});

    platform::PngPicture greyAlpha;
    greyAlpha.width = 1;
    greyAlpha.height = 1;
    greyAlpha.colorType = 4;
    // Grey 200 at alpha 51 premultiplies to 200*51/255 = 40.
    greyAlpha.samples = {200, 51};
    cases.push_back({"png grey+alpha", EncodedPng(greyAlpha), 1, 1, 0, {{0, 0, {40, 40, 40, 51}}}});

    // Palette with a tRNS entry: index 1 is half-transparent blue.
    platform::PngPicture palette;
    palette.width = 2;
    palette.height = 1;
    palette.colorType = 3;
    palette.samples = {0, 1};
    // The palette holds RGB triples: index 0 is (255, 128, 0) and index 1 is (0, 0, 255). Index 0
    // is opaque, giving BGRA (0, 128, 255, 255); index 1 at alpha 102 gives blue 255*102/255 =
    // 102.
    palette.palette = {255, 128, 0, 0, 0, 255};
    palette.transparency = {255, 102};
    cases.push_back({"png palette",
                     EncodedPng(palette),
                     2,
                     1,
                     0,
                     {{0, 0, {0, 128, 255, 255}}, {1, 0, {102, 0, 0, 102}}}});

    // 16-bit samples keep their high byte.
    platform::PngPicture deep;
    deep.width = 1;
    deep.height = 1;
    deep.colorType = 6;
    deep.bitDepth = 16;
    // The samples are R 0xffff, G 0x8010, B 0, A 0xffff; their high bytes are 255, 128, 0, 255,
    // giving BGRA (0, 128, 255, 255). A tolerance of 1 also accepts a value one away from the high
    // byte.
    deep.samples = {0xff, 0xff, 0x80, 0x10, 0x00, 0x00, 0xff, 0xff};
    cases.push_back({"png 16-bit", EncodedPng(deep), 1, 1, 1, {{0, 0, {0, 128, 255, 255}}}});

    // Adam7 spreads a 9 x 9 picture over all seven passes.
    auto checker = [](int x, int y) {
        // Even squares are blue, RGBA (0, 0, 255), which is BGRA (255, 0, 0). Odd squares are
        // white, so (0,0) and (8,8) are blue and (1,0) and (8,7) are white.
        return (x + y) % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255};
    };
    cases.push_back({"png interlaced",
                     MakeRgbaPng(9, 9, checker, true),
                     9,
                     9,
                     0,
                     {{0, 0, {255, 0, 0, 255}},
                      {1, 0, {255, 255, 255, 255}},
                      {8, 7, {255, 255, 255, 255}},
                      {8, 8, {255, 0, 0, 255}}}});

    // JPEG: flat 16 x 16 colours, so only rounding separates them from the source.
    auto orange = [](int, int) { return Rgba{240, 120, 30, 255}; };
    // Orange RGBA (240, 120, 30) is expected back as BGRA (30, 120, 240).
    cases.push_back(
        {"jpeg baseline", MakeRgbJpeg(16, 16, orange), 16, 16, 3, {{5, 5, {30, 120, 240, 255}}}});
    cases.push_back({"jpeg progressive",
                     MakeRgbJpeg(16, 16, orange, true),
                     16,
                     16,
                     3,
                     {{5, 5, {30, 120, 240, 255}}}});
    cases.push_back(
        {"jpeg grey",
         EncodedJpeg(std::vector<uint8_t>(16 * 16, 90), 16, 16, platform::JpegPixels::Grey),
         16,
         16,
         2,
         {{3, 9, {90, 90, 90, 255}}}});
    // Inverted inks: 255 is no ink. Cyan 255, magenta 128, yellow 0 at full
    // key gives red 255, green 128, blue 0.
    std::vector<uint8_t> inks;
    // Four bytes per pixel, in C, M, Y, K order.
    for (int i = 0; i < 16 * 16; ++i) inks.insert(inks.end(), {255, 128, 0, 255});
    cases.push_back({"jpeg cmyk",
                     EncodedJpeg(inks, 16, 16, platform::JpegPixels::Cmyk),
                     16,
                     16,
                     4,
                     {{7, 7, {0, 128, 255, 255}}}});
    return cases;
}

// SCOPED_TRACE labels every failure with the case name. The pixel count is asserted before the
// probes, so PixelOf never reads past a buffer that is too short.
TEST(ImageDecode, EveryLayoutBecomesPremultipliedBgra) {
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string error;
        ASSERT_TRUE(platform::DecodeImage(c.bytes, &image, &error)) << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(c.width) * c.height * 4);
        for (const Probe& probe : c.probes) {
            EXPECT_TRUE(Near(PixelOf(image, probe.x, probe.y), probe.expected, c.tolerance))
                << "at " << probe.x << ", " << probe.y;
        }
    }
}

// With a 1024 x 1024 target, the JPEG is reduced by the largest factor that keeps both sides at or
// above the target. For 4000 x 3000, 1/4 gives 1000 x 750, which is too small, while 3/8 gives
// 1500 x 1125.
TEST(ImageDecode, JpegIsReducedOnlyAsFarAsTheTargetAllows) {
    auto grey = [](int, int) { return Rgba{128, 128, 128, 255}; };
    struct {
        int width, height, expectWidth, expectHeight;
    } cases[] = {
        {4000, 3000, 1500, 1125},  // 3/8: 1/4 would drop below 1024 in height
        {2048, 2048, 1024, 1024},  // exactly 1/2
        {300, 200, 300, 200},      // smaller than the target: full size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<uint8_t> jpeg = MakeRgbJpeg(c.width, c.height, grey);
        Image image;
        ASSERT_TRUE(platform::DecodeImageAtLeast(jpeg, 1024, 1024, &image));
        EXPECT_EQ(image.width, c.expectWidth);
        EXPECT_EQ(image.height, c.expectHeight);
        EXPECT_TRUE(
            Near(PixelOf(image, image.width / 2, image.height / 2), {128, 128, 128, 255}, 2));
    }
}

// Replaces the big-endian 32-bit value at `offset`.
void Put32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value) {
    // Byte i takes bits 31-8i down to 24-8i, which writes the value big-endian. There is no bounds
    // check on `offset`.
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A valid PNG whose header claims another size (with a correct CRC).
std::vector<uint8_t> PngClaimingSize(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = MakeRgbaPng(1, 1, [](int, int) { return Rgba{1, 2, 3, 4}; });
    // In a PNG the 8-byte signature is followed by the IHDR length at 8, the chunk type at 12,
    // width at 16 and height at 20; the CRC at 29 covers the type plus the 13 data bytes, which is
    // 17 bytes from offset 12.
    Put32(&png, 16, width);
    Put32(&png, 20, height);
    Put32(&png, 29, PngCrc(std::span(png).subspan(12, 17)));
    return png;
}

// A valid JPEG whose frame header claims another size.
std::vector<uint8_t> JpegClaimingSize(uint16_t width, uint16_t height) {
    std::vector<uint8_t> jpeg = MakeRgbJpeg(8, 8, [](int, int) { return Rgba{9, 9, 9, 255}; });
    // This finds the first baseline frame marker 0xFF 0xC0. After the marker come a 2-byte length
    // and 1-byte precision, then height and width, both big-endian. `i + 9 < size` keeps offset
    // i+8 inside the data; if there is no such marker the bytes are returned unchanged.
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

TEST(ImageDecode, BadInputFailsCleanly) {
    auto noise = [](int x, int y) {
        // A deterministic pattern; the casts wrap each value into a byte.
        return Rgba{static_cast<uint8_t>(x * 37 + y), static_cast<uint8_t>(y * 91),
                    static_cast<uint8_t>(x ^ y), 255};
    };
    std::vector<uint8_t> png = MakeRgbaPng(64, 64, noise);
    std::vector<uint8_t> jpeg = MakeRgbJpeg(64, 64, noise);
    std::vector<uint8_t> pngFlipped = png;
    pngFlipped[pngFlipped.size() / 2] ^= 0x55;  // inside IDAT: its CRC no longer matches

    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;  // a word the error must contain, or null
    } cases[] = {
        {"empty", {}, "neither"},
        {"wrong magic", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "neither"},
        {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), nullptr},
        {"png truncated", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), nullptr},
        {"png corrupt", pngFlipped, nullptr},
        {"jpeg truncated", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
         nullptr},
        {"jpeg header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4), nullptr},
        {"png 40000 x 40000", PngClaimingSize(40000, 40000), "larger"},
        {"png 6000 x 6000", PngClaimingSize(6000, 6000), "larger"},
        {"png 0 x 5", PngClaimingSize(0, 5), nullptr},
        {"jpeg 65000 x 65000", JpegClaimingSize(65000, 65000), "larger"},
        {"jpeg 8 x 60000 claims more rows than it has", JpegClaimingSize(8, 60000), nullptr},
    };
    // Each bad input must fail, leave an error message, and, where `reason` is given, name it in
    // that message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        // The output is pre-filled with stale values to prove that a failed decode clears width
        // and pixels rather than leaving them as they were.
        image.width = 7;
        image.pixels.assign(10, 1);
        std::string error;
        EXPECT_FALSE(platform::DecodeImageAtLeast(c.bytes, 1024, 1024, &image, &error));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_FALSE(error.empty());
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

// A missing path and a directory must both fail. Only the first call's error is checked for text;
// the second call only checks that no pixels were produced.
TEST(ImageDecode, FilesThatCannotBeReadFailCleanly) {
    Image image;
    std::string error;
    EXPECT_FALSE(platform::DecodeImageFile("no/such/picture.png", &image, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::DecodeImageFile(".", &image, &error));  // a folder
    EXPECT_TRUE(image.pixels.empty());
}

// Premultiplied pixels (colour <= alpha) from a fixed seed.
Image RandomImage(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    Image image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) {
        // Each colour is drawn from 0..alpha, which keeps colour <= alpha as premultiplied data
        // requires; alpha 0 forces all colours to 0.
        int alpha = static_cast<int>(random() % 256);
        for (int c = 0; c < 3; ++c) {
            image.pixels.push_back(static_cast<uint8_t>(random() % (alpha + 1)));
        }
        image.pixels.push_back(static_cast<uint8_t>(alpha));
    }
    return image;
}

// For an exact 2:1 reduction the result is the rounded mean of four pixels: +2 rounds halves up,
// so a sum of 6 gives 8/4 = 2.
TEST(ImageScale, HalvingIsTheMeanOfEachTwoByTwoBlock) {
    Image source = RandomImage(64, 48, 7);
    Image half;
    ASSERT_TRUE(platform::ScaleImage(source, 32, 24, &half));
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            Bgra a = PixelOf(source, 2 * x, 2 * y), b = PixelOf(source, 2 * x + 1, 2 * y);
            Bgra c = PixelOf(source, 2 * x, 2 * y + 1), d = PixelOf(source, 2 * x + 1, 2 * y + 1);
            Bgra mean = {(a.b + b.b + c.b + d.b + 2) / 4, (a.g + b.g + c.g + d.g + 2) / 4,
                         (a.r + b.r + c.r + d.r + 2) / 4, (a.a + b.a + c.a + d.a + 2) / 4};
            ASSERT_TRUE(Near(PixelOf(half, x, y), mean, 0)) << "at " << x << ", " << y;
        }
    }
}

// Each target pixel as the area-weighted mean of the source, by direct
// integration over the source grid.
Bgra AreaMean(const Image& source, int width, int height, int x, int y) {
    // Target pixel x covers the source span [x*sx, (x+1)*sx), and the same holds down; each source
    // pixel is weighted by its overlap with that box. This also covers enlarging, where sx < 1 and
    // the box lies inside a single source pixel.
    double sx = static_cast<double>(source.width) / width;
    double sy = static_cast<double>(source.height) / height;
    double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
    double sum[4] = {};
    for (int j = 0; j < source.height; ++j) {
        double h = std::min(y1, j + 1.0) - std::max(y0, double(j));
        if (h <= 0) continue;
        for (int i = 0; i < source.width; ++i) {
            double w = std::min(x1, i + 1.0) - std::max(x0, double(i));
            if (w <= 0) continue;
            Bgra p = PixelOf(source, i, j);
            sum[0] += w * h * p.b;
            sum[1] += w * h * p.g;
            sum[2] += w * h * p.r;
            sum[3] += w * h * p.a;
        }
    }
    // The box area is sx*sy, so dividing by it turns the weighted sum back into a mean.
    double area = sx * sy;
    return {int(std::lround(sum[0] / area)), int(std::lround(sum[1] / area)),
            int(std::lround(sum[2] / area)), int(std::lround(sum[3] / area))};
}

// A tolerance of 1 absorbs rounding differences between the scaler and the double integral. The
// cases cover shrinking, enlarging, one side up with the other down, and 3 x 2 collapsing to one
// pixel; the last assertion checks that scaling keeps colour <= alpha.
TEST(ImageScale, MatchesTheAreaIntegralDownUpAndMixed) {
    struct {
        int fromW, fromH, toW, toH;
    } cases[] = {{30, 20, 7, 9}, {7, 5, 17, 12}, {25, 4, 10, 11}, {3, 2, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromW) + "x" + std::to_string(c.fromH) + " -> " +
                     std::to_string(c.toW) + "x" + std::to_string(c.toH));
        // The seed is derived from the case so that each case gets different but repeatable
        // pixels.
        Image source = RandomImage(c.fromW, c.fromH, c.fromW * 131 + c.toH);
        Image scaled;
        ASSERT_TRUE(platform::ScaleImage(source, c.toW, c.toH, &scaled));
        ASSERT_EQ(scaled.pixels.size(), static_cast<size_t>(c.toW) * c.toH * 4);
        for (int y = 0; y < c.toH; ++y) {
            for (int x = 0; x < c.toW; ++x) {
                Bgra got = PixelOf(scaled, x, y);
                ASSERT_TRUE(Near(got, AreaMean(source, c.toW, c.toH, x, y), 1))
                    << "at " << x << ", " << y;
                ASSERT_TRUE(got.b <= got.a && got.g <= got.a && got.r <= got.a);
            }
        }
    }
}

// The area filter in its plainest form: for each target pixel and channel,
// the source pixels' weighted sum across each row it covers, then the rows'
// weighted sum down, in float from 0, in source order, rounded half up.
std::vector<uint8_t> PlainAreaFilter(const Image& source, int width, int height) {
    using Taps = std::vector<std::vector<std::pair<int, float>>>;
    // For target index i, the source span is [i*ratio, (i+1)*ratio), and each tap weight is
    // covered/ratio, so the weights sum to 1. For from 3 and to 1, there are three taps of 1/3;
    // for from 1 and to 3, each target has one tap on pixel 0 with weight (1/3)/(1/3) = 1.
    auto tapsOf = [](int from, int to) {
        Taps taps(static_cast<size_t>(to));
        const double ratio = static_cast<double>(from) / to;
        for (int i = 0; i < to; ++i) {
            const double a = i * ratio, b = (i + 1) * ratio;
            // Capping j at `from` stops a span end that rounds just past the last pixel from
            // adding a tap outside the source.
            for (int j = int(std::floor(a)); j < std::min(from, int(std::ceil(b))); ++j) {
                const double covered = std::min(b, j + 1.0) - std::max(a, double(j));
                if (covered > 0.0) taps[i].push_back({j, float(covered / ratio)});
            }
        }
        return taps;
    };
    const Taps across = tapsOf(source.width, width), down = tapsOf(source.height, height);
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                float sum = 0.0f;
                // Rows are summed across first, then weighted down, in float and in source order;
                // the byte-exact comparison depends on this exact order and precision.
                for (const auto& [sy, wy] : down[y]) {
                    float row = 0.0f;
                    for (const auto& [sx, wx] : across[x]) {
                        row += wx * float(source.pixels[(size_t(sy) * source.width + sx) * 4 + c]);
                    }
                    sum += wy * row;
                }
                // Adding 0.5 before truncating rounds halves up, which works because the sum is
                // never negative.
                out[(size_t(y) * width + x) * 4 + c] = static_cast<uint8_t>(int(sum + 0.5f));
            }
        }
    }
    return out;
}

// The scaler's shortcuts (whole pixels copied, a side left as it is, a
// fixed count of taps) give the plain filter's bytes: the textures stay the
// same, byte for byte.
TEST(ImageScale, GivesThePlainFiltersBytes) {
    // The first cases exercise each shortcut the scaler may take; the large ones shrink or enlarge
    // toward 1024 from sizes whose ratios are not whole numbers.
    struct {
        int fromW, fromH, toW, toH;
    } cases[] = {
        {16, 16, 32, 32},  // whole pixels both ways
        {8, 16, 16, 16},   // whole pixels across, the height kept
        {16, 10, 16, 23},  // the width kept
        {24, 12, 16, 12},  // the height kept
        {30, 20, 17, 13},  // down both ways
        {5, 7, 13, 3},     // up across, down down
        {1, 1, 3, 2},      // one pixel
        {3, 1, 1, 5},      //
        {1200, 1200, 1024, 1024},
        {1024, 664, 1024, 1024},
        {672, 665, 1024, 1024},
        {1575, 1050, 1024, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromW) + "x" + std::to_string(c.fromH) + " -> " +
                     std::to_string(c.toW) + "x" + std::to_string(c.toH));
        const Image source = RandomImage(c.fromW, c.fromH, c.fromW * 7 + c.toH);
        Image scaled;
        ASSERT_TRUE(platform::ScaleImage(source, c.toW, c.toH, &scaled));
        // This is exact equality rather than Near, so any change in summation order or precision
        // shows up here.
        EXPECT_TRUE(scaled.pixels == PlainAreaFilter(source, c.toW, c.toH));
    }
}

// Each side halves, and a side of 1 stays 1; for example, 1 x 4 becomes 1 x 2.
TEST(ImageMipmap, HalvesEachSideDownToOneAndRoundsPairsUp) {
    struct {
        int width, height, halfWidth, halfHeight;
    } sizes[] = {{8, 4, 4, 2}, {2, 1, 1, 1}, {1, 4, 1, 2}, {1, 1, 1, 1}};
    for (const auto& c : sizes) {
        Image level = RandomImage(c.width, c.height, 3), below;
        ASSERT_TRUE(platform::MipmapLevelBelow(level, &below)) << c.width << "x" << c.height;
        EXPECT_EQ(below.width, c.halfWidth);
        EXPECT_EQ(below.height, c.halfHeight);
        EXPECT_EQ(below.pixels.size(), size_t(c.halfWidth) * c.halfHeight * 4);
    }
    // Means of the rows' pairs, then their mean, each rounded up: 0 1 over
    // 0 0 gives 1 where the exact mean (0.25) would round to 0.
    Image block{2, 2, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}, below;
    ASSERT_TRUE(platform::MipmapLevelBelow(block, &below));
    EXPECT_EQ(below.pixels, std::vector<uint8_t>({1, 1, 1, 1}));
    // Every pixel of a level wide enough to be taken four pixels at a time,
    // with some over.
    const Image wide = RandomImage(38, 6, 5);
    ASSERT_TRUE(platform::MipmapLevelBelow(wide, &below));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 19; ++x) {
            const Bgra a = PixelOf(wide, 2 * x, 2 * y), b = PixelOf(wide, 2 * x + 1, 2 * y);
            const Bgra c = PixelOf(wide, 2 * x, 2 * y + 1), d = PixelOf(wide, 2 * x + 1, 2 * y + 1);
            auto mean = [](int p, int q, int r, int s) {
                // Each pair's mean is rounded up, then the two row means are averaged and rounded
                // up again.
                return (((p + q + 1) >> 1) + ((r + s + 1) >> 1) + 1) >> 1;
            };
            const Bgra want = {mean(a.b, b.b, c.b, d.b), mean(a.g, b.g, c.g, d.g),
                               mean(a.r, b.r, c.r, d.r), mean(a.a, b.a, c.a, d.a)};
            ASSERT_TRUE(Near(PixelOf(below, x, y), want, 0)) << "at " << x << ", " << y;
        }
    }
    // Odd sides have no single next level; nothing is read past the pixels.
    Image odd = RandomImage(3, 2, 1);
    // Width 3 is odd and greater than 1, so no single next level exists and the call must fail.
    EXPECT_FALSE(platform::MipmapLevelBelow(odd, &below));
    // A 4 x 4 image with an empty pixel buffer must be refused rather than read.
    EXPECT_FALSE(platform::MipmapLevelBelow(Image{4, 4, {}}, &below));
}

// The call must fail for a zero side, a side above kMaxImageSide, and an empty source.
TEST(ImageScale, RefusesEmptyOrAbsurdTargets) {
    Image source = RandomImage(4, 4, 1);
    Image scaled;
    EXPECT_FALSE(platform::ScaleImage(source, 0, 10, &scaled));
    EXPECT_FALSE(platform::ScaleImage(source, 10, platform::kMaxImageSide + 1, &scaled));
    EXPECT_FALSE(platform::ScaleImage(Image{}, 10, 10, &scaled));
}

}  // namespace
