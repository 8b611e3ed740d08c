// The provisioning entry points of the five LUN operations and the interface version.
#include "provisioning/KDProvEngineNetApp.h"

#include "kd/EvDebug.h"
#include "provisioning/ProvisionSteps.h"

#include <cinttypes>
#include <memory>

namespace {

// The volume flags of a request whose volume storage provisioning made, and of one whose
// volume it has destroyed.
constexpr KDUint64 kVolumeMadeByProvisioning = 32;
constexpr KDUint64 kVolumeDestroyed = 64;

// What differs between the five operations; RunOnLun holds the steps they share.
struct LunOperation {
    const char *tag;
    int startState;
    int doneState;
    CUxError (KDSprovNetApp::*action)(ManageONTAP &ontap);
    bool volumeCleanUp;
};

// Destroys the LUN's volume when provisioning made it; a refusal is only logged.
void CleanUpVolume(KDSprovNetApp &object, ManageONTAP &ontap, KDSO::LUNInfo *request,
                   const char *tag, KDUint64 jobId) {
    KDUint64 flags = 0;
    request->GetVolumeFlags(&flags);
    EvDebug().DebugJob(1, tag, jobId, "Volume Flags[%" PRIu64 "]", flags);
    // The whole value is compared, not one bit: flags of 33 leave the volume alone.
    if (flags != kVolumeMadeByProvisioning)
        return;
    const CUxError destroyed = object.DeleteVolume(ontap);
    if (destroyed.IsError()) {
        EvDebug().DebugJob(-1, tag, jobId,
                           "Failed to destroy the Volume. There may be other LUNs associated "
                           "with this Volume. The delete operation will be tried again when "
                           "deleting the next LUN associated with this Volume. Error [%s].",
                           destroyed.AsString().c_str());
        // The flags stay at 32, so a later delete carrying them tries the volume again.
        return;
    }
    // No longer 32, so another clean-up with this request does not try to destroy the volume
    // twice.
    request->SetVolumeFlags(kVolumeDestroyed);
}

// One LUN; a failure ends the call.
LunOutcome RunOnLun(const LunOperation &operation,
                    std::unique_ptr<KDSProvNetAppConnection> &connection, KDSO::LUNInfo *request) {
    request->SetStatus(operation.startState);
    const KDUint64 jobId = request->GetJobId();
    // Both other results end the call here, including failed details, which the resolve operation
    // treats as a failure of that LUN alone.
    if (PrepareLun(connection, request, jobId, operation.tag) != LunReadiness::Ready)
        return LunOutcome::CallEnds;
    // Taken only after PrepareLun reported Ready, because the connection is handed to it by
    // reference to be set up for this LUN.
    KDSprovNetApp &object = *connection->ProvObject();
    const CUxError done = (object.*operation.action)(connection->Ontap());
    if (done.IsError()) {
        ReportLunFailure(request, operation.tag, jobId, kProvErrorOperation, done.AsString());
        return LunOutcome::CallEnds;
    }
    // Runs after the LUN's own delete has succeeded. Its result is not looked at: a volume that
    // could not be destroyed still leaves the LUN done.
    if (operation.volumeCleanUp)
        CleanUpVolume(object, connection->Ontap(), request, operation.tag, jobId);
    request->SetStatus(operation.doneState);
    return LunOutcome::Succeeded;
}

// The lambda adapts RunOnLun to the batch runner, which owns the loop and the overall result. It
// holds operation by reference, so it must not be kept beyond this call; the entry points pass
// temporaries.
int RunBatch(const LunOperation &operation, KDSO::LUNInfo **luns, std::int16_t count) {
    return RunLunBatch(
        luns, count, operation.tag,
        [&](std::unique_ptr<KDSProvNetAppConnection> &connection, KDSO::LUNInfo *request) {
            return RunOnLun(operation, connection, request);
        });
}

} // namespace

void kdso_sProvVersion(std::int16_t *major, std::int16_t *minor, std::int16_t *revision) {
    if (major)
        *major = 1;
    if (minor)
        *minor = 0;
    if (revision)
        *revision = 0;
}

// The values are the log tag, start state, done state, action and volume clean-up, in the order of
// LunOperation's fields.
int kdso_createLUNs(KDSO::LUNInfo **luns, std::int16_t count, void * /*reserved*/) {
    return RunBatch({"kdso_createLUNs", 1, 0, &KDSprovNetApp::Create, false}, luns, count);
}

int kdso_deleteLUNs(KDSO::LUNInfo **luns, std::int16_t count, void * /*reserved*/) {
    // The only operation that asks for the volume clean-up.
    return RunBatch({"kdso_deleteLUNs", 21, 20, &KDSprovNetApp::Delete, true}, luns, count);
}

int kdso_mapLUNs(KDSO::LUNInfo **luns, std::int16_t count, void * /*reserved*/) {
    return RunBatch({"kdso_mapLUNs", 11, 9, &KDSprovNetApp::Map, false}, luns, count);
}

int kdso_unmapLUNs(KDSO::LUNInfo **luns, std::int16_t count, void * /*reserved*/) {
    return RunBatch({"kdso_unmapLUNs", 15, 14, &KDSprovNetApp::UnMap, false}, luns, count);
}

int kdso_resizeLUNs(KDSO::LUNInfo **luns, std::int16_t count, void * /*reserved*/) {
    return RunBatch({"kdso_resizeLUNs", 3, 2, &KDSprovNetApp::Resize, false}, luns, count);
}
