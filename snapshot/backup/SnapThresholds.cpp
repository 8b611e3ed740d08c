/*
 * Warns when a volume has many snapshots or its snapshots have outgrown their reserve while little
 * space is free. ReadSnapThresholdLimits supplies the limits, which a SnapThresholdCheck keeps;
 * CheckVolume then measures a volume in the way its array type needs and compares. Warnings go to
 * the debug log and to one event object that is set up at the first warning. A volume that cannot
 * be measured gets no warning.
 */
#include "snapshot/backup/SnapThresholds.h"

#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "snapshot/backup/PrepareDeviceState.h"

#include <vector>

namespace {

const char *const kMeasureTag = "bool GetSnapCountAndVolFreeSpacePercent(ManageONTAP&, const "
                                "string&, const KDUint64&, int&, int&, int&)";
const char *const kCountKey = "nNetAppSnapCountThresholdPercent";
const char *const kFreeSpaceKey = "nNetAppVolFreeSpaceThresholdPercent";

constexpr int kEventType = 2;
constexpr int kSnapshotsUpToOntap9_3 = 255;
constexpr int kSnapshotsFromOntap9_4 = 1023;

// Both measuring functions fill this, so the percentages are worked out the same way for either
// array type. The zeros matter: reserveUsed is summed up from 0.
struct VolumeMeasure {
    int snapCount = 0;
    std::uint64_t reserveSize = 0;
    std::uint64_t reserveUsed = 0;
    int volumePercent = 0;
};

void LogMeasure(KDUint64 jobId, const std::string &volume, const VolumeMeasure &measure) {
    EvDebug log;
    log.DebugJob(2, kMeasureTag, jobId,
                 "Volume [%s] Snapshot Count [%d] Snapshot Reserve Size [%llu bytes] Snapshot "
                 "Reserve Used [%llu bytes] Percentage of Volume Size Used [%d]  ",
                 volume.c_str(), measure.snapCount,
                 static_cast<unsigned long long>(measure.reserveSize),
                 static_cast<unsigned long long>(measure.reserveUsed), measure.volumePercent);
}

bool MeasureClusterVolume(ManageONTAP &ontap, const std::string &volume, KDUint64 jobId,
                          VolumeMeasure &measure) {
    std::vector<VolumeInfo_t> volumes;
    // Exactly one volume must come back: none leaves front() without an element, and several would
    // make it unclear whose numbers are read.
    if (ontap.GetVolumeListCMODE(volumes, volume, "", "", std::vector<std::string>()) != 1 ||
        volumes.size() != 1) {
        EvDebug().DebugJob(-1, kMeasureTag, jobId,
                           "Unable to get volume information for volume [%s]", volume.c_str());
        return false;
    }
    measure.snapCount = volumes.front().iSnapshotCount;
    measure.reserveSize = volumes.front().llSnapReserveSize;
    measure.reserveUsed = volumes.front().llSnapReserveUsed;
    measure.volumePercent = volumes.front().iUsedPercent;
    LogMeasure(jobId, volume, measure);
    return true;
}

// snapCount is written as soon as the snapshot list is read.
bool MeasureSevenModeVolume(ManageONTAP &ontap, const std::string &volume, KDUint64 jobId,
                            int &snapCount, VolumeMeasure &measure) {
    EvDebug log;
    std::vector<SnapShotInfo_t> snapshots;
    if (ontap.GetSnapShotList(snapshots, volume, 0, "") != 1) {
        log.DebugJob(-1, kMeasureTag, jobId, "Unable to get the snapshot list for volume [%s]",
                     volume.c_str());
        return false;
    }
    measure.snapCount = static_cast<int>(snapshots.size());
    // Handed out before the remaining queries, so the caller has the count even if this function
    // then returns false.
    snapCount = measure.snapCount;
    std::vector<SnapShotReserveSpaceInfo_t> reserves;
    if (ontap.GetSnapshotReservedSpaceList(volume, reserves) != 1 || reserves.size() != 1) {
        log.DebugJob(-1, kMeasureTag, jobId,
                     "Unable to get the snapshot reserve list for volume [%s]", volume.c_str());
        return false;
    }
    measure.reserveSize = reserves.front().llReserveSize;
    // Without a reserve there is no percentage to give, so the volume counts as not measured.
    if (measure.reserveSize == 0)
        return false;
    // The space used is the sum of the sizes of the listed snapshots, where the cluster query
    // delivers it as one value.
    for (const SnapShotInfo_t &snapshot : snapshots)
        measure.reserveUsed += snapshot.llSize;
    std::vector<VolumeInfo_t> volumes;
    if (ontap.GetVolumeList(volumes, volume, std::vector<std::string>()) != 1 ||
        volumes.size() != 1) {
        log.DebugJob(-1, kMeasureTag, jobId,
                     "Unable to get the volume space attributes for volume [%s]", volume.c_str());
        return false;
    }
    measure.volumePercent = volumes.front().iUsedPercent;
    LogMeasure(jobId, volume, measure);
    return true;
}

// Rounds to the nearest whole percent and may exceed 100, as snapshots can outgrow their reserve:
// 250 used of 200 gives 125. The zero test avoids a division by zero.
int ReservePercent(std::uint64_t size, std::uint64_t used) {
    if (size == 0)
        return 0;
    return static_cast<int>(100.0 * static_cast<double>(used) / static_cast<double>(size) + 0.5);
}

// A missing key is logged and does not stop the caller, which goes on with whatever value then
// holds.
void ReadPercent(KDUint64 jobId, const char *key, int &value) {
    if (!GetRegInt(nullptr, key, &value))
        EvDebug().DebugLvl(kPrepareTag, 3, jobId, "Unable to find the registry key [%s]", key);
}

} // namespace

