// The vertex counts of the meshes M1 to M52 and where each mesh's arrays lie
// in the generated mesh block. The block holds, for every mesh in number
// order, its positions (3 floats a vertex), then its normals (3 floats a
// vertex), then its texture coordinates (2 floats a vertex). The generator in
// tools/meshgen writes it in this layout; the mesh table reads it in place.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMeshCount = 52;

// Index 0 is unused so that M1 is at index 1.
constexpr int32_t kMeshVertexCounts[kMeshCount + 1] = {
    0,                                                  //
    36,   672,  912,   3024,  3024,  444,  8256, 1602,  // M1 to M8
    219,  1986, 210,   210,   210,   210,  210,  210,   // M9 to M16
    210,  210,  210,   210,   210,   210,  210,  210,   // M17 to M24
    900,  900,  3600,  900,   900,   900,  8736, 36,    // M25 to M32
    348,  1224, 10620, 10620, 10620, 2010, 2010, 3384,  // M33 to M40
    3384, 3384, 36,    219,   219,   348,  219,  348,   // M41 to M48
    219,  4680, 1620,  1986,                            // M49 to M52
};

constexpr size_t kFloatsPerVertex = 3 + 3 + 2;

// Offset in floats of mesh `number`'s positions within the block; number
// kMeshCount + 1 gives the size of the whole block.
constexpr size_t MeshBlockOffset(int number) {
    size_t floats = 0;
    for (int n = 1; n < number; ++n)
        floats += static_cast<size_t>(kMeshVertexCounts[n]) * kFloatsPerVertex;
    return floats;
}

constexpr size_t kMeshBlockFloats = MeshBlockOffset(kMeshCount + 1);
