// The product database's client, as far as the snapshot engine uses it: the array
// management's entries (control hosts) and the client each belongs to.
//
// It answers from the world's array management (sim::TheWorld().product.arrays): an entry is
// found by its name without regard to letter case (names are host names), or by its
// control-host id. The argument of the constructor selects the database; 2 is the snapshot
// database, the only one this stand-in holds, and a client made for any other answers
// nothing. Every call takes the world's lock itself.
//
// Replica groups (the relationships a copy has reserved) live in the world's replica
// database (sim::TheWorld().product.replicas). updateReplicaGroups applies a whole request
// or nothing:
// - a group flagged 0x2 (externally deleted) removes the group of that replica group id
//   that its copy holds; it is answered with that id;
// - any other group reserves the relationship of its group id for the copy: the group the
//   copy already holds under that id is updated and keeps its replica group id, a new one gets
//   the next free id; a relationship another copy holds is refused (error code 1, "Relationship
//   [<id>] is already reserved for copy [<copy>].") and then the whole request is refused.
// - Fault rules on "updateReplicaGroups" (targets: each group id) fail the call with nothing
//   stored and no answer; a refused request answers 0 too. Every request is recorded.
#pragma once
#include "mmdb/Database.h"
#include "mmdb/ReplicaRecords.h"

#include <cstdint>

#include <string>

class KDMMSnapAPI;

// One entry of the array management.
class SMControlHostInfo {
  public:
    SMControlHostInfo() = default;

    int getControlHostId() const { return m_controlHostId; }
    const std::string &getName() const { return m_name; }
    // 1: a management-server (OCUM/DFM) entry; bit 4: a cluster's own management interface.
    int getSMHostFlags() const { return m_hostFlags; }
    int getClientId() const { return m_clientId; }

  private:
    friend class KDMMSnapAPI;
    int m_controlHostId = 0;
    std::string m_name;
    int m_hostFlags = 0;
    int m_clientId = 0;
};

class KDMMSnapAPI {
  public:
    explicit KDMMSnapAPI(int database);
    KDMMSnapAPI(const KDMMSnapAPI &) = delete;
    KDMMSnapAPI &operator=(const KDMMSnapAPI &) = delete;

    // True when an entry has this name; info is then filled, otherwise left unchanged.
    bool getControlHostInfoByArrayId(const std::string &arrayName, SMControlHostInfo &info);
    // True when an entry has this control-host id; clientId is then its client, otherwise it
    // is left unchanged.
    bool getClientIdByControlHostId(int controlHostId, int &clientId);
    // 1 when the request was stored; the request then carries the answer (see above).
    int updateReplicaGroups(std::uint64_t jobId, int copyId, int appId,
                            SMArrayReplicaInfo &request);

  private:
    bool m_known;
};
