// A 7-mode SnapVault secondary volume made writable before it is mounted: its SnapVault
// relationships are removed and the volume is restored in place from the snapshot. This
// changes the secondary for good, also when the mount later fails.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>

struct MountCall;

// True: the volume is writable (or had no relationships). False: failed; a failed array call
// gives the item error 60525 as the call's reason (SetReason), empty inputs give it none.
bool MakeSnapVaultSecVolumeWritable(MountCall &call, KDSO::SnapInfo *item,
                                    const _NAArrayNameAndCreds &arrayCreds,
                                    const std::string &volumeName, const std::string &snapName,
                                    const std::string &unused, const std::int64_t &createTime,
                                    const bool &snapVault);
