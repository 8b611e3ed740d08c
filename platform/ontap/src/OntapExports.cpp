// ManageONTAP: the rules of NFS exports and the storage path behind an export path.
//
// 7-mode exports are the filer's export entries, found by their exported path exactly; each
// entry is one rule. Cluster-mode export paths lie in the vserver's namespace (or are given
// in one of the other forms of OntapVolumeNames.h); their rules are those of the export
// policy of the qtree the path names (when the qtree has a policy of its own) or else of the
// volume. The storage path of an export is "/vol/<volume>" followed by the part of the path
// inside the volume; on 7-mode the entry's actual path when it has one.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

namespace {

bool StartsWithComponent(const std::string &path, const std::string &prefix) {
    return !prefix.empty() && path.compare(0, prefix.size(), prefix) == 0 &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}

// The part of path inside the volume ("/dir/file", or "" for the volume itself).
std::string InsideVolume(const sim::Vserver &vserver, const sim::Volume &volume,
                         const std::string &path) {
    for (const std::string &prefix :
         {"/vol/" + volume.name, "/" + vserver.name + "/" + volume.name, volume.junctionPath})
        if (StartsWithComponent(path, prefix))
            return path.substr(prefix.size());
    return std::string();
}

const sim::Export7 *FindExport(const std::vector<sim::Vserver *> &scope, const std::string &path) {
    for (const sim::Vserver *vserver : scope)
        for (const sim::Export7 &entry : vserver->exports)
            if (entry.path == path)
                return &entry;
    return nullptr;
}

int NoExport(ontap_detail::OntapCall &call, const std::string &path) {
    return call.Fail(MO_ERR_NOT_FOUND,
                     "No NFS export of path [" + path + "] on [" + call.Array().name + "]");
}

bool OnCluster(const ontap_detail::OntapCall &call) {
    return call.Array().mode == sim::Mode::Cluster;
}

// The export policy that governs path on the volume.
std::string PolicyOf(const sim::Vserver &vserver, const sim::Volume &volume,
                     const std::string &path) {
    const std::string inside = InsideVolume(vserver, volume, path);
    const std::string qtree = inside.empty() ? inside : inside.substr(1, inside.find('/', 1) - 1);
    for (const sim::Qtree &each : volume.qtrees)
        if (each.name == qtree && !each.exportPolicy.empty())
            return each.exportPolicy;
    return volume.exportPolicy;
}

NFSExportRuleInfo_t Describe(const sim::ExportRule &rule) {
    NFSExportRuleInfo_t info;
    info.iRuleIndex = rule.index;
    info.sClientMatch = rule.clientMatch;
    info.setRoRules = rule.roRule;
    info.setRwRules = rule.rwRule;
    info.setSuperUser = rule.superUser;
    info.setProtocols = rule.protocols;
    info.sAnon = rule.anon;
    info.bNoSuid = rule.noSuid;
    return info;
}

NFSSecurityRuleInfo_t Describe(const sim::Export7 &entry) {
    NFSSecurityRuleInfo_t rule;
    rule.sAnon = entry.anon;
    rule.bNoSuid = entry.noSuid;
    rule.setRoHosts = entry.roHosts;
    rule.setRwHosts = entry.rwHosts;
    rule.setRootHosts = entry.rootHosts;
    rule.setSecurity = entry.security;
    return rule;
}

} // namespace

int ManageONTAP::ListNfsExportRules(const std::string &exportPath, bool /*persistent*/,
                                    std::vector<NFSSecurityRuleInfo_t> &rules) {
    ontap_detail::OntapCall call(*this, "ListNfsExportRules", {exportPath});
    if (!call.Start())
        return 0;
    if (OnCluster(call))
        return call.Fail(MO_ERR_NOT_SUPPORTED, "A cluster-mode file server [" + call.Array().name +
                                                   "] keeps no 7-mode export entries");
    const sim::Export7 *entry = FindExport(call.Scope(), exportPath);
    if (!entry)
        return NoExport(call, exportPath);
    rules = {Describe(*entry)};
    return call.Succeed();
}

int ManageONTAP::ListNfsExportRulesCMode(std::vector<NFSExportRuleInfo_t> &rules,
                                         const std::string &exportPath,
                                         const std::string &policyName) {
    ontap_detail::OntapCall call(*this, "ListNfsExportRulesCMode", {exportPath, policyName});
    if (!call.Start())
        return 0;
    if (!OnCluster(call))
        return call.Fail(MO_ERR_NOT_SUPPORTED,
                         "A 7-mode file server [" + call.Array().name + "] has no export policies");
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, exportPath);
    if (!named.volume)
        return NoExport(call, exportPath);
    const std::string policy =
        policyName.empty() ? PolicyOf(*named.vserver, *named.volume, exportPath) : policyName;
    std::vector<NFSExportRuleInfo_t> listed;
    bool found = false;
    for (const sim::ExportPolicy &each : named.vserver->exportPolicies) {
        if (each.name != policy)
            continue;
        found = true;
        for (const sim::ExportRule &rule : each.rules)
            listed.push_back(Describe(rule));
    }
    // The default policy exists on every vserver, without rules until one is added.
    if (!found && policy != "default")
        return call.Fail(MO_ERR_NOT_FOUND, "No export policy [" + policy + "] on vserver [" +
                                               named.vserver->name + "]");
    rules = listed;
    return call.Succeed();
}

int ManageONTAP::GetActualStoragePathForNfsExport(const std::string &exportPath,
                                                  std::string &storagePath) {
    ontap_detail::OntapCall call(*this, "GetActualStoragePathForNfsExport", {exportPath});
    if (!call.Start())
        return 0;
    if (!OnCluster(call)) {
        const sim::Export7 *entry = FindExport(call.Scope(), exportPath);
        if (!entry)
            return NoExport(call, exportPath);
        storagePath = entry->actualPath.empty() ? entry->path : entry->actualPath;
        return call.Succeed();
    }
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, exportPath);
    if (!named.volume)
        return NoExport(call, exportPath);
    storagePath =
        "/vol/" + named.volume->name + InsideVolume(*named.vserver, *named.volume, exportPath);
    return call.Succeed();
}
