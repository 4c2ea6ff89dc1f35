// The console page: one self-contained HTML page (its style, its script and
// TweetNaCl inline, all compiled into the program), and the Content Security
// Policy it is served with, which lets run only those very scripts and
// style and lets the page talk to nobody but this server.
#pragma once

#include <string>

struct ConsolePage {
    std::string html;
    std::string contentSecurityPolicy;
};

ConsolePage MakeConsolePage();
