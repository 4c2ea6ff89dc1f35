#include "director/show_walk.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Interpolated stretches shorter than this are read row by row.
constexpr int64_t kRowsReadOneByOne = 32;

// From this row on, a track's rule is `rule`.
template <typename Rule>
struct Turn {
    int64_t row;
    const Rule* rule;
};

// The values where the rule of a monotone value can change: each rule's
// value and its neighbours (truncation toward zero makes v of [v, v + 1) above
// zero and of (v - 1, v] below it), zero's (-1, 1), and the ends of int32,
// beyond which a value reads 0.
template <typename Rule, std::size_t N, typename Value>
std::vector<double> RuleEdges(const Rule (&rules)[N], Value Rule::*field) {
    std::vector<double> edges = {-1.0, 1.0, -2147483648.0, 2147483648.0};
    for (const Rule& rule : rules) {
        const double value = static_cast<int32_t>(rule.*field);
        edges.insert(edges.end(), {value - 1.0, value, value + 1.0});
    }
    return edges;
}

// The first row in [lo, hi] where `reached` holds, hi + 1 for none, for a
// `reached` that holds from some row on.
template <typename Reached>
int64_t FirstRowWhere(int64_t lo, int64_t hi, Reached reached) {
    int64_t first = hi + 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (reached(mid)) {
            first = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return first;
}

// Appends where the track's rule turns over rows lo to hi, which lie
// between two keys (or before the first, or after the last).
template <typename Rule, typename Find>
void AddTurns(const KeyTrack* track, int64_t lo, int64_t hi, bool held,
              const std::vector<double>& edges, Find find, std::vector<Turn<Rule>>* turns) {
    auto valueAt = [track](int64_t row) { return SampleKeyTrack(track, static_cast<double>(row)); };
    auto ruleAt = [&](int64_t row) { return find(TruncateControlValue(valueAt(row))); };
    auto add = [turns](int64_t row, const Rule* rule) {
        if (turns->empty() || turns->back().rule != rule) turns->push_back({row, rule});
    };
    if (held || hi - lo < kRowsReadOneByOne) {
        const int64_t last = held ? lo : hi;
        for (int64_t row = lo; row <= last; ++row) add(row, ruleAt(row));
        return;
    }
    const float first = valueAt(lo), last = valueAt(hi);
    if (!std::isfinite(first) || !std::isfinite(last)) {
        // A key that is not finite makes every row between NaN or infinite:
        // the rule of 0 throughout.
        add(lo, find(0));
        return;
    }
    // Between two keys the value only climbs, only falls, or stays: each edge
    // is passed at most once, and the rows where the value meets and where it
    // passes an edge are all the rows where its rule can turn.
    const bool climbs = first <= last;
    std::vector<int64_t> rows = {lo};
    for (const double edge : edges) {
        if (edge < std::min(first, last) || edge > std::max(first, last)) continue;
        rows.push_back(FirstRowWhere(lo, hi, [&](int64_t row) {
            const double value = valueAt(row);
            return climbs ? value >= edge : value <= edge;
        }));
        rows.push_back(FirstRowWhere(lo, hi, [&](int64_t row) {
            const double value = valueAt(row);
            return climbs ? value > edge : value < edge;
        }));
    }
    std::sort(rows.begin(), rows.end());
    for (const int64_t row : rows) {
        if (row <= hi) add(row, ruleAt(row));
    }
}

// Where the track's rule turns over rows firstRow to lastRow, the first turn
// at firstRow.
template <typename Rule, typename Find>
std::vector<Turn<Rule>> TurnsOf(const KeyTrack* track, int64_t firstRow, int64_t lastRow,
                                const std::vector<double>& edges, Find find) {
    std::vector<Turn<Rule>> turns;
    const int32_t count = track ? track->keyCount : 0;
    // The stretches between keys: before the first key, from each key to the
    // next, and after the last.
    int64_t from = firstRow;
    for (int32_t i = 0; i <= count && from <= lastRow; ++i) {
        const int64_t next = i < count ? int64_t{track->keys[i].row} : lastRow + 1;
        const int64_t to = std::min(next - 1, lastRow);
        if (from <= to) {
            const bool interpolated = i > 0 && i < count && track->keys[i - 1].type != INTERP_HOLD;
            AddTurns<Rule>(track, from, to, !interpolated, edges, find, &turns);
        }
        from = std::max(from, next);
    }
    return turns;
}

}  // namespace

void WalkShowRows(const KeyTrack* control1, const KeyTrack* control2, int64_t firstRow,
                  int64_t lastRow, const std::function<bool(const ShowStretch&)>& visit) {
    if (firstRow > lastRow) return;
    static const std::vector<double> sceneEdges = RuleEdges(kSceneRules, &SceneRule::scene);
    static const std::vector<double> eventEdges = RuleEdges(kEventRules, &EventRule::event);
    const auto scenes = TurnsOf<SceneRule>(control1, firstRow, lastRow, sceneEdges, FindSceneRule);
    const auto events = TurnsOf<EventRule>(control2, firstRow, lastRow, eventEdges, FindEventRule);
    size_t s = 0, e = 0;
    int64_t row = firstRow;
    while (row <= lastRow) {
        while (s + 1 < scenes.size() && scenes[s + 1].row <= row) ++s;
        while (e + 1 < events.size() && events[e + 1].row <= row) ++e;
        int64_t end = lastRow;
        if (s + 1 < scenes.size()) end = std::min(end, scenes[s + 1].row - 1);
        if (e + 1 < events.size()) end = std::min(end, events[e + 1].row - 1);
        if (!visit({row, end, scenes[s].rule, events[e].rule})) return;
        row = end + 1;
    }
}

int64_t SettledRow(const KeyTrack* control1, const KeyTrack* control2) {
    auto lastKeyRow = [](const KeyTrack* track) -> int64_t {
        return track && track->keyCount > 0 ? track->keys[track->keyCount - 1].row : 0;
    };
    return std::max(lastKeyRow(control1), lastKeyRow(control2));
}
