/*
 * Reads the device name of a snapshot item for log lines, records failures on items and words the
 * result of a batch.
 */
#include "replication/ReplicationItems.h"

#include <cstring>

std::string SnapDeviceForLog(KDSO::SnapInfo *item) {
    char device[1024];
    std::memset(device, 0, sizeof(device));
    std::int16_t size = sizeof(device);
    item->GetSnapDevice(device, &size);
    // Ends the text even if the call filled all 1024 bytes.
    device[sizeof(device) - 1] = '\0';
    return device;
}

void LogAlreadyCopied(KDSO::SnapInfo *item, const char *tag) {
    item->LogMessage(0, tag,
                     "Snapshot for device [%s] already copied to secondary. No need to process in "
                     "this run.",
                     SnapDeviceForLog(item).c_str());
}

void FailItem(KDSO::SnapInfo *item, const char *tag, int code, const std::string &text) {
    // Passing the text through "%s" keeps percent signs in it from being read as formats.
    item->LogMessage(2, tag, "%s", text.c_str());
    item->SetErrorCode(code, text.c_str());
}

// For three items, 0 gives FAIL, 2 PARTIAL SUCCESS and 3 SUCCESS.
const char *StatusLine(int succeeded, int count) {
    if (succeeded <= 0)
        return "Status : [FAIL]";
    return succeeded < count ? "Status : [PARTIAL SUCCESS]" : "Status : [SUCCESS]";
}
