// Warnings to the backup product before a snapshot is taken: a volume close to the array's
// snapshot limit, or snapshots that have outgrown the snapshot reserve while the volume is
// nearly full. They are minor events of event 4000172 and never fail a device or the job.
#pragma once
#include "kd/EvEvent.h"
#include "kd/KdTypes.h"
#include "ontap/ManageONTAP.h"

#include <string>

constexpr int kSnapThresholdEvent = 4000172;
constexpr int kSnapCountMinorEvent = 654311888;
constexpr int kSnapReserveMinorEvent = 654311889;

// Measures a volume (its sFSPath on cluster mode, its name on 7-mode): the number of its
// snapshots, the share of the snapshot reserve in use (0 without reserve on cluster mode)
// and the share of the volume in use. False when a measurement failed; a 7-mode volume
// without snapshot reserve is not measured.
bool GetSnapCountAndVolFreeSpacePercent(ManageONTAP &ontap, const std::string &volume,
                                        const KDUint64 &jobId, int &snapCount, int &reservePercent,
                                        int &volumePercent);

// The most snapshots a volume may hold for the ONTAP version the preparation recorded:
// 1023 for 9.4 to 9.x, 255 for every other version (0.0 when no version was read).
int MaxSnapshotsForVersion(int major, int minor);

// The job-wide limits of the check.
struct SnapThresholdLimits {
    int countPercent = 90;    // warn above this share of the snapshot maximum
    int freeSpacePercent = 5; // warn at this free share of the volume or less; <= 0 never
    int maxSnapshots = 255;
};

// Reads the two percentages (settings "nNetAppSnapCountThresholdPercent" and
// "nNetAppVolFreeSpaceThresholdPercent") and derives the maximum from the recorded version,
// logging them under the preparation's tag.
SnapThresholdLimits ReadSnapThresholdLimits(KDUint64 jobId, int ontapMajor, int ontapMinor);

// The check of one preparation call: one event object, initialised at the first warning
// (and tried again at the next one when that fails).
class SnapThresholdCheck {
  public:
    SnapThresholdCheck(KDUint64 jobId, const SnapThresholdLimits &limits);
    SnapThresholdCheck(const SnapThresholdCheck &) = delete;
    SnapThresholdCheck &operator=(const SnapThresholdCheck &) = delete;

    // Measures the volume on its connection and raises the warnings it calls for.
    void CheckVolume(ManageONTAP &ontap, const std::string &volume, const std::string &arrayName);

  private:
    void WarnSnapshotCount(const std::string &volume, const std::string &arrayName, int count);
    void WarnReserve(const std::string &volume, const std::string &arrayName, int reservePercent,
                     int volumePercent);
    // True when the event object is initialised (initialising it now if need be).
    bool EventReady();

    KDUint64 m_jobId;
    SnapThresholdLimits m_limits;
    EvEvent m_event;
};
