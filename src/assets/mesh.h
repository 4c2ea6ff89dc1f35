// The static triangle meshes of the aquarium set and the fish, numbered M1 to
// M52, and the one way to draw them.
#pragma once

#include <cstdint>

#include "assets/mesh_layout.h"

// A non-indexed triangle list: every three consecutive vertices form one
// triangle. The arrays are tightly packed and hold vertexCount entries each;
// normals have unit length. The texture is the caller's choice.
struct Mesh {
    const float* positions;  // x, y, z per vertex
    const float* normals;    // x, y, z per vertex
    const float* texcoords;  // s, t per vertex
    int32_t vertexCount;
};

// Mesh `number` (1 to 52), read in place from the block linked into the
// executable. Any other number gives an empty mesh (no vertices).
const Mesh& MeshByNumber(int number);

// Points the vertex, normal and texture-coordinate arrays at the mesh and
// draws it as one triangle list. Binds no texture, enables no array and
// changes no other state: the caller enables the three client arrays and
// sets texture, light and transform.
void DrawMesh(const Mesh& mesh);
