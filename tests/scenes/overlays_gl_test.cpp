// The three overlays on a real context: the state they leave, how their
// pictures fill and sit in the view, the logo's turn and size, the text's
// shadow, the fade, and the announcement's voice requests.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/texture_numbers.h"
#include "director/director.h"
#include "platform/audio/audio.h"
#include "render/outline_text.h"
#include "render/overlays.h"
#include "scene_gl_support.h"
#include "support/show_gl.h"
#include "timeline/show_sound.h"

namespace {

using Texel = std::array<uint8_t, 4>;

Texel Opaque(const Colour& c) {
    return {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
}

// A picture whose upper half is `top` and lower half `bottom`.
std::function<Texel(int, int)> UpperAndLower(Colour top, Colour bottom, int height) {
    return [=](int, int y) { return Opaque(y < height / 2 ? top : bottom); };
}

Colour Mix(const Colour& over, const Colour& under, double alpha) {
    auto channel = [&](int a, int b) { return int(std::lround(alpha * a + (1 - alpha) * b)); };
    return {channel(over.r, under.r), channel(over.g, under.g), channel(over.b, under.b)};
}

const Colour kVeil{135, 82, 255};  // (0.53, 0.32, 1)

// Eye-space width of the announcement line in font A.
double AnnouncementWidth() {
    double width = 0;
    for (const char* c = ANNOUNCEMENT_TEXT; *c; ++c)
        width += outlineFontA.metrics[static_cast<unsigned char>(*c)].cellIncrementX;
    return width;
}

constexpr float kTextOffScreen = 1000.0f;

TEST(AnnouncementText, Is175BytesOfWordGroupsSetApartByTheirRunsOfSpaces) {
    ASSERT_EQ(std::strlen(ANNOUNCEMENT_TEXT), 175u);
    const std::vector<std::pair<std::string, int>> kGroups = {
        {"Attention humans", 6}, {"this is the", 6}, {"midcompo break", 7}, {"go into the", 7},
        {"tunnel", 7},           {"and pee", 5},     {"then come back", 5}, {"with a beer", 6},
        {"You have", 8},         {"07:00", 8},       {"minutes", 0}};
    std::vector<std::pair<std::string, int>> groups;
    const std::string text = ANNOUNCEMENT_TEXT;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("  ", at);
        if (end == std::string::npos) end = text.size();
        size_t next = text.find_first_not_of(' ', end);
        if (next == std::string::npos) next = text.size();
        groups.push_back({text.substr(at, end - at), int(next - end)});
        at = next;
    }
    EXPECT_EQ(groups, kGroups);
}

class OverlayTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(show_.ok()) << show_.error();
        ASSERT_TRUE(glIsEnabled(GL_CULL_FACE)) << "start-up turns culling on";
    }
    Frame Read() const { return Frame::Read(show_.gl().width(), show_.gl().height()); }

    ShowGlWindow show_{960, 540};
};

// As the frame director calls them: after a clear of both buffers.
void Clear(const Colour& colour = {0, 0, 0}) {
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
}

std::array<float, 4> Floats(GLenum name) {
    std::array<float, 4> v{};
    glGetFloatv(name, v.data());
    return v;
}

TEST_F(OverlayTest, EachLeavesTheStateOfItsTable) {
    FillTexture(kTextureTestCard, {90, 90, 90, 255});
    FillTexture(kTextureLogoMark, {200, 40, 40, 255});
    FillTexture(kTextureLogo, {40, 200, 40, 255});
    struct {
        const char* name;
        std::function<void()> draw;
        bool texturing;
        bool depthHoldsText;
    } const kOverlays[] = {
        {"announcement", [] { DrawAnnouncement(1, 1, 1, 0.3f, 2, -2); }, false, true},
        {"test card", [] { DrawTestCard(); }, false, false},
        {"logo fade", [] { DrawLogoFade(0.5f); }, true, false},
    };
    for (const auto& overlay : kOverlays) {
        SCOPED_TRACE(overlay.name);
        Clear();
        glColor4f(0.2f, 0.4f, 0.6f, 0.5f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(3, 4, 5);  // whatever the frame before left
        overlay.draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_2D)), overlay.texturing);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(Floats(GL_CURRENT_COLOR), (std::array<float, 4>{1, 1, 1, 1}));
        std::array<float, 16> modelview;
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
        EXPECT_EQ(modelview,
                  (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);

        const Frame frame = Read();
        int written = 0, writtenAboveText = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const bool w = frame.DepthAt(x, y) < 1.0f;
                written += w;
                writtenAboveText += w && y > frame.height() / 4;
            }
        }
        // The line runs along the bottom edge: only there may depth remain.
        EXPECT_EQ(written > 0, overlay.depthHoldsText);
        EXPECT_EQ(writtenAboveText, 0);
    }
}

