// The world of the provisioning tests and requests aimed at it.
#pragma once
#include "hostsim/LunRequest.h"
#include "sim/World.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace provtest {

// Cluster "c1" (admin / c1-pass-7), vserver "svm1" (vsadmin / svm1-pass-7) with aggregate
// aggr1 and the volume "vol1" holding "lun0"; the machine's initiator kIqn is logged in to
// svm1. Cluster "c2" (admin / c2-pass-7), vserver "svm2" (vsadmin / svm2-pass-7) with
// aggregate aggr2, kIqn logged in as well. 7-mode filer "f7" (root / f7-pass-7) with
// aggregate aggr0. Cluster "down" (admin / down-pass-7) is unreachable.
extern const char *const kIqn;
extern const char *const kWwpn;
void BuildWorld();

// A request for LUN lun on volume of aggregate on the vserver svm1, svm2 or the filer f7
// (the array's name decides the credentials).
hostsim::LunRequestData Request(const std::string &array, const std::string &lun,
                                const std::string &volume = "vol1",
                                const std::string &aggregate = "");

// A map-info document for one host, or for every host given.
struct MapHost {
    std::string name = "client1";
    std::string os = "Red Hat Enterprise Linux 8";
    std::string protocol = "3";
    std::vector<std::string> endpoints{kIqn};
};
std::string MapDocument(const std::vector<MapHost> &hosts);

// Requests as the host holds them, and the pointer array an entry point receives.
struct Batch {
    std::vector<std::unique_ptr<hostsim::LunRequest>> requests;
    std::vector<KDSO::LUNInfo *> pointers;

    hostsim::LunRequest &Add(const hostsim::LunRequestData &data);
    hostsim::LunRequest &operator[](std::size_t i) { return *requests[i]; }
    KDSO::LUNInfo **Items() { return pointers.data(); }
    std::int16_t Count() const { return static_cast<std::int16_t>(pointers.size()); }
};

// Look-ups in the world (under its lock): a copy, or none when absent.
std::optional<sim::Lun> LunAt(const std::string &system, const std::string &path);
std::optional<sim::Volume> VolumeOn(const std::string &system, const std::string &name);
std::optional<sim::Igroup> IgroupOn(const std::string &system, const std::string &name);
// Adds a LUN to the volume of the system.
void AddLun(const std::string &system, const std::string &volume, const std::string &name,
            std::uint64_t size = sim::kGiB);

} // namespace provtest
