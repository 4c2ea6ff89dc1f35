#include "assets/mesh.h"

#include <GL/gl.h>

// The generated mesh block, linked in with .incbin and 16-byte aligned, so
// its floats are read where they lie. Its bound lets the table below be
// filled in by the linker rather than at start-up.
extern "C" const float interlude_meshes_data[kMeshBlockFloats];

namespace {

constexpr Mesh MeshAt(int number) {
    const float* positions = interlude_meshes_data + MeshBlockOffset(number);
    const size_t count = static_cast<size_t>(kMeshVertexCounts[number]);
    return {positions, positions + 3 * count, positions + 6 * count, kMeshVertexCounts[number]};
}

constexpr Mesh kNoMesh = {nullptr, nullptr, nullptr, 0};

// Index 0 is unused so that M1 is at index 1.
constinit const Mesh kMeshes[kMeshCount + 1] = {
    kNoMesh,    MeshAt(1),  MeshAt(2),  MeshAt(3),  MeshAt(4),  MeshAt(5),  MeshAt(6),  MeshAt(7),
    MeshAt(8),  MeshAt(9),  MeshAt(10), MeshAt(11), MeshAt(12), MeshAt(13), MeshAt(14), MeshAt(15),
    MeshAt(16), MeshAt(17), MeshAt(18), MeshAt(19), MeshAt(20), MeshAt(21), MeshAt(22), MeshAt(23),
    MeshAt(24), MeshAt(25), MeshAt(26), MeshAt(27), MeshAt(28), MeshAt(29), MeshAt(30), MeshAt(31),
    MeshAt(32), MeshAt(33), MeshAt(34), MeshAt(35), MeshAt(36), MeshAt(37), MeshAt(38), MeshAt(39),
    MeshAt(40), MeshAt(41), MeshAt(42), MeshAt(43), MeshAt(44), MeshAt(45), MeshAt(46), MeshAt(47),
    MeshAt(48), MeshAt(49), MeshAt(50), MeshAt(51), MeshAt(52),
};
static_assert(sizeof(kMeshes) / sizeof(kMeshes[0]) == kMeshCount + 1);

}  // namespace

const Mesh& MeshByNumber(int number) {
    if (number < 1 || number > kMeshCount) return kNoMesh;
    return kMeshes[number];
}

void DrawMesh(const Mesh& mesh) {
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions);
    glNormalPointer(GL_FLOAT, 0, mesh.normals);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texcoords);
    glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
}
