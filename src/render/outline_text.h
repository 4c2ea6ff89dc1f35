// Outline text: the two glyph fonts, the countdown clock and the scroller.
// Text is drawn in eye space at one unit per em; its size on screen follows
// from the depth it is placed at. Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "platform/font/font_outline.h"

// A built font: one display list per character code and what the build
// measured of each glyph.
struct OutlineFont {
    uint32_t listBase = 0;  // list listBase + k draws code k; 0 until built
    platform::GlyphMetrics metrics[platform::kOutlineGlyphCount] = {};
};

// Font A ("Arcade") sets the clock, the closing word and the announcement;
// font B ("Hero Of Fools") the scroller.
extern OutlineFont outlineFontA;
extern OutlineFont outlineFontB;

// How far each glyph reaches behind its front face, toward -z.
constexpr float kGlyphExtrusion = 0.01f;

// The scroller's one line: 2,211 printable ASCII characters (32 to 122),
// about 951 em long in font B.
extern const char kScrollMessage[];

// Builds `font` afresh from the font named `faceName`: `fontBytes` when that
// is their family, a substitute otherwise.
void BuildOutlineFont(OutlineFont* font, const char* faceName, std::span<const uint8_t> fontBytes);

// Builds font A and then font B from the embedded bytes. Needs the primary
// context current.
void LoadOutlineFonts();

// Draws `length` bytes of `text` (-1: up to the NUL) in font A at the
// current position, centred horizontally when asked, and leaves the
// model-view matrix just behind the last glyph.
void DrawOutlineText(const char* text, bool centre, int32_t length);

// Draws, in font B, only the glyphs whose right edge plus `offset` lies
// strictly between -15 and 1; the model-view matrix is left as it was.
void DrawScrollText(const char* text, int32_t length, float offset);

// The clock MM:SS, up and to the left of the picture's centre, in the current
// colour; clears the depth buffer first.
void DrawCountdown();

// The scroll message along the bottom, in white, placed by the `fish.z` track
// at `row`; clears the depth buffer first.
void DrawScroller(double row);

// "EINDE", centred low in the picture in font A, in the current colour.
// Loads its own model-view matrix.
void DrawClosingWord();

// Writes the decimal digits of `value` and a NUL into `buffer` (room for 11
// characters) and returns it. Negative values write "0".
char* FormatDecimal(int32_t value, char* buffer);
