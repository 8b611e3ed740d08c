// The host's shared log writer (host/LogWriter.h): g_ptrLogWriter points at it for the whole
// process. A line it writes goes to the log capture and file under the tag kLogWriterTag with
// the line's level, when that level is 0 or more and not above the writer's level.
#pragma once

namespace hostsim {

extern const char *const kLogWriterTag;

// The level the writer reports (default 0); a level below 0 writes nothing.
void SetLogWriterLevel(int level);
int LogWriterLevel();

} // namespace hostsim
