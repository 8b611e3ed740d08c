// Threads and processes of the maker's utility library.
#pragma once
#include <string>
#include <thread>
#include <vector>

// One thread running routine(arg). The thread must be joined before the object goes; a
// thread still running when the object is destroyed is joined by the destructor.
class KdThread {
  public:
    typedef void *(*Routine)(void *);
    KdThread() = default;
    virtual ~KdThread();
    KdThread(const KdThread &) = delete;
    KdThread &operator=(const KdThread &) = delete;

    // Starts routine(arg) on a new thread: 0 when it runs, -1 when it could not be started
    // (no routine, a thread already started, or the machine refused a new thread).
    int createThread(Routine routine, void *arg);
    // Waits for the thread's end; its routine's result goes to result when given. 0 when a
    // started thread was joined, -1 when there was none.
    int joinThread(void **result = nullptr);

    // The same as createThread and joinThread, with true for 0.
    bool create(Routine routine, void *arg) { return createThread(routine, arg) == 0; }
    bool join(void **result = nullptr) { return joinThread(result) == 0; }

  private:
    std::thread m_thread;
    void *m_result = nullptr;
};

class KdProcess {
  public:
    // Runs a command line on the simulated host, which answers from a table that tests fill
    // (kdprocess::SetOutput) and never starts a real process. Every command is recorded
    // (kdprocess::History). An unknown command exits with 127, no output and the standard
    // error text "<command>: command not found". Result: the exit code; standard output and
    // standard error go to output and error. timeoutSeconds (0 = no limit) and detach are
    // accepted for the callers' sake: the simulated host answers at once.
    static int system(const std::string &command, std::string &output, std::string &error,
                      int timeoutSeconds, bool detach);
    // The same, with standard error dropped.
    static int system(const std::string &command, std::string &output);
};

namespace kdprocess {
void SetOutput(const std::string &command, int exitCode, const std::string &output,
               const std::string &error = std::string());
void Reset();
// Commands run so far, in order.
std::vector<std::string> History();
} // namespace kdprocess
