// Capitals and digits as polylines on a 4 x 6 grid (x right, y down), drawn
// as round-capped strokes: a bold, geometric lettering for signs and logos.
#include <algorithm>
#include <cstring>

#include "paint.h"

namespace paint {

namespace {

// One entry per drawable character, with grid coordinates from 0 to 4 across and 0 to 6 down, so
// each glyph spans 4 by 6 units.
struct Glyph {
    char c;
    const char* strokes;  // points as two digits "xy", polylines split by '|'
};

const Glyph kGlyphs[] = {
    {'A', "06 02 20 42 46|04 44"},
    {'B', "00 30 41 42 33 03|33 44 45 36 06 00"},
    {'C', "40 10 01 05 16 46"},
    {'D', "00 30 41 45 36 06 00"},
    {'E', "40 00 06 46|03 33"},
    {'F', "40 00 06|03 33"},
    {'G', "40 10 01 05 16 46 43 23"},
    {'H', "00 06|40 46|03 43"},
    {'I', "10 30|20 26|16 36"},
    {'J', "10 40 45 36 16 05"},
    {'K', "00 06|40 03 46"},
    {'L', "00 06 46"},
    {'M', "06 00 23 40 46"},
    {'N', "06 00 46 40"},
    {'O', "10 30 41 45 36 16 05 01 10"},
    {'P', "06 00 30 41 42 33 03"},
    {'Q', "10 30 41 45 36 16 05 01 10|24 46"},
    {'R', "06 00 30 41 42 33 03|23 46"},
    {'S', "40 10 01 02 13 33 44 45 36 06"},
    {'T', "00 40|20 26"},
    {'U', "00 05 16 36 45 40"},
    {'V', "00 26 40"},
    {'W', "00 16 23 36 40"},
    {'X', "00 46|40 06"},
    {'Y', "00 23 40|23 26"},
    {'Z', "00 40 06 46"},
    {'0', "10 30 41 45 36 16 05 01 10|05 41"},
    {'1', "11 20 26|16 36"},
    {'2', "01 10 30 41 42 06 46"},
    {'3', "00 40 23 33 44 45 36 06"},
    {'4', "36 30 04 44"},
    {'5', "40 00 02 32 43 45 36 06"},
    {'6', "40 10 01 05 16 36 45 44 33 03"},
    {'7', "00 40 26"},
    {'8', "10 30 41 42 33 13 04 05 16 36 45 44 33|13 02 01 10"},
    {'9', "43 13 02 01 10 30 41 45 36 06"},
    {':', "22 22|24 24"},
    {'-', "13 33"},
    {'.', "26 26"},
    {' ', ""},
};

// Linear search of the table: any character not listed, lowercase included, yields no strokes, so
// it draws blank but still takes its advance.
const char* StrokesOf(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) return g.strokes;
    }
    return "";
}

constexpr float kAdvance = 5.6f;  // grid units from one letter to the next

}  // namespace

// Six grid units span `size` pixels, and n letters take n-1 advances plus the last glyph's 4
// units; the weight adds half a stroke on each side. For size 12, weight 2 and "AB": unit 2, so
// (5.6 + 4) * 2 + 2 = 21.2.
float TextWidth(const std::string& text, float size, float weight) {
    if (text.empty()) return 0;
    float unit = size / 6.0f;
    return (kAdvance * (text.size() - 1) + 4) * unit + weight;
}

float DrawText(Canvas* canvas, const std::string& text, float x, float y, float size, float weight,
               const Color& color) {
    float unit = size / 6.0f;
    float radius = weight / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        // Offsetting by the stroke radius keeps the round caps at grid 0 inside the box that
        // starts at x and y.
        float left = x + radius + i * kAdvance * unit;
        float top = y + radius;
        std::vector<std::vector<Point>> lines(1);
        // Each '|' starts a new polyline and each pair of digits adds one point; anything else,
        // such as the separating spaces, is skipped.
        for (const char* s = StrokesOf(text[i]); *s; ++s) {
            if (*s == '|') {
                lines.emplace_back();
            } else if (*s >= '0' && *s <= '9' && s[1] >= '0' && s[1] <= '9') {
                lines.back().push_back({left + (s[0] - '0') * unit, top + (s[1] - '0') * unit});
                ++s;
            }
        }
        for (const std::vector<Point>& line : lines) {
            for (size_t k = 0; k < line.size(); ++k) {
                const Point& a = line[k];
                // A one-point line pairs the point with itself and draws a round dot; on longer
                // lines the last point only ends the last segment.
                const Point& b = k + 1 < line.size() ? line[k + 1] : line[k];
                if (k + 1 == line.size() && line.size() > 1) break;
                // Padding by the radius plus one pixel keeps the antialiased fringe that Shape
                // computes from being clipped.
                float x0 = std::min(a.x, b.x) - radius - 1, x1 = std::max(a.x, b.x) + radius + 1;
                float y0 = std::min(a.y, b.y) - radius - 1, y1 = std::max(a.y, b.y) + radius + 1;
                canvas->Shape(
                    x0, y0, x1, y1,
                    [&](float px, float py) {
                        return SegmentDistance(px, py, a.x, a.y, b.x, b.y, radius);
                    },
                    color);
            }
        }
    }
    return TextWidth(text, size, weight);
}

}  // namespace paint
