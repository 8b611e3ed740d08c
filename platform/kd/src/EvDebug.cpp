/*
 * Turns printf-style logging calls into kdlog lines. Each form packs its fixed arguments with
 * MakeLine, has VFormat expand the variable ones, and passes the finished line to kdlog::Write.
 * The forms differ only in which fields they fill, and the objects hold no state of their own.
 */
#include "kd/EvDebug.h"

#include "Format.h"

#include <cstdarg>

namespace {

// The flags, not the values, tell whether a level or job id was given: an explicit level 0 still
// has hasLevel set, unlike a line written without one.
kdlog::Line MakeLine(const char *tag, bool hasLevel, int level, bool hasJobId, KDUint64 jobId) {
    kdlog::Line line;
    line.tag = tag ? tag : "";
    line.hasLevel = hasLevel;
    line.level = hasLevel ? level : kdlog::kNoLevel;
    line.hasJobId = hasJobId;
    line.jobId = hasJobId ? jobId : 0;
    return line;
}

// Takes a va_list because va_start works only inside the variadic function itself; the calling
// form starts and ends the list.
void WriteFormatted(kdlog::Line line, const char *format, va_list args) {
    line.text = kd::VFormat(format, args);
    kdlog::Write(line);
}

} // namespace

// Each form builds its line's fields, then formats and writes through one helper.
#define KD_EVDEBUG_WRITE(format, line)                                                             \
    do {                                                                                           \
        va_list args;                                                                              \
        va_start(args, format);                                                                    \
        WriteFormatted(line, format, args);                                                        \
        va_end(args);                                                                              \
    } while (0)

EvDebug::EvDebug() = default;
EvDebug::~EvDebug() = default;

void EvDebug::DebugLvl(const char *tag, int level, KDUint64 jobId, const char *format, ...) {
    KD_EVDEBUG_WRITE(format, MakeLine(tag, true, level, true, jobId));
}

void EvDebug::DebugLvl(const char *tag, int level, const char *format, ...) {
    KD_EVDEBUG_WRITE(format, MakeLine(tag, true, level, false, 0));
}

// Gives the same line as DebugLvl with a job id; only the parameter order differs.
void EvDebug::DebugJob(int level, const char *tag, KDUint64 jobId, const char *format, ...) {
    KD_EVDEBUG_WRITE(format, MakeLine(tag, true, level, true, jobId));
}

void EvDebug::DebugJob(const char *tag, KDUint64 jobId, const char *format, ...) {
    KD_EVDEBUG_WRITE(format, MakeLine(tag, false, 0, true, jobId));
}

void EvDebug::Debug(const char *tag, const char *format, ...) {
    KD_EVDEBUG_WRITE(format, MakeLine(tag, false, 0, false, 0));
}

// The null tag is stored as an empty one.
void EvDebug::debug(const char *format, ...) {
    KD_EVDEBUG_WRITE(format, MakeLine(nullptr, false, 0, false, 0));
}

void EvDebug::debugLvl(int level, const char *format, ...) {
    KD_EVDEBUG_WRITE(format, MakeLine(nullptr, true, level, false, 0));
}
