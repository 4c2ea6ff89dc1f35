// Outline text: the two glyph fonts, the countdown clock and the scroller.
// Text is drawn in eye space at one unit per em; its size on screen follows
// from the depth it is placed at. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/font/font_outline.h"
#include "render/scroll_path.h"

// A built font: one display list per character the show draws (codes 0 to
// 255 as Windows-1252, then the letters after them, see font_outline.h) and
// what the build measured of each glyph.
struct OutlineFont {
    uint32_t listBase = 0;  // list listBase + k draws glyph k; 0 until built
    platform::GlyphMetrics metrics[platform::kOutlineGlyphCount] = {};
    bool hasGlyph[platform::kOutlineGlyphCount] = {};  // its own, not the missing-glyph box
    // What it was built from, for the lists past the code page, which are
    // compiled only once a text needs them.
    const char* faceName = nullptr;
    std::span<const uint8_t> bytes;
    bool extraListsCompiled = false;
};

// Whether the font draws the character with a glyph of its own.
bool FontHas(const OutlineFont& font, char32_t character);
// The glyph that draws the character in the font: its own, or the stand-in.
uint16_t GlyphOf(const OutlineFont& font, char32_t character);

// Font A ("Arcade") sets the clock, the closing word and the announcement;
// font B ("Hero Of Fools") the scroller.
extern OutlineFont outlineFontA;
extern OutlineFont outlineFontB;

// How far each glyph reaches behind its front face, toward -z.
constexpr float kGlyphExtrusion = 0.01f;

// The scroller's built-in line: 2,211 printable ASCII characters (32 to
// 122), about 951 em long in font B.
extern const char kScrollMessage[];

// A message laid out once for the scroller, in font B: its glyphs and the
// pen at each glyph's right edge, summed in single precision from its start.
// A message shorter than the room the show gives it follows itself, `period`
// apart; a longer one keeps only the glyphs that pass the screen in time.
struct ScrollLayout {
    std::vector<uint16_t> glyphs;
    std::vector<float> rightEdges;
    float length = 0;  // the pen behind the last glyph kept
    float period = 0;  // from one copy's start to the next
    int32_t copies = 1;
    int32_t glyphsGiven = 0;  // before any were left out
};

// The empty stretch, in em, between a short message and its next copy.
constexpr float kScrollRepeatGap = 6.0f;

// Lays `glyphs` out in font B for `room` em of scrolling: copies of a
// shorter message while whole ones fit, only what fits of a longer one. A
// room of 0 or less keeps everything, once.
ScrollLayout LayOutScroll(std::vector<uint16_t> glyphs, double room);

// Builds `font` afresh from the font named `faceName`: `fontBytes` when that
// is their family, a substitute otherwise. The lists of codes 0 to 255 are
// compiled; the metrics of every glyph are measured.
void BuildOutlineFont(OutlineFont* font, const char* faceName, std::span<const uint8_t> fontBytes);
// Compiles the lists past the code page, once, for text that uses them.
void CompileExtraGlyphs(OutlineFont* font);

// Builds font A and then font B from the embedded bytes. Needs the primary
// context current.
void LoadOutlineFonts();
// Their metrics and characters alone, without lists or a GL context: for
// tools that lay text out as the show would.
void MeasureOutlineFonts();

// Draws `length` bytes of `text` (-1: up to the NUL) in font A at the
// current position, centred horizontally when asked, and leaves the
// model-view matrix just behind the last glyph.
void DrawOutlineText(const char* text, bool centre, int32_t length);
// The same for a text of glyphs beyond the code page's.
void DrawOutlineGlyphs(std::span<const uint16_t> glyphs, bool centre);

// Draws, in font B, only the glyphs whose right edge plus `offset` lies
// strictly between -15 and 1; the model-view matrix is left as it was.
void DrawScrollText(const char* text, int32_t length, float offset);
// The same for a laid-out message and its copies; only the glyphs near the
// window are visited.
void DrawScrollLayout(const ScrollLayout& layout, float offset);
// The same with the model-view matrix at the scroller's line (x = 0) and the
// message's start at eye x `x`, each glyph placed in double precision; of
// the message only what passes the screen whole in `room` em is shown
// (whole copies of a short one; all of it for a room of 0).
void DrawScrollLayoutAt(const ScrollLayout& layout, double x, double room);

// The clock MM:SS, up and to the left of the picture's centre, in the current
// colour; clears the depth buffer first.
void DrawCountdown();

// The scroll message along the bottom, in white, placed by the `fish.z` track
// at `row`; clears the depth buffer first.
void DrawScroller(double row);
// The same for a show fitted to a break, which places it on show time
// (scroll_path.h): its start at eye x `x`, shown as far as `room` allows.
void DrawScrollerOnShowTime(double x, double room);

// "EINDE", centred low in the picture in font A, in the current colour.
// Loads its own model-view matrix.
void DrawClosingWord();

// Writes the decimal digits of `value` and a NUL into `buffer` (room for 11
// characters) and returns it. Negative values write "0".
char* FormatDecimal(int32_t value, char* buffer);
