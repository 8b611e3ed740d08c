// The volume phase of kdso_prepareDevices: once every device has passed the device phase,
// the job is looked at as the arrays see it (file servers and their volumes). It sets the
// volume options the array configuration asks for, marks FlexGroup volumes on their
// devices, warns of snapshot-count and reserve thresholds, gives the devices of a file server
// that holds several of them one snapshot name and those of a shared volume one group id,
// and records on every device whether its volume holds busy LUN snapshots.
#pragma once
#include "host/KDSOHost.h"
#include "snapshot/backup/PrepareDeviceState.h"

#include <cstdint>

// Runs the phase over the call's items; call.preparedCount is counted afresh and holds the
// count reached, also when the phase ends the call early. Item states are not changed.
void RunVolumePhase(PrepareCallState &call, KDSO::SnapInfo **items, std::int16_t count);
