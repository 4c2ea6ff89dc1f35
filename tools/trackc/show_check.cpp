/*
 * Checks a show's track text against the show's scene, event and fish rules, and reports each
 * problem as "fileName:line: message". CheckShowTimeline walks the frame rows from FrameRows. At
 * each row it reads control1 as a scene number and control2 as an event number or a scene
 * parameter, and records problems in a Problems collector that says each one once. After the walk
 * it checks the mute, the end event, unused scenes, keys past the music's end, the fish.x clips of
 * the schools shown, and the loop's break timeline. The voice line lengths it needs come from
 * ShowVoiceLineSeconds, which measures each sound with SoundFileSeconds. CheckShowTexts loads the
 * show's texts and returns their problems, with the scroller cut kept apart.
 */
#include "show_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "app/countdown.h"
#include "director/break_fit.h"
#include "director/show_rules.h"
#include "platform/audio/sound_decoder.h"
#include "platform/system/file_bytes.h"
#include "render/fish_school.h"
#include "render/outline_text.h"
#include "render/show_texts.h"
#include "show_tracks_text.h"
#include "source_track.h"
#include "timeline/show_sound.h"
#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

namespace trackc {

namespace {

// Longer than this at 999, a school scene shows its fish frozen in place.
constexpr double kLongestReset = ROWS_PER_SECOND;

// "1-18".
std::string SpanText(ValueSpan span) {
    return std::to_string(span.lowest) + "-" + std::to_string(span.highest);
}

// The event's control2 number as text, or empty when EventValueFor gives 0 for the action.
std::string EventNumber(EventAction action) {
    const int32_t event = EventValueFor(action);
    return event != 0 ? std::to_string(event) : "";
}

// %.9g prints up to nine significant digits and drops trailing zeros, so 999 prints as "999" and
// 0.5 as "0.5".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Problems found, each said once.
class Problems {
public:
    // `what` tells problems at one line apart: the same `what` at the same
    // line is one problem, said the first time.
    void Add(int line, const std::string& what, const std::string& message) {
        // set::insert reports false for a (line, what) pair it already holds, so a later message
        // under the same key is dropped even if its text differs.
        if (!said_.insert({line, what}).second) return;
        found_.push_back({line, message});
    }

