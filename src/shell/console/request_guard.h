// What a request to the console must be before anything is done for it:
// of a path and a method the console has, sent to this machine by its own
// name or address (no DNS rebinding), from its own page or no page at all
// (no other site), and, signed, counted once: its time within a minute of
// the server's clock and its nonce never seen before within that time.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Request line and headers, and a body, at most.
constexpr size_t kMaxHeaderBytes = 8 * 1024;
constexpr size_t kMaxBodyBytes = 4 * 1024;

enum class ConsoleRoute { None, Page, Status, Command, Message };

// Where a request goes: its route, or the answer's code (404, 405) and, for
// 405, the method the path takes.
struct RouteVerdict {
    ConsoleRoute route = ConsoleRoute::None;
    int refusal = 0;
    const char* allow = "";
};
RouteVerdict RouteOf(const std::string& path, const std::string& method);

// A Host header names this server: its address as the connection reached
// it (`localAddress`), localhost or one of `machineNames` (compared without
// case), with the server's port, which only port 80 may leave out.
bool HostAllowed(const std::string& host, const std::string& localAddress, uint16_t port,
                 const std::vector<std::string>& machineNames);
// An Origin header, when a browser sends one, is the console's own page:
// "http://" and the Host the request went to.
bool OriginAllowed(const std::string& origin, const std::string& host);

// How far a request's time may be from the server's, either way.
constexpr int64_t kClockWindowSeconds = 60;

// A request's time as Unix seconds: 1 to 12 decimal digits. False otherwise.
bool ParseRequestTime(const std::string& text, int64_t* seconds);

enum class TimeVerdict { InWindow, Stale, Future };
TimeVerdict CheckRequestTime(int64_t requestTime, int64_t now);

// The nonces of requests whose signature checked, each kept until its
// request's time has left the window, so that a replay is known for as long
// as its time would be taken. Bounded: when full of nonces still in the
// window, new requests are refused rather than old nonces forgotten.
class NonceMemory {
public:
    explicit NonceMemory(size_t capacity = 4096) : capacity_(capacity) {}
    enum class Verdict { New, Replayed, Full };
    // Remembers `nonce` when it is new.
    Verdict Admit(const std::string& nonce, int64_t requestTime, int64_t now);
    size_t size() const { return expiry_.size(); }

private:
    const size_t capacity_;
    std::unordered_map<std::string, int64_t> expiry_;  // nonce -> last second it matters
};
