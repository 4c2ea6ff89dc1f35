// The image layer: JPEG and PNG decoding into 32-bit premultiplied BGRA,
// area-averaging scaling and vertical flipping, on libjpeg-turbo and libspng.
// Every call is thread-safe and reports failure by its result: bad input
// never throws, crashes or reads past a buffer. An Image given for the
// result keeps its memory for it: reused from picture to picture, that
// memory costs no fresh pages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Pixels in memory order blue, green, red, alpha, colour already multiplied
// by alpha; rows top first, tightly packed (stride width * 4).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Pictures larger than this are refused before any pixel memory is taken:
// 32 megapixels, more than any camera picture the show would carry.
constexpr int64_t kMaxImagePixels = int64_t{1} << 25;
constexpr int kMaxImageSide = 32768;
// Picture files are read whole; nothing bigger is taken.
constexpr int64_t kMaxImageFileBytes = int64_t{256} << 20;

enum class ImageFormat { Unknown, Jpeg, Png };

// The format the leading bytes announce.
ImageFormat SniffImageFormat(std::span<const uint8_t> bytes);

// Decodes a JPEG or PNG picture at its own size. On failure returns false,
// leaves *image empty and, when `error` is given, says why in one line.
bool DecodeImage(std::span<const uint8_t> bytes, Image* image, std::string* error = nullptr);

// The same, but a JPEG may come out smaller than its own size, by the
// decoder's cheapest reduction that still keeps it at least
// minWidth x minHeight (or at its own size when it is smaller than that).
bool DecodeImageAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight, Image* image,
                        std::string* error = nullptr);

// The file read whole (at most kMaxImageFileBytes), then DecodeImage: the
// simple call for tools.
bool DecodeImageFile(const char* path, Image* image, std::string* error = nullptr);

// Resamples to width x height (each 1 to kMaxImageSide) with an area filter:
// every source pixel contributes to a target pixel by the area it covers
// there. Works both ways, and independently in x and y.
bool ScaleImage(const Image& source, int width, int height, Image* scaled);

// The mipmap level below `level`: each side halved (a side of 1 stays 1;
// other sides must be even), each pixel the mean of the 2 x 2 (or 2 x 1) it
// covers, taken as two means of neighbours in a row and then their mean,
// each rounded half up: the levels Mesa's llvmpipe makes with
// glGenerateMipmap, bit for bit.
bool MipmapLevelBelow(const Image& level, Image* below);

// Turns the rows upside down in place.
void FlipImageVertically(Image* image);

}  // namespace platform
