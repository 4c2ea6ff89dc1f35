// Child processes for end-to-end tests: start, wait with a time limit, read
// what they wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temporary_folder.h"

struct ProcessOptions {
    std::vector<std::string> setEnv;    // "NAME=value"
    std::vector<std::string> unsetEnv;  // "NAME"
    std::string workingDirectory;       // empty: the caller's
    // A process group of its own, as a terminal gives a command, with
    // Ctrl+C's SIGINT at its default: kill(-pid, SIGINT) is Ctrl+C.
    bool ownProcessGroup = false;
};

// The show's executable that end-to-end tests run: the one built beside them,
// or the program INTERLUDE_SHOW_UNDER_TEST names, which runs another build of
// it (scripts/test.sh runs the Windows build's under Wine so).
std::string ShowUnderTest();

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    pid_t pid() const { return pid_; }
    // The exit code (128 + signal when killed), or nothing if it still runs
    // after `timeout`.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    void Kill();
    std::string Stdout() const;
    std::string Stderr() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    // What the child writes: its two outputs, in a folder of their own.
    std::unique_ptr<TemporaryFolder> outputs_;
    std::string stdoutPath_;
    std::string stderrPath_;
};

// Runs a command to its end (or kills it after `timeout`); returns its exit code.
int RunCommand(const std::vector<std::string>& argv, const ProcessOptions& options = {},
               std::chrono::milliseconds timeout = std::chrono::seconds(30),
               std::string* output = nullptr);
