/*
 * The Linux start-up: one malloc setting, and the arguments passed through as given.
 */
#include "platform/system/process_start.h"

#include <malloc.h>

namespace platform {

void StartProcess() {
    // Setting the threshold by hand also stops glibc from raising it on its own.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace platform
