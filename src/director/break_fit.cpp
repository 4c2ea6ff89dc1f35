/*
 * Fits the show to a break: it reads the control tracks into a BreakTimeline and checks a loop
 * section against it, turns the length asked for into a BreakPlan, and keeps one file-wide
 * FittedShow that ties that plan to the music's jumps. FitShowToBreak only stores the request;
 * StartFittedShow plans it when the music is about to start, and each frame then compares
 * MusicJumpsTaken with the count the plan has followed. A rehearsal's seeks and recompiles go
 * through KeepBreakPlanAfterSeek and RefitShowToTimeline, which hand the music a new count of
 * jumps already taken. ForgetBreak clears everything for the next show.
 */
#include "director/break_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "director/show_rules.h"
#include "director/show_walk.h"
#include "platform/audio/audio.h"
#include "platform/audio/sound_decoder.h"
#include "platform/system/file_bytes.h"
#include "platform/system/local_time.h"
#include "timeline/show_sound.h"
#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

namespace {

// Added when the time of day asked for has already passed today, so the break runs to its next
// occurrence.
constexpr int64_t kSecondsPerDay = 24 * 3600;

// These tests accept a null rule, so stretches whose scene has no rule simply match none of them.
bool IsAnnouncement(const SceneRule* rule) {
    return rule && rule->overlay == Overlay::Announcement;
}
bool StartsClock(const SceneRule* rule) {
    return rule && rule->startsCountdown;
}
bool IsClosingWord(const SceneRule* rule) {
    return rule && rule->overlay == Overlay::ClosingWord;
}

// "scene 2": the value of the first scene the test holds for, for messages.
template <typename Test>
std::string SceneName(Test test) {
    for (const SceneRule& rule : kSceneRules) {
        if (test(&rule)) return "scene " + std::to_string(static_cast<int32_t>(rule.scene));
    }
    // Reached only when no rule in kSceneRules passes the test; the message still reads as a
    // sentence.
    return "a scene";
}

std::string EndEventName() {
    // A value of 0 is not named in the message, which then uses the generic wording.
    const int32_t end = EventValueFor(EventAction::EndShow);
    return end != 0 ? "event " + std::to_string(end) : "the end event";
}

}  // namespace

