// How the library reads the volume a caller names in a volume operation.
//
// 7-mode callers name a volume by its name; cluster-mode callers by a path that lies on the
// volume (a LUN path, an export or share path, a volume path). Accepted forms, tried in
// this order among the vservers the call sees:
//   "<volume>"                  the volume's name
//   "/vol/<volume>[/...]"       the volume of that name
//   "/<vserver>/<volume>[/...]" cluster mode: that vserver's volume of that name
//   "/<junction>[/...]"         cluster mode: the volume mounted at the longest junction path
//                               that the path is, or lies below
// Volume names compare exactly, vserver names without regard to case.
#pragma once
#include "OntapCall.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ontap_detail {

struct NamedVolume {
    sim::Vserver *vserver = nullptr;
    sim::Volume *volume = nullptr;
};

// The volume that text names; volume is null when none does.
NamedVolume FindNamedVolume(const OntapCall &call, const std::string &text);
// The same among the vservers of scope, of a cluster-mode array when clusterMode.
NamedVolume FindNamedVolumeIn(const std::vector<sim::Vserver *> &scope, bool clusterMode,
                              const std::string &text);

// Fails the call with 42 when text names no volume; otherwise the volume.
sim::Volume *RequireNamedVolume(OntapCall &call, const std::string &text);

// Starts the call, then RequireNamedVolume; null when either failed (last error set).
sim::Volume *StartOnNamedVolume(OntapCall &call, const std::string &text);

// Starts the call, then finds the volume with its vserver; the volume is null when either
// failed (last error set; 42 when text names no volume).
NamedVolume StartOnNamedVolumeOfVserver(OntapCall &call, const std::string &text);

// The snapshot reserve of a volume in bytes (its reserve percentage of its size).
std::uint64_t SnapshotReserveBytes(const sim::Volume &volume);

} // namespace ontap_detail
