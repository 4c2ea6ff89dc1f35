// interlude_painter: paints every picture of the show from code with fixed
// seeds, so the same build always writes the same files.
//
//   interlude_painter [--check] [repository root] [file name ...]
//
// Writes res/<picture> and assets/picture/lighthouse.png under the root
// (default: the current directory); with file names, only those. With
// --check it writes nothing there and fails when a committed picture is not
// byte for byte what the painter makes.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/image.h"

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

bool Wanted(const char* file, const std::vector<std::string>& names) {
    if (names.empty()) return true;
    const char* name = std::strrchr(file, '/') + 1;
    for (const std::string& wanted : names) {
        if (wanted == name || wanted == file) return true;
    }
    return false;
}

bool SameBytes(const std::string& a, const std::string& b) {
    std::vector<uint8_t> first, second;
    return platform::ReadFileBytes(a.c_str(), &first) &&
           platform::ReadFileBytes(b.c_str(), &second) && first == second;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    int first = check ? 2 : 1;
    std::string root = argc > first ? argv[first] : ".";
    std::vector<std::string> names(argv + std::min(argc, first + 1), argv + argc);
    std::string out = root;
    if (check) {
        // Paint into a scratch folder and compare with the committed files.
        char scratch[] = "/tmp/interlude-painter-XXXXXX";
        if (!mkdtemp(scratch)) return 1;
        out = scratch;
        std::filesystem::create_directories(out + "/res");
        std::filesystem::create_directories(out + "/assets/picture");
    }
    std::vector<const Job*> jobs;
    for (const Job& job : kJobs) {
        if (Wanted(job.file, names)) jobs.push_back(&job);
    }
    // Pictures are independent: paint them on every core.
    std::vector<int> results(jobs.size(), 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            std::string path = out + "/" + jobs[i]->file;
            bool painted = jobs[i]->paint(path);
            results[i] = !painted                                                ? 1
                         : check && !SameBytes(path, root + "/" + jobs[i]->file) ? 2
                                                                                 : 0;
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) thread.join();
    int failures = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const char* file = jobs[i]->file;
        if (results[i] == 1) std::fprintf(stderr, "painter: could not paint %s\n", file);
        if (results[i] == 2)
            std::fprintf(stderr, "painter: %s differs from what the painter makes\n", file);
        if (results[i] == 0) std::printf("%s %s\n", check ? "matches" : "painted", file);
        failures += results[i] != 0;
    }
    if (check) std::filesystem::remove_all(out);
    return failures == 0 ? 0 : 1;
}
