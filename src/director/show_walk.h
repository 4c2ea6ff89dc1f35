// The show's control tracks read row after row as the director reads them,
// by the show's rules, for what a straight run has done up to a row: the
// facts a break is fitted by, and what a seek or a jump restores.
#pragma once

#include <cstdint>
#include <functional>

#include "director/show_rules.h"
#include "timeline/key_track.h"

// Whole rows, firstRow to lastRow, over which control1 names one scene rule
// and control2 one event rule (null for a value no rule has).
struct ShowStretch {
    int64_t firstRow;
    int64_t lastRow;
    const SceneRule* scene;
    const EventRule* event;
};

// Visits the stretches that cover rows `firstRow` to `lastRow` (within
// int32), in order, each as long as the rules allow, and stops when `visit`
// returns false. The tracks are read at whole rows by SampleKeyTrack; the
// cost follows the keys, not the rows: a held stretch is one look however
// long, and between two keys the value climbs or falls (or stays), so the
// rows where its scene or event changes are found by halving.
void WalkShowRows(const KeyTrack* control1, const KeyTrack* control2, int64_t firstRow,
                  int64_t lastRow, const std::function<bool(const ShowStretch&)>& visit);

// Visits where control2's event rule turns over rows `firstRow` to
// `lastRow` (within int32): visit(context, row, rule) with the rule at
// firstRow (null for a value no rule has), then at each row where another
// begins, in order, until `visit` returns false. Costs as WalkShowRows does
// and allocates nothing: a frame walks the rows it passed with it.
using EventTurnVisit = bool (*)(void* context, int64_t row, const EventRule* rule);
void WalkEventTurns(const KeyTrack* control2, int64_t firstRow, int64_t lastRow,
                    EventTurnVisit visit, void* context);

// The row of the two tracks' last key, after which nothing changes; 0
// without keys.
int64_t SettledRow(const KeyTrack* control1, const KeyTrack* control2);
