// UTF-8 inside, UTF-16 at the Windows boundary: every path and message
// crosses here, so that a folder like "C:\Users\Zoë\party show" works.
#pragma once

#include <string>

namespace platform {

// Invalid UTF-8 or UTF-16 becomes U+FFFD rather than being cut short.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
// The system's message for an error code, in one line, without the final dot.
std::string SystemErrorText(unsigned long code);

}  // namespace platform
