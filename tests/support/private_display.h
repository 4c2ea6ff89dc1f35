// A private Xvfb server for one test, so that input sent to one show never
// reaches a window of another test running in parallel.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateDisplay {
public:
    PrivateDisplay(int width = 1920, int height = 1080);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }

private:
    pid_t server_ = -1;
    std::string name_;
};
