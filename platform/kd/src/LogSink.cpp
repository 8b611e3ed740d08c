// The two sinks of every log line: the log file named in the world's machine, and the
// in-memory capture that tests read.
#include "kd/EvDebug.h"

#include "sim/World.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>

namespace {

struct Sink {
    std::mutex mutex; // guards everything below
    std::vector<kdlog::Line> captured;
    std::string openPath;
    std::FILE *file = nullptr;
    bool openFailed = false; // the file at openPath could not be opened; do not retry
};

Sink &TheSink() {
    static Sink *sink = new Sink(); // never destroyed: threads may log during exit
    return *sink;
}

std::string TimeText(std::int64_t nowMs) {
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm parts;
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    char withMs[40];
    std::snprintf(withMs, sizeof withMs, "%s.%03d", text, static_cast<int>(nowMs % 1000));
    return withMs;
}

// Points the sink's file at path (called with the sink's mutex held).
void AimFile(Sink &sink, const std::string &path) {
    if (path == sink.openPath && (sink.file || sink.openFailed))
        return;
    if (sink.file)
        std::fclose(sink.file);
    sink.file = nullptr;
    sink.openPath = path;
    sink.openFailed = false;
    if (path.empty())
        return;
    sink.file = std::fopen(path.c_str(), "a");
    sink.openFailed = sink.file == nullptr;
}

void WriteToFile(Sink &sink, const kdlog::Line &line, const std::string &when) {
    if (!sink.file)
        return;
    const std::size_t thread = std::hash<std::thread::id>()(std::this_thread::get_id()) % 100000;
    std::fprintf(sink.file, "%s %05zu ", when.c_str(), thread);
    if (line.hasJobId)
        std::fprintf(sink.file, "J%" PRIu64 " ", static_cast<std::uint64_t>(line.jobId));
    else
        std::fputs("J- ", sink.file);
    std::fprintf(sink.file, "%s ", line.tag.c_str());
    if (line.hasLevel)
        std::fprintf(sink.file, "L%d ", line.level);
    else
        std::fputs("L- ", sink.file);
    std::fwrite(line.text.data(), 1, line.text.size(), sink.file);
    std::fputc('\n', sink.file);
    std::fflush(sink.file);
}

} // namespace

namespace kdlog {

void SetLogFile(const std::string &path) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().machine.logFile = path;
}

std::string LogFile() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().machine.logFile;
}

std::vector<Line> Captured() {
    Sink &sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    return sink.captured;
}

void ClearCapture() {
    Sink &sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    sink.captured.clear();
}

void Write(const Line &line) {
    // Read the world first and let go of it: the sink's mutex is never held while waiting
    // for the world's, so callers that hold the world may log.
    std::string path;
    std::int64_t nowMs = 0;
    {
        sim::Lock lock(sim::WorldMutex());
        path = sim::TheWorld().machine.logFile;
        nowMs = sim::TheWorld().clock.nowMs;
    }
    const std::string when = TimeText(nowMs);
    Sink &sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    AimFile(sink, path);
    WriteToFile(sink, line, when);
    sink.captured.push_back(line);
}

} // namespace kdlog
