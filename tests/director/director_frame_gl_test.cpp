// One frame of the director on a real context, from tracks holding one value
// each: which scene a control value draws, what a frame that draws no scene
// leaves on screen, how the event value reaches the aquarium, that event
// 107 ends the show before anything is drawn, and that every rule of the
// show's rules is what its frame does.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "assets/texture_numbers.h"
#include "director/director.h"
#include "director/show_rules.h"
#include "platform/audio/audio.h"
#include "render/fish_school.h"
#include "render/overlays.h"
#include "show_tracks_text.h"
#include "support/gl_call_log.h"
#include "support/show_gl.h"
#include "support/sound_fixtures.h"
#include "timeline/show_sound.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// The scroller's place: on the picture, or far off it.
constexpr float kScrollerOnPicture = -20.0f;
constexpr float kScrollerOffPicture = 1000.0f;

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Tracks that hold one value from row 0: the scene, the event, a camera
// that looks into the aquarium (also the announcement's six values) and
// the scroller's place.
std::string HeldValues(double scene, double event, float scroller = kScrollerOffPicture) {
    std::string text = "interlude-tracks 1\nbase sync\n";
    auto track = [&](const char* name, double value) {
        text += std::string("track ") + name + "\n    0 " + Number(value) + " hold\n";
    };
    track("control1", scene);
    track("control2", event);
    const double camera[6] = {-80, 0, 0, 0, -20, -48};
    const char* names[6] = {"track1", "track2", "track3", "track4", "track5", "track6"};
    for (int i = 0; i < 6; ++i) track(names[i], camera[i]);
    track("fish.z", scroller);
    return text;
}

int presented = 0;
void CountPresented() {
    ++presented;
}

struct Colour {
    int r, g, b;
};

// A colour no scene draws, left in the buffer before a frame.
constexpr Colour kMarker{0, 255, 0};

