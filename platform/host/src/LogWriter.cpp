/*
 * Implements the log writer interface: messages are filtered by a shared level, formatted
 * printf-style and passed to kdlog::Write as tagged lines. The single writer object is reached
 * through a global pointer.
 */
#include "hostsim/LogWriter.h"

#include "host/LogWriter.h"
#include "kd/EvDebug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace hostsim {

const char *const kLogWriterTag = "HostLogWriter";

namespace {

// Atomic, so the level can change while other threads are logging.
std::atomic<int> g_level{0};

std::string Formatted(const char *format, va_list arguments) {
    va_list copy;
    // Measuring consumes an argument list, so it works on a copy and leaves the original for the
    // second pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

class HostLogWriter : public CLogWriterInterface {
  public:
    int GetLogLevel() override { return g_level; }

    void WriteLog(int level, const char *format, ...) override {
        // With the level at 2, messages of level 0 to 2 pass; negative levels are dropped.
        if (!format || level < 0 || level > g_level)
            return;
        va_list arguments;
        va_start(arguments, format);
        kdlog::Line line;
        line.level = level;
        line.hasLevel = true;
        line.tag = kLogWriterTag;
        line.text = Formatted(format, arguments);
        va_end(arguments);
        kdlog::Write(line);
    }
};

HostLogWriter g_writer;

} // namespace

void SetLogWriterLevel(int level) {
    g_level = level;
}

int LogWriterLevel() {
    return g_level;
}

} // namespace hostsim

CLogWriterInterface *g_ptrLogWriter = &hostsim::g_writer;
