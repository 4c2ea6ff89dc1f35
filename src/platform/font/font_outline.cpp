/*
 * Builds one GL display list per character code from a TrueType font. FreeType loads unscaled
 * outlines, which are flattened into point contours, filled with triangles by the GLU tessellator,
 * and recorded as a front face, a mirrored back face and side walls. BuildOutlineGlyphLists drives
 * it all: it picks the given bytes or a system substitute, selects a character map, maps each list
 * to its character, shapes each distinct glyph once and compiles only the requested range. The
 * FreeType library must outlive every face, and a face read from memory must not outlive its
 * bytes.
 */
#include "platform/font/font_outline.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "platform/font/font_substitute.h"

namespace platform {

namespace {

// --- FreeType and fontconfig handles ----------------------------------------

struct LibraryCloser {
    // Deleters that let unique_ptr release FreeType handles; unique_ptr never calls them for null,
    // so failed opens need no special case.
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// Folds only ASCII A to Z, so "Arial" matches "ARIAL" but not "Arial Black", because both strings
// must end together. A null on either side never matches, so a null faceName always sends the
// build looking for a substitute.
bool SameNameIgnoringCase(const char* a, const char* b) {
    if (!a || !b) return false;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (; *a && *b; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

// Scalable outlines, at least one glyph and a positive em size; the last keeps 1 / units_per_EM
// finite.
bool Usable(FT_Face face) {
    return face && FT_IS_SCALABLE(face) && face->num_glyphs > 0 && face->units_per_EM > 0;
}

// Face 0 of the bytes, or null for empty bytes or a FreeType error. FreeType reads memory faces in
// place, so the caller keeps the bytes alive as long as the face.
FacePtr OpenMemoryFace(FT_Library library, std::span<const uint8_t> bytes) {
    if (!bytes.data() || bytes.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) !=
        0) {
        return nullptr;
    }
    return FacePtr(face);
}

// The first usable outline font the system offers for the face name. The
// face reads its bytes in place: they move into *keptBytes, which must
// outlive it.
FacePtr OpenSubstitute(FT_Library library, const char* faceName, std::vector<uint8_t>* keptBytes) {
    FacePtr opened;
    // A candidate that fails to open or is unusable is destroyed and the next one is tried. Only
    // the accepted font's bytes are moved out, and moving a vector keeps its buffer, so the face's
    // pointer into it stays valid.
    OfferSubstituteFonts(faceName, [&](SubstituteFont& font) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, font.bytes.data(), static_cast<FT_Long>(font.bytes.size()),
                               font.faceIndex, &face) != 0) {
            return false;
        }
        FacePtr candidate(face);
        if (!Usable(candidate.get())) return false;
        *keptBytes = std::move(font.bytes);
        opened = std::move(candidate);
        return true;
    });
    return opened;
}

// --- Outlines ------------------------------------------------------------------

using Contour = std::vector<OutlinePoint>;

// State shared by the decomposition callbacks through FreeType's user pointer: the contours so far
// and the scale from font units to em.
struct Decomposition {
    std::vector<Contour> contours;
    double unitsToEm;
    OutlinePoint At(const FT_Vector* v) const { return {v->x * unitsToEm, v->y * unitsToEm}; }
    // The last point of the open contour. FreeType begins every contour with move_to, so a contour
    // exists before any line or curve arrives.
    OutlinePoint Pen() const { return contours.back().back(); }
};

// Turns an outline into closed polylines in em units, cutting each curve into chords. A failed
// decomposition gives no contours.
std::vector<Contour> FlattenOutline(FT_Outline* outline, double unitsToEm) {
    Decomposition d{{}, unitsToEm};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* d = static_cast<Decomposition*>(user);
        d->contours.push_back({d->At(to)});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        auto* d = static_cast<Decomposition*>(user);
        d->contours.back().push_back(d->At(to));
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* d = static_cast<Decomposition*>(user);
        FlattenQuadratic(d->Pen(), d->At(control), d->At(to), &d->contours.back());
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* d = static_cast<Decomposition*>(user);
        FlattenCubic(d->Pen(), d->At(c1), d->At(c2), d->At(to), &d->contours.back());
        return 0;
    };
    if (FT_Outline_Decompose(outline, &funcs, &d) != 0) return {};

