// The console under a party network's worst, in-process with a stand-in
// for the frame loop (console_show_test runs the same against the show).

#include <gtest/gtest.h>

#include "console/console_fixture.h"
#include "console/hostile_clients.h"

namespace {

TEST(ConsoleUnderAttack, TheCrewIsAnsweredWithinASecond) {
    ConsoleUnderTest console;
    ASSERT_TRUE(console.Start());
    const HostileReport report = RunHostileClients(console.port, kTestToken);
    EXPECT_EQ(report.idleOpened, 200);
    EXPECT_EQ(report.crewAnswered, report.crewAsked);
    EXPECT_GT(report.crewAsked, 20);
    EXPECT_LT(report.slowestCrewAnswer, 1.0);
    EXPECT_EQ(report.wrongSignaturesRefused, 1000);
    EXPECT_GT(report.garbageAnswered, 50);
    EXPECT_EQ(report.overTheLimitClosed, 8);
    // Cut within the time a request may take, and a second of the watch.
    EXPECT_GE(report.slowClientCutAfter, 9.0);
    EXPECT_LE(report.slowClientCutAfter, 12.0);
    EXPECT_TRUE(console.show->Received().empty());
}

}  // namespace
