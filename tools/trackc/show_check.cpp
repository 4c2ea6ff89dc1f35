#include "show_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "director/director.h"
#include "platform/file_bytes.h"
#include "platform/sound_decoder.h"
#include "render/fish_school.h"
#include "source_track.h"
#include "timeline/audio.h"
#include "timeline/show_tracks.h"

namespace trackc {

namespace {

constexpr int kFirstScene = 1;
constexpr int kLastScene = 18;
constexpr int kFirstEvent = 100;
constexpr int kMusicBackEvent = 105;
constexpr int kPantsOffEvent = 106;
constexpr int kEndEvent = 107;
constexpr int kFreeRunningScene = 4;

// Frames come at any row; a value held for an eighth of a row (6 ms) is
// seen by the check, and every key row is looked at exactly.
constexpr double kSampleStep = 1.0 / 8.0;
// Longer than this at 999, a school scene shows its fish frozen in place.
constexpr double kLongestReset = ROWS_PER_SECOND;
// School 7 starts over after a drawn fish whose fish.x is at most this.
constexpr double kFreeRunningRestart = 0.1;

// What each scene of the table shows, for the messages, and the school it
// draws (0: none), as the director's scene table has them.
struct SceneInfo {
    const char* shows;
    int school;
};
const SceneInfo kScenes[kLastScene + 1] = {
    {"", 0},
    {"the announcement", 0},
    {"the countdown's start", 0},
    {"school 8 with control2 as the light", 8},
    {"school 7", 7},
    {"the closing word", 0},
    {"the aquarium without fish", 0},
    {"the logo fade", 0},
    {"the logo fade over the aquarium", 0},
    {"school 6", 6},
    {"school 5", 5},
    {"school 4", 4},
    {"school 3", 3},
    {"school 2", 2},
    {"school 8", 8},
    {"the countdown alone", 0},
    {"the test card", 0},
    {"the aquarium without fish", 0},
    {"school 1", 1},
};

bool InTable(int scene) {
    return scene >= kFirstScene && scene <= kLastScene;
}

std::string Time(double row) {
    return FormatTime(static_cast<int32_t>(std::floor(row)), TimeStyle::Clock);
}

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
        if (!said_.insert({line, what}).second) return;
        found_.push_back({line, message});
    }

