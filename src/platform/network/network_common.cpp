/*
 * Turns dotted IPv4 text into the four address bytes in network order, for each system's socket
 * code. ParseIPv4 accepts exactly four decimal parts of one to three digits, each at most 255 and
 * without a leading zero, joined by single dots with nothing after the last.
 */
#include <cstring>

#include "platform/network/network.h"

namespace platform {

bool ParseIPv4(const std::string& text, uint32_t* networkOrder) {
    uint32_t hostOrder = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        size_t digits = 0;
        uint32_t part = 0;
        // Reading stops after four digits so that part cannot overflow; the fourth digit then
        // fails the digits > 3 test, as in "1234.0.0.0".
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            part = part * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
            ++digits;
        }
        // "010" would be octal to some readers: refused.
        if (digits == 0 || digits > 3 || part > 255 || (digits > 1 && text[i - digits] == '0')) {
            return false;
        }
        hostOrder = hostOrder << 8 | part;
        if (++parts < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    if (i != text.size()) return false;
    const uint8_t bytes[4] = {
        static_cast<uint8_t>(hostOrder >> 24), static_cast<uint8_t>(hostOrder >> 16),
        static_cast<uint8_t>(hostOrder >> 8), static_cast<uint8_t>(hostOrder)};
    static_assert(sizeof(bytes) == sizeof(*networkOrder));
    std::memcpy(networkOrder, bytes, sizeof(bytes));
    return true;
}

}  // namespace platform
