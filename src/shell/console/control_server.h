// The crew's console: a small HTTP server on threads of its own that serves
// the console page, the show's status and the crew's commands, and hands
// those to the frame loop through a ControlChannel. It never touches the
// picture or the sound, and nothing it is sent makes a frame wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/console/control_channel.h"

// Connections in all and from one address at most. A browser opens up to
// six; the crew's scripts a few more.
constexpr unsigned kMaxConnections = 512;
constexpr unsigned kMaxConnectionsPerAddress = 32;
// How long a command may wait to be taken by the frame loop, and then to be
// answered.
constexpr std::chrono::seconds kCommandTakenWithin{2};
constexpr std::chrono::seconds kCommandAnsweredWithin{2};

// Where the console listens: `--control [ADDR:]PORT`.
struct ConsoleAddress {
    std::string address = "127.0.0.1";
    uint16_t port = 0;
};
// "8080", "0.0.0.0:8080", "192.168.1.10:8080"; a port from 1 to 65535. False
// with the reason otherwise.
bool ParseConsoleAddress(const std::string& text, ConsoleAddress* where, std::string* why);

class ControlServer {
public:
    // Listens on `where` for the crew holding `token` and serves until
    // destroyed; null with one sentence (the port is taken, the address is
    // not this machine's) when it cannot. Port 0 takes any free port.
    static std::unique_ptr<ControlServer> Start(const ConsoleAddress& where,
                                                const std::string& token, ControlChannel* channel,
                                                std::string* error);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    uint16_t port() const;

    // The server's state; its own file.
    struct State;

private:
    explicit ControlServer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
