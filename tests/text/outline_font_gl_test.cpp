// The outline-font layer and the font build on a real context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/embedded_assets.h"
#include "platform/font/font_outline.h"
#include "render/outline_text.h"
#include "text_gl_support.h"

namespace {

using OutlineFontTest = ShowTextTest;

std::span<const uint8_t> Bytes(EmbeddedAsset asset) {
    return {asset.data, static_cast<size_t>(asset.size)};
}

TEST_F(OutlineFontTest, EachFontHasAListAndMetricsForEveryCode) {
    const GLuint baseA = outlineFontA.listBase, baseB = outlineFontB.listBase;
    ASSERT_NE(baseA, 0u);
    ASSERT_NE(baseB, 0u);
    EXPECT_GE(baseB > baseA ? baseB - baseA : baseA - baseB, GLuint(platform::kOutlineGlyphCount))
        << "the fonts' lists overlap";

    // Measures in em: the face's own numbers, whatever its units per em.
    for (char c : std::string("0123456789:"))
        EXPECT_FLOAT_EQ(outlineFontA.metrics[int(c)].cellIncrementX, 0.6f);
    EXPECT_NEAR(outlineFontA.metrics[int('H')].blackBoxHeight, 0.7, 0.02);
    EXPECT_NEAR(outlineFontA.metrics[int('H')].originY, 0.7, 0.02);
    EXPECT_NEAR(
        outlineFontA.metrics[int('p')].originY - outlineFontA.metrics[int('p')].blackBoxHeight,
        -0.2, 0.05)
        << "descender";
    EXPECT_FLOAT_EQ(outlineFontB.metrics[int(' ')].cellIncrementX, float(400.0 / 1070.0));

    // Every list exists, those past the code page once a text needs them, and
    // ends by moving the pen by its glyph's increments.
    CompileExtraGlyphs(&outlineFontA);
    CompileExtraGlyphs(&outlineFontB);
    for (auto [base, metrics] :
         {std::pair{baseA, outlineFontA.metrics}, std::pair{baseB, outlineFontB.metrics}}) {
        for (int code = 0; code < platform::kOutlineGlyphCount; ++code) {
            ASSERT_TRUE(glIsList(base + code)) << "code " << code;
            glLoadIdentity();
            glCallList(base + code);
            std::array<float, 16> m = ModelView();
            ASSERT_FLOAT_EQ(m[12], metrics[code].cellIncrementX) << "code " << code;
            ASSERT_FLOAT_EQ(m[13], metrics[code].cellIncrementY) << "code " << code;
            ASSERT_FLOAT_EQ(m[14], 0) << "code " << code;
        }
    }
    // Codes the fonts lack show the missing-glyph box rather than nothing.
    Picture box = Draw(gl_, [&] {
        glTranslatef(-0.3f, -0.3f, -2);
        glCallList(baseA + 0x81);
    });
    EXPECT_GT(box.InkCount(), 500);
}

// Rows of a picture that hold ink, bottom first.
std::pair<int, int> InkRows(const Picture& picture) {
    int bottom = picture.height, top = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.Ink(x, y)) bottom = std::min(bottom, y), top = std::max(top, y);
        }
    }
    return {bottom, top};
}

// An accented letter is its letter with the mark where a reader looks for it:
// above, clear of the letter, or hanging below the line, in both fonts, for
// the letters the fonts were drawn with and those composed for them.
TEST_F(OutlineFontTest, AccentsStandAboveOrBelowTheirLetters) {
    CompileExtraGlyphs(&outlineFontA);
    CompileExtraGlyphs(&outlineFontB);
    struct Case {
        char32_t letter, accented;
        bool below;
    } cases[] = {{U'E', U'\u00C9', false}, {U'e', U'\u00E9', false}, {U'E', U'\u011A', false},
                 {U'z', U'\u017C', false}, {U'O', U'\u0150', false}, {U'a', U'\u0105', true},
                 {U'S', U'\u0218', true},  {U'c', U'\u00E7', true}};
    glColor3f(1, 1, 1);
    for (const OutlineFont* font : {&outlineFontA, &outlineFontB}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("font " + std::string(font == &outlineFontA ? "A" : "B") + ", U+" +
                         std::to_string(uint32_t(c.accented)));
            ASSERT_TRUE(FontHas(*font, c.accented));
            auto draw = [&](char32_t character) {
                return Draw(gl_, [&] {
                    glTranslatef(-0.3f, -0.3f, -2.5f);
                    glCallList(font->listBase + GlyphOf(*font, character));
                });
            };
            const Picture letter = draw(c.letter), accented = draw(c.accented);
            const auto [letterBottom, letterTop] = InkRows(letter);
            const auto [bottom, top] = InkRows(accented);
            int kept = 0, mark = 0, markOutside = 0;
            for (int y = 0; y < letter.height; ++y) {
                for (int x = 0; x < letter.width; ++x) {
                    kept += letter.Ink(x, y) && accented.Ink(x, y);
                    const bool extra = accented.Ink(x, y) && !letter.Ink(x, y);
                    mark += extra;
                    markOutside += extra && (c.below ? y < letterBottom : y > letterTop);
                }
            }
            EXPECT_GT(kept, letter.InkCount() * 9 / 10) << "the letter is all there";
            EXPECT_GT(mark, 150) << "and a mark besides";
            if (c.below) {
                EXPECT_LT(bottom, letterBottom - 10) << "the mark hangs below the letter";
            } else {
                EXPECT_GT(top, letterTop + 10) << "the mark stands above the letter";
            }
            EXPECT_GT(markOutside, mark / 3) << "the mark is mostly clear of the letter";
        }
    }
}

