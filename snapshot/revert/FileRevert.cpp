/*
 * Reverts a list of files to their content in a snapshot, writing a status for the files it
 * handles and returning one result code. The entry point checks its arguments and packs them into
 * a call record, into which the snapshot's location is then read. That location picks the path:
 * batches sent through DFM for a secondary snapshot, or single restores on the array for a primary
 * one. Both paths check names against the base path, add to the same counter of reverted files and
 * stop at the first failure. The result code compares that counter with the number requested.
 */
#include "snapshot/revert/FileRevert.h"

#include "array/SetOntapObject.h"
#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "ontap/ManageONTAP.h"
#include "snapshot/revert/FileRevertPaths.h"
#include "snapshot/revert/RevertLocation.h"
#include "snapshot/revert/RevertViaDfm.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kTag = "KDSnapEngineNetApp::kdso_fileRevert";
const std::int32_t kFileReverted = 0;
const std::int32_t kFileFailed = 2;

struct FileRevertCall {
    KDSO::SnapInfo *item;
    char **files;
    std::int32_t *status;
    int count;
    KDSO::KDOSUtil *util;
    KDUint64 jobId;
    RevertLocation location;
    int reverted = 0;
    // Cleared by Fail; both revert loops test it before each file, so one failure ends the
    // request.
    bool running = true;

    std::string Name(int j) const { return files[j] ? files[j] : ""; }
    // Compares with all earlier entries, and a null name counts as an empty one. Since a failure
    // ends the loops, an earlier entry was either reverted or is waiting in the current batch.
    bool RepeatsEarlier(int j) const {
        for (int k = 0; k < j; ++k)
            if (Name(k) == Name(j))
                return true;
        return false;
    }
    // A line for the job log and the item.
    void Say(int level, const std::string &text) const {
        // The text goes in as an argument, not as the format, because file names may contain
        // percent signs.
        EvDebug().DebugJob(level, kTag, jobId, "%s", text.c_str());
        item->LogMessage(level, kTag, "%s", text.c_str());
    }
    void Fail(const std::string &text) {
        Say(2, text);
        item->SetErrorCode(HOST_ERR_REVERT_FAILED, text.c_str());
        running = false;
    }
    // Covers the half-open range from up to but not including to, and counts repeats as reverted
    // too, so that the counter can reach the requested count.
    void Reverted(int from, int to) {
        for (int k = from; k < to; ++k) {
            status[k] = kFileReverted;
            ++reverted;
        }
    }
};

// The name as it may be shown: control characters replaced.
std::string Printable(const std::string &name) {
    std::string shown = name;
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown;
}

// False, with the file failed and the call ended, for a name that would lead outside the
// base path.
bool AcceptName(FileRevertCall &call, int j) {
    std::string reason;
    // The null test comes first because Name would turn a missing name into an empty one and lose
    // the difference.
    if (call.files[j] && IsRevertFileNameSafe(call.location.path, call.Name(j), reason))
        return true;
    if (!call.files[j])
        reason = "no name was given";
    call.status[j] = kFileFailed;
    call.Fail("Error:Refused to revert file:[" + Printable(call.Name(j)) + "] below path:[" +
              call.location.path + "]: " + reason + ".");
    return false;
}

// Spreads the files evenly instead of leaving a small last batch. With a limit of 100, 250 files
// need 3 batches, and (250 + 2) / 3 gives 84, so they go as 84, 84 and 82. A count of zero would
// divide by zero; the caller returns before that.
int BatchSize(int count) {
    const int batches = (count + kFileRevertBatchLimit - 1) / kFileRevertBatchLimit;
    return (count + batches - 1) / batches;
}

bool SendBatch(FileRevertCall &call, const std::vector<std::string> &batch, std::string &error) {
    const RevertLocation &l = call.location;
    return RevertViaDFM(l.dfmServerCreds, call.jobId, l.backupInstanceId, l.dataSetId,
                        l.storageServiceId, l.storageServiceNodeId, batch, l.creds.sArrayName,
                        l.snapName, OCRVT_FILES, call.util, error, l.path,
                        l.secondaryCreds.sArrayName, l.secondaryVolume, l.secondarySnapName);
}