class DirectorFrame : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.ok()) << window_.error();
        theApp.presentFrame = CountPresented;
        Reset();
        // Every picture a plain grey, so that the white clock shows on the
        // test card too.
        const uint8_t grey[4] = {96, 96, 96, 255};
        std::vector<uint32_t> numbers = {kTextureEmbeddedPicture};
        for (const TextureFile& file : kTextureFiles) numbers.push_back(file.number);
        for (uint32_t number : numbers) {
            glBindTexture(GL_TEXTURE_2D, number);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
    }
    // As at start-up: no school started, the countdown stopped at 07:00.
    static void Reset() {
        presented = 0;
        for (FishSchool& school : fishSchools) {
            school.liveFish = {};
            school.startRow = 0.0;
        }
        CountdownRunning = false;
        CountdownMinutes = 7;
        CountdownSeconds = 0;
    }
    void TearDown() override { theApp.presentFrame = nullptr; }

    // Runs one frame of `tracks` over a buffer filled with the marker
    // colour; keeps its GL calls and what it left in the back buffer.
    void RunFrame(const std::string& tracks) {
        trackc::ShowTracksFromText show(tracks);
        ASSERT_TRUE(show.ok()) << tracks;
        glClearColor(kMarker.r / 255.0f, kMarker.g / 255.0f, kMarker.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);  // the show's own clear colour
        OpenGlCallLog();
        result_ = RenderFrame();
        calls_ = CloseGlCallLog();
        pixels_ = window_.gl().ReadBackBuffer();
    }

    Colour At(int x, int y) const {
        const uint8_t* p = &pixels_[(size_t(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    bool IsMarker(int x, int y) const {
        const Colour c = At(x, y);
        return c.r == kMarker.r && c.g == kMarker.g && c.b == kMarker.b;
    }
    bool Bound(uint32_t texture) const { return BindAt(texture) >= 0; }
    // Where in the frame's calls a texture is first bound, or a text drawn
    // in one call; -1 for never.
    int BindAt(uint32_t texture) const {
        for (size_t i = 0; i < calls_.size(); ++i)
            if (calls_[i].kind == GlCall::Bind && calls_[i].texture == texture) return int(i);
        return -1;
    }
    int TextAt(const std::string& text) const {
        for (size_t i = 0; i < calls_.size(); ++i)
            if (calls_[i].kind == GlCall::Text && calls_[i].text == text) return int(i);
        return -1;
    }
    // Whether the frame cleared the picture before drawing anything.
    bool ClearsFirst() const {
        return !calls_.empty() && calls_[0].kind == GlCall::Clear &&
               calls_[0].buffers == (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    bool ClearsColour() const {
        for (const GlCall& call : calls_)
            if (call.kind == GlCall::Clear && (call.buffers & GL_COLOR_BUFFER_BIT)) return true;
        return false;
    }
    // The school (1 to 8) whose live fish the frame's event 999 set from
    // its table, 0 for none, -1 for more than one.
    static int SchoolStarted() {
        int started = 0;
        for (int n = 1; n <= kFishSchoolCount; ++n) {
            const FishSchool& school = fishSchools[n - 1];
            if (LiveFish(school)[0].lifetime == 0) continue;
            started = started == 0 ? n : -1;
        }
        return started;
    }
    // The brightness the set meshes were lit with: the colour in force at
    // the first lit, unblended draw; NaN when the set was not drawn.
    float SetBrightness() const {
        for (const GlCall& call : calls_)
            if (call.kind == GlCall::Draw && call.lighting && !call.blend) return call.colour[0];
        return std::numeric_limits<float>::quiet_NaN();
    }

    ShowGlWindow window_{kWidth, kHeight};
    FrameResult result_ = FrameResult::Drawn;
    std::vector<GlCall> calls_;
    std::vector<uint8_t> pixels_;
};

TEST(ControlValue, TruncatesTowardZeroAndReadsZeroOutsideInt32) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int32_t expected;
    } kCases[] = {
        {2.9f, 2},
        {0.99f, 0},
        {-0.5f, 0},
        {18.999f, 18},
        {100.7f, 100},
        {999.0f, 999},
        {-2.9f, -2},
        {3e9f, 0},
        {-3e9f, 0},
        {nan, 0},
        {inf, 0},
        {-inf, 0},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT32_MIN},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(TruncateControlValue(c.value), c.expected) << "value " << c.value;
}

// Each scene value as the frame draws it: whether it clears, which pictures
// it binds, which school the event 999 starts, and whether it draws the
// clock (drawn again at another countdown, the frame changes only in the
// clock's box, up and to the left).
TEST_F(DirectorFrame, EachSceneValueDrawsItsScene) {
    const struct {
        double scene;
        bool clears;
        bool aquarium;  // its backdrop picture bound
        bool testCard;
        bool logoFade;
        int school;
        bool clock;
    } kScenes[] = {
        // scene, clears, aquarium, test card, logo fade, school, clock
        {1, true, false, true, false, 0, false},
        {2, false, false, false, false, 0, false},
        {3, true, true, false, false, 8, true},
        {4, true, true, false, false, 7, true},
        {5, true, false, false, false, 0, false},
        {6, true, true, false, false, 0, true},
        {7, true, false, false, true, 0, false},
        {8, true, true, false, true, 0, true},
        {9, true, true, false, false, 6, true},
        {10, true, true, false, false, 5, true},
        {11, true, true, false, false, 4, true},
        {12, true, true, false, false, 3, true},
        {13, true, true, false, false, 2, true},
        {14, true, true, false, false, 8, true},
        {15, true, false, false, false, 0, true},
        {16, true, false, true, false, 0, true},
        {17, true, true, false, false, 0, true},
        {18, true, true, false, false, 1, true},
        // Truncated toward zero; beyond the table, nothing.
        {2.9, false, false, false, false, 0, false},
        {18.999, true, true, false, false, 1, true},
        {0.99, false, false, false, false, 0, false},
        {0, false, false, false, false, 0, false},
        {-0.5, false, false, false, false, 0, false},
        {-3, false, false, false, false, 0, false},
        {19, false, false, false, false, 0, false},
        {1e9, false, false, false, false, 0, false},
    };
    for (const auto& s : kScenes) {
        SCOPED_TRACE("scene value " + Number(s.scene));
        Reset();
        RunFrame(HeldValues(s.scene, 999));
        EXPECT_EQ(!IsMarker(kWidth / 2, kHeight - 2), s.clears);
        EXPECT_EQ(Bound(kTextureAquariumBackdrop), s.aquarium);
        EXPECT_EQ(Bound(kTextureTestCard), s.testCard);
        EXPECT_EQ(Bound(kTextureLogo), s.logoFade);
        EXPECT_EQ(SchoolStarted(), s.school);
        EXPECT_EQ(CountdownRunning, TruncateControlValue(float(s.scene)) == 2);
        EXPECT_EQ(presented, 1);

        // Event 0: the logo fade of scene 8 leaves the clock under it seen.
        RunFrame(HeldValues(s.scene, 0));
        const std::vector<uint8_t> before = pixels_;
        CountdownMinutes = 3;
        CountdownSeconds = 58;
        RunFrame(HeldValues(s.scene, 0));
        int changed = 0;
        int outsideClockBox = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = (size_t(y) * kWidth + x) * 4;
                if (before[i] == pixels_[i] && before[i + 1] == pixels_[i + 1] &&
                    before[i + 2] == pixels_[i + 2]) {
                    continue;
                }
                ++changed;
                outsideClockBox += x >= kWidth / 2 || y < kHeight * 3 / 4;
            }
        }
        EXPECT_EQ(changed > 0, s.clock) << changed << " pixels changed";
        EXPECT_EQ(outsideClockBox, 0);
    }
}

// Without a scene nothing clears the picture of the frame before: only the
// scroller is drawn over it.
TEST_F(DirectorFrame, WithoutASceneOnlyTheScrollerIsDrawnOverTheLastPicture) {
    for (double scene : {0.0, 0.99, -0.5, 2.0, 19.0}) {
        SCOPED_TRACE("scene value " + Number(scene));
        Reset();
        RunFrame(HeldValues(scene, 0, kScrollerOnPicture));
        int white = 0;
        int otherThanMarker = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Colour c = At(x, y);
                if (IsMarker(x, y)) continue;
                ++otherThanMarker;
                // The scroller's band: the bottom fifth of the picture.
                if (y < kHeight / 5) white += c.r > 200 && c.g > 200 && c.b > 200;
            }
        }
        EXPECT_GT(white, 100);
        // Only the scroller's glyphs (and their edges) cover the marker.
        int inBand = 0;
        for (int y = 0; y < kHeight / 5; ++y)
            for (int x = 0; x < kWidth; ++x) inBand += !IsMarker(x, y);
        EXPECT_EQ(otherThanMarker, inBand);
        for (const GlCall& call : calls_) EXPECT_NE(call.kind, GlCall::Bind);
    }
}

