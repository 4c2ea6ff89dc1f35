#include "assets/texture_loader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "assets/embedded_assets.h"
#include "platform/file_bytes.h"
#include "platform/image.h"

std::atomic<int32_t> TexturesLoaded{0};

const TextureFile kTextureFiles[kTextureFileCount] = {
    {kTextureLogoMark, "res/ovelmark.png", true},
    {kTextureTestCard, "res/testbeeld.png", true},
    {kTextureGrass, "res/Grass.jpg", false},
    {kTextureGlass, "res/glass_01.png", false},
    {kTextureRock, "res/rock_diff.jpg", false},
    {kTextureMossRock, "res/moss_rock_diff.jpg", false},
    {kTextureBetelLeaf, "res/betel-leaf.jpg", false},
    {kTextureGreyRock, "res/grey_rock.jpg", false},
    {kTextureWood, "res/fake_wood.jpg", false},
    {kTextureLeaf, "res/leaf_diff.jpg", false},
    {kTexturePebbles, "res/pebbles_diff.jpg", false},
    {kTextureTowersPanel, "res/183 underwater towers background[1].jpg", false},
    {kTexturePandanus, "res/pandanus_diff.jpg", false},
    {kTextureRedPandanus, "res/pandanus_red_diff.jpg", false},
    {kTextureStarfish, "res/zeester_diff.jpg", false},
    {kTextureTreasureChest, "res/Treasure_chest_diff.jpg", false},
    {kTextureAngelfish, "res/fish_02.jpg", false},
    {kTextureGoldfish, "res/goldfish.jpg", false},
    {kTextureNeonTetra, "res/fish_07.jpg", false},
    {kTextureClownfish, "res/fish_03.jpg", false},
    {kTextureBlueTang, "res/fish_04.jpg", false},
    {kTextureAquariumBackdrop, "res/quenvaleback.jpg", false},
    {kTextureLogo, "res/logo.png", false},
};

namespace {

// One texture's worth of work: where its picture comes from and how it is stored.
struct TextureJob {
    uint32_t number = 0;
    const char* path = nullptr;       // a file, or
    std::span<const uint8_t> memory;  // an encoded picture in memory
    bool flip = false;
    GLint wrap = GL_REPEAT;
};

// Decoded, stretched to the texture's square and flipped where asked.
bool PreparePixels(std::span<const uint8_t> encoded, bool flip, platform::Image* pixels,
                   std::string* error) {
    platform::Image decoded;
    if (!platform::DecodeImageAtLeast(encoded, kTextureSize, kTextureSize, &decoded, error)) {
        return false;
    }
    if (decoded.width == kTextureSize && decoded.height == kTextureSize) {
        *pixels = std::move(decoded);
    } else if (!platform::ScaleImage(decoded, kTextureSize, kTextureSize, pixels)) {
        *error = "cannot be scaled";
        return false;
    }
    if (flip) platform::FlipImageVertically(pixels);
    return true;
}

// False with "<picture>: <why>" in *problem.
bool PrepareJob(const TextureJob& job, platform::Image* pixels, std::string* problem) {
    std::string error;
    bool ok = false;
    if (!job.path) {
        ok = PreparePixels(job.memory, job.flip, pixels, &error);
    } else {
        std::vector<uint8_t> bytes;
        ok = platform::ReadFileBytes(job.path, &bytes, &error, platform::kMaxImageFileBytes) &&
             PreparePixels(bytes, job.flip, pixels, &error);
        // The reader's reasons already name the file.
        if (!ok && error.rfind(job.path, 0) != 0) error = std::string(job.path) + ": " + error;
    }
    if (!ok) *problem = job.path ? error : "the embedded picture: " + error;
    return ok;
}

// The pixels are freed once the GL holds its copy, before the mipmaps are made.
void UploadTexture(const AppContext* app, const TextureJob& job, platform::Image pixels) {
    glBindTexture(GL_TEXTURE_2D, job.number);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, pixels.width, pixels.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 pixels.pixels.data());
    pixels = {};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, job.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, job.wrap);
    // Built but never sampled: the minifying filter stays GL_LINEAR.
    if (app->generateMipmap) app->generateMipmap(GL_TEXTURE_2D);
}

void LoadJob(const AppContext* app, const TextureJob& job) {
    platform::Image pixels;
    std::string problem;
    if (PrepareJob(job, &pixels, &problem)) UploadTexture(app, job, std::move(pixels));
}

std::vector<std::string> loadProblems;

