/*
 * Collects the passwords of arrays, their vservers, management servers and registered arrays into
 * one list, without empty or repeated entries.
 */
#include "sim/World.h"

#include <algorithm>

namespace sim {

namespace {

void Add(std::vector<std::string> &secrets, const std::string &secret) {
    if (!secret.empty() && std::find(secrets.begin(), secrets.end(), secret) == secrets.end())
        secrets.push_back(secret);
}

} // namespace

// The world lock is held for the whole walk, and the caller gets copies that later changes to the
// world do not touch.
std::vector<std::string> KnownSecrets() {
    Lock lock(WorldMutex());
    const World &world = TheWorld();
    std::vector<std::string> secrets;
    for (const Array &array : world.arrays) {
        Add(secrets, array.password);
        for (const Vserver &vserver : array.vservers)
            Add(secrets, vserver.password);
    }
    for (const ManagementServer &server : world.servers)
        Add(secrets, server.password);
    for (const RegisteredArray &entry : world.product.arrays)
        Add(secrets, entry.password);
    return secrets;
}

} // namespace sim
