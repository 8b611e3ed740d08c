// ManageONTAP: what only the unmount needs of volumes and exports: export policies put back on
// a volume and its qtrees, the volume clone's parent, and the native export form of the
// export removal.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

bool OnCluster(const ontap_detail::OntapCall &call) {
    return call.Array().mode == sim::Mode::Cluster;
}

// "default" is accepted even when the vserver has no entry of that name; other names must match an
// entry exactly.
bool PolicyExists(const sim::Vserver &vserver, const std::string &policy) {
    return policy == "default" ||
           std::any_of(vserver.exportPolicies.begin(), vserver.exportPolicies.end(),
                       [&](const sim::ExportPolicy &p) { return p.name == policy; });
}

// Starts a cluster-mode call on the volume text names; null when it failed (error set).
ontap_detail::NamedVolume StartOnClusterVolume(ontap_detail::OntapCall &call,
                                               const std::string &volume) {
    if (!call.Start())
        return ontap_detail::NamedVolume();
    // The mode is tested before the look-up, so a 7-mode array reports "not supported" even for a
    // volume that does not exist.
    if (!OnCluster(call)) {
        call.Fail(MO_ERR_NOT_SUPPORTED, "Export policies are not available on 7-mode");
        return ontap_detail::NamedVolume();
    }
    // When nothing is found the error is recorded on the call and the null volume is handed back.
    // Callers test that pointer and return 0 without failing the call a second time.
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, volume);
    if (!named.volume)
        call.Fail(MO_ERR_NO_VOLUME, "Volume [" + volume + "] does not exist");
    return named;
}

} // namespace

// Replaces the export policy of one volume. The two reserved arguments must be empty, and the
// policy is written only after all checks have passed, so a failed call changes nothing.
int ManageONTAP::ModifyVolumeCMODE(const std::string &volume, const std::string &reserved1,
                                   const std::string &reserved2, const std::string &exportPolicy) {
    ontap_detail::OntapCall call(*this, "ModifyVolumeCMODE", {volume, exportPolicy});
    const ontap_detail::NamedVolume named = StartOnClusterVolume(call, volume);
    if (!named.volume)
        return 0;
    if (!reserved1.empty() || !reserved2.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Only the export policy can be modified");
    // The policy is looked up on the vserver that owns the volume; one of the same name on another
    // vserver does not count.
    if (!PolicyExists(*named.vserver, exportPolicy))
        return call.Fail(MO_ERR_NOT_FOUND, "Export policy [" + exportPolicy + "] does not exist");
    named.volume->exportPolicy = exportPolicy;
    return call.Succeed();
}

// Works as ModifyVolumeCMODE does, but on one qtree of the volume. The volume's own policy and its
// other qtrees keep theirs.
int ManageONTAP::ModifyQtree(const std::string &volume, const std::string &qtree,
                             const std::string &reserved1, const std::string &reserved2,
                             const std::string &exportPolicy, const std::string &reserved3) {
    ontap_detail::OntapCall call(*this, "ModifyQtree", {volume, qtree, exportPolicy});
    const ontap_detail::NamedVolume named = StartOnClusterVolume(call, volume);
    if (!named.volume)
        return 0;
    if (!reserved1.empty() || !reserved2.empty() || !reserved3.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Only the export policy can be modified");
    std::vector<sim::Qtree> &qtrees = named.volume->qtrees;
    // Qtree names are compared exactly. The iterator points into the volume's own list, so the
    // assignment below changes the stored qtree and not a copy.
    const auto found = std::find_if(qtrees.begin(), qtrees.end(),
                                    [&](const sim::Qtree &q) { return q.name == qtree; });
    if (found == qtrees.end())
        return call.Fail(MO_ERR_NOT_FOUND, "Qtree [" + qtree + "] does not exist");
    // The qtree is checked before the policy, so when both are missing the error names the qtree.
    if (!PolicyExists(*named.vserver, exportPolicy))
        return call.Fail(MO_ERR_NOT_FOUND, "Export policy [" + exportPolicy + "] does not exist");
    found->exportPolicy = exportPolicy;
    return call.Succeed();
}

int ManageONTAP::GetVolumeExportPolicy(const std::string &volume, std::string &policy) {
    ontap_detail::OntapCall call(*this, "GetVolumeExportPolicy", {volume});
    const ontap_detail::NamedVolume named = StartOnClusterVolume(call, volume);
    if (!named.volume)
        return 0;
    // Reached only with a volume in hand; on failure the caller's string keeps its old content.
    policy = named.volume->exportPolicy;
    return call.Succeed();
}

// Uses StartOnNamedVolume and not the cluster-only helper above, so it answers in both modes. It
// succeeds for every volume found, clone or not, and hands back the two parent fields as stored;
// CloneVolume fills them when it creates a clone.
int ManageONTAP::GetVolumeCloneParent(const std::string &volume, std::string &parentVolume,
                                      std::string &parentSnapshot) {
    ontap_detail::OntapCall call(*this, "GetVolumeCloneParent", {volume});
    const sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    parentVolume = found->cloneParentVolume;
    parentSnapshot = found->cloneParentSnapshot;
    return call.Succeed();
}
