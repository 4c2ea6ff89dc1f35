// The first frame drawn ahead while start-up waits for the pictures: it
// draws what the first frame draws, with stand-in textures and nothing to
// be seen or heard; it leaves the GL state, the schools, the countdown and
// the sound as they were; and the first frame after it makes the same GL
// calls and the same picture as without it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "assets/texture_numbers.h"
#include "director/director.h"
#include "director/frame_ahead.h"
#include "director/show_rules.h"
#include "platform/audio/audio.h"
#include "render/fish_school.h"
#include "show_tracks_text.h"
#include "support/gl_call_log.h"
#include "support/show_gl.h"
#include "support/sound_fixtures.h"
#include "timeline/show_sound.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// Tracks holding one value each from row 0: the scene, the event, a
// camera into the aquarium (the announcement's six values too) and the
// scroller on the picture.
std::string FirstFrameTracks(double scene, double event) {
    std::string text = "interlude-tracks 1\nbase sync\n";
    auto track = [&](const char* name, double value) {
        char line[80];
        std::snprintf(line, sizeof line, "track %s\n    0 %.9g hold\n", name, value);
        text += line;
    };
    track("control1", scene);
    track("control2", event);
    const double camera[6] = {-80, 0, 0, 0, -20, -48};
    const char* names[6] = {"track1", "track2", "track3", "track4", "track5", "track6"};
    for (int i = 0; i < 6; ++i) track(names[i], camera[i]);
    track("fish.z", -20);
    track("fish.x", 4);
    return text;
}

// The GL state a frame relies on or changes.
struct GlState {
    std::array<GLint, 4> viewport, scissorBox;
    std::array<GLboolean, 9> enabled;
    std::array<GLboolean, 3> arrays;
    GLint texture, matrixMode, attribDepth, modelviewDepth, projectionDepth;
    std::array<GLfloat, 4> colour, lightAmbient, lightDiffuse, lightPosition;
    std::array<GLfloat, 16> modelview, projection, textureMatrix;
    void* vertexPointer;
    bool operator==(const GlState&) const = default;

    // Reads from whatever GL context is current, so the test window must already be made. `s{}`
    // zeroes every field first, so two captures compare equal only on what GL reports.
    static GlState Now() {
        GlState s{};
        glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox.data());
        const GLenum caps[9] = {GL_SCISSOR_TEST, GL_CULL_FACE, GL_DEPTH_TEST,
                                GL_LIGHTING,     GL_LIGHT1,    GL_TEXTURE_2D,
                                GL_BLEND,        GL_NORMALIZE, GL_COLOR_MATERIAL};
        // The index pairs `caps[i]` with `enabled[i]`, so the order of the nine capabilities is
        // part of the comparison.
        for (int i = 0; i < 9; ++i) s.enabled[i] = glIsEnabled(caps[i]);
        const GLenum arrays[3] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY};
        for (int i = 0; i < 3; ++i) s.arrays[i] = glIsEnabled(arrays[i]);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        // The stack depths catch a push left without its pop, which the matrices alone would miss
        // when the pushed matrix equals the current one.
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
        glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
        glGetLightfv(GL_LIGHT1, GL_AMBIENT, s.lightAmbient.data());
        glGetLightfv(GL_LIGHT1, GL_DIFFUSE, s.lightDiffuse.data());
        glGetLightfv(GL_LIGHT1, GL_POSITION, s.lightPosition.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
        glGetFloatv(GL_TEXTURE_MATRIX, s.textureMatrix.data());
        // Shows whether the frame ahead left the vertex array pointing at its own data.
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &s.vertexPointer);
        return s;
    }
};

// Two logged calls match when each of these fields agrees.
bool SameCall(const GlCall& a, const GlCall& b) {
    return a.kind == b.kind && a.texture == b.texture && a.mode == b.mode &&
           a.vertices == b.vertices && a.count == b.count && a.blend == b.blend &&
           a.lighting == b.lighting && a.texturing == b.texturing && a.colour == b.colour &&
           a.buffers == b.buffers && a.text == b.text;
}

// The calls of a frame as drawn ahead: every show texture by its stand-in.
std::vector<GlCall> WithStandIns(std::vector<GlCall> calls) {
    // Example: a Bind or Draw of `kTextureEmbeddedPicture` becomes `kTextureStandInClamp`, and any
    // other nonzero texture becomes `kTextureStandInRepeat`. Texture 0 (an unbind) and calls of
    // other kinds are kept. The vector is taken by value, so the plain run's log is left as it
    // was.
    for (GlCall& call : calls) {
        if (call.kind != GlCall::Bind && call.kind != GlCall::Draw) continue;
        if (call.texture == 0) continue;
        call.texture =
            call.texture == kTextureEmbeddedPicture ? kTextureStandInClamp : kTextureStandInRepeat;
    }
    return calls;
}

bool SameFish(const std::vector<FishState>& a, const std::vector<FishState>& b) {
    // Compares raw bytes after the sizes agree, so memcmp reads the same length from both. Two
    // empty schools compare equal.
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(FishState)) == 0;
}