bool ReadBreakTimeline(const KeyTrack* control1, const KeyTrack* control2,
                       const trackc::LoopSection& loop, int32_t lastRow, BreakTimeline* timeline,
                       std::vector<std::string>* problems) {
    // Only problems added by this call decide the result; any the caller passed in are kept and do
    // not count against the loop.
    const size_t problemsBefore = problems->size();
    // -1 marks "not seen". afterAnnouncement starts at 0, so a show with no announcement puts no
    // lower bound on the loop in.
    int64_t clockStart = -1, afterAnnouncement = 0, closing = -1, end = -1;
    // The walk ends at the music's last row or one row past SettledRow of the two control tracks,
    // whichever comes first.
    const int64_t scanTo = std::min<int64_t>(lastRow, SettledRow(control1, control2) + 1);
    WalkShowRows(control1, control2, 0, scanTo, [&](const ShowStretch& stretch) {
        // The first end event stops the walk, so scenes after it are never read.
        if (EndsShow(stretch.event)) {
            end = stretch.firstRow;
            return false;
        }
        // This is overwritten on each announcement stretch, so it ends up one row past the last
        // one.
        if (IsAnnouncement(stretch.scene)) afterAnnouncement = stretch.lastRow + 1;
        // Only the first row that starts the countdown and the first closing word count; later
        // ones are ignored.
        if (StartsClock(stretch.scene) && clockStart < 0) clockStart = stretch.firstRow;
        if (IsClosingWord(stretch.scene) && closing < 0) closing = stretch.firstRow;
        return true;
    });

    const std::string in =
        "the loop in " + FormatShowTime(loop.inRow / ROWS_PER_SECOND, TimeForm::Hours);
    const std::string out =
        "the loop out " + FormatShowTime(loop.outRow / ROWS_PER_SECOND, TimeForm::Hours);
    // Both ends are checked the same way, and each end that is off a bar line gives its own
    // sentence.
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
        problems->push_back(out + " lies beyond the music's end at " +
                            FormatShowTime(lastRow / ROWS_PER_SECOND, TimeForm::Hours));
    }
    // A loop in exactly one row past the announcement passes; any earlier in would repeat part of
    // the announcement on each pass.
    if (afterAnnouncement > loop.inRow) {
        problems->push_back(in + " comes before the announcement (" + SceneName(IsAnnouncement) +
                            ") ends at " +
                            FormatShowTime(afterAnnouncement / ROWS_PER_SECOND, TimeForm::Hours) +
                            ": it would be heard again");
    }
    const std::string clockScene = SceneName(StartsClock);
    int64_t zero = -1;
    if (clockStart < 0) {
        problems->push_back("no row of " + clockScene +
                            " starts the clock, so no 00:00 can be fitted");
    } else {
        // The clock's 00:00 in rows. For instance, were there 10 rows a second and a 60 s
        // countdown, a clock starting at row 500 would read 00:00 at row 1100.
        zero = clockStart + int64_t{kCountdownFromSeconds} * static_cast<int64_t>(ROWS_PER_SECOND);
        if (loop.inRow < clockStart) {
            problems->push_back(in + " comes before the clock starts (" + clockScene + ") at " +
                                FormatShowTime(clockStart / ROWS_PER_SECOND, TimeForm::Hours));
        }
        // The whole section must lie before 00:00; an out exactly on it is allowed.
        if (loop.outRow > zero) {
            problems->push_back(out + " comes after the clock reads 00:00 at " +
                                FormatShowTime(zero / ROWS_PER_SECOND, TimeForm::Hours));
        }
    }
    // These two checks apply only when the walk saw a closing word or an end event.
    if (closing >= 0 && loop.outRow > closing) {
        problems->push_back(out + " comes after the closing word (" + SceneName(IsClosingWord) +
                            ") at " + FormatShowTime(closing / ROWS_PER_SECOND, TimeForm::Hours));
    }
    if (end >= 0 && loop.outRow > end) {
        problems->push_back(out + " comes after the show ends (" + EndEventName() + ") at " +
                            FormatShowTime(end / ROWS_PER_SECOND, TimeForm::Hours));
    }
    // Without an end event the show ends with the music. zero stays -1 when the clock never
    // started, and -1 never exceeds showEnd here.
    const int64_t showEnd = end >= 0 ? end : lastRow;
    if (zero > showEnd) {
        problems->push_back("the show ends at " +
                            FormatShowTime(showEnd / ROWS_PER_SECOND, TimeForm::Hours) +
                            ", before its clock reads 00:00 at " +
                            FormatShowTime(zero / ROWS_PER_SECOND, TimeForm::Hours));
    }
    // On failure *timeline is left untouched. On success zero was checked not to pass showEnd,
    // which is within lastRow, so both casts keep their values.
    if (problems->size() != problemsBefore) return false;
    *timeline = BreakTimeline{loop.inRow, loop.outRow, static_cast<int32_t>(zero),
                              static_cast<int32_t>(showEnd)};
    return true;
}

namespace {

// The music's last row, from its file; without one the show has no end
// but its tracks', and the silent clock runs on.
int32_t MusicLastRow() {
    // This is returned whenever the music cannot be read or measured, so that only the tracks
    // bound the show.
    constexpr int32_t kNoMusicEnd = INT32_MAX / 2;
    std::vector<uint8_t> bytes;
    std::string error;
    // Only the first show sound is measured.
    if (!platform::ReadFileBytes(kShowSounds[0].path, &bytes, &error)) return kNoMusicEnd;
    const std::unique_ptr<platform::SoundDecoder> decoder = platform::SoundDecoder::Open(bytes);
    const int64_t frames = decoder ? decoder->TotalFrames() : -1;
    // A decoder that fails to open, or that reports no frames, counts as no music.
    if (frames <= 0) return kNoMusicEnd;
    // Frames divided by the sample rate give seconds, for example 9,600,000 frames at 48000 Hz is
    // 200 s. Multiplied by ROWS_PER_SECOND and floored, this is a row the music fully reaches,
    // capped at kNoMusicEnd.
    return static_cast<int32_t>(std::min<double>(
        kNoMusicEnd, std::floor(double(frames) / decoder->rate() * ROWS_PER_SECOND)));
}

}  // namespace

