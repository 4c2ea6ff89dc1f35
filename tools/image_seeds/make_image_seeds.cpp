// Writes the seed pictures of the image fuzzer: one small file for each
// layout the decoders take apart (baseline, progressive, grey and CMYK JPEG;
// RGBA, RGB, grey, palette, 16-bit and interlaced PNG).
//
//   build/tools/image_seeds/make_image_seeds tests/fuzz/corpus/image_fuzzer
#include <cstdio>
#include <string>
#include <vector>

#include "platform/image/image_write.h"

namespace {

// Empty bytes mean the encoder gave nothing and count as a failure, printed with an empty reason;
// otherwise the write's own error is printed.
bool Save(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (!bytes.empty() && platform::WriteFileBytes((folder + "/" + name).c_str(), bytes, &error)) {
        return true;
    }
    std::fprintf(stderr, "make_image_seeds: %s: %s\n", name, error.c_str());
    return false;
}

std::vector<uint8_t> Jpeg(platform::JpegPixels layout, int channels, bool progressive) {
    const int size = 16;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Each sample is x × 16 + y × 5 + c × 60 cut to a byte, so the 16 × 16 picture is a
            // gradient that wraps at 256 and differs by channel.
            for (int c = 0; c < channels; ++c) pixels.push_back(uint8_t(x * 16 + y * 5 + c * 60));
        }
    }
    platform::JpegOptions options;
    options.quality = 75;
    options.progressive = progressive;
    std::vector<uint8_t> jpeg;
    platform::EncodeJpeg(pixels, size, size, layout, options, &jpeg);
    return jpeg;
}

std::vector<uint8_t> Png(uint8_t colorType, uint8_t bitDepth, int samplesPerPixel,
                         bool interlaced) {
    platform::PngPicture picture;
    picture.width = 9;
    picture.height = 9;
    picture.colorType = colorType;
    picture.bitDepth = bitDepth;
    picture.interlaced = interlaced;
    // 16-bit PNGs take two bytes a sample: deep.png holds 9 × 9 × 4 × 2 = 648 bytes.
    int bytesPerSample = bitDepth / 8;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            for (int c = 0; c < samplesPerPixel * bytesPerSample; ++c) {
                // Palette pictures store indices 0 to 3, one for each of the four RGB entries of
                // the palette below.
                picture.samples.push_back(colorType == 3 ? uint8_t((x + y) % 4)
                                                         : uint8_t(x * 28 + y * 3 + c * 50));
            }
        }
    }
    if (colorType == 3) {
        picture.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        // Three alpha values for four entries: under the PNG rule the fourth entry stays opaque.
        picture.transparency = {255, 128, 0};
    }
    std::vector<uint8_t> png;
    platform::EncodePng(picture, &png);
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_image_seeds <folder>\n");
        // A wrong argument count exits with 2, a failed seed with 1.
        return 2;
    }
    std::string folder = argv[1];
    // Single & evaluates every Save, so all seeds are tried even after one fails, and ok is false
    // if any fails.
    bool ok = Save(folder, "baseline.jpg", Jpeg(platform::JpegPixels::Rgb, 3, false)) &
              Save(folder, "progressive.jpg", Jpeg(platform::JpegPixels::Rgb, 3, true)) &
              Save(folder, "grey.jpg", Jpeg(platform::JpegPixels::Grey, 1, false)) &
              Save(folder, "cmyk.jpg", Jpeg(platform::JpegPixels::Cmyk, 4, false)) &
              Save(folder, "rgba.png", Png(6, 8, 4, false)) &
              Save(folder, "rgb.png", Png(2, 8, 3, false)) &
              Save(folder, "grey.png", Png(0, 8, 1, false)) &
              Save(folder, "palette.png", Png(3, 8, 1, false)) &
              Save(folder, "deep.png", Png(6, 16, 4, false)) &
              Save(folder, "interlaced.png", Png(2, 8, 3, true));
    return ok ? 0 : 1;
}