// Counts frames shown through `theApp.presentFrame`. StartUp sets it back to zero, so each run
// counts only its own frames.
int presented = 0;
void CountPresented() {
    ++presented;
}

// What the first frame does with and without the frame drawn ahead.
struct FirstFrameRun {
    FrameResult result;
    std::vector<GlCall> calls;
    std::vector<uint8_t> pixels;
    bool countdownRunning;
    // Only schools 7 and 8 are kept; FirstFrame takes them from `fishSchools[6]` and
    // `fishSchools[7]`.
    std::vector<FishState> school7, school8;
    std::vector<double> heard;  // the first tenth of a second after the frame
};

class FrameAhead : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.ok()) << window_.error();
        // Routes the frame's present to the counter, so a run can tell whether anything was shown.
        theApp.presentFrame = CountPresented;
        // Each picture a grey of its own, so that a texture bound in place
        // of another shows.
        std::vector<uint32_t> numbers = {kTextureEmbeddedPicture};
        for (const TextureFile& file : kTextureFiles) numbers.push_back(file.number);
        for (uint32_t number : numbers) {
            // The cast keeps the number's low eight bits, so for example texture 300 is grey 44.
            const auto grey = static_cast<uint8_t>(number);
            const uint8_t texel[4] = {grey, grey, grey, 255};
            glBindTexture(GL_TEXTURE_2D, number);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            // The default minifying filter wants mipmaps, and a one-level texture without this
            // setting is incomplete and would not sample its grey.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        // Leaves texture 0 bound, which is the binding GlState::Now records before the frame
        // ahead.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override {
        // Clears the hook so frames drawn after this fixture do not call into its counter.
        theApp.presentFrame = nullptr;
        ShutDown();
    }

    // As at start-up, over a picture of one colour, with the music's tone
    // playing and every voice line a tone of its own.
    static void StartUp() {
        // Shared state goes back to the same start before every run: no frames counted, schools
        // reset, and the countdown stopped at 7:00.
        presented = 0;
        ResetFishSchools();
        CountdownRunning = false;
        CountdownMinutes = 7;
        CountdownSeconds = 0;
        // The offline mixer lets Heard pull the sound with MixOffline instead of waiting on a
        // device.
        ASSERT_TRUE(platform::OpenOfflineMixer());
        ASSERT_TRUE(platform::StartAudioOutput());
        // Each show sound becomes its own tone. Index 0 is the music and is checked at
        // `kMusicToneHz`; each other index is checked at `VoiceToneHz(i)`.
        for (int i = 0; i < kShowSoundCount; ++i) {
            *kShowSounds[i].handle =
                platform::CreateStreamFromFile(FixturePath(ShowToneFixture(i)).c_str());
            ASSERT_NE(*kShowSounds[i].handle, 0u);
        }
        platform::PlayStream(musicStream, false);
        // The back buffer is filled with green so that a frame which clears nothing, or a frame
        // ahead that shows anything, leaves a picture different from the plain run's.
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Only the buffer stays green; the clear colour goes back before any GlState capture.
        glClearColor(0, 0, 0, 1);  // the show's own
    }

    static void ShutDown() {
        // Handles are zeroed so the next StartUp opens every tone again.
        platform::CloseAudioOutput();
        for (const ShowSound& sound : kShowSounds) *sound.handle = 0;
    }

    static std::vector<double> Heard() {
        // Two values for each stereo frame; at a rate of 48000 this is 9600 values for a tenth of
        // a second.
        StereoFrames heard(2 * platform::kOutputRate / 10);
        platform::MixOffline(heard.data(), platform::kOutputRate / 10);
        // From 20 ms on: a volume glides for 5 ms.
        return Channel(heard, 0, platform::kOutputRate / 50, platform::kOutputRate / 25);
    }

    // The log is opened just before RenderFrame and closed right after it, so it holds only that
    // frame's calls. The picture is read back before the sound is mixed, so the tones checked are
    // what follows the frame.
    FirstFrameRun FirstFrame() {
        FirstFrameRun run;
        OpenGlCallLog();
        run.result = RenderFrame();
        run.calls = CloseGlCallLog();
        run.pixels = window_.gl().ReadBackBuffer();
        run.countdownRunning = CountdownRunning;
        for (int n : {7, 8}) {
            const auto live = LiveFish(fishSchools[n - 1]);
            (n == 7 ? run.school7 : run.school8).assign(live.begin(), live.end());
        }
        run.heard = Heard();
        return run;
    }

    // Built before SetUp runs, which is why SetUp can check `ok()` first.
    ShowGlWindow window_{kWidth, kHeight};
};

bool Audible(const std::vector<double>& heard, double hz) {
    return ToneAmplitude(heard, platform::kOutputRate, hz) > 1000.0;
}

