// The aquarium on a real context: the state it leaves for the fish and the
// clock, what one frame binds and draws, the light on a face at known angles,
// and the backdrop's framing at both screen shapes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "assets/texture_numbers.h"
#include "render/aquarium.h"
#include "scene_gl_support.h"
#include "support/gl_call_log.h"
#include "support/gl_matrix.h"
#include "support/show_gl.h"

namespace {

struct Camera {
    float rotationX, rotationY, rotationZ, x, y, z;
};

// The frame director clears first; the scroller of the frame before leaves
// the colour white.
void DrawAquariumFrame(float brightness, const Camera& c) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    DrawAquarium(brightness, c.rotationX, c.rotationY, c.rotationZ, c.x, c.y, c.z);
}

// Where a set point lands in eye space: translate x scale x rotate X, Y, Z.
Matrix SetTransform(const Camera& c) {
    return Chain({Translation(c.x, c.y, c.z), Scaling(0.5), Rotation(c.rotationX, 0),
                  Rotation(c.rotationY, 1), Rotation(c.rotationZ, 2)});
}

std::array<double, 3> Apply(const Matrix& m, std::array<double, 3> v, double w) {
    std::array<double, 3> out{};
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * w;
    return out;
}

// The camera that stands at set point `eye`, turned about X and then Z.
Camera CameraAt(float rotationX, float rotationZ, std::array<double, 3> eye) {
    const Camera turned{rotationX, 0, rotationZ, 0, 0, 0};
    const std::array<double, 3> p = Apply(SetTransform(turned), eye, 1);
    return {rotationX, 0, rotationZ, float(-p[0]), float(-p[1]), float(-p[2])};
}

class AquariumTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(show_.ok()) << show_.error(); }
    ShowGlWindow show_{960, 540};
};

std::array<float, 4> LightValue(GLenum name) {
    std::array<float, 4> v{};
    glGetLightfv(GL_LIGHT1, name, v.data());
    return v;
}

std::array<float, 4> Floats(GLenum name) {
    std::array<float, 4> v{};
    glGetFloatv(name, v.data());
    return v;
}

TEST_F(AquariumTest, LeavesTheStateThatTheFishAndTheClockRelyOn) {
    const Camera camera{-80, 10, -25, 1, -6, -32};
    ASSERT_TRUE(glIsEnabled(GL_CULL_FACE)) << "start-up turns culling on";
    for (float b : {0.0f, 0.1f, 1.0f, 104.0f}) {
        SCOPED_TRACE(b);
        DrawAquariumFrame(b, camera);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        struct {
            GLenum capability;
            const char* name;
            bool on;
        } const kCapabilities[] = {
            {GL_LIGHTING, "lighting", false},
            {GL_TEXTURE_2D, "texturing", false},
            {GL_BLEND, "blending", false},
            {GL_CULL_FACE, "culling", false},
            {GL_LIGHT1, "light 1", true},
            {GL_LIGHT0, "light 0", false},
            {GL_NORMALIZE, "normalize", false},
            {GL_COLOR_MATERIAL, "colour material", false},
            {GL_VERTEX_ARRAY, "vertex array", true},
            {GL_NORMAL_ARRAY, "normal array", true},
            {GL_TEXTURE_COORD_ARRAY, "texture coordinate array", true},
            {GL_DEPTH_TEST, "depth test", true},
        };
        for (const auto& c : kCapabilities)
            EXPECT_EQ(bool(glIsEnabled(c.capability)), c.on) << c.name;

        const float ambient = static_cast<float>(0.8 * double(b));
        EXPECT_EQ(LightValue(GL_AMBIENT), (std::array<float, 4>{ambient, ambient, ambient, 1}));
        EXPECT_EQ(LightValue(GL_DIFFUSE), (std::array<float, 4>{b, b, b, 1}));
        // Given under the identity, so it stays in eye space.
        EXPECT_EQ(LightValue(GL_POSITION), (std::array<float, 4>{0, 1, 10, 0}));
        EXPECT_EQ(Floats(GL_CURRENT_COLOR), (std::array<float, 4>{b, b, b, 1}));

        GLint texture = 0, matrixMode = 0, depth = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        EXPECT_EQ(texture, GLint(kTextureTreasureChest));
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        EXPECT_EQ(matrixMode, GL_MODELVIEW);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);

        const Mesh& chest = MeshByNumber(6);
        void* pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer, chest.positions);
        glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer, chest.normals);
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer, chest.texcoords);

        // The fixed-function defaults stay as they are.
        GLfloat material[4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, material);
        EXPECT_FLOAT_EQ(material[0], 0.8f);
        EXPECT_EQ(Floats(GL_LIGHT_MODEL_AMBIENT), (std::array<float, 4>{0.2f, 0.2f, 0.2f, 1}));
        GLint blendSource = 0, blendDestination = 0;
        glGetIntegerv(GL_BLEND_SRC, &blendSource);
        glGetIntegerv(GL_BLEND_DST, &blendDestination);
        EXPECT_EQ(blendSource, GL_SRC_ALPHA);
        EXPECT_EQ(blendDestination, GL_ONE_MINUS_SRC_ALPHA);

        // The model-view matrix is left at the set's transform.
        std::array<double, 16> modelview;
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
        const Matrix expected = SetTransform(camera);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(modelview[i], expected[i], 1e-5) << i;
    }
}

