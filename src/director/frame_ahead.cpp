#include "director/frame_ahead.h"

#include "director/director.h"
#include "director/show_rules.h"
#include "render/fish_school.h"
#include "render/frame_ahead.h"
#include "render/outline_text.h"
#include "timeline/show_sound.h"
#include "timeline/show_tracks.h"

void DrawFirstFrameAhead() {
    // The music has not started: its clock reads where it will.
    const double row = MusicSeconds() * ROWS_PER_SECOND;
    const float scene = SampleKeyTrack(showTracks[kControl1], row);
    float parameter = SampleKeyTrack(showTracks[kControl2], row);
    float camera[6];
    for (int i = 0; i < 6; ++i) camera[i] = SampleKeyTrack(showTracks[kTrack1 + i], row);
    // What the event would leave to the scene, without acting on it.
    if (const EventRule* event = FindEventRule(TruncateControlValue(parameter))) {
        if (event->action == EventAction::EndShow) return;  // that frame draws nothing
        if (event->sceneParameter) parameter = *event->sceneParameter;
    }

    const FrameDrawnAhead ahead;
    if (const SceneRule* rule = FindSceneRule(TruncateControlValue(scene))) {
        if (rule->school != 0) {
            // Moved as the frame will move it, then put back: a school not
            // yet moved draws nothing.
            FishSchool& school = fishSchools[rule->school - 1];
            const FishSchool before = school;
            UpdateFishSchool(school, static_cast<double>(parameter), row);
            DrawScene(*rule, parameter, camera);
            school = before;
        } else {
            DrawScene(*rule, parameter, camera);
        }
    }
    DrawScroller(row);
}
