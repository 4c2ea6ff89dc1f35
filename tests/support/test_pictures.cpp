/*
 * Builds small test pictures by sampling a colour function at every pixel, rows from the top, and
 * passing the samples to the platform's PNG or JPEG encoder. It also computes PNG chunk CRCs for
 * tests that forge chunks.
 */
#include "support/test_pictures.h"

std::vector<uint8_t> MakeRgbaPng(int width, int height,
                                 const std::function<Rgba(int x, int y)>& colour, bool interlaced) {
    platform::PngPicture picture;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    picture.colorType = 6;
    picture.interlaced = interlaced;
    // Four bytes per pixel, with y as the outer loop so that each row's pixels lie together in
    // order.
    picture.samples.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba c = colour(x, y);
            picture.samples.insert(picture.samples.end(), {c.r, c.g, c.b, c.a});
        }
    }
    std::vector<uint8_t> png;
    platform::EncodePng(picture, &png);
    return png;
}

std::vector<uint8_t> MakeRgbJpeg(int width, int height,
                                 const std::function<Rgba(int x, int y)>& colour,
                                 bool progressive) {
    // Three bytes per pixel: the colour's alpha is dropped.
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba c = colour(x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    platform::JpegOptions options;
    options.quality = 95;
    options.progressive = progressive;
    // Full-resolution chroma keeps single-pixel colour edges from being averaged with their
    // neighbours.
    options.subsampleChroma = false;
    std::vector<uint8_t> jpeg;
    platform::EncodeJpeg(rgb, width, height, platform::JpegPixels::Rgb, options, &jpeg);
    return jpeg;
}

bool WriteTestFile(const std::string& path, std::span<const uint8_t> bytes) {
    return platform::WriteFileBytes(path.c_str(), bytes);
}

uint32_t PngCrc(std::span<const uint8_t> typeAndData) {
    uint32_t crc = 0xffffffffu;
    for (uint8_t byte : typeAndData) {
        crc ^= byte;
        // Bitwise reflected CRC-32: 0u - (crc & 1u) is all ones when the low bit is set, so the
        // polynomial is applied only then. The register starts at all ones and is inverted at the
        // end.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
