// What the console's requests and answers carry, as JSON: a command's body
// and its text form for the frame loop, the status, a refusal.
#pragma once

#include <cstdint>
#include <string>

#include "shell/console/control_channel.h"

// The longest value a command carries ("-1439:59", "23:59:59", "24:00:00").
constexpr size_t kLongestCommandValue = 12;

// A command's text ("add 5:00", "hold") from a body such as
// {"command": "add", "value": "5:00"}: one of the commands the show takes,
// with a value of its shape where it needs one (digits, ':' and, for add, a
// leading '-'), nothing else. Only the shape: whether the show can do it is
// the frame loop's to say. False with the reason otherwise.
bool CommandTextOfBody(const std::string& body, std::string* text, std::string* why);
// The body for a command's text as a person types it, checked the same way.
bool CommandBodyOfText(const std::string& text, std::string* body, std::string* why);

// The scroller's new message from a body {"text": "..."}: JSON (so UTF-8)
// with that one field, a string the show could take as its scroller.txt
// (not empty, no control character but line breaks and tabs). Whether its
// fonts have its characters is the frame loop's to say. False with the
// reason otherwise.
bool MessageTextOfBody(const std::string& body, std::string* text, std::string* why);

// The status as the console answers it: the snapshot, how old it is, the
// server's clock (Unix seconds) and, after a command, what the show said.
std::string StatusJson(const ConsoleStatus& status, double ageSeconds, int64_t serverTime,
                       const std::string& said = "");

// {"error": reason, "server_time": ...}: the server's clock lets a page
// whose own clock is off sign its next request at the right time.
std::string ErrorJson(const std::string& reason, int64_t serverTime);
