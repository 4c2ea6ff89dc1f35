#include "assets/texture_loader.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "assets/embedded_assets.h"
#include "platform/system/file_bytes.h"
#include "support/gl_test_window.h"
#include "support/temporary_folder.h"
#include "support/test_pictures.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kAllNumbers[] = {1,   2,   100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
                                    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121};

// A GL window, a folder to run in, and the loader thread run to its end on
// a context shared with the window's.
class TextureLoaderTest : public ::testing::Test {
protected:
    // No window is a failure, not a skip: a run that cannot draw (such as
    // one under ThreadSanitizer without a display) must not pass untested.
    void SetUp() override {
        ASSERT_TRUE(window_.ok()) << "no GL window (DISPLAY unset?)";
        ASSERT_TRUE(folder_.ok());
        fs::create_directory(folder_ / "res");
        before_ = fs::current_path();
        fs::current_path(folder_.path());
    }

    void TearDown() override {
        SetTextureWorkerCount(0);
        if (!before_.empty()) fs::current_path(before_);
    }

    static void UseDriverMipmaps(bool mipmaps) {
        theApp.generateMipmap =
            mipmaps
                ? reinterpret_cast<GenerateMipmapFn>(platform::GlProcAddress("glGenerateMipmap"))
                : nullptr;
    }

    // The loader thread with `workers` decoding (0: one per core).
    void RunLoader(bool mipmaps, unsigned workers = 0) {
        theApp.window = window_.window();
        UseDriverMipmaps(mipmaps);
        SetTextureWorkerCount(workers);
        TexturesLoaded = 0;
        platform::GlContextHandle shared =
            platform::CreateSharedGlContext(window_.window(), window_.context());
        ASSERT_NE(shared, nullptr);
        std::thread(LoadTexturesThread, shared).join();
    }

    // res/ as links to the show's pictures.
    void LinkShowPictures() {
        for (const TextureFile& file : kTextureFiles) {
            fs::create_symlink(fs::path(INTERLUDE_SOURCE_DIR) / file.path, file.path);
        }
    }

    void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteTestFile("res/" + name, bytes));
    }

    GlTestWindow window_{64, 64};
    fs::path before_;
    TemporaryFolder folder_{"interlude-loader"};
};

int Level(uint32_t number, int level, GLenum what) {
    glBindTexture(GL_TEXTURE_2D, number);
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
}

int Parameter(uint32_t number, GLenum what) {
    glBindTexture(GL_TEXTURE_2D, number);
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

// Level 0 as stored: BGRA bytes, row t = 0 first.
std::vector<uint8_t> Texels(uint32_t number) {
    std::vector<uint8_t> texels(size_t{kTextureSize} * kTextureSize * 4);
    glBindTexture(GL_TEXTURE_2D, number);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

::testing::AssertionResult TexelNear(const std::vector<uint8_t>& texels, int s, int t,
                                     std::array<int, 4> bgra, int tolerance) {
    const uint8_t* p = &texels[(size_t(t) * kTextureSize + s) * 4];
    for (int i = 0; i < 4; ++i) {
        if (std::abs(p[i] - bgra[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "texel " << s << ", " << t << " is BGRA " << int(p[0]) << " " << int(p[1])
                   << " " << int(p[2]) << " " << int(p[3]) << ", expected " << bgra[0] << " "
                   << bgra[1] << " " << bgra[2] << " " << bgra[3];
        }
    }
    return ::testing::AssertionSuccess();
}

// Every level a texture has, as stored: BGRA bytes, row t = 0 first.
std::vector<std::vector<uint8_t>> AllLevels(uint32_t number) {
    std::vector<std::vector<uint8_t>> levels;
    glBindTexture(GL_TEXTURE_2D, number);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int level = 0;; ++level) {
        const int width = Level(number, level, GL_TEXTURE_WIDTH);
        const int height = Level(number, level, GL_TEXTURE_HEIGHT);
        if (width <= 0 || height <= 0) break;
        levels.emplace_back(size_t(width) * size_t(height) * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, levels.back().data());
    }
    return levels;
}

// A texture's levels by their sizes and a hash of their bytes: 24 textures
// read back whole would take some 130 MB.
std::vector<std::pair<size_t, uint64_t>> LevelDigests(uint32_t number) {
    std::vector<std::pair<size_t, uint64_t>> digests;
    for (const std::vector<uint8_t>& level : AllLevels(number)) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (uint8_t byte : level) hash = (hash ^ byte) * 1099511628211ull;
        digests.emplace_back(level.size(), hash);
    }
    return digests;
}

void DeleteShowTextures() {
    for (uint32_t number : kAllNumbers) glDeleteTextures(1, &number);
}

bool OnLlvmpipe() {
    return std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))).find("llvmpipe") !=
           std::string::npos;
}

