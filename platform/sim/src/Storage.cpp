/*
 * Gives the version-dependent snapshot limit and captures a volume's current files and LUNs as a
 * snapshot.
 */
#include "sim/Storage.h"

namespace sim {

bool IsFrom9_4(int major, int minor) {
    return major > 9 || (major == 9 && minor >= 4);
}

int MaxSnapshotsPerVolume(int major, int minor) {
    return IsFrom9_4(major, minor) ? 1023 : 255;
}

// Owners and the SnapMirror label keep their default values; a caller that needs them sets them
// afterwards.
Snapshot TakeSnapshot(const Volume &volume, const std::string &name, std::int64_t createTime) {
    Snapshot snapshot;
    snapshot.name = name;
    snapshot.createTime = createTime;
    snapshot.files = volume.files;
    snapshot.luns = volume.luns;
    return snapshot;
}

} // namespace sim
