// The two embedded fonts, read back from the bytes linked into the program the
// way the show reads them: FreeType for names, metrics and outlines, the GLU
// tessellator for how the outlines fill.
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "platform/font/font_outline.h"

namespace {

// One row per embedded font: label names the test instance, asset returns the linked bytes, family
// and postscriptName are the names the name table must hold, and sourceFile is the committed file
// under INTERLUDE_SOURCE_DIR that the bytes are compared with.
struct FontCase {
    const char* label;
    EmbeddedAsset (*asset)();
    const char* family;
    const char* postscriptName;
    const char* sourceFile;
};

const FontCase kFonts[] = {
    {"Arcade", EmbeddedFontA, "Arcade", "Arcade-Regular", "assets/fonts/arcade.ttf"},
    {"HeroOfFools", EmbeddedFontB, "Hero Of Fools", "HeroOfFools-Regular",
     "assets/fonts/hero_of_fools.ttf"},
};

// gtest finds this overload through argument-dependent lookup and uses it to print a parameter in
// failure messages, showing the family name instead of the struct's raw bytes.
void PrintTo(const FontCase& font, std::ostream* out) {
    *out << font.family;
}

// Inclusive range from space to tilde.
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;

// Owns one FreeType library and one face opened directly over the embedded bytes, with no file
// involved. If either step fails, face_ stays null, and callers check get() before making any
// other call. Copying is deleted so that the destructor frees each handle exactly once.
class FreeTypeFace {
public:
    explicit FreeTypeFace(EmbeddedAsset asset) {
        if (FT_Init_FreeType(&library_) != 0) return;
        if (FT_New_Memory_Face(library_, asset.data, asset.size, 0, &face_) != 0) face_ = nullptr;
    }
    ~FreeTypeFace() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face get() const { return face_; }
    // Units per em, the divisor that turns font units into ems. It reads through face_ and so
    // needs an open face.
    double em() const { return face_->units_per_EM; }

    // Loads the glyph of a character code in font units, unhinted.
    FT_GlyphSlot Load(int code) const {
        FT_UInt index = FT_Get_Char_Index(face_, code);
        // Glyph index 0 means the character has no glyph; returning null here keeps the font's
        // placeholder outline from passing as a real one.
        if (index == 0) return nullptr;
        // NO_SCALE keeps outlines and metrics in font units, so dividing by em() gives ems;
        // NO_HINTING keeps grid fitting from moving the points.
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return nullptr;
        return face_->glyph;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Microsoft and Apple Unicode records hold UTF-16 high byte first, so bytes 0x00 0x41 give 'A'.
// Any unit of 128 or above becomes '?', and the i + 1 bound drops an odd trailing byte. Records
// from other platforms are copied byte for byte.
std::string Decode(const FT_SfntName& name) {
    std::string text;
    if (name.platform_id == TT_PLATFORM_MICROSOFT ||
        name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
        // UTF-16 big endian; the names here are all ASCII.
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
            unsigned unit = name.string[i] << 8 | name.string[i + 1];
            text += unit < 128 ? static_cast<char>(unit) : '?';
        }
    } else {
        text.assign(reinterpret_cast<const char*>(name.string), name.string_len);
    }
    return text;
}

// Each instance opens its font while the fixture is built. SetUp stops the test when FreeType
// could not open it, so the test bodies can use face_ without checking.
class EmbeddedFont : public testing::TestWithParam<FontCase> {
protected:
    void SetUp() override { ASSERT_NE(face_.get(), nullptr) << "FreeType cannot open the font"; }
    FreeTypeFace face_{GetParam().asset()};
};

TEST_P(EmbeddedFont, BytesAreTheCommittedFileAlignedForInPlaceReading) {
    EmbeddedAsset asset = GetParam().asset();
    std::ifstream file(std::string(INTERLUDE_SOURCE_DIR) + "/" + GetParam().sourceFile,
                       std::ios::binary);
    ASSERT_TRUE(file) << GetParam().sourceFile;
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};

