/*
 * Offers the host a file server's name in two rounds until it accepts one. The first round sends
 * the name joined with its addresses; only when that is refused does the second send the alias
 * list from GetFilerAliases. SetArrayName answers 0 for success in both.
 */
#include "array/ArrayNaming.h"

#include "array/FilerAliases.h"
#include "array/HostAddresses.h"
#include "kd/EvDebug.h"

namespace {

constexpr const char *kTag = "KdSnapNetApp::SetArrayInfo";

// fileServer followed by '|' and each of its addresses.
std::string NamesWithAddresses(const std::string &fileServer, KDUint64 jobId) {
    std::string names = fileServer;
    AddressSet addresses;
    // When no addresses are found the host still gets the bare name; otherwise the text has the
    // form svm1|address1|address2.
    if (GetIPAddressForHost(addresses, fileServer, jobId))
        for (const std::string &address : addresses)
            names += "|" + address;
    return names;
}

} // namespace

bool SetArrayInfo(KDSO::SnapInfo *item, const std::string &fileServer, KDSO::KDOSUtil *util,
                  KDUint64 jobId) {
    // MakeArrayManagementEntry passes its item on untested and relies on this answer for null.
    if (!item)
        return false;
    EvDebug log;
    const std::string names = NamesWithAddresses(fileServer, jobId);
    log.DebugLvl(kTag, 5, jobId, "Lookup for DNS aliases [%s]", names.c_str());
    if (item->SetArrayName(names.c_str()) == 0) {
        log.DebugJob(kTag, jobId,
                     "Successfully got the array credentials using the passed in array name [%s]",
                     fileServer.c_str());
        return true;
    }
    log.DebugJob(kTag, jobId,
                 "Unable to get the array credentials using the passed in array name [%s], try "
                 "getting its alternate names/IPs",
                 fileServer.c_str());
    // Resets the item's error code, so that an error from the refused first round does not outlast
    // a successful second one.
    item->SetErrorCode(0, nullptr);
    std::string aliasList;
    std::string arrayName;
    if (!GetFilerAliases(util, fileServer, aliasList, arrayName, item)) {
        log.DebugJob(kTag, jobId, "Error: Failed to get alias list for filer[%s]",
                     fileServer.c_str());
        return false;
    }
    log.DebugLvl(kTag, 5, jobId, "Lookup for file server aliases [%s]", aliasList.c_str());
    if (item->SetArrayName(aliasList.c_str()) != 0) {
        log.DebugJob(kTag, jobId, "Error:Unable to set the login credentials for filer [%s]",
                     fileServer.c_str());
        return false;
    }
    log.DebugJob(kTag, jobId, "Successfully set alias list:[%s]", aliasList.c_str());
    return true;
}
