#include <windows.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "platform/encoder/encoder_process.h"
#include "platform/system/wide_text_windows.h"

namespace platform {

namespace {

// What one pipe to the encoder holds: ffmpeg's reader takes a frame while
// the next one is drawn. Each write hands over at most this much at a time.
constexpr DWORD kPicturePipeBytes = 1 << 20;
constexpr DWORD kSoundPipeBytes = 64 << 10;
// Ended encoders are waited for this long before they count as ended anyway.
constexpr DWORD kKillWaitMs = 5000;

void CloseIfOpen(HANDLE* handle) {
    if (*handle && *handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
    *handle = nullptr;
}

// A pipe name nobody can guess, so that no other program takes our end
// before the encoder does: the process, a counter and a random number.
std::wstring PipeName(const wchar_t* what, unsigned serial) {
    static const unsigned long long secret = [] {
        std::random_device device;
        return (static_cast<unsigned long long>(device()) << 32) ^ device();
    }();
    return L"\\\\.\\pipe\\interlude-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(secret) + L"-" + std::to_wstring(serial) + L"-" + what;
}

// The number of the next encoder's pipes; EncoderSoundInput names the sound
// pipe that StartEncoderProcess then makes.
unsigned nextSerial = 0;

// One argument as the C runtime's command-line parser reads it back.
std::wstring Quote(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Before the closing quote, too.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// Our end of a pipe to one of the encoder's inputs. Writes are overlapped:
// one at a time is under way, from a copy of the bytes, so that a write
// never waits and the bytes handed over are ours to forget.
struct Output {
    HANDLE pipe = nullptr;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    std::vector<uint8_t> buffer;
    DWORD chunk = 0;
    bool connected = false;  // the encoder has opened its end
    bool underWay = false;   // a write or the connection
    bool closing = false;    // closed once the write under way is done
    bool broken = false;

    bool open() const { return pipe != nullptr; }

    // Looks at what is under way without waiting; false once the encoder
    // reads this input no more.
    bool Settle() {
        if (!open()) return false;
        if (underWay) {
            DWORD done = 0;
            if (!GetOverlappedResult(pipe, &overlapped, &done, FALSE)) {
                const DWORD why = GetLastError();
                if (why == ERROR_IO_INCOMPLETE) return true;
                // A connection that came before we asked for it is one.
                if (connected || why != ERROR_PIPE_CONNECTED) broken = true;
            }
            underWay = false;
            connected = true;
        }
        if (broken || closing) Release();
        return !broken;
    }

    int64_t Write(std::span<const uint8_t> bytes) {
        if (!Settle() || !open()) return -1;
        if (underWay || bytes.empty()) return 0;
        const DWORD count = static_cast<DWORD>(std::min<size_t>(bytes.size(), chunk));
        buffer.assign(bytes.begin(), bytes.begin() + count);
        overlapped = {};
        overlapped.hEvent = event;
        if (!WriteFile(pipe, buffer.data(), count, nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            broken = true;
            Release();
            return -1;
        }
        underWay = true;
        return count;
    }

    void Close() {
        closing = true;
        Settle();
    }

    // Gives up on what is under way: the encoder has ended or is ended.
    void Release() {
        if (!open()) return;
        if (underWay) {
            CancelIoEx(pipe, &overlapped);
            DWORD done = 0;
            GetOverlappedResult(pipe, &overlapped, &done, TRUE);
            underWay = false;
        }
        CloseIfOpen(&pipe);
    }

    ~Output() {
        Release();
        CloseIfOpen(&event);
    }
};

class WindowsEncoderProcess : public EncoderProcess {
public:
    WindowsEncoderProcess() = default;
    WindowsEncoderProcess(const WindowsEncoderProcess&) = delete;
    WindowsEncoderProcess& operator=(const WindowsEncoderProcess&) = delete;

    ~WindowsEncoderProcess() override {
        // Never left running unseen: an encoder not waited for is ended.
        if (process_.hProcess && !Exit().ended) Kill();
        picture.Release();
        sound.Release();
        CancelErrorRead();
        CloseIfOpen(&errors);
        CloseIfOpen(&errorEvent);
        CloseIfOpen(&process_.hThread);
        CloseIfOpen(&process_.hProcess);
        CloseIfOpen(&job_);
    }

    int64_t Write(EncoderInput input, std::span<const uint8_t> bytes) override {
        return OutputOf(input).Write(bytes);
    }

    void Close(EncoderInput input) override { OutputOf(input).Close(); }

    void Wait(bool wantPicture, bool wantSound, std::chrono::milliseconds timeout) override {
        HANDLE handles[4];
        DWORD count = 0;
        handles[count++] = process_.hProcess;
        const std::pair<Output*, bool> inputs[] = {{&picture, wantPicture}, {&sound, wantSound}};
        for (auto [output, wanted] : inputs) {
            output->Settle();
            if (!output->open()) continue;
            // An input asked for that has nothing under way takes bytes now.
            if (wanted && !output->underWay) return;
            if (output->underWay && (wanted || output->closing)) handles[count++] = output->event;
        }
        StartErrorRead();
        if (errorReadUnderWay) handles[count++] = errorEvent;
        WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(timeout.count()));
        picture.Settle();
        sound.Settle();
    }

    std::string ReadErrors() override {
        std::string text;
        while (errors) {
            StartErrorRead();
            if (!errorReadUnderWay) break;
            DWORD got = 0;
            if (GetOverlappedResult(errors, &errorOverlapped, &got, FALSE)) {
                text.append(errorBuffer, got);
                errorReadUnderWay = false;
            } else if (GetLastError() == ERROR_IO_INCOMPLETE) {
                break;  // nothing more for now
            } else {
                // The encoder and all it started have ended.
                errorReadUnderWay = false;
                CloseIfOpen(&errors);
            }
        }
        return text;
    }

    EncoderExit Exit() override {
        if (!exit_.ended && WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            exit_.ended = true;
            exit_.code = GetExitCodeProcess(process_.hProcess, &code) ? static_cast<int>(code) : -1;
        }
        return exit_;
    }

    void Kill() override {
        if (exit_.ended) return;
        // Its job: the encoder and anything it started.
        if (!job_ || !TerminateJobObject(job_, 1)) TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, kKillWaitMs);
        exit_.ended = true;
        exit_.code = -1;
    }

    double Now() const override { return static_cast<double>(GetTickCount64()) / 1000.0; }

    FileFacts Inspect(const std::string& path) const override {
        HANDLE file = CreateFileW(Widen(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return {};
        FileFacts facts{true, false, 0};
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            facts.regular = true;
            facts.size = static_cast<int64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
        }
        CloseHandle(file);
        return facts;
    }

    // The encoder, once started with the pipes above.
    void Started(const PROCESS_INFORMATION& process, HANDLE job) {
        process_ = process;
        job_ = job;
    }

    Output picture;
    Output sound;
    HANDLE errors = nullptr;
    HANDLE errorEvent = nullptr;

private:
    Output& OutputOf(EncoderInput input) {
        return input == EncoderInput::Picture ? picture : sound;
    }

    // Keeps one read of the error output under way while it is open.
    void StartErrorRead() {
        if (!errors || errorReadUnderWay) return;
        errorOverlapped = {};
        errorOverlapped.hEvent = errorEvent;
        if (!ReadFile(errors, errorBuffer, sizeof errorBuffer, nullptr, &errorOverlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            CloseIfOpen(&errors);  // ended before this read
            return;
        }
        errorReadUnderWay = true;
    }

    void CancelErrorRead() {
        if (!errors || !errorReadUnderWay) return;
        CancelIoEx(errors, &errorOverlapped);
        DWORD got = 0;
        GetOverlappedResult(errors, &errorOverlapped, &got, TRUE);
        errorReadUnderWay = false;
    }

    PROCESS_INFORMATION process_{};
    HANDLE job_ = nullptr;
    EncoderExit exit_;
    OVERLAPPED errorOverlapped{};
    char errorBuffer[4096];
    bool errorReadUnderWay = false;
};

// A pipe of ours, overlapped, one instance only; its other end for the
// encoder when `encoderEnd` is asked for (inherited), else the encoder
// opens it by name.
bool MakePipe(const std::wstring& name, bool outbound, DWORD bytes, HANDLE* ours,
              HANDLE* encoderEnd) {
    *ours = CreateNamedPipeW(
        name.c_str(),
        (outbound ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
            FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        outbound ? bytes : 0, outbound ? 0 : bytes, 0, nullptr);
    if (*ours == INVALID_HANDLE_VALUE) {
        *ours = nullptr;
        return false;
    }
    if (!encoderEnd) return true;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    *encoderEnd = CreateFileW(name.c_str(), outbound ? GENERIC_READ : GENERIC_WRITE, 0, &inherited,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*encoderEnd == INVALID_HANDLE_VALUE) {
        *encoderEnd = nullptr;
        return false;
    }
    return true;
}

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L"";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

const char kWhereFfmpegGoes[] = "ffmpeg.exe goes beside interlude.exe or on PATH";

std::string FindFfmpeg() {
    // Beside interlude.exe first, where a crew puts it, then on PATH.
    std::vector<std::wstring> folders = {ProgramFolder()};
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(size, L'\0');
    if (size > 0) path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        // A folder with a ';' in its name is quoted there.
        folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
        if (!folder.empty()) folders.push_back(folder);
        start = end + 1;
    }
    for (const std::wstring& folder : folders) {
        const std::wstring candidate = folder + L"\\ffmpeg.exe";
        if (IsFile(candidate)) return Narrow(candidate);
    }
    return "";
}

std::string EncoderSoundInput() {
    return Narrow(PipeName(L"sound", nextSerial));
}

std::unique_ptr<EncoderProcess> StartEncoderProcess(const std::vector<std::string>& argv,
                                                    std::string* error) {
    if (argv.empty()) {
        *error = "ffmpeg cannot be started: no program";
        return nullptr;
    }
    const unsigned serial = nextSerial++;
    // Made before the pipes: a connection under way refers to its place.
    auto encoder = std::make_unique<WindowsEncoderProcess>();
    Output& picture = encoder->picture;
    Output& sound = encoder->sound;
    HANDLE pictureEnd = nullptr;
    HANDLE errorsEnd = nullptr;
    auto fail = [&](const std::string& what) {
        *error = what + ": " + SystemErrorText(GetLastError());
        CloseIfOpen(&pictureEnd);
        CloseIfOpen(&errorsEnd);
        return nullptr;
    };
    picture.chunk = kPicturePipeBytes;
    sound.chunk = kSoundPipeBytes;
    if (!MakePipe(PipeName(L"picture", serial), true, kPicturePipeBytes, &picture.pipe,
                  &pictureEnd) ||
        !MakePipe(PipeName(L"sound", serial), true, kSoundPipeBytes, &sound.pipe, nullptr) ||
        !MakePipe(PipeName(L"errors", serial), false, 4096, &encoder->errors, &errorsEnd)) {
        return fail("no pipe for ffmpeg");
    }
    picture.connected = true;
    for (HANDLE* event : {&picture.event, &sound.event, &encoder->errorEvent}) {
        *event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!*event) return fail("no pipe for ffmpeg");
    }
    // The sound pipe waits for the encoder to open it by name.
    sound.overlapped.hEvent = sound.event;
    if (ConnectNamedPipe(sound.pipe, &sound.overlapped)) {
        sound.connected = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
        sound.underWay = true;
    } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
        sound.connected = true;
    } else {
        return fail("no pipe for ffmpeg");
    }

    // In a job, so that ending it ends what it started too, and so that it
    // cannot outlive the show.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    std::wstring commandLine;
    for (const std::string& arg : argv) {
        if (!commandLine.empty()) commandLine += L' ';
        commandLine += Quote(Widen(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = pictureEnd;
    startup.hStdOutput = errorsEnd;
    startup.hStdError = errorsEnd;
    PROCESS_INFORMATION process{};
    // No console of its own (none pops up) and none shared: Ctrl+C reaches
    // only the show, which then ends the file itself.
    const BOOL started =
        CreateProcessW(Widen(argv[0]).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr,
                       nullptr, &startup, &process);
    if (!started) {
        CloseIfOpen(&job);
        return fail("ffmpeg cannot be started");
    }
    CloseIfOpen(&pictureEnd);
    CloseIfOpen(&errorsEnd);
    if (job && !AssignProcessToJobObject(job, process.hProcess)) CloseIfOpen(&job);
    ResumeThread(process.hThread);
    encoder->Started(process, job);
    return encoder;
}

}  // namespace platform
