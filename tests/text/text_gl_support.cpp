/*
 * Support for the text tests that run on a real GL context. The fixture's SetUp prepares the
 * context and loads the outline fonts. Draw clears the buffers, runs a drawing, and reads color
 * and depth back into a Picture, whose Ink treats any non-black pixel as ink. StandInFonts swaps
 * both fonts for point-only lists with settable advances, and restores the fonts on destruction.
 * RecordGlyphCalls draws in feedback mode and recovers, for each list called, its code and pen x.
 */
#include "text_gl_support.h"

#include <GL/glu.h>

#include <algorithm>

#include "render/outline_text.h"
#include "shell/viewport.h"

void ShowTextTest::SetUp() {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    PrepareShowContext(kWidth, kHeight);
    LoadOutlineFonts();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

bool Picture::Ink(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    // Only red, green and blue count; alpha is ignored. Row 0 is the bottom row, as glReadPixels
    // returns it.
    return p[0] || p[1] || p[2];
}

int Picture::InkCount() const {
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) count += Ink(x, y);
    }
    return count;
}

Picture TakePicture(int width, int height) {
    Picture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 4),
                    std::vector<float>(size_t(width) * height)};
    // glFinish makes the drawing complete before it is read. Pack alignment 1 keeps rows tightly
    // packed, as Ink's indexing assumes.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, picture.depth.data());
    return picture;
}

Picture Draw(const GlTestWindow& gl, const std::function<void()>& draw) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // This resets whichever matrix is current; callers leave the modelview current.
    glLoadIdentity();
    draw();
    return TakePicture(gl.width(), gl.height());
}

// The current modelview is ignored and replaced by identity, so the pen position is taken in eye
// space. originY is the top of the black box: with originY 0.7 and blackBoxHeight 0.7, the box
// spans penY to penY + 0.7. All four corners go through gluProject with the current projection and
// viewport. The extremes are truncated to whole pixels.
PixelBox ProjectGlyphBox(const platform::GlyphMetrics& glyph, double penX, double penY, double z) {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::fill(modelview, modelview + 16, 0.0);
    modelview[0] = modelview[5] = modelview[10] = modelview[15] = 1;
    double x0 = penX + glyph.originX, x1 = x0 + glyph.blackBoxWidth;
    double y1 = penY + glyph.originY, y0 = y1 - glyph.blackBoxHeight;
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (double x : {x0, x1}) {
        for (double y : {y0, y1}) {
            GLdouble wx, wy, wz;
            gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz);
            left = std::min(left, wx);
            right = std::max(right, wx);
            bottom = std::min(bottom, wy);
            top = std::max(top, wy);
        }
    }
    return {int(left), int(bottom), int(right), int(top)};
}

std::array<float, 16> ModelView() {
    std::array<float, 16> m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

struct StandInFonts::Saved {
    OutlineFont a, b;
};

// Both fonts share one block of kOutlineGlyphCount lists. Every list, extra ones included, is
// compiled here, which is why extraListsCompiled is set.
StandInFonts::StandInFonts()
    : base_(glGenLists(platform::kOutlineGlyphCount)),
      saved_(std::make_unique<Saved>(Saved{outlineFontA, outlineFontB})) {
    outlineFontA.listBase = outlineFontB.listBase = base_;
    outlineFontA.extraListsCompiled = outlineFontB.extraListsCompiled = true;
    for (int code = 0; code < platform::kOutlineGlyphCount; ++code) {
        outlineFontA.metrics[code] = outlineFontB.metrics[code] = platform::GlyphMetrics{};
        SetAdvance(static_cast<uint16_t>(code), 1.0f);
    }
}

// The saved fonts are restored before their lists are freed, so no font is left pointing at
// deleted lists.
StandInFonts::~StandInFonts() {
    outlineFontA = saved_->a;
    outlineFontB = saved_->b;
    glDeleteLists(base_, platform::kOutlineGlyphCount);
}

void StandInFonts::SetAdvance(uint16_t code, float advance) {
    outlineFontA.metrics[code].cellIncrementX = outlineFontB.metrics[code].cellIncrementX = advance;
    Compile(code);
}

// Each list emits its code as a pass-through token, then a point at the pen, then moves the pen by
// font A's advance. SetAdvance sets both fonts' advance before compiling, so both agree.
void StandInFonts::Compile(uint16_t code) {
    glNewList(base_ + code, GL_COMPILE);
    glPassThrough(code);
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glEnd();
    glTranslatef(outlineFontA.metrics[code].cellIncrementX, 0, 0);
    glEndList();
}

// Callers set the modelview; it is not reset here. A pen at eye x 3.5 lands at window x 103.5,
// which is read back as 3.5. A point outside -100 to 100 is clipped and leaves its call's penX at
// 0.
std::vector<GlyphCall> RecordGlyphCalls(const std::function<void()>& draw) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-100, 100, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, 200, 2);  // window x = eye x + 100

    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // glRenderMode returns -1 when the buffer overflowed.
    GLint used = glRenderMode(GL_RENDER);

    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    std::vector<GlyphCall> calls;
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    for (GLint i = 0; i < used;) {
        auto token = static_cast<GLint>(buffer[i]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            calls.push_back({static_cast<int>(buffer[i + 1]), 0});
            i += 2;
        } else if (token == GL_POINT_TOKEN) {
            // A point with no call before it is skipped.
            if (!calls.empty()) calls.back().penX = buffer[i + 1] - 100;
            i += 3;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return calls;
}
