/*
 * Checks that each way of writing a debug line records the right level, tag, job id and text, and
 * that long or concurrent lines are not cut or mixed. Lines are written through EvDebug objects
 * and read back from the capture that all of them share. The inherited fixture empties that
 * capture and turns the log file off before each test. The one test that reads a file therefore
 * sets its own path and switches it off again.
 */
#include "KdFixture.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class EvDebugTest : public KdTest {};

// One logging call and the line it should leave. Where hasLevel or hasJobId is false, the matching
// number is still compared and must be 0.
struct FormCase {
    const char *name;
    std::function<void(EvDebug &)> write;
    bool hasLevel;
    int level;
    const char *tag;
    bool hasJobId;
    KDUint64 jobId;
};

TEST_F(EvDebugTest, EachFormRecordsLevelTagJobIdAndText) {
    // Wider than 32 bits, so a form that narrowed the job id on the way would be caught.
    const KDUint64 job = 0x1234567890ULL;
    const std::vector<FormCase> cases = {
        {"DebugLvl with job", [&](EvDebug &d) { d.DebugLvl("T1", -1, job, "v[%s]", "x"); }, true,
         -1, "T1", true, job},
        {"DebugLvl", [](EvDebug &d) { d.DebugLvl("T2", 3, "v[%s]", "x"); }, true, 3, "T2", false,
         0},
        {"DebugJob with level", [&](EvDebug &d) { d.DebugJob(5, "T3", job, "v[%s]", "x"); }, true,
         5, "T3", true, job},
        {"DebugJob", [&](EvDebug &d) { d.DebugJob("T4", job, "v[%s]", "x"); }, false, 0, "T4", true,
         job},
        {"Debug", [](EvDebug &d) { d.Debug("T5", "v[%s]", "x"); }, false, 0, "T5", false, 0},
        {"debug", [](EvDebug &d) { d.debug("v[%s]", "x"); }, false, 0, "", false, 0},
        {"debugLvl", [](EvDebug &d) { d.debugLvl(7, "v[%s]", "x"); }, true, 7, "", false, 0},
    };
    for (const FormCase &form : cases) {
        SCOPED_TRACE(form.name);
        // The capture is shared by all forms, so it is emptied each time to let the count of one
        // line hold.
        kdlog::ClearCapture();
        EvDebug log;
        form.write(log);
        const std::vector<kdlog::Line> lines = kdlog::Captured();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].hasLevel, form.hasLevel);
        EXPECT_EQ(lines[0].level, form.level);
        EXPECT_EQ(lines[0].tag, form.tag);
        EXPECT_EQ(lines[0].hasJobId, form.hasJobId);
        EXPECT_EQ(lines[0].jobId, form.jobId);
        EXPECT_EQ(lines[0].text, "v[x]");
    }
}

TEST_F(EvDebugTest, VeryLongLineIsCapturedAndFiledWhole) {
    // mkstemp writes the chosen name over the X characters, so this must be a writable array. Only
    // the name is wanted, and the descriptor is closed at once.
    char path[] = "/tmp/kd_evdebug_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    kdlog::SetLogFile(path);

    // Long enough to overrun any modest fixed buffer; the text must arrive complete in both the
    // capture and the file.
    const std::string big(100000, 'q');
    EvDebug().DebugLvl("Tag", 0, 9, "start[%s]end %d%%", big.c_str(), 42);

    const std::string expected = "start[" + big + "]end 42%";
    const std::vector<kdlog::Line> lines = kdlog::Captured();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, expected);

    std::ifstream file(path);
    std::string written;
    std::getline(file, written);
    // Searched for and not compared whole, because other text may stand before the job id.
    EXPECT_NE(written.find(" J9 Tag L0 " + expected), std::string::npos);
    // Logging to the file is switched off before the file is removed.
    kdlog::SetLogFile("");
    std::remove(path);
}

TEST_F(EvDebugTest, LinesFromSeveralThreadsStayWhole) {
    const int threads = 8;
    const int perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            EvDebug log;
            // The job id carries the thread number, which lets the check below assign each line to
            // its writer. The 300 letters differ by thread, so a mixed line would be noticed.
            for (int i = 0; i < perThread; ++i)
                log.DebugLvl("Worker", 1, static_cast<KDUint64>(t), "thread %d line %d %s", t, i,
                             std::string(300, static_cast<char>('a' + t)).c_str());
        });
    for (std::thread &worker : workers)
        worker.join();

    const std::vector<kdlog::Line> lines = kdlog::Captured();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    // Holds the line number expected next from each thread. Threads may interleave in any way, but
    // within one thread the numbers must run 0, 1, 2 and so on.
    std::vector<int> next(threads, 0);
    for (const kdlog::Line &line : lines) {
        const int t = static_cast<int>(line.jobId);
        ASSERT_LT(t, threads);
        EXPECT_EQ(line.text, "thread " + std::to_string(t) + " line " + std::to_string(next[t]) +
                                 " " + std::string(300, static_cast<char>('a' + t)));
        ++next[t]; // each thread's lines keep their order
    }
}

} // namespace
