// How the shell gives up on a run: one line on standard error, then exit
// code 1 from whoever returns it.
#pragma once

#include <cstdio>
#include <string>

inline int Fail(const std::string& reason) {
    std::fprintf(stderr, "interlude: %s\n", reason.c_str());
    return 1;
}
