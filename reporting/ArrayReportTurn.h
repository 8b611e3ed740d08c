// What one array's turn of the array report shares between the pool, volume and LUN passes.
#pragma once
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"
#include "ontap/ManageONTAP.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

extern const char *const kArrayReportTag;

// The temporary ids of new volumes and LUNs: they count down from -1 over the whole call.
struct TemporaryIds {
    int iVolume = 0;
    int iLun = 0;
};

// What the array listed, for the check of the database's records against it: volumes by
// name and path with their state, LUNs by path.
struct CollectedOnArray {
    std::unordered_map<std::string, int> mVolumeStates;
    std::unordered_set<std::string> sLunPaths;
    // Database volumes whose LUNs the array could not list: their LUNs stay as they are.
    std::unordered_set<int> sUnlistedLunVolumes;

    static std::string VolumeKey(const std::string &name, const std::string &path) {
        return name + '\x1f' + path;
    }
};

struct ArrayTurn {
    KDUint64 llJobId = 0;
    KDSO::VolSnapArrayInfo *pReport = nullptr;
    ManageONTAP *pOntap = nullptr;
    std::string sArrayName;
    int iArrayId = 0;
    bool bSkipLuns = false;
    TemporaryIds *pIds = nullptr;
    CollectedOnArray collected;
};

// The volume and LUN pass: false when the array's volume list could not be read (the turn
// then ends).
bool ReportVolumesAndLuns(ArrayTurn &turn);

// Marks the database's volumes and LUNs of the array that the array no longer lists as
// deleted, and the LUNs of offline volumes as offline.
void CheckKnownVolumes(ArrayTurn &turn);

// Offline states of aggregates and of volumes.
bool IsAggregateOffline(int state);
bool IsVolumeOffline(int state);
