#include "assets/texture_loader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "assets/embedded_assets.h"
#include "platform/image/image.h"
#include "platform/system/file_bytes.h"

static_assert(kTextureInternalFormat == GL_RGBA);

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

// A picture ready for its texture: level 0, stretched to the square and
// flipped where asked, and the mipmap levels below it down to 1 x 1.
struct PreparedPicture {
    platform::Image level0;
    std::vector<platform::Image> levels;
};

// What a worker keeps from one picture to the next. Fresh memory costs a
// page fault every 4 KiB, which in a virtual machine can outweigh the
// decoding itself.
struct DecodeScratch {
    std::vector<uint8_t> file;
    platform::Image decoded;
};

bool PreparePixels(std::span<const uint8_t> encoded, bool flip, DecodeScratch* scratch,
                   PreparedPicture* picture, std::string* error) {
    platform::Image& decoded = scratch->decoded;
    if (!platform::DecodeImageAtLeast(encoded, kTextureSize, kTextureSize, &decoded, error)) {
        return false;
    }
    if (decoded.width == kTextureSize && decoded.height == kTextureSize) {
        std::swap(decoded, picture->level0);
    } else if (!platform::ScaleImage(decoded, kTextureSize, kTextureSize, &picture->level0)) {
        *error = "cannot be scaled";
        return false;
    }
    if (flip) platform::FlipImageVertically(&picture->level0);
    // Made here rather than by the driver: see UploadTexture.
    size_t count = 0;
    for (int side = kTextureSize; side > 1; side /= 2) ++count;
    picture->levels.resize(count);
    const platform::Image* above = &picture->level0;
    for (platform::Image& level : picture->levels) {
        if (!platform::MipmapLevelBelow(*above, &level)) {
            *error = "out of memory for its mipmaps";
            return false;
        }
        above = &level;
    }
    return true;
}

// False with "<picture>: <why>" in *problem.
bool PrepareJob(const TextureJob& job, DecodeScratch* scratch, PreparedPicture* picture,
                std::string* problem) {
    std::string error;
    bool ok = false;
    if (!job.path) {
        ok = PreparePixels(job.memory, job.flip, scratch, picture, &error);
    } else {
        ok = platform::ReadFileBytes(job.path, &scratch->file, &error,
                                     platform::kMaxImageFileBytes) &&
             PreparePixels(scratch->file, job.flip, scratch, picture, &error);
        // The reader's reasons already name the file.
        if (!ok && error.rfind(job.path, 0) != 0) error = std::string(job.path) + ": " + error;
    }
    if (!ok) *problem = job.path ? error : "the embedded picture: " + error;
    return ok;
}

void UploadLevel(int level, const platform::Image& pixels) {
    glTexImage2D(GL_TEXTURE_2D, level, kTextureInternalFormat, pixels.width, pixels.height, 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, pixels.pixels.data());
}

// The mipmaps are built where the driver has glGenerateMipmap, but by the
// workers: on llvmpipe the driver's take longer than the worker's and an
// upload of the levels together, and come out the same. They are never
// sampled (the minifying filter stays GL_LINEAR). The levels go first: the
// driver then sets aside room for all of them at once, instead of moving
// level 0 when the next arrives.
void UploadTexture(const AppContext* app, const TextureJob& job, const PreparedPicture& picture) {
    glBindTexture(GL_TEXTURE_2D, job.number);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (app->generateMipmap) {
        for (size_t i = 0; i < picture.levels.size(); ++i) {
            UploadLevel(static_cast<int>(i + 1), picture.levels[i]);
        }
    }
    UploadLevel(0, picture.level0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, job.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, job.wrap);
}

void LoadJob(const AppContext* app, const TextureJob& job) {
    DecodeScratch scratch;
    PreparedPicture picture;
    std::string problem;
    if (PrepareJob(job, &scratch, &picture, &problem)) UploadTexture(app, job, picture);
}

std::vector<std::string> loadProblems;
std::atomic<unsigned> workerCount{0};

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

// The workers, taking the jobs in table order, and the pictures they have
// made, waiting for the thread that uploads them.
class PictureWorkers {
public:
    struct Ready {
        size_t job = 0;
        bool ok = false;
        std::string problem;
        PreparedPicture picture;
    };

    explicit PictureWorkers(std::vector<TextureJob> jobs) : jobs_(std::move(jobs)) {}

    // Starts workers until there are `count`, or one for each picture (fewer
    // if the system refuses threads; with none, TakeReady decodes itself).
    void Staff(unsigned count) {
        std::lock_guard lock(mutex_);
        while (threads_.size() < std::min<size_t>(count, jobs_.size())) {
            try {
                threads_.emplace_back(&PictureWorkers::Work, this);
            } catch (const std::system_error&) {
                break;
            }
        }
        maxHeld_ = threads_.size() + kPicturesWaiting;
        changed_.notify_all();
    }

