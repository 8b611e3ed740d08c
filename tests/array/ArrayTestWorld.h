// The world most array-access tests run against, and readers of what the plug-in logged.
//
//   cluster1   cluster, 10.0.0.1, admin / Cluster-Pass-1, registered as 11 (its management
//              interface, host flags 4)
//     svm1     vserver, vsadmin / Vserver-Pass-2, interfaces svm1-nfs 10.0.1.1 (NFS) and
//              svm1-cifs 10.0.1.2 (CIFS), registered as 12 with its own login
//     svm2     vserver, interfaces svm2-data 10.0.3.1 (NFS) and svm2-cifs 10.0.3.2 (CIFS),
//              not registered
//   filer7     7-mode filer, 10.0.2.1, root / Filer-Pass-3, registered as 13
#pragma once
#include "LogCapture.h"
#include "sim/World.h"

#include <functional>
#include <string>
#include <vector>

namespace arraytest {

void BuildStandardWorld();

// The registered entry of that name (edit under the world's lock).
void EditEntry(const std::string &name, const std::function<void(sim::RegisteredArray &)> &edit);
// Reorders the registered entries: the named ones first, in this order.
void OrderArrays(const std::vector<std::string> &names);
// Turns tunnelling on for the entry: it is reached with its cluster's login. The entry keeps
// its own login, which tunnelling must never use.
void TunnelThroughCluster(const std::string &vserverEntry);

// Readers of the captured log lines.
using kdtest::CountLogged;
using kdtest::CountLoggedContaining;
using kdtest::LoggedTexts;

// Function names of the SDK calls so far, in order.
std::vector<std::string> SdkCallNames();

} // namespace arraytest