// Counts viewport pixels that are not `want(y)`, and bar pixels that are not black.
int WrongPixels(const Frame& frame, const std::function<bool(const Colour&, int y)>& right) {
    const Viewport v = CurrentViewport();
    int wrong = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const bool inside = y >= v.y && y < v.y + v.height;
            const Colour seen = frame.At(x, y);
            wrong += inside ? !right(seen, y - v.y) : !(seen == Colour{0, 0, 0});
        }
    }
    return wrong;
}

TEST(OverlayFraming, TheTestCardAndTheVeilFillTheViewAtBothScreenShapes) {
    const Colour top{230, 200, 30}, bottom{30, 60, 220};
    for (auto [width, height] : {std::pair{960, 540}, std::pair{1024, 768}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ShowGlWindow show(width, height);
        ASSERT_TRUE(show.ok());
        // Through the loader, stored as the show stores the test card.
        LoadPictureAs(kTextureTestCard, 64, 64, UpperAndLower(top, bottom, 64));
        FillTexture(kTextureLogoMark, {0, 0, 0, 0});
        FillTexture(kTextureLogo, {0, 0, 0, 0});
        const int pictureHeight = CurrentViewport().height;

        Clear();
        DrawTestCard();
        // Upright: the picture's upper half fills the view's upper half.
        EXPECT_EQ(WrongPixels(Frame::Read(width, height),
                              [&](const Colour& c, int y) {
                                  if (std::abs(y - pictureHeight / 2) < pictureHeight / 10)
                                      return !(c == Colour{0, 0, 0});
                                  return Near(c, y > pictureHeight / 2 ? top : bottom, 1);
                              }),
                  0);

        Clear();
        DrawLogoFade(1.0f);
        EXPECT_EQ(WrongPixels(Frame::Read(width, height),
                              [&](const Colour& c, int) { return Near(c, kVeil, 1); }),
                  0);
    }
}

// Where an eye-space point of the announcement's logo plane lands.
Pixel OnLogoPlane(double x, double y) {
    return ProjectToPixel(x, y, -1.3);
}

TEST_F(OverlayTest, TheAnnouncementsLogoTurnsAndGrowsOverAnOpaqueTestCard) {
    const Colour card{100, 100, 100}, left{220, 30, 30}, right{30, 220, 30};
    FillTexture(kTextureTestCard, Opaque(card));
    FillTexture(kTextureLogoMark, 2, 1, [&](int x, int) { return Opaque(x == 0 ? left : right); });

    struct {
        float spin;
        const char* name;
        std::array<double, 2> leftHalf, rightHalf;  // unit offsets from the logo's centre
    } const kTurns[] = {
        {0, "unturned", {-0.5, 0}, {0.5, 0}},
        {9, "spin 9: a quarter turn anticlockwise", {0, -0.5}, {0, 0.5}},
        {-9, "spin -9: a quarter turn clockwise", {0, 0.5}, {0, -0.5}},
    };
    const float scale = 0.2f;
    const double centreX = -0.1 * scale;  // moved left as it grows
    for (const auto& turn : kTurns) {
        SCOPED_TRACE(turn.name);
        Clear();
        DrawAnnouncement(1, 1, 1, scale, turn.spin, kTextOffScreen);
        const Frame frame = Read();
        const Pixel l = OnLogoPlane(centreX + scale * turn.leftHalf[0], scale * turn.leftHalf[1]);
        const Pixel r = OnLogoPlane(centreX + scale * turn.rightHalf[0], scale * turn.rightHalf[1]);
        EXPECT_EQ(frame.At(l.x, l.y), left);
        EXPECT_EQ(frame.At(r.x, r.y), right);
        // Just outside the logo's reach the card shows.
        const Pixel outside = OnLogoPlane(centreX + 1.2 * scale, 1.2 * scale);
        EXPECT_EQ(frame.At(outside.x, outside.y), card);
    }

    // Scale 0 leaves nothing of the logo; level 0 shows the card black, not
    // transparent.
    for (float level : {1.0f, 0.0f}) {
        Clear({10, 120, 200});
        DrawAnnouncement(level, 1, 1, 0, 3, kTextOffScreen);
        const Colour want = level == 1 ? card : Colour{0, 0, 0};
        EXPECT_EQ(WrongPixels(Read(), [&](const Colour& c, int) { return c == want; }), 0)
            << "background level " << level;
    }
}

struct InkBox {
    int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
    void Add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
};

TEST_F(OverlayTest, TheShadowLiesAFiftiethOfAUnitRightAndBelowTheText) {
    const Colour card{128, 128, 128};
    FillTexture(kTextureTestCard, Opaque(card));
    // The end of the line, "minutes", a little left of the view's right edge.
    const float textX = static_cast<float>(2.0 - AnnouncementWidth());
    Clear();
    DrawAnnouncement(1, 1, 1, 0, 0, textX);
    const Frame frame = Read();
    InkBox white, black;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const Colour c = frame.At(x, y);
            if (c == Colour{255, 255, 255}) white.Add(x, y);
            if (c == Colour{0, 0, 0}) black.Add(x, y);
        }
    }
    ASSERT_GE(white.right, 0) << "no text on screen";
    ASSERT_GE(black.right, 0) << "no shadow on screen";
    const double shift = 0.05 * PixelsPerUnitAt(8.0);
    EXPECT_NEAR(black.right - white.right, shift, 1.0);
    EXPECT_NEAR(white.bottom - black.bottom, shift, 1.0);
    // The line ends where it was put: the pen stops at x = 2, just behind the
    // last letter's ink.
    const platform::GlyphMetrics& s = outlineFontA.metrics[static_cast<unsigned char>('s')];
    const Pixel end =
        ProjectToPixel(2.0 - s.cellIncrementX + s.originX + s.blackBoxWidth, -3.2, -8.0);
    EXPECT_NEAR(white.right, end.x, 2.0);
    // Near the bottom edge, readable: its letters are a fair size.
    EXPECT_LT(white.top, frame.height() / 5);
    EXPECT_GT(white.top - white.bottom, frame.height() / 30);
}

