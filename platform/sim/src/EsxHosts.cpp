/*
 * Keeps the ESX hosts of a world and finds them by the name embedded in a host identifier. Adding
 * an initiator creates its host on first use; the lookups parse the identifier and compare names
 * with SameName.
 */
#include "sim/EsxHosts.h"

#include "sim/Find.h"
#include "sim/World.h"

#include <algorithm>

namespace sim {

namespace {

const char *const kEsxNameKey = "esxname:";

// The esxname value of a host identifier ("" when it has none): after "{esxname:" or
// ",esxname:", up to the next ',' or '}'.
std::string EsxNameOf(const std::string &hostIdentifier) {
    // The key must follow '{' or ',' so that a longer key merely ending in "esxname:" is not taken
    // for it.
    std::string::size_type key = hostIdentifier.find(std::string("{") + kEsxNameKey);
    if (key == std::string::npos)
        key = hostIdentifier.find(std::string(",") + kEsxNameKey);
    if (key == std::string::npos)
        return std::string();
    // The 1 skips that leading character. In "{esxname:esx1,...}" the key is at 0, the value
    // starts at 9 and ends at 13, which yields "esx1".
    const std::string::size_type start = key + 1 + std::string(kEsxNameKey).size();
    const std::string::size_type end = hostIdentifier.find_first_of(",}", start);
    // With no closing character, npos as the length takes the rest of the text.
    return hostIdentifier.substr(start, end == std::string::npos ? end : end - start);
}

} // namespace

void AddEsxInitiator(World &world, const std::string &esxName, const std::string &initiator,
                     InitiatorProtocol protocol) {
    Lock lock(WorldMutex());
    auto host =
        std::find_if(world.esxHosts.begin(), world.esxHosts.end(),
                     [&](const EsxHost &candidate) { return SameName(candidate.name, esxName); });
    if (host == world.esxHosts.end()) {
        world.esxHosts.push_back(EsxHost{esxName, {}});
        // Appending can invalidate iterators, so the new host's position is fetched again.
        host = world.esxHosts.end() - 1;
    }
    host->initiators.push_back(HostInitiator{initiator, protocol});
}

// Returns null if the identifier holds no name or the name is unknown. The pointer refers into
// world.esxHosts, so adding a host may invalidate it.
const EsxHost *FindEsxHost(const World &world, const std::string &hostIdentifier) {
    const std::string name = EsxNameOf(hostIdentifier);
    if (name.empty())
        return nullptr;
    const auto host =
        std::find_if(world.esxHosts.begin(), world.esxHosts.end(),
                     [&](const EsxHost &candidate) { return SameName(candidate.name, name); });
    return host == world.esxHosts.end() ? nullptr : &*host;
}

// Checks just that a name is present; the host need not exist in the world.
bool IsVmwareHostIdentifier(const std::string &hostIdentifier) {
    return !EsxNameOf(hostIdentifier).empty();
}

} // namespace sim
