// The world the revert tests run against, and a job of revert items over it.
//
//   cl1      cluster 10.8.0.1 (admin), registered 60
//     svm1   vserver (vsadmin), registered 61; iSCSI and NFS interfaces; igroup ig1 holds the
//            machine's initiator
//            volA: LUNs lun1 "A1" and lun2 "A2", mapped (devices on the machine)
//            volN: junction /volN, files /data/f1 "n1" and /data/sub/f2 "n2"
//     svm2   vserver (vsadmin), registered 62: volume volNcopy, a secondary copy of volN
//   fas7     7-mode filer 10.9.0.1 (root), registered 63: volume vol7 with file /exp/f "e1" and
//            LUN lun7 "L7" mapped to the machine
//   fas7b    7-mode filer 10.9.0.2 (root), registered 64: volumes mirror7 and vault7
//   ocum1    OCUM server (ocum), registered 70; dfm1 DFM server (dfm), registered 71
// Job id 77; the clock starts at kRevertStart.
#pragma once
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/World.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace reverttest {

constexpr std::int64_t kRevertStart = 1767225600;

void BuildRevertWorld();

// Takes a snapshot named base + "_" + the clock's seconds (the product's form) of the
// volume, ten seconds after the last one; returns its name.
std::string TakeSnapshot(const std::string &system, const std::string &volume,
                         const std::string &base = "RJ_1");
// Edits the volume under the world lock.
void EditVolume(const std::string &system, const std::string &volume,
                const std::function<void(sim::Volume &)> &edit);
std::string FileOf(const std::string &system, const std::string &volume, const std::string &path);
void SetFile(const std::string &system, const std::string &volume, const std::string &path,
             const std::string &contents);
std::string LunContents(const std::string &system, const std::string &lunPath);
void SetLunContents(const std::string &system, const std::string &lunPath,
                    const std::string &contents);
std::vector<std::string> SnapshotsOf(const std::string &system, const std::string &volume);
// The machine's device of the LUN (its multipath name, as the host lists it).
std::string DeviceOf(const std::string &system, const std::string &lunPath);
std::string NfsIdentifier(const std::string &exportPath, const std::string &server);
int Calls(const std::string &method);
// Bus refreshes the host was asked for so far.
int BusRefreshes();
void SetAdditionalSetting(const std::string &key, const std::string &value);

// fas7's vol7 with the product snapshots older, target and newer (the file /exp/f changed
// after target), and three relationships to fas7b: mirror7 (base newer), vault7 (base newer)
// and mirrorOld (base older).
struct BaselineWorld {
    std::string older, target, newer;
};
BaselineWorld AddBaselineShiftWorld();

// The text of a LUN item whose data was restored before the item numbered stoppedAt (from 1)
// ended the call.
std::string RestoredBeforeTheStopText(const std::string &lunPath, int stoppedAt);

// The items of one revert call.
class RevertJob {
  public:
    // An item whose snapshot UUID metadata is "<array>|<volume>|<snapshot>|<path>".
    hostsim::SnapItem &Add(const std::string &sourceDevice, const std::string &array,
                           const std::string &volume, const std::string &snapshot,
                           const std::string &path, KDUint64 groupId = 0);
    hostsim::SnapItem &operator[](std::size_t i) { return *items_.at(i); }
    KDSO::SnapInfo **Items();
    std::int16_t Count() const { return static_cast<std::int16_t>(items_.size()); }
    int Revert();
    std::vector<int> States() const;
    hostsim::OSUtil util{77};

  private:
    std::vector<std::unique_ptr<hostsim::SnapItem>> items_;
    std::vector<KDSO::SnapInfo *> pointers_;
};

} // namespace reverttest
