// The aquarium: a fixed backdrop picture behind everything and, in front of
// it, the lit and textured set of 46 meshes seen through the camera that the
// tracks drive. Main thread only; nothing is kept from one frame to the next.
#pragma once

#include <cstdint>
#include <span>

// Draws the backdrop (texture 119, unlit, in the current colour) and then the
// set under GL_LIGHT1 at `brightness`, translated by the offsets, scaled by
// 0.5 and rotated about X, Y and Z (degrees). Leaves behind: lighting,
// texturing and blending off; GL_LIGHT1 on with this frame's values; face
// culling off for good; the vertex, normal and texture-coordinate arrays on;
// texture 113 bound; the colour (b, b, b, 1); the model-view matrix at the
// set's transform.
void DrawAquarium(float brightness, float rotationX, float rotationY, float rotationZ,
                  float offsetX, float offsetY, float offsetZ);

// GL_LIGHT1 at `brightness`: ambient 0.8 b, diffuse b, shining from (0, 1, 10)
// in eye space when the model-view matrix is the identity. Enables it.
void SetAquariumLight(float brightness);

// Multiplies the model-view matrix by the set's camera: translation by the
// offsets, scale 0.5, then rotations about X, Y and Z (degrees).
void ApplyAquariumCamera(float rotationX, float rotationY, float rotationZ, float offsetX,
                         float offsetY, float offsetZ);

// The 46 set meshes under the current transform and light: the two glass
// panes first, blended over what lies behind them, then the rest with each
// texture bound once. Ends with the colour (b, b, b, 1) and blending off.
void DrawAquariumSet(double brightness);

// One texture and the set meshes that wear it, in drawing order.
struct AquariumSetRun {
    uint32_t texture;
    std::span<const int> meshes;
};
constexpr int kAquariumSetRunCount = 14;
// The set's drawing order: the glass panes first, then the opaque meshes
// grouped by texture.
extern const AquariumSetRun kAquariumSetRuns[kAquariumSetRunCount];
