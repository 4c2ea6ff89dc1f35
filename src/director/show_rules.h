// The show's rules: what each scene value of control1 and each event value
// of control2 does, as data. The director plays them; the rehearsal's seek,
// trackc's check and plot, the previews and the tests read them. A new
// scene or a moved event is a row here, and nothing else but the code that
// draws what is new.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/audio/audio.h"
#include "render/fish_school.h"
#include "timeline/show_sound.h"

// The scene values of control1 (truncated toward zero), by what they show.
enum class ShowScene : int32_t {
    Announcement = 1,
    CountdownStart = 2,
    LitSchool8 = 3,
    School7 = 4,
    ClosingWord = 5,
    Aquarium = 6,
    LogoFade = 7,
    LogoFadeOverAquarium = 8,
    School6 = 9,
    School5 = 10,
    School4 = 11,
    School3 = 12,
    School2 = 13,
    School8 = 14,
    Countdown = 15,
    TestCard = 16,
    AquariumAgain = 17,
    School1 = 18,
};

// The event values of control2 (truncated toward zero).
enum class ShowEvent : int32_t {
    Inquisition = 100,
    DoneOnC64 = 101,
    Booze = 102,
    C64 = 103,
    AccessDenied = 104,
    MusicBack = 105,
    PantsOff = 106,
    End = 107,
};

// How a scene lights the aquarium, if it has one.
enum class AquariumLight : uint8_t {
    None,
    Full,        // brightness 1
    ByControl2,  // control2, as the frame hands it to the scene, is the brightness
};

// What a scene shows besides the aquarium and its school. The announcement
// and the test card lie under the clock, the logo fade and the closing word
// over it.
enum class Overlay : uint8_t {
    None,
    Announcement,  // control2 cues its voice lines (kAnnouncementCues)
    TestCard,
    LogoFade,     // control2 fades the veil and the logo in, from 0 to 1
    ClosingWord,  // "EINDE"
};

struct SceneRule {
    ShowScene scene;
    const char* shows;  // what the hall sees, for authors' messages
    bool clears;        // the colour and depth buffers, before anything is drawn
    bool startsCountdown;
    AquariumLight aquarium;
    int32_t
        school;  // the fish school (1 to 8) swimming in it, 0 for none; control2 999 restarts it
    bool clock;  // the countdown
    Overlay overlay;
};

// A frame draws, in this order: clear, the aquarium, the school, an overlay
// under the clock, the clock, an overlay over it.
// clang-format off
inline constexpr SceneRule kSceneRules[] = {
    // scene                         shows                                   clears starts aquarium                   school clock  overlay
    {ShowScene::Announcement,         "the announcement",                     true,  false, AquariumLight::None,       0, false, Overlay::Announcement},
    {ShowScene::CountdownStart,       "the countdown's start",                false, true,  AquariumLight::None,       0, false, Overlay::None},
    {ShowScene::LitSchool8,           "school 8 with control2 as the light",  true,  false, AquariumLight::ByControl2, 8, true,  Overlay::None},
    {ShowScene::School7,              "school 7",                             true,  false, AquariumLight::Full,       7, true,  Overlay::None},
    {ShowScene::ClosingWord,          "the closing word",                     true,  false, AquariumLight::None,       0, false, Overlay::ClosingWord},
    {ShowScene::Aquarium,             "the aquarium without fish",            true,  false, AquariumLight::Full,       0, true,  Overlay::None},
    {ShowScene::LogoFade,             "the logo fade",                        true,  false, AquariumLight::None,       0, false, Overlay::LogoFade},
    {ShowScene::LogoFadeOverAquarium, "the logo fade over the aquarium",      true,  false, AquariumLight::Full,       0, true,  Overlay::LogoFade},
    {ShowScene::School6,              "school 6",                             true,  false, AquariumLight::Full,       6, true,  Overlay::None},
    {ShowScene::School5,              "school 5",                             true,  false, AquariumLight::Full,       5, true,  Overlay::None},
    {ShowScene::School4,              "school 4",                             true,  false, AquariumLight::Full,       4, true,  Overlay::None},
    {ShowScene::School3,              "school 3",                             true,  false, AquariumLight::Full,       3, true,  Overlay::None},
    {ShowScene::School2,              "school 2",                             true,  false, AquariumLight::Full,       2, true,  Overlay::None},
    {ShowScene::School8,              "school 8",                             true,  false, AquariumLight::Full,       8, true,  Overlay::None},
    {ShowScene::Countdown,            "the countdown alone",                  true,  false, AquariumLight::None,       0, true,  Overlay::None},
    {ShowScene::TestCard,             "the test card",                        true,  false, AquariumLight::None,       0, true,  Overlay::TestCard},
    {ShowScene::AquariumAgain,        "the aquarium without fish",            true,  false, AquariumLight::Full,       0, true,  Overlay::None},
    {ShowScene::School1,              "school 1",                             true,  false, AquariumLight::Full,       1, true,  Overlay::None},
};
// clang-format on

// What control2 means in a scene besides the events, by what the scene shows.
struct Control2Meaning {
    bool cue;          // an announcement cue (kAnnouncementCues)
    bool light;        // the aquarium's brightness
    bool fade;         // the logo fade's opacity
    bool schoolReset;  // kSchoolResetValue restarts the school
};

// control2 at this value restarts the school of a scene, in every frame that
// holds it. The number lives with the schools, which sit below the rules.
inline constexpr float kSchoolResetValue = static_cast<float>(SCHOOL_RESET_EVENT);

