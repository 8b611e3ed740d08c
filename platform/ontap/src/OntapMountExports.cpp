// ManageONTAP: NFS exports a mount makes and the unmount removes: cluster-mode export
// policies assigned to a clone (and its qtree), 7-mode export entries, and the export entries
// of native paths (both modes).
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

bool OnCluster(const ontap_detail::OntapCall &call) {
    return call.Array().mode == sim::Mode::Cluster;
}

// Copies the fields of one rule. An empty protocol set and an empty anon get defaults here, so a
// stored rule has both filled; the other fields are taken over even when empty.
sim::ExportRule RuleOf(const NFSExportRuleInfo_t &info) {
    sim::ExportRule rule;
    rule.index = info.iRuleIndex;
    rule.clientMatch = info.sClientMatch;
    rule.roRule = info.setRoRules;
    rule.rwRule = info.setRwRules;
    rule.superUser = info.setSuperUser;
    rule.protocols = info.setProtocols.empty() ? std::set<std::string>{"nfs"} : info.setProtocols;
    rule.anon = info.sAnon.empty() ? "65534" : info.sAnon;
    rule.noSuid = info.bNoSuid;
    return rule;
}

// Replaces everything but the entry's paths, which lets CreateNfsExport and ModifyNfsExport share
// it: nothing of the former hosts or security survives. An empty security set becomes "sys", while
// an empty anon is stored empty.
void FillEntry(sim::Export7 &entry, const NFSSecurityRuleInfo_t &rule) {
    entry.roHosts = rule.setRoHosts;
    entry.rwHosts = rule.setRwHosts;
    entry.rootHosts = rule.setRootHosts;
    entry.security = rule.setSecurity.empty() ? std::set<std::string>{"sys"} : rule.setSecurity;
    entry.anon = rule.sAnon;
    entry.noSuid = rule.bNoSuid;
}

// The qtree component of "/<volume>/<qtree>[/...]" ("" when none).
std::string QtreeOfExportPath(const std::string &path) {
    // The search starts at 1 to pass over the leading slash. For "/vol1/q1/dir" first is 5 and
    // second is 8, so two characters from position 6 give "q1". Without a second slash the rest of
    // the path is taken, and "/vol1" alone has no qtree.
    const std::size_t first = path.find('/', 1);
    if (first == std::string::npos)
        return std::string();
    const std::size_t second = path.find('/', first + 1);
    return path.substr(first + 1, second == std::string::npos ? second : second - first - 1);
}

// The pointer refers into unit.exports and must not be used after entries are added or removed.
sim::Export7 *FindEntry(sim::Vserver &unit, const std::string &path) {
    for (sim::Export7 &entry : unit.exports)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

// Qtrees carry a policy of their own, so a policy that no volume uses can still be held by a
// qtree.
bool PolicyInUse(const sim::Vserver &vserver, const std::string &policy) {
    for (const sim::Volume &volume : vserver.volumes) {
        if (volume.exportPolicy == policy)
            return true;
        for (const sim::Qtree &qtree : volume.qtrees)
            if (qtree.exportPolicy == policy)
                return true;
    }
    return false;
}

} // namespace

int ManageONTAP::CreateNfsExportCMode(const std::string &exportPath, const std::string &volume,
                                      const std::string &policy, bool qtree,
                                      const std::vector<NFSExportRuleInfo_t> &rules) {
    ontap_detail::OntapCall call(*this, "CreateNfsExportCMode", {exportPath, volume, policy});
    const ontap_detail::NamedVolume named = ontap_detail::StartOnNamedVolumeOfVserver(call, volume);
    if (!named.volume)
        return 0;
    if (!OnCluster(call))
        return call.Fail(MO_ERR_NOT_SUPPORTED, "Export policies are not available on 7-mode");
    if (policy.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "An export policy needs a name");
    // The qtree is looked up before the policy is stored or assigned, so a call refused for a
    // missing qtree changes nothing.
    sim::Qtree *target = nullptr;
    if (qtree) {
        const std::string name = QtreeOfExportPath(exportPath);
        for (sim::Qtree &each : named.volume->qtrees)
            if (each.name == name)
                target = &each;
        if (!target)
            return call.Fail(MO_ERR_NOT_FOUND, "Qtree [" + name + "] does not exist on volume [" +
                                                   named.volume->name + "]");
    }
    sim::ExportPolicy made;
    made.name = policy;
    for (const NFSExportRuleInfo_t &rule : rules)
        made.rules.push_back(RuleOf(rule));
    std::vector<sim::ExportPolicy> &policies = named.vserver->exportPolicies;
    const auto existing =
        std::find_if(policies.begin(), policies.end(),
                     [&](const sim::ExportPolicy &p) { return p.name == policy; });
    // A policy of that name has its rules replaced as a whole, not merged. Policies are found by
    // name within the vserver, so other volumes and qtrees assigned to it come under the new rules
    // too.
    if (existing == policies.end())
        policies.push_back(made);
    else
        existing->rules = made.rules;
    // The volume gets the policy even when the export is for a qtree; the qtree is then assigned
    // in addition. DeleteNfsExportCMODE refuses the policy as long as either of them still names
    // it.
    named.volume->exportPolicy = policy;
    if (target)
        target->exportPolicy = policy;
    return call.Succeed();
}

