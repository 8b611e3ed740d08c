// The names of the snapshots a backup job creates: the host's snapshot UUID of a device and
// the time the preparation call started.
#pragma once
#include <cstdint>
#include <string>

// Builds the snapshot name for count devices that are to share it.
//   isLREP       a replication destination keeps the name it already carries in name;
//                false (with a log line) when that name is empty.
//   count < 2    base + "_" + the start time in decimal.
//   count >= 2   base cut before its second-to-last '_', + "_" + the start time: with no
//                '_', or a single '_' that is not its first character, the whole base stays;
//                with a single '_' at its start nothing of it stays.
bool GetSnapName(const std::string &base, std::uint32_t startTime, std::int16_t count,
                 std::string &name, bool isLREP);