    std::vector<std::string> Lines(std::string_view fileName) const {
        // Sorts a copy, which keeps found_ in the order found so Lines can be called more than
        // once. stable_sort keeps problems at one line in the order they were added.
        std::vector<std::pair<int, std::string>> sorted = found_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> lines;
        for (const auto& [line, message] : sorted) {
            lines.push_back(std::string(fileName) + ":" + std::to_string(line) + ": " + message);
        }
        return lines;
    }

private:
    // Keys already said, by line and `what`; found_ holds the messages in the order they were
    // added.
    std::set<std::pair<int, std::string>> said_;
    std::vector<std::pair<int, std::string>> found_;
};

// "1, 2 or 3".
std::string CueList() {
    std::string list;
    const size_t count = std::size(kAnnouncementCues);
    for (size_t i = 0; i < count; ++i) {
        // Before the last cue the separator is " or ", before the others ", ". Three cues give "a,
        // b or c", and a single cue gives no separator.
        if (i > 0) list += i + 1 == count ? " or " : ", ";
        list += Number(kAnnouncementCues[i].value);
    }
    return list;
}

// What control2 may hold in a scene besides the events and 0: what the
// scene takes it as. Empty when the value fits; otherwise what the scene
// would have taken.
std::string UnfitParameter(const SceneRule& scene, float value) {
    // Each meaning the scene gives control2 is tried in turn, and the first one the value fits
    // returns empty. Otherwise each meaning adds what it would have taken.
    const Control2Meaning meaning = Control2MeaningIn(scene);
    // Both ends count, so 0 and 1 are valid lights and fades.
    const bool fraction = value >= 0.0f && value <= 1.0f;
    std::vector<std::string> takes;
    if (meaning.cue) {
        if (FindAnnouncementCue(value)) return "";
        takes.push_back("an announcement cue (exactly " + CueList() + ")");
    }
    if (meaning.light) {
        if (fraction) return "";
        takes.push_back("a light from 0 to 1");
    }
    if (meaning.fade) {
        if (fraction) return "";
        takes.push_back("a fade from 0 to 1");
    }
    if (meaning.schoolReset) {
        if (value == kSchoolResetValue) return "";
        takes.push_back("the school reset " + Number(kSchoolResetValue));
    }
    // Reached only when the scene gives control2 no meaning at all.
    if (takes.empty()) return "no value of control2";
    std::string wanted = takes[0];
    // Joined with " or ": a scene taking a light and a fade, given 2, yields "a light from 0 to 1
    // or a fade from 0 to 1".
    for (size_t i = 1; i < takes.size(); ++i) wanted += " or " + takes[i];
    return wanted;
}

// The rows where a frame may fall: a fine grid from 0 to the music's end,
// with every key row of the control tracks in that span.
std::vector<double> FrameRows(double musicRows, const std::vector<const Track*>& tracks) {
    std::vector<double> rows;
    // The grid ends at the last step not past musicRows. For example, musicRows of 2.5 steps gives
    // 0, 1 and 2 steps, and musicRows itself is added below.
    const int64_t steps = static_cast<int64_t>(std::floor(musicRows / kFrameSampleStep));
    // Room for the grid and the end row; the key rows may grow the vector further.
    rows.reserve(static_cast<size_t>(steps) + 2);
    for (int64_t i = 0; i <= steps; ++i) rows.push_back(static_cast<double>(i) * kFrameSampleStep);
    for (const Track* track : tracks) {
        // A track absent from the source arrives as null and adds no rows.
        if (!track) continue;
        for (const Key& key : track->keys) {
            // Keys before row 0 or past the music's end never become frames.
            if (key.row >= 0 && key.row <= musicRows) rows.push_back(key.row);
        }
    }
    rows.push_back(musicRows);
    std::sort(rows.begin(), rows.end());
    // Key rows that fall exactly on the grid, or on each other, would otherwise be checked twice.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Gives "school 3" for one school and "schools 1, 2 and 5" for three.
std::string SchoolList(const std::set<int>& schools) {
    std::string list;
    size_t at = 0;
    for (int school : schools) {
        if (at > 0) list += at + 1 == schools.size() ? " and " : ", ";
        list += std::to_string(school);
        ++at;
    }
    return (schools.size() == 1 ? "school " : "schools ") + list;
}

// The rows of fish.x each school's fish read: from their clip's start for
// as long as the school runs before it starts over. A respawning school
// starts over when its shortest clip ends; school 7's fish each run to the
// end of their own.
struct Clip {
    // Row of fish.x where the clip begins: a fish's clip start minus its delay, truncated.
    int32_t start;
    // Rows the clip runs, the largest among the fish that share its start.
    int32_t length;
    std::set<int> schools;
};

// Clips are keyed by start row, so fish of any shown school that share a start merge into one
// clip. The map also hands them back sorted by start.
std::vector<Clip> ClipsOf(const std::set<int>& schools) {
    std::map<int32_t, Clip> clips;
    for (int school : schools) {
        // School numbers start at 1, so school n is fishSchools[n - 1].
        const FishSchool& fish = fishSchools[school - 1];
        double period = 0;
        for (const FishState& state : fish.templateFish) {
            // period tracks the shortest lifetime of the template fish, with 0 meaning none seen
            // yet.
            period = period == 0 ? state.lifetime : std::min(period, state.lifetime);
        }
        for (const FishState& state : fish.templateFish) {
            // A free-running fish runs its own lifetime; any other fish runs the school's period.
            double length = fish.mode == SCHOOL_FREE_RUNNING ? state.lifetime : period;
            auto start = static_cast<int32_t>(state.clipStart - state.delay);
            Clip& clip = clips.try_emplace(start, Clip{start, 0, {}}).first->second;
            clip.length = std::max(clip.length, static_cast<int32_t>(length));
            clip.schools.insert(school);
        }
    }
    std::vector<Clip> list;
    for (const auto& [start, clip] : clips) list.push_back(clip);
    return list;
}

// fish.x only moves a fish by its change, so a clip must never fall (the
// fish would swim backwards) and must end higher than it starts.
void CheckClips(const SourceTrack& fishX, const std::set<int>& schools, Problems* problems) {
    for (const Clip& clip : ClipsOf(schools)) {
        const std::string where = "rows " + std::to_string(clip.start) + "-" +
                                  std::to_string(clip.start + clip.length) + ", the clip of " +
                                  SchoolList(clip.schools);
        // Every row from start + 1 to start + length inclusive is compared with the row before it.
        const float first = fishX.At(clip.start);
        float previous = first;
        bool fell = false;
        for (int32_t row = clip.start + 1; row <= clip.start + clip.length; ++row) {
            const float value = fishX.At(row);
            if (value < previous) {
                fell = true;
                // Reported at the line behind the row before the fall, so several falls from one
                // key's line are said once.
                problems->Add(fishX.LineAt(row - 1), "fish.x falls",
                              "fish.x falls from " + Number(previous) + " to " + Number(value) +
                                  " at row " + std::to_string(row) + ", inside " + where +
                                  ": the fish swim backwards");
            }
            previous = value;
        }
        // Checked only when nothing fell, since a fall is already a problem. A clip whose last
        // value does not exceed its first, such as 1, 1, 1, is flat.
        if (!fell && previous <= first) {
            problems->Add(fishX.LineAt(clip.start), "fish.x flat",
                          "fish.x does not grow over " + where + ": the fish do not swim");
        }
    }
}

// The voice line a frame asks for, by the control2 value that asks: an
// event's, or in the announcement a cue's. 0 for none.
int VoiceRequest(const SceneRule* scene, float eventValue, const EventRule* event) {
    // An event with a voice line wins, giving its event number. These numbers match the keys
    // ShowVoiceLineSeconds builds, because both convert the event or cue to int.
    if (event && event->voice) return static_cast<int>(event->event);
    if (scene && scene->overlay == Overlay::Announcement && FindAnnouncementCue(eventValue)) {
        // The cue value is converted to int, as it is in ShowVoiceLineSeconds.
        return static_cast<int>(eventValue);
    }
    return 0;
}

// The file of a voice line: the show's sound that opens into its handle.
const char* VoicePath(const platform::StreamHandle* voice) {
    // Matches by handle pointer. Null when no show sound has it, and ShowVoiceLineSeconds then
    // skips that request.
    for (const ShowSound& sound : kShowSounds) {
        if (sound.handle == voice) return sound.path;
    }
    return nullptr;
}

// How long a free-running school swims from the music's start: until its
// last fish's clip is over.
double FreeRunningRows(const FishSchool& school) {
    double rows = 0;
    for (const FishState& fish : school.templateFish) {
        // Largest delay plus lifetime. Fish with lifetime 100 and delay 20, and lifetime 80 and
        // delay 50, give max(120, 130) = 130; no template fish gives 0.
        rows = std::max(rows, fish.lifetime + fish.delay);
    }
    return rows;
}

// A free-running school, moved by the show's own update through the frames
// that show it: it restarts after a fish that reads too little of fish.x,
// and draws nothing once its clips are over.
void CheckFreeRunningFrame(FishSchool* school, int schoolNumber, const SceneRule& scene,
                           float parameter, double row, const SourceTrack& fishX,
                           const SourceTrack& control1, Problems* problems) {
    // Moves the checker's own copy of the school. It is called only for rows that show this
    // school, in row order.
    UpdateFishSchool(*school, parameter, row);
    bool anyDrawn = false;
    for (size_t i = 0; i < school->templateFish.size(); ++i) {
        const FishPose& fish = school->poses[i];
        anyDrawn = anyDrawn || fish.drawn;
        // Each flagged pose is reported at the line behind its fish.time, once per line.
        if (!fish.restartsSchool) continue;
        problems->Add(fishX.LineAt(fish.time), "free-running restart",
                      "fish.x is " + Number(fishX.At(fish.time)) + " at row " + Number(fish.time) +
                          ", which school " + std::to_string(schoolNumber) + " reads at " +
                          FormatShowTime(std::floor(row) / ROWS_PER_SECOND) +
                          ": at 0.1 or less the school starts over in every frame");
    }
    // No pose drawn in this frame. This is reported at control1's line, once per line, though
    // every later frame of the scene may match.
    if (!anyDrawn) {
        problems->Add(control1.LineAt(row), "free-running over",
                      "scene " + std::to_string(int32_t(scene.scene)) + " at " +
                          FormatShowTime(std::floor(row) / ROWS_PER_SECOND) +
                          " shows no fish: school " + std::to_string(schoolNumber) +
                          " swims only in the music's first " +
                          FormatShowTime(std::floor(FreeRunningRows(*school)) / ROWS_PER_SECOND));
    }
}

}  // namespace

// Keys are control2 values: event numbers first, then cue values, so a cue sharing an event's
// number overwrites its entry. Lines whose file is unknown or cannot be measured are left out, and
// their errors are discarded. CheckShowTimeline then never checks those lines for repeats.
VoiceLineSeconds ShowVoiceLineSeconds() {
    // Each control2 value that asks for a line: the events', then the cues'.
    std::vector<std::pair<int, const platform::StreamHandle*>> requests;
    for (const EventRule& rule : kEventRules) {
        if (rule.voice) requests.push_back({static_cast<int>(rule.event), rule.voice});
    }
    for (const AnnouncementCue& cue : kAnnouncementCues) {
        requests.push_back({static_cast<int>(cue.value), cue.voice});
    }
    VoiceLineSeconds lines;
    for (const auto& [request, voice] : requests) {
        double seconds = 0;
        std::string error;
        const char* path = VoicePath(voice);
        if (path && SoundFileSeconds(path, &seconds, &error)) lines[request] = seconds;
    }
    return lines;
}

ShowCheck CheckShowTimeline(const TrackSource& source, std::string_view fileName,
                            double musicSeconds, const VoiceLineSeconds& voiceLines) {
    // FindTrack can give null for an absent track; the raw pointers are kept for FrameRows and the
    // control2 key scan.
    const Track* control1Source = FindTrack(source, kShowTrackNames[kControl1]);
    const Track* control2Source = FindTrack(source, kShowTrackNames[kControl2]);
    const SourceTrack control1(control1Source);
    const SourceTrack control2(control2Source);
    const SourceTrack fishX(FindTrack(source, kShowTrackNames[kFishX]));
    // A negative music length is clamped to 0 rows.
    const double musicRows = std::max(0.0, musicSeconds * ROWS_PER_SECOND);
    // The schools move as the show moves them, on the source's fish tracks,
    // from their state at start-up.
    const ShowTracksFromText fishTracks(source);
    std::array<FishSchool, kFishSchoolCount> schools;
    // A copy of the show's schools, so updating them here leaves fishSchools as it was. Their live
    // fish, start row and poses are cleared to start-up state.
    std::copy(std::begin(fishSchools), std::end(fishSchools), schools.begin());
    for (FishSchool& school : schools) {
        school.liveFish = {};
        school.startRow = 0.0;
        school.poses = {};
    }

    ShowCheck check;
    Problems problems;
    std::set<int> scenesShown;
    std::set<int> schoolsShown;
    int previousSchool = 0;
    // Below 0 while no reset is being held.
    double resetSince = -1;  // the row where control2 took 999 in a school scene
    bool muted = false;
    // The loop section's ends are cuts of the music: a voice line must not
    // hold it muted across them.
    const LoopSection* loop = source.loop ? &*source.loop : nullptr;
    // Makes sure the loop mute problem is reported only once.
    bool mutedAcrossLoop = false;
    double mutedAt = 0;
    int muteEvent = 0;
    int muteLine = 0;
    int heldVoice = 0;  // the voice line the frames ask for, and since when
    double heldSince = 0;
    // Stays at the music's end unless an end event is reached.
    check.endRow = musicRows;

    std::vector<double> frameRows = FrameRows(musicRows, {control1Source, control2Source});
    if (loop) {
        // Looked at exactly, as the key rows are.
        for (const int32_t end : {loop->inRow, loop->outRow}) {
            if (end <= musicRows) frameRows.push_back(end);
        }
        std::sort(frameRows.begin(), frameRows.end());
        frameRows.erase(std::unique(frameRows.begin(), frameRows.end()), frameRows.end());
    }
    for (double row : frameRows) {
        // TruncateControlValue turns the float track values into scene and event numbers.
        const int32_t sceneValue = TruncateControlValue(control1.At(row));
        const float eventValue = control2.At(row);
        const int32_t eventNumber = TruncateControlValue(eventValue);
        const EventRule* event = FindEventRule(eventNumber);
        const SceneRule* scene = FindSceneRule(sceneValue);
        // The walk stops at the end event, so no row after it is checked.
        if (EndsShow(event)) {
            check.endRow = row;
            check.endsByEvent = true;
            break;
        }
        // A mute while already muted is ignored, so mutedAt and muteEvent keep the first one.
        if (event && event->action == EventAction::VoiceOverMutedMusic && !muted) {
            muted = true;
            mutedAt = row;
            muteEvent = eventNumber;
            muteLine = control2.LineAt(row);
        }
        if (event && event->action == EventAction::MusicBack) muted = false;
        // Only rows equal to a loop end match, which is why those rows were added to the frames.
        if (loop && muted && !mutedAcrossLoop && (row == loop->inRow || row == loop->outRow)) {
            mutedAcrossLoop = true;
            problems.Add(loop->line, "muted at the loop",
                         "the music is muted at " +
                             FormatShowTime(std::floor(row) / ROWS_PER_SECOND) +
                             ", an end of the loop section: event " + std::to_string(muteEvent) +
                             " at " + FormatShowTime(std::floor(mutedAt) / ROWS_PER_SECOND) +
                             " has no " + EventNumber(EventAction::MusicBack) + " before it");
        }

        // A line asked for after it has played to its end starts again.
        const int voice = VoiceRequest(scene, eventValue, event);
        // The hold restarts whenever the request changes, including to and from 0.
        if (voice != heldVoice) heldSince = row;
        heldVoice = voice;
        const auto line = voiceLines.find(voice);
        // Reached once the hold has lasted the line's seconds in rows. A 2.5 s line held from row
        // r trips at the first frame at or after r + 2.5 × ROWS_PER_SECOND. It is said once, at
        // heldSince's line.
        if (voice != 0 && line != voiceLines.end() &&
            row - heldSince >= line->second * ROWS_PER_SECOND) {
            problems.Add(control2.LineAt(heldSince), "voice again",
                         "control2 asks for voice line " + std::to_string(voice) + " from " +
                             FormatShowTime(std::floor(heldSince) / ROWS_PER_SECOND) +
                             " for longer than the line lasts (" + Number(line->second) +
                             " s): it plays again");
        }

        if (!scene) {
            // Each unknown scene number is said once per line, which tells apart different bad
            // scenes at the same key.
            problems.Add(control1.LineAt(row), "scene " + std::to_string(sceneValue),
                         "scene " + std::to_string(sceneValue) + " at " +
                             FormatShowTime(std::floor(row) / ROWS_PER_SECOND) +
                             " is not in the scene table (" + SpanText(SceneValueSpan()) +
                             "): nothing but the scroller is drawn, over whatever the last "
                             "frame left");
            // School tracking is cleared, so the next school scene counts as a start.
            previousSchool = 0;
            resetSince = -1;
            continue;
        }
        scenesShown.insert(sceneValue);

        // Only non-event values that truncate to a nonzero number are checked, so values such as
        // 0.5 are never checked here.
        if (!event && eventNumber != 0) {
            const std::string wanted = UnfitParameter(*scene, eventValue);
            if (!wanted.empty()) {
                problems.Add(control2.LineAt(row),
                             "control2 in scene " + std::to_string(sceneValue),
                             "control2 is " + Number(eventValue) + " at " +
                                 FormatShowTime(std::floor(row) / ROWS_PER_SECOND) + " in scene " +
                                 std::to_string(sceneValue) + ": no event (" +
                                 SpanText(EventValueSpan()) + "), and the scene takes " + wanted);
            }
        }

        // An event with its own scene parameter replaces control2's value as the scene's
        // parameter.
        const float parameter =
            event && event->sceneParameter ? *event->sceneParameter : eventValue;
        const int school = scene->school;
        if (school != 0) {
            schoolsShown.insert(school);
            // A change of school ends any reset span that was running.
            if (school != previousSchool) resetSince = -1;
            if (school != previousSchool && parameter != kSchoolResetValue) {
                problems.Add(control1.LineAt(row), "school start",
                             "scene " + std::to_string(sceneValue) + " starts school " +
                                 std::to_string(school) + " at " +
                                 FormatShowTime(std::floor(row) / ROWS_PER_SECOND) +
                                 " without control2 " + Number(kSchoolResetValue) +
                                 " in its first frame: the school goes on from where it last was, "
                                 "or from nothing");
            }
            if (parameter == kSchoolResetValue) {
                if (resetSince < 0) resetSince = row;
                // A reset held longer than kLongestReset rows is reported at the line where the
                // span began.
                if (row - resetSince > kLongestReset) {
                    problems.Add(control2.LineAt(resetSince), "frozen",
                                 "control2 holds " + Number(kSchoolResetValue) + " from " +
                                     FormatShowTime(std::floor(resetSince) / ROWS_PER_SECOND) +
                                     " for more than a second: school " + std::to_string(school) +
                                     " starts over in every frame, so its fish stand still");
                }
            } else {
                resetSince = -1;
            }
            FishSchool& moving = schools[school - 1];
            // Only free-running schools are moved by the checker.
            if (moving.mode == SCHOOL_FREE_RUNNING) {
                CheckFreeRunningFrame(&moving, school, *scene, parameter, row, fishX, control1,
                                      &problems);
            }
        } else {
            resetSince = -1;
        }
        // School-less scenes leave 0 here, so returning to a school counts as a fresh start.
        previousSchool = school;
    }

    // Wording for the show's end, used by the mute and unused-scene messages below.
    const std::string end =
        check.endsByEvent
            ? "ends at " + FormatShowTime(std::floor(check.endRow) / ROWS_PER_SECOND)
            : "stops with the music at " + FormatShowTime(std::floor(musicRows) / ROWS_PER_SECOND);
    // Still muted when the walk ends.
    if (muted) {
        problems.Add(muteLine, "muted",
                     "event " + std::to_string(muteEvent) + " at " +
                         FormatShowTime(std::floor(mutedAt) / ROWS_PER_SECOND) +
                         " mutes the music, and no event " + EventNumber(EventAction::MusicBack) +
                         " brings it back before the show " + end);
    }
    if (!check.endsByEvent) {
        const Key* late = nullptr;
        if (control2Source) {
            for (const Key& key : control2Source->keys) {
                // The first control2 key whose value truncates to the end event. Since the walk
                // never reached one, the message reports it as coming after the music.
                if (EndsShow(FindEventRule(TruncateControlValue(key.value)))) {
                    late = &key;
                    break;
                }
            }
        }
        if (late) {
            problems.Add(late->line, "late end",
                         "event " + EventNumber(EventAction::EndShow) + " at " +
                             FormatShowTime(std::floor(late->row) / ROWS_PER_SECOND) +
                             " comes after the music ends at " +
                             FormatShowTime(std::floor(musicRows) / ROWS_PER_SECOND) +
                             ": the show ends a second after the music, its last frame "
                             "frozen until then");
        } else {
            // Reported at control2's track line, since there is no key to point to.
            problems.Add(control2.TrackLine(), "no end",
                         "no event " + EventNumber(EventAction::EndShow) +
                             " ends the show: it ends a second after the music ends at " +
                             FormatShowTime(std::floor(musicRows) / ROWS_PER_SECOND) +
                             ", its last frame frozen until then");
        }
    }
    for (const SceneRule& scene : kSceneRules) {
        const int32_t value = static_cast<int32_t>(scene.scene);
        // Any scene the walk never met is unused, including scenes keyed after an end event.
        if (scenesShown.count(value)) continue;
        problems.Add(control1.TrackLine(), "unused " + std::to_string(value),
                     "scene " + std::to_string(value) + " (" + scene.shows +
                         ") is never shown before the show " + end);
    }
    // The tracks read at the show's own row never reach a key after the
    // music's end: one problem at the first such key of each (at the end
    // event's key, said above, the same problem).
    for (const ShowTrack read :
         {kControl1, kControl2, kTrack1, kTrack2, kTrack3, kTrack4, kTrack5, kTrack6, kFishZ}) {
        const Track* track = FindTrack(source, kShowTrackNames[read]);
        if (!track) continue;
        for (const Key& key : track->keys) {
            if (key.row <= musicRows) continue;
            problems.Add(key.line, "late end",
                         std::string(kShowTrackNames[read]) + " has a key at " +
                             FormatShowTime(key.row / ROWS_PER_SECOND) + " (row " +
                             std::to_string(key.row) + "), after the music ends at " +
                             FormatShowTime(std::floor(musicRows) / ROWS_PER_SECOND) +
                             ": the show never gets there");
            // Only the first late key of each track is reported. It shares the "late end" key, so
            // a key already reported as the end event's at the same line is not said twice.
            break;
        }
    }
    // Only schools some frame showed are checked.
    CheckClips(fishX, schoolsShown, &problems);
    if (loop) {
        BreakTimeline timeline;
        std::vector<std::string> loopProblems;
        if (ReadBreakTimeline(control1.loaded(), control2.loaded(), *loop,
                              static_cast<int32_t>(musicRows), &timeline, &loopProblems)) {
            // The timeline is kept only when it was read, but its problems are reported either
            // way.
            check.breakTimeline = timeline;
        }
        // Each loop problem uses its own text as its key, so identical texts are said once.
        for (const std::string& problem : loopProblems) problems.Add(loop->line, problem, problem);
    }

    // Sorted by line, ready to print.
    check.problems = problems.Lines(fileName);
    return check;
}

bool SoundFileSeconds(const std::string& path, double* seconds, std::string* error) {
    std::vector<uint8_t> bytes;
    // Reads the whole file into memory before decoding.
    if (!platform::ReadFileBytes(path.c_str(), &bytes, error)) return false;
    std::unique_ptr<platform::SoundDecoder> decoder = platform::SoundDecoder::Open(bytes);
    if (!decoder) {
        *error = path + ": not an Ogg Vorbis or MP3 sound";
        return false;
    }
    const int64_t frames = decoder->TotalFrames();
    // A negative frame count means the decoder cannot give the length.
    if (frames < 0) {
        *error = path + ": the file does not tell its length";
        return false;
    }
    *seconds = static_cast<double>(frames) / decoder->rate();
    return true;
}

TextCheck CheckShowTexts(const TrackSource& source, const char* folder) {
    const ShowTracksFromText tracks(source);
    MeasureOutlineFonts();
    LoadShowTexts(folder);
    TextCheck check;
    // The scroll message cut is returned apart, and lines with exactly its text are left out of
    // the problems.
    check.scrollCut = ScrollMessageCut();
    for (std::string& line : ShowTextProblems()) {
        if (line != check.scrollCut) check.problems.push_back(std::move(line));
    }
    return check;
}

}  // namespace trackc
