/*
 * Runs a routine on its own thread and keeps the result until joinThread hands it out. Starts,
 * ends and joins are reported to the world's clock in pairs.
 */
#include "kd/KdThread.h"

#include "MachineFaults.h"
#include "sim/VirtualTime.h"

#include <system_error>

KdThread::~KdThread() {
    // A std::thread destroyed while joinable terminates the program, and the running lambda still
    // writes to this object.
    if (m_thread.joinable()) {
        sim::JoinStarting();
        m_thread.join();
        sim::JoinEnded();
    }
}

int KdThread::createThread(Routine routine, void *arg) {
    if (!routine || m_thread.joinable() || kd::ConsumeFault(&sim::MachineFaults::threadStarts))
        return -1;
    m_result = nullptr;
    // The thread takes part in the world's clock from now until its routine returns.
    sim::ThreadStarting();
    try {
        m_thread = std::thread([this, routine, arg] {
            m_result = routine(arg);
            sim::ThreadEnded();
        });
    } catch (const std::system_error &) {
        // Balances ThreadStarting, since no thread exists to do it.
        sim::ThreadEnded();
        return -1;
    }
    return 0;
}

int KdThread::joinThread(void **result) {
    if (!m_thread.joinable())
        return -1;
    sim::JoinStarting();
    m_thread.join();
    sim::JoinEnded();
    if (result)
        *result = m_result;
    return 0;
}
