#include "kd/KdThread.h"

#include "MachineFaults.h"

#include <system_error>

KdThread::~KdThread() {
    if (m_thread.joinable())
        m_thread.join();
}

int KdThread::createThread(Routine routine, void *arg) {
    if (!routine || m_thread.joinable() || kd::ConsumeFault(&sim::MachineFaults::threadStarts))
        return -1;
    m_result = nullptr;
    try {
        m_thread = std::thread([this, routine, arg] { m_result = routine(arg); });
    } catch (const std::system_error &) {
        return -1;
    }
    return 0;
}

int KdThread::joinThread(void **result) {
    if (!m_thread.joinable())
        return -1;
    m_thread.join();
    if (result)
        *result = m_result;
    return 0;
}