    // Drop repeated points and the closing copy of the first: they would make
    // zero-length walls. Contours with no area left are dropped whole.
    std::vector<Contour> contours;
    for (Contour& raw : d.contours) {
        Contour clean;
        for (const OutlinePoint& p : raw) {
            if (clean.empty() || p.x != clean.back().x || p.y != clean.back().y) clean.push_back(p);
        }
        // A contour A, A, B, C, A becomes A, B, C, and one left with fewer than three points is
        // skipped. Removing the duplicates here is what keeps every wall edge in EmitGlyph of
        // nonzero length.
        while (clean.size() > 1 && clean.back().x == clean.front().x &&
               clean.back().y == clean.front().y) {
            clean.pop_back();
        }
        if (clean.size() >= 3) contours.push_back(std::move(clean));
    }
    return contours;
}

// --- Filling -------------------------------------------------------------------

struct Tessellation {
    // A deque, because push_back on it leaves earlier elements in place. Pointers handed to GLU,
    // including vertices OnCombine adds in mid-polygon, stay valid until Fill returns.
    std::deque<std::array<GLdouble, 3>> vertices;  // GLU keeps pointers into it
    std::vector<const GLdouble*> corners;          // three per triangle
    bool failed = false;
};

// GLU calls back with the GL calling convention (CALLBACK on Windows).
using GluCallback = void(APIENTRY*)();

// Each pointer GLU emits is one given to gluTessVertex or made by OnCombine. With OnEdgeFlag
// registered, every three in a row form one triangle.
void APIENTRY OnVertex(void* vertex, void* data) {
    static_cast<Tessellation*>(data)->corners.push_back(static_cast<const GLdouble*>(vertex));
}
// Where edges cross, GLU asks for a new vertex, which is stored in the deque so its pointer lives
// to the end of Fill. The neighbour weights go unused, since only coordinates are kept.
void APIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** result, void* data) {
    auto* t = static_cast<Tessellation*>(data);
    t->vertices.push_back({coords[0], coords[1], coords[2]});
    *result = t->vertices.back().data();
}
// Any tessellation error marks the whole glyph failed, and Fill then returns no triangles.
void APIENTRY OnError(GLenum, void* data) {
    static_cast<Tessellation*>(data)->failed = true;
}
// Its presence alone makes GLU hand out separate triangles, never fans or strips.
void APIENTRY OnEdgeFlag(GLboolean, void*) {}

