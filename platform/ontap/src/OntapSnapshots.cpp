// ManageONTAP: taking snapshots of volumes, and the snapshot list and reserve of a volume.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Ids.h"
#include "sim/SnapshotLimits.h"

#include <algorithm>

namespace {

// Inclusive: a name of 255 characters is accepted, one of 256 refused.
const std::string::size_type kLongestSnapshotName = 255;

// Whole seconds, the fraction dropped: 5999 ms gives 5. Two snapshots taken within one second are
// therefore given the same time.
std::int64_t NowSeconds(const sim::World &world) {
    return world.clock.nowMs / 1000;
}

// A LUN clone of the active LUN that still shares blocks with it (cluster mode), or null.
const sim::Lun *SplittingLunClone(const sim::World &world, const sim::Volume &volume) {
    // Compared in milliseconds with the world's clock: a split ending at 5000 still blocks at 4999
    // and no longer at 5000. No step is needed to end it; the clock passing is enough.
    const auto found =
        std::find_if(volume.luns.begin(), volume.luns.end(),
                     [&](const sim::Lun &lun) { return lun.cloneSplitEndMs > world.clock.nowMs; });
    // Points into the volume's own LUN list, so it is good only while that list is unchanged.
    return found == volume.luns.end() ? nullptr : &*found;
}

// Why the array refuses a snapshot of that name on the volume (MO_ERR_NONE: it does not).
MoErrCode_t Refusal(const sim::World &world, const sim::Array &array, const sim::Vserver &system,
                    sim::Volume &volume, const std::string &name) {
    // Returned as constructed when no check applies, so a fresh MoErrCode_t has to mean
    // MO_ERR_NONE.
    MoErrCode_t refusal;
    const std::string on = " on volume [" + volume.name + "]";
    const sim::Lun *splitting = SplittingLunClone(world, volume);
    // The first matching check wins, so the order decides which error is seen: an offline volume
    // with an invalid name reports offline. With a limit of 10, a volume holding 9 snapshots takes
    // one more and one holding 10 does not. A volume counts as full once used equals size. The
    // count test on "nosnap" must come before at(), which throws for a missing key.
    if (volume.state != sim::VolumeState::Online)
        refusal.set(MO_ERR_VOLUME_OFFLINE, "Volume [" + volume.name + "] is not online");
    else if (volume.type != sim::VolumeType::ReadWrite)
        refusal.set(MO_ERR_VOLUME_READ_ONLY, "Volume [" + volume.name + "] is read-only");
    else if (volume.cloneSplitting)
        refusal.set(MO_ERR_CLONE_SPLIT_IN_PROGRESS, "A clone split is in progress" + on);
    else if (splitting)
        refusal.set(MO_ERR_CLONE_SPLIT_IN_PROGRESS,
                    "LUN clone [" + splitting->path + "] of the active LUN [" +
                        splitting->cloneParent + "] still shares blocks with it" + on +
                        "; no snapshot can be taken until that ends");
    else if (name.empty() || name.size() > kLongestSnapshotName)
        refusal.set(MO_ERR_INVALID_ARGUMENT, "Invalid snapshot name [" + name + "]");
    else if (sim::FindSnapshot(volume, name))
        refusal.set(MO_ERR_INVALID_ARGUMENT, "Snapshot [" + name + "] already exists" + on);
    else if (static_cast<int>(volume.snapshots.size()) >=
             sim::MaxSnapshotsOnVolume(world, array, system, volume))
        refusal.set(MO_ERR_MAX_SNAPSHOTS, "Maximum number of snapshots reached" + on);
    else if (volume.usedBytes >= volume.sizeBytes)
        refusal.set(MO_ERR_OUT_OF_SPACE, "No space left" + on);
    else if (volume.options.count("nosnap") && volume.options.at("nosnap") == "on")
        refusal.set(MO_ERR_VOLUME_CLONE_NOT_SUPPORTED, "Snapshots are turned off" + on);
    return refusal;
}

// Takes the snapshot, or gives the reason it cannot be taken.
MoErrCode_t Take(ontap_detail::OntapCall &call, const std::string &volumeText,
                 const std::string &name) {
    // Shared by the single and the multi-volume call, which must have started the call already. It
    // hands the reason back and does not end the call with Fail or Succeed, so
    // CreateOntapMultiSnap can go on to the next volume.
    MoErrCode_t result;
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, volumeText);
    sim::Volume *volume = named.volume;
    if (!volume) {
        result.set(MO_ERR_NO_VOLUME, "Volume [" + volumeText + "] does not exist");
        return result;
    }
    result = Refusal(call.World(), call.Array(), *named.vserver, *volume, name);
    if (result.iErrorCode != MO_ERR_NONE)
        return result;
    // Completed as a local value and added last, so the volume never lists a snapshot without its
    // GUID.
    sim::Snapshot snapshot = sim::TakeSnapshot(*volume, name, NowSeconds(call.World()));
    snapshot.versionGuid = sim::NewUuid(call.World());
    // Growing the list may move its elements, so pointers to the volume's snapshots do not survive
    // this.
    volume->snapshots.push_back(snapshot);
    return result;
}

