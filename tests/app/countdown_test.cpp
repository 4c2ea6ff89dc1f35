/*
 * Tests the countdown and the break clock through their globals and functions: single
 * TickCountdown steps from several starting times, the start state, the face FaceOfSecondsLeft
 * gives for a number of seconds, and CountdownFace while StartBreakClock runs on a fake clock.
 * CountdownMinutes, CountdownSeconds and CountdownRunning are shared by the whole process, so the
 * tick tests put them back afterwards, and the start-state test reads them as the process set
 * them.
 */
#include "app/countdown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

struct TickCase {
    bool running;
    int32_t minutes, seconds;
    int32_t expectMinutes, expectSeconds;
};

// Puts the countdown back as the process started it, whatever order the
// tests run in.
class CountdownTick : public ::testing::TestWithParam<TickCase> {
protected:
    void TearDown() override {
        CountdownMinutes = savedMinutes_;
        CountdownSeconds = savedSeconds_;
        CountdownRunning = savedRunning_;
    }

private:
    // These are captured when each test object is built, before its test changes anything, so
    // TearDown writes back the values from that moment.
    int32_t savedMinutes_ = CountdownMinutes;
    int32_t savedSeconds_ = CountdownSeconds;
    bool savedRunning_ = CountdownRunning;
};

TEST_P(CountdownTick, OneTick) {
    const TickCase& c = GetParam();
    CountdownRunning = c.running;
    CountdownMinutes = c.minutes;
    CountdownSeconds = c.seconds;
    TickCountdown();
    EXPECT_EQ(CountdownMinutes, c.expectMinutes);
    EXPECT_EQ(CountdownSeconds, c.expectSeconds);
}

// Each case sets running, minutes and seconds, ticks once and expects the new minutes and seconds.
// Crossing a minute borrows, so 7:00 becomes 6:59, and 0:00 stays at 0:00.
INSTANTIATE_TEST_SUITE_P(Cases, CountdownTick,
                         ::testing::Values(TickCase{false, 7, 0, 7, 0},  // not running
                                           TickCase{true, 7, 0, 6, 59},
                                           TickCase{true, 10, 0, 9, 59},
                                           TickCase{true, 6, 59, 6, 58}, TickCase{true, 0, 1, 0, 0},
                                           TickCase{true, 0, 0, 0, 0}));  // stops at 00:00

TEST(Countdown, StartsAtSevenMinutesStopped) {
    EXPECT_EQ(CountdownMinutes, 7);
    EXPECT_EQ(CountdownSeconds, 0);
    EXPECT_FALSE(CountdownRunning);
}

// The break's clock: whole seconds rounded up, so it turns to 00:00 at the
// end itself; hours from 100 minutes left on.
TEST(BreakClock, ShowsTheTimeLeftRoundedUpWithHoursFromAHundredMinutes) {
    // Seconds left round up to whole seconds: 756.5 shows 12:37 like 757, and 0.4 shows 0:01.
    // Zero, negative and NaN values show 0:00. From 6000 seconds (100 minutes) on, the first field
    // turns true and hours split off, so 7509 s is 2 h 5 min 9 s.
    const struct {
        double left;
        ClockFace face;
    } kCases[] = {
        {757.0, {false, 0, 12, 37}},  {756.5, {false, 0, 12, 37}},      {756.0, {false, 0, 12, 36}},
        {0.4, {false, 0, 0, 1}},      {0.0, {false, 0, 0, 0}},          {-3.0, {false, 0, 0, 0}},
        {5999.0, {false, 0, 99, 59}}, {6000.0, {true, 1, 40, 0}},       {86400.0, {true, 24, 0, 0}},
        {7509.0, {true, 2, 5, 9}},    {std::nan(""), {false, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(FaceOfSecondsLeft(c.left), c.face) << c.left << " s left";
    }
}

double fakeShowSeconds = 0.0;
// StartBreakClock is handed this function, and the test moves the time it returns by setting
// fakeShowSeconds.
double FakeShowClock() {
    return fakeShowSeconds;
}

TEST(BreakClock, TakesThePlaceOfTheCountdownOnItsOwnClockAndLeavesItAlone) {
    const ClockFace plain = CountdownFace();
    // With 757 s on the break clock, the face counts down from 12:37 as the fake seconds pass. At
    // 756.99 s in it still shows 0:01, and from 757 s on it shows 0:00.
    StartBreakClock(757.0, FakeShowClock);
    for (const auto& [since, face] :
         {std::pair{0.0, ClockFace{false, 0, 12, 37}}, std::pair{1.0, ClockFace{false, 0, 12, 36}},
          std::pair{756.99, ClockFace{false, 0, 0, 1}}, std::pair{757.0, ClockFace{false, 0, 0, 0}},
          std::pair{800.0, ClockFace{false, 0, 0, 0}}}) {
        fakeShowSeconds = since;
        EXPECT_EQ(CountdownFace(), face) << since << " s since the first frame";
    }
    EXPECT_EQ(CountdownMinutes, 7);  // the countdown itself is untouched
    StopBreakClock();
    // Once stopped, the face is again the one captured before the break clock started.
    EXPECT_EQ(CountdownFace(), plain);
}

}  // namespace
