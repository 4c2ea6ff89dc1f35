// What start-up tells the crew at the projector, on standard error, one line
// per file: the show never stops for a bad file, it goes on with the neutral
// default (an empty texture, a silent stream, a track reading 0), but the
// crew must hear of it before the hall sees it.
#pragma once

// Call once the sound and tracks are open and the loader has finished.
// `soundOpened` is what OpenAudio said.
void ReportStartupProblems(bool soundOpened);
