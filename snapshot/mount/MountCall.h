// The state of one kdso_mapSnaps call and of the item it is mounting, shared by the mount's
// steps: locating the snapshot, the volume clone, the NFS export, the LUN clone and the
// device wait.
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/ArrayNameAndCreds.h"
#include "host/EngineRecords.h"
#include "host/HostBuffer.h"
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

extern const char *const kMapTag;

// Settings read once per call.
struct MountSettings {
    bool testDiskSignatureChange = false;
    bool gptClusterSizeOver4K = false;
    bool testNonPersistentMount = false;
    bool testPersistentMount = false;
    bool cloneVolumeForPrimaryLun = false;
    int doNotCloneLunInVolumeClone = 1;
    int checkIfSnapshotLocationChanged = 0;
};

// The mount host, fixed by the first item that reaches the mount-host step.
struct MountHost {
    std::string name;       // the ESX host for a VMware mount, else this machine
    std::string identifier; // the VMware host identifier, else this machine's name
    std::string clusterId;
    std::vector<std::string> vmkernelAddresses;
    std::string localName; // this machine's host name
};

struct MountCall {
    MountCall(KDSO::SnapInfo **items, int count, KDSO::KDOSUtil *util, KDUint64 jobId);

    KDSO::SnapInfo **items;
    int count;
    KDSO::KDOSUtil *util;
    KDUint64 jobId;
    ManageONTAP ontap;
    NAArrayInfoCache arrayCache;
    HostBuffer buffer;
    MountSettings settings;
    MountHost host;
    bool vmware = false;

    // LUN clones waiting for their host device, and the devices the host had before.
    std::vector<CloneInfo> pending;
    std::vector<std::string> baseline;
    // Why a queued clone's device may not be found, by item (a step that could not be done).
    std::map<KDSO::SnapInfo *, std::string> waitNotes;
    // The initiator groups handed to the array with each LUN clone, and their array.
    std::vector<LunIgroupAssign_t> igroups;
    std::string igroupArray;
    LunIgroupAssign_t localGroup;
    LunIgroupAssign_t esxGroup;
    bool localGroupInUse = true;
    bool loggedIn = false;

    // Why the item the walk ended at failed, for a step that sets no code of its own.
    std::string failureText;
    // The items this call gave their code and text (SetReason, or a step outside this folder
    // that changed the code): a code the host left from an earlier phase is no reason of this
    // call.
    std::set<KDSO::SnapInfo *> reasonGiven;
    // The items that reached the LUN method.
    std::set<KDSO::SnapInfo *> lunItems;
    // The LUN clones a failed mount could not remove, by item: "[path] on file server [x]".
    std::map<KDSO::SnapInfo *, std::string> clonesLeft;

    int successCount = 0;
    bool nativeExportMounted = false;
    bool cifsShareMounted = false;
};

// Where the item's snapshot lives and how it is being mounted.
struct MountItem {
    explicit MountItem(KDSO::SnapInfo *snapInfo) : item(snapInfo) {}

    KDSO::SnapInfo *item;
    // request options
    bool dedicatedClones = false;
    bool persistent = false;
    bool newSerial = false;
    bool newSignature = false;
    bool lrep = false;
    bool cloneFromFile = false;
    bool secondaryCopy = false;
    bool asksVolumeClone = false;
    std::int32_t mountJobId = 0;
    std::int32_t requestSource = 0;

    // the snapshot's location
    _NAArrayNameAndCreds array;
    std::string volume;
    std::string snapName;
    std::string path;
    std::int32_t backupInstanceId = -1;
    std::string dataSetId;
    std::string storageServiceId;
    std::string storageServiceNodeId;
    _NAArrayNameAndCreds dfmServer;
    _NAArrayNameAndCreds primary;
    std::string primaryVolume;
    std::string primarySnapName;
    std::string primaryPath;
    bool dfmSecondary = false;
    bool moved = false;
    bool snapVault = false;
    std::string nodeType;

    // the source device
    std::string sourceDevice;
    std::string identifier;
    std::string targetIdentifier;
    std::string targetHostName;
    std::string type;
    std::string qmkType;

    std::int64_t createTime = 0;
    bool cluster = false;

    // the volume clone
    std::string cloneVolume;
    bool cloneAllowed = true;
    bool infinite = false;
    bool flexGroup = false;
    bool cloneExisted = false;
    bool tesselSecondary = false;
    // The export policy a Tessel-secondary volume had before the mount gave it its own; the
    // snap device carries it (",exportpolicy:<name>" as the last field) for the unmount.
    std::string previousPolicy;
    bool qtree = false;
    std::string mountFileServer;

    // The clone id of every name the mount gives: the mount job id of dedicated clones, else 0.
    std::int32_t CloneId() const { return dedicatedClones ? mountJobId : 0; }
    bool IsNas() const { return type == "nfs" || type == "native_netapp" || type == "unc"; }
};

// The host code of a failed clone: 34 60521, 33 60520, 2 60522, 8 60517, else otherCode.
int CloneFailureCode(int arrayError, int otherCode);

// Sets the item's error code and text and notes that this call gave the item its reason.
void SetReason(MountCall &call, KDSO::SnapInfo *item, int code, const std::string &text);
// SetReason, with the text logged on the item at level 2.
void FailItem(MountCall &call, KDSO::SnapInfo *item, int code, const std::string &text);
// Logs the text on the item at level 2 and keeps it as the reason the call gives the item
// when its failed step set no code.
void NoteFailure(MountCall &call, KDSO::SnapInfo *item, const std::string &text);
