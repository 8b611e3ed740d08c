// The simulated world shared by every platform stand-in: arrays, OCUM/DFM servers, the
// host machine, the product's side (array management, database tables, SDK requests),
// the virtual clock, faults and counters.
//
// One process-wide World guarded by one mutex. Stand-ins take the lock for each call
// (sim::Lock); tests build the world with sim::Builder (Builder.h) and read it back the
// same way. No plug-in source includes anything from here.
#pragma once
#include "sim/Arrays.h"
#include "sim/Clock.h"
#include "sim/Counters.h"
#include "sim/EsxHosts.h"
#include "sim/Faults.h"
#include "sim/HostDevices.h"
#include "sim/Machine.h"
#include "sim/Product.h"
#include "sim/Replication.h"
#include "sim/Servers.h"
#include "sim/Settings.h"
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// ---- the world ---------------------------------------------------------------------------------

struct World {
    ProductSide product;
    Machine machine;
    HostDevices hostDevices;
    std::vector<EsxHost> esxHosts;
    Settings settings;
    Clock clock;
    std::vector<Array> arrays;
    std::vector<Relationship> relationships;
    std::vector<ManagementServer> servers;
    Faults faults;
    // Paths of mapped LUNs that take, in turn, the next serial number a call sets on another
    // LUN of their vserver just before it is set: another job setting the same serial at that
    // moment (ClaimNextSerial).
    std::vector<std::string> serialClaims;
    Counters counters;
    std::uint64_t nextId = 1; // source of the world's UUIDs, serials and operation ids
};

// The process-wide world and its mutex. Hold the lock while touching the world.
World &TheWorld();
std::recursive_mutex &WorldMutex();
typedef std::lock_guard<std::recursive_mutex> Lock;

// Restores an empty world (used by every test's fixture).
void ResetWorld();

// The next serial number a call sets on a LUN of the vserver of lunPath is first given to the
// LUN at lunPath, so the array finds it in use (under the world lock).
void ClaimNextSerial(const std::string &lunPath);

// Advances the clock by ms and lets transfers and server jobs progress.
void AdvanceClock(std::int64_t ms);

// Every non-empty password the world knows: arrays, vservers, MetroCluster partners,
// management servers and the product's registered arrays. No text a stand-in writes may
// contain one.
std::vector<std::string> KnownSecrets();

} // namespace sim
