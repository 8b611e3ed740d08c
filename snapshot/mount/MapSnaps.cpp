#include "snapshot/mount/MapSnaps.h"

#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "snapshot/mount/MountPersistence.h"
#include "snapshot/mount/MountSteps.h"

#include <string>

const char *const kMapTag = "KDSnapEngineNetApp::kdso_mapSnaps";

namespace {

bool StringSettingOn(KDSO::KDOSUtil *util, const char *key) {
    std::string value;
    ReadAdditionalSetting(util, key, HostBuffer::kWorkSize, value);
    return IsSettingOn(value.c_str());
}

void ReadSettings(MountCall &call) {
    MountSettings &s = call.settings;
    s.testDiskSignatureChange = StringSettingOn(call.util, "sTestDiskSignatureChange");
    s.gptClusterSizeOver4K = StringSettingOn(call.util, "sSPOSClusterSizeGrt4K");
    s.testNonPersistentMount = StringSettingOn(call.util, "sTestNonPersistentMount");
    s.testPersistentMount = StringSettingOn(call.util, "sTestPersistentMount");
    s.cloneVolumeForPrimaryLun =
        StringSettingOn(call.util, "sNetappCreateVolCloneForPrimaryLunMount");
    GetRegInt(nullptr, "bDoNotCloneLunInVolumeClone", &s.doNotCloneLunInVolumeClone);
    GetRegInt(nullptr, "bCheckIfSnapshotLocationChanged", &s.checkIfSnapshotLocationChanged);
    EvDebug().DebugJob(0, kMapTag, call.jobId,
                       "kdso_mapSnaps count:[%d], bTestNonPersMount:[%d],bTestPersMount:[%d], "
                       "bTestDiskSigChange:[%d], bCreateVolCloneForPriLunMount:[%d], "
                       "bDoNotCloneLunInVolumeClone[%d], bCheckIfSnapshotLocationChanged[%d]",
                       call.count, s.testNonPersistentMount, s.testPersistentMount,
                       s.testDiskSignatureChange, s.cloneVolumeForPrimaryLun,
                       s.doNotCloneLunInVolumeClone, s.checkIfSnapshotLocationChanged);
}

// The volume-clone step applies to NAS items and to LUN items that ask for a clone; never to
// Tessel-secondary items, which work on their own volume.
bool TakesVolumeCloneStep(const MountItem &mount) {
    if (mount.tesselSecondary)
        return false;
    return mount.IsNas() || mount.dfmSecondary || mount.asksVolumeClone || mount.secondaryCopy;
}

bool MountOneItem(MountCall &call, MountItem &mount) {
    if (!PrepareMountItem(call, mount))
        return false;
    if (TakesVolumeCloneStep(mount) && !CloneVolumeForMount(call, mount))
        return false;
    if (mount.tesselSecondary && !MountTesselSecondaryVolume(call, mount))
        return false;
    if (!FindMountFileServer(call, mount))
        return false;
    if (mount.type == "nfs")
        return MountNfsExport(call, mount);
    if (mount.type == "native_netapp")
        return MountNativeExport(call, mount);
    if (mount.type == "unc")
        return MountCifsShare(call, mount);
    return MountLunClone(call, mount);
}

void MakeMountsPersistent(MountCall &call) {
    for (int i = 0; i < call.count; ++i) {
        KDSO::SnapInfo *item = call.items[i];
        if (item &&
            (item->IsOptionSet(SNAP_OPT_PERSISTENT_MOUNT) || call.settings.testPersistentMount))
            MakeSnapMountPersistent(item, call.util, call.jobId);
    }
}

void ReportItems(MountCall &call, int result) {
    EvDebug().DebugJob(0, kMapTag, call.jobId, "%s", "Printing status of clones at the end of map");
    for (int i = 0; i < call.count; ++i) {
        KDSO::SnapInfo *item = call.items[i];
        if (!item)
            continue;
        std::string device(HostBuffer::kWorkSize, '\0');
        std::int16_t size = static_cast<std::int16_t>(HostBuffer::kWorkSize);
        item->GetSnapDevice(&device[0], &size);
        item->LogMessage(1, kMapTag, "pSnapInfo->SnapDevice: [%s] status [%d]", device.c_str(),
                         item->GetStatus());
    }
    KDSO::SnapInfo *last = call.count > 0 ? call.items[call.count - 1] : nullptr;
    if (last && result == kResultNoneSucceeded)
        last->LogMessage(1, kMapTag, "%s", "iSnaps=0");
    else if (last && result == kResultSomeSucceeded)
        last->LogMessage(1, kMapTag, "%s", "iSnaps < count");
    if (result != kResultAllSucceeded && !call.pending.empty()) {
        EvDebug().DebugJob(
            -1, kMapTag, call.jobId, "%s",
            "Error:Unable to find device(s) corresponding to clone(s). Possible reasons could be "
            "that 1) We are using FC/ISCSI and  the FC/ISCSI connection between the host and "
            "the filer is not proper 2) The OS didn't find the device corresponding to the "
            "clone");
        DebugWaitFor("mount.debug");
    }
}

int MapSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util, KDUint64 jobId) {
    if (!items)
        count = 0;
    MountCall call(items, count, util, jobId);
    if (!AllocateWorkBuffer(call.buffer, kMapTag, jobId, kAllocFailedTextNoBlank))
        return kResultNoneSucceeded;
    ReadSettings(call);
    bool walkCompleted = true;
    for (int i = 0; i < call.count && walkCompleted; ++i) {
        if (!items[i])
            continue;
        MountItem mount(items[i]);
        walkCompleted = MountOneItem(call, mount);
    }
    if (walkCompleted) {
        if (call.ontap.IsConnected())
            call.ontap.CloseConnection();
        if (!call.nativeExportMounted && !call.cifsShareMounted)
            WaitForMountedDevices(call);
        MakeMountsPersistent(call);
    }
    const int result = ComputeResultCode(call.successCount, call.count);
    ReportItems(call, result);
    call.buffer.Reset();
    DebugWaitFor("map.debug");
    return result;
}

} // namespace

MountCall::MountCall(KDSO::SnapInfo **itemList, int itemCount, KDSO::KDOSUtil *hostUtil,
                     KDUint64 job)
    : items(itemList), count(itemCount), util(hostUtil), jobId(job), ontap(job), arrayCache(job) {}

int CloneFailureCode(int arrayError, int otherCode) {
    switch (arrayError) {
    case 34:
        return HOST_ERR_SOCKET_CONNECT;
    case 33:
        return HOST_ERR_AUTHENTICATION;
    case 2:
        return HOST_ERR_ARRAY_NOT_REACHABLE;
    case 8:
        return HOST_ERR_CLONE_OUT_OF_SPACE;
    default:
        return otherCode;
    }
}

void FailItem(KDSO::SnapInfo *item, int code, const std::string &text) {
    item->LogMessage(2, kMapTag, "%s", text.c_str());
    item->SetErrorCode(code, text.c_str());
}

std::int32_t getMountHostId(KDSO::SnapInfo *item) {
    return item ? static_cast<std::int32_t>(item->GetMountHostId()) : 0;
}

extern "C" int kdso_mapSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    const KDUint64 jobId = util ? util->getJobId() : 0;
    try {
        return MapSnaps(items, count, util, jobId);
    } catch (...) {
        EvDebug().DebugJob(-1, kMapTag, jobId, "%s", "Error: Unable to set up the mount call.");
        return kResultNoneSucceeded;
    }
}
