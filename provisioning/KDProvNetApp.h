// The provisioning objects: the base with one virtual action per provisioning operation and
// its factory. Every action returns success or an error value of code -1 whose text the
// entry point reports.
#pragma once
#include "host/KDSOHost.h"
#include "host/OntapRecords.h"
#include "kd/CUxError.h"
#include "kd/KdTypes.h"
#include "ontap/ManageONTAP.h"

#include <string>
#include <vector>

// The text of the connection's last error.
std::string LastOntapError(ManageONTAP &ontap);

// The kind of provisioning object to make; the entry points make LUN objects.
enum KDProvNetAppObjectType : int { KDPROV_OBJECT_LUN = 1 };

class KDSprovNetApp {
  public:
    KDSprovNetApp() = default;
    KDSprovNetApp(const KDSprovNetApp &) = delete;
    KDSprovNetApp &operator=(const KDSprovNetApp &) = delete;

    // The base's actions succeed and do nothing.
    virtual ~KDSprovNetApp() = default;
    virtual CUxError Create(ManageONTAP &ontap);
    virtual CUxError Map(ManageONTAP &ontap);
    virtual CUxError UnMap(ManageONTAP &ontap);
    virtual CUxError Delete(ManageONTAP &ontap);
    virtual CUxError Resize(ManageONTAP &ontap);
    // Restores the fields of a new object.
    virtual CUxError Initialize();
    virtual CUxError GetAndSetDetails(KDSO::LUNInfo *request, KDUint64 jobId);
    virtual CUxError GetLUNInitiators(ManageONTAP &ontap, const std::string &lunPath,
                                      std::vector<LunIgroupAssign_t> &groups);
    virtual CUxError DeleteVolume(ManageONTAP &ontap);

    // A new LUN object whatever the type, owned by the caller; null when it cannot be made.
    static KDSprovNetApp *GetInstance(KDProvNetAppObjectType type);

  protected:
    std::string sLunName;
    std::string sVolumeName;
    std::string sAggregateName;
    KDUint64 llJobId = 0;
    KDSO::LUNInfo *pLUNInfo = nullptr; // borrowed
};
