// `interlude --send COMMAND --to ADDR:PORT --control-token FILE`: the
// console for crews without a browser and for the organisers' scripts.
#pragma once

#include <chrono>
#include <string>

#include "shell/console/control_server.h"

// How long the client waits for the show's answer, all told.
constexpr std::chrono::seconds kClientPatience{5};

// Sends `command` ("status", or a command as the show takes it: "add 5:00")
// to the console at `to`, signed with the token in `tokenFile`. Prints the
// status as JSON on standard output and gives 0; a refusal, its reason on
// standard error and 1; no answer within kClientPatience, 1; a command or a
// token file that is no such thing, 2.
int RunConsoleClient(const std::string& command, const ConsoleAddress& to,
                     const std::string& tokenFile);
