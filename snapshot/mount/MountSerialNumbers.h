// New serial numbers of LUN clones.
#pragma once
#include "kd/KdTypes.h"

#include <string>

// A new 12-character serial number for a clone of snapshot name: the name with '_' turned
// into '-', eight decimal digits drawn from a per-process generator seeded from a
// high-entropy source, and the last four digits of the clock's seconds; the last 12
// characters are kept (so the drawn digits and the time). Pauses one second so that the next
// serial gets another time. False (serial untouched, no pause, "Empty snap name!" logged)
// for an empty name.
bool FormatSerialNumber(std::string &serial, const std::string &name, KDUint64 jobId);
