// The outline-font layer: turns a TrueType font into one GL display list per
// character code, each a filled, slightly extruded glyph one unit per em, on
// FreeType (outlines, metrics), the system's fonts (substitutes, font_substitute.h)
// and the GLU tessellator.
// Main thread only, with the GL context that is to own the lists current.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// One list per character the show draws: lists 0 to 255 draw the codes of
// Windows-1252; the lists after them the letters of Latin Extended-A that
// Windows-1252 lacks, Romanian's S and T with a comma below, and last the
// stand-in the show draws for a character it has no letter for.
constexpr int kCodePageGlyphCount = 256;
constexpr int kExtraGlyphCount = 126;
constexpr int kOutlineGlyphCount = kCodePageGlyphCount + kExtraGlyphCount;
constexpr uint32_t kStandInCharacter = 0xFFFD;

// One glyph's box and advance in em units (one em = 1.0), y up.
struct GlyphMetrics {
    float blackBoxWidth = 0;
    float blackBoxHeight = 0;
    float originX = 0;  // left edge of the black box, from the pen
    float originY = 0;  // top edge of the black box, from the baseline
    float cellIncrementX = 0;
    float cellIncrementY = 0;
};

// What a build used and made.
struct OutlineFontBuild {
    std::string family;        // family of the font the outlines came from; empty: none
    bool substituted = false;  // true when that font is not the given bytes
    std::array<uint32_t, kOutlineGlyphCount> triangles{};  // per list, all faces
    std::array<bool, kOutlineGlyphCount> hasGlyph{};  // the font's own, not its missing-glyph box
};

// Which lists a build compiles: [first, end). Compiling a glyph costs far
// more than measuring it, and the lists past the code page are needed only
// for text that uses them.
struct OutlineListRange {
    int first = 0;
    int end = kOutlineGlyphCount;
};
inline constexpr OutlineListRange kCodePageLists{0, kCodePageGlyphCount};
inline constexpr OutlineListRange kExtraLists{kCodePageGlyphCount, kOutlineGlyphCount};

// Fills the lists of `compile` from listBase on: list k draws the glyph of
// OutlineListCharacter(k) with its front face in z = 0 facing +z, a back face
// at z = -extrusion and side walls between, then translates by the glyph's
// cell increments. The metrics and hasGlyph are filled for every list. The
// given bytes are used when their family name is `faceName` (ignoring ASCII
// case); otherwise the font fontconfig prefers for that name, as a font mapper
// would. Glyphs a font lacks take its missing-glyph box. listBase 0 fills
// metrics only.
OutlineFontBuild BuildOutlineGlyphLists(std::span<const uint8_t> fontBytes, const char* faceName,
                                        uint32_t listBase, float extrusion,
                                        std::span<GlyphMetrics, kOutlineGlyphCount> metrics,
                                        OutlineListRange compile = {});

// The Unicode code point a Windows-1252 byte stands for.
uint32_t Windows1252ToUnicode(uint8_t code);

// The character list k draws, 0 <= k < kOutlineGlyphCount.
uint32_t OutlineListCharacter(int list);
// The list that draws a character, or -1 when none does (controls included).
int OutlineListOf(uint32_t character);

// Curves are cut into chords that stray at most this far from the curve, in
// em: a sixth of a pixel where one em is 163 pixels (text 8 units in front of
// the camera on a 1080-line screen).
constexpr double kCurveTolerance = 0.001;

struct OutlinePoint {
    double x, y;
};

// Appends the points after `from` of a quadratic or cubic Bezier arc, ending
// exactly at `to`, with no chord further than kCurveTolerance from the arc.
void FlattenQuadratic(OutlinePoint from, OutlinePoint control, OutlinePoint to,
                      std::vector<OutlinePoint>* out);
void FlattenCubic(OutlinePoint from, OutlinePoint control1, OutlinePoint control2, OutlinePoint to,
                  std::vector<OutlinePoint>* out);

}  // namespace platform
