// What the array and management-server deletions share: how an item that is not deleted says
// why, and the record of the snapshots a call has deleted (devices on one volume share its
// snapshot, so later items of the same snapshot find it gone).
#pragma once
#include "host/KDSOHost.h"

#include <set>
#include <string>

// Error number of a file server for which no connection object came back.
constexpr int kNoConnectionObjectError = 50;

// The host error code for the error number a failed deletion step left: 60522 without a
// connection or for an unknown host (2), 60521 for a host that does not answer (34), 60520
// for an authorization failure, 60502 for a busy snapshot, 60531 for an offline volume,
// 60210 for a missing one, 60505 for anything else.
int DeleteErrorCode(int error);

// The reason of a failed step, in brackets, with the error text when there is one.
std::string Reason(const std::string &step, const std::string &errorText);

// Leaves the item at 21 (delete failed) with the code and the text.
void FailDeleteItem(KDSO::SnapInfo *item, int code, const std::string &text);

// The snapshots deleted so far in this call, by file server, volume and snapshot name.
class DeletedSnapshots {
  public:
    void Add(const std::string &array, const std::string &volume, const std::string &snapName);
    bool Has(const std::string &array, const std::string &volume,
             const std::string &snapName) const;

  private:
    std::set<std::string> m_keys;
};
