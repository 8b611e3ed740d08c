/*
 * Snapshots the volumes of one file server and tells the items on them how it went. Once
 * connected, it either hands the work to the Hyper-V path or reads the busy markers from the
 * items' metadata, snapshots the volumes that are not busy, and reports. The reporting pairs the
 * result records with the volumes that were not busy, in order. The shared call state collects the
 * success count and the running flag, which the loop over file servers tests before it goes on.
 */
#include "snapshot/SnapFileServer.h"

#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "snapshot/ArrayErrorMap.h"
#include "snapshot/BufferedReads.h"
#include "snapshot/SnapHyperV.h"

#include <vector>

namespace {

const std::string kBusyPresent = "BUSY_SNAPS_PRESENT";
const std::string kBusyNotPresent = "BUSY_SNAPS_NOT_PRESENT";

// Reads the busy markers of the devices; true when any volume holds busy LUN snapshots.
bool ScanBusyVolumes(SnapCallState &call, FsToSnapMap &fileServer) {
    bool busyMark = false;
    for (VolToGroupMap &volume : fileServer.vVolumes) {
        for (KDSO::SnapInfo *item : volume.vSnapInfos) {
            std::string marker;
            volume.bBusySnaps = false;
            // An item whose marker cannot be read, or holds some other text, counts as not busy
            // and is only logged.
            if (!ReadMetadataInto(call.buffer, item, SM_MDT_BUSY_SNAPS, marker))
                item->LogMessage(2, kSnapTag,
                                 "Unable to get the MetaData. Snapping the Volume[%s].",
                                 volume.sVolumeName.c_str());
            else if (marker == kBusyPresent)
                volume.bBusySnaps = busyMark = true;
            else if (marker != kBusyNotPresent)
                item->LogMessage(2, kSnapTag, " , Snapping the Volume[%s].",
                                 volume.sVolumeName.c_str());
        }
    }
    return busyMark;
}

// The snapshot call of the file server; records receives the per-volume results.
void TakeSnapshot(SnapCallState &call, ManageONTAP &ontap, const FsToSnapMap &fileServer,
                  std::vector<MoErrCode_t> &records) {
    if (fileServer.vVolumes.size() == 1) {
        const VolToGroupMap &volume = fileServer.vVolumes.front();
        // For a busy single volume no array call is made: records stays empty and running is
        // untouched. The busy mark then leads SnapFileServer to the per-volume report.
        if (volume.bBusySnaps)
            return;
        call.running =
            ontap.CreateOntapSnap(VolumeForArray(ontap, volume), fileServer.sSnapName) == 1;
        MoErrCode_t record;
        ontap.GetLastError(record);
        records.push_back(record);
        return;
    }
    // The size test above counts busy volumes too. With three volumes of which two are busy, this
    // call is still the one used, with a single name in its list.
    std::vector<std::string> volumes;
    for (const VolToGroupMap &volume : fileServer.vVolumes)
        if (!volume.bBusySnaps)
            volumes.push_back(VolumeForArray(ontap, volume));
    call.running = ontap.CreateOntapMultiSnap(volumes, fileServer.sSnapName, records,
                                              fileServer.bConsistent) == 1;
}

void ReportAllSnapped(SnapCallState &call, const FsToSnapMap &fileServer) {
    for (const VolToGroupMap &volume : fileServer.vVolumes) {
        for (KDSO::SnapInfo *item : volume.vSnapInfos)
            item->SetStatus(KDSO::SNAP_STATUS_SNAPPED);
        call.successCount = static_cast<std::int16_t>(call.successCount + volume.nDeviceCount);
    }
    // The count printed is the total of the whole call so far, not that of this array alone.
    EvDebug().debugLvl(0, "Successfully snapped NetApp array [%s] snap count [%d].",
                       fileServer.stArrayCreds.sArrayName.c_str(), call.successCount);
}

// The outcome of one volume: what its devices are told.
struct VolumeOutcome {
    // These defaults reach a volume that has no result record, for example one that was not busy
    // itself but shared a consistent snapshot with a busy volume.
    int state = KDSO::SNAP_STATUS_SNAP_FAILED;
    int code = HOST_ERR_SNAPSHOT_FAILED;
    std::string text = "Snapshot creation failed.";
};

// The cursor moves only for volumes that were part of the snapshot call. With volumes A, B (busy)
// and C and two records, A takes record 0, B leaves the cursor at 1, and C takes record 1.
VolumeOutcome OutcomeOf(const VolToGroupMap &volume, const std::string &arrayName,
                        const std::vector<MoErrCode_t> &records, std::size_t &cursor) {
    VolumeOutcome outcome;
    if (volume.bBusySnaps) {
        outcome.code = HOST_ERR_BUSY_SNAPSHOTS;
        outcome.text = "Unable to create snap due to busy LUN snaps on volume:[" +
                       volume.sVolumeName + "] on file server:[" + arrayName + "]. ";
        return outcome;
    }
    if (cursor >= records.size())
        return outcome;
    const MoErrCode_t &record = records[cursor++];
    if (record.iErrorCode == 0)
        outcome.state = KDSO::SNAP_STATUS_SNAPPED;
    std::uint32_t code = 0;
    outcome.text = record.sErrorMsg;
    // Code and text are filled for a success as well, but the report uses them only when the state
    // is not snapped.
    MontapErrToMM(record.iErrorCode, code, outcome.text);
    outcome.code = static_cast<int>(code);
    return outcome;
}

void ReportPerVolume(SnapCallState &call, const FsToSnapMap &fileServer,
                     const std::vector<MoErrCode_t> &records) {
    const std::string &arrayName = fileServer.stArrayCreds.sArrayName;
    std::size_t cursor = 0;
    for (const VolToGroupMap &volume : fileServer.vVolumes) {
        const VolumeOutcome outcome = OutcomeOf(volume, arrayName, records, cursor);
        for (KDSO::SnapInfo *item : volume.vSnapInfos) {
            item->SetStatus(outcome.state);
            if (outcome.state == KDSO::SNAP_STATUS_SNAPPED)
                ++call.successCount;
            else
                ReportSnapFailure(item, outcome.code, outcome.text);
        }
    }
    EvDebug log;
    if (call.successCount < 1)
        log.DebugJob(-1, kSnapTag, call.jobId, "Error: Unable to snap volumes on file server[%s] ",
                     arrayName.c_str());
    else
        log.DebugJob(-1, kSnapTag, call.jobId,
                     "Error: Snap volumes partially successful. Snaps successful:[%d] failed:[%d]. "
                     "File server[%s] ",
                     call.successCount, call.count - call.successCount, arrayName.c_str());
}

} // namespace

