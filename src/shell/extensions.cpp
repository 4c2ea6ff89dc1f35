/*
 * Substring lookup of a name in an extension list, guarded against null.
 */
#include "shell/extensions.h"

#include <cstring>

const char* HasExtension(const char* extensions, const char* name) {
    if (!extensions || !name) return nullptr;
    return std::strstr(extensions, name);
}