BreakSetup ReadShowBreak(const std::string& timelineSource) {
    BreakSetup setup;
    CompiledShowTracks tracks;
    std::vector<std::string> errors;
    // A rehearsal's source is compiled into its own track set. On failure the first compile error
    // is the reason, and no timeline is set.
    if (!timelineSource.empty()) {
        tracks = CompileShowTracks(timelineSource.c_str(), &errors, 1);
        if (!tracks.set) {
            setup.whyNot = errors.empty() ? timelineSource + " does not compile" : errors[0];
            return setup;
        }
    } else {
        // Without a source, the track files are read, and the loop section comes from its own file
        // under res/. A missing loop file leaves no loop, and a decoding note is kept as the
        // reason.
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
    // From here on every path destroys the track set; ReadBreakTimeline only borrows it through
    // the two control pointers.
    if (!tracks.loop) {
        if (setup.whyNot.empty()) setup.whyNot = "no loop section";
        DestroyTrackSet(tracks.set);
        return setup;
    }
    // Each control is null when there is no set, or when the set has too few tracks.
    const KeyTrack* control1 =
        tracks.set && tracks.set->trackCount > kControl1 ? tracks.set->tracks[kControl1] : nullptr;
    const KeyTrack* control2 =
        tracks.set && tracks.set->trackCount > kControl2 ? tracks.set->tracks[kControl2] : nullptr;
    BreakTimeline timeline;
    std::vector<std::string> problems;
    if (ReadBreakTimeline(control1, control2, *tracks.loop, MusicLastRow(), &timeline, &problems)) {
        setup.timeline = timeline;
    } else {
        // Only the first problem is kept, as the one-sentence reason.
        setup.whyNot = problems.empty() ? "the loop section does not fit" : problems[0];
    }
    DestroyTrackSet(tracks.set);
    return setup;
}

double BreakSecondsAt(const BreakRequest& request, double localSecondsOfDay) {
    // A length asked for wins over a time of day and is used as given.
    if (request.forSeconds >= 0) return request.forSeconds;
    double left = request.untilSecondOfDay - localSecondsOfDay;
    // Wrapping gives the next occurrence: until 3600 (01:00) from 82800 (23:00) gives -79200 +
    // 86400 = 7200 s, and the same second gives 0.
    if (left < 0.0) left += kSecondsPerDay;
    return left;
}

double BreakSecondsNow(const BreakRequest& request) {
    // With --start-at the first frame's time of day is fixed, so a still or a capture gets the
    // same length on every run.
    return BreakSecondsAt(request, request.startAtSecondOfDay >= 0 ? request.startAtSecondOfDay
                                                                   : platform::LocalSecondsOfDay());
}

BreakPlan PlanShowBreak(const BreakRequest& request, double breakSeconds) {
    // Without a timeline the plan carries only the length, so the clock can still count down.
    if (!request.setup.timeline) {
        BreakPlan none;
        none.breakSeconds = breakSeconds;
        return none;
    }
    return PlanBreak(*request.setup.timeline, breakSeconds);
}

namespace {

// A plan the show plays: its jumps and how many of them the frames have
// followed.
struct PlayedPlan {
    BreakPlan plan;
    std::vector<BreakJump> jumps;
    // How many jumps the show has already reacted to; each frame compares this with
    // MusicJumpsTaken.
    size_t jumpsFollowed = 0;
};

// The break asked for, its length from the first frame as measured then,
// and the plan played (none: the show plays as written).
struct FittedShow {
    std::optional<BreakRequest> requested;
    double breakLength = 0.0;
    std::optional<PlayedPlan> played;
};
// The single show's state, shared by every function below and reset as a whole by ForgetBreak.
FittedShow fitted;

// The jumps back to the loop in come first, then a cut pass's.
size_t BackJumpsTaken(size_t taken) {
    // This needs a played plan. It counts, among the first `taken` jumps, those that land on the
    // loop in; a jump landing anywhere else is not a new pass, and a `taken` beyond the list
    // counts only the list.
    const PlayedPlan& played = *fitted.played;
    size_t backs = 0;
    for (size_t i = 0; i < taken && i < played.jumps.size(); ++i) {
        if (played.jumps[i].toRow == played.plan.timeline.loopInRow) ++backs;
    }
    return backs;
}

std::vector<MusicJump> MusicJumpsOf(const std::vector<BreakJump>& jumps) {
    std::vector<MusicJump> music;
    music.reserve(jumps.size());
    for (const BreakJump& jump : jumps) {
        // Rows become seconds of music for the audio side.
        music.push_back({jump.fromRow / ROWS_PER_SECOND, jump.toRow / ROWS_PER_SECOND});
    }
    return music;
}

void HandJumpsToMusic(size_t taken) {
    PlayedPlan& played = *fitted.played;
    // The music gets the whole list, with its first `taken` marked as taken. Recording the same
    // count here keeps FollowBreakJumps from treating the hand-over as a jump.
    SetMusicJumps(MusicJumpsOf(played.jumps), taken);
    played.jumpsFollowed = taken;
}

}  // namespace

void FitShowToBreak(const BreakRequest& request) {
    // The request is only stored; planning waits for StartFittedShow, so the length is measured at
    // the first frame.
    fitted.requested = request;
}

bool BreakRequested() {
    return fitted.requested.has_value();
}

void ForgetBreak() {
    // Request and plan are cleared together, so BreakRequested is false and FittedPlan is null
    // until a new request.
    fitted = {};
    StopBreakClock();
}

void StartFittedShow() {
    // A previous show's plan is dropped even when no break is asked for.
    fitted.played.reset();
    if (!fitted.requested) return;
    const BreakRequest& requested = *fitted.requested;
    const double seconds = BreakSecondsNow(requested);
    // The length measured now is kept, and later refits plan on it rather than on a new reading of
    // the clock.
    fitted.breakLength = seconds;
    const BreakPlan planned = PlanShowBreak(requested, seconds);
    // Only a fitted plan changes the music; the other two cases differ only in what is said.
    if (planned.fit == BreakFit::Fitted) {
        fitted.played = PlayedPlan{planned, BreakJumps(planned)};
        HandJumpsToMusic(0);
    } else if (!requested.setup.timeline) {
        std::fprintf(stderr,
                     "interlude: the show cannot be fitted to the break (%s); it plays as "
                     "written, and the clock shows the time left\n",
                     requested.setup.whyNot.c_str());
    } else {
        // Time passed between the command line and the first frame.
        std::string why = FormatBreakPlan(planned);
        if (!why.empty() && why.back() == '\n') why.pop_back();
        std::fprintf(stderr, "interlude: %s; the show plays as written\n", why.c_str());
    }
    // The clock starts on the measured length in every case, fitted or not.
    StartBreakClock(seconds, requested.showClock);
}

const BreakPlan* FittedPlan() {
    return fitted.played ? &fitted.played->plan : nullptr;
}

void PlayBreakPlan(const BreakPlan& plan, size_t keptJumps) {
    if (!fitted.played) return;
    PlayedPlan& played = *fitted.played;
    // Plan and jumps are replaced together. jumpsFollowed cannot stay above keptJumps, because
    // jumps past those are new ones taken from this list.
    played.plan = plan;
    played.jumps = BreakJumps(plan);
    played.jumpsFollowed = std::min(played.jumpsFollowed, keptJumps);
    // The new plan's length becomes the one a later refit plans for.
    fitted.breakLength = plan.breakSeconds;
    ReplaceMusicJumpsToCome(MusicJumpsOf(played.jumps), keptJumps);
}

double BreakLocalSecondsOfDay() {
    if (fitted.requested && fitted.requested->startAtSecondOfDay >= 0) {
        // With --start-at, the time of day is the given start plus the break clock's seconds; it
        // is not wrapped at midnight here.
        return fitted.requested->startAtSecondOfDay + BreakClockSeconds();
    }
    return platform::LocalSecondsOfDay();
}

bool FollowBreakJumps() {
    if (!fitted.played) return false;
    const size_t taken = MusicJumpsTaken();
    // Each change is reported once: the count is taken over, so the next frame compares against
    // it.
    if (taken == fitted.played->jumpsFollowed) return false;
    fitted.played->jumpsFollowed = taken;
    return true;
}

bool VoiceLinePlaysAt(double row) {
    // Without a plan, every voice line plays.
    if (!fitted.played) return true;
    const BreakTimeline& t = fitted.played->plan.timeline;
    const bool inSection = row >= t.loopInRow && row < t.loopOutRow;
    // A line plays outside the section, or inside it before the first jump back; after any jump
    // back the section is a repeat.
    return !inSection || BackJumpsTaken(MusicJumpsTaken()) == 0;
}

void KeepBreakPlanAfterSeek(double musicSeconds) {
    if (!fitted.played) return;
    const BreakPlan& plan = fitted.played->plan;
    const double row = musicSeconds * ROWS_PER_SECOND;
    const BreakTimeline& t = plan.timeline;
    // Inside the section the pass stays, but for a cut pass past its cut:
    // that place belongs to the pass before (or, in a shortened show, to
    // none, and the music plays on as written).
    size_t backs = BackJumpsTaken(MusicJumpsTaken());
    // Back jumps in the whole plan. When backs equals this, the last pass has begun.
    const size_t allBacks = BackJumpsTaken(fitted.played->jumps.size());
    // For example, with loop in 1000, a cut pass of 150 rows and two backs, both taken: a seek to
    // row 1200 is past the cut, so backs drops to 1 and the second back jump is still to come.
    if (plan.cutPass && backs == allBacks && row >= t.loopInRow + plan.cutPassRows) {
        backs = backs > 0 ? backs - 1 : 0;
    }
    size_t taken = backs;
    // Before the section no jump counts as taken; past its out all of them do, whatever pass the
    // music was in.
    if (row < t.loopInRow) taken = 0;
    if (row >= t.loopOutRow) taken = fitted.played->jumps.size();
    HandJumpsToMusic(taken);
}

void RefitShowToTimeline(const std::optional<trackc::LoopSection>& loop) {
    if (!fitted.requested) return;
    // The break stays; only the timeline it is fitted to changes.
    BreakSetup setup;
    BreakTimeline timeline;
    std::vector<std::string> problems;
    // The length comes from the music now open, and with no music the same large end as
    // MusicLastRow is used. The timeline is read from showTracks, the tracks in use, and only the
    // first problem becomes the reason.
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
    fitted.requested->setup = setup;
    // The pass is counted under the old plan, before fitted.played is replaced.
    const size_t backs = fitted.played ? BackJumpsTaken(MusicJumpsTaken()) : 0;
    // The plan is made for the length stored from the first frame, not for the time left now.
    const BreakPlan planned = PlanShowBreak(*fitted.requested, fitted.breakLength);
    if (planned.fit != BreakFit::Fitted) {
        // This is said only when a plan was being played, so recompiles that keep failing to fit
        // stay quiet. Either way the music loses all its jumps.
        if (fitted.played) {
            std::fprintf(stderr,
                         "interlude: the show can no longer be fitted to the break (%s); it "
                         "plays as written\n",
                         setup.timeline ? "too short" : setup.whyNot.c_str());
        }
        fitted.played.reset();
        SetMusicJumps({}, 0);
        return;
    }
    if (!fitted.played) {
        // Said once, as its loss was: the plan's first line.
        const std::string plan = FormatBreakPlan(planned);
        std::fprintf(stderr, "interlude: the show is fitted to the break now: %s\n",
                     plan.substr(0, plan.find('\n')).c_str());
    }
    fitted.played = PlayedPlan{planned, BreakJumps(planned)};
    // The pass it was in, as far as the new plan has it.
    HandJumpsToMusic(std::min(backs, BackJumpsTaken(fitted.played->jumps.size())));
    // The music's place then corrects the pass: a place before the section, after it, or past a
    // new cut changes the count just handed over.
    KeepBreakPlanAfterSeek(MusicSeconds());
}

double FittedShowSecondsOfMusic() {
    // Each taken jump adds back the rows it skipped. A jump back from row 2000 to 1000, with the
    // music at row 1200, gives 1200 + 1000 = 2200 rows of show; a forward jump subtracts the rows
    // it skipped.
    double row = MusicSeconds() * ROWS_PER_SECOND;
    if (fitted.played) {
        const std::vector<BreakJump>& jumps = fitted.played->jumps;
        const size_t taken = std::min(MusicJumpsTaken(), jumps.size());
        for (size_t i = 0; i < taken; ++i) row += jumps[i].fromRow - jumps[i].toRow;
    }
    return row / ROWS_PER_SECOND;
}
