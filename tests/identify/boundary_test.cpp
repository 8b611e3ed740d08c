// Nothing is thrown out of the identification entry points: when the call's cache cannot
// make its lock, the call fails as a whole and changes nothing the host handed in.
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "identify/IdentifyDevices.h"
#include "sim/World.h"

#include <gtest/gtest.h>

TEST(EntryPointBoundary, IdentifyDevicesFailsWhenItsCacheCannotBeMade) {
    hostsim::ItemData data;
    data.metadata[SM_MDT_SNAP_UUID] = {"fas1|vol1|snap1|/vol/vol1/lun0"};
    hostsim::SnapItem item(data);
    hostsim::OSUtil util(42);
    KDSO::SnapInfo *items[] = {&item};
    KDSO::DeviceMap map;
    map["NETAPP  |::|LUN             "] = {"/dev/sdb"};
    const KDSO::DeviceMap before = map;
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().machine.faults.lockAllocations = 1;
    }
    std::int16_t unused = 0;
    EXPECT_EQ(kdso_identifyDevices(items, 1, map, 3, unused, &util), 1);
    EXPECT_EQ(map, before);
}
