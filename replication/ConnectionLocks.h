// One lock per connection object: workers whose destinations the connection cache resolved
// to the same file server share one ManageONTAP, which only one thread may use at a time.
// Each call (or call with its error read) runs under the lock of its connection; workers on
// different connections never wait for each other.
#pragma once
#include "ontap/ManageONTAP.h"

#include <map>
#include <memory>
#include <mutex>

class ConnectionLocks {
  public:
    std::unique_lock<std::mutex> Hold(const ManageONTAP *connection);

  private:
    std::mutex m_mapLock;
    std::map<const ManageONTAP *, std::unique_ptr<std::mutex>> m_locks;
};