// The creation time is not passed on; GetSnapShotList uses it only to filter.
SnapShotInfo_t Describe(const sim::Snapshot &snapshot) {
    SnapShotInfo_t info;
    info.sName = snapshot.name;
    info.llSize = snapshot.sizeBytes;
    info.sVersionGUID = snapshot.versionGuid;
    info.sSnapmirrorLabel = snapshot.snapmirrorLabel;
    return info;
}

} // namespace

int ManageONTAP::CreateOntapSnap(const std::string &volume, const std::string &name) {
    ontap_detail::OntapCall call(*this, "CreateOntapSnap", {volume, name});
    if (!call.Start())
        return 0;
    const MoErrCode_t result = Take(call, volume, name);
    return result.iErrorCode == MO_ERR_NONE
               ? call.Succeed()
               : call.Fail(static_cast<int>(result.iErrorCode), result.sErrorMsg);
}

// Each volume is tried in turn, and a refusal neither stops the rest nor undoes what was taken. If
// the second of three is offline, the first and third have their snapshot, records gains none,
// offline, none, and the call fails as offline. An empty volume list succeeds.
int ManageONTAP::CreateOntapMultiSnap(const std::vector<std::string> &volumes,
                                      const std::string &name, std::vector<MoErrCode_t> &records,
                                      bool /*consistent*/) {
    // The name goes last, after the volumes, in what the call is given as its arguments.
    std::vector<std::string> targets = volumes;
    targets.push_back(name);
    ontap_detail::OntapCall call(*this, "CreateOntapMultiSnap", targets);
    if (!call.Start())
        return 0;
    MoErrCode_t firstRefusal;
    for (const std::string &volume : volumes) {
        // Appended in the order of volumes, behind whatever the caller's list already holds.
        records.push_back(Take(call, volume, name));
        // Only the first refusal is kept as the call's error; later ones are found in records
        // alone.
        if (firstRefusal.iErrorCode == MO_ERR_NONE)
            firstRefusal = records.back();
    }
    if (firstRefusal.iErrorCode == MO_ERR_NONE)
        return call.Succeed();
    return call.Fail(static_cast<int>(firstRefusal.iErrorCode), firstRefusal.sErrorMsg);
}

int ManageONTAP::GetSnapShotList(std::vector<SnapShotInfo_t> &snapshots, const std::string &volume,
                                 std::int64_t createdAfter, const std::string &prefix) {
    ontap_detail::OntapCall call(*this, "GetSnapShotList", {volume});
    const sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    std::vector<SnapShotInfo_t> listed;
    // A createdAfter of 0 means no limit; otherwise the time must be strictly later, so 500 leaves
    // out a snapshot of 500 and keeps one of 501. The prefix "daily" keeps "daily.0" but not
    // "dai", and an empty prefix keeps every name.
    for (const sim::Snapshot &snapshot : found->snapshots)
        if ((createdAfter == 0 || snapshot.createTime > createdAfter) &&
            snapshot.name.compare(0, prefix.size(), prefix) == 0)
            listed.push_back(Describe(snapshot));
    snapshots = listed;
    return call.Succeed();
}

int ManageONTAP::GetSnapshotReservedSpaceList(const std::string &volume,
                                              std::vector<SnapShotReserveSpaceInfo_t> &reserves) {
    ontap_detail::OntapCall call(*this, "GetSnapshotReservedSpaceList", {volume});
    const sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    SnapShotReserveSpaceInfo_t reserve;
    reserve.sAttr1 = found->name;
    reserve.llReserveSize = ontap_detail::SnapshotReserveBytes(*found);
    // Replaces the caller's list with this single entry.
    reserves = {reserve};
    return call.Succeed();
}
