/*
 * Keeps the failure records of a snap call and reads back the connection type that preparation
 * stored. Failures that go through Fail land both on the device and in the call's failed set; the
 * closing pass over the devices consults that set so that an earlier, more exact reason is not
 * overwritten. That pass therefore belongs after the last snap step.
 */
#include "snapshot/backup/SnapCallState.h"

#include "host/HostVocabulary.h"
#include "snapshot/BufferedReads.h"

void ReportSnapFailure(KDSO::SnapInfo *item, int code, const std::string &text) {
    item->ReportMessage(2, text.c_str());
    item->SetErrorCode(code, text.c_str());
}

void SnapCallState::Fail(KDSO::SnapInfo *item, int code, const std::string &text) {
    ReportSnapFailure(item, code, text);
    failed.insert(item);
}

void ReportUnsnappedDevices(SnapCallState &call) {
    for (std::int16_t i = 0; i < call.count; ++i) {
        KDSO::SnapInfo *item = call.items[i];
        const int state = item->GetStatus();
        if (state == KDSO::SNAP_STATUS_SNAPPED)
            continue;
        const bool prepared = state != KDSO::SNAP_STATUS_PREPARE_FAILED;
        // Done before the failed set is consulted, so a device that already has its reason still
        // ends in a failure state.
        if (prepared && state != KDSO::SNAP_STATUS_SNAP_FAILED)
            item->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
        if (call.failed.count(item))
            continue;
        if (!prepared) {
            // Preparation's own reason, when it gave one, stays.
            if (item->GetErrorCode() == 0)
                call.Fail(item, HOST_ERR_SNAPSHOT_FAILED,
                          "The device was not prepared for this snapshot, so it was not snapped.");
            continue;
        }
        call.Fail(item, HOST_ERR_SNAPSHOT_FAILED,
                  call.stopReason.empty() ? "The device was not snapped." : call.stopReason);
    }
}

montapConnectType ReadConnectType(SnapCallState &call, KDSO::SnapInfo *item,
                                  KDSO::SnapInfo *logTo) {
    std::string text;
    // An empty stored value counts as missing.
    if (!ReadMetadataInto(call.buffer, item, SM_MDT_CONNECT_TYPE, text) || text.empty()) {
        if (logTo)
            logTo->LogMessage(0, kSnapTag, "%s",
                              "Connect type metadata is missing, using the web transport "
                              "[MONTAP_CONNECT_HTTP].");
        return MONTAP_CONNECT_HTTP;
    }
    if (text == "MONTAP_CONNECT_RPC")
        return MONTAP_CONNECT_RPC;
    // Unknown text falls back to HTTP, matching how ConnectTypeText writes unknown types.
    return text == "MONTAP_CONNECT_HTTPS" ? MONTAP_CONNECT_HTTPS : MONTAP_CONNECT_HTTP;
}
