// meshgen: makes the meshes M1 to M52 and writes them as one block in the
// layout of src/assets/mesh_layout.h.
//   meshgen <output file> [--report]
// Fails, writing nothing, when a mesh misses its vertex count or its extent,
// or has a bad triangle or normal.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/mesh_layout.h"
#include "catalogue.h"

namespace {

// How far a mesh's extent may lie from its plan: 10 % of the plan's size on
// that axis, but at least one unit.
bool ExtentClose(const Box& got, const Box& want) {
    // Laying out both boxes as min, max pairs lets one loop test all three axes.
    const double g[6] = {got.min.x, got.max.x, got.min.y, got.max.y, got.min.z, got.max.z};
    const double w[6] = {want.min.x, want.max.x, want.min.y, want.max.y, want.min.z, want.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        // For example, a plan spanning x from -20 to 20 allows 4 units, while one 5 units wide
        // allows 1 rather than 0.5.
        double slack = std::fmax(1.0, 0.1 * (w[2 * axis + 1] - w[2 * axis]));
        if (std::fabs(g[2 * axis] - w[2 * axis]) > slack) return false;
        if (std::fabs(g[2 * axis + 1] - w[2 * axis + 1]) > slack) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: meshgen <output file> [--report]\n");
        return 2;
    }
    // --report is recognised only as the second argument; any other extra argument is ignored.
    const bool report = argc > 2 && std::strcmp(argv[2], "--report") == 0;
    std::vector<float> block;
    block.reserve(kMeshBlockFloats);
    for (int number = 1; number <= kMeshCount; ++number) {
        const MeshPlan& plan = PlanFor(number);
        Draft draft = plan.build();
        FlatMesh mesh;
        // fitScale comes from the builder's last fit, and it is 1 on every axis if the builder
        // never fitted.
        if (report) {
            std::printf("M%-2d %-18s fitted by x %.2f, y %.2f, z %.2f\n", number, plan.what,
                        draft.fitScale.x, draft.fitScale.y, draft.fitScale.z);
        }
        const char* reason = "";
        int surface = 0;
        if (!Flatten(draft, &mesh, &reason, &surface)) {
            std::fprintf(stderr, "meshgen: M%d (%s), surface %d: %s\n", number, plan.what, surface,
                         reason);
            return 1;
        }
        // The vertex count must match the layout exactly, because the block has no per-mesh
        // headers and every mesh lies at a fixed place.
        if (mesh.VertexCount() != kMeshVertexCounts[number]) {
            std::fprintf(stderr, "meshgen: M%d (%s) has %d vertices, not %d\n", number, plan.what,
                         mesh.VertexCount(), kMeshVertexCounts[number]);
            return 1;
        }
        // Bounds counts only points that triangles use, the same points Flatten wrote.
        Box bounds = draft.Bounds();
        if (!ExtentClose(bounds, plan.extent)) {
            std::fprintf(stderr,
                         "meshgen: M%d (%s) spans x %.2f to %.2f, y %.2f to %.2f, z %.2f to %.2f\n",
                         number, plan.what, bounds.min.x, bounds.max.x, bounds.min.y, bounds.max.y,
                         bounds.min.z, bounds.max.z);
            return 1;
        }
        double volume = SignedVolume(draft);
        // Only closed kinds are checked, because an open shell or sheet encloses no volume, so its
        // sign means nothing.
        if ((plan.kind == MeshKind::Solid || plan.kind == MeshKind::Fish) && volume <= 0.0) {
            std::fprintf(stderr, "meshgen: M%d (%s) is wound inside out\n", number, plan.what);
            return 1;
        }
        if (report) {
            std::printf("M%-2d %-18s %5d vertices  x %7.2f %7.2f  y %7.2f %7.2f  z %7.2f %7.2f\n",
                        number, plan.what, mesh.VertexCount(), bounds.min.x, bounds.max.x,
                        bounds.min.y, bounds.max.y, bounds.min.z, bounds.max.z);
        }
        // Each mesh adds all its positions, then its normals, then its texcoords, and meshes
        // follow in number order.
        block.insert(block.end(), mesh.positions.begin(), mesh.positions.end());
        block.insert(block.end(), mesh.normals.begin(), mesh.normals.end());
        block.insert(block.end(), mesh.texcoords.begin(), mesh.texcoords.end());
    }
    // The total is checked before the file is opened, so a mismatch leaves no output behind.
    if (block.size() != kMeshBlockFloats) {
        std::fprintf(stderr, "meshgen: block of %zu floats, not %zu\n", block.size(),
                     kMeshBlockFloats);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    size_t written = std::fwrite(block.data(), sizeof(float), block.size(), out);
    // fclose is checked too, because buffered data may fail to write only when it is flushed; a
    // partial file is removed.
    if (std::fclose(out) != 0 || written != block.size()) {
        std::fprintf(stderr, "meshgen: could not write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
