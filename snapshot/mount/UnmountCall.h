// The state of one kdso_unmapSnaps call and of the item it is unmounting, shared by the
// unmount's steps: the preamble every item goes through, the NAS clean-up and the clean-up of
// LUN clones and their volume clones.
//
// Nothing about a mount is stored except the item's snap device and its state flags: the
// unmount finds what the mount made by computing the same names from the same inputs.
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/ArrayNameAndCreds.h"
#include "host/HostBuffer.h"
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <cstdint>
#include <string>
#include <vector>

extern const char *const kUnmapTag;

struct UnmountSettings {
    bool testNonPersistentMount = false;
    bool testPersistentMount = false;
    bool cloneVolumeForPrimaryLun = false;
    int doNotCloneLunInVolumeClone = 1;
    int checkIfSnapshotLocationChanged = 0;
};

struct UnmountCall {
    UnmountCall(KDSO::SnapInfo **items, int count, KDSO::KDOSUtil *util, KDUint64 jobId);
    ~UnmountCall();
    UnmountCall(const UnmountCall &) = delete;
    UnmountCall &operator=(const UnmountCall &) = delete;

    KDSO::SnapInfo **items;
    int count;
    KDSO::KDOSUtil *util;
    KDUint64 jobId;
    ManageONTAP ontap;
    NAArrayInfoCache arrayCache;
    HostBuffer buffer;
    UnmountSettings settings;
    std::string localHostName; // read once, when an item first needs it
    bool vmware = false;       // once an item is a VMware item, later items are too
    std::string hostIdentity;  // of the last item that got that far
    int successCount = 0;
    // Filled by LUN items: the OS devices of the final bus rescan, the host's devices (asked
    // once per call), whether any item reached the LUN clean-up, and the native utility object
    // of VMware items (released with the call).
    std::vector<std::string> devicesToRefresh;
    std::vector<std::string> hostDevices;
    bool lunItems = false;
    KDSO::KDOSUtil *nativeUtil = nullptr;
};

struct UnmountItem {
    explicit UnmountItem(KDSO::SnapInfo *snapInfo) : item(snapInfo) {}

    KDSO::SnapInfo *item;
    bool asksVolumeClone = false;
    bool secondaryCopy = false;
    bool lrep = false;
    bool cloneFromFile = false;
    std::int32_t cloneId = 0;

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
    bool snapVault = false;

    std::string sourceDevice;
    std::string identifier;
    std::string targetIdentifier;
    std::string targetHostName;
    std::string type;
    std::string qmkType;
    bool cluster = false;
    bool tesselSecondary = false;
    std::string esxName;
    std::string clusterId;

    bool clonesExpected = true;
    bool flexGroup = false;
    std::string cloneVolume; // the volume clone's name once computed
    bool errorSet = false;   // this unmount has given the item its error code

    bool IsNas() const { return type == "nfs" || type == "native_netapp" || type == "unc"; }

    // Gives the item the code and text of the unmount's first failure of it; later failures
    // of the same item keep that first code and text (their lines go to the item's log).
    void SetError(int code, const std::string &text);
};

// How far an item's failure reaches: the item is done (counted or not), or the loop ends.
enum class UnmountStep { Continue, Succeeded, Skip, End };

// The settings both entry points read once per call, and the request flags of an item.
void ReadUnmountSettings(KDSO::KDOSUtil *util, UnmountSettings &settings);
void ReadRequestFlags(const UnmountSettings &settings, UnmountItem &mount);

// Steps 1 to 12 of every item: clone id, location, source device, connection, identifier,
// VMware and Tessel-secondary flags, host identity, request source and the wildcard rule.
UnmountStep PrepareUnmountItem(UnmountCall &call, UnmountItem &mount);

// The clone-id rule of the unmount: 0 without dedicated clones; with them the mount job id
// when the mount marked the item, else the mount host id.
std::int32_t UnmountCloneId(KDSO::SnapInfo *item, KDUint64 jobId);

// The volume clone's name as the mount gave it (GetVolCloneName3); a clone found only under
// the older 20-character name is taken only when it was cloned from the item's snapshot.
// False for a cluster-mode path without a vserver.
bool FindVolumeCloneName(ManageONTAP &ontap, UnmountItem &mount);

// The NAS clean-up (nfs, unc, native_netapp) with the item's volume clone.
UnmountStep UnmountNasItem(UnmountCall &call, UnmountItem &mount);

// The LUN clone the mount made, its mappings, its host device and its volume clone.
UnmountStep UnmountLunItem(UnmountCall &call, UnmountItem &mount);

// Where the LUN clone of a LUN item lives: its volume (the volume clone or the source
// volume), its name and its path. Tessel-secondary items map the secondary LUN itself.
struct LunCloneLocation {
    bool inVolumeClone = false;
    std::string volume;
    std::string name;
    std::string path;
};
bool InVolumeClone(const UnmountItem &mount);
void LocateLunClone(KDUint64 jobId, ManageONTAP &ontap, UnmountItem &mount,
                    LunCloneLocation &clone);

// Removes the volume clone (offline, then destroy; a missing volume is done). text names the
// volume for the array. Step results as for the item.
enum class VolumeRemoval { Removed, Missing, OfflineFailed, DestroyFailed };
VolumeRemoval RemoveVolumeClone(UnmountCall &call, UnmountItem &mount, const std::string &text);

// The array's text of the connection's last error (and its number).
std::string UnmountArrayError(ManageONTAP &ontap, int *number = nullptr);

// True when path is prefix or lies below it ("/a" holds "/a" and "/a/b", not "/ab").
bool PathLiesUnder(const std::string &path, const std::string &prefix);
