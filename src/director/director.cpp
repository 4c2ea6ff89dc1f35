#include "director/director.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "director/break_fit.h"
#include "director/frame_ahead.h"
#include "director/startup_report.h"
#include "platform/audio/audio.h"
#include "render/aquarium.h"
#include "render/fish_school.h"
#include "render/gl_state.h"
#include "render/outline_text.h"
#include "render/overlays.h"
#include "timeline/audio.h"
#include "timeline/show_tracks.h"

namespace {

// Every rule names its own value once, and every school it names exists.
constexpr bool RulesHold() {
    for (const SceneRule& rule : kSceneRules) {
        if (FindSceneRule(static_cast<int32_t>(rule.scene)) != &rule) return false;
        if (rule.school < 0 || rule.school > kFishSchoolCount) return false;
    }
    for (const EventRule& rule : kEventRules) {
        if (FindEventRule(static_cast<int32_t>(rule.event)) != &rule) return false;
        if ((rule.action == EventAction::VoiceOverMutedMusic) != (rule.voice != nullptr)) {
            return false;
        }
    }
    return true;
}
static_assert(RulesHold());

FrameReading lastFrame;

// Acts on an event. False when it ends the show: nothing of its frame is
// drawn or shown.
bool FireSoundEvent(const EventRule& event, double row, float* sceneParameter) {
    switch (event.action) {
        case EventAction::VoiceOverMutedMusic:
            if (!VoiceLinePlaysAt(row)) break;
            platform::PlayStream(*event.voice, false);
            platform::SetStreamVolume(musicStream, 0.0f);
            break;
        case EventAction::MusicBack:
            platform::SetStreamVolume(musicStream, 1.0f);
            break;
        case EventAction::EndShow:
            return false;
    }
    if (event.sceneParameter) *sceneParameter = *event.sceneParameter;
    return true;
}

// The row of the track's last key, after which it holds; 0 without keys.
int64_t LastKeyRow(const KeyTrack* track) {
    return track && track->keyCount > 0 ? track->keys[track->keyCount - 1].row : 0;
}

// What a straight run carries to `row`: the music muted by the last voice
// event at or before it unless the music came back after it, and the first
// row of the scene that starts the countdown (-1: none yet).
struct CarriedState {
    bool muted = false;
    int64_t countdownFrom = -1;
};

CarriedState CarriedStateAt(double row) {
    // The tracks are read on whole rows, where keys sit, from the start of
    // the music to the row, or to their last keys, after which they hold.
    const int64_t settled =
        std::max(LastKeyRow(showTracks[kControl1]), LastKeyRow(showTracks[kControl2]));
    const auto lastRow = static_cast<int64_t>(std::min(
        std::floor(std::max(row, 0.0)), static_cast<double>(std::max<int64_t>(settled, 0))));
    CarriedState state;
    for (int64_t r = 0; r <= lastRow; ++r) {
        const double at = static_cast<double>(r);
        const EventRule* event =
            FindEventRule(TruncateControlValue(SampleKeyTrack(showTracks[kControl2], at)));
        if (event && event->action == EventAction::VoiceOverMutedMusic) state.muted = true;
        if (event && event->action == EventAction::MusicBack) state.muted = false;
        const SceneRule* scene =
            FindSceneRule(TruncateControlValue(SampleKeyTrack(showTracks[kControl1], at)));
        if (state.countdownFrom < 0 && scene && scene->startsCountdown) state.countdownFrom = r;
    }
    return state;
}

}  // namespace

int32_t TruncateControlValue(float value) {
    // Outside int32's range (and for NaN) the conversion would be undefined.
    // Both bounds are powers of two, exact as floats.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int32_t>(value);
}

void InitDemo() {
    const bool sound = OpenAudio();
    // The tracks open in every case: without sound the show still runs to
    // its end, on a silent clock.
    OpenShowTracks();
    LoadOutlineFonts();
    SetGlobalGlState();
    if (TexturesLoaded.load() < 1) DrawFirstFrameAhead();
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (TexturesLoaded.load() < 1);
    ReportStartupProblems(sound);
    StartFittedShow();
    StartMusic();
}

void UpdateScene(const SceneRule& scene, float parameter, double row) {
    if (scene.startsCountdown) CountdownRunning = true;
    if (scene.overlay == Overlay::Announcement) {
        if (const AnnouncementCue* cue = FindAnnouncementCue(parameter)) {
            platform::PlayStream(*cue->voice, false);
        }
    }
    if (scene.school != 0) {
        UpdateFishSchool(fishSchools[scene.school - 1], static_cast<double>(parameter), row);
    }
}

void DrawScene(const SceneRule& scene, float parameter, const float (&camera)[6]) {
    const float* c = camera;
    if (scene.clears) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scene.aquarium != AquariumLight::None) {
        const float brightness = scene.aquarium == AquariumLight::ByControl2 ? parameter : 1.0f;
        DrawAquarium(brightness, c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    if (scene.school != 0) {
        DrawFishSchool(fishSchools[scene.school - 1], c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    // The announcement takes the six track values as its own.
    if (scene.overlay == Overlay::Announcement)
        DrawAnnouncement(c[0], c[1], c[2], c[3], c[4], c[5]);
    if (scene.overlay == Overlay::TestCard) DrawTestCard();
    if (scene.clock) DrawCountdown();
    if (scene.overlay == Overlay::LogoFade) DrawLogoFade(parameter);
    if (scene.overlay == Overlay::ClosingWord) DrawClosingWord();
}

FrameResult RenderFrame() {
    const double row = MusicSeconds() * ROWS_PER_SECOND;
    FrameReading& v = lastFrame;
    v.row = row;
    v.scene = SampleKeyTrack(showTracks[kControl1], row);
    v.event = SampleKeyTrack(showTracks[kControl2], row);
    for (int i = 0; i < 6; ++i) v.camera[i] = SampleKeyTrack(showTracks[kTrack1 + i], row);

    // Tracks that never send 107 still end with their music.
    if (MusicOver()) return FrameResult::ShowEnded;

    FollowBreakJumps(row);
    float parameter = v.event;
    const EventRule* event = FindEventRule(TruncateControlValue(v.event));
    if (event && !FireSoundEvent(*event, row, &parameter)) return FrameResult::ShowEnded;

    if (const SceneRule* scene = FindSceneRule(TruncateControlValue(v.scene))) {
        UpdateScene(*scene, parameter, row);
        DrawScene(*scene, parameter, v.camera);
    }
    DrawScroller(row);
    if (theApp.presentFrame) theApp.presentFrame();
    return FrameResult::Drawn;
}

const FrameReading& LastFrameReading() {
    return lastFrame;
}

void RestoreRunStateAt(double row) {
    const CarriedState state = CarriedStateAt(row);
    StopVoiceLines();
    platform::SetStreamVolume(musicStream, state.muted ? 0.0f : 1.0f);
    ResetFishSchools();

    CountdownRunning = state.countdownFrom >= 0;
    int64_t left = kCountdownFromSeconds;
    if (CountdownRunning) {
        const auto since =
            static_cast<int64_t>((row - double(state.countdownFrom)) / ROWS_PER_SECOND);
        left = std::max<int64_t>(0, left - since);
    }
    CountdownMinutes = static_cast<int32_t>(left / 60);
    CountdownSeconds = static_cast<int32_t>(left % 60);
}

void RestoreRunStateAfterJump(double row) {
    platform::SetStreamVolume(musicStream, CarriedStateAt(row).muted ? 0.0f : 1.0f);
    ResetFishSchools();
}
