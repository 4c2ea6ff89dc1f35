#include "director/show_walk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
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

// The values where the rule of a monotone value can change, in ascending
// order: each rule's value and its neighbours (truncation toward zero makes
// v of [v, v + 1) above zero and of (v - 1, v] below it), zero's (-1, 1),
// and the ends of int32, beyond which a value reads 0.
template <typename Rule, std::size_t N, typename Value>
constexpr std::array<double, 4 + 3 * N> RuleEdges(const Rule (&rules)[N], Value Rule::*field) {
    std::array<double, 4 + 3 * N> edges{-1.0, 1.0, -2147483648.0, 2147483648.0};
    std::size_t i = 4;
    for (const Rule& rule : rules) {
        const double value = static_cast<int32_t>(rule.*field);
        edges[i++] = value - 1.0;
        edges[i++] = value;
        edges[i++] = value + 1.0;
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}
constexpr auto kSceneEdges = RuleEdges(kSceneRules, &SceneRule::scene);
constexpr auto kEventEdges = RuleEdges(kEventRules, &EventRule::event);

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

// Calls add(row, rule), in row order, at rows lo to hi where the track's
// rule can turn, rows that lie between two keys (or before the first, or
// after the last); false as soon as `add` returns false.
template <typename Find, typename Add>
bool AddTurns(const KeyTrack* track, int64_t lo, int64_t hi, bool held,
              std::span<const double> edges, Find find, Add& add) {
    auto valueAt = [track](int64_t row) { return SampleKeyTrack(track, static_cast<double>(row)); };
    auto ruleAt = [&](int64_t row) { return find(TruncateControlValue(valueAt(row))); };
    if (held || hi - lo < kRowsReadOneByOne) {
        const int64_t last = held ? lo : hi;
        for (int64_t row = lo; row <= last; ++row) {
            if (!add(row, ruleAt(row))) return false;
        }
        return true;
    }
    const float first = valueAt(lo), last = valueAt(hi);
    if (!std::isfinite(first) || !std::isfinite(last)) {
        // A key that is not finite makes every row between NaN or infinite:
        // the rule of 0 throughout.
        return add(lo, find(0));
    }
    if (!add(lo, ruleAt(lo))) return false;
    // Between two keys the value only climbs, only falls, or stays: it meets
    // the edges in order (rising as it climbs, falling as it falls), each at
    // most once, and the rows where it meets and where it passes an edge are
    // all the rows where its rule can turn.
    const bool climbs = first <= last;
    const double low = std::min(first, last), high = std::max(first, last);
    int64_t from = lo;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const double edge = edges[climbs ? k : edges.size() - 1 - k];
        if (edge < low || edge > high) continue;
        for (const bool past : {false, true}) {
            const int64_t row = FirstRowWhere(from, hi, [&](int64_t at) {
                const double value = valueAt(at);
                if (climbs) return past ? value > edge : value >= edge;
                return past ? value < edge : value <= edge;
            });
            if (row > hi) continue;
            from = row;
            if (!add(row, ruleAt(row))) return false;
        }
    }
    return true;
}

// Calls turn(row, rule) with the track's rule at firstRow, then at each row
// up to lastRow where another begins, in order; false as soon as `turn`
// returns false. Allocates nothing.
template <typename Rule, typename Find, typename OnTurn>
bool ForEachTurn(const KeyTrack* track, int64_t firstRow, int64_t lastRow,
                 std::span<const double> edges, Find find, OnTurn turn) {
    const Rule* current = nullptr;
    bool started = false;
    auto add = [&](int64_t row, const Rule* rule) {
        if (started && rule == current) return true;
        started = true;
        current = rule;
        return turn(row, rule);
    };
    const int32_t count = track ? track->keyCount : 0;
    const Keyframe* keys = count > 0 ? track->keys : nullptr;
    // The stretches between keys: before the first key, from each key to the
    // next, and after the last; firstRow lies in the one after the keys at
    // or before it.
    auto i = static_cast<int32_t>(
        std::upper_bound(keys, keys + count, firstRow,
                         [](int64_t row, const Keyframe& key) { return row < key.row; }) -
        keys);
    for (int64_t from = firstRow; i <= count && from <= lastRow; ++i) {
        const int64_t next = i < count ? int64_t{keys[i].row} : lastRow + 1;
        const int64_t to = std::min(next - 1, lastRow);
        const bool interpolated = i > 0 && i < count && keys[i - 1].type != INTERP_HOLD;
        if (!AddTurns(track, from, to, !interpolated, edges, find, add)) return false;
        from = next;
    }
    return true;
}

template <typename Rule, typename Find>
std::vector<Turn<Rule>> TurnsOf(const KeyTrack* track, int64_t firstRow, int64_t lastRow,
                                std::span<const double> edges, Find find) {
    std::vector<Turn<Rule>> turns;
    ForEachTurn<Rule>(track, firstRow, lastRow, edges, find, [&](int64_t row, const Rule* rule) {
        turns.push_back({row, rule});
        return true;
    });
    return turns;
}

}  // namespace

void WalkShowRows(const KeyTrack* control1, const KeyTrack* control2, int64_t firstRow,
                  int64_t lastRow, const std::function<bool(const ShowStretch&)>& visit) {
    if (firstRow > lastRow) return;
    const auto scenes = TurnsOf<SceneRule>(control1, firstRow, lastRow, kSceneEdges, FindSceneRule);
    const auto events = TurnsOf<EventRule>(control2, firstRow, lastRow, kEventEdges, FindEventRule);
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

void WalkEventTurns(const KeyTrack* control2, int64_t firstRow, int64_t lastRow,
                    EventTurnVisit visit, void* context) {
    if (firstRow > lastRow) return;
    ForEachTurn<EventRule>(
        control2, firstRow, lastRow, kEventEdges, FindEventRule,
        [&](int64_t row, const EventRule* rule) { return visit(context, row, rule); });
}

int64_t SettledRow(const KeyTrack* control1, const KeyTrack* control2) {
    auto lastKeyRow = [](const KeyTrack* track) -> int64_t {
        return track && track->keyCount > 0 ? track->keys[track->keyCount - 1].row : 0;
    };
    return std::max(lastKeyRow(control1), lastKeyRow(control2));
}
