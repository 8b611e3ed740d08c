// What the host-side tests share: the job's utility object, one item, and readers of the
// host's log and of the machine's bus refreshes.
#pragma once
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "ontap/ManageONTAP.h"
#include "sim/Builder.h"
#include "sim/World.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hostside {

typedef std::vector<std::string> Names;

// Every captured text and tag, for checks that a secret never shows.
bool AnyLogContains(const std::string &part);

// The bus refreshes the machine was asked for, in order.
std::vector<sim::BusRefresh> Refreshes();

// Cluster c1 (10.1.0.1, admin / c1-Secret-1, node n1) with vserver svm1 (vsadmin /
// svm1-Secret-2); the builder is left on svm1.
sim::Builder BuildCluster();

// A ManageONTAP aimed at a system with a login (connect type 1).
void Aim(ManageONTAP &ontap, const std::string &fileServer, const std::string &login,
         const std::string &password);

class HostSideTest : public ::testing::Test {
  protected:
    hostsim::OSUtil util{77};
    hostsim::SnapItem item;
};

} // namespace hostside
