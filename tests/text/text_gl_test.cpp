// The text routines on a real context: the clock, the two text routines and
// the scroller.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/countdown.h"
#include "render/outline_text.h"
#include "text_gl_support.h"
#include "timeline/show_tracks.h"

namespace {

using ClockTest = ShowTextTest;

void SetClock(int32_t minutes, int32_t seconds) {
    CountdownMinutes = minutes;
    CountdownSeconds = seconds;
}

// Where the clock's pen starts, in eye space.
constexpr float kClockX = -5.5f, kClockY = 2.0f, kClockZ = -8.0f;

TEST_F(ClockTest, At0700InksEveryGlyphBoxAndNothingElse) {
    SetClock(7, 0);
    glColor3f(0.5f, 0.5f, 0.5f);  // the aquarium's brightness: the clock takes it
    glEnable(GL_TEXTURE_2D);
    // A scene that left the depth buffer nearer than the clock: DrawCountdown clears it.
    glClearDepth(0.0);
    Picture picture = Draw(gl_, [] {
        glClearDepth(1.0);
        DrawCountdown();
    });
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    std::vector<PixelBox> boxes;
    float pen = kClockX;
    for (char c : std::string("07:00")) {
        const platform::GlyphMetrics& glyph = outlineFontA.metrics[static_cast<unsigned char>(c)];
        boxes.push_back(ProjectGlyphBox(glyph, pen, kClockY, kClockZ));
        pen += glyph.cellIncrementX;
    }
    std::vector<int> inkPerBox(boxes.size());
    int strayInk = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (!picture.Ink(x, y)) continue;
            EXPECT_NEAR(picture.Red(x, y), 128, 1) << "at " << x << "," << y;
            bool inside = false;
            for (size_t i = 0; i < boxes.size(); ++i) {
                // Two pixels of slack: the extruded sides show just outside the face.
                if (boxes[i].Contains(x, y, 2)) {
                    ++inkPerBox[i];
                    inside = true;
                }
            }
            strayInk += !inside;
        }
    }
    EXPECT_EQ(strayInk, 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const PixelBox& b = boxes[i];
        int area = (b.right - b.left + 1) * (b.top - b.bottom + 1);
        EXPECT_GT(area, 400) << "glyph " << i << " too small to read";
        // Lamps of a dot-matrix face fill a fair part of their box.
        EXPECT_GT(inkPerBox[i], area / 5) << "glyph " << i;
    }
}

// The clock's text, as it shows on screen: the same picture as the literal.
TEST_F(ClockTest, ShowsTwoDigitsColonTwoDigits) {
    struct {
        int32_t minutes, seconds;
        const char* text;
    } cases[] = {{7, 0, "07:00"}, {10, 5, "10:05"}, {0, 0, "00:00"}, {6, 59, "06:59"}};
    glColor3f(1, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetClock(c.minutes, c.seconds);
        Picture clock = Draw(gl_, [] { DrawCountdown(); });
        Picture literal = Draw(gl_, [&] {
            glTranslatef(kClockX, kClockY, kClockZ);
            DrawOutlineText(c.text, false, -1);
        });
        EXPECT_GT(clock.InkCount(), 1000);
        EXPECT_EQ(clock.rgba, literal.rgba);
    }
}

using OutlineTextTest = ShowTextTest;

TEST_F(OutlineTextTest, TwoCallsContinueOneLine) {
    glColor3f(1, 1, 1);
    std::array<float, 16> after{};
    Picture split = Draw(gl_, [&] {
        glTranslatef(-3, 0, -8);
        DrawOutlineText("07", false, -1);
        DrawOutlineText(":00x", false, 3);
        after = ModelView();
    });
    Picture whole = Draw(gl_, [] {
        glTranslatef(-3, 0, -8);
        DrawOutlineText("07:00", false, -1);
    });
    EXPECT_GT(whole.InkCount(), 1000);
    EXPECT_EQ(split.rgba, whole.rgba);
    float width = 0;
    for (char c : std::string("07:00"))
        width += outlineFontA.metrics[static_cast<unsigned char>(c)].cellIncrementX;
    EXPECT_NEAR(after[12], -3 + width, 1e-5) << "the pen stands behind the last glyph";
    EXPECT_FLOAT_EQ(after[13], 0);
    EXPECT_FLOAT_EQ(after[14], -8);
}