void SnapFileServer(SnapCallState &call, FsToSnapMap &fileServer) {
    // Needs at least one volume with at least one item here, and a call with at least one item for
    // the last-item access below.
    KDSO::SnapInfo *first = fileServer.vVolumes.front().vSnapInfos.front();
    const montapConnectType connectType = ReadConnectType(call, first, call.items[call.count - 1]);
    ManageONTAP *ontap = call.connections.GetOntapConnectionObject(
        fileServer.stArrayCreds.sArrayName, first, 0, connectType);
    // Without a connection no status is set here and nothing is counted. The running flag stays as
    // it was, so the next file server is still tried.
    if (!ontap || ontap->OpenConnection() != 1)
        return;
    if (TakesHyperVPath(call, *ontap)) {
        CloneHyperVLuns(call, *ontap, fileServer);
        return;
    }
    const bool busyMark = ScanBusyVolumes(call, fileServer);
    std::vector<MoErrCode_t> records;
    // A consistent snapshot must cover all its volumes, so one busy volume cancels it for the
    // whole file server. Clearing the flag also ends the loop over the remaining file servers.
    if (fileServer.bConsistent && busyMark)
        call.running = false;
    else
        TakeSnapshot(call, *ontap, fileServer, records);
    // A busy volume forces the per-volume report even after a successful snapshot call, because
    // the items of the volume left out must be marked as failed.
    if (call.running && !busyMark)
        ReportAllSnapped(call, fileServer);
    else
        ReportPerVolume(call, fileServer, records);
}