class Tessellator {
public:
    // One tessellator serves every glyph. If gluNewTess gives null, Fill returns nothing. The
    // fixed +z normal tells GLU that the contours lie in the z = 0 plane.
    Tessellator() : tess_(gluNewTess()) {
        if (!tess_) return;
        gluTessNormal(tess_, 0, 0, 1);
        gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<GluCallback>(OnVertex));
        gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<GluCallback>(OnCombine));
        gluTessCallback(tess_, GLU_TESS_ERROR_DATA, reinterpret_cast<GluCallback>(OnError));
        gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<GluCallback>(OnEdgeFlag));
    }
    ~Tessellator() {
        if (tess_) gluDeleteTess(tess_);
    }
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // Triangles covering the contours under the winding rule, each wound
    // counter-clockwise seen from +z; empty when GLU gives up.
    std::vector<std::array<OutlinePoint, 3>> Fill(const std::vector<Contour>& contours,
                                                  GLenum windingRule) {
        std::vector<std::array<OutlinePoint, 3>> triangles;
        if (!tess_ || contours.empty()) return triangles;
        Tessellation out;
        // The rule is set again on each call because the one tessellator is shared by glyphs that
        // may use different rules.
        gluTessProperty(tess_, GLU_TESS_WINDING_RULE, windingRule);
        gluTessBeginPolygon(tess_, &out);
        for (const Contour& contour : contours) {
            gluTessBeginContour(tess_);
            for (const OutlinePoint& p : contour) {
                out.vertices.push_back({p.x, p.y, 0});
                // The same pointer serves as the coordinates and as the callback data, so OnVertex
                // receives the stored point itself.
                gluTessVertex(tess_, out.vertices.back().data(), out.vertices.back().data());
            }
            gluTessEndContour(tess_);
        }
        gluTessEndPolygon(tess_);
        if (out.failed) return triangles;

        // Twice the signed area decides each triangle: zero drops a sliver, a negative value swaps
        // two corners. For (0,0), (0,1), (1,0) it is 0·0 − 1·1 = −1, so the triangle becomes
        // (0,0), (1,0), (0,1) with +1, counter-clockwise.
        for (size_t i = 0; i + 2 < out.corners.size(); i += 3) {
            std::array<OutlinePoint, 3> t;
            for (int k = 0; k < 3; ++k) t[k] = {out.corners[i + k][0], out.corners[i + k][1]};
            double twiceArea =
                (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
            if (twiceArea == 0) continue;
            if (twiceArea < 0) std::swap(t[1], t[2]);
            triangles.push_back(t);
        }
        return triangles;
    }

private:
    GLUtesselator* tess_;
};

// --- One glyph -------------------------------------------------------------------

struct GlyphShape {
    std::vector<Contour> contours;
    std::vector<std::array<OutlinePoint, 3>> fill;
    bool inkOnTheRight = true;  // TrueType's direction: outer contours clockwise
};

// Flattens and fills one loaded glyph. A glyph that is not an outline yields an empty shape, which
// draws nothing but still advances.
GlyphShape ShapeOf(FT_GlyphSlot glyph, double unitsToEm, Tessellator* tessellator) {
    GlyphShape shape;
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) return shape;
    FT_Outline* outline = &glyph->outline;
    shape.contours = FlattenOutline(outline, unitsToEm);
    GLenum rule = (outline->flags & FT_OUTLINE_EVEN_ODD_FILL) ? GLU_TESS_WINDING_ODD
                                                              : GLU_TESS_WINDING_NONZERO;
    shape.fill = tessellator->Fill(shape.contours, rule);
    // Only a PostScript-oriented outline moves the ink to the left of the edges. An outline
    // FreeType cannot orient is treated like TrueType.
    shape.inkOnTheRight = FT_Outline_Get_Orientation(outline) != FT_ORIENTATION_POSTSCRIPT;
    return shape;
}

// Advance and exact outline bounds, scaled from font units (glyphs are loaded unscaled) to em: at
// 2048 units per em, an advance of 1024 is 0.5. A glyph with no points, such as a space, keeps a
// zero box but has its advance. cellIncrementY stays 0, so text runs horizontally.
GlyphMetrics MetricsOf(FT_GlyphSlot glyph, double unitsToEm) {
    GlyphMetrics m;
    m.cellIncrementX = static_cast<float>(glyph->metrics.horiAdvance * unitsToEm);
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE && glyph->outline.n_points > 0) {
        FT_BBox box;
        FT_Outline_Get_BBox(&glyph->outline, &box);
        m.blackBoxWidth = static_cast<float>((box.xMax - box.xMin) * unitsToEm);
        m.blackBoxHeight = static_cast<float>((box.yMax - box.yMin) * unitsToEm);
        m.originX = static_cast<float>(box.xMin * unitsToEm);
        m.originY = static_cast<float>(box.yMax * unitsToEm);
    }
    return m;
}