constexpr Control2Meaning Control2MeaningIn(const SceneRule& scene) {
    return {scene.overlay == Overlay::Announcement, scene.aquarium == AquariumLight::ByControl2,
            scene.overlay == Overlay::LogoFade, scene.school != 0};
}

enum class EventAction : uint8_t {
    VoiceOverMutedMusic,  // plays its line (never restarting it) and mutes the music until
                          // MusicBack
    MusicBack,            // the music's volume back to 1
    EndShow,              // the frame ends the show; nothing of it is drawn or shown
};

// An event acts in every frame that holds it, not once per key.
struct EventRule {
    ShowEvent event;
    EventAction action;
    platform::StreamHandle* voice;  // the line of VoiceOverMutedMusic
    // What the scenes take as control2 in the event's frame, when not the value itself.
    std::optional<float> sceneParameter;
};

// clang-format off
inline constexpr EventRule kEventRules[] = {
    {ShowEvent::Inquisition,  EventAction::VoiceOverMutedMusic, &voiceInquisition,  {}},
    {ShowEvent::DoneOnC64,    EventAction::VoiceOverMutedMusic, &voiceDoneOnC64,    {}},
    {ShowEvent::Booze,        EventAction::VoiceOverMutedMusic, &voiceBooze,        {}},
    {ShowEvent::C64,          EventAction::VoiceOverMutedMusic, &voiceC64,          {}},
    {ShowEvent::AccessDenied, EventAction::VoiceOverMutedMusic, &voiceAccessDenied, {}},
    {ShowEvent::MusicBack,    EventAction::MusicBack,           nullptr,            {}},
    {ShowEvent::PantsOff,     EventAction::VoiceOverMutedMusic, &voicePantsOff,     1.0f},
    {ShowEvent::End,          EventAction::EndShow,             nullptr,            {}},
};
// clang-format on

// The announcement's voice lines: control2 exactly at a cue's value asks for
// its line in every frame of the announcement that holds it; a line already
// playing goes on, and the music stays as it is. Under a break's clock the
// line that tells the break's length says the time left on it instead
// (break_voice.h).
struct AnnouncementCue {
    float value;
    platform::StreamHandle* voice;
    bool tellsBreak = false;
};
inline constexpr AnnouncementCue kAnnouncementCues[] = {
    {1.0f, &voiceAttention},
    {2.0f, &voiceTunnel},
    {3.0f, &voiceSevenMinutes, true},
};

// The rule in `rules` whose `field` is `value`; null for none.
template <typename Rule, std::size_t N, typename Value>
constexpr const Rule* FindRule(const Rule (&rules)[N], Value Rule::*field, int32_t value) {
    for (const Rule& rule : rules) {
        if (static_cast<int32_t>(rule.*field) == value) return &rule;
    }
    return nullptr;
}

// The rule of a truncated control value; null for a value no rule has.
constexpr const SceneRule* FindSceneRule(int32_t sceneValue) {
    return FindRule(kSceneRules, &SceneRule::scene, sceneValue);
}

constexpr const EventRule* FindEventRule(int32_t eventValue) {
    return FindRule(kEventRules, &EventRule::event, eventValue);
}

// The rule of a named scene; every scene of the enum has one.
constexpr const SceneRule& SceneRuleOf(ShowScene scene) {
    return *FindSceneRule(static_cast<int32_t>(scene));
}

// The cue an untruncated control2 value asks for in the announcement; null for none.
constexpr const AnnouncementCue* FindAnnouncementCue(float value) {
    for (const AnnouncementCue& cue : kAnnouncementCues) {
        if (cue.value == value) return &cue;
    }
    return nullptr;
}

// The first event in the table that does `action`; null for none.
constexpr const EventRule* FindEventRuleFor(EventAction action) {
    for (const EventRule& rule : kEventRules) {
        if (rule.action == action) return &rule;
    }
    return nullptr;
}

// The value of the first event that does `action`; 0 for none.
constexpr int32_t EventValueFor(EventAction action) {
    const EventRule* rule = FindEventRuleFor(action);
    return rule ? static_cast<int32_t>(rule->event) : 0;
}

constexpr bool EndsShow(const EventRule* rule) {
    return rule && rule->action == EventAction::EndShow;
}

// The scene and event numbers of a control track's value: truncated toward
// zero, and 0 for a value no int32 holds (NaN included).
constexpr int32_t TruncateControlValue(float value) {
    // Outside int32's range (and for NaN) the conversion would be undefined.
    // Both bounds are powers of two, exact as floats.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int32_t>(value);
}

// The lowest and the highest value the scenes, or the events, take.
struct ValueSpan {
    int32_t lowest;
    int32_t highest;
};

template <typename Rule, std::size_t N, typename Value>
constexpr ValueSpan SpanOf(const Rule (&rules)[N], Value Rule::*field) {
    ValueSpan span{INT32_MAX, INT32_MIN};
    for (const Rule& rule : rules) {
        span.lowest = std::min(span.lowest, static_cast<int32_t>(rule.*field));
        span.highest = std::max(span.highest, static_cast<int32_t>(rule.*field));
    }
    return span;
}

constexpr ValueSpan SceneValueSpan() {
    return SpanOf(kSceneRules, &SceneRule::scene);
}

constexpr ValueSpan EventValueSpan() {
    return SpanOf(kEventRules, &EventRule::event);
}