int ManageONTAP::CreateNfsExport(const std::string &exportPath,
                                 const std::vector<NFSSecurityRuleInfo_t> &rules) {
    ontap_detail::OntapCall call(*this, "CreateNfsExport", {exportPath});
    if (!call.Start())
        return 0;
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, exportPath);
    const bool cluster = OnCluster(call);
    // A 7-mode path must begin with "/vol/" as well as lie on a volume; on a cluster the volume
    // alone decides. compare() stops at the end of a shorter path, so such a path simply fails to
    // match.
    if (!named.volume || (!cluster && exportPath.compare(0, 5, "/vol/") != 0))
        return call.Fail(MO_ERR_NO_VOLUME, "Path [" + exportPath + "] lies on no volume");
    // Tested before an entry is added, so a refused call leaves no entry without hosts behind, and
    // rules.front() below has an element to return.
    if (rules.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "An export needs a rule");
    // An existing entry for the path is filled anew instead of getting a twin, so exporting the
    // same path again updates it.
    sim::Export7 *entry = FindEntry(*named.vserver, exportPath);
    if (!entry) {
        named.vserver->exports.push_back(sim::Export7());
        // The pointer is taken after push_back, which may move the entries and would make an
        // earlier one invalid.
        entry = &named.vserver->exports.back();
        entry->path = exportPath;
        // A cluster entry is kept with its volume, and goes when the volume is destroyed.
        if (cluster)
            entry->actualPath = "/vol/" + named.volume->name;
    }
    // An entry holds one set of hosts and security, and it is taken from the first rule; further
    // rules in the list have no effect.
    FillEntry(*entry, rules.front());
    return call.Succeed();
}

int ManageONTAP::ModifyNfsExport(const std::string &exportPath,
                                 const std::vector<NFSSecurityRuleInfo_t> &rules) {
    ontap_detail::OntapCall call(*this, "ModifyNfsExport", {exportPath});
    if (!call.Start())
        return 0;
    if (OnCluster(call))
        return call.Fail(MO_ERR_NOT_SUPPORTED, "7-mode export entries are not available here");
    // A call that has no vserver is answered like a missing entry. Unlike CreateNfsExport, this
    // never adds one.
    sim::Export7 *entry = call.Vserver() ? FindEntry(*call.Vserver(), exportPath) : nullptr;
    if (!entry)
        return call.Fail(MO_ERR_NOT_FOUND, "No NFS export of path [" + exportPath + "]");
    if (rules.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "An export needs a rule");
    FillEntry(*entry, rules.front());
    return call.Succeed();
}

int ManageONTAP::DeleteNfsExport(const std::string &exportPath) {
    ontap_detail::OntapCall call(*this, "DeleteNfsExport", {exportPath});
    if (!call.Start())
        return 0;
    if (OnCluster(call))
        return call.Fail(MO_ERR_NOT_SUPPORTED, "7-mode export entries are not available here");
    sim::Vserver *unit = call.Vserver();
    // The entry is looked up first because the removal below would quietly do nothing for an
    // unknown path and the call would then succeed.
    if (!unit || !FindEntry(*unit, exportPath))
        return call.Fail(MO_ERR_NOT_FOUND, "No NFS export of path [" + exportPath + "]");
    unit->exports.erase(std::remove_if(unit->exports.begin(), unit->exports.end(),
                                       [&](const sim::Export7 &e) { return e.path == exportPath; }),
                        unit->exports.end());
    return call.Succeed();
}

// This form works in both modes. The volume is found from nativePath, while second is just handed
// to the call and plays no part in choosing the entry.
int ManageONTAP::DeleteNfsExport(const std::string &nativePath, const std::string &second) {
    ontap_detail::OntapCall call(*this, "DeleteNfsExport", {nativePath, second});
    if (!call.Start())
        return 0;
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, nativePath);
    if (!named.volume)
        return call.Fail(MO_ERR_NO_VOLUME, "Path [" + nativePath + "] lies on no volume");
    std::string path = nativePath;
    // On a cluster the entry may be stored under the volume's name instead of the native path: for
    // a path on volume v1 without an entry of its own, "/v1" is tried next. On 7-mode there is no
    // second try.
    if (!FindEntry(*named.vserver, path) && OnCluster(call))
        path = "/" + named.volume->name;
    // Repeats the search because path may have changed above. The message still names the path the
    // caller gave.
    if (!FindEntry(*named.vserver, path))
        return call.Fail(MO_ERR_NOT_FOUND, "No NFS export of path [" + nativePath + "]");
    std::vector<sim::Export7> &entries = named.vserver->exports;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const sim::Export7 &e) { return e.path == path; }),
                  entries.end());
    return call.Succeed();
}

int ManageONTAP::DeleteNfsExportCMODE(const std::string &policy) {
    ontap_detail::OntapCall call(*this, "DeleteNfsExportCMODE", {policy});
    if (!call.Start())
        return 0;
    if (!OnCluster(call))
        return call.Fail(MO_ERR_NOT_SUPPORTED, "Export policies are not available on 7-mode");
    if (policy == "default")
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "The default export policy cannot be deleted");
    // The first vserver that has the policy settles the call. If the policy is in use there, the
    // call fails without trying a policy of the same name on a later vserver.
    for (sim::Vserver *vserver : call.Scope()) {
        std::vector<sim::ExportPolicy> &policies = vserver->exportPolicies;
        const auto found =
            std::find_if(policies.begin(), policies.end(),
                         [&](const sim::ExportPolicy &p) { return p.name == policy; });
        if (found == policies.end())
            continue;
        // Without this test a volume or qtree could be left naming a policy that is gone. An
        // unmount therefore has to destroy or reassign the clone before it deletes the policy.
        if (PolicyInUse(*vserver, policy))
            return call.Fail(MO_ERR_INVALID_ARGUMENT, "Export policy [" + policy + "] is in use");
        policies.erase(found);
        return call.Succeed();
    }
    return call.Fail(MO_ERR_NOT_FOUND, "Export policy [" + policy + "] does not exist");
}
