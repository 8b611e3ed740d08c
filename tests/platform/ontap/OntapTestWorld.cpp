/*
 * Sets up the simulated arrays and management servers that the tests share, and connects library
 * objects to them. A test builds the world first, then aims a ManageONTAP at one of its systems by
 * name and login. Lookups afterwards read the same global world under its lock.
 */
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

namespace ontaptest {

// Each call in the chain applies to the system or vserver named before it, so moving a Login or
// Lif line gives it to another owner.
void BuildTestWorld() {
    sim::Builder()
        .Cluster("c1")
        .Address("10.1.0.1")
        .Alias("c1.example.com")
        .Login("admin", "c1-pass-1")
        .Node("c1-n1", "10.1.0.11")
        .Aggregate("aggr1", "c1-n1")
        .Vserver("svm1")
        .Login("vsadmin", "svm1-pass-1")
        .Lif("svm1-nfs", "10.1.1.1", sim::Role::Nfs)
        .Lif("svm1-cifs", "10.1.1.2", sim::Role::Cifs)
        .Lif("svm1-iscsi", "10.1.1.3", sim::Role::Iscsi)
        .Lif("svm1-nfs2", "10.1.1.4", sim::Role::Nfs)
        .Volume("vol1", "aggr1")
        .Vserver("svm2")
        .Login("vsadmin", "svm2-pass-1")
        .Lif("svm2-cifs", "10.1.2.1", sim::Role::Cifs)
        .InfiniteVolume()
        .Filer("f7")
        .Address("10.2.0.1")
        .Alias("f7.example.com")
        .Login("root", "f7-pass-1")
        .Lif("e0a", "10.2.0.2", sim::Role::Nfs)
        .Cluster("down")
        .Address("10.3.0.1")
        .Login("admin", "down-pass-1")
        .Unreachable()
        .Ocum("ocum1")
        .Address("10.4.0.1")
        .Login("ocum", "ocum-pass-1")
        .Dfm("dfm1")
        .Login("dfm", "dfm-pass-1");
}

// Every field is set, even an empty one, so aiming an object again leaves no name or login from
// the previous aim.
void AimAt(ManageONTAP &ontap, const Aim &aim) {
    ontap.SetConnectType(MONTAP_CONNECT_HTTP);
    ontap.SetFileServerName(aim.fileServer);
    ontap.SetPhysicalFiler(aim.physicalFiler);
    ontap.SetVserver(aim.vserver);
    ontap.SetLogin(aim.login);
    ontap.SetPassword(aim.password, false);
}

std::optional<sim::Lun> LunOn(const std::string &vserver, const std::string &path) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *unit = sim::FindVserver(sim::TheWorld(), vserver);
    // An unknown vserver and an unknown path both end as null here, so the caller cannot tell them
    // apart.
    const sim::Lun *lun = unit ? sim::FindLun(*unit, path) : nullptr;
    return lun ? std::optional<sim::Lun>(*lun) : std::nullopt;
}

} // namespace ontaptest
