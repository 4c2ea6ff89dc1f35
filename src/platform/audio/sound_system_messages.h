// What the system's sound library says by itself while the sound output
// opens. Without a sound card ALSA's library prints a dozen lines of its
// configuration's complaints on standard error before the show can say, in
// one line, that it runs silent. While this is alive they are caught
// instead, and the last of them, nearest the open that failed, goes into
// that line. Once the output is open the library's own printer is back, so
// a working device's troubles during the show are printed as before. One
// file per system (sound_system_messages_linux.cpp: ALSA's error handler).
// Main thread.
#pragma once

#include <string>

namespace platform {

class SoundSystemMessages {
public:
    SoundSystemMessages();  // starts catching
    ~SoundSystemMessages();
    SoundSystemMessages(const SoundSystemMessages&) = delete;
    SoundSystemMessages& operator=(const SoundSystemMessages&) = delete;

    // Stops catching.
    void Stop();
    // The last message caught; empty when none.
    const std::string& last() const { return last_; }

private:
    bool catching_ = false;
    std::string last_;
};

}  // namespace platform
