#include "render/outline_text.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "app/countdown.h"
#include "assets/embedded_assets.h"
#include "render/show_texts.h"
#include "timeline/show_tracks.h"

OutlineFont outlineFontA;
OutlineFont outlineFontB;

namespace {

// The scroller draws a glyph while its right edge plus the offset lies in this
// open interval, 16 units wide. At the scroller's depth of 8 the picture is
// about 11.8 units wide, so glyphs come and go out of sight.
constexpr double kScrollWindowLeft = -15.0;
constexpr double kScrollWindowRight = 1.0;
// The scroller's offset is its x less this: the window in eye space runs
// from -9 to 7.
constexpr float kScrollWindowShift = 6.0f;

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

// One glyph of font B with its left edge `left` from the current position.
template <typename Code>
void DrawScrollGlyph(const Code* code, float left) {
    constexpr GLenum kType = sizeof(Code) == 1 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    glPushMatrix();
    glTranslatef(left, 0, 0);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glListBase(outlineFontB.listBase);
    glCallLists(1, kType, code);
    glPopAttrib();
    glPopMatrix();
}

// Font A's glyphs in one call, as the announcement and the clock draw them.
template <typename Code>
void DrawGlyphRun(const Code* codes, int32_t length, bool centre) {
    constexpr GLenum kType = sizeof(Code) == 1 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    float width = 0;
    for (int32_t i = 0; i < length; ++i) width += outlineFontA.metrics[codes[i]].cellIncrementX;
    if (centre) glTranslatef(-width * 0.5f, 0, 0);

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glListBase(outlineFontA.listBase);
    // Each glyph list ends by moving the pen, so the matrix stays behind the
    // last glyph and a following call continues the line.
    glCallLists(length, kType, codes);
    glPopAttrib();
}

// The glyphs of one copy of a laid-out message inside the window whose
// right edges are at most `limit`, each drawn by `draw(glyph, its left edge)`.
template <typename Draw>
void DrawScrollCopy(const ScrollLayout& layout, double offset, double limit, Draw draw) {
    const auto& edges = layout.rightEdges;
    const size_t count = std::min(edges.size(), layout.glyphs.size());
    // The edges only grow: skip to the first one inside the window.
    const auto first = std::partition_point(edges.begin(), edges.begin() + count, [&](float edge) {
        return static_cast<double>(edge) + offset <= kScrollWindowLeft;
    });
    for (size_t i = static_cast<size_t>(first - edges.begin()); i < count; ++i) {
        const double t = static_cast<double>(edges[i]) + offset;
        if (t >= kScrollWindowRight || edges[i] > limit) break;
        const uint16_t glyph = layout.glyphs[i];
        draw(glyph, edges[i] - outlineFontB.metrics[glyph].cellIncrementX);
    }
}

// The copies of a laid-out message that reach into the window, whose first
// copy's offset is `offset`.
struct CopyRange {
    int32_t first = 0, last = -1;
};
CopyRange CopiesInWindow(const ScrollLayout& layout, double offset) {
    if (layout.copies < 2 || layout.period <= 0) return {};
    const double period = layout.period;
    const double from = std::ceil((kScrollWindowLeft - offset - layout.length) / period);
    const double to = std::floor((kScrollWindowRight - offset) / period);
    return {static_cast<int32_t>(std::clamp(from, 1.0, double(layout.copies))),
            static_cast<int32_t>(std::clamp(to, 0.0, double(layout.copies - 1)))};
}

// Where a message stops being shown in `room`, as a pen from its first
// copy's start: whole copies of a short one while they fit, and of a longer
// one what fits. A room of 0 or less shows all of it.
double ShownUpTo(const ScrollLayout& layout, double room) {
    if (!(room > 0)) return std::numeric_limits<double>::infinity();
    if (layout.period <= 0) return room;
    const double more = std::floor((room - layout.length) / layout.period);
    if (more < 0) return room;
    return std::min(more, double(layout.copies - 1)) * layout.period + layout.length;
}

void DrawTwoDigits(int32_t value) {
    // Room for any int32 value.
    char text[12] = "0";
    FormatDecimal(value, value < 10 ? text + 1 : text);
    DrawOutlineText(text, false, -1);
}

}  // namespace

bool FontHas(const OutlineFont& font, char32_t character) {
    const int list = platform::OutlineListOf(character);
    return list >= 0 && font.hasGlyph[list];
}

uint16_t GlyphOf(const OutlineFont& font, char32_t character) {
    static const int standIn = platform::OutlineListOf(platform::kStandInCharacter);
    return static_cast<uint16_t>(FontHas(font, character) ? platform::OutlineListOf(character)
                                                          : standIn);
}

void BuildOutlineFont(OutlineFont* font, const char* faceName, std::span<const uint8_t> fontBytes) {
    font->listBase = glGenLists(platform::kOutlineGlyphCount);
    font->faceName = faceName;
    font->bytes = fontBytes;
    font->extraListsCompiled = false;
    const platform::OutlineFontBuild build =
        platform::BuildOutlineGlyphLists(fontBytes, faceName, font->listBase, kGlyphExtrusion,
                                         font->metrics, platform::kCodePageLists);
    std::copy(build.hasGlyph.begin(), build.hasGlyph.end(), font->hasGlyph);
}

