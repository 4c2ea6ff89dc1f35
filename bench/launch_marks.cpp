// Preloaded into the show by show_process_bench (LD_PRELOAD): notes when the
// show comes back from the library calls that mark the steps of its start-up,
// up to its first presented frame, without touching the show's own code.
// Each mark is one line "<name> <CLOCK_MONOTONIC seconds> <peak resident kB>
// <CPU seconds of all the show's threads so far>" appended to the file named
// by INTERLUDE_LAUNCH_MARKS.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long PeakResidentKb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kb;
}

void Mark(const char* name) {
    static const char* path = std::getenv("INTERLUDE_LAUNCH_MARKS");
    if (!path) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%s %ld.%09ld %ld %ld.%09ld\n", name,
                                     static_cast<long>(now.tv_sec), now.tv_nsec, PeakResidentKb(),
                                     static_cast<long>(cpu.tv_sec), cpu.tv_nsec);
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, line, static_cast<size_t>(length)) < 0) {
        // A lost mark shows as a missing step.
    }
    close(fd);
}

template <typename Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void MarkMain() {
    Mark("main");
}

}  // namespace

// The signatures of SDL2 and FreeType, with their handles as plain pointers.
extern "C" {

int SDL_Init(uint32_t flags) {
    static const auto next = Next<int (*)(uint32_t)>("SDL_Init");
    const int result = next(flags);
    Mark("window-system");
    return result;
}

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
    static const auto next =
        Next<void* (*)(const char*, int, int, int, int, uint32_t)>("SDL_CreateWindow");
    void* window = next(title, x, y, w, h, flags);
    Mark("window");
    return window;
}

void* SDL_GL_CreateContext(void* window) {
    static const auto next = Next<void* (*)(void*)>("SDL_GL_CreateContext");
    void* context = next(window);
    Mark("context");
    return context;
}

uint32_t SDL_OpenAudioDevice(const char* device, int capture, const void* desired, void* obtained,
                             int changes) {
    static const auto next =
        Next<uint32_t (*)(const char*, int, const void*, void*, int)>("SDL_OpenAudioDevice");
    const uint32_t id = next(device, capture, desired, obtained, changes);
    Mark("sound-output");
    return id;
}

void SDL_PauseAudioDevice(uint32_t device, int pause) {
    static const auto next = Next<void (*)(uint32_t, int)>("SDL_PauseAudioDevice");
    next(device, pause);
    if (!pause) Mark("music");
}

int FT_Done_FreeType(void* library) {
    static const auto next = Next<int (*)(void*)>("FT_Done_FreeType");
    const int result = next(library);
    Mark("font");
    return result;
}

// Only the loader thread finishes its GL work by hand, once, at its end.
void glFinish() {
    static const auto next = Next<void (*)()>("glFinish");
    next();
    Mark("textures");
}

void SDL_GL_SwapWindow(void* window) {
    static const auto next = Next<void (*)(void*)>("SDL_GL_SwapWindow");
    static std::atomic<bool> first{true};
    next(window);
    if (first.exchange(false)) Mark("first-frame");
}

}  // extern "C"
