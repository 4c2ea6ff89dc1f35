#include "director/break_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "director/director.h"
#include "director/show_rules.h"
#include "platform/audio/audio.h"
#include "platform/audio/sound_decoder.h"
#include "platform/system/file_bytes.h"
#include "platform/system/local_time.h"
#include "timeline/audio.h"
#include "timeline/show_tracks.h"

namespace {

constexpr int64_t kSecondsPerDay = 24 * 3600;

// A row's scene and event by the rules; null for values no rule has.
const SceneRule* SceneAt(const KeyTrack* control1, int64_t row) {
    return FindSceneRule(TruncateControlValue(SampleKeyTrack(control1, static_cast<double>(row))));
}

const EventRule* EventAt(const KeyTrack* control2, int64_t row) {
    return FindEventRule(TruncateControlValue(SampleKeyTrack(control2, static_cast<double>(row))));
}

bool IsAnnouncement(const SceneRule* rule) {
    return rule && rule->overlay == Overlay::Announcement;
}
bool StartsClock(const SceneRule* rule) {
    return rule && rule->startsCountdown;
}
bool IsClosingWord(const SceneRule* rule) {
    return rule && rule->overlay == Overlay::ClosingWord;
}
bool EndsShow(const EventRule* rule) {
    return rule && rule->action == EventAction::EndShow;
}

// "scene 2": the value of the first scene the test holds for, for messages.
template <typename Test>
std::string SceneName(Test test) {
    for (const SceneRule& rule : kSceneRules) {
        if (test(&rule)) return "scene " + std::to_string(static_cast<int32_t>(rule.scene));
    }
    return "a scene";
}

std::string EndEventName() {
    const EventRule* end = FindEventRuleFor(EventAction::EndShow);
    return end ? "event " + std::to_string(static_cast<int32_t>(end->event)) : "the end event";
}

// After its last key a track holds its value: nothing new happens there.
int64_t SettledRow(const KeyTrack* track) {
    return track && track->keyCount > 0 ? track->keys[track->keyCount - 1].row : 0;
}

std::string Clock(int64_t row) {
    return FormatShowTime(row);
}

}  // namespace

bool ReadBreakTimeline(const KeyTrack* control1, const KeyTrack* control2,
                       const trackc::LoopSection& loop, int32_t lastRow, BreakTimeline* timeline,
                       std::vector<std::string>* problems) {
    const size_t problemsBefore = problems->size();
    int64_t clockStart = -1, afterAnnouncement = 0, closing = -1, end = -1;
    const int64_t scanTo =
        std::min<int64_t>(lastRow, std::max(SettledRow(control1), SettledRow(control2)) + 1);
    for (int64_t row = 0; row <= scanTo; ++row) {
        if (EndsShow(EventAt(control2, row))) {
            end = row;
            break;
        }
        const SceneRule* scene = SceneAt(control1, row);
        if (IsAnnouncement(scene)) afterAnnouncement = row + 1;
        if (StartsClock(scene) && clockStart < 0) clockStart = row;
        if (IsClosingWord(scene) && closing < 0) closing = row;
    }

    const std::string in = "the loop in " + Clock(loop.inRow);
    const std::string out = "the loop out " + Clock(loop.outRow);
    for (const auto& [row, name] : {std::pair{loop.inRow, &in}, std::pair{loop.outRow, &out}}) {
        if (row % kRowsPerBar != 0) {
            problems->push_back(*name + " is not on a bar line (a bar is " +
                                std::to_string(kRowsPerBar) + " rows, 2 s of music)");
        }
    }
    if (loop.inRow < 0 || loop.outRow <= loop.inRow) {
        problems->push_back(out + " does not come after " + in);
    }
    if (loop.outRow > lastRow) {
        problems->push_back(out + " lies beyond the music's end at " + Clock(lastRow));
    }
    if (afterAnnouncement > loop.inRow) {
        problems->push_back(in + " comes before the announcement (" + SceneName(IsAnnouncement) +
                            ") ends at " + Clock(afterAnnouncement) + ": it would be heard again");
    }
    const std::string clockScene = SceneName(StartsClock);
    int64_t zero = -1;
    if (clockStart < 0) {
        problems->push_back("no row of " + clockScene +
                            " starts the clock, so no 00:00 can be fitted");
    } else {
        zero = clockStart + int64_t{kCountdownFromSeconds} * static_cast<int64_t>(ROWS_PER_SECOND);
        if (loop.inRow < clockStart) {
            problems->push_back(in + " comes before the clock starts (" + clockScene + ") at " +
                                Clock(clockStart));
        }
        if (loop.outRow > zero) {
            problems->push_back(out + " comes after the clock reads 00:00 at " + Clock(zero));
        }
    }
    if (closing >= 0 && loop.outRow > closing) {
        problems->push_back(out + " comes after the closing word (" + SceneName(IsClosingWord) +
                            ") at " + Clock(closing));
    }
    if (end >= 0 && loop.outRow > end) {
        problems->push_back(out + " comes after the show ends (" + EndEventName() + ") at " +
                            Clock(end));
    }
    const int64_t showEnd = end >= 0 ? end : lastRow;
    if (zero > showEnd) {
        problems->push_back("the show ends at " + Clock(showEnd) +
                            ", before its clock reads 00:00 at " + Clock(zero));
    }
    if (problems->size() != problemsBefore) return false;
    *timeline = BreakTimeline{loop.inRow, loop.outRow, static_cast<int32_t>(zero),
                              static_cast<int32_t>(showEnd)};
    return true;
}