// Records the glyph into the list being compiled; returns its triangle count.
uint32_t EmitGlyph(const GlyphShape& shape, const GlyphMetrics& metrics, float extrusion) {
    uint32_t triangles = 0;
    const float back = -extrusion;
    if (!shape.fill.empty()) {
        // Front triangles go in as Fill made them, counter-clockwise toward +z. The back copy
        // lists each triangle's corners in reverse, so it turns counter-clockwise toward −z and
        // faces away.
        glBegin(GL_TRIANGLES);
        glNormal3f(0, 0, 1);
        for (const auto& t : shape.fill) {
            for (const OutlinePoint& p : t) glVertex3f(float(p.x), float(p.y), 0);
        }
        glNormal3f(0, 0, -1);
        for (const auto& t : shape.fill) {
            for (int k = 2; k >= 0; --k) glVertex3f(float(t[k].x), float(t[k].y), back);
        }
        glEnd();
        triangles += 2 * static_cast<uint32_t>(shape.fill.size());
    }
    // With no depth there are no walls, but both faces are still drawn, then in the same plane.
    if (extrusion != 0 && !shape.contours.empty()) {
        // Walls face away from the ink, which lies on one side of every edge.
        glBegin(GL_QUADS);
        for (const Contour& contour : shape.contours) {
            for (size_t i = 0; i < contour.size(); ++i) {
                OutlinePoint a = contour[i];
                OutlinePoint b = contour[(i + 1) % contour.size()];
                // The modulo closes each contour with the edge from its last point back to its
                // first. For a PostScript outline the edge is reversed so the ink lies to its
                // right again, and (−dy, dx) is the left-hand normal, pointing off the ink.
                if (!shape.inkOnTheRight) std::swap(a, b);
                double dx = b.x - a.x, dy = b.y - a.y;
                // Never zero, because FlattenOutline removed repeated points and the closing copy
                // of the first.
                double length = std::hypot(dx, dy);
                glNormal3f(float(-dy / length), float(dx / length), 0);
                // Each quad runs along the front edge and back along the rear edge, and is counted
                // as two triangles.
                glVertex3f(float(a.x), float(a.y), 0);
                glVertex3f(float(b.x), float(b.y), 0);
                glVertex3f(float(b.x), float(b.y), back);
                glVertex3f(float(a.x), float(a.y), back);
                triangles += 2;
            }
        }
        glEnd();
    }
    // Moves the origin to where the next glyph starts, so calling these lists in sequence lays out
    // a line of text.
    glTranslatef(metrics.cellIncrementX, metrics.cellIncrementY, 0);
    return triangles;
}

// Segments needed so that a chord of an arc whose second derivative is at
// most `curvatureBound` strays no further than the tolerance: h^2/8 * |B''|.
int SegmentsFor(double curvatureBound) {
    // From h²/8 · bound ≤ tolerance with h = 1/n, n ≥ sqrt(bound / (8 · tolerance)). A bound of
    // 0.8 em gives sqrt(0.8 / 0.008) = 10 segments. A straight arc, with bound 0, gives one chord.
    double n = std::ceil(std::sqrt(curvatureBound / (8 * kCurveTolerance)));
    // Broken fonts may carry absurd control points; keep the work bounded.
    return static_cast<int>(std::clamp(n, 1.0, 512.0));
}

// Latin Extended-A without the seven letters Windows-1252 has, then S and T
// with a comma below, then the stand-in.
constexpr std::array<uint16_t, kExtraGlyphCount> MakeExtraCharacters() {
    std::array<uint16_t, kExtraGlyphCount> characters{};
    int n = 0;
    for (uint16_t c = 0x100; c < 0x180; ++c) {
        const bool inCodePage = c == 0x152 || c == 0x153 || c == 0x160 || c == 0x161 ||
                                c == 0x178 || c == 0x17D || c == 0x17E;
        if (!inCodePage) characters[n++] = c;
    }
    for (uint16_t c = 0x218; c < 0x21C; ++c) characters[n++] = c;
    characters[n++] = static_cast<uint16_t>(kStandInCharacter);
    return n == kExtraGlyphCount ? characters : std::array<uint16_t, kExtraGlyphCount>{};
}
constexpr std::array<uint16_t, kExtraGlyphCount> kExtraCharacters = MakeExtraCharacters();
static_assert(kExtraCharacters.back() == kStandInCharacter, "kExtraGlyphCount is the table's size");

}  // namespace