    // The sizes are checked first, and fatally, so memcmp never reads past the end of either
    // buffer.
    ASSERT_EQ(asset.size, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(std::memcmp(asset.data, bytes.data(), bytes.size()), 0);
    // The bytes are handed to FreeType where they lie, so the test asks for 16-byte alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(asset.data) % 16, 0u);
    EXPECT_EQ(GetParam().asset().data, asset.data) << "each call hands out the same bytes";
}

// The show asks for each font by its family name; any record a font mapper may
// match on must carry exactly that name, and none may keep the name of a source font.
TEST_P(EmbeddedFont, NameRecordsCarryExactlyTheFamilyName) {
    FT_Face face = face_.get();
    EXPECT_STREQ(face->family_name, GetParam().family);
    EXPECT_STREQ(face->style_name, "Regular");

    // Set when at least one font-family record comes from the Microsoft platform; records from
    // other platforms alone do not satisfy the final check.
    bool windowsFamily = false;
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
        FT_SfntName name;
        ASSERT_EQ(FT_Get_Sfnt_Name(face, i, &name), 0);
        std::string text = Decode(name);
        SCOPED_TRACE("name id " + std::to_string(name.name_id) + " platform " +
                     std::to_string(name.platform_id));
        switch (name.name_id) {
            case TT_NAME_ID_FONT_FAMILY:
                windowsFamily |= name.platform_id == TT_PLATFORM_MICROSOFT;
                // Family records go on to the same exact-name check as the full and typographic
                // names.
                [[fallthrough]];
            case TT_NAME_ID_FULL_NAME:
            case TT_NAME_ID_TYPOGRAPHIC_FAMILY:
            case TT_NAME_ID_MAC_FULL_NAME:
            case TT_NAME_ID_WWS_FAMILY:
                EXPECT_EQ(text, GetParam().family);
                break;
            case TT_NAME_ID_FONT_SUBFAMILY:
                EXPECT_EQ(text, "Regular");
                break;
            case TT_NAME_ID_PS_NAME:
                EXPECT_EQ(text, GetParam().postscriptName);
                break;
            default:
                break;
        }
    }
    EXPECT_TRUE(windowsFamily) << "no family name on the Windows platform";
}

TEST_P(EmbeddedFont, EveryPrintableAsciiCharacterHasAGlyph) {
    for (int code = kFirstPrintable; code <= kLastPrintable; ++code) {
        SCOPED_TRACE("character '" + std::string(1, static_cast<char>(code)) + "'");
        FT_GlyphSlot glyph = face_.Load(code);
        ASSERT_NE(glyph, nullptr);
        ASSERT_EQ(glyph->format, FT_GLYPH_FORMAT_OUTLINE);
        // Advance in ems; for example, 600 units on a 1000-unit em gives 0.6.
        double advance = glyph->metrics.horiAdvance / face_.em();
        // The space must be blank with an advance between a quarter and 0.7 of an em; every other
        // printable character must have at least one contour and an advance above a tenth of an
        // em.
        if (code == ' ') {
            EXPECT_EQ(glyph->outline.n_contours, 0);
            EXPECT_GE(advance, 0.25);
            EXPECT_LE(advance, 0.7);
        } else {
            EXPECT_GT(glyph->outline.n_contours, 0) << "drawn as nothing";
            EXPECT_GT(advance, 0.1);
        }
    }
}

TEST_P(EmbeddedFont, TextStandsOnTheBaselineWithCapitalsSevenTenthsOfAnEmTall) {
    FT_BBox box;
    // Only characters that sit on the baseline with no descender; the bottom of each must lie
    // within 0.03 em of zero.
    for (char c : std::string("0123456789ABCDEFHIKLMNOPRSTUVWXZacemnorsuvwxz")) {
        SCOPED_TRACE(std::string("character '") + c + "'");
        FT_GlyphSlot glyph = face_.Load(c);
        ASSERT_NE(glyph, nullptr);
        FT_Outline_Get_BBox(&glyph->outline, &box);
        EXPECT_NEAR(box.yMin / face_.em(), 0.0, 0.03);
    }
    // The top of H gives the capital height; Load is not checked for null here, since the loop
    // above has already loaded these glyphs.
    FT_Outline_Get_BBox(&face_.Load('H')->outline, &box);
    EXPECT_NEAR(box.yMax / face_.em(), 0.7, 0.02);
    FT_Outline_Get_BBox(&face_.Load('p')->outline, &box);
    EXPECT_LT(box.yMin / face_.em(), -0.15) << "descender of p";
}

// --- How the outlines fill ---------------------------------------------------

using Contour = std::vector<std::array<double, 2>>;

// Outlines flattened into polygons in em units, as an outline-to-polygon builder does.
std::vector<Contour> Flatten(const FT_Outline& outline, double em) {
    // Points are stored in ems, and Add appends to the last contour, so move_to must open a
    // contour first. The pen keeps the last point in ems, and the curve callbacks multiply it back
    // by em to get their start point in font units.
    struct State {
        std::vector<Contour> contours;
        std::array<double, 2> pen{};
        double em;
        void Add(double x, double y) {
            pen = {x / em, y / em};
            contours.back().push_back(pen);
        }
    } state{{}, {}, em};
    // Each curve becomes 16 straight segments.
    constexpr int kSteps = 16;

    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<State*>(user);
        s->contours.emplace_back();
        s->Add(to->x, to->y);
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<State*>(user)->Add(to->x, to->y);
        return 0;
    };
    // Quadratic Bezier sampled at t = 1/16 up to 1; t = 0 is skipped because the pen already holds
    // the start point. At t = 0.5 the point is a quarter of the start, half of the control point
    // and a quarter of the end.
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* s = static_cast<State*>(user);
        double x0 = s->pen[0] * s->em, y0 = s->pen[1] * s->em;
        for (int i = 1; i <= kSteps; ++i) {
            double t = double(i) / kSteps, u = 1 - t;
            s->Add(u * u * x0 + 2 * u * t * control->x + t * t * to->x,
                   u * u * y0 + 2 * u * t * control->y + t * t * to->y);
        }
        return 0;
    };
    // Cubic Bezier sampled the same way, with weights u³, 3u²t, 3ut² and t³.
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* s = static_cast<State*>(user);
        double x0 = s->pen[0] * s->em, y0 = s->pen[1] * s->em;
        for (int i = 1; i <= kSteps; ++i) {
            double t = double(i) / kSteps, u = 1 - t;
            s->Add(
                u * u * u * x0 + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x,
                u * u * u * y0 + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y);
        }
        return 0;
    };
    // The FreeType call takes a non-const pointer, so the const is cast away.
    FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &state);
    for (Contour& contour : state.contours) {
        // Where a contour ends on its first point, that duplicate is dropped so each vertex
        // appears only once and no edge has zero length.
        if (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
    }
    return state.contours;
}