namespace {

// The music's last row, from its file; without one the show has no end
// but its tracks', and the silent clock runs on.
int32_t MusicLastRow() {
    constexpr int32_t kNoMusicEnd = INT32_MAX / 2;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::ReadFileBytes(kShowSounds[0].path, &bytes, &error)) return kNoMusicEnd;
    const std::unique_ptr<platform::SoundDecoder> decoder = platform::SoundDecoder::Open(bytes);
    const int64_t frames = decoder ? decoder->TotalFrames() : -1;
    if (frames <= 0) return kNoMusicEnd;
    return static_cast<int32_t>(std::min<double>(
        kNoMusicEnd, std::floor(double(frames) / decoder->rate() * ROWS_PER_SECOND)));
}

}  // namespace

BreakSetup ReadShowBreak(const std::string& timelineSource) {
    BreakSetup setup;
    CompiledShowTracks tracks;
    std::vector<std::string> errors;
    if (!timelineSource.empty()) {
        tracks = CompileShowTracks(timelineSource.c_str(), &errors, 1);
        if (!tracks.set) {
            setup.whyNot = errors.empty() ? timelineSource + " does not compile" : errors[0];
            return setup;
        }
    } else {
        tracks = ReadShowTrackFiles();
        const std::string path = trackc::LoopFilePath("res", kShowTrackSetName);
        std::vector<uint8_t> bytes;
        std::string error, note;
        if (platform::ReadFileBytes(path.c_str(), &bytes, &error)) {
            tracks.loop = trackc::DecodeLoopFile(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &note);
            if (!note.empty()) setup.whyNot = path + ": " + note;
        }
    }
    if (!tracks.loop) {
        if (setup.whyNot.empty()) setup.whyNot = "no loop section";
        DestroyTrackSet(tracks.set);
        return setup;
    }
    const KeyTrack* control1 =
        tracks.set && tracks.set->trackCount > kControl1 ? tracks.set->tracks[kControl1] : nullptr;
    const KeyTrack* control2 =
        tracks.set && tracks.set->trackCount > kControl2 ? tracks.set->tracks[kControl2] : nullptr;
    BreakTimeline timeline;
    std::vector<std::string> problems;
    if (ReadBreakTimeline(control1, control2, *tracks.loop, MusicLastRow(), &timeline, &problems)) {
        setup.timeline = timeline;
    } else {
        setup.whyNot = problems.empty() ? "the loop section does not fit" : problems[0];
    }
    DestroyTrackSet(tracks.set);
    return setup;
}

double BreakSecondsAt(const BreakRequest& request, double localSecondsOfDay) {
    if (request.forSeconds >= 0) return request.forSeconds;
    double left = request.untilSecondOfDay - localSecondsOfDay;
    if (left < 0.0) left += kSecondsPerDay;
    return left;
}

double BreakSecondsNow(const BreakRequest& request) {
    return BreakSecondsAt(request, request.startAtSecondOfDay >= 0 ? request.startAtSecondOfDay
                                                                   : platform::LocalSecondsOfDay());
}

BreakPlan PlanShowBreak(const BreakRequest& request, double breakSeconds) {
    if (!request.setup.timeline) {
        BreakPlan none;
        none.breakSeconds = breakSeconds;
        return none;
    }
    return PlanBreak(*request.setup.timeline, breakSeconds);
}

namespace {

// The break asked for, and the plan played.
std::optional<BreakRequest> requested;
std::optional<BreakPlan> plan;
// The break's length from the first frame, as measured then.
double breakLength = 0.0;
std::vector<BreakJump> jumps;
// The jumps whose new place the frames have followed.
size_t jumpsFollowed = 0;

// The jumps back to the loop in come first, then a cut pass's.
size_t BackJumpsTaken(size_t taken) {
    size_t backs = 0;
    for (size_t i = 0; i < taken && i < jumps.size(); ++i) {
        if (jumps[i].toRow == plan->timeline.loopInRow) ++backs;
    }
    return backs;
}

void HandJumpsToMusic(size_t taken) {
    std::vector<MusicJump> music;
    music.reserve(jumps.size());
    for (const BreakJump& jump : jumps) {
        music.push_back({jump.fromRow / ROWS_PER_SECOND, jump.toRow / ROWS_PER_SECOND});
    }
    SetMusicJumps(music, taken);
    jumpsFollowed = taken;
}

}  // namespace