    ~PictureWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    const std::vector<TextureJob>& jobs() const { return jobs_; }

    // The next picture made, as soon as there is one; false once every job
    // has been handed out.
    bool TakeReady(Ready* ready) {
        std::unique_lock lock(mutex_);
        if (handedOut_ == jobs_.size()) return false;
        if (threads_.empty()) {
            ready->job = nextJob_++;
            lock.unlock();
            ready->problem.clear();
            ready->ok =
                PrepareJob(jobs_[ready->job], &ownScratch_, &ready->picture, &ready->problem);
            lock.lock();
        } else {
            changed_.wait(lock, [&] { return !ready_.empty(); });
            *ready = std::move(ready_.front());
            ready_.pop_front();
            --held_;
        }
        ++handedOut_;
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    // A picture's memory once it is uploaded: the next picture reuses it;
    // after the last has been taken up it is freed.
    void GiveBack(PreparedPicture picture) {
        std::lock_guard lock(mutex_);
        if (nextJob_ < jobs_.size()) spare_.push_back(std::move(picture));
    }

private:
    // Pictures being made or waiting, not yet taken up for upload, are at
    // most the workers' count and this many more; each holds 5.3 MiB (level
    // 0 and its mipmaps). With the one being uploaded and the one given back,
    // no more pictures' memory exists than workers + 4.
    static constexpr size_t kPicturesWaiting = 2;

    void Work() {
        DecodeScratch scratch;
        for (;;) {
            Ready made;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stopping_ || nextJob_ == jobs_.size() || held_ < maxHeld_;
                });
                if (stopping_ || nextJob_ == jobs_.size()) return;
                made.job = nextJob_++;
                ++held_;
                if (!spare_.empty()) {
                    made.picture = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            made.ok = PrepareJob(jobs_[made.job], &scratch, &made.picture, &made.problem);
            {
                std::lock_guard lock(mutex_);
                ready_.push_back(std::move(made));
            }
            changed_.notify_all();
        }
    }

    const std::vector<TextureJob> jobs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
    size_t maxHeld_ = 0;
    size_t nextJob_ = 0;    // the first job no one has started
    size_t held_ = 0;       // started by a worker and not yet handed out
    size_t handedOut_ = 0;  // taken by the uploading thread
    std::deque<Ready> ready_;
    std::vector<PreparedPicture> spare_;
    bool stopping_ = false;
    DecodeScratch ownScratch_;  // without workers
};

// As many as the machine has cores, unless told otherwise.
unsigned WorkerCount() {
    const unsigned count = workerCount.load();
    return count > 0 ? count : std::max(1u, std::thread::hardware_concurrency());
}

// Workers set going by StartPreparingTextures, until a load takes them over.
std::atomic<PictureWorkers*> startedWorkers{nullptr};

// Uploads every picture as it is ready; returns the problems in table order.
std::vector<std::string> UploadAll(const AppContext* app, PictureWorkers& workers) {
    std::vector<std::string> problemOf(workers.jobs().size());
    PictureWorkers::Ready ready;
    while (workers.TakeReady(&ready)) {
        if (ready.ok) {
            UploadTexture(app, workers.jobs()[ready.job], ready.picture);
        } else {
            problemOf[ready.job] = std::move(ready.problem);
        }
        workers.GiveBack(std::move(ready.picture));
        ready.picture = {};
    }
    std::vector<std::string> problems;
    for (std::string& problem : problemOf) {
        if (!problem.empty()) problems.push_back(std::move(problem));
    }
    return problems;
}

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

void SetTextureWorkerCount(unsigned count) {
    workerCount = count;
}

void StartPreparingTextures() {
    auto* workers = new PictureWorkers(AllJobs());
    // One core is left to the thread that opens the window and loads the
    // GL driver meanwhile.
    workers->Staff(std::max(1u, WorkerCount() - 1));
    // Left running if no load follows: the process ends with them.
    delete startedWorkers.exchange(workers);
}

std::vector<std::string> LoadAllTextures(AppContext* app) {
    std::unique_ptr<PictureWorkers> workers(startedWorkers.exchange(nullptr));
    if (!workers) workers = std::make_unique<PictureWorkers>(AllJobs());
    workers->Staff(WorkerCount());
    return UploadAll(app, *workers);
}

uint32_t LoadTexturesThread(void* loaderContext) {
    platform::GlContextHandle context = loaderContext;
    // Without a current context no upload could land: go straight to the end.
    if (context && platform::MakeGlContextCurrent(theApp.window, context)) {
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
