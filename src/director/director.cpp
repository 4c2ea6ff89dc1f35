#include "director/director.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "director/break_fit.h"
#include "director/crew_commands.h"
#include "director/frame_ahead.h"
#include "director/show_walk.h"
#include "director/startup_report.h"
#include "platform/audio/audio.h"
#include "render/aquarium.h"
#include "render/fish_school.h"
#include "render/gl_state.h"
#include "render/outline_text.h"
#include "render/overlays.h"
#include "render/scroll_path.h"
#include "render/show_texts.h"
#include "timeline/break_voice.h"
#include "timeline/show_sound.h"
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

// Acts on an event met at `row`; what the scenes take as control2 goes to
// *sceneParameter, when given. False when it ends the show: nothing of its
// frame is drawn or shown.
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
    if (event.sceneParameter && sceneParameter) *sceneParameter = *event.sceneParameter;
    return true;
}

// The whole row a frame at `row` has reached, within int32 as the tracks
// are read.
int64_t WholeRow(double row) {
    if (!(row > 0.0)) return 0;
    return static_cast<int64_t>(std::min(std::floor(row), 2147483647.0));
}

// How far a straight run of frames has acted on the events it passed: every
// whole row up to `lastRow`, and `event` is the one the last frame acted on
// as its own, which the rows after it may go on holding.
struct RunSoFar {
    int64_t lastRow = -1;
    const EventRule* event = nullptr;
};
RunSoFar runSoFar;

// A run goes on from `row`: its events are yet to come.
void StartRunAt(double row) {
    runSoFar = {WholeRow(row) - 1, nullptr};
}

// The walk over the rows passed: the event met last, which acts once its
// rows are behind it, unless it is the one the last frame acted on.
struct PassedWalk {
    const EventRule* met;
    int64_t metRow;
    bool actedOn;
    int64_t endRow = -1;  // where an event ended the show
};

bool ActOnMet(PassedWalk& walk) {
    if (!walk.met || walk.actedOn) return true;
    walk.actedOn = true;
    if (FireSoundEvent(*walk.met, double(walk.metRow), nullptr)) return true;
    walk.endRow = walk.metRow;
    return false;
}

// Frames may lie rows apart (a capture at a few frames a second, a slow
// machine), and an event held for less than that would fall between them:
// each event of the whole rows a straight run has passed since the last
// frame, up to this frame's `row`, acts once, in row order, before the
// frame's own. Rows that go on in the last frame's event, or end in this
// frame's own (`own`), add nothing. Backwards is no straight run: nothing
// acts. Returns the row of an event that ends the show, -1 for none.
int64_t ActOnPassedEvents(double row, const EventRule* own) {
    const int64_t to = WholeRow(row);
    PassedWalk walk{runSoFar.event, runSoFar.lastRow + 1, true};
    if (to >= runSoFar.lastRow) {
        WalkEventTurns(
            showTracks[kControl2], runSoFar.lastRow + 1, to,
            [](void* context, int64_t turnRow, const EventRule* rule) {
                PassedWalk& w = *static_cast<PassedWalk*>(context);
                // The first rows may go on in the last frame's event.
                if (turnRow == w.metRow && rule == w.met) return true;
                if (!ActOnMet(w)) return false;
                w = {rule, turnRow, false};
                return true;
            },
            &walk);
        if (walk.endRow < 0 && walk.met != own) ActOnMet(walk);
    }
    runSoFar = {to, own};
    return walk.endRow;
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
    // the music to the row.
    CarriedState state;
    WalkShowRows(
        showTracks[kControl1], showTracks[kControl2], 0, WholeRow(row),
        [&](const ShowStretch& stretch) {
            const EventRule* event = stretch.event;
            if (event && event->action == EventAction::VoiceOverMutedMusic) {
                state.muted = true;
            }
            if (event && event->action == EventAction::MusicBack) state.muted = false;
            if (state.countdownFrom < 0 && stretch.scene && stretch.scene->startsCountdown) {
                state.countdownFrom = stretch.firstRow;
            }
            return true;
        });
    return state;
}

// Rows from where the timeline written reads 00:00 to where the plan puts it.
double ScrollShiftRows(const BreakPlan& plan) {
    return static_cast<double>(plan.zeroShowRow - plan.timeline.zeroRow);
}