TEST_F(FrameAhead, TheFirstFrameAfterItIsTheFirstFrameWithoutIt) {
    const struct {
        double scene, event;
        const char* what;
    } kFirstFrames[] = {
        {4, 999, "the show's opening: school 7 starts, the clock, the scroller"},
        {14, 999, "school 8, whose fish wear the clamped embedded picture too"},
        {3, 106, "a voice line over the lit aquarium, which takes 1.0 for the event"},
        {1, 2, "the announcement at a voice cue"},
        {8, 0.5, "the logo fading over the aquarium"},
        {16, 0, "the test card under the clock"},
        {5, 0, "the closing word"},
        {2, 100, "the countdown's start and a voice line: nothing cleared"},
        {3, 107, "the show's end: nothing drawn"},
    };
    // Each case starts up three times: the plain first frame, the frame drawn ahead on its own,
    // and the frame drawn ahead followed by the first frame.
    for (const auto& first : kFirstFrames) {
        SCOPED_TRACE(first.what);
        // One tracks object serves all three runs of the case.
        trackc::ShowTracksFromText tracks(FirstFrameTracks(first.scene, first.event));
        ASSERT_TRUE(tracks.ok());

        StartUp();
        const FirstFrameRun plain = FirstFrame();
        ShutDown();

        // Drawn ahead: nothing seen, heard or changed; the frame's scene
        // drawn, with stand-ins only.
        StartUp();
        // The baseline is taken after StartUp, so the green picture and the restored clear colour
        // are what must survive the frame ahead.
        const GlState before = GlState::Now();
        const std::vector<uint8_t> pictureBefore = window_.gl().ReadBackBuffer();
        OpenGlCallLog();
        DrawFirstFrameAhead();
        std::vector<GlCall> ahead = CloseGlCallLog();
        EXPECT_TRUE(GlState::Now() == before);
        EXPECT_EQ(glIsTexture(kTextureStandInRepeat), GL_FALSE);
        EXPECT_EQ(glIsTexture(kTextureStandInClamp), GL_FALSE);
        EXPECT_TRUE(window_.gl().ReadBackBuffer() == pictureBefore);
        EXPECT_EQ(presented, 0);
        EXPECT_FALSE(CountdownRunning);
        for (const FishSchool& school : fishSchools) {
            EXPECT_EQ(school.startRow, 0.0);
            // Indexing `[0]` relies on each school having a live fish after ResetFishSchools.
            EXPECT_EQ(LiveFish(school)[0].lifetime, 0.0);
        }
        const std::vector<double> heard = Heard();
        // The music keeps playing, and no voice line from index 1 on has been started by the frame
        // ahead.
        EXPECT_TRUE(Audible(heard, kMusicToneHz));
        for (int i = 1; i < kShowSoundCount; ++i) {
            EXPECT_FALSE(Audible(heard, VoiceToneHz(i))) << kShowSounds[i].path;
        }
        if (plain.result == FrameResult::Drawn) {
            // The stand-ins are made first.
            ASSERT_GE(ahead.size(), 3u);
            EXPECT_EQ(ahead[0].texture, kTextureStandInRepeat);
            EXPECT_EQ(ahead[1].texture, kTextureStandInClamp);
            EXPECT_EQ(ahead[2].texture, 0u);
            ahead.erase(ahead.begin(), ahead.begin() + 3);
        }
        const std::vector<GlCall> drawn = WithStandIns(plain.calls);
        // When the plain frame draws nothing, as at the show's end, nothing is stripped, so the
        // frame ahead must log no call at all.
        ASSERT_EQ(ahead.size(), plain.result == FrameResult::Drawn ? drawn.size() : 0u);
        for (size_t i = 0; i < ahead.size(); ++i) {
            EXPECT_TRUE(SameCall(ahead[i], drawn[i])) << "call " << i << " drawn ahead";
        }
        ShutDown();

        // Drawn ahead, then drawn: as without it.
        StartUp();
        // No reset between the two calls: whatever the frame ahead left behind is what the real
        // first frame meets.
        DrawFirstFrameAhead();
        const FirstFrameRun after = FirstFrame();
        EXPECT_EQ(after.result, plain.result);
        ASSERT_EQ(after.calls.size(), plain.calls.size());
        for (size_t i = 0; i < after.calls.size(); ++i) {
            EXPECT_TRUE(SameCall(after.calls[i], plain.calls[i])) << "call " << i;
        }
        EXPECT_TRUE(after.pixels == plain.pixels);
        // The frame ahead presents nothing, so only the real frame counts.
        EXPECT_EQ(presented, plain.result == FrameResult::Drawn ? 1 : 0);
        EXPECT_EQ(after.countdownRunning, plain.countdownRunning);
        EXPECT_TRUE(SameFish(after.school7, plain.school7));
        EXPECT_TRUE(SameFish(after.school8, plain.school8));
        for (int i = 0; i < kShowSoundCount; ++i) {
            const double hz = i == 0 ? kMusicToneHz : VoiceToneHz(i);
            EXPECT_EQ(Audible(after.heard, hz), Audible(plain.heard, hz)) << kShowSounds[i].path;
        }
        ShutDown();
    }
}

}  // namespace
