#include "sim/SnapshotLimits.h"

#include "sim/Find.h"

#include <algorithm>

namespace sim {

namespace {

constexpr int kInMirrorTo9_3 = 254;
constexpr int kInVaultTo9_3 = 251;
constexpr int kOnMirrorDestinationFrom9_4 = 1019;

bool IsVault(const Relationship &relationship) {
    return relationship.type == 1 || relationship.type == 5;
}

// The fewest snapshots one relationship lets the volume hold (0 when it keeps no slot).
int LimitOfRelationship(const Relationship &relationship, bool from9_4, bool isSource,
                        bool isDestination) {
    if (relationship.loadSharing || (!isSource && !isDestination))
        return 0;
    if (!from9_4)
        return IsVault(relationship) ? kInVaultTo9_3 : kInMirrorTo9_3;
    return isDestination && !IsVault(relationship) ? kOnMirrorDestinationFrom9_4 : 0;
}

} // namespace

int MaxSnapshotsOnVolume(const World &world, const Array &array, const Vserver &system,
                         const Volume &volume) {
    const int major = array.version.major;
    const int minor = array.version.minor;
    int limit = MaxSnapshotsPerVolume(major, minor);
    const bool from9_4 = IsFrom9_4(major, minor);
    for (const Relationship &relationship : world.relationships) {
        const int kept =
            LimitOfRelationship(relationship, from9_4, IsEndOf(relationship.source, system, volume),
                                IsEndOf(relationship.destination, system, volume));
        if (kept > 0)
            limit = std::min(limit, kept);
    }
    return limit;
}

} // namespace sim
