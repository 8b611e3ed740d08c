// The array connection of one provisioning call: aimed before each LUN at the array the
// LUN's request names, with the request's own credentials, and the provisioning object of
// the LUN being worked on.
#pragma once
#include "host/KDSOHost.h"
#include "kd/CUxError.h"
#include "kd/KdTypes.h"
#include "ontap/ManageONTAP.h"
#include "provisioning/KDProvNetApp.h"

#include <memory>

class KDSProvNetAppConnection final {
  public:
    KDSProvNetAppConnection() = default;
    KDSProvNetAppConnection(const KDSProvNetAppConnection &) = delete;
    KDSProvNetAppConnection &operator=(const KDSProvNetAppConnection &) = delete;

    // Sets the request's file server, physical file server, vserver, login and password on
    // the connection (each as soon as it is read); the first value that cannot be read ends it.
    virtual CUxError GetAndSetDetails(KDSO::LUNInfo *request, KDUint64 jobId);

    ManageONTAP &Ontap() { return oOntap; }
    // Takes the object of the next LUN, releasing the one held.
    void SetProvObject(KDSprovNetApp *object) { pProvObject.reset(object); }
    KDSprovNetApp *ProvObject() const { return pProvObject.get(); }

  private:
    // Declared first, so destroyed after the provisioning object.
    ManageONTAP oOntap;
    std::unique_ptr<KDSprovNetApp> pProvObject;
};
