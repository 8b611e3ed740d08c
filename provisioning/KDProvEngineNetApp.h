// The provisioning entry points: the interface version, and batches of LUN requests to
// create, delete, map, unmap and resize, or whose initiator groups to resolve.
//
// Each batch call works through the requests in order on one array connection, aimed anew
// for every LUN at the array its request names. A LUN's start state is set when it is
// reached; the done state replaces it when it succeeds. The five LUN operations stop at the
// first failing LUN (the LUNs after it are not touched); resolution goes on past a LUN whose
// details or initiator groups cannot be read. Result 0 every LUN succeeded, 1 none did (also
// for a count of 0 or less), 2 some did. The third argument is not read.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

#define KDSO_EXPORT extern "C" __attribute__((visibility("default")))

// Writes the provisioning interface version 1.0.0 (a null pointer is skipped).
KDSO_EXPORT void kdso_sProvVersion(std::int16_t *major, std::int16_t *minor,
                                   std::int16_t *revision);

// States 1 / 0. The LUN is made in its volume, which the array makes on the aggregate when
// it is missing; the request receives the LUN path and the volume path.
KDSO_EXPORT int kdso_createLUNs(KDSO::LUNInfo **luns, std::int16_t count, void *reserved);
// States 21 / 20. A volume whose request flags are 32 (made by provisioning) is destroyed
// once its last LUN is gone, and the flags become 64.
KDSO_EXPORT int kdso_deleteLUNs(KDSO::LUNInfo **luns, std::int16_t count, void *reserved);
// States 11 / 9: mapped to each host of the request's map-info document.
KDSO_EXPORT int kdso_mapLUNs(KDSO::LUNInfo **luns, std::int16_t count, void *reserved);
// States 15 / 14: unmapped from each host of the map-info document.
KDSO_EXPORT int kdso_unmapLUNs(KDSO::LUNInfo **luns, std::int16_t count, void *reserved);
// States 3 / 2: the LUN gets the request's size.
KDSO_EXPORT int kdso_resizeLUNs(KDSO::LUNInfo **luns, std::int16_t count, void *reserved);
// States 6 / 5: hands the host the initiator groups the LUN is mapped to, with the address
// of iEndPointId.
KDSO_EXPORT int kdso_resolveLunsToUsers(KDSO::LUNInfo **luns, std::int16_t count, void *reserved);

#undef KDSO_EXPORT
