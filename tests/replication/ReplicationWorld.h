// The world the replication tests run against, and the items of a replication job.
//
//   clA   cluster at ONTAP 9.8 (admin / ClA-Admin-Pass)
//     svmA  vserver (vsadmin / SvmA-Vs-Pass), registered as 31, UUID kSvmAUuid; volumes vol1,
//           vol2, each with a LUN "lun1" and the snapshot "SP_1_100"
//   clB   cluster at ONTAP 9.8 (admin / ClB-Admin-Pass)
//     svmB  vserver registered as 32; volumes vol1_dst, vol2_dst, vol1_vault
//   clC   cluster at ONTAP 9.6 (admin / ClC-Admin-Pass)
//     svmC  vserver registered as 33; volume vol1_c
// Relationships (ids returned by the builders below): mirror svmA:vol1 -> svmB:vol1_dst,
// mirror svmA:vol2 -> svmB:vol2_dst, vault svmA:vol1 -> svmB:vol1_vault.
#pragma once
#include "LogCapture.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/World.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace repltest {

constexpr int kCopyId = 3;
constexpr int kAppId = 7;

struct ReplWorld {
    std::string mirror1; // svmA:vol1 -> svmB:vol1_dst
    std::string mirror2; // svmA:vol2 -> svmB:vol2_dst
    std::string vault1;  // svmA:vol1 -> svmB:vol1_vault
};

ReplWorld BuildReplWorld();

// Edits the relationship of that id under the world lock.
void EditRelationship(const std::string &id, const std::function<void(sim::Relationship &)> &edit);
// Makes the relationship busy with a transfer of snapshot that ends after ms.
void MakeBusy(const std::string &id, const std::string &snapshot, std::int64_t ms);
void SetReachable(const std::string &array, bool reachable);
void SetRegInt(const std::string &name, int value);
// A reservation the database holds for the copy.
void Reserve(int replicaGroupId, const std::string &relationshipId, const std::string &source,
             const std::string &target, int sourceArrayNum, int flags = 0x10, int copyId = kCopyId);
void AddMapping(const std::string &source, int sourceNum, const std::string &target, int targetNum,
                const std::string &sourceUuid = std::string());
std::string SvmUuid(const std::string &vserver);
std::string SnapshotGuid(const std::string &system, const std::string &volume,
                         const std::string &snapshot);
std::string LabelOf(const std::string &system, const std::string &volume,
                    const std::string &snapshot);
int Calls(const std::string &method);

// The items of a replication job: each source snapshot as the backup left it.
class ReplJob {
  public:
    explicit ReplJob(int copyType = 5, int primary = 1);

    // A source snapshot: array entry, volume, snapshot and path of its location.
    hostsim::SnapItem &Add(const std::string &array, const std::string &volume,
                           const std::string &snapshot, const std::string &path);
    // Hands every item the database's documents for the copy, as the host would.
    void LoadDocuments();
    KDSO::SnapInfo **Items();
    std::int16_t Count() const { return static_cast<std::int16_t>(m_items.size()); }
    hostsim::SnapItem &Item(std::size_t i) { return *m_items.at(i); }

    hostsim::OSUtil util;

  private:
    int m_copyType;
    int m_primary;
    std::vector<std::unique_ptr<hostsim::SnapItem>> m_items;
    std::vector<KDSO::SnapInfo *> m_pointers;
};

using kdtest::CountLogged;
using kdtest::CountLoggedContaining;

} // namespace repltest
