#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "platform/audio/sound_system_messages.h"

namespace platform {

namespace {

// ALSA's library, loaded at run time as SDL loads it, and the shape of its
// error handler.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                              const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);
using ErrorText = const char* (*)(int error);

SetErrorHandler setErrorHandler = nullptr;
ErrorText errorText = nullptr;
// Only the opening thread's messages are caught: SDL's device watch asks
// the library from a thread of its own, whose complaints its own printer
// leaves unsaid.
std::atomic<std::string*> lastCaught{nullptr};
std::atomic<std::thread::id> catchingThread{};

bool FindAlsa() {
    static bool looked = false;
    if (!looked) {
        looked = true;
        // Kept loaded for good: SDL holds it too.
        if (void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
            setErrorHandler =
                reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
            errorText = reinterpret_cast<ErrorText>(dlsym(library, "snd_strerror"));
        }
    }
    return setErrorHandler != nullptr;
}

void Catch(const char*, int, const char*, int error, const char* format, ...) {
    std::string* last = lastCaught.load();
    if (!last || std::this_thread::get_id() != catchingThread.load()) return;
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    *last = message;
    if (error != 0 && errorText) *last += std::string(": ") + errorText(error);
}

}  // namespace

SoundSystemMessages::SoundSystemMessages() {
    if (lastCaught.load() || !FindAlsa()) return;
    catchingThread = std::this_thread::get_id();
    lastCaught = &last_;
    catching_ = setErrorHandler(&Catch) == 0;
    if (!catching_) lastCaught = nullptr;
}

SoundSystemMessages::~SoundSystemMessages() {
    Stop();
}

void SoundSystemMessages::Stop() {
    if (!catching_) return;
    catching_ = false;
    setErrorHandler(nullptr);  // the library's own printer again
    lastCaught = nullptr;
}

}  // namespace platform
