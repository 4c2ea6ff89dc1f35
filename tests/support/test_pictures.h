// Small picture files made in memory by the tests themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/image/image_write.h"

struct Rgba {
    uint8_t r, g, b, a;
};

// An 8-bit RGBA PNG whose pixel (x, y) is colour(x, y).
std::vector<uint8_t> MakeRgbaPng(int width, int height,
                                 const std::function<Rgba(int x, int y)>& colour,
                                 bool interlaced = false);
// An RGB JPEG (alpha ignored) at high quality with full-resolution chroma.
std::vector<uint8_t> MakeRgbJpeg(int width, int height,
                                 const std::function<Rgba(int x, int y)>& colour,
                                 bool progressive = false);
bool WriteTestFile(const std::string& path, std::span<const uint8_t> bytes);

// The CRC of a PNG chunk (type and data), for tests that forge chunks.
uint32_t PngCrc(std::span<const uint8_t> typeAndData);
