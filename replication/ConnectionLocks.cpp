/*
 * Looks up or makes a connection's mutex under the map lock, but waits for it only after that lock
 * is released.
 */
#include "replication/ConnectionLocks.h"

std::unique_lock<std::mutex> ConnectionLocks::Hold(const ManageONTAP *connection) {
    std::mutex *lock = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mapLock);
        std::unique_ptr<std::mutex> &slot = m_locks[connection];
        if (!slot)
            slot = std::make_unique<std::mutex>();
        lock = slot.get();
    }
    return std::unique_lock<std::mutex>(*lock);
}