// Shoelace formula: positive for counterclockwise contours with y pointing up. The unit square
// (0,0), (1,0), (1,1), (0,1) gives +1; the same square traced clockwise gives -1.
double SignedArea(const Contour& contour) {
    double twice = 0;
    for (size_t i = 0; i < contour.size(); ++i) {
        const auto& a = contour[i];
        const auto& b = contour[(i + 1) % contour.size()];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return twice / 2;
}

// Area covered by the triangles the GLU tessellator makes under a winding rule.
struct Tessellation {
    // A deque keeps the addresses of existing elements when it grows, and GLU holds pointers to
    // these vertices until the polygon ends.
    std::deque<std::array<GLdouble, 3>> vertices;  // stable addresses for GLU
    // Each group of three entries is one triangle.
    std::vector<const GLdouble*> triangleCorners;
    bool failed = false;
};

double TessellatedArea(const std::vector<Contour>& contours, GLenum windingRule) {
    Tessellation out;
    GLUtesselator* tess = gluNewTess();
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, windingRule);
    // A fixed +z normal makes GLU apply the winding rule in the xy plane as given, instead of
    // choosing the orientation itself.
    gluTessNormal(tess, 0, 0, 1);
    using Callback = _GLUfuncptr;
    // An edge-flag callback makes GLU emit plain triangles, never fans or strips.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA,
                    reinterpret_cast<Callback>(+[](GLboolean, void*) {}));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(+[](void* v, void* d) {
                        static_cast<Tessellation*>(d)->triangleCorners.push_back(
                            static_cast<const GLdouble*>(v));
                    }));
    // Where edges cross, GLU asks for a new vertex; it is stored in the deque, and a pointer to it
    // is returned.
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA,
                    reinterpret_cast<Callback>(
                        +[](GLdouble coords[3], void* [4], GLfloat[4], void** result, void* d) {
                            auto* t = static_cast<Tessellation*>(d);
                            t->vertices.push_back({coords[0], coords[1], coords[2]});
                            *result = t->vertices.back().data();
                        }));
    // Any tessellation error marks the result as failed.
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(+[](GLenum, void* d) {
                        static_cast<Tessellation*>(d)->failed = true;
                    }));

    gluTessBeginPolygon(tess, &out);
    for (const Contour& contour : contours) {
        gluTessBeginContour(tess);
        for (const auto& point : contour) {
            out.vertices.push_back({point[0], point[1], 0});
            gluTessVertex(tess, out.vertices.back().data(), out.vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // -1 signals failure or a broken triangle list; callers assert that the area is above zero.
    if (out.failed || out.triangleCorners.size() % 3 != 0) return -1;
    double area = 0;
    for (size_t i = 0; i < out.triangleCorners.size(); i += 3) {
        const GLdouble* a = out.triangleCorners[i];
        const GLdouble* b = out.triangleCorners[i + 1];
        const GLdouble* c = out.triangleCorners[i + 2];
        // Half the absolute cross product; the triangle (0,0), (1,0), (0,1) adds 0.5.
        area += std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    return area;
}

// Clean outlines fill the same under the nonzero and the even-odd rule (no
// contour overlaps another, no hole runs the wrong way), wind clockwise around
// ink as TrueType wants, and have no degenerate stray contours.
TEST_P(EmbeddedFont, OutlinesFillCleanlyUnderTheNonzeroRule) {
    // Starts after the space, which has no contours to fill.
    for (int code = kFirstPrintable + 1; code <= kLastPrintable; ++code) {
        SCOPED_TRACE("character '" + std::string(1, static_cast<char>(code)) + "'");
        FT_GlyphSlot glyph = face_.Load(code);
        ASSERT_NE(glyph, nullptr);
        std::vector<Contour> contours = Flatten(glyph->outline, face_.em());

        // Ink wound clockwise has negative area and holes wound counterclockwise have positive
        // area, so the negated sum equals the filled area. An outer contour of 0.5 and a hole of
        // 0.1 give -0.5 + 0.1 = -0.4, and 0.4 is the area the nonzero rule fills.
        double signedSum = 0;
        for (const Contour& contour : contours) {
            EXPECT_GE(contour.size(), 3u);
            EXPECT_GT(std::abs(SignedArea(contour)), 1e-4) << "degenerate contour";
            signedSum += SignedArea(contour);
        }
        double nonzero = TessellatedArea(contours, GLU_TESS_WINDING_NONZERO);
        double evenOdd = TessellatedArea(contours, GLU_TESS_WINDING_ODD);
        ASSERT_GT(nonzero, 0.0) << "the tessellator failed or drew nothing";
        // The tolerance is 1e-6 absolute plus 1e-4 of the area, which absorbs error from
        // flattening the curves and from the tessellator.
        EXPECT_NEAR(evenOdd, nonzero, 1e-6 + 1e-4 * nonzero) << "overlapping contours";
        EXPECT_NEAR(-signedSum, nonzero, 1e-6 + 1e-4 * nonzero) << "a contour winds the wrong way";
    }
}

// Every character the show has a list for, beyond ASCII: the rest of
// Windows-1252, Latin Extended-A and the stand-in. A letter composed of
// another and a mark may overlap it, so no contour is asked to stand alone;
// but each is wound as TrueType wants, so that nothing of the ink cancels out,
// and none is stray.
TEST_P(EmbeddedFont, EveryCharacterOfTheShowHasAGlyphThatFills) {
    for (int list = 0; list < platform::kOutlineGlyphCount; ++list) {
        const uint32_t character = platform::OutlineListCharacter(list);
        // Skips ASCII, already covered above, and any list whose character maps back to another
        // list, so each list is checked once under its own character.
        if (character <= 0x7E || platform::OutlineListOf(character) != list) continue;
        SCOPED_TRACE("U+" + std::to_string(character));
        FT_GlyphSlot glyph = face_.Load(static_cast<int>(character));
        ASSERT_NE(glyph, nullptr) << "no glyph";
        ASSERT_EQ(glyph->format, FT_GLYPH_FORMAT_OUTLINE);
        EXPECT_GT(glyph->metrics.horiAdvance / face_.em(), 0.1);
        // The no-break space must have an advance but no ink.
        if (character == 0xA0) {
            EXPECT_EQ(glyph->outline.n_contours, 0) << "the no-break space";
            continue;
        }
        std::vector<Contour> contours = Flatten(glyph->outline, face_.em());
        ASSERT_FALSE(contours.empty()) << "drawn as nothing";
        double signedSum = 0;
        for (const Contour& contour : contours) {
            EXPECT_GT(std::abs(SignedArea(contour)), 1e-4) << "degenerate contour";
            signedSum += SignedArea(contour);
        }
        double nonzero = TessellatedArea(contours, GLU_TESS_WINDING_NONZERO);
        ASSERT_GT(nonzero, 0.0) << "the tessellator failed or drew nothing";
        // Overlaps count twice in the sum; a contour wound the wrong way
        // takes its area off it.
        EXPECT_GE(-signedSum, nonzero * (1 - 1e-4) - 1e-6) << "a contour winds the wrong way";
    }
}

// Instance names come from label, for example BothFonts/EmbeddedFont.X/Arcade.
INSTANTIATE_TEST_SUITE_P(BothFonts, EmbeddedFont, testing::ValuesIn(kFonts),
                         [](const auto& info) { return std::string(info.param.label); });

// The clock draws MM:SS glyph by glyph; equal advances keep "07:00" and
// "06:59" evenly spaced and standing still as the seconds change.
// Arcade's dots never touch, whatever their letter: each stands alone.
TEST(ArcadeFont, DotsNeverOverlap) {
    FreeTypeFace face(EmbeddedFontA());
    ASSERT_NE(face.get(), nullptr);
    // The even-odd and nonzero areas must agree to 1e-6 absolute, with no relative slack, so two
    // contours that touch or overlap at all fail.
    for (int list = 0; list < platform::kOutlineGlyphCount; ++list) {
        const uint32_t character = platform::OutlineListCharacter(list);
        // Skips the space and the control range below it.
        if (character <= 0x20 || platform::OutlineListOf(character) != list) continue;
        FT_GlyphSlot glyph = face.Load(static_cast<int>(character));
        ASSERT_NE(glyph, nullptr) << "U+" << character;
        std::vector<Contour> contours = Flatten(glyph->outline, face.em());
        // Glyphs with no contours, such as the no-break space, have nothing that could overlap.
        if (contours.empty()) continue;
        EXPECT_NEAR(TessellatedArea(contours, GLU_TESS_WINDING_ODD),
                    TessellatedArea(contours, GLU_TESS_WINDING_NONZERO), 1e-6)
            << "U+" << character;
    }
}

TEST(ArcadeFont, DigitsAndColonShareOneAdvance) {
    FreeTypeFace face(EmbeddedFontA());
    ASSERT_NE(face.get(), nullptr);
    // Advances are compared exactly, in unscaled font units.
    FT_Pos zero = face.Load('0')->metrics.horiAdvance;
    for (char c : std::string("123456789:")) {
        EXPECT_EQ(face.Load(c)->metrics.horiAdvance, zero) << "character '" << c << "'";
    }
}

}  // namespace