bool GetSnapCountAndVolFreeSpacePercent(ManageONTAP &ontap, const std::string &volume,
                                        const KDUint64 &jobId, int &snapCount, int &reservePercent,
                                        int &volumePercent) {
    if (volume.empty()) {
        EvDebug().DebugJob(-1, kMeasureTag, jobId, "%s", "Volume name is empty");
        return false;
    }
    VolumeMeasure measure;
    // Only the 7-mode function gets snapCount directly. On a cluster that fails to answer, all
    // three outputs stay as the caller set them.
    const bool measured = ontap.IsCluster()
                              ? MeasureClusterVolume(ontap, volume, jobId, measure)
                              : MeasureSevenModeVolume(ontap, volume, jobId, snapCount, measure);
    if (!measured)
        return false;
    snapCount = measure.snapCount;
    reservePercent = ReservePercent(measure.reserveSize, measure.reserveUsed);
    volumePercent = measure.volumePercent;
    EvDebug().DebugJob(0, kMeasureTag, jobId,
                       "Volume [%s] Percentage of snapshot reserve space used [%d] Percentage of "
                       "volume space used [%d]",
                       volume.c_str(), reservePercent, volumePercent);
    return true;
}

int MaxSnapshotsForVersion(int major, int minor) {
    // The minor number counts only within major version 9: 9.3 gives 255 and 9.4 gives 1023, while
    // 8.4 stays at 255.
    return major == 9 && minor > 3 ? kSnapshotsFromOntap9_4 : kSnapshotsUpToOntap9_3;
}

SnapThresholdLimits ReadSnapThresholdLimits(KDUint64 jobId, int ontapMajor, int ontapMinor) {
    SnapThresholdLimits limits;
    ReadPercent(jobId, kCountKey, limits.countPercent);
    ReadPercent(jobId, kFreeSpaceKey, limits.freeSpacePercent);
    limits.maxSnapshots = MaxSnapshotsForVersion(ontapMajor, ontapMinor);
    EvDebug().DebugLvl(kPrepareTag, 3, jobId,
                       "Maximum number of snapshots allowed for NetApp volumes CMODE is [%d] "
                       "snapshots",
                       limits.maxSnapshots);
    return limits;
}

