/*
 * Builds the simulated arrays, LUN mappings and local disks that device tests share, and offers
 * two look-ups over that one global world. BuildDeviceWorld has to run first, because both
 * look-ups read whatever sim::TheWorld() holds when they are called; neither changes it.
 */
#include "devices_test_world.h"

#include "sim/Builder.h"
#include "sim/HostDevices.h"

namespace devicetest {

const char *const kInitiator = "iqn.1994-05.com.redhat:client1";

void BuildDeviceWorld() {
    sim::Builder()
        .Cluster("cluster1")
        .Address("10.0.0.1")
        .Login("admin", "Cluster-Pass-1")
        .Node("node1")
        .Register(11)
        .Vserver("svm1")
        .Login("vsadmin", "Vserver-Pass-2")
        .Lif("svm1-iscsi", "10.0.1.5", sim::Role::Iscsi)
        .Register(12)
        .Volume("vol1")
        .Lun("lun1")
        .Igroup("ig1", "iscsi", "linux", {kInitiator})
        .Map("ig1", 0)
        .Vserver("svm2")
        .Lif("svm2-data", "10.0.3.1", sim::Role::Nfs)
        .Volume("vol2")
        .Lun("lun2")
        .Igroup("ig2", "iscsi", "linux", {kInitiator})
        .Map("ig2", 0)
        .Filer("fas1")
        .Address("10.0.2.1")
        .Login("root", "Filer-Pass-3")
        .Register(13)
        .Volume("vol1")
        .Lun("lun0")
        .Igroup("ig7", "iscsi", "linux", {kInitiator})
        .Map("ig7", 0);
    sim::World &world = sim::TheWorld();
    sim::AddForeignDisk(world, "/dev/sda", "ATA", "Samsung SSD", "S3Z9NB0K1234");
    sim::AddNonScsiDevice(world, "/dev/loop0");
    sim::AddHostInitiator(world, kInitiator, sim::InitiatorProtocol::Iscsi);
    {
        // The field is written directly, so the world mutex is held, and the block releases it
        // before the refresh. The name must be set first for that refresh to see it.
        sim::Lock lock(sim::WorldMutex());
        world.hostDevices.inquiryNames["svm2"] = "svm2-data";
    }
    sim::RefreshHostDevices(world);
}

std::string DeviceOf(const std::string &system, const std::string &lunPath) {
    const std::vector<std::string> names = sim::HostDevicesOfLun(sim::TheWorld(), system, lunPath);
    return names.empty() ? std::string() : names.front();
}

// Counts over the whole command history, so a test that wants one step's commands compares two
// calls. An empty CDB is skipped before cdb[0] is read.
int CommandsSent(unsigned char opcode) {
    sim::Lock lock(sim::WorldMutex());
    int count = 0;
    for (const sim::ScsiCommand &command : sim::TheWorld().hostDevices.scsiCommands)
        if (!command.cdb.empty() && command.cdb[0] == opcode)
            ++count;
    return count;
}

} // namespace devicetest
