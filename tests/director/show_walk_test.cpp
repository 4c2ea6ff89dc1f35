// The walk of the control tracks by their keys against the walk it stands
// for: every row read, one after the other.
#include "director/show_walk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "director/break_fit.h"

namespace {

// This process's allocations, counted to hold the frame's walk to none.
std::atomic<size_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size > 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
// What the new above took from malloc goes back to free, which the compiler
// would take for a mismatch once it inlines these.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int32_t kFar = 2000000000;

struct Track {
    explicit Track(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
        track_.keys = keys_.empty() ? nullptr : keys_.data();
        track_.keyCount = static_cast<int32_t>(keys_.size());
    }
    const KeyTrack* get() const { return &track_; }

private:
    std::vector<Keyframe> keys_;
    KeyTrack track_{};
};

// The stretches as a walk over every row gives them.
std::vector<ShowStretch> RowByRow(const KeyTrack* control1, const KeyTrack* control2, int64_t first,
                                  int64_t last) {
    std::vector<ShowStretch> stretches;
    for (int64_t row = first; row <= last; ++row) {
        const double at = static_cast<double>(row);
        const SceneRule* scene = FindSceneRule(TruncateControlValue(SampleKeyTrack(control1, at)));
        const EventRule* event = FindEventRule(TruncateControlValue(SampleKeyTrack(control2, at)));
        if (!stretches.empty() && stretches.back().scene == scene &&
            stretches.back().event == event) {
            stretches.back().lastRow = row;
        } else {
            stretches.push_back({row, row, scene, event});
        }
    }
    return stretches;
}

std::vector<ShowStretch> ByKeys(const KeyTrack* control1, const KeyTrack* control2, int64_t first,
                                int64_t last) {
    std::vector<ShowStretch> stretches;
    WalkShowRows(control1, control2, first, last, [&](const ShowStretch& stretch) {
        stretches.push_back(stretch);
        return true;
    });
    return stretches;
}

// Where control2's event rule turns, one "row event" a line: as a frame
// walks them, and as every row reads them.
std::string EventTurnsByKeys(const KeyTrack* control2, int64_t first, int64_t last) {
    std::vector<std::pair<int64_t, const EventRule*>> turns;
    turns.reserve(1000);
    const size_t before = allocations;
    WalkEventTurns(
        control2, first, last,
        [](void* context, int64_t row, const EventRule* rule) {
            auto& turns = *static_cast<std::vector<std::pair<int64_t, const EventRule*>>*>(context);
            if (turns.size() == turns.capacity()) return false;
            turns.emplace_back(row, rule);
            return true;
        },
        &turns);
    EXPECT_EQ(allocations, before) << "a frame's walk allocates nothing";
    std::string text;
    for (const auto& [row, rule] : turns)
        text += std::to_string(row) + " " + (rule ? std::to_string(int(rule->event)) : "-") + "\n";
    return text;
}

std::string EventTurnsRowByRow(const KeyTrack* control2, int64_t first, int64_t last) {
    std::string text;
    const EventRule* previous = nullptr;
    for (int64_t row = first; row <= last; ++row) {
        const EventRule* rule =
            FindEventRule(TruncateControlValue(SampleKeyTrack(control2, static_cast<double>(row))));
        if (row == first || rule != previous) {
            text +=
                std::to_string(row) + " " + (rule ? std::to_string(int(rule->event)) : "-") + "\n";
        }
        previous = rule;
    }
    return text;
}

std::string Describe(const std::vector<ShowStretch>& stretches) {
    std::string text;
    for (const ShowStretch& s : stretches) {
        text += std::to_string(s.firstRow) + "-" + std::to_string(s.lastRow) + " scene " +
                (s.scene ? std::to_string(int(s.scene->scene)) : "-") + " event " +
                (s.event ? std::to_string(int(s.event->event)) : "-") + "\n";
    }
    return text;
}

struct WalkCase {
    const char* name;
    std::vector<Keyframe> control1;
    std::vector<Keyframe> control2;
    int64_t first, last;  // the rows walked
};

const WalkCase kCases[] = {
    {"NoKeys", {}, {}, 0, 50},
    {"Held",
     {{0, 1, INTERP_HOLD}, {40, 2, INTERP_HOLD}, {41, 15, INTERP_HOLD}},
     {{0, 0, INTERP_HOLD}, {30, 100, INTERP_HOLD}, {32, 0, INTERP_HOLD}, {60, 107, INTERP_HOLD}},
     0,
     80},
    // Through every scene and past them, up and down, on each blend.
    {"LinearUp", {{0, -3, INTERP_LINEAR}, {500, 25, INTERP_HOLD}}, {}, 0, 600},
    {"LinearDown", {{0, 19.5f, INTERP_LINEAR}, {777, 0.5f, INTERP_HOLD}}, {}, 0, 800},
    {"Smooth", {{10, 0, INTERP_SMOOTHSTEP}, {3000, 18.99f, INTERP_HOLD}}, {}, 0, 3100},
    {"EaseIn", {{0, 20, INTERP_EASE_IN}, {4000, -1, INTERP_HOLD}}, {}, 0, 4100},
    // Events met for a row or two on a fast blend, and the school reset's value.
    {"FastEvents",
     {{0, 3, INTERP_HOLD}},
     {{0, 95, INTERP_LINEAR},
      {20, 112, INTERP_SMOOTHSTEP},
      {40, 99, INTERP_EASE_IN},
      {300, 999.5f, INTERP_LINEAR},
      {340, 98, INTERP_HOLD}},
     0,
     400},
    {"ShortAndLongAlternate",
     {{0, 1, INTERP_LINEAR},
      {5, 18, INTERP_LINEAR},
      {100, 2, INTERP_LINEAR},
      {101, 14, INTERP_HOLD}},
     {{0, 100, INTERP_LINEAR}, {33, 107.9f, INTERP_LINEAR}, {34, 100, INTERP_HOLD}},
     0,
     150},
    // A blend the table has no number for reads 0 between its keys.
    {"UnknownBlend",
     {{0, 5, 7}, {100, 6, INTERP_HOLD}},
     {{0, 101, -2}, {50, 100, INTERP_HOLD}},
     0,
     120},
    {"NotFinite",
     {{0, 2, INTERP_HOLD},
      {10, kNaN, INTERP_LINEAR},
      {60, 5, INTERP_LINEAR},
      {120, kInfinity, INTERP_SMOOTHSTEP},
      {180, 3, INTERP_LINEAR},
      {240, -kInfinity, INTERP_HOLD}},
     {{0, 100, INTERP_LINEAR}, {90, kNaN, INTERP_HOLD}, {100, 105, INTERP_HOLD}},
     0,
     300},
    // Beyond int32 a value reads 0.
    {"Huge",
     {{0, 3e9f, INTERP_LINEAR}, {400, -3e9f, INTERP_LINEAR}, {800, 3, INTERP_HOLD}},
     {{0, -1e30f, INTERP_LINEAR}, {900, 1e30f, INTERP_HOLD}},
     0,
     1000},
    {"NegativeRows",
     {{-500, 18, INTERP_LINEAR}, {-100, 1, INTERP_LINEAR}, {60, 9, INTERP_HOLD}},
     {{-1000, 107, INTERP_HOLD}, {-900, 0, INTERP_LINEAR}, {-10, 106, INTERP_HOLD}},
     -1200,
     100},
    {"WalkedFromTheMiddle", {{0, 0, INTERP_LINEAR}, {1000, 18, INTERP_HOLD}}, {}, 333, 777},
    // A far key: only the rows before it are walked.
    {"FarKeyAhead",
     {{0, 1, INTERP_LINEAR}, {kFar, 18, INTERP_HOLD}},
     {{0, 100, INTERP_LINEAR}, {kFar, 108, INTERP_HOLD}},
     0,
     5000},
    {"FarKeyReached",
     {{0, 1, INTERP_HOLD}, {kFar, 2, INTERP_HOLD}},
     {{0, 0, INTERP_SMOOTHSTEP}, {kFar, 107, INTERP_HOLD}},
     kFar - 3000,
     kFar + 100},
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class ShowWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ShowWalk, ReadsWhatEveryRowReads) {
    const Track control1(GetParam().control1), control2(GetParam().control2);
    const auto byKeys = ByKeys(control1.get(), control2.get(), GetParam().first, GetParam().last);
    const auto rowByRow =
        RowByRow(control1.get(), control2.get(), GetParam().first, GetParam().last);
    EXPECT_EQ(Describe(byKeys), Describe(rowByRow));
    // The event turns alone, as a frame walks the rows it passed.
    EXPECT_EQ(EventTurnsByKeys(control2.get(), GetParam().first, GetParam().last),
              EventTurnsRowByRow(control2.get(), GetParam().first, GetParam().last));
}

INSTANTIATE_TEST_SUITE_P(Tracks, ShowWalk, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Over rows too many to read one by one: each stretch reads its rules at
// its ends and at rows in between, and the rows around each change differ.
TEST(ShowWalk, AcrossTwoBillionRowsEveryStretchHoldsWhatItSays) {
    const Track control1({{-5, 0, INTERP_LINEAR}, {kFar, 19, INTERP_HOLD}});
    const Track control2(
        {{0, 90, INTERP_SMOOTHSTEP}, {kFar / 2, 110, INTERP_EASE_IN}, {kFar, 95, INTERP_HOLD}});
    const auto stretches = ByKeys(control1.get(), control2.get(), 0, kFar);
    ASSERT_GT(stretches.size(), 30u);  // the 18 scenes, the events up and down
    std::mt19937 random(28);
    int64_t expected = 0;
    for (const ShowStretch& s : stretches) {
        ASSERT_EQ(s.firstRow, expected);
        ASSERT_LE(s.firstRow, s.lastRow);
        expected = s.lastRow + 1;
        std::vector<int64_t> rows = {s.firstRow, s.lastRow};
        for (int i = 0; i < 20; ++i) {
            rows.push_back(s.firstRow +
                           static_cast<int64_t>(random() % uint64_t(s.lastRow - s.firstRow + 1)));
        }
        for (const int64_t row : rows) {
            const auto read = RowByRow(control1.get(), control2.get(), row, row);
            ASSERT_EQ(read[0].scene, s.scene) << row;
            ASSERT_EQ(read[0].event, s.event) << row;
        }
    }
    EXPECT_EQ(expected, int64_t{kFar} + 1);
}

TEST(ShowWalk, StopsWhenAskedTo) {
    const Track control1({{0, 1, INTERP_HOLD}, {10, 2, INTERP_HOLD}, {20, 3, INTERP_HOLD}});
    int visited = 0;
    WalkShowRows(control1.get(), nullptr, 0, 100, [&](const ShowStretch& stretch) {
        ++visited;
        return stretch.lastRow < 10;
    });
    EXPECT_EQ(visited, 2);
}

// With no music and the end event at row 2,000,000,000, the facts are read
// from the keys (bench/break_plan_bench.cpp times it).
TEST(BreakTimeline, AFarKeysFactsAreReadFromTheKeys) {
    const Track control1({{0, 1, INTERP_HOLD},
                          {800, 2, INTERP_HOLD},
                          {801, 14, INTERP_HOLD},
                          {9280, 5, INTERP_HOLD},
                          {kFar, 15, INTERP_HOLD}});
    const Track control2({{0, 0, INTERP_HOLD}, {kFar, 107, INTERP_HOLD}});
    constexpr int32_t kNoMusicEnd = INT32_MAX / 2;
    BreakTimeline timeline;
    std::vector<std::string> problems;
    ASSERT_TRUE(ReadBreakTimeline(control1.get(), control2.get(), {960, 8640, 0}, kNoMusicEnd,
                                  &timeline, &problems))
        << ::testing::PrintToString(problems);
    EXPECT_EQ(timeline.zeroRow, 9200);
    EXPECT_EQ(timeline.endRow, kNoMusicEnd);  // the end event lies beyond the silent clock's end
    ASSERT_TRUE(ReadBreakTimeline(control1.get(), control2.get(), {960, 8640, 0}, INT32_MAX,
                                  &timeline, &problems));
    EXPECT_EQ(timeline.endRow, kFar);
}

}  // namespace
