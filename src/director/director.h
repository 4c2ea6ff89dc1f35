// Start-up and the frame director. The music's position is the show's only
// clock: every frame turns it into a row, reads the control tracks there,
// fires the sound event and draws the scene they name, then the scroller.
// Main thread only.
#pragma once

#include <cstdint>

// Opens the sound and the fifteen tracks, builds the fonts, sets the global GL
// state, waits for the texture loader and starts the music. Says on standard
// error, one line each, what is missing or damaged under res/.
void InitDemo();

// One frame at the music's current position, presented at its end. Event 107
// ends the process (code 0) before anything is drawn.
void RenderFrame();

// The scene and event numbers of a control track's value: truncated toward
// zero, and 0 for a value no int32 holds (NaN included).
int32_t TruncateControlValue(float value);
