/*
 * Reads one named integer from the world's configuration table and copies it into the caller's
 * record.
 */
#include "mmdb/KDMMconfig.h"

#include "sim/World.h"

#include <cstring>

KDMMconfig::KDMMconfig(int database) : m_known(database == kSnapDatabase) {}

int KDMMconfig::getMMConfigsParam(const char *name, MMConfigsParam &param) {
    if (!m_known || !name)
        return kMMConfigNotFound;
    sim::Lock lock(sim::WorldMutex());
    const auto &table = sim::TheWorld().product.mmConfig;
    auto it = table.find(name);
    if (it == table.end())
        return kMMConfigNotFound;
    // The zeros also end the name, because strncpy adds no terminator when it cuts at 255
    // characters.
    param = MMConfigsParam();
    std::strncpy(param.szAttr1, name, sizeof(param.szAttr1) - 1);
    param.nValue = it->second;
    return 0;
}