TEST_F(OverlayTest, TheLogoFadeVeilsTheSceneAndLaysTheLogoOverIt) {
    const Colour scene{40, 160, 80}, top{250, 200, 20}, bottom{200, 30, 120};
    LoadPictureAs(kTextureLogo, 64, 64, UpperAndLower(top, bottom, 64));
    const Viewport v = CurrentViewport();
    const double rise = 0.05, depth = -1.85;
    for (float fade : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(fade);
        Clear(scene);
        DrawLogoFade(fade);
        const Frame frame = Read();
        const Colour veiled = Mix(kVeil, scene, fade);
        EXPECT_TRUE(Near(frame.At(2, 2), veiled, 2)) << frame.At(2, 2) << " " << veiled;
        EXPECT_TRUE(Near(frame.At(v.width - 3, v.height - 3), veiled, 2));
        // Upright, centred a little above the middle.
        const Pixel upper = ProjectToPixel(0, rise + 0.5, depth);
        const Pixel lower = ProjectToPixel(0, rise - 0.5, depth);
        EXPECT_TRUE(Near(frame.At(upper.x, upper.y), Mix(top, veiled, fade), 2))
            << frame.At(upper.x, upper.y);
        EXPECT_TRUE(Near(frame.At(lower.x, lower.y), Mix(bottom, veiled, fade), 2))
            << frame.At(lower.x, lower.y);
        // The full height of the view, about 73 % of its width.
        if (fade == 1.0f) {
            EXPECT_TRUE(Near(frame.At(v.width / 2, v.height - 1), top, 2));
            EXPECT_TRUE(Near(frame.At(v.width / 2, 0), bottom, 2));
            int logoColumns = 0;
            for (int x = 0; x < v.width; ++x)
                logoColumns += !Near(frame.At(x, v.height / 2 + 40), kVeil, 2);
            EXPECT_NEAR(logoColumns / double(v.width), 0.73, 0.01);
        }
    }
}

