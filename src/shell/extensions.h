#pragma once

// First occurrence of `name` in the extension list, or null. A plain
// substring search: a name that only starts a longer one is found too, and
// the empty name matches at the start.
const char* HasExtension(const char* extensions, const char* name);
