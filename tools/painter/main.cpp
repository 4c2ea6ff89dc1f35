// interlude_painter: paints every picture of the show from code with fixed
// seeds, so the same build always writes the same files.
//
//   interlude_painter [repository root] [file name ...]
//
// Writes res/<picture> and assets/picture/lighthouse.png under the root
// (default: the current directory); with file names, only those.
#include <cstdio>
#include <cstring>
#include <string>

#include "pictures.h"

namespace {

struct Job {
    const char* file;  // relative to the repository root
    bool (*paint)(const std::string& path);
};

const Job kJobs[] = {
    {"res/ovelmark.png", paint::PaintOverlayMark},
    {"res/testbeeld.png", paint::PaintTestCard},
    {"res/Grass.jpg", paint::PaintGrass},
    {"res/glass_01.png", paint::PaintGlass},
    {"res/rock_diff.jpg", paint::PaintRock},
    {"res/moss_rock_diff.jpg", paint::PaintMossRock},
    {"res/betel-leaf.jpg", paint::PaintBetelLeaf},
    {"res/grey_rock.jpg", paint::PaintGreyRock},
    {"res/fake_wood.jpg", paint::PaintWood},
    {"res/leaf_diff.jpg", paint::PaintLeaf},
    {"res/pebbles_diff.jpg", paint::PaintPebbles},
    {"res/183 underwater towers background[1].jpg", paint::PaintTowersPanel},
    {"res/pandanus_diff.jpg", paint::PaintPandanus},
    {"res/pandanus_red_diff.jpg", paint::PaintRedPandanus},
    {"res/zeester_diff.jpg", paint::PaintStarfish},
    {"res/Treasure_chest_diff.jpg", paint::PaintTreasureChest},
    {"res/fish_02.jpg", paint::PaintAngelfish},
    {"res/goldfish.jpg", paint::PaintGoldfish},
    {"res/fish_07.jpg", paint::PaintNeonTetra},
    {"res/fish_03.jpg", paint::PaintClownfish},
    {"res/fish_04.jpg", paint::PaintBlueTang},
    {"res/quenvaleback.jpg", paint::PaintAquariumBackdrop},
    {"res/logo.png", paint::PaintLogo},
    {"assets/picture/lighthouse.png", paint::PaintEmbeddedPicture},
};

bool Wanted(const char* file, int argc, char** argv) {
    if (argc <= 2) return true;
    const char* name = std::strrchr(file, '/') + 1;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0 || std::strcmp(argv[i], file) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = argc > 1 ? argv[1] : ".";
    int failures = 0;
    for (const Job& job : kJobs) {
        if (!Wanted(job.file, argc, argv)) continue;
        std::string path = root + "/" + job.file;
        if (job.paint(path)) {
            std::printf("painted %s\n", job.file);
        } else {
            std::fprintf(stderr, "painter: could not paint %s\n", job.file);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
