/*
 * Searches the captured log and copies the recorded bus refreshes for the host-side tests, and
 * prepares the cluster world and the ManageONTAP login they start from.
 */
#include "hostside_test_support.h"

namespace hostside {

bool AnyLogContains(const std::string &part) {
    for (const kdlog::Line &line : kdlog::Captured())
        if (line.text.find(part) != std::string::npos || line.tag.find(part) != std::string::npos)
            return true;
    return false;
}

std::vector<sim::BusRefresh> Refreshes() {
    // The lock is held until the list has been copied, so the caller gets a fixed copy that later
    // refreshes do not change.
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().hostDevices.refreshes;
}

sim::Builder BuildCluster() {
    sim::Builder builder;
    builder.Cluster("c1")
        .Address("10.1.0.1")
        .Login("admin", "c1-Secret-1")
        .Node("n1")
        .Vserver("svm1")
        .Login("vsadmin", "svm1-Secret-2");
    return builder;
}

void Aim(ManageONTAP &ontap, const std::string &fileServer, const std::string &login,
         const std::string &password) {
    ontap.SetConnectType(MONTAP_CONNECT_HTTP);
    ontap.SetFileServerName(fileServer);
    ontap.SetLogin(login);
    ontap.SetPassword(password, false);
}

} // namespace hostside
