// Small pieces both replication entry points use on their items.
#pragma once
#include "host/KDSOHost.h"

#include <string>

// The item's snap device, read once into a 1024-byte buffer that is always terminated.
std::string SnapDeviceForLog(KDSO::SnapInfo *item);

// Logs "Snapshot for device [...] already copied ..." on the item under tag.
void LogAlreadyCopied(KDSO::SnapInfo *item, const char *tag);

// Logs text on the item (level 2) under tag and sets it as the item's error with code.
void FailItem(KDSO::SnapInfo *item, const char *tag, int code, const std::string &text);

// The status line of a batch: "Status : [FAIL]", "[PARTIAL SUCCESS]" or "[SUCCESS]".
const char *StatusLine(int succeeded, int count);
