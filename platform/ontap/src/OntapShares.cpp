// ManageONTAP: CIFS shares, their access-control lists and properties.
//
// A share is named by a UNC path, "\\<server>\<share>[\<dir>...]", where the server part may
// carry the host's prefix "UNC-NT_" and one leading backslash may stand for two. The server
// is a vserver (by name or by the name or address of one of its interfaces) or a 7-mode filer
// (by its name, an alias or an address) that the connection sees; share names compare
// without regard to case. A share's path is kept as the array reports it: on cluster mode
// the path in the vserver's namespace ("/<junction>[/...]"), on 7-mode "/vol/<volume>[/...]";
// a directory below the share in the UNC path is appended to it. Listed shares carry the
// UNC path "\\<server>\<share>" and their properties.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

namespace {

const char *const kHostPrefix = "UNC-NT_";

struct UncPath {
    std::string server;
    std::string share;
    std::string below; // "/dir/..." below the share, or ""
};

bool ParseUnc(const std::string &unc, UncPath &parsed) {
    std::string::size_type at = unc.find_first_not_of('\\');
    if (at == std::string::npos || at == 0)
        return false;
    if (unc.compare(at, std::char_traits<char>::length(kHostPrefix), kHostPrefix) == 0)
        at += std::char_traits<char>::length(kHostPrefix);
    const std::string::size_type serverEnd = unc.find('\\', at);
    if (serverEnd == std::string::npos || serverEnd == at)
        return false;
    parsed.server = unc.substr(at, serverEnd - at);
    const std::string::size_type shareEnd = unc.find('\\', serverEnd + 1);
    parsed.share = unc.substr(serverEnd + 1,
                              shareEnd == std::string::npos ? shareEnd : shareEnd - serverEnd - 1);
    parsed.below.clear();
    if (shareEnd != std::string::npos) {
        for (char c : unc.substr(shareEnd))
            parsed.below += c == '\\' ? '/' : c;
        if (parsed.below == "/")
            parsed.below.clear();
    }
    return !parsed.share.empty();
}

// The vserver (or 7-mode unit) of the scope that server names.
sim::Vserver *ServerNamed(const ontap_detail::OntapCall &call, const std::string &server) {
    sim::Array &array = call.Array();
    const std::vector<sim::Vserver *> scope = call.Scope();
    if (array.mode == sim::Mode::SevenMode)
        return sim::FindArray(call.World(), server) == &array && !scope.empty() ? scope.front()
                                                                                : nullptr;
    sim::Vserver *named = sim::FindVserverIn(array, server);
    for (sim::Vserver *vserver : scope)
        if (vserver == named)
            return vserver;
    return nullptr;
}

sim::CifsShare *ShareNamed(sim::Vserver &vserver, const std::string &name) {
    for (sim::CifsShare &share : vserver.shares)
        if (sim::SameName(share.name, name))
            return &share;
    return nullptr;
}

struct FoundShare {
    sim::Vserver *vserver = nullptr;
    sim::CifsShare *share = nullptr;
    std::string below;
};

// The share a UNC path names; fails the call when there is none.
FoundShare RequireShare(ontap_detail::OntapCall &call, const std::string &unc) {
    FoundShare found;
    UncPath parsed;
    if (!ParseUnc(unc, parsed)) {
        call.Fail(MO_ERR_INVALID_ARGUMENT, "Invalid UNC path [" + unc + "]");
        return found;
    }
    found.vserver = ServerNamed(call, parsed.server);
    if (!found.vserver) {
        call.Fail(MO_ERR_NOT_FOUND,
                  "No CIFS server [" + parsed.server + "] on [" + call.Array().name + "]");
        return found;
    }
    found.share = ShareNamed(*found.vserver, parsed.share);
    if (!found.share)
        call.Fail(MO_ERR_NOT_FOUND,
                  "No CIFS share [" + parsed.share + "] on [" + found.vserver->name + "]");
    found.below = parsed.below;
    return found;
}

// The share by its name among the scope, else by the UNC path.
FoundShare RequireShare(ontap_detail::OntapCall &call, const std::string &shareName,
                        const std::string &unc) {
    if (shareName.empty())
        return RequireShare(call, unc);
    FoundShare found;
    for (sim::Vserver *vserver : call.Scope()) {
        if (sim::CifsShare *share = ShareNamed(*vserver, shareName)) {
            found.vserver = vserver;
            found.share = share;
            return found;
        }
    }
    call.Fail(MO_ERR_NOT_FOUND, "No CIFS share [" + shareName + "] on [" + call.Array().name + "]");
    return found;
}

std::string UncOf(const sim::Vserver &vserver, const sim::CifsShare &share) {
    return "\\\\" + vserver.name + "\\" + share.name;
}

bool LiesUnder(const std::string &path, const std::string &top) {
    return path.compare(0, top.size(), top) == 0 &&
           (path.size() == top.size() || path[top.size()] == '/' || top.back() == '/');
}

} // namespace

