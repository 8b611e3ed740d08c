// ManageONTAP: a volume's snapshot settings (schedule, autodelete, clone dependency), its
// style (FlexGroup or FlexVol) and whether LUN clones keep its snapshots busy.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include <algorithm>

namespace {

// One owner of kind LunClone is enough; other kinds do not count, and a snapshot without owners
// gives false.
bool BacksLunClone(const sim::Snapshot &snapshot) {
    return std::any_of(snapshot.owners.begin(), snapshot.owners.end(),
                       [](const sim::SnapshotOwner &owner) {
                           return owner.kind == sim::SnapshotOwnerKind::LunClone;
                       });
}

} // namespace

int ManageONTAP::TurnOffSnapSchedule(const std::string &volume) {
    ontap_detail::OntapCall call(*this, "TurnOffSnapSchedule", {volume});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    // Turning off a schedule that is already off succeeds as well.
    found->snapshotScheduleOn = false;
    return call.Succeed();
}

// Stores the value as given under the option's name, without checking either against a list of
// known options. Setting the same option again replaces its earlier value.
int ManageONTAP::SetSnapShotAutoDeleteOption(const std::string &volume, const std::string &option,
                                             const std::string &value) {
    ontap_detail::OntapCall call(*this, "SetSnapShotAutoDeleteOption", {volume, option});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    if (option.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "No autodelete option named");
    found->autodelete[option] = value;
    return call.Succeed();
}

// Returns the answer itself, not a status: 0 means either "not a FlexGroup" or a failed call, and
// only the outcome recorded through call tells them apart.
int ManageONTAP::IsFlexGroupVolume(const std::string &volume) {
    ontap_detail::OntapCall call(*this, "IsFlexGroupVolume", {volume});
    if (!call.Start())
        return 0;
    // Sits between starting the call and looking up the volume, so a 7-mode filer gets the "not
    // supported" error even when the volume name is unknown.
    if (call.Array().mode != sim::Mode::Cluster)
        return call.Fail(MO_ERR_NOT_SUPPORTED, "A 7-mode file server [" + call.Array().name +
                                                   "] has no FlexGroup volumes");
    const sim::Volume *found = ontap_detail::RequireNamedVolume(call, volume);
    if (!found)
        return 0;
    call.Succeed();
    return found->flexGroup ? 1 : 0;
}

// The answer goes to dependencyOn and the return value is the status. On failure dependencyOn is
// left untouched, so callers must check the status first.
int ManageONTAP::IsSnapCloneDependencyOn(const std::string &volume, bool &dependencyOn) {
    ontap_detail::OntapCall call(*this, "IsSnapCloneDependencyOn", {volume});
    const sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    dependencyOn = found->snapshotCloneDependency;
    return call.Succeed();
}

int ManageONTAP::AreSnapsBusyForLUNs(const std::string &volume, bool &busy) {
    ontap_detail::OntapCall call(*this, "AreSnapsBusyForLUNs", {volume});
    const sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    // A volume without snapshots yields false. As above, busy is written only when the volume was
    // found.
    busy = std::any_of(found->snapshots.begin(), found->snapshots.end(), BacksLunClone);
    return call.Succeed();
}
