// What a party network throws at the console, all at once and bounded in
// count and time: 200 idle connections, 50 clients sending garbage, one
// sending a byte a second, 1000 requests with wrong signatures, and one
// address opening more connections than it may; meanwhile the crew asks
// for the status, signed, from 127.0.0.1, every quarter of a second. The
// hostile clients come from other loopback addresses (127.0.0.2 on), each
// within the server's limit per address, as many machines would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostileReport {
    int crewAsked = 0;
    int crewAnswered = 0;          // 200 with a status
    double slowestCrewAnswer = 0;  // seconds
    std::vector<double> crewTimeLeft;
    std::vector<double> crewAskedAt;  // seconds from the start, beside each time left
    double slowClientCutAfter = -1;   // seconds; -1: never cut
    int wrongSignaturesRefused = 0;   // answered 401
    int garbageAnswered = 0;          // closed, with or without an answer
    int overTheLimitClosed = 0;       // connections past the limit of one address
    int idleOpened = 0;
};

HostileReport RunHostileClients(uint16_t port, const std::string& crewToken);
