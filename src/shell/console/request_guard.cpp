/*
 * Holds the request checks the console server uses: which route a path and method name, and
 * whether the Host and Origin headers name this server. It also checks whether a signed request's
 * time is well-formed and within the clock window, and whether its nonce is new. All but
 * NonceMemory keep no state. NonceMemory maps each nonce to the time after which it may be
 * forgotten.
 */
#include "shell/console/request_guard.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

RouteVerdict RouteOf(const std::string& path, const std::string& method) {
    struct Route {
        const char* path;
        const char* method;
        ConsoleRoute route;
    };
    static constexpr Route kRoutes[] = {
        {"/", "GET", ConsoleRoute::Page},
        {"/api/status", "GET", ConsoleRoute::Status},
        {"/api/command", "POST", ConsoleRoute::Command},
        {"/api/message", "POST", ConsoleRoute::Message},
    };
    for (const Route& known : kRoutes) {
        if (path != known.path) continue;
        // A known path with another method gives 405 and the one method it takes, for the Allow
        // header.
        if (method != known.method) return {ConsoleRoute::None, 405, known.method};
        return {known.route, 0, ""};
    }
    return {ConsoleRoute::None, 404, ""};
}

bool HostAllowed(const std::string& host, const std::string& localAddress, uint16_t port,
                 const std::vector<std::string>& machineNames) {
    std::string name = Lower(host);
    const size_t colon = name.rfind(':');
    // The port after the last colon must match; without one only port 80 fits. For example,
    // "LocalHost:8080" on port 8080 becomes "localhost" and is allowed.
    if (colon != std::string::npos) {
        if (name.substr(colon + 1) != std::to_string(port)) return false;
        name.resize(colon);
    } else if (port != 80) {
        return false;
    }
    if (name.empty()) return false;
    if (name == localAddress || name == "localhost") return true;
    return std::any_of(machineNames.begin(), machineNames.end(),
                       [&](const std::string& machine) { return Lower(machine) == name; });
}

bool OriginAllowed(const std::string& origin, const std::string& host) {
    return Lower(origin) == "http://" + Lower(host);
}

bool ParseRequestTime(const std::string& text, int64_t* seconds) {
    // At most twelve digits, so the value cannot overflow int64_t.
    if (text.empty() || text.size() > 12) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *seconds = value;
    return true;
}

TimeVerdict CheckRequestTime(int64_t requestTime, int64_t now) {
    if (requestTime < now - kClockWindowSeconds) return TimeVerdict::Stale;
    if (requestTime > now + kClockWindowSeconds) return TimeVerdict::Future;
    return TimeVerdict::InWindow;
}

NonceMemory::Verdict NonceMemory::Admit(const std::string& nonce, int64_t requestTime,
                                        int64_t now) {
    if (const auto found = expiry_.find(nonce); found != expiry_.end()) {
        // A nonce within its expiry is a replay; an expired one is forgotten and admitted anew.
        if (found->second >= now) return Verdict::Replayed;
        expiry_.erase(found);
    }
    // Expired entries are swept only when the map is full; if none have expired, Full is returned
    // and nothing is recorded.
    if (expiry_.size() >= capacity_) {
        for (auto it = expiry_.begin(); it != expiry_.end();) {
            it = it->second < now ? expiry_.erase(it) : std::next(it);
        }
        if (expiry_.size() >= capacity_) return Verdict::Full;
    }
    // Kept until the request's time leaves the window; once it is forgotten, a repeat would
    // already be refused as Stale.
    expiry_.emplace(nonce, requestTime + kClockWindowSeconds);
    return Verdict::New;
}
