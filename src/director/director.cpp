#include "director/director.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "director/startup_report.h"
#include "platform/audio.h"
#include "render/aquarium.h"
#include "render/fish_school.h"
#include "render/gl_state.h"
#include "render/outline_text.h"
#include "render/overlays.h"
#include "timeline/audio.h"
#include "timeline/show_tracks.h"

namespace {

// Sound events: a voice line over the muted music, the music back, the end.
constexpr int32_t kFirstEvent = 100;
constexpr int32_t kMusicBackEvent = 105;
constexpr int32_t kPantsOffEvent = 106;
constexpr int32_t kEndEvent = 107;

constexpr int32_t kFirstScene = 1;
constexpr int32_t kLastScene = 18;
// The scene that starts the countdown, and where the countdown starts.
constexpr int32_t kCountdownScene = 2;
constexpr int32_t kCountdownStartSeconds = 7 * 60;

FrameReading lastFrame;
void (*showEndRoutine)() = nullptr;

// The values of the eight control tracks at one row, in track order.
struct ControlValues {
    float scene;
    float event;
    float track[6];
};

// The show's end, at event 107 or once the music is over: nothing of this
// frame is drawn or shown. A rehearsal holds the show there; otherwise the
// process ends (quick_exit releases nothing; a capture finishes its file in
// its handler first).
void EndShow() {
    if (showEndRoutine) {
        showEndRoutine();
        return;
    }
    platform::PostQuit();
    std::quick_exit(0);
}

void PlayVoiceOverMutedMusic(platform::StreamHandle voice) {
    platform::PlayStream(voice, false);
    platform::SetStreamVolume(musicStream, 0.0f);
}

// Acts on an event value of 100 to 107. 106 also stands for 1.0 as the
// scenes' parameter for the rest of the frame. False when the show has
// ended in this frame and a rehearsal holds it there.
bool FireSoundEvent(int32_t event, float* eventValue) {
    switch (event) {
        case 100:
            PlayVoiceOverMutedMusic(voiceInquisition);
            break;
        case 101:
            PlayVoiceOverMutedMusic(voiceDoneOnC64);
            break;
        case 102:
            PlayVoiceOverMutedMusic(voiceBooze);
            break;
        case 103:
            PlayVoiceOverMutedMusic(voiceC64);
            break;
        case 104:
            PlayVoiceOverMutedMusic(voiceAccessDenied);
            break;
        case kMusicBackEvent:
            platform::SetStreamVolume(musicStream, 1.0f);
            break;
        case kPantsOffEvent:
            PlayVoiceOverMutedMusic(voicePantsOff);
            *eventValue = 1.0f;
            break;
        case kEndEvent:
            EndShow();
            return false;
    }
    return true;
}

void Clear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Aquarium(float brightness, const ControlValues& v) {
    DrawAquarium(brightness, v.track[0], v.track[1], v.track[2], v.track[3], v.track[4],
                 v.track[5]);
}

void School(int number, float eventValue, const ControlValues& v, double row) {
    DrawFishSchool(fishSchools[number - 1], static_cast<double>(eventValue), v.track[0], v.track[1],
                   v.track[2], v.track[3], v.track[4], v.track[5], row);
}

// Clear, the aquarium at full light, one school and the clock.
void AquariumWithSchool(int school, float eventValue, const ControlValues& v, double row) {
    Clear();
    Aquarium(1.0f, v);
    School(school, eventValue, v, row);
    DrawCountdown();
}

void DrawScene(int32_t scene, float eventValue, const ControlValues& v, double row) {
    switch (scene) {
        case 1:
            Clear();
            DrawAnnouncement(eventValue, v.track[0], v.track[1], v.track[2], v.track[3], v.track[4],
                             v.track[5]);
            break;
        case 2:
            CountdownRunning = true;
            break;
        case 3:
            Clear();
            Aquarium(eventValue, v);
            School(8, eventValue, v, row);
            DrawCountdown();
            break;
        case 4:
            AquariumWithSchool(7, eventValue, v, row);
            break;
        case 5:
            glLoadIdentity();
            Clear();
            glTranslatef(0.0f, -0.6f, -2.8f);
            theApp.DrawOutlineText("EINDE", true, -1);
            break;
        case 6:
        case 17:
            Clear();
            Aquarium(1.0f, v);
            DrawCountdown();
            break;
        case 7:
            Clear();
            DrawLogoFade(eventValue);
            break;
        case 8:
            Clear();
            Aquarium(1.0f, v);
            DrawCountdown();
            DrawLogoFade(eventValue);
            break;
        case 9:
            AquariumWithSchool(6, eventValue, v, row);
            break;
        case 10:
            AquariumWithSchool(5, eventValue, v, row);
            break;
        case 11:
            AquariumWithSchool(4, eventValue, v, row);
            break;
        case 12:
            AquariumWithSchool(3, eventValue, v, row);
            break;
        case 13:
            AquariumWithSchool(2, eventValue, v, row);
            break;
        case 14:
            AquariumWithSchool(8, eventValue, v, row);
            break;
        case 15:
            Clear();
            DrawCountdown();
            break;
        case 16:
            Clear();
            DrawTestCard();
            DrawCountdown();
            break;
        case 18:
            AquariumWithSchool(1, eventValue, v, row);
            break;
    }
}

// The row of the track's last key, after which it holds; 0 without keys.
int64_t LastKeyRow(const KeyTrack* track) {
    return track && track->keyCount > 0 ? track->keys[track->keyCount - 1].row : 0;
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
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (TexturesLoaded.load() < 1);
    ReportStartupProblems(sound);
    StartMusic();
}

void RenderFrame() {
    const double row = MusicSeconds() * ROWS_PER_SECOND;
    ControlValues v;
    v.scene = SampleKeyTrack(showTracks[kControl1], row);
    v.event = SampleKeyTrack(showTracks[kControl2], row);
    for (int i = 0; i < 6; ++i) v.track[i] = SampleKeyTrack(showTracks[kTrack1 + i], row);

    lastFrame.row = row;
    lastFrame.scene = v.scene;
    lastFrame.event = v.event;
    std::copy(v.track, v.track + 6, lastFrame.camera);

    // Tracks that never send 107 still end with their music.
    if (MusicOver()) {
        EndShow();
        return;
    }

    float eventValue = v.event;
    const int32_t event = TruncateControlValue(eventValue);
    if (event >= kFirstEvent && event <= kEndEvent && !FireSoundEvent(event, &eventValue)) return;

    const int32_t scene = TruncateControlValue(v.scene);
    if (scene >= kFirstScene && scene <= kLastScene) DrawScene(scene, eventValue, v, row);

    DrawScroller(row);
    theApp.SwapFrame();
}

const FrameReading& LastFrameReading() {
    return lastFrame;
}

void SetShowEndRoutine(void (*routine)()) {
    showEndRoutine = routine;
}

void RestoreRunStateAt(double row) {
    // The tracks are read on whole rows, where keys sit, from the start of
    // the music to the row, or to their last keys, after which they hold.
    const int64_t settled =
        std::max(LastKeyRow(showTracks[kControl1]), LastKeyRow(showTracks[kControl2]));
    const auto lastRow = static_cast<int64_t>(std::min(
        std::floor(std::max(row, 0.0)), static_cast<double>(std::max<int64_t>(settled, 0))));
    bool muted = false;
    int64_t countdownFrom = -1;
    for (int64_t r = 0; r <= lastRow; ++r) {
        const double at = static_cast<double>(r);
        const int32_t event = TruncateControlValue(SampleKeyTrack(showTracks[kControl2], at));
        if (event >= kFirstEvent && event < kEndEvent) muted = event != kMusicBackEvent;
        if (countdownFrom < 0 &&
            TruncateControlValue(SampleKeyTrack(showTracks[kControl1], at)) == kCountdownScene) {
            countdownFrom = r;
        }
    }
    StopVoiceLines();
    platform::SetStreamVolume(musicStream, muted ? 0.0f : 1.0f);
    ResetFishSchools();

    CountdownRunning = countdownFrom >= 0;
    int64_t left = kCountdownStartSeconds;
    if (CountdownRunning) {
        const auto since = static_cast<int64_t>((row - double(countdownFrom)) / ROWS_PER_SECOND);
        left = std::max<int64_t>(0, left - since);
    }
    CountdownMinutes = static_cast<int32_t>(left / 60);
    CountdownSeconds = static_cast<int32_t>(left % 60);
}
