// Leveled logging of the maker's utility library.
//
// Every line goes to the log file (see SetLogFile; default "/tmp/kdso.log") and to an
// in-memory capture that tests read. A line carries a level (or none), a tag (empty for the
// forms without one), a job id (or none) and its text, formatted printf-style to any length.
// Lines are never filtered by level here: filtering belongs to whoever reads the log.
// All forms may be called from several threads at once; each line is written whole.
//
// File line layout: "<world time> <thread> J<job id>|J- <tag> L<level>|L- <text>".
#pragma once
#include "kd/KdTypes.h"
#include <string>
#include <vector>

#define KD_PRINTF(fmtIdx, firstArg) __attribute__((format(printf, fmtIdx, firstArg)))

class EvDebug {
  public:
    EvDebug();
    ~EvDebug();
    EvDebug(const EvDebug &) = delete;
    EvDebug &operator=(const EvDebug &) = delete;

    void DebugLvl(const char *tag, int level, KDUint64 jobId, const char *format, ...)
        KD_PRINTF(5, 6);
    void DebugLvl(const char *tag, int level, const char *format, ...) KD_PRINTF(4, 5);
    void DebugJob(int level, const char *tag, KDUint64 jobId, const char *format, ...)
        KD_PRINTF(5, 6);
    void DebugJob(const char *tag, KDUint64 jobId, const char *format, ...) KD_PRINTF(4, 5);
    void Debug(const char *tag, const char *format, ...) KD_PRINTF(3, 4);
    void debug(const char *format, ...) KD_PRINTF(2, 3);
    void debugLvl(int level, const char *format, ...) KD_PRINTF(3, 4);
};

namespace kdlog {

// Level used for lines written without one (Debug, debug, DebugJob without level).
constexpr int kNoLevel = 0;

struct Line {
    int level = 0;
    bool hasLevel = false;
    std::string tag;
    bool hasJobId = false;
    KDUint64 jobId = 0;
    std::string text;
};

// Redirects the log file (kept in the world's machine, so ResetWorld restores the default);
// an empty path turns the file sink off (the capture stays on).
void SetLogFile(const std::string &path);
std::string LogFile();

// The capture: every line written since the last ClearCapture, in order.
std::vector<Line> Captured();
void ClearCapture();

// Appends one line to both sinks; used by the other platform libraries for their own lines.
void Write(const Line &line);

} // namespace kdlog
