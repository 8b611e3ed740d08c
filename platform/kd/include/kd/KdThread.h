// Threads and processes of the maker's utility library.
#pragma once
#include <string>
#include <thread>
#include <vector>

class KdThread {
  public:
    typedef void *(*Routine)(void *);
    KdThread() = default;
    ~KdThread();
    KdThread(const KdThread &) = delete;
    KdThread &operator=(const KdThread &) = delete;

    // Starts routine(arg) on a new thread; true when it runs.
    bool create(Routine routine, void *arg);
    // Waits for the thread; its routine's result goes to result when given.
    bool join(void **result = nullptr);

  private:
    std::thread m_thread;
    void *m_result = nullptr;
};

class KdProcess {
  public:
    // Runs a command. The simulated host answers commands from a table that tests fill
    // (kdprocess::SetOutput); an unknown command fails with exit code 127 and no output.
    // Result: the command's exit code; its standard output goes to output.
    static int system(const std::string &command, std::string &output);
};

namespace kdprocess {
void SetOutput(const std::string &command, int exitCode, const std::string &output);
void Reset();
// Commands run so far, in order.
std::vector<std::string> History();
} // namespace kdprocess