// A character no font has shows the stand-in, which inks and is not a box.
TEST_F(OutlineFontTest, ACharacterNoFontHasShowsTheStandIn) {
    CompileExtraGlyphs(&outlineFontA);
    CompileExtraGlyphs(&outlineFontB);
    glColor3f(1, 1, 1);
    for (const OutlineFont* font : {&outlineFontA, &outlineFontB}) {
        EXPECT_FALSE(FontHas(*font, U'\u0416'));
        EXPECT_EQ(GlyphOf(*font, U'\u0416'), platform::OutlineListOf(platform::kStandInCharacter));
        ASSERT_TRUE(font->hasGlyph[GlyphOf(*font, U'\u0416')]) << "the stand-in is the font's own";
        auto draw = [&](GLuint list) {
            return Draw(gl_, [&] {
                glTranslatef(-0.3f, -0.3f, -2.5f);
                glCallList(list);
            });
        };
        const Picture standIn = draw(font->listBase + GlyphOf(*font, U'\u0416'));
        const Picture box = draw(font->listBase + 0x81);
        EXPECT_GT(standIn.InkCount(), 2000);
        EXPECT_NE(standIn.rgba, box.rgba);
    }
}

// Seen from any side with back faces culled, a glyph looks exactly as it does
// with nothing culled: front, back and side faces all face outward.
TEST_F(OutlineFontTest, FacesAndWallsFaceOutward) {
    struct {
        const char* name;
        float angle, axisX, axisY;
    } views[] = {{"front", 0, 0, 1},        {"behind", 180, 0, 1}, {"left side", 90, 0, 1},
                 {"right side", -90, 0, 1}, {"oblique", 35, 1, 1}, {"below", 70, 1, 0}};
    // The composed letters too: their marks and strokes overlap the letter.
    CompileExtraGlyphs(&outlineFontA);
    CompileExtraGlyphs(&outlineFontB);
    struct {
        const OutlineFont* font;
        std::u32string text;
        const char* name;
    } fonts[] = {{&outlineFontA, U"8:\u0150", "8:O"},
                 {&outlineFontB, U"eg8", "eg8"},
                 {&outlineFontB, U"\u0142\u0105\u0110", "l-a-D with strokes and ogonek"}};
    glColor3f(1, 1, 1);
    for (const auto& font : fonts) {
        std::vector<uint16_t> glyphs;
        for (char32_t c : font.text) glyphs.push_back(GlyphOf(*font.font, c));
        for (const auto& view : views) {
            SCOPED_TRACE(std::string(font.name) + " from " + view.name);
            auto draw = [&] {
                glTranslatef(0, 0, -2.5f);
                glRotatef(view.angle, view.axisX, view.axisY, 0);
                glTranslatef(-0.6f, -0.3f, 0);
                glListBase(font.font->listBase);
                glCallLists(GLsizei(glyphs.size()), GL_UNSIGNED_SHORT, glyphs.data());
            };
            glDisable(GL_CULL_FACE);
            Picture all = Draw(gl_, draw);
            glEnable(GL_CULL_FACE);
            Picture culled = Draw(gl_, draw);
            EXPECT_GT(all.InkCount(), 200);
            EXPECT_EQ(culled.rgba, all.rgba);
            // Where edges meet at a grazing angle a pixel may pick the other
            // face of the same edge, 1e-6 away, or, where a composed letter's
            // stroke overlaps it, a wall inside the ink seen edge on, 1e-5;
            // a face turned inward would show a surface 0.01 em or more
            // behind, over 1e-4 in depth here.
            float worst = 0;
            for (size_t i = 0; i < all.depth.size(); ++i) {
                worst = std::max(worst, std::abs(all.depth[i] - culled.depth[i]));
            }
            EXPECT_LT(worst, 4e-5f);
        }
    }
}

