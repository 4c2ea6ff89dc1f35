/*
 * Tests DrawMesh in a 64 x 64 GL test window. It must point the vertex, normal and
 * texture-coordinate arrays at the mesh's own arrays as packed floats. It must leave every listed
 * enable flag and the texture binding as they were found and raise no GL error. It must also
 * rasterise exactly the vertices it is given. Before each test the fixture resets both matrices
 * and clears to opaque black with a white current colour, so white pixels (0xFFFFFFFF) can only
 * come from drawing, and untouched ones read 0x000000FF.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "assets/mesh.h"
#include "support/gl_test_window.h"

namespace {

// One triangle over the left half of a 64 x 64 view, seen straight on.
const float kTrianglePositions[] = {-1, -1, 0, 0, -1, 0, -1, 1, 0};
// Every normal points along +z, toward the viewer; there is one two-component texture coordinate
// per vertex.
const float kTriangleNormals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
const float kTriangleTexcoords[] = {0, 0, 1, 0, 0, 1};

class DrawMeshTest : public ::testing::Test {
protected:
    // An ASSERT here ends the test before any GL call when the window has no usable context.
    void SetUp() override {
        ASSERT_TRUE(gl_.ok());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
    }

    // Member initialisers run before SetUp, so the window and its context already exist when SetUp
    // checks them.
    GlTestWindow gl_{64, 64};
};

// Client array flags and server capabilities together; Capabilities reads them in this fixed order
// so two snapshots compare element by element.
const GLenum kCapabilities[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY,
                                GL_COLOR_ARRAY,  GL_TEXTURE_2D,   GL_LIGHTING,
                                GL_LIGHT1,       GL_BLEND,        GL_DEPTH_TEST,
                                GL_CULL_FACE,    GL_NORMALIZE};

std::vector<GLboolean> Capabilities() {
    std::vector<GLboolean> state;
    for (GLenum cap : kCapabilities) state.push_back(glIsEnabled(cap));
    return state;
}

void ExpectPointersAt(const Mesh& mesh) {
    void* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, mesh.positions);
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, mesh.normals);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, mesh.texcoords);
}

// A texture is bound beforehand so the test can show that DrawMesh neither binds nor unbinds one.
TEST_F(DrawMeshTest, PointsTheThreeArraysAtTheMeshAndChangesNoOtherState) {
    const Mesh& floor = MeshByNumber(34);
    glBindTexture(GL_TEXTURE_2D, 108);
    // With the arrays off, as on a fresh context, and on, as the aquarium leaves them.
    for (bool arraysOn : {false, true}) {
        SCOPED_TRACE(arraysOn);
        if (arraysOn) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        std::vector<GLboolean> before = Capabilities();
        DrawMesh(floor);
        EXPECT_EQ(Capabilities(), before);
        ExpectPointersAt(floor);
        // Stride starts at -1 so a query that wrote nothing would fail the check; 0 means tightly
        // packed.
        GLint stride = -1, size = 0, type = 0;
        for (auto [strideName, typeName] :
             {std::pair{GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_TYPE},
              {GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_TYPE},
              {GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_TYPE}}) {
            glGetIntegerv(strideName, &stride);
            glGetIntegerv(typeName, &type);
            EXPECT_EQ(stride, 0);
            EXPECT_EQ(type, GL_FLOAT);
        }
        // Only two sizes are checked because fixed-function GL has no size query for normals,
        // which always have three components.
        glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
        EXPECT_EQ(size, 3);
        glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
        EXPECT_EQ(size, 2);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 108);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(DrawMeshTest, DrawsTheVerticesItIsGivenAndNothingForAnEmptyMesh) {
    // The test enables the arrays itself, because the first test shows DrawMesh keeps the enable
    // flags as it finds them.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const Mesh triangle{kTrianglePositions, kTriangleNormals, kTriangleTexcoords, 3};
    DrawMesh(triangle);
    EXPECT_EQ(gl_.PixelAt(8, 8), 0xFFFFFFFFu);
    // Pixel (56, 56) lies in the right half of the view, which the triangle never reaches.
    EXPECT_EQ(gl_.PixelAt(56, 56), 0x000000FFu);

    // Same arrays, no vertices: nothing more is drawn, the pointers move to it.
    glClear(GL_COLOR_BUFFER_BIT);
    // Distinct arrays with a zero count show that the pointers are still redirected even though
    // nothing is drawn.
    const float other[9] = {};
    const Mesh empty{other, other, other, 0};
    DrawMesh(empty);
    std::vector<uint8_t> pixels = gl_.ReadBackBuffer();
    // Only the red byte of each pixel is checked: the clear leaves it 0 and anything drawn in
    // white would set it to 255.
    for (size_t i = 0; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 0) << "pixel " << i / 4;
    ExpectPointersAt(empty);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawMeshTest, DrawsALinkedMeshFromItsOwnArrays) {
    glEnableClientState(GL_VERTEX_ARRAY);
    // The back panel's front face, squeezed into the view: x -56 to 61.5
    // across, z 0 to 64.7 up.
    glMatrixMode(GL_PROJECTION);
    // Rotating -90 degrees about x turns mesh z into view y and mesh y into -depth. The panel's x
    // of -56 to 61.5 and z of 0 to 64.7 then fit inside the -60 to 65 by -5 to 70 box. Pixel (32,
    // 32) maps to about x 2.5, y 32.5, inside the panel; pixel (0, 0) maps to a corner of the box,
    // outside it.
    glOrtho(-60.0, 65.0, -5.0, 70.0, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(-90.0f, 1, 0, 0);
    DrawMesh(MeshByNumber(1));
    EXPECT_EQ(gl_.PixelAt(32, 32), 0xFFFFFFFFu);
    EXPECT_EQ(gl_.PixelAt(0, 0), 0x000000FFu);
}

}  // namespace
