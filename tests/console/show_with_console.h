// The show with its console, in its window on a display of its own, for a
// break of 30 minutes: the crew's address and token once it has printed them,
// and the crew's client to ask it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/private_display.h"
#include "support/process.h"
#include "support/temporary_folder.h"

// A loopback port nobody listens on now.
uint16_t FreePort();

class ShowWithConsole {
public:
    // Starts the show and waits for its address (20 s at most). False, with
    // what it said, when it printed none.
    bool Start(std::string* said);
    // `interlude --send COMMAND` to it: its exit code and everything it printed.
    int Send(const std::string& command, std::string* output) const;
    // The status as `--send status` prints it; null when it printed none.
    nlohmann::json Status() const;

    const std::string& where() const { return where_; }  // "127.0.0.1:PORT"
    const std::string& token() const { return token_; }
    ChildProcess& show() { return show_; }

private:
    PrivateDisplay display_{1280, 720};
    TemporaryFolder folder_{"show-console"};
    ChildProcess show_;
    std::string where_;
    std::string token_;
};
