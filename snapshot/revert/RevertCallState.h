// The state one kdso_revertSnaps call shares between its steps: the item loop, the volume
// and LUN reverts, the baseline shift of 7-mode relationships and the device re-discovery.
#pragma once
#include "host/EngineRecords.h"
#include "host/HostBuffer.h"
#include "host/KDSOHost.h"
#include "host/records/RelationshipRecords.h"
#include "ontap/ManageONTAP.h"
#include "snapshot/revert/RevertLocation.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

extern const char *const kRevertTag;

struct RevertCall {
    RevertCall(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util, KDUint64 jobId)
        : items(items), count(count), util(util), jobId(jobId), ontap(jobId), destination(jobId) {}

    KDSO::SnapInfo **items;
    std::int16_t count;
    KDSO::KDOSUtil *util;
    KDUint64 jobId;
    HostBuffer buffer;
    ManageONTAP ontap;       // the current item's array
    ManageONTAP destination; // relationship destinations
    bool shiftBaselines = true;
    bool running = true;
    bool ended = false; // a failure ended the call: no device re-discovery
    int stoppedAt = -1; // the index of the item whose failure ended the loop
    std::set<KDSO::SnapInfo *> reverted;
    std::string initiatorFiler;
    std::vector<std::string> initiators;
    std::vector<CloneInfo> pendingLuns;
    bool vmware = false;
    std::string lastTargetIdentifier;
    std::vector<SVSMRelationshipInfo> relationships;

    // The item reached its end state: reverted (22) and counted once.
    void Reverted(KDSO::SnapInfo *item);
    // Logs on the item at level 2 and sets the error; the call ends.
    void Fail(KDSO::SnapInfo *item, int code, const std::string &text);
};

// After the loop and the device re-discovery: what the items that did not end reverted were
// left with, for those that have no reason yet (RevertOutcome.cpp).
void ReportUnconfirmedLuns(RevertCall &call);
void ReportItemsNotReached(RevertCall &call);

// The item being reverted with its location.
struct RevertItem {
    KDSO::SnapInfo *item = nullptr;
    RevertLocation location;
    std::string mountName; // the name host devices of its array report
};

// NAS items (RevertVolume.cpp) and LUN items (RevertLun.cpp).
void RevertVolumeItem(RevertCall &call, RevertItem &item);
void RevertLunItem(RevertCall &call, RevertItem &item);
// The device re-discovery after LUN reverts (RevertRediscovery.cpp).
void RediscoverRevertedLuns(RevertCall &call);
