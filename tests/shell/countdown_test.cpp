/*
 * Checks TickCountdown, which works on the globals CountdownMinutes, CountdownSeconds and
 * CountdownRunning. Each table case sets the globals, ticks once and reads the time back. A
 * separate plain test checks the values the process starts with.
 */
#include "app/countdown.h"

#include <gtest/gtest.h>

namespace {

// The countdown's state before one tick, and the minutes and seconds expected after it.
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
    // These initialisers run when the fixture is built, before the test body writes the globals,
    // so they hold the values to restore.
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

// 7:00 becomes 6:59, borrowing a minute. 0:00 stays 0:00 rather than wrapping. A stopped countdown
// is left unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, CountdownTick,
                         ::testing::Values(TickCase{false, 7, 0, 7, 0},  // not running
                                           TickCase{true, 7, 0, 6, 59},
                                           TickCase{true, 10, 0, 9, 59},
                                           TickCase{true, 6, 59, 6, 58}, TickCase{true, 0, 1, 0, 0},
                                           TickCase{true, 0, 0, 0, 0}));  // stops at 00:00

// This test passes in any order only because CountdownTick's TearDown puts the globals back.
TEST(Countdown, StartsAtSevenMinutesStopped) {
    EXPECT_EQ(CountdownMinutes, 7);
    EXPECT_EQ(CountdownSeconds, 0);
    EXPECT_FALSE(CountdownRunning);
}

}  // namespace