// The event value is also the scene's parameter: scene 3 lights the
// aquarium with it, raw, except that event 106 stands for 1.0 in its frame,
// because the event is handled before the scene is drawn.
TEST_F(DirectorFrame, SceneThreeLightsTheAquariumWithTheEventValue) {
    const struct {
        double scene;
        double event;
        float brightness;
    } kCases[] = {
        {3, 0.5, 0.5f},   {3, 0.0, 0.0f}, {3, 104, 104.0f}, {3, 100.7, 100.7f},
        {3, 105, 105.0f}, {3, 106, 1.0f}, {3, 106.9, 1.0f}, {3, 999, 999.0f},
        {14, 0.5, 1.0f},  {6, 104, 1.0f}, {18, 106, 1.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("scene " + Number(c.scene) + ", event " + Number(c.event));
        RunFrame(HeldValues(c.scene, c.event));
        EXPECT_FLOAT_EQ(SetBrightness(), c.brightness);
    }
}

// Event 107 ends the show in its frame: nothing of that frame is drawn or
// shown, and the frame tells the loop that runs it. The frame's tests name
// the values by number on purpose: they pin what the rules table says.
TEST_F(DirectorFrame, EventOneHundredSevenEndsTheShowBeforeDrawing) {
    for (double event : {107.0, 107.5}) {  // 107.5 is 107 as well
        SCOPED_TRACE("event " + Number(event));
        Reset();
        RunFrame(HeldValues(3, event, kScrollerOnPicture));
        EXPECT_EQ(result_, FrameResult::ShowEnded);
        EXPECT_TRUE(calls_.empty()) << calls_.size() << " calls";
        EXPECT_EQ(presented, 0);
    }
    // 108 ends nothing.
    Reset();
    RunFrame(HeldValues(3, 108));
    EXPECT_EQ(result_, FrameResult::Drawn);
    EXPECT_EQ(presented, 1);
}

// The scene table of the show's rules, row by row: what each scene value's
// frame draws, by its GL calls, with control2 at the school reset.
TEST_F(DirectorFrame, EachSceneRuleIsWhatItsFrameDraws) {
    for (const SceneRule& rule : kSceneRules) {
        const int32_t value = static_cast<int32_t>(rule.scene);
        SCOPED_TRACE("scene " + std::to_string(value) + ", " + rule.shows);
        Reset();
        RunFrame(HeldValues(value, kSchoolResetValue));
        EXPECT_EQ(ClearsFirst(), rule.clears);
        EXPECT_EQ(ClearsColour(), rule.clears);
        EXPECT_EQ(CountdownRunning, rule.startsCountdown);
        EXPECT_EQ(Bound(kTextureAquariumBackdrop), rule.aquarium != AquariumLight::None);
        if (rule.aquarium != AquariumLight::None) {
            EXPECT_FLOAT_EQ(SetBrightness(),
                            rule.aquarium == AquariumLight::ByControl2 ? kSchoolResetValue : 1.0f);
        }
        EXPECT_EQ(SchoolStarted(), rule.school);

        const int clock = TextAt("07");  // the countdown at 07:00
        EXPECT_EQ(clock >= 0, rule.clock);
        const Overlay overlay = rule.overlay;
        EXPECT_EQ(TextAt(ANNOUNCEMENT_TEXT) >= 0, overlay == Overlay::Announcement);
        EXPECT_EQ(Bound(kTextureTestCard),
                  overlay == Overlay::Announcement || overlay == Overlay::TestCard);
        EXPECT_EQ(Bound(kTextureLogo), overlay == Overlay::LogoFade);
        EXPECT_EQ(TextAt("EINDE") >= 0, overlay == Overlay::ClosingWord);
        // The test card lies under the clock, the logo fade over it.
        if (rule.clock && overlay == Overlay::TestCard) {
            EXPECT_LT(BindAt(kTextureTestCard), clock);
        }
        if (rule.clock && overlay == Overlay::LogoFade) {
            EXPECT_GT(BindAt(kTextureLogo), clock);
        }
        EXPECT_EQ(presented, 1);
    }
}

// The event table of the show's rules, row by row, in scene 3 (the
// aquarium lit by control2): what each event value's frame plays, heard on
// the offline mixer with a tone of its own for the music and each voice
// line, and what the scene takes as control2.
TEST_F(DirectorFrame, EachEventRuleIsWhatItsFrameDoes) {
    constexpr int kRate = platform::kOutputRate;
    const int32_t litScene = static_cast<int32_t>(ShowScene::LitSchool8);
    for (const EventRule& rule : kEventRules) {
        const int32_t value = static_cast<int32_t>(rule.event);
        SCOPED_TRACE("event " + std::to_string(value));
        Reset();
        ASSERT_TRUE(platform::OpenOfflineMixer());
        ASSERT_TRUE(platform::StartAudioOutput());
        for (int i = 0; i < kShowSoundCount; ++i) {
            const std::string tone = FixturePath(ShowToneFixture(i));
            *kShowSounds[i].handle = platform::CreateStreamFromFile(tone.c_str());
            ASSERT_NE(*kShowSounds[i].handle, 0u) << tone;
        }
        platform::PlayStream(musicStream, false);
        // Muted before, so that bringing the music back is heard.
        const bool mutedBefore = rule.action == EventAction::MusicBack;
        platform::SetStreamVolume(musicStream, mutedBefore ? 0.0f : 1.0f);
        RunFrame(HeldValues(litScene, value));
        StereoFrames heard(2 * kRate / 10);
        platform::MixOffline(heard.data(), kRate / 10);
        // From 20 ms on: the volume glides for 5 ms.
        const std::vector<double> left = Channel(heard, 0, kRate / 50, kRate / 10 - kRate / 50);
        auto audible = [&](double hz) { return ToneAmplitude(left, kRate, hz) > 1000.0; };

        const bool musicHeard = rule.action == EventAction::VoiceOverMutedMusic ? false
                                : rule.action == EventAction::MusicBack         ? true
                                                                                : !mutedBefore;
        EXPECT_EQ(audible(kMusicToneHz), musicHeard);
        for (int i = 1; i < kShowSoundCount; ++i) {
            EXPECT_EQ(audible(VoiceToneHz(i)), kShowSounds[i].handle == rule.voice)
                << kShowSounds[i].path;
        }
        if (rule.action == EventAction::EndShow) {
            EXPECT_EQ(result_, FrameResult::ShowEnded);
            EXPECT_TRUE(calls_.empty()) << "the frame that ends the show draws nothing";
            EXPECT_EQ(presented, 0);
        } else {
            EXPECT_EQ(result_, FrameResult::Drawn);
            EXPECT_FLOAT_EQ(SetBrightness(), rule.sceneParameter.value_or(float(value)));
            EXPECT_EQ(presented, 1);
        }
        platform::CloseAudioOutput();
        for (const ShowSound& sound : kShowSounds) *sound.handle = 0;
    }
}

}  // namespace