TEST_F(TextureLoaderTest, ParallelLoadFillsEveryTextureAsOneThreadWithTheDriversMipmaps) {
    if (!OnLlvmpipe()) GTEST_SKIP() << "the workers' mipmaps round as llvmpipe's do";
    LinkShowPictures();
    // The reference: each picture decoded and uploaded in table order on one
    // thread, its levels then made by the driver's glGenerateMipmap.
    UseDriverMipmaps(false);
    for (const TextureFile& file : kTextureFiles) {
        LoadTextureFile(&theApp, file.number, file.path, file.flip);
    }
    EmbeddedAsset embedded = EmbeddedPicture();
    LoadTextureMemory(&theApp, kTextureEmbeddedPicture, embedded.data, embedded.size, false);
    UseDriverMipmaps(true);
    std::map<uint32_t, std::vector<std::pair<size_t, uint64_t>>> oneThread;
    for (uint32_t number : kAllNumbers) {
        glBindTexture(GL_TEXTURE_2D, number);
        theApp.generateMipmap(GL_TEXTURE_2D);
        oneThread[number] = LevelDigests(number);
    }
    DeleteShowTextures();

    // More workers than cores, so that pictures arrive out of table order.
    RunLoader(true, 6);
    EXPECT_EQ(TexturesLoaded.load(), 1);
    EXPECT_TRUE(TextureLoadProblems().empty());
    for (uint32_t number : kAllNumbers) {
        SCOPED_TRACE("texture " + std::to_string(number));
        EXPECT_EQ(LevelDigests(number), oneThread[number]);
        EXPECT_EQ(oneThread[number].size(), 11u);  // 1024 down to 1 x 1
        EXPECT_EQ(Level(number, 0, GL_TEXTURE_WIDTH), kTextureSize);
        EXPECT_EQ(Level(number, 0, GL_TEXTURE_HEIGHT), kTextureSize);
        // Four components, as the count 4 or as GL_RGBA, whichever the driver reports.
        int format = Level(number, 0, GL_TEXTURE_INTERNAL_FORMAT);
        EXPECT_TRUE(format == 4 || format == GL_RGBA) << format;
        EXPECT_EQ(Parameter(number, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(Parameter(number, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        GLint wrap = number == kTextureEmbeddedPicture ? GL_CLAMP : GL_REPEAT;
        EXPECT_EQ(Parameter(number, GL_TEXTURE_WRAP_S), wrap);
        EXPECT_EQ(Parameter(number, GL_TEXTURE_WRAP_T), wrap);
    }
    // The embedded picture keeps its cut-out: a clear corner is four zeros,
    // the tower in the fish band is opaque.
    std::vector<uint8_t> picture = Texels(kTextureEmbeddedPicture);
    EXPECT_TRUE(TexelNear(picture, 0, 0, {0, 0, 0, 0}, 0));
    EXPECT_EQ(picture[(size_t(512) * kTextureSize + 589) * 4 + 3], 255);
}

Rgba TopRedBottomBlue(int, int y, int height) {
    return y < height / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
}

TEST_F(TextureLoaderTest, ScalesFlipsAndPremultipliesWhatItLoads) {
    // Numbers 1 and 2 are stored upside down, the others as they are; small
    // and large pictures alike become 1024 x 1024.
    Put("ovelmark.png",
        MakeRgbaPng(300, 200, [](int x, int y) { return TopRedBottomBlue(x, y, 200); }));
    Put("Grass.jpg",
        MakeRgbJpeg(300, 200, [](int x, int y) { return TopRedBottomBlue(x, y, 200); }));
    Put("rock_diff.jpg",
        MakeRgbJpeg(4000, 3000, [](int x, int y) { return TopRedBottomBlue(x, y, 3000); }));
    // White at half alpha on the left, fully transparent red on the right.
    Put("testbeeld.png", MakeRgbaPng(64, 64, [](int x, int) {
            return x < 32 ? Rgba{255, 255, 255, 128} : Rgba{255, 0, 0, 0};
        }));
    // Damaged pictures leave their numbers empty and the loader goes on.
    std::vector<uint8_t> png = MakeRgbaPng(64, 64, [](int x, int y) {
        return Rgba{uint8_t(x * 4), uint8_t(y * 4), 7, 255};
    });
    Put("glass_01.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    Put("logo.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    RunLoader(false);
    EXPECT_EQ(TexturesLoaded.load(), 1);

    const std::array<int, 4> red = {0, 0, 255, 255}, blue = {255, 0, 0, 255};
    struct {
        uint32_t number;
        std::array<int, 4> top;  // row t = 0
        std::array<int, 4> bottom;
        int tolerance;
    } cases[] = {{1, blue, red, 0}, {100, red, blue, 6}, {102, red, blue, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE("texture " + std::to_string(c.number));
        ASSERT_EQ(Level(c.number, 0, GL_TEXTURE_WIDTH), kTextureSize);
        ASSERT_EQ(Level(c.number, 0, GL_TEXTURE_HEIGHT), kTextureSize);
        std::vector<uint8_t> texels = Texels(c.number);
        EXPECT_TRUE(TexelNear(texels, 500, 10, c.top, c.tolerance));
        EXPECT_TRUE(TexelNear(texels, 500, 1013, c.bottom, c.tolerance));
    }
    std::vector<uint8_t> card = Texels(2);
    EXPECT_TRUE(TexelNear(card, 100, 100, {128, 128, 128, 128}, 0));
    EXPECT_TRUE(TexelNear(card, 900, 100, {0, 0, 0, 0}, 0));

    for (uint32_t empty : {101u, 120u, 103u, 119u}) {
        EXPECT_EQ(Level(empty, 0, GL_TEXTURE_WIDTH), 0) << "texture " << empty;
    }
}

TEST_F(TextureLoaderTest, ADamagedPictureAmongGoodOnesIsReportedAndOnlyItsTextureStaysEmpty) {
    LinkShowPictures();
    std::vector<uint8_t> jpeg = MakeRgbJpeg(640, 480, [](int x, int y) {
        return Rgba{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
    });
    fs::remove("res/fish_03.jpg");
    Put("fish_03.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    // Decoding starts before the loader thread, as the show starts it.
    SetTextureWorkerCount(4);
    StartPreparingTextures();
    RunLoader(true, 4);
    EXPECT_EQ(TexturesLoaded.load(), 1);
    ASSERT_EQ(TextureLoadProblems().size(), 1u);
    EXPECT_EQ(TextureLoadProblems()[0].rfind("res/fish_03.jpg: damaged JPEG: ", 0), 0u)
        << TextureLoadProblems()[0];
    for (uint32_t number : kAllNumbers) {
        int expected = number == kTextureClownfish ? 0 : kTextureSize;
        EXPECT_EQ(Level(number, 0, GL_TEXTURE_WIDTH), expected) << "texture " << number;
    }
}

// The levels the workers make are the driver's own (llvmpipe's rounding),
// for a photograph, a cut-out with alpha and noise.
TEST_F(TextureLoaderTest, MipmapsAreTheLevelsTheDriverMakes) {
    if (!OnLlvmpipe()) GTEST_SKIP() << "the rounding is llvmpipe's";
    std::vector<uint8_t> photo;
    ASSERT_TRUE(platform::ReadFileBytes(INTERLUDE_SOURCE_DIR "/res/grey_rock.jpg", &photo));
    EmbeddedAsset cutOut = EmbeddedPicture();
    std::mt19937 random(5);
    std::vector<uint8_t> noise = MakeRgbaPng(1024, 1024, [&](int, int) {
        return Rgba{uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())};
    });
    const std::span<const uint8_t> pictures[] = {photo, {cutOut.data, size_t(cutOut.size)}, noise};
    UseDriverMipmaps(true);
    for (const auto& picture : pictures) {
        LoadTextureMemory(&theApp, 300, picture.data(), int32_t(picture.size()), false);
        std::vector<std::vector<uint8_t>> ours = AllLevels(300);
        ASSERT_EQ(ours.size(), 11u);
        glBindTexture(GL_TEXTURE_2D, 301);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     ours[0].data());
        theApp.generateMipmap(GL_TEXTURE_2D);
        std::vector<std::vector<uint8_t>> drivers = AllLevels(301);
        ASSERT_EQ(drivers.size(), ours.size());
        for (size_t level = 1; level < ours.size(); ++level) {
            EXPECT_TRUE(ours[level] == drivers[level]) << "level " << level;
        }
    }
}

TEST_F(TextureLoaderTest, WithEveryFileMissingOnlyTheEmbeddedPictureLoads) {
    RunLoader(false);
    EXPECT_EQ(TexturesLoaded.load(), 1);
    for (uint32_t number : kAllNumbers) {
        int expected = number == kTextureEmbeddedPicture ? kTextureSize : 0;
        EXPECT_EQ(Level(number, 0, GL_TEXTURE_WIDTH), expected) << "texture " << number;
    }
    // Without the mipmap entry point there is level 0 only.
    EXPECT_EQ(Level(kTextureEmbeddedPicture, 1, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(Parameter(kTextureEmbeddedPicture, GL_TEXTURE_WRAP_S), GL_CLAMP);
}

TEST_F(TextureLoaderTest, WithoutAContextTheCounterIsStillRaised) {
    theApp.window = window_.window();
    TexturesLoaded = 0;
    std::thread(LoadTexturesThread, nullptr).join();
    EXPECT_EQ(TexturesLoaded.load(), 1);
    EXPECT_EQ(Level(kTextureEmbeddedPicture, 0, GL_TEXTURE_WIDTH), 0);
}

TEST_F(TextureLoaderTest, DirectLoadsFromMemoryClampAndFromFilesRepeat) {
    std::vector<uint8_t> png = MakeRgbaPng(8, 8, [](int, int) { return Rgba{0, 255, 0, 255}; });
    LoadTextureMemory(&theApp, 300, png.data(), static_cast<int32_t>(png.size()), false);
    Put("green.png", png);
    LoadTextureFile(&theApp, 301, "res/green.png", false);
    LoadTextureMemory(&theApp, 302, png.data(), 10, false);  // cut short
    EXPECT_EQ(Parameter(300, GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(Parameter(301, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_TRUE(TexelNear(Texels(300), 3, 3, {0, 255, 0, 255}, 0));
    EXPECT_TRUE(TexelNear(Texels(301), 1000, 1000, {0, 255, 0, 255}, 0));
    EXPECT_EQ(Level(302, 0, GL_TEXTURE_WIDTH), 0);
}

}  // namespace
