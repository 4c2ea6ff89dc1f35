/*
 * Checks the embedded picture's bytes and pixels. Its PNG header must give 672 by 665 pixels of
 * 8-bit RGBA without interlacing. Once decoded, its alpha must be only 0 or 255, with about 47% of
 * pixels clear and no pixel less than opaque inside an ellipse spanning 0.42 to 0.73 of the width
 * and the full height.
 */
#include <gtest/gtest.h>

#include "assets/embedded_assets.h"
#include "platform/image/image.h"

namespace {

// PNG stores its header fields most significant byte first.
uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST(EmbeddedPicture, IsA672By665RgbaPngNotInterlaced) {
    EmbeddedAsset picture = EmbeddedPicture();
    ASSERT_NE(picture.data, nullptr);
    // 33 bytes cover the 8-byte signature plus the IHDR chunk's length, type, 13 data bytes and
    // CRC, so every byte read below lies inside the asset.
    ASSERT_GT(picture.size, 33);
    // The chunk's 4-byte length comes first, then its type at +4, then width and height at +8 and
    // +12.
    const uint8_t* ihdr = picture.data + 8;  // the first chunk, right after the signature
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(ihdr + 4), 4), "IHDR");
    EXPECT_EQ(BigEndian32(ihdr + 8), 672u);
    EXPECT_EQ(BigEndian32(ihdr + 12), 665u);
    EXPECT_EQ(ihdr[16], 8);  // bit depth
    EXPECT_EQ(ihdr[17], 6);  // RGBA
    EXPECT_EQ(ihdr[20], 0);  // not interlaced
}

TEST(EmbeddedPicture, SurroundIsClearAndTheRestOpaque) {
    EmbeddedAsset picture = EmbeddedPicture();
    platform::Image image;
    std::string error;
    ASSERT_TRUE(platform::DecodeImage({picture.data, size_t(picture.size)}, &image, &error))
        << error;
    int clear = 0, between = 0;
    // Starting at 3 and stepping by 4 visits the alpha byte of each RGBA pixel.
    for (size_t i = 3; i < image.pixels.size(); i += 4) {
        clear += image.pixels[i] == 0;
        between += image.pixels[i] != 0 && image.pixels[i] != 255;
    }
    EXPECT_EQ(between, 0);
    double clearShare = double(clear) / (image.width * image.height);
    EXPECT_NEAR(clearShare, 0.47, 0.02);
    // Fish wear the band s 0.42 to 0.73 without blending: inside the fish
    // outline (an ellipse filling the band) every pixel must be opaque.
    double left = 0.42 * image.width, right = 0.73 * image.width;
    // A pixel is inside the ellipse when the squared offsets of its center, each scaled by its
    // radius, sum to at most 1. The x loop runs through int(right) so the right edge column is
    // tested too.
    double cx = (left + right) / 2, rx = (right - left) / 2, cy = image.height / 2.0, ry = cy;
    int holes = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = int(left); x < int(right) + 1; ++x) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy > 1) continue;
            holes += image.pixels[(size_t(y) * image.width + x) * 4 + 3] != 255;
        }
    }
    EXPECT_EQ(holes, 0);
}

}  // namespace
