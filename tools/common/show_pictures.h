#pragma once

// Loads every picture of the show from res/ under the current directory, and
// the embedded one, into their texture numbers on the current context, as
// the show's loader does (on this thread, without mipmaps).
void LoadShowPictures();