// What the texts tell of the break, as its clock starts: its length, and
// for a fitted show a scroller on show time.
std::optional<BreakInTexts> BreakToldInTexts() {
    if (!BreakClockShown()) return std::nullopt;
    BreakInTexts told{BreakSecondsLeft(), std::nullopt};
    if (const BreakPlan* plan = FittedPlan()) told.scrollShiftRows = ScrollShiftRows(*plan);
    return told;
}

// The plain show's scroller stands where its track says at the music's row;
// a fitted show's on show time, so that it reads on through every jump of
// the music and as far as the plan it plays now goes.
void DrawShowScroller(double row) {
    const BreakPlan* plan = FittedPlan();
    if (!plan) {
        lastFrame.scrollX = SampleKeyTrack(showTracks[kFishZ], row);
        return DrawScroller(row);
    }
    const ScrollPath path = ScrollPathOf(showTracks[kFishZ]);
    const double shift = ScrollShiftRows(*plan);
    const double showRow = BreakClockSeconds() * ROWS_PER_SECOND;
    lastFrame.scrollX = ScrollXOnShowTime(path, showRow, shift);
    DrawScrollerOnShowTime(lastFrame.scrollX, ScrollRoomOnShowTime(path, shift));
}

// The line a cue plays: under a break's clock, the one that tells the
// break says the time left as the cue starts it.
platform::StreamHandle VoiceOfCue(const AnnouncementCue& cue) {
    if (cue.tellsBreak && BreakClockShown()) return BreakVoiceLine(BreakSecondsLeft());
    return *cue.voice;
}

}  // namespace

void InitDemo() {
    const bool sound = OpenAudio();
    // The tracks open in every case: without sound the show still runs to
    // its end, on a silent clock.
    OpenShowTracks();
    LoadOutlineFonts();
    LoadShowTexts();
    // Decoded while the texture loader works.
    if (BreakRequested()) LoadBreakVoice();
    SetGlobalGlState();
    if (TexturesLoaded.load() < 1) DrawFirstFrameAhead();
    // While the textures load, not in the frame that takes a new message.
    if (theApp.liveScrollMessage) PrepareLiveScrollMessages();
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (TexturesLoaded.load() < 1);
    StartFittedShow();
    StartRunAt(0.0);
    TellBreakInShowTexts(BreakToldInTexts());
    ReportStartupProblems(sound);
    StartMusic();
}

void UpdateScene(const SceneRule& scene, float parameter, double row) {
    if (scene.startsCountdown) CountdownRunning = true;
    if (scene.overlay == Overlay::Announcement) {
        if (const AnnouncementCue* cue = FindAnnouncementCue(parameter)) {
            platform::PlayStream(VoiceOfCue(*cue), false);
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
    // The crew's commands act between frames: the clock shows their end now.
    ApplyBreakCommands(lastFrame.scene, lastFrame.event);
    const double row = MusicSeconds() * ROWS_PER_SECOND;
    FrameReading& v = lastFrame;
    v.row = row;
    v.endRow = -1.0;
    v.scene = SampleKeyTrack(showTracks[kControl1], row);
    v.event = SampleKeyTrack(showTracks[kControl2], row);
    for (int i = 0; i < 6; ++i) v.camera[i] = SampleKeyTrack(showTracks[kTrack1 + i], row);

    // Tracks that never send 107 still end with their music.
    if (MusicOver()) return FrameResult::ShowEnded;

    if (FollowBreakJumps()) RestoreRunStateAfterJump(row);
    float parameter = v.event;
    const EventRule* event = FindEventRule(TruncateControlValue(v.event));
    v.endRow = double(ActOnPassedEvents(row, event));
    if (v.endRow < 0.0 && event && !FireSoundEvent(*event, row, &parameter)) v.endRow = row;
    if (v.endRow >= 0.0) return FrameResult::ShowEnded;

    if (const SceneRule* scene = FindSceneRule(TruncateControlValue(v.scene))) {
        UpdateScene(*scene, parameter, row);
        DrawScene(*scene, parameter, v.camera);
    }
    DrawShowScroller(row);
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
    StartRunAt(row);
}

void RestoreRunStateAfterJump(double row) {
    platform::SetStreamVolume(musicStream, CarriedStateAt(row).muted ? 0.0f : 1.0f);
    ResetFishSchools();
    StartRunAt(row);
}
