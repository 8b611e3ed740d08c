/*
 * Snapshots one file server of the job and writes a status to each of its devices. SnapFileServer
 * opens the connection, then either hands the work to the Hyper-V clone path or reads the busy
 * markers and the snapshot names the devices record, makes one array call for the volumes that
 * take part, and reports. The device records run parallel to fileServer.vVolumes, while the
 * array's results cover only the volumes that took part, so taking and reporting must apply the
 * same test. call.running carries the outcome back: once it is false, the caller's loop over file
 * servers ends.
 */
#include "snapshot/backup/SnapFileServer.h"

#include "host/HostVocabulary.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"
#include "ontap/OntapErrors.h"
#include "snapshot/ArrayErrorMap.h"
#include "snapshot/BufferedReads.h"
#include "snapshot/backup/SnapHyperV.h"

#include <vector>

namespace {

// Markers are compared as whole strings. Any other text, like a marker that cannot be read, is
// logged and does not count as busy.
const std::string kBusyPresent = "BUSY_SNAPS_PRESENT";
const std::string kBusyNotPresent = "BUSY_SNAPS_NOT_PRESENT";

// Reads the busy markers of the devices; true when any volume holds busy LUN snapshots.
bool ScanBusyVolumes(SnapCallState &call, FsToSnapMap &fileServer) {
    bool busyMark = false;
    for (VolToGroupMap &volume : fileServer.vVolumes) {
        for (KDSO::SnapInfo *item : volume.vSnapInfos) {
            std::string marker;
            volume.bBusySnaps = false;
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

// What the devices of one volume record, against the snapshot the file server's call takes.
struct VolumeRecords {
    std::vector<bool> matches;         // per device: it records this snapshot on this volume
    std::vector<std::string> recorded; // per device: the snapshot and volume it records
    // One matching device is enough for the volume to be snapped; the others on it are failed one
    // by one in the report.
    bool anyMatch = false;
};

// A device may be reported snapped only at the snapshot its metadata names: the file
// server's snapshot name, on its own volume. Devices that preparation did not name together
// (the volume phase did not run) record other names, which no call takes.
std::vector<VolumeRecords> ReadRecords(SnapCallState &call, const FsToSnapMap &fileServer) {
    std::vector<VolumeRecords> all;
    for (const VolToGroupMap &volume : fileServer.vVolumes) {
        VolumeRecords records;
        for (KDSO::SnapInfo *item : volume.vSnapInfos) {
            std::string value, arrayName, volumeName, snapshot, path;
            // ParseUniqueId runs only after the metadata was read. If reading fails the names stay
            // empty, so the device does not match and its report says "snapshot [] of volume []".
            const bool read =
                ReadMetadataInto(call.buffer, item, SM_MDT_SNAP_UUID, value) &&
                ParseUniqueId(call.jobId, value.c_str(), arrayName, volumeName, snapshot, path);
            const bool match =
                read && snapshot == fileServer.sSnapName && volumeName == volume.sVolumeName;
            // Both vectors get an entry for each device, readable or not, because ReportPerVolume
            // looks them up by the device's position in vSnapInfos.
            records.matches.push_back(match);
            records.recorded.push_back("snapshot [" + snapshot + "] of volume [" + volumeName +
                                       "]");
            records.anyMatch = records.anyMatch || match;
        }
        all.push_back(records);
    }
    return all;
}

// Decides whether the short report may be used: a single device that records another snapshot
// sends the whole file server through ReportPerVolume.
bool AllMatch(const std::vector<VolumeRecords> &records) {
    for (const VolumeRecords &volume : records)
        for (bool match : volume.matches)
            if (!match)
                return false;
    return true;
}

// A volume takes part in the snapshot call unless it is busy or none of its devices records
// the file server's snapshot.
bool TakesPart(const VolToGroupMap &volume, const VolumeRecords &records) {
    // OutcomeOf applies the same two conditions when it hands out the results. If one changes
    // without the other, results land on the wrong volumes.
    return !volume.bBusySnaps && records.anyMatch;
}

// The snapshot call of the file server; records receives the per-volume results.
void TakeSnapshot(SnapCallState &call, ManageONTAP &ontap, const FsToSnapMap &fileServer,
                  const std::vector<VolumeRecords> &deviceRecords,
                  std::vector<MoErrCode_t> &records) {
    if (fileServer.vVolumes.size() == 1) {
        const VolToGroupMap &volume = fileServer.vVolumes.front();
        // Returning here leaves records empty and call.running true, so the devices are reported
        // as failed and the job goes on with the next file server.
        if (!TakesPart(volume, deviceRecords.front()))
            return;
        call.running =
            ontap.CreateOntapSnap(VolumeForArray(ontap, volume), fileServer.sSnapName) == 1;
        // The single-volume call fills no result list, so its last error, success included, is
        // stored as the one record. OutcomeOf can then read both kinds of call alike.
        MoErrCode_t record;
        ontap.GetLastError(record);
        records.push_back(record);
        return;
    }
    // Filled in the order of vVolumes; OutcomeOf relies on the results coming back in this order.
    std::vector<std::string> volumes;
    for (std::size_t v = 0; v < fileServer.vVolumes.size(); ++v)
        if (TakesPart(fileServer.vVolumes[v], deviceRecords[v]))
            volumes.push_back(VolumeForArray(ontap, fileServer.vVolumes[v]));
    if (volumes.empty())
        return;
    call.running = ontap.CreateOntapMultiSnap(volumes, fileServer.sSnapName, records,
                                              fileServer.bConsistent) == 1;
}

void ReportAllSnapped(SnapCallState &call, const FsToSnapMap &fileServer) {
    for (const VolToGroupMap &volume : fileServer.vVolumes) {
        for (KDSO::SnapInfo *item : volume.vSnapInfos)
            item->SetStatus(KDSO::SNAP_STATUS_SNAPPED);
        // Adds nDeviceCount instead of counting in the loop, so that field must agree with the
        // size of vSnapInfos. The total runs over the whole job, not just this file server.
        call.successCount = static_cast<std::int16_t>(call.successCount + volume.nDeviceCount);
    }
    EvDebug().debugLvl(0, "Successfully snapped NetApp array [%s] snap count [%d].",
                       fileServer.stArrayCreds.sArrayName.c_str(), call.successCount);
}

// The outcome of one volume: what its devices are told.
struct VolumeOutcome {
    // These defaults are what a volume's devices are told when it is not busy but has no result of
    // its own, for instance because no call was made.
    int state = KDSO::SNAP_STATUS_SNAP_FAILED;
    int code = HOST_ERR_SNAPSHOT_FAILED;
    std::string text = "Snapshot creation failed.";
};

// Gives the volume its result and moves cursor on only if the volume took part. With three volumes
// of which the second is busy, records holds two entries: the first volume takes records[0], the
// busy one takes none, and the third takes records[1].
VolumeOutcome OutcomeOf(const VolToGroupMap &volume, const VolumeRecords &deviceRecords,
                        const std::string &arrayName, const std::vector<MoErrCode_t> &records,
                        std::size_t &cursor) {
    VolumeOutcome outcome;
    if (volume.bBusySnaps) {
        outcome.code = HOST_ERR_BUSY_SNAPSHOTS;
        outcome.text = "Unable to create snap due to busy LUN snaps on volume:[" +
                       volume.sVolumeName + "] on file server:[" + arrayName + "]. ";
        return outcome;
    }
    // The size test covers a call that was never made or that returned fewer results than volumes;
    // the default failure then applies.
    if (!deviceRecords.anyMatch || cursor >= records.size())
        return outcome;
    const MoErrCode_t &record = records[cursor++];
    if (record.iErrorCode == 0)
        outcome.state = KDSO::SNAP_STATUS_SNAPPED;
    // The mapping also runs for a zero error code, but code and text are passed on only for
    // volumes that failed.
    std::uint32_t code = 0;
    outcome.text = record.sErrorMsg;
    MontapErrToMM(record.iErrorCode, code, outcome.text);
    outcome.code = static_cast<int>(code);
    return outcome;
}

void ReportPerVolume(SnapCallState &call, const FsToSnapMap &fileServer,
                     const std::vector<VolumeRecords> &deviceRecords,
                     const std::vector<MoErrCode_t> &records) {
    const std::string &arrayName = fileServer.stArrayCreds.sArrayName;
    std::size_t cursor = 0;
    for (std::size_t v = 0; v < fileServer.vVolumes.size(); ++v) {
        const VolToGroupMap &volume = fileServer.vVolumes[v];
        // Called once per volume and outside the device loop, because it advances cursor; a call
        // per device would use up the results of later volumes.
        const VolumeOutcome outcome =
            OutcomeOf(volume, deviceRecords[v], arrayName, records, cursor);
        for (std::size_t d = 0; d < volume.vSnapInfos.size(); ++d) {
            KDSO::SnapInfo *item = volume.vSnapInfos[d];
            // Tested before the volume's outcome, so a device that records another snapshot fails
            // even where the volume itself was snapped.
            if (!deviceRecords[v].matches[d]) {
                item->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
                call.Fail(item, HOST_ERR_SNAPSHOT_FAILED,
                          "Not snapped: the device records " + deviceRecords[v].recorded[d] +
                              ", but file server [" + arrayName + "] is snapped as [" +
                              fileServer.sSnapName + "] on volume [" + volume.sVolumeName +
                              "]. Prepare the job again.");
                continue;
            }
            item->SetStatus(outcome.state);
            if (outcome.state == KDSO::SNAP_STATUS_SNAPPED)
                ++call.successCount;
            else
                call.Fail(item, outcome.code, outcome.text);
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

// The file server does not connect: none of its devices can be snapped.
void ReportNotConnected(SnapCallState &call, const FsToSnapMap &fileServer, ManageONTAP *ontap) {
    const std::string &name = fileServer.stArrayCreds.sArrayName;
    std::string text;
    // Without a connection object there is no last error to ask for, so this code and the text
    // below are used instead.
    int error = MO_ERR_CONNECTION;
    if (ontap)
        error = ontap->GetLastError(text);
    else
        text = "No connection to file server [" + name + "] could be made";
    std::uint32_t code = 0;
    MontapErrToMM(static_cast<std::uint32_t>(error), code, text);
    for (const VolToGroupMap &volume : fileServer.vVolumes)
        for (KDSO::SnapInfo *item : volume.vSnapInfos) {
            item->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
            call.Fail(item, static_cast<int>(code),
                      "Unable to connect to file server [" + name + "].Error [" + text + "]");
        }
}

} // namespace

// Needs at least one volume, at least one device on the first volume and a call.count of at least
// 1, since front() and count - 1 are used unchecked. The first device is the one the connection is
// requested with.
void SnapFileServer(SnapCallState &call, FsToSnapMap &fileServer) {
    KDSO::SnapInfo *first = fileServer.vVolumes.front().vSnapInfos.front();
    const montapConnectType connectType = ReadConnectType(call, first, call.items[call.count - 1]);
    ManageONTAP *ontap = call.connections.GetOntapConnectionObject(
        fileServer.stArrayCreds.sArrayName, first, 0, connectType);
    if (!ontap || ontap->OpenConnection() != 1) {
        // call.running is left true, so the file servers after this one are still tried.
        ReportNotConnected(call, fileServer, ontap);
        return;
    }
    if (TakesHyperVPath(call, *ontap)) {
        // This path sets the device statuses, the success count and call.running itself, so none
        // of the reporting below applies to it.
        CloneHyperVLuns(call, *ontap, fileServer);
    } else {
        const bool busyMark = ScanBusyVolumes(call, fileServer);
        const std::vector<VolumeRecords> deviceRecords = ReadRecords(call, fileServer);
        std::vector<MoErrCode_t> records;
        // A consistent snapshot must cover all volumes or none, so one busy volume cancels the
        // call. records stays empty: devices on volumes marked busy get the busy error, the rest
        // that match get the default failure.
        if (fileServer.bConsistent && busyMark)
            call.running = false;
        else
            TakeSnapshot(call, *ontap, fileServer, deviceRecords, records);
        // All three conditions are needed. running alone says only that the call went through, not
        // that busy volumes or devices with other names were covered by it.
        if (call.running && !busyMark && AllMatch(deviceRecords))
            ReportAllSnapped(call, fileServer);
        else
            ReportPerVolume(call, fileServer, deviceRecords, records);
    }
    // Reached from both paths; after Hyper-V cloning, running holds the result of the last clone
    // call.
    if (!call.running)
        call.stopReason = "Not snapped: the job stopped at file server [" +
                          fileServer.stArrayCreds.sArrayName + "], whose snapshot failed.";
}
