#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/encoder/encoder_process.h"

extern char** environ;

namespace platform {

namespace {

// The encoder reads its sound on this descriptor.
constexpr int kSoundDescriptor = 3;
// What a picture pipe may hold (the most an unprivileged process may ask
// for): ffmpeg's reader takes a frame while the next one is drawn.
constexpr int kPicturePipeBytes = 1 << 20;

void CloseDescriptor(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

// Our ends never block: the feeding decides when to wait, and on what.
bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

class LinuxEncoderProcess : public EncoderProcess {
public:
    LinuxEncoderProcess(pid_t pid, int picture, int sound, int errors)
        : pid_(pid), picture_(picture), sound_(sound), errors_(errors) {}

    ~LinuxEncoderProcess() override {
        // Never left running unseen: an encoder not waited for is ended.
        if (!Exit().ended) Kill();
        CloseDescriptor(&picture_);
        CloseDescriptor(&sound_);
        CloseDescriptor(&errors_);
    }

    int64_t Write(EncoderInput input, std::span<const uint8_t> bytes) override {
        const int fd = input == EncoderInput::Picture ? picture_ : sound_;
        if (fd < 0) return -1;
        if (bytes.empty()) return 0;
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote >= 0) return wrote;
        // Full, or a signal came first: nothing taken this time.
        if (errno == EAGAIN || errno == EINTR) return 0;
        return -1;
    }

    void Close(EncoderInput input) override {
        CloseDescriptor(input == EncoderInput::Picture ? &picture_ : &sound_);
    }

    void Wait(bool picture, bool sound, std::chrono::milliseconds timeout) override {
        pollfd watched[3];
        nfds_t count = 0;
        if (picture && picture_ >= 0) watched[count++] = {picture_, POLLOUT, 0};
        if (sound && sound_ >= 0) watched[count++] = {sound_, POLLOUT, 0};
        if (errors_ >= 0) watched[count++] = {errors_, POLLIN, 0};
        // A signal cuts it short (EINTR), which is what the caller wants.
        ::poll(watched, count, static_cast<int>(timeout.count()));
    }

    std::string ReadErrors() override {
        std::string text;
        char buffer[4096];
        while (errors_ >= 0) {
            const ssize_t got = ::read(errors_, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, static_cast<size_t>(got));
            } else if (got == 0) {
                CloseDescriptor(&errors_);  // the encoder and all it started have ended
            } else if (errno != EINTR) {
                break;  // nothing more for now
            }
        }
        return text;
    }

    EncoderExit Exit() override {
        if (!exit_.ended && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exit_.ended = true;
                exit_.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return exit_;
    }

    void Kill() override {
        if (exit_.ended || pid_ <= 0) return;
        // Its group: the encoder and anything it started.
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exit_.ended = true;
        exit_.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    FileFacts Inspect(const std::string& path) const override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return {};
        return {true, S_ISREG(info.st_mode), static_cast<int64_t>(info.st_size)};
    }

private:
    pid_t pid_;
    int picture_;
    int sound_;
    int errors_;
    EncoderExit exit_;
};

}  // namespace

const char kWhereFfmpegGoes[] = "Debian package ffmpeg";

std::string FindFfmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/ffmpeg";
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

std::string EncoderSoundInput() {
    return "pipe:" + std::to_string(kSoundDescriptor);
}

std::unique_ptr<EncoderProcess> StartEncoderProcess(const std::vector<std::string>& argv,
                                                    std::string* error) {
    int picture[2] = {-1, -1};
    int sound[2] = {-1, -1};
    int errors[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* pair : {picture, sound, errors}) {
            CloseDescriptor(&pair[0]);
            CloseDescriptor(&pair[1]);
        }
    };
    if (pipe2(picture, O_CLOEXEC) != 0 || pipe2(sound, O_CLOEXEC) != 0 ||
        pipe2(errors, O_CLOEXEC) != 0 || !MakeNonBlocking(picture[1]) ||
        !MakeNonBlocking(sound[1]) || !MakeNonBlocking(errors[0])) {
        *error = std::string("no pipe for ffmpeg: ") + std::strerror(errno);
        closeAll();
        return nullptr;
    }
    // A smaller pipe only means more turns.
    fcntl(picture[1], F_SETPIPE_SZ, kPicturePipeBytes);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, picture[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sound[0], kSoundDescriptor);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, and the signals we ignore or catch at their
    // defaults again.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = args.empty() ? EINVAL
                                     : posix_spawn(&pid, args[0].c_str(), &actions, &attributes,
                                                   pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    CloseDescriptor(&picture[0]);
    CloseDescriptor(&sound[0]);
    CloseDescriptor(&errors[1]);
    if (spawned != 0) {
        closeAll();
        *error = "ffmpeg cannot be started: " + std::string(std::strerror(spawned));
        return nullptr;
    }
    // An encoder that has stopped shows as a failed write, not as the end
    // of the show.
    signal(SIGPIPE, SIG_IGN);
    return std::make_unique<LinuxEncoderProcess>(pid, picture[1], sound[1], errors[0]);
}

}  // namespace platform
