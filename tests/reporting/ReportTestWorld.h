// The world the report tests run against.
//
//   cluster1  cluster 9.8, admin / Cluster-Pass-1, registered as 11 (its management interface)
//     aggr1 online, aggr2 offline; svm1 (vsadmin / Vserver-Pass-2, registered as 12, aggr1
//     and aggr2 assigned), with
//       vol1  aggr1, LUNs lun1 (online, 10 GiB, 4 GiB used) and lun2 (offline)
//       vol2  aggr1, a data-protection volume (state 7)
//       vol3  aggr2, offline, the destination of a mirror from vol1
//       vol4  aggr1, online, the destination of a vault from vol1
//   filer7    7-mode filer 8.0.2, root / Filer-Pass-3, registered as 13, aggregate aggr0:
//       vol7  LUN lunA;  vol7dp a data-protection (read-only) volume
#pragma once
#include "LogCapture.h"

#include <string>

namespace reporttest {

constexpr int kClusterId = 11;
constexpr int kVserverId = 12;
constexpr int kFilerId = 13;

void BuildReportWorld();

// Reaches svm1 through its cluster's login (its own entry has none).
void TunnelVserver();

using kdtest::CountLogged;
using kdtest::CountLoggedContaining;

} // namespace reporttest
