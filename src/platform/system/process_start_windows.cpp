#include "platform/system/process_start.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "platform/system/wide_text_windows.h"

namespace platform {

namespace {

bool Usable(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

// Built for the GUI subsystem, the program gets no console. Standard streams
// that its starter handed over (a file, a pipe) stay as they are; a console it
// was started from is attached for those that are missing. Large blocks need
// no tuning here: the heap takes them from the system and gives them back.
void StartProcess() {
    const bool out = Usable(STD_OUTPUT_HANDLE);
    const bool error = Usable(STD_ERROR_HANDLE);
    if ((out && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // Messages are UTF-8, like the paths they quote.
    SetConsoleOutputCP(CP_UTF8);
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!error) std::freopen("CONOUT$", "w", stderr);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace platform
