/*
 * Looks up control hosts in the world's list of arrays, by name or by id. The finders return
 * pointers into that list, so each public method takes the lock before searching and copies the
 * fields out before letting go.
 */
#include "mmdb/KDMMSnapAPI.h"

#include "sim/World.h"

#include <strings.h>

namespace {

const sim::RegisteredArray *FindByName(const std::string &name) {
    for (const sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (strcasecmp(entry.name.c_str(), name.c_str()) == 0)
            return &entry;
    return nullptr;
}

const sim::RegisteredArray *FindById(int controlHostId) {
    for (const sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (entry.controlHostId == controlHostId)
            return &entry;
    return nullptr;
}

} // namespace

KDMMSnapAPI::KDMMSnapAPI(int database) : m_known(database == kSnapDatabase) {}

bool KDMMSnapAPI::getControlHostInfoByArrayId(const std::string &arrayName,
                                              SMControlHostInfo &info) {
    sim::Lock lock(sim::WorldMutex());
    // An empty name is not searched for, so it cannot match an entry that has no name.
    const sim::RegisteredArray *entry =
        m_known && !arrayName.empty() ? FindByName(arrayName) : nullptr;
    if (!entry)
        return false;
    info.m_controlHostId = entry->controlHostId;
    info.m_name = entry->name;
    info.m_hostFlags = entry->hostFlags;
    info.m_clientId = entry->clientId;
    return true;
}

bool KDMMSnapAPI::getClientIdByControlHostId(int controlHostId, int &clientId) {
    sim::Lock lock(sim::WorldMutex());
    // Id 0 counts as no id, matching the default of SMControlHostInfo, and finds nothing even if
    // an entry carries it.
    const sim::RegisteredArray *entry =
        m_known && controlHostId != 0 ? FindById(controlHostId) : nullptr;
    if (!entry)
        return false;
    clientId = entry->clientId;
    return true;
}
