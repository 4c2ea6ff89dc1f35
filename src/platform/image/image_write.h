// Writing pictures: PNG through libspng, JPEG through libjpeg-turbo. Used by
// the painting tool and by tests that make their own picture files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/system/file_bytes.h"

namespace platform {

// A PNG in any of the format's layouts: `samples` holds the rows as the
// colour type and bit depth say (16-bit samples big-endian, sub-byte samples
// packed), top row first, without filter bytes.
struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colorType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    uint8_t bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> palette;       // RGB triples, for colour type 3
    std::vector<uint8_t> transparency;  // tRNS chunk contents, if any
};

bool EncodePng(const PngPicture& picture, std::vector<uint8_t>* png, std::string* error = nullptr);

enum class JpegPixels { Rgb, Grey, Cmyk };

struct JpegOptions {
    int quality = 88;
    bool progressive = false;
    // 4:2:0 chroma (the common choice) or full-resolution chroma.
    bool subsampleChroma = true;
};

// `pixels`: width * height samples of 3 (RGB), 1 (grey) or 4 (CMYK, inverted
// inks as Adobe writes them) bytes, top row first.
bool EncodeJpeg(std::span<const uint8_t> pixels, int width, int height, JpegPixels layout,
                const JpegOptions& options, std::vector<uint8_t>* jpeg,
                std::string* error = nullptr);

}  // namespace platform
