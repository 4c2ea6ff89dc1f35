// The rehearsal's lines over a finished frame: seen, and leaving nothing
// behind that the show's next frame would see.
#include "render/status_text.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/image/image_write.h"
#include "support/show_gl.h"

namespace {

struct GlState {
    std::array<float, 4> colour;
    std::array<float, 16> modelView;
    std::array<float, 16> projection;
    bool depthTest, texture, blend, cull;
    int matrixMode;

    static GlState Read() {
        GlState s{};
        glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView.data());
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.texture = glIsEnabled(GL_TEXTURE_2D);
        s.blend = glIsEnabled(GL_BLEND);
        s.cull = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        return s;
    }
    bool operator==(const GlState&) const = default;
};

// 0 red, 1 green, 2 blue of a PixelAt value.
uint8_t Channel(uint32_t rgba, int channel) {
    return static_cast<uint8_t>(rgba >> (24 - 8 * channel));
}

TEST(StatusLines, ShowOverTheTopOfThePictureAndLeaveTheGlStateAlone) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 360;
    ShowGlWindow window(kWidth, kHeight);
    ASSERT_TRUE(window.ok());
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);  // a blue picture
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // What a scene leaves: its colour, texturing on, a matrix of its own.
    glColor3f(0.5f, 0.25f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glTranslatef(1.0f, 2.0f, -3.0f);
    const GlState before = GlState::Read();

    const std::vector<StatusLine> lines = {
        {"0:12.50  row 250  scene 14  event 999  60 fps", 1.0f, 1.0f, 1.0f},
        {"sync.tracks:12: unknown interpolation 'held'", 1.0f, 0.0f, 0.0f},
    };
    DrawStatusLines(lines);
    EXPECT_TRUE(GlState::Read() == before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::vector<uint8_t> pixels = window.gl().ReadBackBuffer();
    platform::PngPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.colorType = 2;  // RGB, top row first
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            picture.samples.insert(picture.samples.end(), p, p + 3);
        }
    }
    // To look at: status_lines.png in the test's folder.
    std::vector<uint8_t> png;
    if (platform::EncodePng(picture, &png)) platform::WriteFileBytes("status_lines.png", png);

    // A dark band across the top holds white and red text; below it the
    // picture is untouched.
    int white = 0;
    int red = 0;
    int band = 0;
    const int bandRows = kHeight / 8;
    for (int y = kHeight - bandRows; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = window.gl().PixelAt(x, y);
            const int r = Channel(p, 0), g = Channel(p, 1), b = Channel(p, 2);
            if (r > 200 && g > 200 && b > 200) ++white;
            if (r > 200 && g < 60 && b < 110) ++red;
            if (r < 10 && g < 10 && b > 60 && b < 140) ++band;
        }
    }
    EXPECT_GT(white, 200);
    EXPECT_GT(red, 200);
    EXPECT_GT(band, kWidth * bandRows / 2);
    EXPECT_EQ(window.gl().PixelAt(kWidth / 2, kHeight / 2), 0x0000FFFFu);
}

}  // namespace