int ManageONTAP::GetNameAndVolume(const std::string &unc, std::string &fileServer,
                                  std::string &volume, std::string &shareName,
                                  std::string &sharePath) {
    ontap_detail::OntapCall call(*this, "GetNameAndVolume", {unc});
    if (!call.Start())
        return 0;
    const FoundShare found = RequireShare(call, unc);
    if (!found.share)
        return 0;
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, found.share->path);
    if (!named.volume || named.vserver != found.vserver)
        return call.Fail(MO_ERR_NO_VOLUME, "The path [" + found.share->path + "] of share [" +
                                               found.share->name + "] lies on no volume");
    fileServer = found.vserver->name;
    volume = named.volume->name;
    shareName = found.share->name;
    sharePath = found.share->path + found.below;
    return call.Succeed();
}

int ManageONTAP::GetShareACL(std::vector<CIFSShareACL_t> &acls, const std::string &shareName,
                             const std::string &unc) {
    ontap_detail::OntapCall call(*this, "GetShareACL", {shareName, unc});
    if (!call.Start())
        return 0;
    const FoundShare found = RequireShare(call, shareName, unc);
    if (!found.share)
        return 0;
    std::vector<CIFSShareACL_t> listed;
    for (const sim::ShareAcl &entry : found.share->acls) {
        CIFSShareACL_t acl;
        acl.sAccess = entry.access;
        acl.sUserOrGroup = entry.userOrGroup;
        listed.push_back(acl);
    }
    acls = listed;
    return call.Succeed();
}

int ManageONTAP::GetCIFSSharesList1(std::vector<CIFSShareInfo_t> &shares, const std::string &volume,
                                    const std::string &path, const std::string &shareName,
                                    const std::string &unc) {
    ontap_detail::OntapCall call(*this, "GetCIFSSharesList1", {volume, path, shareName, unc});
    if (!call.Start())
        return 0;
    const sim::Volume *onVolume = nullptr;
    if (!volume.empty() && !(onVolume = ontap_detail::RequireNamedVolume(call, volume)))
        return 0;
    UncPath byUnc;
    if (!unc.empty() && !ParseUnc(unc, byUnc))
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Invalid UNC path [" + unc + "]");
    sim::Vserver *uncServer = unc.empty() ? nullptr : ServerNamed(call, byUnc.server);
    std::vector<CIFSShareInfo_t> listed;
    for (sim::Vserver *vserver : call.Scope()) {
        for (const sim::CifsShare &share : vserver->shares) {
            if (onVolume && ontap_detail::FindNamedVolume(call, share.path).volume != onVolume)
                continue;
            if (!path.empty() && !LiesUnder(share.path, path))
                continue;
            if (!shareName.empty() && !sim::SameName(share.name, shareName))
                continue;
            if (!unc.empty() && (vserver != uncServer || !sim::SameName(share.name, byUnc.share)))
                continue;
            CIFSShareInfo_t info;
            info.sSharePath = UncOf(*vserver, share);
            info.vProperties = share.properties;
            listed.push_back(info);
        }
    }
    shares = listed;
    return call.Succeed();
}
