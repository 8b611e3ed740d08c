/*
 * Opens file servers and runs the volume phase: grouping the devices, then volume settings, group
 * names and busy markers, in that order. A false result from one of the first three skips the
 * rest.
 */
#include "snapshot/backup/VolumePhase.h"

#include "kd/EvDebug.h"
#include "snapshot/backup/VolumePhaseSteps.h"

// Null covers both a missing connection object and a failed open; the steps then pass over that
// file server.
ManageONTAP *OpenFileServer(PrepareCallState &call, const FsToSnapMap &fileServer) {
    ManageONTAP *ontap = call.connections.GetOntapConnectionObject(
        fileServer.stArrayCreds.sArrayName, nullptr, 0, MONTAP_CONNECT_HTTP);
    return ontap && ontap->OpenConnection() == 1 ? ontap : nullptr;
}

void RunVolumePhase(PrepareCallState &call, KDSO::SnapInfo **items, std::int16_t count) {
    call.preparedCount = 0;
    std::vector<FsToSnapMap> fileServers;
    if (!BuildVolumeList(call.util, items, count, call.jobId, fileServers, &call.arrayCache)) {
        EvDebug().DebugLvl(kPrepareTag, -1, call.jobId, "%s", "Error:Unable to sort volume list.");
        return;
    }
    if (!ApplyVolumeSettings(call, fileServers))
        return;
    if (!AssignGroupNames(call, fileServers))
        return;
    MarkBusySnapshots(call, fileServers);
}
