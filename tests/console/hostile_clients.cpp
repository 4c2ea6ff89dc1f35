/*
 * Drives a timed load test against the console server listening on loopback `port`. It first opens
 * idle connections and over-the-limit connections, then starts nine background threads (five
 * sending garbage, four sending wrong-token requests) and one slow sender. Meanwhile the calling
 * thread asks for the status with the crew token every quarter second for 14 seconds. The threads
 * share the `done` flag, which stops the garbage loops and cuts the wrong-token loops short, and
 * they count through atomics that are copied into the report only after every thread is joined.
 */
#include "console/hostile_clients.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "console/console_fixture.h"
#include "shell/console/control_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Elapsed time on the steady clock in seconds, e.g. 1.25 for 1250 ms.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Source address 127.0.0.n; callers keep n small, the highest used being 50.
std::string Loopback(int n) {
    return "127.0.0." + std::to_string(n);
}

}  // namespace

HostileReport RunHostileClients(uint16_t port, const std::string& crewToken) {
    HostileReport report;
    const Clock::time_point start = Clock::now();
    std::atomic<bool> done{false};
    std::vector<std::thread> hostile;

    // 200 idle connections, 25 from each of 8 addresses.
    std::vector<RawConnection> idle(200);
    for (int i = 0; i < 200; ++i) report.idleOpened += idle[i].Open(port, Loopback(2 + i / 25));

    // One address opening more than it may: the connections past the limit
    // are closed at once.
    std::vector<RawConnection> greedy(kMaxConnectionsPerAddress + 8);
    for (RawConnection& connection : greedy) connection.Open(port, Loopback(20));
    for (size_t i = kMaxConnectionsPerAddress; i < greedy.size(); ++i) {
        // Only the 8 past the limit are checked, each given 1.5 s for the server to close it.
        report.overTheLimitClosed += greedy[i].EndedWithin(1500ms);
    }
    // Closing them frees the address's slots before the hostile threads start.
    greedy.clear();

    // 50 clients sending garbage, over and over, from two addresses.
    std::atomic<int> garbageAnswered{0};
    for (int t = 0; t < 5; ++t) {
        // Each thread captures everything by reference except its index, and seeds its generator
        // with it, so its byte stream repeats from run to run.
        hostile.emplace_back([&, t] {
            std::mt19937 random(t);
            while (!done) {
                for (int c = 0; c < 10 && !done; ++c) {
                    RawConnection connection;
                    if (!connection.Open(port, Loopback(30 + t % 2))) continue;
                    // Length 64 to 2111 bytes.
                    std::string garbage(64 + random() % 2048, '\0');
                    for (char& byte : garbage) byte = static_cast<char>(random());
                    // Every odd-numbered connection puts a valid request line first, so the
                    // garbage follows it instead of replacing it.
                    if (c % 2) garbage = "POST /api/command HTTP/1.1\r\n" + garbage;
                    connection.Send(garbage);
                    // ReadToEnd's result is ignored, so the counter rises for every payload sent,
                    // after a wait of up to 3 s.
                    connection.ReadToEnd(3s);
                    ++garbageAnswered;
                }
            }
        });
    }

    // 1000 requests signed with another token, from four addresses.
    std::atomic<int> wrongRefused{0};
    for (int t = 0; t < 4; ++t) {
        hostile.emplace_back([&, t] {
            // At most 250 per thread, 1000 in all when `done` does not cut a thread short.
            for (int i = 0; i < 250 && !done; ++i) {
                const TestResponse response =
                    Ask(port,
                        {.method = "POST",
                         .path = "/api/command",
                         .body = CommandBody("add", "9:00"),
                         .token = "not-the-crews-token-" + std::to_string(t) + "-0123456789"},
                        Loopback(40 + t));
                // Only an exact 401 counts; any other code or failed request adds nothing.
                wrongRefused += response.code == 401;
            }
        });
    }

    // One byte a second.
    std::thread slow([&] {
        RawConnection connection;
        if (!connection.Open(port, Loopback(50))) return;
        const std::string request = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const Clock::time_point opened = Clock::now();
        // The request is 45 bytes, and each byte is followed by up to a second of waiting, so the
        // 20 s bound ends the loop before it finishes unless the server cuts it first.
        for (size_t i = 0; i < request.size() && SecondsSince(opened) < 20; ++i) {
            // EndedWithin(1s) both paces the bytes at one a second and notices a close; a failed
            // send also counts as a cut.
            if (!connection.Send(request.substr(i, 1)) || connection.EndedWithin(1s)) {
                report.slowClientCutAfter = SecondsSince(opened);
                return;
            }
        }
    });

    // The crew, meanwhile.
    while (SecondsSince(start) < 14) {
        const Clock::time_point asked = Clock::now();
        const TestResponse response = Ask(port, {.token = crewToken});
        const double took = SecondsSince(asked);
        ++report.crewAsked;
        if (response.code == 200 && response.json.is_object()) {
            ++report.crewAnswered;
            // Time left and ask time are pushed together, only for answered rounds, so the two
            // vectors stay the same length.
            report.crewTimeLeft.push_back(response.json["time_left"].get<double>());
            report.crewAskedAt.push_back(std::chrono::duration<double>(asked - start).count());
        }
        // Failed rounds count toward the slowest answer too.
        report.slowestCrewAnswer = std::max(report.slowestCrewAnswer, took);
        std::this_thread::sleep_for(250ms);
    }
    // The garbage threads loop until this is set, so it must come before the joins or they would
    // never return.
    done = true;
    slow.join();
    for (std::thread& thread : hostile) thread.join();
    // Read only after every join, so the counts are final.
    report.wrongSignaturesRefused = wrongRefused;
    report.garbageAnswered = garbageAnswered;
    return report;
}
