// The first frame drawn once ahead, unseen, while start-up waits for the
// texture loader (render/frame_ahead.h says why). Main thread only.
#pragma once

// Draws what the first frame will draw at the music's position before it
// starts: the scene its rules name, with its school moved as the frame will
// move it, and the scroller. No event is acted on, no voice line or
// countdown started, and the school is put back as it was: the first frame
// afterwards makes the same GL calls and the same picture as without it.
void DrawFirstFrameAhead();
