#include "render/outline_text.h"

#include <GL/gl.h>

#include <cstring>

#include "app/countdown.h"
#include "assets/embedded_assets.h"
#include "timeline/show_tracks.h"

OutlineFont outlineFontA;
OutlineFont outlineFontB;

namespace {

// The scroller draws a glyph while its right edge plus the offset lies in this
// open interval, 16 units wide. At the scroller's depth of 8 the picture is
// about 11.8 units wide, so glyphs come and go out of sight.
constexpr double kScrollWindowLeft = -15.0;
constexpr double kScrollWindowRight = 1.0;

int32_t TextLength(const char* text, int32_t length) {
    return length == -1 ? static_cast<int32_t>(std::strlen(text)) : length;
}

// A text's width in font A, as the clock draws it.
float TextWidth(const char* text) {
    float width = 0;
    for (const char* c = text; *c; ++c) {
        width += outlineFontA.metrics[static_cast<unsigned char>(*c)].cellIncrementX;
    }
    return width;
}

void DrawTwoDigits(int32_t value) {
    // Room for any int32 value.
    char text[12] = "0";
    FormatDecimal(value, value < 10 ? text + 1 : text);
    DrawOutlineText(text, false, -1);
}

}  // namespace

void BuildOutlineFont(OutlineFont* font, const char* faceName, std::span<const uint8_t> fontBytes) {
    font->listBase = glGenLists(platform::kOutlineGlyphCount);
    platform::BuildOutlineGlyphLists(fontBytes, faceName, font->listBase, kGlyphExtrusion,
                                     font->metrics);
}

void DrawOutlineText(const char* text, bool centre, int32_t length) {
    if (!text) return;
    length = TextLength(text, length);
    const auto* codes = reinterpret_cast<const unsigned char*>(text);
    float width = 0;
    for (int32_t i = 0; i < length; ++i) width += outlineFontA.metrics[codes[i]].cellIncrementX;
    if (centre) glTranslatef(-width * 0.5f, 0, 0);

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glListBase(outlineFontA.listBase);
    // Each glyph list ends by moving the pen, so the matrix stays behind the
    // last glyph and a following call continues the line.
    glCallLists(length, GL_UNSIGNED_BYTE, codes);
    glPopAttrib();
}

void DrawScrollText(const char* text, int32_t length, float offset) {
    if (!text) return;
    length = TextLength(text, length);
    if (length == 0) return;
    const auto* codes = reinterpret_cast<const unsigned char*>(text);
    float pen = 0;
    // The whole text is walked to keep the pen, but only glyphs inside the
    // window cost GL calls.
    for (int32_t i = 0; i < length; ++i) {
        const float increment = outlineFontB.metrics[codes[i]].cellIncrementX;
        pen += increment;  // now at the glyph's right edge
        const double t = static_cast<double>(pen) + static_cast<double>(offset);
        if (t <= kScrollWindowLeft || t >= kScrollWindowRight) continue;
        glPushMatrix();
        glTranslatef(pen - increment, 0, 0);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glListBase(outlineFontB.listBase);
        glCallLists(1, GL_UNSIGNED_BYTE, codes + i);
        glPopAttrib();
        glPopMatrix();
    }
}

void LoadOutlineFonts() {
    BuildOutlineFont(&outlineFontA, "Arcade", EmbeddedFontA().Bytes());
    BuildOutlineFont(&outlineFontB, "Hero Of Fools", EmbeddedFontB().Bytes());
}

void DrawCountdown() {
    glClear(GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glTranslatef(-5.5f, 2.0f, -8.0f);
    // No colour of its own: the clock takes what the scene left current.
    const ClockFace face = CountdownFace();
    if (face.withHours) {
        // Hours before them, all of it as wide as minutes and seconds alone.
        const float scale = TextWidth("00:00") / TextWidth("00:00:00");
        glScalef(scale, scale, scale);
        DrawTwoDigits(face.hours);
        DrawOutlineText(":", false, -1);
    }
    DrawTwoDigits(face.minutes);
    DrawOutlineText(":", false, -1);
    DrawTwoDigits(face.seconds);
}

void DrawClosingWord() {
    glLoadIdentity();
    glTranslatef(0.0f, -0.6f, -2.8f);
    DrawOutlineText("EINDE", true, -1);
}

void DrawScroller(double row) {
    const float x = SampleKeyTrack(showTracks[kFishZ], row);
    glColor3f(1, 1, 1);
    glDisable(GL_TEXTURE_2D);
    glClear(GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(x, -3.0f, -8.0f);
    // In eye space a glyph shows while its right edge lies between -9 and 7,
    // a little wider than the picture at this depth.
    DrawScrollText(kScrollMessage, -1, x - 6.0f);
}

char* FormatDecimal(int32_t value, char* buffer) {
    if (value < 0) value = 0;  // never passed; a sign would index outside the digits
    int digits = 1;
    for (int32_t rest = value / 10; rest > 0; rest /= 10) ++digits;
    buffer[digits] = '\0';
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = "0123456789"[value % 10];
        value /= 10;
    }
    return buffer;
}