void FitShowToBreak(const BreakRequest& request) {
    requested = request;
}

void ForgetBreak() {
    requested.reset();
    plan.reset();
    jumps.clear();
    jumpsFollowed = 0;
    StopBreakClock();
}

void StartFittedShow() {
    plan.reset();
    jumps.clear();
    jumpsFollowed = 0;
    if (!requested) return;
    const double seconds = BreakSecondsNow(*requested);
    breakLength = seconds;
    const BreakPlan planned = PlanShowBreak(*requested, seconds);
    if (planned.fit == BreakFit::Fitted) {
        plan = planned;
        jumps = BreakJumps(planned);
        HandJumpsToMusic(0);
    } else if (!requested->setup.timeline) {
        std::fprintf(stderr,
                     "interlude: the show cannot be fitted to the break (%s); it plays as "
                     "written, and the clock shows the time left\n",
                     requested->setup.whyNot.c_str());
    } else {
        // Time passed between the command line and the first frame.
        std::string why = FormatBreakPlan(planned);
        if (!why.empty() && why.back() == '\n') why.pop_back();
        std::fprintf(stderr, "interlude: %s; the show plays as written\n", why.c_str());
    }
    StartBreakClock(seconds, requested->showClock);
}

const BreakPlan* FittedPlan() {
    return plan ? &*plan : nullptr;
}

void FollowBreakJumps(double row) {
    if (!plan) return;
    const size_t taken = MusicJumpsTaken();
    if (taken == jumpsFollowed) return;
    jumpsFollowed = taken;
    RestoreRunStateAfterJump(row);
}

bool VoiceLinePlaysAt(double row) {
    if (!plan) return true;
    const bool inSection = row >= plan->timeline.loopInRow && row < plan->timeline.loopOutRow;
    return !inSection || BackJumpsTaken(MusicJumpsTaken()) == 0;
}

void KeepBreakPlanAfterSeek(double musicSeconds) {
    if (!plan) return;
    const double row = musicSeconds * ROWS_PER_SECOND;
    const BreakTimeline& t = plan->timeline;
    // Inside the section the pass stays, but for a cut pass past its cut:
    // that place belongs to the pass before (or, in a shortened show, to
    // none, and the music plays on as written).
    size_t backs = BackJumpsTaken(MusicJumpsTaken());
    const size_t allBacks = BackJumpsTaken(jumps.size());
    if (plan->cutPass && backs == allBacks && row >= t.loopInRow + plan->cutPassRows) {
        backs = backs > 0 ? backs - 1 : 0;
    }
    size_t taken = backs;
    if (row < t.loopInRow) taken = 0;
    if (row >= t.loopOutRow) taken = jumps.size();
    HandJumpsToMusic(taken);
}

void RefitShowToTimeline(const std::optional<trackc::LoopSection>& loop) {
    if (!requested) return;
    // The break stays; only the timeline it is fitted to changes.
    BreakSetup setup;
    BreakTimeline timeline;
    std::vector<std::string> problems;
    const double music = MusicLengthSeconds();
    const auto lastRow = static_cast<int32_t>(music > 0.0 ? std::floor(music * ROWS_PER_SECOND)
                                                          : double(INT32_MAX / 2));
    if (!loop) {
        setup.whyNot = "no loop section";
    } else if (ReadBreakTimeline(showTracks[kControl1], showTracks[kControl2], *loop, lastRow,
                                 &timeline, &problems)) {
        setup.timeline = timeline;
    } else {
        setup.whyNot = problems.empty() ? "the loop section does not fit" : problems[0];
    }
    requested->setup = setup;
    const size_t backs = plan ? BackJumpsTaken(MusicJumpsTaken()) : 0;
    const BreakPlan planned = PlanShowBreak(*requested, breakLength);
    if (planned.fit != BreakFit::Fitted) {
        if (plan) {
            std::fprintf(stderr,
                         "interlude: the show can no longer be fitted to the break (%s); it "
                         "plays as written\n",
                         setup.timeline ? "too short" : setup.whyNot.c_str());
        }
        plan.reset();
        jumps.clear();
        SetMusicJumps({}, 0);
        jumpsFollowed = 0;
        return;
    }
    plan = planned;
    jumps = BreakJumps(planned);
    // The pass it was in, as far as the new plan has it.
    HandJumpsToMusic(std::min(backs, BackJumpsTaken(jumps.size())));
    KeepBreakPlanAfterSeek(MusicSeconds());
}

double FittedShowSecondsOfMusic() {
    double row = MusicSeconds() * ROWS_PER_SECOND;
    if (plan) {
        const size_t taken = std::min(MusicJumpsTaken(), jumps.size());
        for (size_t i = 0; i < taken; ++i) row += jumps[i].fromRow - jumps[i].toRow;
    }
    return row / ROWS_PER_SECOND;
}