TEST_F(OutlineTextTest, CentringMovesTheStartLeftByHalfTheWidthOnly) {
    const char* word = "EINDE";
    float width = 0;
    for (const char* c = word; *c; ++c)
        width += outlineFontA.metrics[static_cast<unsigned char>(*c)].cellIncrementX;
    glColor3f(1, 1, 1);
    std::array<float, 16> after{};
    Picture centred = Draw(gl_, [&] {
        glTranslatef(0, -0.6f, -2.8f);  // where the closing word stands
        DrawOutlineText(word, true, -1);
        after = ModelView();
    });
    Picture shifted = Draw(gl_, [&] {
        glTranslatef(-width / 2, -0.6f, -2.8f);
        DrawOutlineText(word, false, -1);
    });
    EXPECT_GT(centred.InkCount(), 1000);
    EXPECT_EQ(centred.rgba, shifted.rgba);
    EXPECT_NEAR(after[12], width / 2, 1e-5);
    EXPECT_FLOAT_EQ(after[13], -0.6f) << "the baseline stays where the caller put it";
}

// --- Which glyph lists are called, with stand-in fonts ----------------------------

// 30 distinct codes; with 1-em stand-in glyphs glyph i spans pen i to i + 1.
const char kThirtyCodes[] = "abcdefghijklmnopqrstuvwxyzABCD";

TEST_F(OutlineTextTest, ScrollTextDrawsOnlyGlyphsWhoseRightEdgeIsStrictlyInsideTheWindow) {
    StandInFonts fonts;
    struct {
        float offset;
        int first, last;  // glyph indices drawn; first > last: none
    } cases[] = {
        {-16.0f, 1, 15},   // right edges at exactly -15 (glyph 0) and 1 (glyph 16) stay out
        {-15.5f, 0, 15},   // sixteen glyphs, the last half past the right edge
        {-40.0f, 25, 29},  // deep into the text: the pen counted every skipped glyph
        {-44.0f, 29, 29}, {-45.0f, 1, 0},  // the last right edge at exactly -15
        {0.0f, 1, 0},                      // the first right edge at exactly 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        std::array<float, 16> before{}, after{};
        std::vector<GlyphCall> calls = RecordGlyphCalls([&] {
            glLoadIdentity();
            glTranslatef(3, 0, 0);
            before = ModelView();
            DrawScrollText(kThirtyCodes, -1, c.offset);
            after = ModelView();
        });
        EXPECT_EQ(after, before) << "the matrix is left as it was";
        ASSERT_EQ(calls.size(), size_t(std::max(0, c.last - c.first + 1)));
        for (size_t k = 0; k < calls.size(); ++k) {
            int i = c.first + int(k);
            EXPECT_EQ(calls[k].code, kThirtyCodes[i]);
            EXPECT_FLOAT_EQ(calls[k].penX, 3.0f + i) << "glyph " << i << " stands at its left edge";
        }
    }
}

// Bytes are character codes 0 to 255, never negative: a high code takes its
// own advance and its own list in both routines.
TEST_F(OutlineTextTest, HighCodesUseTheirOwnListsAndAdvances) {
    StandInFonts fonts;
    fonts.SetAdvance(0xC8, 3.0f);
    const char text[] =
        "A\xC8"
        "B";
    std::array<float, 16> afterLine{};
    std::vector<GlyphCall> line = RecordGlyphCalls([&] {
        glLoadIdentity();
        DrawOutlineText(text, false, -1);
        afterLine = ModelView();
    });
    std::vector<GlyphCall> scroll = RecordGlyphCalls([&] {
        glLoadIdentity();
        DrawScrollText(text, -1, -10.0f);
    });
    for (const auto& calls : {line, scroll}) {
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].code, 'A');
        EXPECT_EQ(calls[1].code, 0xC8);
        EXPECT_EQ(calls[2].code, 'B');
        EXPECT_FLOAT_EQ(calls[0].penX, 0);
        EXPECT_FLOAT_EQ(calls[1].penX, 1);
        EXPECT_FLOAT_EQ(calls[2].penX, 4);
    }
    EXPECT_FLOAT_EQ(afterLine[12], 5);

    // Centring sums the same advances.
    glLoadIdentity();
    DrawOutlineText(text, true, -1);
    EXPECT_FLOAT_EQ(ModelView()[12], 2.5f);
}

