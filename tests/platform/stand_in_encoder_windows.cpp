// A stand-in for ffmpeg in the Windows encoder's tests, started as ffmpeg
// is: pictures on its standard input, the sound from a pipe it opens by
// name, its words on its standard error. Its first argument says how it
// behaves:
//   stand_in_encoder MODE SOUND OUTPUT [ARGS...]
//   copies       reads both inputs to their ends at once, as ffmpeg's
//                threads do, and writes to OUTPUT the bytes of each and
//                every argument, one a line, as it received them
//   never-reads  waits forever
//   trickles     reads 4 KB of pictures every 8 s, and never the sound
//   fails        says "Conversion failed!" and ends with code 1
//   exits-early  ends with code 0 at once, writing nothing
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <string>
#include <thread>

namespace {

uint64_t ReadToEnd(HANDLE input) {
    uint64_t total = 0;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) total += got;
    return total;
}

std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

void Say(const char* words) {
    DWORD wrote = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), words, static_cast<DWORD>(strlen(words)), &wrote,
              nullptr);
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count < 4) return 2;
    const std::wstring mode = args[1];
    if (mode == L"exits-early") return 0;
    if (mode == L"never-reads") {
        Sleep(INFINITE);
    }
    if (mode == L"trickles") {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
               got > 0) {
            Sleep(8000);
        }
        return 0;
    }
    if (mode == L"fails") {
        Say("[stand-in] starting\r\nConversion failed!\r\n");
        return 1;
    }
    HANDLE sound = CreateFileW(args[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (sound == INVALID_HANDLE_VALUE) {
        Say("cannot open the sound input\n");
        return 3;
    }
    uint64_t soundBytes = 0;
    std::thread soundReader([&] { soundBytes = ReadToEnd(sound); });
    const uint64_t pictureBytes = ReadToEnd(GetStdHandle(STD_INPUT_HANDLE));
    soundReader.join();
    std::string report =
        "picture=" + std::to_string(pictureBytes) + " sound=" + std::to_string(soundBytes) + "\n";
    for (int i = 0; i < count; ++i) report += Utf8(args[i]) + "\n";
    HANDLE out = CreateFileW(args[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 4;
    DWORD wrote = 0;
    WriteFile(out, report.data(), static_cast<DWORD>(report.size()), &wrote, nullptr);
    CloseHandle(out);
    return 0;
}
