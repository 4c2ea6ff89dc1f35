// Shared pieces of the outline-text GL tests: a show-sized window with the
// fonts built, pictures of what was drawn, and stand-in fonts that report
// which glyph lists a draw called and where.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/font/font_outline.h"
#include "support/gl_test_window.h"

// A 16:9 window set up as the show sets up its context, fonts A and B built.
class ShowTextTest : public testing::Test {
protected:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 540;
    void SetUp() override;
    GlTestWindow gl_{kWidth, kHeight};
};

// The back buffer's colour and depth.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::vector<float> depth;
    bool Ink(int x, int y) const;  // anything but black
    uint8_t Red(int x, int y) const { return rgba[(size_t(y) * width + x) * 4]; }
    int InkCount() const;
};
Picture TakePicture(int width, int height);

// Clears to black and far depth, runs `draw` on the identity model-view, reads back.
Picture Draw(const GlTestWindow& gl, const std::function<void()>& draw);

// A screen rectangle in pixels, inclusive, (0, 0) at the bottom left.
struct PixelBox {
    int left, bottom, right, top;
    bool Contains(int x, int y, int margin) const {
        return x >= left - margin && x <= right + margin && y >= bottom - margin &&
               y <= top + margin;
    }
};
// Where a glyph's black box lands when its pen stands at (penX, penY, z) in
// eye space, with the current projection and viewport.
PixelBox ProjectGlyphBox(const platform::GlyphMetrics& glyph, double penX, double penY, double z);

std::array<float, 16> ModelView();

// Replaces fonts A and B with stand-ins while alive, and puts everything back
// afterwards. Glyph k of a stand-in passes k through to feedback and marks its
// pen position with a point; it is 1 em wide unless SetAdvance says otherwise.
class StandInFonts {
public:
    StandInFonts();
    ~StandInFonts();
    StandInFonts(const StandInFonts&) = delete;
    StandInFonts& operator=(const StandInFonts&) = delete;
    void SetAdvance(uint16_t code, float advance);

private:
    void Compile(uint16_t code);
    GLuint base_;
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

struct GlyphCall {
    int code;
    float penX;  // eye-space x of the glyph's origin
};
// The stand-in glyphs `draw` calls, in order, under an orthographic view in
// which eye-space x from -100 to 100 is visible.
std::vector<GlyphCall> RecordGlyphCalls(const std::function<void()>& draw);
