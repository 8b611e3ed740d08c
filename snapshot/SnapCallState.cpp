/*
 * Puts a failure on an item both as a message and as its error code, and picks the array transport
 * from the item's metadata.
 */
#include "snapshot/SnapCallState.h"

#include "host/HostVocabulary.h"
#include "snapshot/BufferedReads.h"

void ReportSnapFailure(KDSO::SnapInfo *item, int code, const std::string &text) {
    item->ReportMessage(2, text.c_str());
    item->SetErrorCode(code, text.c_str());
}

montapConnectType ReadConnectType(SnapCallState &call, KDSO::SnapInfo *item,
                                  KDSO::SnapInfo *logTo) {
    std::string text;
    if (!ReadMetadataInto(call.buffer, item, SM_MDT_CONNECT_TYPE, text) || text.empty()) {
        if (logTo)
            logTo->LogMessage(0, kSnapTag, "%s",
                              "Connect type metadata is missing, using the web transport "
                              "[MONTAP_CONNECT_HTTP].");
        return MONTAP_CONNECT_HTTP;
    }
    if (text == "MONTAP_CONNECT_RPC")
        return MONTAP_CONNECT_RPC;
    // Unknown text falls back to plain HTTP just as missing metadata does, but without a log line.
    // A null logTo keeps the missing case silent too.
    return text == "MONTAP_CONNECT_HTTPS" ? MONTAP_CONNECT_HTTPS : MONTAP_CONNECT_HTTP;
}
