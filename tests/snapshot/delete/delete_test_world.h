// The world and the items of the deletion and reconciliation tests.
//
//   cl1    cluster (admin / Cl1-Admin-Pass)
//     svm1 vserver (vsadmin / Svm1-Vs-Pass), registered 21: volumes volA (lun1, lun2) and
//          volB (lun1), each with the snapshots bk1 and bk2
//   cl2    cluster (admin / Cl2-Admin-Pass)
//     svm2 vserver (vsadmin / Svm2-Vs-Pass), registered 22: volS (a secondary copy) with the
//          snapshots bk1 and bk2; volM, where the OCUM server may move backups
//   fas7   7-mode filer (root / Fas7-Root-Pass), registered 23: vol9 (lun1) with bk1, bk2 and
//          base, the base snapshot of a SnapVault relationship to fas7b:volV
//   fas7b  7-mode filer (root / Fas7b-Root-Pass), registered 24: volV with bk1 and base
//   ocum1  OCUM server (ocumadmin / Ocum1-Pass-9), registered 31: backup 201 at svm2:volS:bk1,
//          backup 202 at svm2:volS:daily.bk2 (of dataset dsC)
//   dfm1   DFM server (dfmadmin / Dfm1-Pass-8), registered 32: backups 101, 102 and 103 of
//          dataset ds7
#pragma once
#include "LogCapture.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace deletetest {

void BuildDeleteWorld();

// Names of the volume's snapshots, oldest first.
std::vector<std::string> SnapshotsOf(const std::string &system, const std::string &volume);
// Removes a snapshot from a volume as an administrator would, behind the plug-in's back.
void RemoveSnapshot(const std::string &system, const std::string &volume,
                    const std::string &snapshot);
void SetVolumeOffline(const std::string &system, const std::string &volume);
// Ids of the backup instances the server keeps.
std::vector<int> BackupsOf(const std::string &server);
std::set<std::string> MarkedOn(const std::string &server);
// Makes the array unreachable, or its login wrong.
void SetUnreachable(const std::string &array);
void SetWrongPassword(const std::string &system);
// The OCUM server moves backup 201 (dataset dsC) of svm2:volS:bk1 to bk1 of the volume given
// (path "/vol/<volume>/lun1"), which gets that snapshot when it has none.
void MoveOcumBackup(const std::string &system = "svm2", const std::string &volume = "volM");
int Calls(const std::string &method, const std::string &system = std::string());
// The item's log lines whose text equals text.
int CountItemLogs(hostsim::SnapItem &item, const std::string &text);

// The fixture of every deletion and reconciliation test: the delete world.
class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildDeleteWorld(); }
};

// A batch of items over the delete world, with the host's utility object.
class Job {
  public:
    explicit Job(KDUint64 jobId = 606);

    // A snapshot on its primary array, as the snapshot phase records it (state 5).
    std::size_t Add(const std::string &array, const std::string &volume,
                    const std::string &snapshot, const std::string &path);
    // A backup that the DFM server keeps on fas7, with backup instances.
    std::size_t AddDfm(const std::string &snapshot, const std::vector<int> &instances);
    // A snapshot on the secondary copy svm2:volS that the OCUM server keeps.
    std::size_t AddOcumSecondary(const std::string &snapshot,
                                 const std::string &path = "/vol/volS/lun1");
    void Edit(std::size_t index, const std::function<void(hostsim::ItemData &)> &edit);
    hostsim::SnapItem &Item(std::size_t index) { return *m_items.at(index); }

    int Delete();
    int Reconcile();
    std::vector<int> States() const;
    std::vector<int> ErrorCodes() const;

  private:
    std::size_t AddItem(hostsim::ItemData data);

    hostsim::OSUtil m_util;
    std::vector<std::unique_ptr<hostsim::SnapItem>> m_items;
    std::vector<KDSO::SnapInfo *> m_pointers;
};

} // namespace deletetest