void CompileExtraGlyphs(OutlineFont* font) {
    if (font->extraListsCompiled || font->listBase == 0) return;
    platform::BuildOutlineGlyphLists(font->bytes, font->faceName, font->listBase, kGlyphExtrusion,
                                     font->metrics, platform::kExtraLists);
    font->extraListsCompiled = true;
}

void DrawOutlineText(const char* text, bool centre, int32_t length) {
    if (!text) return;
    length = TextLength(text, length);
    DrawGlyphRun(reinterpret_cast<const unsigned char*>(text), length, centre);
}

void DrawOutlineGlyphs(std::span<const uint16_t> glyphs, bool centre) {
    DrawGlyphRun(glyphs.data(), static_cast<int32_t>(glyphs.size()), centre);
}

ScrollLayout LayOutScroll(std::vector<uint16_t> glyphs, double room) {
    ScrollLayout layout;
    layout.glyphsGiven = static_cast<int32_t>(glyphs.size());
    layout.rightEdges.reserve(glyphs.size());
    float pen = 0;
    for (uint16_t glyph : glyphs) {
        pen += outlineFontB.metrics[glyph].cellIncrementX;
        layout.rightEdges.push_back(pen);
    }
    if (room > 0) {
        // Only glyphs that have left the screen when the track stops.
        const auto kept = std::partition_point(layout.rightEdges.begin(), layout.rightEdges.end(),
                                               [&](float edge) { return edge <= room; });
        layout.rightEdges.erase(kept, layout.rightEdges.end());
        glyphs.resize(layout.rightEdges.size());
    }
    layout.length = layout.rightEdges.empty() ? 0.0f : layout.rightEdges.back();
    layout.glyphs = std::move(glyphs);
    if (room > 0 && layout.length > 0 && layout.glyphs.size() == size_t(layout.glyphsGiven)) {
        layout.period = layout.length + kScrollRepeatGap;
        const double more = std::floor((room - layout.length) / layout.period);
        layout.copies = 1 + static_cast<int32_t>(std::clamp(more, 0.0, 1e6));
    }
    return layout;
}

void DrawScrollLayout(const ScrollLayout& layout, float offset) {
    if (layout.glyphs.empty()) return;
    constexpr double kAll = std::numeric_limits<double>::infinity();
    const auto drawHere = [](uint16_t glyph, float left) { DrawScrollGlyph(&glyph, left); };
    DrawScrollCopy(layout, offset, kAll, drawHere);
    // Later copies, only those that reach into the window.
    const CopyRange copies = CopiesInWindow(layout, offset);
    for (int32_t copy = copies.first; copy <= copies.last; ++copy) {
        const double shift = copy * double(layout.period);
        glPushMatrix();
        glTranslatef(static_cast<float>(shift), 0, 0);
        DrawScrollCopy(layout, static_cast<double>(offset) + shift, kAll, drawHere);
        glPopMatrix();
    }
}

void DrawScrollLayoutAt(const ScrollLayout& layout, double x, double room) {
    if (layout.glyphs.empty()) return;
    const double shownUpTo = ShownUpTo(layout, room);
    const double offset = x - kScrollWindowShift;
    auto drawCopy = [&](int32_t copy) {
        const double shift = copy * double(layout.period);
        // Each glyph placed from the picture's centre: its eye x is small
        // where it shows, however far the message has come.
        DrawScrollCopy(layout, offset + shift, shownUpTo - shift, [&](uint16_t glyph, float left) {
            DrawScrollGlyph(&glyph, static_cast<float>(x + shift + double(left)));
        });
    };
    drawCopy(0);
    const CopyRange copies = CopiesInWindow(layout, offset);
    for (int32_t copy = copies.first; copy <= copies.last; ++copy) drawCopy(copy);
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
        DrawScrollGlyph(codes + i, pen - increment);
    }
}

void LoadOutlineFonts() {
    BuildOutlineFont(&outlineFontA, "Arcade", EmbeddedFontA().Bytes());
    BuildOutlineFont(&outlineFontB, "Hero Of Fools", EmbeddedFontB().Bytes());
    LayOutShowTexts();
}

void MeasureOutlineFonts() {
    for (auto [font, faceName, bytes] :
         {std::tuple{&outlineFontA, "Arcade", EmbeddedFontA().Bytes()},
          std::tuple{&outlineFontB, "Hero Of Fools", EmbeddedFontB().Bytes()}}) {
        font->listBase = 0;
        font->faceName = faceName;
        font->bytes = bytes;
        font->extraListsCompiled = false;
        // List base 0 measures and compiles nothing.
        const platform::OutlineFontBuild build =
            platform::BuildOutlineGlyphLists(bytes, faceName, 0, kGlyphExtrusion, font->metrics);
        std::copy(build.hasGlyph.begin(), build.hasGlyph.end(), font->hasGlyph);
    }
    LayOutShowTexts();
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
    DrawScrollLayout(ScrollMessageLayout(), x - kScrollWindowShift);
}

void DrawScrollerOnShowTime(double x, double room) {
    glColor3f(1, 1, 1);
    glDisable(GL_TEXTURE_2D);
    glClear(GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, -3.0f, -8.0f);
    DrawScrollLayoutAt(ScrollMessageLayout(), x, room);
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
