// Where the scroller's message stands. The plain show reads it from the
// fish.z track at the music's row; a show fitted to a break reads the same
// track on show time, which runs on through every jump of the music, and
// carries the message on past the track's end at the track's own speed for
// as long as the break's timeline runs longer than the show's, so that the
// hall reads on and never sees a stretch of it again. Pure logic.
#pragma once

struct KeyTrack;

// Half the picture's width where the scroller runs, 8 units deep under the
// show's 45-degree, 16:9 view.
extern const double kScrollerHalfWidth;

// How many em of a message pass the screen whole while a scroller track
// moves from its largest value to its smallest, the message starting at the
// track's value; 0 when the track does not move it past the screen.
double ScrollRoom(const KeyTrack* track);

// The track's way into its end: the first key at its lowest value, and the
// speed of the stretch that leads there.
struct ScrollPath {
    const KeyTrack* track = nullptr;
    double endRow = 0;
    double endX = 0;
    double emPerRow = 0;  // 0: it does not move into its end
};
ScrollPath ScrollPathOf(const KeyTrack* track);

// The message's eye x at `showRow` in a show whose timeline reads 00:00
// `shiftRows` later than written (earlier when negative): the track's own
// value up to its end, then on at its speed, standing still from its end
// moved by the shift on. In double precision: after a day the message has
// moved some 200,000 em.
double ScrollXOnShowTime(const ScrollPath& path, double showRow, double shiftRows);

// ScrollRoom for such a show: the em that have passed the screen whole when
// the message stands still.
double ScrollRoomOnShowTime(const ScrollPath& path, double shiftRows);
