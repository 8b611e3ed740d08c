// The provisioning object of one LUN request: its details read from the host's request and
// the actions performed on the array (create, delete, resize and the clean-up of the volume
// made for it in KDProvNetAppLUNSpace.cpp; map and unmap in KDProvNetAppLUNMap.cpp).
#pragma once
#include "provisioning/KDProvNetApp.h"
#include "provisioning/MapInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class KDSprovNetAppLUN : public KDSprovNetApp {
  public:
    CUxError Create(ManageONTAP &ontap) override;
    CUxError Map(ManageONTAP &ontap) override;
    CUxError UnMap(ManageONTAP &ontap) override;
    CUxError Delete(ManageONTAP &ontap) override;
    CUxError Resize(ManageONTAP &ontap) override;
    CUxError Initialize() override;
    // Reads the LUN name, volume and aggregate (all three required) and the size.
    CUxError GetAndSetDetails(KDSO::LUNInfo *request, KDUint64 jobId) override;
    // The initiator groups the LUN at lunPath is mapped to.
    CUxError GetLUNInitiators(ManageONTAP &ontap, const std::string &lunPath,
                              std::vector<LunIgroupAssign_t> &groups) override;
    // Destroys the volume when it holds no LUN any more.
    CUxError DeleteVolume(ManageONTAP &ontap) override;

  private:
    // The first steps of Map and UnMap: the LUN's path, the map-info document and its hosts.
    CUxError ReadHostList(ManageONTAP &ontap, bool unmap, std::vector<mapInfo> &hosts);
    CUxError MapToHost(ManageONTAP &ontap, const mapInfo &host);
    CUxError RefuseUsedGroup(ManageONTAP &ontap, const std::string &group,
                             const std::vector<std::string> &initiators);
    CUxError LookUpLunPath(ManageONTAP &ontap);

    std::string sLunPath;
    KDUint64 llLunSize = 0;
    std::string sOSType;
};