// A laid-out message draws as DrawScrollText does, glyph by glyph inside the
// window, copies of a short one `period` apart, and nothing of a long one
// beyond the room it was given; the matrix is left as it was.
TEST_F(OutlineTextTest, LaidOutMessagesFollowThemselvesOrStopWhereTheirRoomEnds) {
    StandInFonts fonts;  // one em a glyph
    const uint16_t beyond = platform::kCodePageGlyphCount + 3;
    // Three em long, six between copies: in 21 em there is room for three.
    const ScrollLayout shortOne = LayOutScroll({'A', 'B', beyond}, 21);
    ASSERT_EQ(shortOne.copies, 3);
    // Right edges plus the offset inside (-15, 1): 1.5 < edge + 9 copy < 17.5.
    const ScrollLayout longOne = LayOutScroll(std::vector<uint16_t>(40, 'L'), 12.5);
    ASSERT_EQ(longOne.glyphs.size(), 12u);
    struct Case {
        const char* name;
        const ScrollLayout* layout;
        float offset;
        std::vector<std::pair<int, float>> calls;  // code, left edge
    } cases[] = {
        {"across two copies",
         &shortOne,
         -16.5f,
         {{'B', 1}, {beyond, 2}, {'A', 9}, {'B', 10}, {beyond, 11}}},
        {"the last copy and after", &shortOne, -30.5f, {{'A', 18}, {'B', 19}, {beyond, 20}}},
        {"all that is kept of a long one",
         &longOne,
         -14.0f,
         {{'L', 0},
          {'L', 1},
          {'L', 2},
          {'L', 3},
          {'L', 4},
          {'L', 5},
          {'L', 6},
          {'L', 7},
          {'L', 8},
          {'L', 9},
          {'L', 10},
          {'L', 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<float, 16> before{}, after{};
        std::vector<GlyphCall> calls = RecordGlyphCalls([&] {
            glLoadIdentity();
            before = ModelView();
            DrawScrollLayout(*c.layout, c.offset);
            after = ModelView();
        });
        ASSERT_EQ(calls.size(), c.calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].code, c.calls[i].first) << i;
            EXPECT_FLOAT_EQ(calls[i].penX, c.calls[i].second) << i;
        }
        EXPECT_EQ(after, before);
    }
}

// On show time a message is placed from the picture's centre glyph by glyph,
// in double precision: after a day, 200,000 em on, its glyphs stand where
// they stand at the start. Of the message only what passes the screen whole
// in the room given is shown: whole copies of a short one, of a long one
// what fits.
TEST_F(OutlineTextTest, OnShowTimeGlyphsStandExactlyWhereverTheMessageIsAndAsFarAsItsRoom) {
    StandInFonts fonts;  // one em a glyph
    // Three em long, nine from copy to copy, laid out for a day's room.
    const ScrollLayout shortOne = LayOutScroll({'A', 'B', 'C'}, 1e6);
    ASSERT_GT(shortOne.copies, 100000);
    const ScrollLayout longOne = LayOutScroll(std::vector<uint16_t>(40, 'L'), 1e6);
    ASSERT_EQ(longOne.glyphs.size(), 40u);
    // Copy 22,222 starts 199,998 em on; right edges inside (-9, 7) show.
    const double farOn = -199998.0;
    struct Case {
        const char* name;
        const ScrollLayout* layout;
        double x, room;
        std::vector<std::pair<int, float>> calls;  // code, left edge
    } cases[] = {
        {"a day on",
         &shortOne,
         farOn - 7.3,  // 0.0125 em off in single precision
         0,
         {{'A', -7.3f}, {'B', -6.3f}, {'C', -5.3f}, {'A', 1.7f}, {'B', 2.7f}, {'C', 3.7f}}},
        {"the last whole copy in 21 em", &shortOne, -26.0, 21, {{'A', -8}, {'B', -7}, {'C', -6}}},
        {"and the next in 30",
         &shortOne,
         -26.0,
         30,
         {{'A', -8}, {'B', -7}, {'C', -6}, {'A', 1}, {'B', 2}, {'C', 3}}},
        {"less than a copy: what fits", &shortOne, -1.0, 2.5, {{'A', -1}, {'B', 0}}},
        {"what fits of a long one",
         &longOne,
         -10.0,
         12.5,
         {{'L', -9},
          {'L', -8},
          {'L', -7},
          {'L', -6},
          {'L', -5},
          {'L', -4},
          {'L', -3},
          {'L', -2},
          {'L', -1},
          {'L', 0},
          {'L', 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<float, 16> before{}, after{};
        std::vector<GlyphCall> calls = RecordGlyphCalls([&] {
            glLoadIdentity();
            before = ModelView();
            DrawScrollLayoutAt(*c.layout, c.x, c.room);
            after = ModelView();
        });
        ASSERT_EQ(calls.size(), c.calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].code, c.calls[i].first) << i;
            // The feedback's window coordinates hold a few millionths; single
            // precision a day on would be a hundredth off.
            EXPECT_NEAR(calls[i].penX, c.calls[i].second, 1e-4) << i;
        }
        EXPECT_EQ(after, before);
    }
}

TEST_F(OutlineTextTest, NullTextAndZeroLengthDrawNothing) {
    StandInFonts fonts;
    struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"null line", [] { DrawOutlineText(nullptr, false, -1); }},
        {"null centred line", [] { DrawOutlineText(nullptr, true, 4); }},
        {"zero-length line", [] { DrawOutlineText("ABC", true, 0); }},
        {"empty line", [] { DrawOutlineText("", false, -1); }},
        {"null scroll", [] { DrawScrollText(nullptr, -1, -5.0f); }},
        {"zero-length scroll", [] { DrawScrollText("ABC", 0, -5.0f); }},
        {"empty scroll", [] { DrawScrollText("", -1, -5.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<float, 16> before{}, after{};
        std::vector<GlyphCall> calls = RecordGlyphCalls([&] {
            glLoadIdentity();
            glTranslatef(1, 2, 3);
            before = ModelView();
            c.draw();
            after = ModelView();
        });
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(after, before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// --- The scroller ------------------------------------------------------------------

class ScrollerTest : public ShowTextTest {
protected:
    // fish.z falls by one unit a row: at row r the message stands at x = -r.
    void SetUp() override {
        ShowTextTest::SetUp();
        showTracks[kFishZ] = &fishZ_;
    }
    void TearDown() override { showTracks[kFishZ] = nullptr; }

    Keyframe keys_[2] = {{0, 0.0f, INTERP_LINEAR}, {10000, -10000.0f, INTERP_HOLD}};
    KeyTrack fishZ_{nullptr, keys_, 2};
};

// The band the message's glyphs can reach: baseline at y = -3, depth -8,
// right edges from -9 to 7.
PixelBox ScrollBand() {
    platform::GlyphMetrics band{};
    float top = 0, bottom = 0;
    for (int code = 32; code <= 122; ++code) {
        top = std::max(top, outlineFontB.metrics[code].originY);
        bottom = std::min(
            bottom, outlineFontB.metrics[code].originY - outlineFontB.metrics[code].blackBoxHeight);
    }
    band.originX = -10;
    band.blackBoxWidth = 17;
    band.originY = top;
    band.blackBoxHeight = top - bottom;
    return ProjectGlyphBox(band, 0, -3, -8);
}

TEST_F(ScrollerTest, SlidesTheMessageAlongTheBottomInWhite) {
    struct {
        double row;  // fish.z = -row
        const char* shows;
    } cases[] = {
        {0, "its start at the centre"}, {500, "its middle"}, {2000, "nothing: all passed"}};
    const PixelBox band = ScrollBand();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // What a scene may leave behind: another colour, texturing, a near depth.
        glColor3f(1, 0, 0);
        glEnable(GL_TEXTURE_2D);
        glClearDepth(0.0);
        std::array<float, 16> after{};
        Picture picture = Draw(gl_, [&] {
            glClearDepth(1.0);
            DrawScroller(c.row);
            after = ModelView();
        });
        // The next frame's closing word relies on white and no texturing.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), std::vector<GLfloat>({1, 1, 1, 1}));
        EXPECT_FLOAT_EQ(after[12], float(-c.row));
        EXPECT_FLOAT_EQ(after[13], -3);
        EXPECT_FLOAT_EQ(after[14], -8);

        int left = kWidth, right = -1, outside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!picture.Ink(x, y)) continue;
                ASSERT_EQ(picture.rgba[(size_t(y) * kWidth + x) * 4 + 1], 255) << "not white";
                outside += !band.Contains(x, y, 2);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        EXPECT_EQ(outside, 0);
        if (c.row == 0) {
            int start = ProjectGlyphBox(outlineFontB.metrics[int('H')], 0, -3, -8).left;
            EXPECT_NEAR(left, start, 2) << "the first glyph starts at x = fish.z";
            EXPECT_GT(right, kWidth - 3) << "and the line runs off the right edge";
        } else if (c.row == 500) {
            // From edge to edge, but for a gap between words.
            EXPECT_LT(left, kWidth / 10);
            EXPECT_GT(right, kWidth - kWidth / 10);
        } else {
            EXPECT_EQ(right, -1);
        }
    }
}

TEST_F(ScrollerTest, WithoutItsTrackTheMessageStartsAtTheCentre) {
    Picture atZero = Draw(gl_, [] { DrawScroller(0); });
    showTracks[kFishZ] = nullptr;  // the track file was missing: it reads 0.0
    Picture withoutTrack = Draw(gl_, [] { DrawScroller(123.0); });
    EXPECT_GT(atZero.InkCount(), 1000);
    EXPECT_EQ(withoutTrack.rgba, atZero.rgba);
}

}  // namespace
