// Outline text: the two glyph fonts, the countdown clock and the scroller.
// Text is drawn in eye space at one unit per em; its size on screen follows
// from the depth it is placed at. Main thread only.
#pragma once

#include <cstdint>

#include "platform/font_outline.h"

// Glyph metrics by character code, filled when font A or B is built.
extern platform::GlyphMetrics glyphMetricsA[platform::kOutlineGlyphCount];
extern platform::GlyphMetrics glyphMetricsB[platform::kOutlineGlyphCount];

// How far each glyph reaches behind its front face, toward -z.
constexpr float kGlyphExtrusion = 0.01f;

// The scroller's one line: 2,211 printable ASCII characters (32 to 122),
// about 951 em long in font B.
extern const char ScrollMessage[];

// Builds font A ("Arcade") and then font B ("Hero Of Fools") into slot 0 from
// the embedded bytes. Needs the primary context current.
void LoadOutlineFonts();

// The clock MM:SS, up and to the left of the picture's centre, in the current
// colour; clears the depth buffer first.
void DrawCountdown();

// The scroll message along the bottom, in white, placed by the `fish.z` track
// at `row`; clears the depth buffer first.
void DrawScroller(double row);

// Writes the decimal digits of `value` and a NUL into `buffer` (room for 11
// characters) and returns it. Negative values write "0".
char* FormatDecimal(int32_t value, char* buffer);
