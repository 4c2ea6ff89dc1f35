// Start-up and the frame director. The music's position is the show's only
// clock: every frame turns it into a row, reads the control tracks there,
// fires the sound event and draws the scene they name (by the rules of
// show_rules.h), then the scroller. Main thread only.
#pragma once

#include <cstdint>

#include "app/app_context.h"
#include "director/show_rules.h"

// Opens the sound and the fifteen tracks, builds the fonts, sets the global GL
// state, waits for the texture loader and starts the music. Says on standard
// error, one line each, what is missing or damaged under res/.
void InitDemo();

// One frame at the music's current position, presented at its end. Before
// its own event it acts on each event of the rows the music has passed
// since the last frame, once, so that none falls between two frames. At the
// show's end (event 107, or kShowEndAfterMusicSeconds after the music has
// played to its end) it draws and presents nothing and says so; what then
// happens is for the loop that runs it to decide.
FrameResult RenderFrame();

// A frame's scene in two steps, as the frame runs them after the event,
// with `parameter` the control2 value the event leaves to the scenes.
// First what changes: the countdown's start, the announcement's voice cue,
// the school's motion to `row`.
void UpdateScene(const SceneRule& scene, float parameter, double row);
// Then the picture, from that state and the six camera values (track1 to
// track6): clear, the aquarium, the school, the overlays and the clock, as
// the rule says.
void DrawScene(const SceneRule& scene, float parameter, const float (&camera)[6]);

// What the last frame read, for a rehearsal's status line.
struct FrameReading {
    double row = 0.0;
    float scene = 0.0f;    // control1
    float event = 0.0f;    // control2 as read (an event's stand-in value reaches only the scenes)
    float camera[6] = {};  // track1 to track6: rotations about X, Y, Z, then offsets
    // Where the event that ended the show in this frame sits: the frame's
    // own row, or a row it passed since the last; -1 for none.
    double endRow = -1.0;
    double scrollX = 0.0;  // where the scroller's message starts, in eye x
};
const FrameReading& LastFrameReading();

// Puts what a run carries from frame to frame as a run has it at `row`,
// for a rehearsal that has just moved the clock there: the music muted by
// the last voice event at or before it unless the music came back after it,
// no voice line playing, every school as at start-up, and the countdown as
// its tick shows it from the first frame of the scene that starts it (7:00
// less the whole seconds since, down to 00:00; stopped at 7:00 before).
// The rows passed by the move act on nothing; from `row` on the run goes on.
void RestoreRunStateAt(double row);
// The same after a jump of a show fitted to a break: the music's mute and
// the schools as a run has them at `row`; a voice line goes on, and the
// countdown, unseen under the break's clock, runs on.
void RestoreRunStateAfterJump(double row);
