// What the process does first, as each system needs it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Linux: blocks of 4 MiB and more come from the system and go back to it when
// freed (each decoded picture, each texture the GL keeps). Left to itself,
// malloc raises that bound at the first such free and then keeps the loader's
// freed pictures in its per-thread pools, resident beside the textures for
// the rest of the show: some 40 MB.
// Windows: the program has no console of its own, so a double click opens
// none behind the show; started from a console, its messages go to that one.
void StartProcess();

// The command line in UTF-8, the program's name first. Windows hands main
// its arguments in the ANSI code page, which loses letters like "ë".
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace platform
