/*
 * Works out how many snapshots a volume may hold, from the array's version and the volume's place
 * in relationships.
 */
#include "sim/SnapshotLimits.h"

#include "sim/Find.h"

#include <algorithm>

namespace sim {

namespace {

constexpr int kOnMirrorSource = 254;
constexpr int kOnVaultSource = 251;
constexpr int kOnMirrorDestinationFrom9_4 = 1019;

bool IsVault(const Relationship &relationship) {
    return relationship.type == 1 || relationship.type == 5;
}

} // namespace

// Starts at the version's limit and only ever lowers it, so the order of relationships does not
// matter. A 9.4 volume that is the source of a mirror and of a vault goes from 1023 to 254 and
// 251, and ends at 251. A mirror destination drops to 1019 from 9.4 on; before that it keeps 255.
int MaxSnapshotsOnVolume(const World &world, const Array &array, const Vserver &system,
                         const Volume &volume) {
    const int major = array.version.major;
    const int minor = array.version.minor;
    int limit = MaxSnapshotsPerVolume(major, minor);
    const bool from9_4 = IsFrom9_4(major, minor);
    for (const Relationship &relationship : world.relationships) {
        if (relationship.loadSharing)
            continue;
        if (IsEndOf(relationship.source, system, volume))
            limit = std::min(limit, IsVault(relationship) ? kOnVaultSource : kOnMirrorSource);
        else if (IsEndOf(relationship.destination, system, volume) && !IsVault(relationship) &&
                 from9_4)
            limit = std::min(limit, kOnMirrorDestinationFrom9_4);
    }
    return limit;
}

} // namespace sim
