/*
 * Runs a command in a forked child whose two outputs go to files in a fresh temporary folder, then
 * polls it with waitpid until it ends or a deadline passes. Start must come first. WaitExit keeps
 * the decoded exit code, so Running, Kill and later waits reuse it without waiting again.
 * RunCommand chains Start, WaitExit and Kill, then joins the two outputs.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal maps to 128 plus the signal's number, as shells report it: SIGKILL
    // (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
    Kill();
}

std::string ShowUnderTest() {
    const char* other = std::getenv("INTERLUDE_SHOW_UNDER_TEST");
    // An unset variable and an empty one both fall back to the executable built beside the tests.
    return other && *other ? other : INTERLUDE_EXE;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (argv.empty()) return false;
    outputs_ = std::make_unique<TemporaryFolder>("interlude-test-process");
    stdoutPath_ = *outputs_ / "out";
    stderrPath_ = *outputs_ / "err";
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // Ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the child has already been reparented and
        // would outlive the test, so it leaves at once.
        if (getppid() != parent) _exit(127);
        if (options.ownProcessGroup) {
            setpgid(0, 0);
            // An ignored SIGINT would be inherited through exec, so it is reset to default for
            // Ctrl+C to end the child.
            signal(SIGINT, SIG_DFL);
        }
        // The paths were built in the parent before fork. If either file fails to open, the child
        // keeps writing to the test's own stream.
        int out = open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) dup2(out, STDOUT_FILENO);
        if (err >= 0) dup2(err, STDERR_FILENO);
        for (const std::string& name : options.unsetEnv) unsetenv(name.c_str());
        for (const std::string& pair : options.setEnv) {
            size_t eq = pair.find('=');
            setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
        }
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
            // Exit 126 marks a working directory that could not be entered and 127 an exec that
            // failed, so the exit code tells them apart.
            _exit(126);
        }
        std::vector<char*> args;
        // execvp takes char* const[], and the strings of argv stay alive until exec replaces the
        // image or _exit ends it.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return true;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
    // A child already reaped cannot be waited on again, so its stored code is returned.
    if (exitCode_) return exitCode_;
    if (pid_ <= 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG with 20 ms sleeps lets the deadline be checked. A zero timeout gives exactly one
        // check.
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exitCode_ = DecodeStatus(status);
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ChildProcess::Running() {
    // A single non-blocking poll. A child that has ended is reaped here and its code stored.
    return pid_ > 0 && !WaitExit(std::chrono::milliseconds(0));
}

void ChildProcess::Kill() {
    if (Running()) {
        kill(pid_, SIGKILL);
        // Waiting reaps the killed child so that it leaves no zombie, and exitCode_ becomes 137.
        WaitExit(std::chrono::seconds(5));
    }
}

std::string ChildProcess::Stdout() const {
    return ReadWhole(stdoutPath_);
}
std::string ChildProcess::Stderr() const {
    return ReadWhole(stderrPath_);
}

int RunCommand(const std::vector<std::string>& argv, const ProcessOptions& options,
               std::chrono::milliseconds timeout, std::string* output) {
    ChildProcess child;
    if (!child.Start(argv, options)) return -1;
    std::optional<int> code = child.WaitExit(timeout);
    if (!code) {
        // A command still running at the timeout is killed and reported as -1 rather than 137.
        child.Kill();
        code = -1;
    }
    // Stdout comes wholly before stderr, not interleaved in the order they were written.
    if (output) *output = child.Stdout() + child.Stderr();
    return *code;
}