std::vector<TextureJob> AllJobs() {
    std::vector<TextureJob> jobs;
    for (const TextureFile& file : kTextureFiles) {
        jobs.push_back({file.number, file.path, {}, file.flip, GL_REPEAT});
    }
    EmbeddedAsset picture = EmbeddedPicture();
    std::span<const uint8_t> bytes;
    if (picture.data && picture.size > 0) {
        bytes = std::span<const uint8_t>(picture.data, static_cast<size_t>(picture.size));
    }
    jobs.push_back({kTextureEmbeddedPicture, nullptr, bytes, false, GL_CLAMP});
    return jobs;
}

// Decoding runs on helper threads while this thread uploads, in table
// order, whatever is ready; a job no helper has taken yet it decodes itself.
class TexturePipeline {
public:
    explicit TexturePipeline(std::vector<TextureJob> jobs)
        : jobs_(std::move(jobs)), slots_(jobs_.size()) {}

    // Loads every job; returns the problems, in job order.
    std::vector<std::string> Run(const AppContext* app) {
        std::vector<std::string> problems;
        unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < helpers; ++i) {
            try {
                threads.emplace_back(&TexturePipeline::DecodeAhead, this);
            } catch (const std::system_error&) {
                break;  // fewer helpers; this thread takes up the slack
            }
        }
        for (size_t i = 0; i < jobs_.size(); ++i) {
            platform::Image pixels;
            bool ok = false;
            std::string problem;
            if (Claim(i)) {
                ok = PrepareJob(jobs_[i], &pixels, &problem);
            } else {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return slots_[i].state == Slot::Ready; });
                ok = slots_[i].ok;
                pixels = std::move(slots_[i].pixels);
                problem = std::move(slots_[i].problem);
            }
            if (ok) UploadTexture(app, jobs_[i], std::move(pixels));
            if (!ok) problems.push_back(std::move(problem));
            pixels = {};
            std::lock_guard lock(mutex_);
            uploaded_ = i + 1;
            changed_.notify_all();
        }
        for (std::thread& thread : threads) thread.join();
        return problems;
    }

private:
    struct Slot {
        enum State { Waiting, Claimed, Ready };
        State state = Waiting;
        bool ok = false;
        platform::Image pixels;
        std::string problem;
    };
    // Decoded pictures waiting for upload hold 4 MiB each: keep a few.
    static constexpr size_t kMaxAhead = 4;

    bool Claim(size_t i) {
        std::lock_guard lock(mutex_);
        if (slots_[i].state != Slot::Waiting) return false;
        slots_[i].state = Slot::Claimed;
        return true;
    }

    void DecodeAhead() {
        for (size_t i = 0; i < jobs_.size(); ++i) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return i < uploaded_ + kMaxAhead; });
                if (slots_[i].state != Slot::Waiting) continue;
                slots_[i].state = Slot::Claimed;
            }
            platform::Image pixels;
            std::string problem;
            bool ok = PrepareJob(jobs_[i], &pixels, &problem);
            std::lock_guard lock(mutex_);
            slots_[i].ok = ok;
            slots_[i].pixels = std::move(pixels);
            slots_[i].problem = std::move(problem);
            slots_[i].state = Slot::Ready;
            changed_.notify_all();
        }
    }

    std::vector<TextureJob> jobs_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t uploaded_ = 0;
};

}  // namespace

void LoadTextureFile(AppContext* app, uint32_t number, const char* path, bool flip) {
    LoadJob(app, {number, path, {}, flip, GL_REPEAT});
}

void LoadTextureMemory(AppContext* app, uint32_t number, const uint8_t* data, int32_t size,
                       bool flip) {
    if (!data || size <= 0) return;
    LoadJob(app, {number, nullptr, {data, static_cast<size_t>(size)}, flip, GL_CLAMP});
}

const std::vector<std::string>& TextureLoadProblems() {
    return loadProblems;
}

std::vector<std::string> LoadAllTextures(AppContext* app) {
    TexturePipeline pipeline(AllJobs());
    return pipeline.Run(app);
}

uint32_t LoadTexturesThread(void* loaderContext) {
    platform::GlContextHandle context = loaderContext;
    // Without a current context no upload could land: go straight to the end.
    if (context && platform::MakeGlContextCurrent(theApp.deviceContext, context)) {
        loadProblems = LoadAllTextures(&theApp);
        // The main context sees the textures once they are complete here.
        glFinish();
    } else {
        loadProblems = {"the loader's shared GL context: cannot be used; no picture loads"};
    }
    TexturesLoaded.fetch_add(1);
    platform::MakeGlContextCurrent(nullptr, nullptr);
    platform::DeleteGlContext(context);
    return 0;
}
