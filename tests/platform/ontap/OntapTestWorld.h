// The small world of the array-library tests and the helpers that aim a ManageONTAP at it.
#pragma once
#include "ontap/ManageONTAP.h"
#include "sim/Storage.h"

#include <optional>
#include <string>

namespace ontaptest {

// Cluster "c1" (admin / c1-pass-1, 10.1.0.1, alias c1.example.com, node c1-n1) with
//   vserver "svm1" (vsadmin / svm1-pass-1): LIFs svm1-nfs 10.1.1.1 (NFS), svm1-cifs 10.1.1.2
//     (CIFS), svm1-iscsi 10.1.1.3 (iSCSI), svm1-nfs2 10.1.1.4 (NFS); aggregate aggr1;
//   vserver "svm2" (vsadmin / svm2-pass-1): LIF svm2-cifs 10.1.2.1 (CIFS), infinite volume;
// 7-mode filer "f7" (root / f7-pass-1, 10.2.0.1, alias f7.example.com, interface e0a 10.2.0.2);
// cluster "down" (admin / down-pass-1, 10.3.0.1), unreachable;
// OCUM server "ocum1" (ocum / ocum-pass-1, 10.4.0.1) and DFM server "dfm1" (dfm / dfm-pass-1).
void BuildTestWorld();

struct Aim {
    std::string fileServer;
    std::string physicalFiler;
    std::string vserver;
    std::string login;
    std::string password;
};

// Sets the aim the way the plug-in does (connect type 1, password flag false).
void AimAt(ManageONTAP &ontap, const Aim &aim);

// A copy of the LUN at path on the vserver, read under the world lock; empty when none.
std::optional<sim::Lun> LunOn(const std::string &vserver, const std::string &path);

} // namespace ontaptest
