/*
 * Decides whether a parsed request may register a vserver under a known cluster, and stores the
 * result in the world's list of arrays. PrepareRegistration only reads that list and fixes the id
 * and response; CommitRegistration then writes, relying on what the first step found. The list
 * must therefore not change between the two calls.
 */
#include "ArrayManagementServer.h"

#include "sim/World.h"

#include <algorithm>
#include <strings.h>

namespace sdksim {

namespace {

constexpr const char *kTunnelling = "SMCONFIG_NAME_USE_TUNNELING";

// Returns a pointer into the arrays vector, which is valid only until an entry is added or
// removed.
sim::RegisteredArray *FindEntry(const std::string &name) {
    for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (strcasecmp(entry.name.c_str(), name.c_str()) == 0)
            return &entry;
    return nullptr;
}

// With ids 3 and 7 in use the result is 8; with no entries it is 1. Gaps are not filled.
int NextControlHostId() {
    int highest = 0;
    for (const sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        highest = std::max(highest, entry.controlHostId);
    return highest + 1;
}

void AddAliases(sim::RegisteredArray &entry, const RegistrationRequest &request) {
    for (const RegistrationAlias &alias : request.aliases) {
        auto &aliases = entry.aliases;
        // Addresses are compared exactly, so a repeated request adds nothing twice.
        if (std::find(aliases.begin(), aliases.end(), alias.address) == aliases.end())
            aliases.push_back(alias.address);
    }
}

} // namespace

bool PrepareRegistration(const RegistrationRequest &request, Registration &registration) {
    const sim::RegisteredArray *cluster = FindEntry(request.clusterName);
    // An entry with hostFlags 1 cannot serve as the cluster, even if its name and client id match.
    if (!cluster || cluster->hostFlags == 1 || cluster->clientId != request.clientId)
        return false;
    const sim::RegisteredArray *existing = FindEntry(request.vserverName);
    // A vserver name already taken by an entry that does not belong to this cluster is refused.
    if (existing && existing->associatedClusterId != cluster->controlHostId)
        return false;
    registration.request = request;
    registration.existing = existing != nullptr;
    // A known vserver keeps its id, so the response reports the same hostId again.
    registration.controlHostId = existing ? existing->controlHostId : NextControlHostId();
    registration.response = "<App_AddAllVServerResp errorCode=\"0\" hostId=\"" +
                            std::to_string(registration.controlHostId) + "\"/>";
    return true;
}

void CommitRegistration(const Registration &registration, const std::string &requestText) {
    const RegistrationRequest &request = registration.request;
    sim::ProductSide &product = sim::TheWorld().product;
    product.acceptedRequests.push_back(requestText);
    if (registration.existing) {
        // The lookup can be dereferenced because PrepareRegistration found this entry.
        AddAliases(*FindEntry(request.vserverName), request);
        return;
    }
    const sim::RegisteredArray &cluster = *FindEntry(request.clusterName);
    sim::RegisteredArray entry;
    entry.name = request.vserverName;
    entry.vserver = request.vserverName;
    entry.controlHostId = registration.controlHostId;
    entry.associatedClusterId = cluster.controlHostId;
    entry.clientId = cluster.clientId;
    entry.engineName = cluster.engineName;
    entry.filerConfig[kTunnelling] = 1;
    AddAliases(entry, request);
    // Added last: growing the vector may move its elements and leave the cluster reference
    // dangling.
    product.arrays.push_back(entry);
}

} // namespace sdksim
