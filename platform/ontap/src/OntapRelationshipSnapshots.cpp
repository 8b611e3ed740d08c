// ManageONTAP: the volume behind a path, snapshots by name and version GUID, and their
// snapmirror labels.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

namespace {

// The volume a path names as the volume operations read it, or by "/<system>/<volume>" on
// any system the call sees (7-mode filers included).
sim::Volume *RelationshipVolume(ontap_detail::OntapCall &call, const std::string &path) {
    // The ordinary reading wins; the "/<system>/<volume>" form is tried only when it finds
    // nothing.
    if (sim::Volume *volume = ontap_detail::FindNamedVolume(call, path).volume)
        return volume;
    // The search starts at 1 to skip the leading slash, and a path of one character or none has no
    // second slash to find.
    const std::string::size_type slash = path.size() > 1 ? path.find('/', 1) : std::string::npos;
    if (path.empty() || path[0] != '/' || slash == std::string::npos)
        return nullptr;
    const std::string system = path.substr(1, slash - 1);
    // For "/filer1/vol1/lun0" the second slash is at 7 and the third at 12, so the name is the 4
    // characters "vol1". Without a third slash the count becomes huge and substr stops at the end
    // of the path.
    const std::string name = path.substr(slash + 1, path.find('/', slash + 1) - slash - 1);
    // The first system with that name settles the result, even when it has no such volume and null
    // is returned.
    for (sim::Vserver *vserver : call.Scope())
        if (sim::SameName(vserver->name, system))
            return sim::FindVolume(*vserver, name);
    return nullptr;
}

} // namespace

int ManageONTAP::GetSnapShotListCMODE(std::vector<SnapShotInfo_t> &snapshots,
                                      const std::string &volume, std::int64_t createdAfter,
                                      const std::string &name, const std::string &versionGuid) {
    ontap_detail::OntapCall call(*this, "GetSnapShotListCMODE", {volume, name});
    if (!call.Start())
        return 0;
    sim::Volume *found = RelationshipVolume(call, volume);
    if (!found)
        return call.Fail(MO_ERR_NO_VOLUME, "Volume [" + volume + "] does not exist");
    for (const sim::Snapshot &snapshot : found->snapshots) {
        // The bound is exclusive: with createdAfter 1000, a snapshot of time 1000 is skipped and
        // one of 1001 kept. Zero or a negative value turns the filter off.
        if (snapshot.createTime <= createdAfter && createdAfter > 0)
            continue;
        // An empty name or GUID matches everything; when both are given, a snapshot has to match
        // both.
        if ((!name.empty() && snapshot.name != name) ||
            (!versionGuid.empty() && snapshot.versionGuid != versionGuid))
            continue;
        SnapShotInfo_t info;
        info.sName = snapshot.name;
        info.llSize = snapshot.sizeBytes;
        info.sVersionGUID = snapshot.versionGuid;
        info.sSnapmirrorLabel = snapshot.snapmirrorLabel;
        snapshots.push_back(info);
    }
    return call.Succeed();
}

int ManageONTAP::ModifySnapshot(const std::string &name, const SnapShotInfo_t &record) {
    ontap_detail::OntapCall call(*this, "ModifySnapshot", {name});
    if (!call.Start())
        return 0;
    bool labelled = false;
    // No volume is given, so each volume in scope that has a snapshot of this name gets the label,
    // not just the first.
    for (sim::Vserver *vserver : call.Scope())
        for (sim::Volume &volume : vserver->volumes)
            if (sim::Snapshot *snapshot = sim::FindSnapshot(volume, name)) {
                // The label is the only field taken from the record; an empty one clears the
                // existing label.
                snapshot->snapmirrorLabel = record.sSnapmirrorLabel;
                labelled = true;
            }
    return labelled ? call.Succeed()
                    : call.Fail(MO_ERR_NOT_FOUND, "No snapshot [" + name + "] to modify");
}
