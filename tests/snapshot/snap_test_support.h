// The world and the job the snap-phase tests run against, and readers of what the plug-in
// left on it.
//
//   cl1    cluster at ONTAP 9.8 (admin / Cl1-Admin-Pass), 10.5.0.1
//     svm1 vserver (vsadmin / Svm1-Vs-Pass), registered as 21 under "svm1";
//          volumes volA, volB, volC with LUNs lun1..lun3 each ("/vol/volA/lun1", ...)
//   cl2    cluster at ONTAP 9.8 (admin / Cl2-Admin-Pass), 10.6.0.1
//     svm2 vserver (vsadmin / Svm2-Vs-Pass), registered as 22; volumes volD, volE with lun1, lun2
//   fas7   7-mode filer at ONTAP 8.2 (root / Fas7-Root-Pass), 10.7.0.1, registered as 23;
//          volume vol9 with LUNs lun1, lun2
#pragma once
#include "LogCapture.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "ontap/ManageONTAP.h"
#include "sim/World.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace snaptest {

void BuildSnapWorld();

// Edits the named volume of the named system (vserver or 7-mode filer) under the world lock.
void EditVolume(const std::string &system, const std::string &volume,
                const std::function<void(sim::Volume &)> &edit);
// Sets the ONTAP version of the named array.
void SetVersion(const std::string &array, int major, int minor);
// Names of the volume's snapshots, oldest first.
std::vector<std::string> SnapshotsOf(const std::string &system, const std::string &volume);
// Paths of the volume's LUNs, in order.
std::vector<std::string> LunPathsOf(const std::string &system, const std::string &volume);
// An integer setting of the agent (GetRegInt) and an additional setting (KDOSUtil).
void SetRegInt(const std::string &name, int value);
void SetAdditionalSetting(const std::string &key, const std::string &value);
// A connection aimed at svm1, cl1 or fas7 with their logins.
void AimAt(ManageONTAP &ontap, const std::string &system);
// Gives the volume count snapshots named old0, old1, ... of sizeBytes each.
void AddSnapshots(const std::string &system, const std::string &volume, int count,
                  std::uint64_t sizeBytes = 0);
// Gives the volume a snapshot that a LUN clone keeps busy, and turns its snapshot-clone
// dependency on.
void HoldSnapshotForLunClone(const std::string &system, const std::string &volume,
                             const std::string &snapshot = "held");
// Calls of the method so far (all systems).
int Calls(const std::string &method);
// Captured plug-in log lines whose text equals text / contains part.
using kdtest::CountLogged;
using kdtest::CountLoggedContaining;

// One device of a job as preparation leaves it: prepared (state 1), its array entry, its
// snapshot UUID metadata, connect type and busy marker.
struct Device {
    std::string array;    // array-management entry
    std::string volume;   // volume field of the snapshot UUID metadata
    std::string snapshot; // snapshot field
    std::string path;     // path field
};

// A job of devices over the snap world, with the host's utility object.
class Job {
  public:
    explicit Job(KDUint64 jobId = 505);

    // Adds a prepared device; returns its index.
    std::size_t Add(const Device &device);
    hostsim::SnapItem &Item(std::size_t index) { return *m_items.at(index); }
    void Edit(std::size_t index, const std::function<void(hostsim::ItemData &)> &edit);
    void SetMetadata(std::size_t index, int type, const std::string &value);

    KDSO::SnapInfo **Items() { return m_pointers.data(); }
    std::int16_t Count() const { return static_cast<std::int16_t>(m_pointers.size()); }
    hostsim::OSUtil &Util() { return m_util; }

    int Snap();
    std::vector<int> States() const;

  private:
    hostsim::OSUtil m_util;
    std::vector<std::unique_ptr<hostsim::SnapItem>> m_items;
    std::vector<KDSO::SnapInfo *> m_pointers;
};

} // namespace snaptest
