/*
 * Starts the show as a child process on its private display, with a control server on a free
 * loopback port, and waits until it prints its crew address with the token. Send and Status run
 * the program again in --send mode against that address and token file, so both depend on Start
 * having succeeded.
 */
#include "console/show_with_console.h"

#include <fstream>
#include <thread>

#include "platform/network/network.h"

using namespace std::chrono_literals;

// Opens a listener on port 0, reads back the port the system chose, and closes it; 0 means no
// listener could be opened. Another process can take the port before the show binds it.
uint16_t FreePort() {
    platform::SocketHandle socket = platform::kNoSocket;
    std::string error;
    if (!platform::OpenListeningSocket("127.0.0.1", 0, &socket, &error)) return 0;
    std::string address;
    uint16_t port = 0;
    platform::LocalAddressOf(socket, &address, &port);
    platform::CloseSocket(socket);
    return port;
}

bool ShowWithConsole::Start(std::string* said) {
    if (!display_.ok()) {
        *said = "no display";
        return false;
    }
    where_ = "127.0.0.1:" + std::to_string(FreePort());
    ProcessOptions options;
    // The dummy SDL audio driver lets the show run without a sound device.
    options.setEnv = {"DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy"};
    options.workingDirectory = INTERLUDE_SOURCE_DIR;
    if (!show_.Start({ShowUnderTest(), "--window", "640x360", "--for", "30:00", "--control", where_,
                      "--control-token", folder_ / "crew.token"},
                     options)) {
        *said = "the show did not start";
        return false;
    }
    // Its address comes before any window, with the token in its fragment.
    const auto start = std::chrono::steady_clock::now();
    // Polls every 50 ms and gives up after 20 s whether or not the marker appeared.
    while (show_.Stdout().find("#token=") == std::string::npos &&
           std::chrono::steady_clock::now() - start < 20s) {
        std::this_thread::sleep_for(50ms);
    }
    // Reads the first line of the token file the show wrote; an empty token_ makes Start fail.
    std::getline(std::ifstream(folder_ / "crew.token"), token_);
    *said = show_.Stdout() + show_.Stderr();
    return !token_.empty() &&
           show_.Stdout().find("http://" + where_ + "/#token=" + token_) != std::string::npos;
}

int ShowWithConsole::Send(const std::string& command, std::string* output) const {
    return RunCommand({ShowUnderTest(), "--send", command, "--to", where_, "--control-token",
                       folder_ / "crew.token"},
                      {}, 10s, output);
}

nlohmann::json ShowWithConsole::Status() const {
    std::string output;
    // A non-zero exit gives null. Parsing with exceptions off yields a discarded value instead of
    // throwing, so bad output also fails is_object and gives null.
    if (Send("status", &output) != 0) return nullptr;
    const nlohmann::json status = nlohmann::json::parse(output, nullptr, false);
    return status.is_object() ? status : nullptr;
}
