#include "render/scroll_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "timeline/key_track.h"

const double kScrollerHalfWidth = 8.0 * std::tan(22.5 * std::numbers::pi / 180.0) * 16.0 / 9.0;

namespace {

// Whether any key differs from the first: a track that never moves the
// message has no room.
bool Moves(const KeyTrack* track) {
    if (!track || track->keyCount < 1) return false;
    for (int32_t i = 1; i < track->keyCount; ++i) {
        if (track->keys[i].value != track->keys[0].value) return true;
    }
    return false;
}

double RoomFrom(double stopX) {
    // The message starts at the track's value: what has gone past the left
    // edge when it stands still has passed the screen whole.
    return std::max(0.0, -kScrollerHalfWidth - stopX);
}

}  // namespace

double ScrollRoom(const KeyTrack* track) {
    if (!Moves(track)) return 0;
    float lowest = track->keys[0].value;
    // Every kind of key moves between its two values, never beyond them.
    for (int32_t i = 1; i < track->keyCount; ++i) lowest = std::min(lowest, track->keys[i].value);
    return RoomFrom(lowest);
}

ScrollPath ScrollPathOf(const KeyTrack* track) {
    ScrollPath path;
    path.track = track;
    if (!track || track->keyCount < 1) return path;
    int32_t end = 0;
    for (int32_t i = 1; i < track->keyCount; ++i) {
        if (track->keys[i].value < track->keys[end].value) end = i;
    }
    path.endRow = track->keys[end].row;
    path.endX = track->keys[end].value;
    if (end > 0) {
        // The stretch's mean speed, whatever its kind of key.
        const Keyframe& from = track->keys[end - 1];
        const double fall = double(from.value) - path.endX;
        path.emPerRow = std::max(0.0, fall / (path.endRow - from.row));
    }
    return path;
}

double ScrollXOnShowTime(const ScrollPath& path, double showRow, double shiftRows) {
    const double row = std::min(showRow, path.endRow + shiftRows);
    if (row <= path.endRow) return SampleKeyTrack(path.track, row);
    return path.endX - path.emPerRow * (row - path.endRow);
}

double ScrollRoomOnShowTime(const ScrollPath& path, double shiftRows) {
    if (!Moves(path.track)) return 0;
    return RoomFrom(ScrollXOnShowTime(path, path.endRow + shiftRows, shiftRows));
}