    std::vector<std::string> Lines(std::string_view fileName) const {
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
    std::set<std::pair<int, std::string>> said_;
    std::vector<std::pair<int, std::string>> found_;
};

// What control2 may hold in a scene besides the events and 0: the scene's
// parameter, or the school reset. Empty when the value fits; otherwise
// what the scene would have taken.
std::string UnfitParameter(int scene, float value) {
    const bool school = kScenes[scene].school != 0;
    const bool reset = school && value == SCHOOL_RESET_EVENT;
    switch (scene) {
        case 1:
            if (value == 1.0f || value == 2.0f || value == 3.0f) return "";
            return "an announcement cue (exactly 1, 2 or 3)";
        case 3:
            if (reset || (value >= 0.0f && value <= 1.0f)) return "";
            return "a light from 0 to 1 or the school reset 999";
        case 7:
        case 8:
            if (value >= 0.0f && value <= 1.0f) return "";
            return "a fade from 0 to 1";
        default:
            if (reset) return "";
            return school ? "the school reset 999" : "no value of control2";
    }
}

// The rows where a frame may fall: a fine grid from 0 to the music's end,
// with every key row of the control tracks in that span.
std::vector<double> FrameRows(double musicRows, const std::vector<const Track*>& tracks) {
    std::vector<double> rows;
    const int64_t steps = static_cast<int64_t>(std::floor(musicRows / kSampleStep));
    rows.reserve(static_cast<size_t>(steps) + 2);
    for (int64_t i = 0; i <= steps; ++i) rows.push_back(static_cast<double>(i) * kSampleStep);
    for (const Track* track : tracks) {
        if (!track) continue;
        for (const Key& key : track->keys) {
            if (key.row >= 0 && key.row <= musicRows) rows.push_back(key.row);
        }
    }
    rows.push_back(musicRows);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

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
    int32_t start;
    int32_t length;
    std::set<int> schools;
};

std::vector<Clip> ClipsOf(const std::set<int>& schools) {
    std::map<int32_t, Clip> clips;
    for (int school : schools) {
        const FishSchool& fish = fishSchools[school - 1];
        double period = 0;
        for (const FishState& state : fish.templateFish) {
            period = period == 0 ? state.lifetime : std::min(period, state.lifetime);
        }
        for (const FishState& state : fish.templateFish) {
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
        const float first = fishX.At(clip.start);
        float previous = first;
        bool fell = false;
        for (int32_t row = clip.start + 1; row <= clip.start + clip.length; ++row) {
            const float value = fishX.At(row);
            if (value < previous) {
                fell = true;
                problems->Add(fishX.LineAt(row - 1), "fish.x falls",
                              "fish.x falls from " + Number(previous) + " to " + Number(value) +
                                  " at row " + std::to_string(row) + ", inside " + where +
                                  ": the fish swim backwards");
            }
            previous = value;
        }
        if (!fell && previous <= first) {
            problems->Add(fishX.LineAt(clip.start), "fish.x flat",
                          "fish.x does not grow over " + where + ": the fish do not swim");
        }
    }
}

// The voice line a frame asks for: an event's, or in the announcement a
// cue's. 0 for none.
int VoiceRequest(int scene, float eventValue, int event) {
    if ((event >= kFirstEvent && event < kMusicBackEvent) || event == kPantsOffEvent) return event;
    if (scene == 1 && (eventValue == 1.0f || eventValue == 2.0f || eventValue == 3.0f)) {
        return static_cast<int>(eventValue);
    }
    return 0;
}

}  // namespace

VoiceLineSeconds ShowVoiceLineSeconds() {
    // The voice streams of the show's sound table, after the music, and
    // the control2 value that plays each.
    const int requests[kShowSoundCount - 1] = {1, 2, 3, 100, 101, 102, 103, 104, 106};
    VoiceLineSeconds lines;
    for (int i = 1; i < kShowSoundCount; ++i) {
        double seconds = 0;
        std::string error;
        if (SoundFileSeconds(kShowSounds[i].path, &seconds, &error)) {
            lines[requests[i - 1]] = seconds;
        }
    }
    return lines;
}

ShowCheck CheckShowTimeline(const TrackSource& source, std::string_view fileName,
                            double musicSeconds, const VoiceLineSeconds& voiceLines) {
    const Track* control1Source = FindTrack(source, kShowTrackNames[kControl1]);
    const Track* control2Source = FindTrack(source, kShowTrackNames[kControl2]);
    const SourceTrack control1(control1Source);
    const SourceTrack control2(control2Source);
    const SourceTrack fishX(FindTrack(source, kShowTrackNames[kFishX]));
    const double musicRows = std::max(0.0, musicSeconds * ROWS_PER_SECOND);
    const FishSchool& freeRunning = fishSchools[kScenes[kFreeRunningScene].school - 1];
    double freeRunningRows = 0;
    for (const FishState& fish : freeRunning.templateFish) {
        freeRunningRows = std::max(freeRunningRows, fish.lifetime + fish.delay);
    }

    ShowCheck check;
    Problems problems;
    std::set<int> scenesShown;
    std::set<int> schoolsShown;
    int previousSchool = 0;
    double resetSince = -1;  // the row where control2 took 999 in a school scene
    bool muted = false;
    double mutedAt = 0;
    int muteEvent = 0;
    int muteLine = 0;
    int heldVoice = 0;  // the voice line the frames ask for, and since when
    double heldSince = 0;
    check.endRow = musicRows;

    for (double row : FrameRows(musicRows, {control1Source, control2Source})) {
        const int scene = TruncateControlValue(control1.At(row));
        const float eventValue = control2.At(row);
        const int event = TruncateControlValue(eventValue);
        if (event == kEndEvent) {
            check.endRow = row;
            check.endsByEvent = true;
            break;
        }
        const bool isEvent = event >= kFirstEvent && event < kEndEvent;
        if (isEvent && event != kMusicBackEvent && !muted) {
            muted = true;
            mutedAt = row;
            muteEvent = event;
            muteLine = control2.LineAt(row);
        }
        if (event == kMusicBackEvent) muted = false;

        // A line asked for after it has played to its end starts again.
        const int voice = VoiceRequest(scene, eventValue, event);
        if (voice != heldVoice) heldSince = row;
        heldVoice = voice;
        const auto line = voiceLines.find(voice);
        if (voice != 0 && line != voiceLines.end() &&
            row - heldSince >= line->second * ROWS_PER_SECOND) {
            problems.Add(control2.LineAt(heldSince), "voice again",
                         "control2 asks for voice line " + std::to_string(voice) + " from " +
                             Time(heldSince) + " for longer than the line lasts (" +
                             Number(line->second) + " s): it plays again");
        }

        if (!InTable(scene)) {
            problems.Add(control1.LineAt(row), "scene " + std::to_string(scene),
                         "scene " + std::to_string(scene) + " at " + Time(row) +
                             " is not in the scene table (1-18): nothing but the scroller is "
                             "drawn, over whatever the last frame left");
            previousSchool = 0;
            resetSince = -1;
            continue;
        }
        scenesShown.insert(scene);

        if (!isEvent && event != 0) {
            const std::string wanted = UnfitParameter(scene, eventValue);
            if (!wanted.empty()) {
                problems.Add(control2.LineAt(row), "control2 in scene " + std::to_string(scene),
                             "control2 is " + Number(eventValue) + " at " + Time(row) +
                                 " in scene " + std::to_string(scene) +
                                 ": no event (100-107), and the scene takes " + wanted);
            }
        }

        // The event 106 frame hands the scenes 1.0 instead.
        const float parameter = event == kPantsOffEvent ? 1.0f : eventValue;
        const int school = kScenes[scene].school;
        if (school != 0) {
            schoolsShown.insert(school);
            if (school != previousSchool) resetSince = -1;
            if (school != previousSchool && parameter != SCHOOL_RESET_EVENT) {
                problems.Add(control1.LineAt(row), "school start",
                             "scene " + std::to_string(scene) + " starts school " +
                                 std::to_string(school) + " at " + Time(row) +
                                 " without control2 999 in its first frame: the school goes on "
                                 "from where it last was, or from nothing");
            }
            if (parameter == SCHOOL_RESET_EVENT) {
                if (resetSince < 0) resetSince = row;
                if (row - resetSince > kLongestReset) {
                    problems.Add(control2.LineAt(resetSince), "frozen",
                                 "control2 holds 999 from " + Time(resetSince) +
                                     " for more than a second: school " + std::to_string(school) +
                                     " starts over in every frame, so its fish stand still");
                }
            } else {
                resetSince = -1;
            }
        } else {
            resetSince = -1;
        }
        previousSchool = school;

        if (scene == kFreeRunningScene) {
            if (row > freeRunningRows) {
                problems.Add(control1.LineAt(row), "school 7 over",
                             "scene 4 at " + Time(row) +
                                 " shows no fish: school 7 swims only "
                                 "in the music's first " +
                                 Time(freeRunningRows));
            }
            for (const FishState& fish : freeRunning.templateFish) {
                const double t = row - fish.delay + fish.clipStart;
                if (t - fish.clipStart > fish.lifetime) continue;
                const float swum = fishX.At(t);
                if (swum <= kFreeRunningRestart) {
                    problems.Add(fishX.LineAt(t), "school 7 restart",
                                 "fish.x is " + Number(swum) + " at row " + Number(t) +
                                     ", which school 7 reads at " + Time(row) +
                                     ": at 0.1 or less the school starts over in every frame");
                }
            }
        }
    }

    const std::string end = check.endsByEvent ? "ends at " + Time(check.endRow)
                                              : "stops with the music at " + Time(musicRows);
    if (muted) {
        problems.Add(muteLine, "muted",
                     "event " + std::to_string(muteEvent) + " at " + Time(mutedAt) +
                         " mutes the music, and no event 105 brings it back before the show " +
                         end);
    }
    if (!check.endsByEvent) {
        const Key* late = nullptr;
        if (control2Source) {
            for (const Key& key : control2Source->keys) {
                if (TruncateControlValue(key.value) == kEndEvent) {
                    late = &key;
                    break;
                }
            }
        }
        if (late) {
            problems.Add(late->line, "late end",
                         "event 107 at " + Time(late->row) + " comes after the music ends at " +
                             Time(musicRows) +
                             ": the show ends a second after the music, its last frame "
                             "frozen until then");
        } else {
            problems.Add(control2.TrackLine(), "no end",
                         "no event 107 ends the show: it ends a second after the music ends "
                         "at " +
                             Time(musicRows) + ", its last frame frozen until then");
        }
    }
    for (int scene = kFirstScene; scene <= kLastScene; ++scene) {
        if (scenesShown.count(scene)) continue;
        problems.Add(control1.TrackLine(), "unused " + std::to_string(scene),
                     "scene " + std::to_string(scene) + " (" + kScenes[scene].shows +
                         ") is never shown before the show " + end);
    }
    CheckClips(fishX, schoolsShown, &problems);

    check.problems = problems.Lines(fileName);
    return check;
}

bool SoundFileSeconds(const std::string& path, double* seconds, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path.c_str(), &bytes, error)) return false;
    std::unique_ptr<platform::SoundDecoder> decoder = platform::SoundDecoder::Open(bytes);
    if (!decoder) {
        *error = path + ": not an Ogg Vorbis or MP3 sound";
        return false;
    }
    const int64_t frames = decoder->TotalFrames();
    if (frames < 0) {
        *error = path + ": the file does not tell its length";
        return false;
    }
    *seconds = static_cast<double>(frames) / decoder->rate();
    return true;
}

}  // namespace trackc