std::string Describe(const GlCall& call) {
    switch (call.kind) {
        case GlCall::Bind:
            return "bind " + std::to_string(call.texture);
        case GlCall::Begin:
            return call.mode == GL_QUADS ? "quad" : "begin " + std::to_string(call.mode);
        case GlCall::Draw:
            for (int n = 1; n <= kMeshCount; ++n) {
                if (call.vertices == MeshByNumber(n).positions) return "M" + std::to_string(n);
            }
            return "draw of no mesh";
        case GlCall::Clear:
        case GlCall::Text:
            break;
    }
    return "";
}

TEST_F(AquariumTest, DrawsOneBackdropQuadThenTheSetBindingEachTextureOnce) {
    struct Run {
        uint32_t texture;
        std::vector<int> meshes;
    };
    const std::vector<Run> kRuns = {
        {kTextureGlass, {32, 43}},
        {kTextureGrass,
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
        {kTextureRock, {44, 45, 46, 48, 49, 33}},
        {kTextureMossRock, {47, 9}},
        {kTextureBetelLeaf, {31}},
        {kTextureLeaf, {35, 36, 37, 38, 39}},
        {kTextureGreyRock, {50}},
        {kTextureWood, {2, 3}},
        {kTexturePebbles, {34}},
        {kTextureTowersPanel, {1}},
        {kTexturePandanus, {40, 42}},
        {kTextureRedPandanus, {41}},
        {kTextureStarfish, {51}},
        {kTextureTreasureChest, {6}},
    };
    std::vector<std::string> expected = {"bind " + std::to_string(kTextureAquariumBackdrop),
                                         "quad"};
    for (const Run& run : kRuns) {
        expected.push_back("bind " + std::to_string(run.texture));
        for (int m : run.meshes) expected.push_back("M" + std::to_string(m));
    }

    const float b = 0.3f;
    OpenGlCallLog();
    DrawAquariumFrame(b, {-80, 0, 0, 0, -6, -32});
    const std::vector<GlCall> calls = CloseGlCallLog();

    std::vector<std::string> seen;
    int binds = 0, quads = 0, draws = 0, vertices = 0;
    for (const GlCall& call : calls) {
        if (call.kind == GlCall::Clear) continue;  // the depth buffer, between backdrop and set
        seen.push_back(Describe(call));
        binds += call.kind == GlCall::Bind;
        quads += call.kind == GlCall::Begin;
        if (call.kind != GlCall::Draw) continue;
        ++draws;
        vertices += call.count;
        SCOPED_TRACE(seen.back());
        EXPECT_EQ(call.mode, GLenum(GL_TRIANGLES));
        EXPECT_TRUE(call.lighting);
        EXPECT_TRUE(call.texturing);
        const bool glass = seen.back() == "M32" || seen.back() == "M43";
        EXPECT_EQ(call.blend, glass);
        // Each product formed in double precision, then rounded.
        const std::array<float, 4> colour =
            glass ? std::array<float, 4>{float(4.0 * b), float(8.0 * b), float(double(b)), 0.5f}
                  : std::array<float, 4>{b, b, b, 1.0f};
        EXPECT_EQ(call.colour, colour);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(quads, 1);
    EXPECT_EQ(draws, 46);
    EXPECT_EQ(binds, 15);
    EXPECT_EQ(vertices, 77607);
}

// The back panel (M1) wears white and everything else black, so that a
// pixel of the panel shows its lit colour alone.
void PaintOnlyTheBackPanel() {
    for (GLuint t = kTextureGrass; t <= kTextureTreasureChest; ++t) FillTexture(t, {0, 0, 0, 255});
    FillTexture(kTextureGlass, {0, 0, 0, 0});
    FillTexture(kTextureTowersPanel, {255, 255, 255, 255});
}

// The panel's front face, the one turned toward the set's front (-y).
struct Face {
    std::array<double, 3> normal;
    double y;
};
Face BackPanelFront() {
    const Mesh& panel = MeshByNumber(1);
    Face face{{0, -1, 0}, 1e9};
    for (int v = 0; v < panel.vertexCount; ++v) {
        if (panel.normals[3 * v + 1] < -0.99f) {
            face.normal = {panel.normals[3 * v], panel.normals[3 * v + 1],
                           panel.normals[3 * v + 2]};
            face.y = std::min(face.y, double(panel.positions[3 * v + 1]));
        }
    }
    return face;
}

TEST_F(AquariumTest, LightsAFaceByItsAngleToTheLight) {
    PaintOnlyTheBackPanel();
    const Face face = BackPanelFront();
    ASSERT_LT(face.y, 1e9) << "the back panel has no face toward the front";

    struct View {
        const char* name;
        Camera camera;
        std::array<double, 3> point;  // on the face, seen from the camera
    };
    const View kViews[] = {
        // Inside the tank, above the plants, looking across at the panel
        // turned 70 degrees away from the light.
        {"at 70 degrees", CameraAt(-90, 70, {-6.4, 19, 58}), {50, face.y, 58}},
        // Looking straight at it, nearly along the light.
        {"head on", CameraAt(-90, 0, {0, -10, 58}), {0, face.y, 58}},
        // The set lying with its z axis toward the viewer and the panel above
        // the eye: the camera sees the face's underside, turned from the light.
        {"turned away", {0, 0, 0, 0, -15, -45}, {0, face.y, 45}},
    };
    const double lightLength = std::sqrt(101.0);
    for (const View& view : kViews) {
        const Matrix transform = SetTransform(view.camera);
        // The matrix halves the turned unit normal; OpenGL, which does not
        // renormalise, lights with twice it: the 1.6 below.
        const std::array<double, 3> half = Apply(transform, face.normal, 0);
        const double cosine = 2.0 * (half[1] * 1.0 + half[2] * 10.0) / lightLength;
        for (float b : {0.0f, 1.0f, 104.0f}) {
            SCOPED_TRACE(std::string(view.name) + ", brightness " + std::to_string(b));
            DrawAquariumFrame(b, view.camera);
            const Frame frame = Frame::Read(show_.gl().width(), show_.gl().height());
            const double lit = 0.04 + 0.16 * b + 1.6 * b * std::max(0.0, cosine);
            const int level = int(std::lround(255.0 * std::min(1.0, lit)));
            const std::array<double, 3> p = Apply(transform, view.point, 1);
            const Pixel at = ProjectToPixel(p[0], p[1], p[2]);
            for (int dx : {-2, 0, 2}) {
                for (int dy : {-2, 0, 2})
                    EXPECT_TRUE(Near(frame.At(at.x + dx, at.y + dy), {level, level, level}, 2))
                        << frame.At(at.x + dx, at.y + dy) << " at " << at.x + dx << "," << at.y + dy
                        << ", expected " << level << " (cos " << cosine << ")";
            }
        }
    }
}

// Unlit and in the colour the frame began with, whatever the brightness.
TEST(AquariumFraming, TheBackdropFillsThe16By9PictureUprightAtBothScreenShapes) {
    const Colour top{250, 60, 20}, bottom{20, 70, 240};
    for (auto [width, height] : {std::pair{960, 540}, std::pair{1024, 768}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ShowGlWindow show(width, height);
        ASSERT_TRUE(show.ok());
        // Its first rows are the picture's top.
        FillTexture(kTextureAquariumBackdrop, 4, 8, [&](int, int row) {
            const Colour& c = row < 4 ? top : bottom;
            return std::array<uint8_t, 4>{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
        });
        const Viewport v = CurrentViewport();
        for (float b : {0.0f, 1.0f, 104.0f}) {
            // The set far behind the camera: only the backdrop is seen.
            DrawAquariumFrame(b, {0, 0, 0, 0, 0, 500});
            const Frame frame = Frame::Read(width, height);
            const int middle = v.y + v.height / 2;
            int wrong = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const Colour seen = frame.At(x, y);
                    if (y < v.y || y >= v.y + v.height) {
                        wrong += !(seen == Colour{0, 0, 0});  // the bars stay as cleared
                    } else if (std::abs(y - middle) <= 1) {
                        wrong += !(seen == top || seen == bottom);
                    } else {
                        wrong += !(seen == (y > middle ? top : bottom));
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << "brightness " << b;
        }
    }
}

}  // namespace