TEST_F(OutlineFontTest, GlyphsReachOneHundredthOfAnEmBehindTheirFace) {
    // Looking along +x at the glyph's side: screen x is the glyph's z, and the
    // 0.01 em of depth is 96 pixels wide.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.05, 0.05, -0.5, 1.5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    Picture side = Draw(gl_, [] {
        glRotatef(90, 0, 1, 0);
        glCallList(outlineFontA.listBase + 'H');
    });
    int left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (side.Ink(x, y)) left = std::min(left, x), right = std::max(right, x);
        }
    }
    EXPECT_NEAR(left, kWidth / 2 - 96, 1) << "back face at z = -0.01";
    EXPECT_NEAR(right, kWidth / 2 - 1, 1) << "front face at z = 0";
}

// A font is taken from the bytes only when they carry the face name asked
// for; otherwise the system's choice for that name stands in, and draws.
TEST_F(OutlineFontTest, BytesOfAnotherNameFallBackToASubstituteThatDraws) {
    const std::vector<uint8_t> notAFont(4096, 0x5A);
    const auto arcade = Bytes(EmbeddedFontA());
    struct {
        const char* name;
        std::span<const uint8_t> bytes;
        const char* faceName;
        bool substituted;
    } cases[] = {
        {"own bytes", arcade, "Arcade", false},
        {"name in other case", arcade, "aRCADE", false},
        {"bytes of another family", Bytes(EmbeddedFontB()), "Arcade", true},
        {"not a font", notAFont, "Arcade", true},
        {"truncated header", arcade.first(64), "Arcade", true},
        {"no bytes", {}, "Hero Of Fools", true},
    };
    GLuint base = glGenLists(platform::kOutlineGlyphCount);
    glColor3f(1, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::GlyphMetrics metrics[platform::kOutlineGlyphCount];
        platform::OutlineFontBuild build =
            platform::BuildOutlineGlyphLists(c.bytes, c.faceName, base, kGlyphExtrusion, metrics);
        EXPECT_EQ(build.substituted, c.substituted);
        if (c.substituted) {
            EXPECT_FALSE(build.family.empty());
            EXPECT_NE(build.family, "Arcade");
            EXPECT_NE(build.family, "Hero Of Fools");
        } else {
            EXPECT_EQ(build.family, "Arcade");
        }
        EXPECT_GT(metrics['A'].cellIncrementX, 0.3f);
        EXPECT_GT(build.triangles['A'], 10u);
        Picture a = Draw(gl_, [&] {
            glTranslatef(-0.3f, -0.3f, -2);
            glCallList(base + 'A');
        });
        EXPECT_GT(a.InkCount(), 500);
    }
    glDeleteLists(base, platform::kOutlineGlyphCount);

    // Through the font build itself: font A from the wrong bytes, in lists of its own.
    const OutlineFont built = outlineFontA;
    BuildOutlineFont(&outlineFontA, "Arcade", EmbeddedFontB().Bytes());
    EXPECT_NE(outlineFontA.listBase, built.listBase);
    EXPECT_NE(outlineFontA.metrics['0'].cellIncrementX, 0.6f) << "still Arcade's digits";
    Picture word = Draw(gl_, [] {
        glTranslatef(-1, -0.3f, -3);
        DrawOutlineText("Arcade", false, -1);
    });
    glDeleteLists(outlineFontA.listBase, platform::kOutlineGlyphCount);
    outlineFontA = built;
    EXPECT_GT(word.InkCount(), 1000);
}

// Cut anywhere, the bytes give a font or a substitute, never a crash.
TEST_F(OutlineFontTest, TruncatedFontBuildsWithoutFault) {
    const auto arcade = Bytes(EmbeddedFontA());
    GLuint base = glGenLists(platform::kOutlineGlyphCount);
    for (size_t size :
         {size_t(12), size_t(300), arcade.size() / 4, arcade.size() / 2, arcade.size() - 1}) {
        SCOPED_TRACE("first " + std::to_string(size) + " bytes");
        platform::GlyphMetrics metrics[platform::kOutlineGlyphCount];
        platform::OutlineFontBuild build = platform::BuildOutlineGlyphLists(
            arcade.first(size), "Arcade", base, kGlyphExtrusion, metrics);
        EXPECT_TRUE(build.substituted || build.family == "Arcade");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glDeleteLists(base, platform::kOutlineGlyphCount);
}

}  // namespace
