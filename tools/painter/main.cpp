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

#include "assets/texture_loader.h"
#include "platform/image/image.h"
#include "platform/system/file_bytes.h"

#include "pictures.h"

namespace {

struct Job {
    std::string file;  // relative to the repository root
    bool (*paint)(const std::string& path);
};

// The routine that paints each texture's picture; where the picture goes is
// the loader's table.
struct Painter {
    uint32_t texture;
    bool (*paint)(const std::string& path);
};
const Painter kPainters[] = {
    {kTextureLogoMark, paint::PaintOverlayMark},
    {kTextureTestCard, paint::PaintTestCard},
    {kTextureGrass, paint::PaintGrass},
    {kTextureGlass, paint::PaintGlass},
    {kTextureRock, paint::PaintRock},
    {kTextureMossRock, paint::PaintMossRock},
    {kTextureBetelLeaf, paint::PaintBetelLeaf},
    {kTextureGreyRock, paint::PaintGreyRock},
    {kTextureWood, paint::PaintWood},
    {kTextureLeaf, paint::PaintLeaf},
    {kTexturePebbles, paint::PaintPebbles},
    {kTextureTowersPanel, paint::PaintTowersPanel},
    {kTexturePandanus, paint::PaintPandanus},
    {kTextureRedPandanus, paint::PaintRedPandanus},
    {kTextureStarfish, paint::PaintStarfish},
    {kTextureTreasureChest, paint::PaintTreasureChest},
    {kTextureAngelfish, paint::PaintAngelfish},
    {kTextureGoldfish, paint::PaintGoldfish},
    {kTextureNeonTetra, paint::PaintNeonTetra},
    {kTextureClownfish, paint::PaintClownfish},
    {kTextureBlueTang, paint::PaintBlueTang},
    {kTextureAquariumBackdrop, paint::PaintAquariumBackdrop},
    {kTextureLogo, paint::PaintLogo},
};

// Every picture file the loader reads, then the embedded picture's source.
std::vector<Job> AllJobs() {
    std::vector<Job> jobs;
    for (const TextureFile& picture : kTextureFiles) {
        for (const Painter& painter : kPainters) {
            if (painter.texture == picture.number) jobs.push_back({picture.path, painter.paint});
        }
    }
    jobs.push_back({"assets/picture/lighthouse.png", paint::PaintEmbeddedPicture});
    return jobs;
}

bool Wanted(const std::string& file, const std::vector<std::string>& names) {
    if (names.empty()) return true;
    const std::string name = file.substr(file.rfind('/') + 1);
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
    const std::vector<Job> allJobs = AllJobs();
    if (allJobs.size() != kTextureFileCount + 1) {
        std::fprintf(stderr, "painter: a picture of the loader's table has no painter\n");
        return 1;
    }
    std::vector<const Job*> jobs;
    for (const Job& job : allJobs) {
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
        const char* file = jobs[i]->file.c_str();
        if (results[i] == 1) std::fprintf(stderr, "painter: could not paint %s\n", file);
        if (results[i] == 2)
            std::fprintf(stderr, "painter: %s differs from what the painter makes\n", file);
        if (results[i] == 0) std::printf("%s %s\n", check ? "matches" : "painted", file);
        failures += results[i] != 0;
    }
    if (check) std::filesystem::remove_all(out);
    return failures == 0 ? 0 : 1;
}