SnapThresholdCheck::SnapThresholdCheck(KDUint64 jobId, const SnapThresholdLimits &limits)
    : m_jobId(jobId), m_limits(limits) {}

void SnapThresholdCheck::CheckVolume(ManageONTAP &ontap, const std::string &volume,
                                     const std::string &arrayName) {
    int count = 0;
    int reservePercent = 0;
    int volumePercent = 0;
    if (!GetSnapCountAndVolFreeSpacePercent(ontap, volume, m_jobId, count, reservePercent,
                                            volumePercent))
        return;
    // A maximum of 0 or less turns this check off, and a volume without snapshots is not looked
    // at.
    if (m_limits.maxSnapshots > 0 && count > 0)
        WarnSnapshotCount(volume, arrayName, count);
    // A freeSpacePercent of 0 or less turns the check off. Because the percentage is rounded,
    // above 99 starts at 99.5: 199 used of 200 gives 100 and passes.
    if (m_limits.freeSpacePercent > 0 && reservePercent > 99)
        WarnReserve(volume, arrayName, reservePercent, volumePercent);
}

void SnapThresholdCheck::WarnSnapshotCount(const std::string &volume, const std::string &arrayName,
                                           int count) {
    EvDebug log;
    // Rounded to whole snapshots: a maximum of 1023 at 90 percent is 920.7, which gives 921. A
    // count of 921 is still quiet and 922 warns.
    const int threshold =
        static_cast<int>(m_limits.maxSnapshots * (m_limits.countPercent / 100.0) + 0.5);
    log.DebugLvl(kPrepareTag, 3, m_jobId,
                 "iSnapshotCountThreshold [%d snaps] nNumberOfSnapsThresholdPercentage [%d] "
                 "iMaxNumberOfSnaps [%d]",
                 threshold, m_limits.countPercent, m_limits.maxSnapshots);
    if (count <= threshold)
        return;
    log.DebugLvl(kPrepareTag, 0, m_jobId,
                 "Volume[%s] on file server[%s] has [%d] snapshots.The volume may run out of "
                 "snapshots.",
                 volume.c_str(), arrayName.c_str(), count);
    // The log line above is already written, so if the event cannot be set up only the event is
    // lost.
    if (!EventReady())
        return;
    // The values are streamed in before MinorEvent sends them. Their order and number belong to
    // this minor event; the reserve event takes two values, not three.
    m_event << volume.c_str() << arrayName.c_str() << count;
    m_event.MinorEvent(kSnapCountMinorEvent, m_jobId, 0);
}

void SnapThresholdCheck::WarnReserve(const std::string &volume, const std::string &arrayName,
                                     int reservePercent, int volumePercent) {
    // A full reserve alone is no reason to warn; the volume must be short of space too. At 92
    // percent used, 8 is free: a limit of 10 warns, a limit of 5 does not, and a limit of exactly
    // 8 warns.
    const int freeSpace = 100 - volumePercent;
    if (freeSpace > m_limits.freeSpacePercent)
        return;
    const std::string text = "Snapshots on volume [" + volume + "] on file server [" + arrayName +
                             "] have exceeded snapshot reserved space. Space taken by snapshots [" +
                             std::to_string(reservePercent) +
                             "%] of the snapshot reserved space, Free space left on volume [" +
                             std::to_string(freeSpace) + "%].Please review the space settings.";
    EvDebug().DebugLvl(kPrepareTag, 0, m_jobId, "%s", text.c_str());
    if (!EventReady())
        return;
    m_event << volume.c_str() << arrayName.c_str();
    m_event.MinorEvent(kSnapReserveMinorEvent, m_jobId, 0);
}

bool SnapThresholdCheck::EventReady() {
    // Initializes on first use and then reuses the event, so a check that finds nothing never sets
    // one up. Call this before streaming values into m_event.
    return m_event.isInitialized() ||
           m_event.initialize(kEventType, kSnapThresholdEvent, m_jobId, nullptr, "");
}
