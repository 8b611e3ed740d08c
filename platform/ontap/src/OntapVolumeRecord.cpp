/*
 * Converts a stored volume and its vserver into the flat record that the volume listings return.
 * DescribeVolume copies the names and sizes and derives the rest, with StateOf supplying the
 * numeric state. It only reads its arguments, so the record is a snapshot that does not follow
 * later changes.
 */
#include "OntapVolumeRecord.h"

namespace ontap_detail {

namespace {

// The state is tested before the type, so an offline data-protection volume gives 2 and not 7.
std::int32_t StateOf(const sim::Volume &volume) {
    if (volume.state == sim::VolumeState::Offline)
        return 2;
    if (volume.state == sim::VolumeState::Restricted)
        return 3;
    return volume.type == sim::VolumeType::DataProtection ? 7 : 1;
}

} // namespace

VolumeInfo_t DescribeVolume(const sim::Volume &volume, const sim::Vserver &vserver) {
    VolumeInfo_t info;
    info.sName = volume.name;
    info.sAggregate = volume.aggregate;
    info.llTotalSize = volume.sizeBytes;
    info.llUsedSize = volume.usedBytes;
    // Used bytes may exceed the size; the result is then 0 instead of a wrapped difference.
    info.llAvailableSize =
        volume.sizeBytes > volume.usedBytes ? volume.sizeBytes - volume.usedBytes : 0;
    // A volume of size zero would divide by zero. The result is cut to whole percent and not
    // capped: 199 of 200 gives 99, 250 of 200 gives 125.
    info.iUsedPercent =
        volume.sizeBytes ? static_cast<std::int32_t>(volume.usedBytes * 100 / volume.sizeBytes) : 0;
    info.iState = StateOf(volume);
    info.sUUID = volume.uuid;
    info.sJunctionPath = volume.junctionPath;
    info.sVserverName = vserver.name;
    info.sTypeAttributes =
        volume.type == sim::VolumeType::DataProtection ? "read-only" : "read-write";
    info.iSnapshotCount = static_cast<std::int32_t>(volume.snapshots.size());
    info.llSnapReserveSize =
        volume.sizeBytes / 100 * static_cast<std::uint64_t>(volume.snapshotReservePercent);
    // Adds up all snapshots without capping at the reserve, so the sum can exceed
    // llSnapReserveSize.
    for (const sim::Snapshot &snapshot : volume.snapshots)
        info.llSnapReserveUsed += snapshot.sizeBytes;
    return info;
}

} // namespace ontap_detail