uint32_t Windows1252ToUnicode(uint8_t code) {
    // 0x80 to 0x9F hold punctuation and a few letters; the five unassigned
    // codes stand for the C1 controls of the same number, as Windows maps them.
    static constexpr uint16_t kHighControls[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Bytes outside 0x80 to 0x9F equal their code points, where Windows-1252 agrees with Latin-1:
    // 0x41 is U+0041 and 0xE9 is U+00E9.
    if (code >= 0x80 && code <= 0x9F) return kHighControls[code - 0x80];
    return code;
}

uint32_t OutlineListCharacter(int list) {
    if (list < 0 || list >= kOutlineGlyphCount) return kStandInCharacter;
    if (list < kCodePageGlyphCount) return Windows1252ToUnicode(static_cast<uint8_t>(list));
    return kExtraCharacters[list - kCodePageGlyphCount];
}

int OutlineListOf(uint32_t character) {
    // DEL and the C1 controls have no list, although lists 0x80 to 0x9F exist, because those draw
    // Windows-1252's own characters. The rest is tried in order: Latin-1 characters map to their
    // own code, characters of the high code-page range map back to their byte (this catches the
    // seven letters left out of the extras), and anything else is sought in the extras. U+0100
    // gives 256, and any character not found gives −1.
    const bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
    if (control) return -1;
    if (character < 0x100) return static_cast<int>(character);
    for (int code = 0x80; code < 0xA0; ++code) {
        if (Windows1252ToUnicode(static_cast<uint8_t>(code)) == character) return code;
    }
    const auto* found =
        std::lower_bound(kExtraCharacters.begin(), kExtraCharacters.end(), character);
    if (found == kExtraCharacters.end() || *found != character) return -1;
    return kCodePageGlyphCount + static_cast<int>(found - kExtraCharacters.begin());
}

// Both flatteners push n − 1 interior points at t = i/n, then `to` itself, so each arc ends
// exactly on its end point rather than on a rounded evaluation.
void FlattenQuadratic(OutlinePoint from, OutlinePoint control, OutlinePoint to,
                      std::vector<OutlinePoint>* out) {
    // B'' = 2 (P0 - 2 P1 + P2), the same along the whole arc.
    double bend = 2 * std::hypot(from.x - 2 * control.x + to.x, from.y - 2 * control.y + to.y);
    int n = SegmentsFor(bend);
    for (int i = 1; i < n; ++i) {
        double t = double(i) / n, u = 1 - t;
        out->push_back({u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                        u * u * from.y + 2 * u * t * control.y + t * t * to.y});
    }
    out->push_back(to);
}

// One segment count, taken from the larger end bound, serves the whole arc.
void FlattenCubic(OutlinePoint from, OutlinePoint control1, OutlinePoint control2, OutlinePoint to,
                  std::vector<OutlinePoint>* out) {
    // B'' = 6 ((1 - t) (P0 - 2 P1 + P2) + t (P1 - 2 P2 + P3)): largest at an end.
    double bend =
        6 *
        std::max(
            std::hypot(from.x - 2 * control1.x + control2.x, from.y - 2 * control1.y + control2.y),
            std::hypot(control1.x - 2 * control2.x + to.x, control1.y - 2 * control2.y + to.y));
    int n = SegmentsFor(bend);
    for (int i = 1; i < n; ++i) {
        double t = double(i) / n, u = 1 - t;
        // The cubic's Bernstein weights at t; they sum to 1.
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out->push_back({a * from.x + b * control1.x + c * control2.x + d * to.x,
                        a * from.y + b * control1.y + c * control2.y + d * to.y});
    }
    out->push_back(to);
}

OutlineFontBuild BuildOutlineGlyphLists(std::span<const uint8_t> fontBytes, const char* faceName,
                                        uint32_t listBase, float extrusion,
                                        std::span<GlyphMetrics, kOutlineGlyphCount> metrics,
                                        OutlineListRange compile) {
    OutlineFontBuild build;
    // Metrics start at zero, so a list with no face or a failed glyph load reports an empty glyph.
    std::fill(metrics.begin(), metrics.end(), GlyphMetrics{});
    FT_Library rawLibrary = nullptr;
    // If FreeType fails to start, no face opens: the family stays empty and every compiled list
    // draws nothing and moves by zero.
    if (FT_Init_FreeType(&rawLibrary) != 0) rawLibrary = nullptr;
    LibraryPtr library(rawLibrary);

    std::vector<uint8_t> substituteBytes;  // outlives the face made from it
    // Declared after the library and the substitute bytes, so the face is destroyed before either
    // of them.
    FacePtr face;
    if (library) {
        face = OpenMemoryFace(library.get(), fontBytes);
        // The choice, in order: the given bytes when usable and of the requested family; the
        // system's first usable substitute; the given usable bytes under another name; no face.
        bool named = Usable(face.get()) && SameNameIgnoringCase(face->family_name, faceName);
        if (!named) {
            FacePtr substitute =
                OpenSubstitute(library.get(), faceName ? faceName : "", &substituteBytes);
            if (substitute) {
                face = std::move(substitute);
                build.substituted = true;
            } else if (!Usable(face.get())) {
                face = nullptr;
            }
            // Otherwise, with no substitute to be had, outlines of another name beat none.
        }
    }
    bool symbolOnly = false;
    if (face) {
        build.family = face->family_name ? face->family_name : "";
        // A Unicode map is preferred. A font with a Microsoft symbol map instead is read by byte
        // code, and its extra lists ask for character 0.
        if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0) {
            // Symbol fonts map the byte codes into the private range at U+F000.
            symbolOnly = FT_Select_Charmap(face.get(), FT_ENCODING_MS_SYMBOL) == 0;
        }
    }

    Tessellator tessellator;
    const double unitsToEm = face ? 1.0 / face->units_per_EM : 0.0;
    // Many codes share a glyph (every code the font lacks shows its missing-
    // glyph box): each glyph is shaped once.
    std::map<FT_UInt, std::pair<GlyphMetrics, GlyphShape>> shaped;
    const GlyphShape noShape;
    for (int code = 0; code < kOutlineGlyphCount; ++code) {
        const GlyphShape* shape = &noShape;
        // With listBase 0, or for a code outside the range, the glyph is only measured.
        const bool compiled = listBase != 0 && code >= compile.first && code < compile.end;
        if (face) {
            // A symbol font has the code page's codes alone.
            const uint32_t character = !symbolOnly                  ? OutlineListCharacter(code)
                                       : code < kCodePageGlyphCount ? 0xF000 + code
                                                                    : 0;
            FT_UInt index = FT_Get_Char_Index(face.get(), character);  // 0: missing-glyph box
            build.hasGlyph[code] = index != 0;
            auto found = shaped.find(index);
            // A glyph not yet cached is loaded unscaled and unhinted. A glyph loaded only for
            // measuring is not cached, so a later compiled list for the same glyph loads it again.
            // A failed load leaves zero metrics and the empty shape.
            if (found == shaped.end() &&
                FT_Load_Glyph(face.get(), index,
                              FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
                if (!compiled) {
                    metrics[code] = MetricsOf(face->glyph, unitsToEm);
                    continue;
                }
                found =
                    shaped
                        .emplace(index, std::pair{MetricsOf(face->glyph, unitsToEm),
                                                  ShapeOf(face->glyph, unitsToEm, &tessellator)})
                        .first;
            }
            if (found != shaped.end()) {
                metrics[code] = found->second.first;
                shape = &found->second.second;
            }
        }
        if (!compiled) continue;
        // List k is listBase + k, so calling lists by code draws the matching glyph.
        glNewList(listBase + code, GL_COMPILE);
        build.triangles[code] = EmitGlyph(*shape, metrics[code], extrusion);
        glEndList();
    }
    return build;
}

}  // namespace platform