// The announcement's voice cues through the show's streams, on the offline
// mixer: one 10 ms block of sound is mixed after each frame.
class AnnouncementVoices : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        OpenLines();
    }
    void TearDown() override { CloseLines(); }

    // A fresh mixer with the three announcement lines, none playing.
    void OpenLines() {
        ASSERT_TRUE(platform::OpenOfflineMixer());
        ASSERT_TRUE(platform::StartAudioOutput());
        for (platform::StreamHandle* line : {&voiceAttention, &voiceTunnel, &voiceSevenMinutes}) {
            for (const ShowSound& sound : kShowSounds) {
                if (sound.handle != line) continue;
                const std::string path = std::string(INTERLUDE_SOURCE_DIR) + "/" + sound.path;
                *line = platform::CreateStreamFromFile(path.c_str());
                ASSERT_NE(*line, 0u) << path;
            }
        }
    }
    void CloseLines() {
        platform::CloseAudioOutput();
        voiceAttention = voiceTunnel = voiceSevenMinutes = 0;
    }

    static constexpr int kBlock = 441;
    std::vector<int16_t> out_ = std::vector<int16_t>(2 * kBlock);

    // The announcement's frame as the director runs it.
    void ShowFrame(float eventValue) {
        const SceneRule& announcement = SceneRuleOf(ShowScene::Announcement);
        const float values[6] = {1, 1, 1, 0.3f, 0, kTextOffScreen};
        UpdateScene(announcement, eventValue, 0.0);
        DrawScene(announcement, eventValue, values);
        platform::MixOffline(out_.data(), kBlock);
    }
    static double Seconds(platform::StreamHandle line) {
        return platform::StreamBytesToSeconds(line, platform::StreamBytePosition(line));
    }
};

TEST_F(AnnouncementVoices, ExactlyOneTwoAndThreeAskForTheirLinesAndNothingElseDoes) {
    struct {
        float value;
        platform::StreamHandle* starts;  // null: none
    } const kCues[] = {
        {1.0f, &voiceAttention},
        {2.0f, &voiceTunnel},
        {3.0f, &voiceSevenMinutes},
        {1.5f, nullptr},
        {0.0f, nullptr},
        {4.0f, nullptr},
        {std::nextafter(1.0f, 2.0f), nullptr},
        {std::nextafter(3.0f, 0.0f), nullptr},
        {-1.0f, nullptr},
    };
    for (const auto& cue : kCues) {
        SCOPED_TRACE(cue.value);
        CloseLines();
        OpenLines();
        for (int i = 0; i < 5; ++i) ShowFrame(cue.value);
        for (platform::StreamHandle* line : {&voiceAttention, &voiceTunnel, &voiceSevenMinutes})
            EXPECT_EQ(Seconds(*line) > 0, line == cue.starts);
    }
}

TEST_F(AnnouncementVoices, AValueHeldForManyFramesStartsTheLineOnceAndNeverRestartsIt) {
    const int frames = 150;  // 1.5 s, shorter than the line
    double before = 0;
    for (int i = 1; i <= frames; ++i) {
        ShowFrame(1.0f);
        const double heard = Seconds(voiceAttention);
        ASSERT_GT(heard, before) << "frame " << i;
        before = heard;
    }
    // It has played for as long as frames have passed, from its start.
    EXPECT_NEAR(before, frames * kBlock / double(platform::kOutputRate), 0.002);
    EXPECT_EQ(Seconds(voiceTunnel), 0);
    EXPECT_EQ(Seconds(voiceSevenMinutes), 0);
}

}  // namespace
