/*
 * Checks the text logic that needs no GL context: decimal and break-length formatting, the scroll
 * message's bytes, the Windows-1252 mapping, the scroller's layout, room and show-time path, and
 * how closely outline curves are flattened. Each test builds its own inputs, mostly key tracks
 * over local keyframe arrays. The one exception is the LayOutScroll test, which overwrites the
 * advances of glyphs 1 and 2 in the shared outlineFontB and copies the saved metrics back after
 * its loop. Expected values are worked out by hand from the keyframes and advances, so changing a
 * keyframe means re-deriving the numbers beside it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/font/font_outline.h"
#include "render/outline_text.h"
#include "render/show_texts.h"
#include "timeline/key_track.h"

namespace {

// The -5 case shows that a negative value is written as "0" rather than with a sign.
TEST(FormatDecimal, WritesPlainDigitsAndATerminator) {
    struct {
        int32_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {9, "9"},
                 {10, "10"},
                 {59, "59"},
                 {100, "100"},
                 {2147483647, "2147483647"},
                 {-5, "0"}};
    for (const auto& c : cases) {
        char buffer[16];
        // Filling the buffer with '#' first shows how many bytes the call touched: any byte beyond
        // the terminator that is no longer '#' was overwritten.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(FormatDecimal(c.value, buffer), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value;
        size_t length = std::strlen(c.text);
        // For 59 the length is 2, so the terminator sits at buffer[2] and buffer[3] must still be
        // '#'.
        EXPECT_EQ(buffer[length + 1], '#') << "wrote past the terminator for " << c.value;
    }
}

TEST(ScrollMessage, IsOneLineOfPrintableAsciiOf2211Characters) {
    ASSERT_EQ(std::strlen(kScrollMessage), 2211u);
    // The 32 to 122 range is checked byte by byte, so a single control or high byte anywhere in
    // the message fails with its code and position.
    for (size_t i = 0; i < 2211; ++i) {
        auto code = static_cast<unsigned char>(kScrollMessage[i]);
        ASSERT_TRUE(code >= 32 && code <= 122) << "code " << int(code) << " at " << i;
    }
}

TEST(Windows1252ToUnicode, MapsTheHighHalfAsWindowsDoes) {
    struct {
        uint8_t code;
        uint32_t unicode;
    } cases[] = {{0x00, 0x0000}, {'A', 'A'},     {0x7F, 0x007F}, {0x80, 0x20AC},
                 {0x81, 0x0081}, {0x8A, 0x0160}, {0x96, 0x2013}, {0x9F, 0x0178},
                 {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    // The cases sit on the table's edges: 0x7F is the last ASCII code and 0x80 the first remapped
    // one. 0x81 is an unassigned slot that passes through unchanged, 0x9F is the last remapped
    // code, and from 0xA0 the code equals the Unicode value.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Windows1252ToUnicode(c.code), c.unicode) << int(c.code);
    }
}

// --- The scroller's message of any length ----------------------------------------

TEST(LayOutScroll, ShortMessagesFollowThemselvesLongOnesKeepWhatPassesInTime) {
    // Glyph 1 is one em wide, glyph 2 half of one.
    const platform::GlyphMetrics savedOne = outlineFontB.metrics[1],
                                 savedTwo = outlineFontB.metrics[2];
    // With one-em and half-em advances every length below is a round sum, for example {1, 1, 2} is
    // 1 + 1 + 0.5 = 2.5 em.
    outlineFontB.metrics[1].cellIncrementX = 1.0f;
    outlineFontB.metrics[2].cellIncrementX = 0.5f;
    struct Case {
        const char* name;
        std::vector<uint16_t> glyphs;
        double room;
        size_t kept;
        float length;
        int32_t copies;
    } cases[] = {
        {"no room: all of it, once", std::vector<uint16_t>(30, 1), 0, 30, 30, 1},
        {"a short one with room for two and a bit", {1, 1, 2}, 15, 3, 2.5f, 2},
        {"a short one with room for three exactly",
         {1, 1, 2},
         3 * 2.5 + 2 * kScrollRepeatGap,
         3,
         2.5f,
         3},
        {"one that just fits", std::vector<uint16_t>(10, 1), 10, 10, 10, 1},
        {"a long one keeps what leaves the screen", std::vector<uint16_t>(30, 1), 12.5, 12, 12, 1},
        {"room for not even a letter", {1, 1}, 0.5, 0, 0, 1},
        {"nothing to scroll", {}, 100, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Traced cases: with 30 one-em glyphs in 12.5 em, right edges 1 to 12 fit and edge 13 does
        // not, so 12 glyphs and 12 em are kept. In 0.5 em the first edge, at 1, already falls
        // outside, so nothing is kept. A room of 0 keeps the whole message once.
        const ScrollLayout layout = LayOutScroll(c.glyphs, c.room);
        EXPECT_EQ(layout.glyphsGiven, static_cast<int32_t>(c.glyphs.size()));
        ASSERT_EQ(layout.glyphs.size(), c.kept);
        ASSERT_EQ(layout.rightEdges.size(), c.kept);
        EXPECT_FLOAT_EQ(layout.length, c.length);
        EXPECT_EQ(layout.copies, c.copies);
        if (layout.copies > 1) {
            EXPECT_FLOAT_EQ(layout.period, c.length + kScrollRepeatGap);
            // The comparison is inclusive: in the "exactly three" case the room equals 2 × (2.5 +
            // gap) + 2.5, so the third copy ends exactly at the room and still counts.
            EXPECT_LE((layout.copies - 1) * layout.period + layout.length, c.room)
                << "the last copy passes whole";
        }
    }
    outlineFontB.metrics[1] = savedOne;
    outlineFontB.metrics[2] = savedTwo;
}

TEST(ScrollRoom, IsWhatLeavesThePictureWhileTheTrackMovesTheMessage) {
    // The picture is 2 x 8 tan(22.5 degrees) x 16/9 = 11.78 em wide where the
    // scroller runs.
    const double halfWidth = 8 * std::tan(22.5 * 3.14159265358979 / 180) * 16 / 9;
    Keyframe show[] = {{0, 40, INTERP_HOLD}, {800, 6.2f, INTERP_LINEAR}, {9200, -957, INTERP_HOLD}};
    Keyframe still[] = {{0, 3, INTERP_HOLD}, {50, 3, INTERP_LINEAR}};
    Keyframe onScreen[] = {{0, 40, INTERP_LINEAR}, {100, 0, INTERP_HOLD}};
    KeyTrack showTrack{nullptr, show, 3}, stillTrack{nullptr, still, 2},
        onScreenTrack{nullptr, onScreen, 2}, empty{nullptr, nullptr, 0};
    // The show track carries the message from 40 down to -957, so the room is 957 minus halfWidth,
    // about 951.11 em. The on-screen track stops at 0, which is still inside the picture, so its
    // room is 0 rather than negative.
    EXPECT_NEAR(ScrollRoom(&showTrack), 957 - halfWidth, 1e-4);
    EXPECT_EQ(ScrollRoom(&stillTrack), 0);
    EXPECT_EQ(ScrollRoom(&onScreenTrack), 0) << "the message never leaves the picture";
    EXPECT_EQ(ScrollRoom(&empty), 0);
    EXPECT_EQ(ScrollRoom(nullptr), 0);
}

TEST(FormatBreakLength, WritesTheBreakAsTheClockStartsIt) {
    const struct {
        double seconds;
        const char* written;
    } kCases[] = {
        {420, "07:00"},    {757, "12:37"},      {756.2, "12:37"},    {5, "00:05"},
        {0, "00:00"},      {-3, "00:00"},       {3599.5, "1:00:00"}, {5400, "1:30:00"},
        {5999, "1:39:59"}, {86400, "24:00:00"},
    };
    // A fraction of a second rounds up: 756.2 shows as 12:37 and 3599.5 as 1:00:00. Below an hour
    // there are always two minute digits, from an hour on the hours carry no leading zero, and
    // 86400 seconds stays 24:00:00 without wrapping.
    for (const auto& c : kCases) EXPECT_EQ(FormatBreakLength(c.seconds), c.written) << c.seconds;
}

// A fitted show's scroller runs on show time: the track's own value up to its
// end, then on at its speed for as long as the plan moves the timeline's
// 00:00 on, and there it stops; a shorter break stops it sooner.
TEST(ScrollOnShowTime, FollowsTheTrackThenGoesOnAtItsSpeedUntilTheShiftedEnd) {
    Keyframe show[] = {{0, 40, INTERP_HOLD}, {800, 6.2f, INTERP_LINEAR}, {9200, -957, INTERP_HOLD}};
    KeyTrack track{nullptr, show, 3};
    // The path ends at the last key (row 9200, x -957). Its speed comes from the last moving
    // segment: (6.2 + 957) / (9200 - 800) = 963.2 / 8400, about 0.1147 em a row.
    const ScrollPath path = ScrollPathOf(&track);
    EXPECT_EQ(path.endRow, 9200);
    EXPECT_EQ(path.endX, -957);
    const double speed = (6.2 + 957) / 8400;
    EXPECT_NEAR(path.emPerRow, speed, 1e-9);

    const double day = 24 * 3600 * 20.0;
    struct Case {
        double shift, row, x;
    } cases[] = {
        // The show as written: the track itself.
        {0, 100, 40},
        {0, 800, 6.2},
        {0, 5000, SampleKeyTrack(&track, 5000)},
        {0, 20000, -957},
        // 1000 rows longer: on at its speed, then still.
        {1000, 5000, SampleKeyTrack(&track, 5000)},
        {1000, 9700, -957 - speed * 500},
        {1000, 10200, -957 - speed * 1000},
        {1000, 50000, -957 - speed * 1000},
        // Shorter: it stops on the track.
        {-1000, 8200, SampleKeyTrack(&track, 8200)},
        {-1000, 9000, SampleKeyTrack(&track, 8200)},
        // A day: some 200,000 em on, to the thousandth.
        {day, 9200 + day, -957 - speed * day},
    };
    for (const Case& c : cases) {
        // With a shift of 1000, row 9700 is 500 rows past the track's end, so x is -957 - speed ×
        // 500. From row 10200 on, x stays at -957 - speed × 1000. With a shift of -1000 the
        // message stops at the track's own value at row 8200.
        EXPECT_NEAR(ScrollXOnShowTime(path, c.row, c.shift), c.x, 1e-3)
            << "shift " << c.shift << ", row " << c.row;
    }
    EXPECT_EQ(ScrollRoomOnShowTime(path, 0), ScrollRoom(&track));
    EXPECT_NEAR(ScrollRoomOnShowTime(path, 1000), ScrollRoom(&track) + speed * 1000, 1e-6);
    // The extra rows add speed × shift em to the room, and the picture's half width is taken off
    // once.
    EXPECT_NEAR(ScrollRoomOnShowTime(path, day), 957 + speed * day - kScrollerHalfWidth, 1e-3);

    // A track that does not move the message gives it no room, and stands.
    Keyframe still[] = {{0, 3, INTERP_HOLD}, {50, 3, INTERP_LINEAR}};
    KeyTrack stillTrack{nullptr, still, 2}, empty{nullptr, nullptr, 0};
    // An empty track and a track that never moves both give a speed of zero, so x is the same at
    // any row.
    for (const KeyTrack* t : {&stillTrack, &empty}) {
        const ScrollPath p = ScrollPathOf(t);
        EXPECT_EQ(ScrollRoomOnShowTime(p, 1000), 0);
        EXPECT_EQ(ScrollXOnShowTime(p, 5000, 1000), ScrollXOnShowTime(p, 0, 1000));
    }
}

// --- Curve flattening ------------------------------------------------------------

using platform::OutlinePoint;
using Curve = std::function<OutlinePoint(double)>;

double DistanceToSegment(OutlinePoint p, OutlinePoint a, OutlinePoint b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    // For a zero-length segment t is 0, giving the distance to a. Otherwise t is the projection of
    // p on the segment's line, clamped to [0, 1] so the nearest point stays on the segment.
    double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// How far the true arc strays from the chords, sampled densely.
double LargestDeviation(const Curve& curve, const std::vector<OutlinePoint>& polyline) {
    double worst = 0;
    // 4001 evenly spaced samples from t = 0 to 1, each measured to its nearest chord; the result
    // is the worst of these, so a peak between two samples can be slightly underestimated.
    for (int i = 0; i <= 4000; ++i) {
        OutlinePoint p = curve(i / 4000.0);
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k + 1 < polyline.size(); ++k) {
            nearest = std::fmin(nearest, DistanceToSegment(p, polyline[k], polyline[k + 1]));
        }
        worst = std::fmax(worst, nearest);
    }
    return worst;
}

// At the clock's size on a 1080-line screen one em is 163 pixels; a chord
// that strays less than a quarter pixel shows no facet.
TEST(CurveFlattening, ChordsStayWithinAQuarterPixelAtClockSize) {
    // A quarter pixel at 163 pixels an em is about 0.00153 em.
    const double quarterPixel = 0.25 / 163;
    struct QuadraticCase {
        const char* name;
        OutlinePoint p0, p1, p2;
    } quadratics[] = {
        {"gentle bowl", {0, 0}, {0.2, 0.05}, {0.4, 0}},
        {"tight hook", {0, 0}, {0.5, 0.7}, {0.05, 0}},
        {"straight", {0, 0}, {0.1, 0.1}, {0.2, 0.2}},
    };
    for (const auto& q : quadratics) {
        SCOPED_TRACE(q.name);
        // The polyline starts with p0, and the flattener appends points after it; the checks below
        // require the last appended point to be exactly the end point.
        std::vector<OutlinePoint> line{q.p0};
        platform::FlattenQuadratic(q.p0, q.p1, q.p2, &line);
        EXPECT_EQ(line.back().x, q.p2.x);
        EXPECT_EQ(line.back().y, q.p2.y);
        Curve curve = [&](double t) {
            double u = 1 - t;
            // The quadratic Bézier in Bernstein form, (1-t)² p0 + 2(1-t)t p1 + t² p2. The
            // "straight" case has collinear points, so its deviation should be near zero.
            return OutlinePoint{u * u * q.p0.x + 2 * u * t * q.p1.x + t * t * q.p2.x,
                                u * u * q.p0.y + 2 * u * t * q.p1.y + t * t * q.p2.y};
        };
        EXPECT_LT(LargestDeviation(curve, line), quarterPixel);
    }
    struct CubicCase {
        const char* name;
        OutlinePoint p0, p1, p2, p3;
    } cubics[] = {
        {"quarter circle", {0.5, 0}, {0.5, 0.276}, {0.276, 0.5}, {0, 0.5}},
        {"s bend", {0, 0}, {0.6, 0.1}, {-0.2, 0.5}, {0.4, 0.6}},
        {"cusp", {0, 0}, {0.7, 0.3}, {-0.3, 0.3}, {0.4, 0}},
    };
    for (const auto& c : cubics) {
        SCOPED_TRACE(c.name);
        std::vector<OutlinePoint> line{c.p0};
        platform::FlattenCubic(c.p0, c.p1, c.p2, c.p3, &line);
        EXPECT_EQ(line.back().x, c.p3.x);
        EXPECT_EQ(line.back().y, c.p3.y);
        Curve curve = [&](double t) {
            // The cubic Bernstein weights (1-t)³, 3(1-t)²t, 3(1-t)t² and t³. The cusp case crosses
            // its control polygon, which is where too few chords would stray furthest.
            double u = 1 - t, a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
            return OutlinePoint{a * c.p0.x + b * c.p1.x + d * c.p2.x + e * c.p3.x,
                                a * c.p0.y + b * c.p1.y + d * c.p2.y + e * c.p3.y};
        };
        EXPECT_LT(LargestDeviation(curve, line), quarterPixel);
    }
}

}  // namespace
