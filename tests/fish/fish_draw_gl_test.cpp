// What a school draws: each kind's mesh in its skin, nothing for other
// codes, and a fish where the transform chain puts it, head first.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "assets/texture_numbers.h"
#include "fish_test_support.h"
#include "render/fish_school.h"
#include "show_tracks_text.h"
#include "support/gl_matrix.h"
#include "support/show_gl.h"

namespace {

// A 16:9 window set up as the show's start-up leaves it, then put in the
// state the aquarium leaves for the fish in the same frame: the vertex,
// normal and texture-coordinate client arrays enabled, lighting, blending
// and face culling off.
class FishDrawTest : public testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;
    void SetUp() override {
        ASSERT_TRUE(window_.ok());
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
    }
    ShowGlWindow window_{kWidth, kHeight};
};

// The back buffer after clearing to black and running `draw`.
template <typename Draw>
std::vector<uint8_t> Picture(const GlTestWindow& gl, Draw draw) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    draw();
    return gl.ReadBackBuffer();
}

int InkCount(const std::vector<uint8_t>& rgba) {
    int ink = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) ink += rgba[i] || rgba[i + 1] || rgba[i + 2];
    return ink;
}

// Fills texture `name` with a 64 x 64 picture: `head` where s < 0.5, `tail`
// from there on, sampled without blending so every pixel shows one of them.
void UploadTwoTone(GLuint name, std::array<uint8_t, 3> head, std::array<uint8_t, 3> tail) {
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::array<uint8_t, 3>& c = x < 32 ? head : tail;
            uint8_t* p = &rgba[(y * 64 + x) * 4];
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// A skin of its own colour for every fish texture, so pictures tell them apart.
void UploadFishSkins() {
    const struct {
        GLuint texture;
        std::array<uint8_t, 3> colour;
    } skins[] = {
        {kTextureAngelfish, {200, 40, 40}},       {kTextureGoldfish, {40, 200, 40}},
        {kTextureNeonTetra, {40, 40, 200}},       {kTextureClownfish, {200, 200, 40}},
        {kTextureBlueTang, {40, 200, 200}},       {kTextureEmbeddedPicture, {200, 40, 200}},
        {kTextureAquariumBackdrop, {90, 90, 90}}, {kTextureLogo, {90, 90, 90}}};
    for (const auto& skin : skins) UploadTwoTone(skin.texture, skin.colour, skin.colour);
}

// A fish's flank seen from 20 units away.
void FlankView() {
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glTranslatef(0, 0, -20);
}

TEST_F(FishDrawTest, EachKindCodeDrawsItsMeshInItsSkin) {
    UploadFishSkins();
    const struct {
        uint32_t code;
        GLuint texture;  // 0: nothing is drawn
        int mesh;
    } kinds[] = {
        {0, kTextureAngelfish, 5},
        {114, kTextureAngelfish, 5},
        {1, kTextureGoldfish, 10},
        {115, kTextureGoldfish, 10},
        {2, kTextureNeonTetra, 8},
        {116, kTextureNeonTetra, 8},
        {3, kTextureClownfish, 4},
        {117, kTextureClownfish, 4},
        {4, kTextureBlueTang, 7},
        {118, kTextureBlueTang, 7},
        {5, kTextureEmbeddedPicture, 52},
        {121, kTextureEmbeddedPicture, 52},
        {6, 0, 0},
        {113, 0, 0},
        {119, 0, 0},
        {120, 0, 0},
        {122, 0, 0},
        {0xFFFFFFFFu, 0, 0},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE("kind " + std::to_string(k.code));
        const std::vector<uint8_t> drawn = Picture(window_.gl(), [&] {
            FlankView();
            DrawFishKind(k.code);
        });
        if (k.texture == 0) {
            EXPECT_EQ(InkCount(drawn), 0);
            continue;
        }
        const std::vector<uint8_t> expected = Picture(window_.gl(), [&] {
            FlankView();
            glBindTexture(GL_TEXTURE_2D, k.texture);
            DrawMesh(MeshByNumber(k.mesh));
        });
        EXPECT_GT(InkCount(expected), 500);
        EXPECT_EQ(drawn, expected);
    }
}

// The table's kind is truncated towards zero; a code outside the kinds
// draws nothing, yet the fish swims on.
TEST_F(FishDrawTest, SchoolTruncatesKindsAndStillMovesFishItCannotDraw) {
    UploadFishSkins();
    trackc::ShowTracksFromText tracks(FishTrackText("0 2 hold"));
    ASSERT_TRUE(tracks.ok());
    auto draw = [&](double kind, FishState* after) {
        const FishState table[] = {{0, 0, 0, 0, 0, 0, 0, 0, 100, 50, kind, 1}};
        FishSchool school{table, {}, 0.0, 0.7f, SCHOOL_RESPAWNING};
        // Stood upright as the aquarium's cameras stand the set, 20 units away.
        std::vector<uint8_t> picture = Picture(window_.gl(), [&] {
            UpdateFishSchool(school, SCHOOL_RESET_EVENT, 10);
            DrawFishSchool(school, -90, 0, 0, 0, 0, -20);
        });
        *after = LiveFish(school)[0];
        return picture;
    };
    FishState after;
    const std::vector<uint8_t> whole = draw(114, &after);
    EXPECT_GT(InkCount(whole), 500);
    EXPECT_EQ(draw(114.9, &after), whole);
    for (double kind : {119.0, 120.0, -1.0}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        EXPECT_EQ(InkCount(draw(kind, &after)), 0);
        EXPECT_EQ(after.x, -2.0) << "moved by (2 - 0) x 1 along heading 0";
    }
}

struct ScreenPoint {
    double x, y;
};

ScreenPoint Project(const Matrix& modelView, double x, double y, double z) {
    std::array<double, 16> projection;
    std::array<GLint, 4> viewport;
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    double wx, wy, wz;
    gluProject(x, y, z, modelView.data(), projection.data(), viewport.data(), &wx, &wy, &wz);
    return {wx, wy};
}

// A fish drawn alone in a turned school frame: every pixel it inks lies
// inside the screen box of its mesh under the chain translate, heading about
// Z, pitch about Y, roll about X, 90 about X, tail wiggle about Y, scale; the
// box is filled to its edges; and the head (front half of the skin) leads
// in the direction the fish swims.
TEST_F(FishDrawTest, DrawnFishLandsWhereTheTransformChainPutsIt) {
    UploadTwoTone(kTextureGoldfish, {230, 30, 30}, {30, 30, 230});
    // One step of 1.5 at fish.rx 10, fish.ry 5, fish.rz 15.
    trackc::ShowTracksFromText tracks(
        FishTrackText("0 1.5 hold", "0 10 hold", "0 5 hold", "0 15 hold"));
    ASSERT_TRUE(tracks.ok());
    // At (2, 1, -1), heading offset 30, pitch offset 20, clip at row 8.
    const FishState table[] = {{2, 1, -1, 30, 20, 0, 0, 0, 8, 100, 115, 1}};
    FishSchool school{table, {}, 0.0, 0.7f, SCHOOL_RESPAWNING};
    const float camera[6] = {-70, 5, -30, 1, -1, -12};
    const std::vector<uint8_t> rgba = Picture(window_.gl(), [&] {
        UpdateFishSchool(school, SCHOOL_RESET_EVENT, 40);
        DrawFishSchool(school, camera[0], camera[1], camera[2], camera[3], camera[4], camera[5]);
    });

    // The state the frame leaves: the school frame, texturing on, white.
    const Matrix schoolFrame =
        Chain({Translation(camera[3], camera[4], camera[5]), Rotation(camera[0], 0),
               Rotation(camera[1], 1), Rotation(camera[2], 2)});
    std::array<float, 16> modelView;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(modelView[i], schoolFrame[i], 1e-5) << i;
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    std::array<float, 4> colour;
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    EXPECT_EQ(colour, (std::array<float, 4>{1, 1, 1, 1}));

    // Heading 40, pitch 25: one step of 1.5 along (-cos 40, -sin 40), up by sin 25.
    const double heading = 40, pitch = 25;
    const double d2r = std::numbers::pi / 180.0;
    const FishState& fish = LiveFish(school)[0];
    ASSERT_NEAR(fish.x, 2 - 1.5 * std::cos(heading * d2r), 1e-9);
    ASSERT_NEAR(fish.y, 1 - 1.5 * std::sin(heading * d2r), 1e-9);
    ASSERT_NEAR(fish.z, -1 + 1.5 * std::sin(pitch * d2r), 1e-9);
    const double wiggle = std::sin(0.2 * 8) * 10;  // at the fish time of the reset: its clip row
    const Matrix fishFrame = Chain({schoolFrame, Translation(fish.x, fish.y, fish.z),
                                    Rotation(heading, 2), Rotation(pitch, 1), Rotation(15, 0),
                                    Rotation(90, 0), Rotation(wiggle, 1), Scaling(0.7)});

    const Mesh& mesh = MeshByNumber(10);
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    ScreenPoint headMean{0, 0}, tailMean{0, 0};
    int heads = 0, tails = 0;
    for (int v = 0; v < mesh.vertexCount; ++v) {
        const float* p = &mesh.positions[3 * v];
        const ScreenPoint s = Project(fishFrame, p[0], p[1], p[2]);
        left = std::min(left, s.x), right = std::max(right, s.x);
        bottom = std::min(bottom, s.y), top = std::max(top, s.y);
        ScreenPoint& mean = mesh.texcoords[2 * v] < 0.5f ? headMean : tailMean;
        (mesh.texcoords[2 * v] < 0.5f ? heads : tails) += 1;
        mean.x += s.x, mean.y += s.y;
    }
    ASSERT_GT(right - left, 40) << "the fish is large enough to judge";

    double inkLeft = 1e9, inkRight = -1e9, inkBottom = 1e9, inkTop = -1e9;
    ScreenPoint red{0, 0}, blue{0, 0};
    int reds = 0, blues = 0, stray = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            if (!p[0] && !p[1] && !p[2]) continue;
            const double cx = x + 0.5, cy = y + 0.5;
            inkLeft = std::min(inkLeft, cx), inkRight = std::max(inkRight, cx);
            inkBottom = std::min(inkBottom, cy), inkTop = std::max(inkTop, cy);
            stray += cx < left - 1 || cx > right + 1 || cy < bottom - 1 || cy > top + 1;
            if (p[0] > 128 && p[2] < 100) red.x += cx, red.y += cy, ++reds;
            if (p[2] > 128 && p[0] < 100) blue.x += cx, blue.y += cy, ++blues;
        }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_NEAR(inkLeft, left, 2);
    EXPECT_NEAR(inkRight, right, 2);
    EXPECT_NEAR(inkBottom, bottom, 2);
    EXPECT_NEAR(inkTop, top, 2);
    ASSERT_GT(reds, 50);
    ASSERT_GT(blues, 50);

    // Head to tail on screen, as drawn and as the mesh's halves project.
    const double drawnX = blue.x / blues - red.x / reds, drawnY = blue.y / blues - red.y / reds;
    const double meshX = tailMean.x / tails - headMean.x / heads;
    const double meshY = tailMean.y / tails - headMean.y / heads;
    const double cosine =
        (drawnX * meshX + drawnY * meshY) / (std::hypot(drawnX, drawnY) * std::hypot(meshX, meshY));
    EXPECT_GT(cosine, std::cos(15 * d2r));
    // The way it swims, on screen: from its place along its step.
    const ScreenPoint here = Project(schoolFrame, fish.x, fish.y, fish.z);
    const ScreenPoint ahead =
        Project(schoolFrame, fish.x - std::cos(heading * d2r), fish.y - std::sin(heading * d2r),
                fish.z + std::sin(pitch * d2r));
    EXPECT_LT(drawnX * (ahead.x - here.x) + drawnY * (ahead.y - here.y), 0) << "the head leads";
}

}  // namespace