void RevertFromSecondary(FileRevertCall &call) {
    if (call.count <= 0)
        return;
    const int batchSize = BatchSize(call.count);
    call.Say(0, "Reverting files from secondary on volume [" + call.location.volume + "]");
    std::vector<std::string> batch;
    // Entries from start up to j are not settled yet. Repeats lie in this range without being in
    // the batch, so statuses are set by range and not by batch size.
    int start = 0;
    for (int j = 0; j < call.count && call.running; ++j) {
        const bool last = j == call.count - 1;
        if (call.RepeatsEarlier(j)) {
            call.Say(0, "Skipping duplicate file for revert [" +
                            JoinRevertPath(call.location.path, call.Name(j)) + "]");
            // A repeat in last place must fall through, or the files still waiting in the batch
            // would never be sent.
            if (!last)
                continue;
        } else {
            if (!AcceptName(call, j))
                return;
            batch.push_back(JoinRevertPath(call.location.path, call.Name(j)));
            call.Say(0, "File path [" + batch.back() + "]");
        }
        // With a batch size of 2 and the files a, b, a, the first two are sent together and start
        // becomes 2. The last a adds nothing to the batch, so it is marked reverted here without
        // sending an empty request.
        if (batch.empty()) {
            // Only repeats of files already reverted are left.
            call.Reverted(start, call.count);
            return;
        }
        if (static_cast<int>(batch.size()) < batchSize && !last)
            continue;
        const int end = j + 1;
        std::string error;
        if (SendBatch(call, batch, error)) {
            call.Say(0, "Revert successful for [" + std::to_string(end - start) +
                            "] files. Files remaining [" + std::to_string(call.count - end) + "]");
            call.Reverted(start, end);
            start = end;
            batch.clear();
            continue;
        }
        // DFM answers for the batch as a whole, so one error marks its entire range as failed,
        // repeats included.
        for (int k = start; k < end; ++k)
            call.status[k] = kFileFailed;
        call.Fail("Error:Unable to revert from snap:[" + call.location.snapName +
                  "] on file server:[" + call.location.creds.sArrayName + "].Error:[" + error +
                  "]");
    }
}

bool WaitForSplit(KDSO::KDOSUtil *util) {
    std::string value;
    // Only the first letter counts, in either case, and it is read only once the text is known not
    // to be empty.
    return ReadAdditionalSetting(util, "sNetAppRevertWaitForSplit", 64, value) && !value.empty() &&
           (value[0] == 'Y' || value[0] == 'y');
}

void RevertFromPrimary(FileRevertCall &call, ManageONTAP &ontap) {
    const RevertLocation &l = call.location;
    call.Say(0, "Reverting files from primary on volume [" + l.volume + "]");
    for (int j = 0; j < call.count && call.running; ++j) {
        if (!AcceptName(call, j))
            return;
        const std::string path = JoinRevertPath(l.path, call.Name(j));
        // Repeats are skipped for VMware only; elsewhere a repeated name is restored again.
        if (l.vmware && call.RepeatsEarlier(j)) {
            call.Say(0, "Already reverted file [" + path + "]");
            call.Reverted(j, j + 1);
            continue;
        }
        SetONTAPObject(ontap, l.creds, nullptr, MONTAP_CONNECT_HTTP);
        const bool waitForSplit = WaitForSplit(call.util);
        call.Say(0, "Reverting file [" + path + "]");
        if (ontap.InPlaceFileRestoreFromSnap(path, l.snapName, waitForSplit, "") == 1) {
            call.Say(0, "File [" + path + "] reverted successfully");
            call.Reverted(j, j + 1);
            continue;
        }
        std::string error;
        // Read before the object is used for anything else, so the text belongs to the restore
        // that failed.
        ontap.GetLastError(error);
        call.status[j] = kFileFailed;
        call.Fail("Error:Unable to restore file:[" + path + "] from snap:[" + l.snapName +
                  "] on file server:[" + l.creds.sArrayName + "].Error:[" + error + "]");
    }
}

int FileRevert(FileRevertCall &call) {
    ManageONTAP ontap(call.jobId);
    EvDebug().DebugJob(0, kTag, call.jobId, "Request to revert [%d] files", call.count);
    HostBuffer buffer;
    if (!AllocateWorkBuffer(buffer, kTag, call.jobId, kAllocFailedTextNoBlank))
        return kResultNoneSucceeded;
    // If the location cannot be read, no file is touched and the result is computed from zero
    // reverted files.
    if (ReadRevertLocation(call.jobId, call.item, call.util, buffer, kTag, call.location)) {
        if (call.location.isSecondary)
            RevertFromSecondary(call);
        else
            RevertFromPrimary(call, ontap);
    }
    const int result = ComputeResultCode(call.reverted, call.count);
    buffer.Reset();
    DebugWaitFor("filerevert.debug");
    return result;
}

} // namespace

extern "C" int kdso_fileRevert(KDSO::SnapInfo *item, char **files, std::int32_t *status,
                               std::int16_t count, KDSO::KDOSUtil *util) {
    // The arrays may be null when there is nothing to revert, but item and util are needed in any
    // case, util already for the job id below.
    if (!item || !util || (count > 0 && (!files || !status)))
        return kResultNoneSucceeded;
    FileRevertCall call{item, files, status, count, util, util->getJobId(), RevertLocation()};
    // Exceptions must not cross the C interface, so any that escape are turned into a log line and
    // a result code.
    try {
        return FileRevert(call);
    } catch (...) {
        EvDebug().DebugJob(-1, kTag, call.jobId, "%s", "Error: Unable to revert the files.");
        return kResultNoneSucceeded;
    }
}
