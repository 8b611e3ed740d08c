// The world the preparation tests run against, and the items of a job.
//
//   cluster1   cluster, 10.0.0.1, ONTAP 9.8, registered as 11 (its management interface)
//     svm1     vserver, vsadmin, registered as 12; interfaces svm1-nfs 10.0.1.1 (NFS),
//              svm1-cifs 10.0.1.2 (CIFS), svm1-iscsi 10.0.1.5 (iSCSI)
//              volA: LUNs /vol/volA/lun1 and /vol/volA/lun3; volB: LUN /vol/volB/lun2 (all
//                    mapped to the machine's initiator)
//              volN: junction /volN, export policy pol1 (one rule for 10.0.0.0/24), option
//                    no_i2p "on"
//              volC: junction /volC, share share1 at /volC/dir (ACL Everyone full_control,
//                    properties browsable, oplocks, changenotify)
//     svm2     vserver with interface svm2-data 10.0.3.1, not registered; volume vol2 with
//              LUN /vol/vol2/lun5 mapped to the machine
//   filer7     7-mode filer, 10.0.2.1, registered as 13
//              vol7: LUN /vol/vol7/lun7 mapped to the machine
//              vol9: export /vol/vol9/exp (read-write host adminhost), share share7 at
//                    /vol/vol9/cifs, option no_i2p "on"
// Job id 42; the world's clock stands at kStartTime.
#pragma once
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "snap_test_support.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace preparetest {

extern const char *const kInitiator;
constexpr std::uint32_t kStartTime = 1767225600;

void BuildPrepareWorld();

// The machine's first device node of a LUN (vserver or filer, LUN path).
std::string DeviceOf(const std::string &system, const std::string &lunPath);

// Adds svm1's volume data_KDclone1 (a volume of the product's own cloning) with the LUN
// /vol/data_KDclone1/lunk mapped to the machine; the LUN's device.
std::string AddProductCloneVolumeLun();

// Device identifiers of NAS sources.
std::string NfsIdentifier(const std::string &exportPath, const std::string &server);
std::string UncIdentifier(const std::string &server, const std::string &share);
std::string NativeIdentifier(const std::string &filer, const std::string &volume,
                             const std::string &path);

// Settings: those of the snap-phase tests.
using snaptest::SetAdditionalSetting;
using snaptest::SetRegInt;

// The items of one job and the arrays handed to the entry points.
class Job {
  public:
    // One item with that source device and snapshot UUID; returns its index.
    std::size_t Add(const std::string &sourceDevice, const std::string &snapUUID,
                    std::uint32_t optionBits = 0);
    hostsim::SnapItem &operator[](std::size_t i) { return *items_.at(i); }
    KDSO::SnapInfo **Items();
    std::int16_t Count() const { return static_cast<std::int16_t>(items_.size()); }
    int Prepare();
    int Unprepare();
    hostsim::OSUtil util{42};

  private:
    std::vector<std::unique_ptr<hostsim::SnapItem>> items_;
    std::vector<KDSO::SnapInfo *> pointers_;
};

// The texts written for a metadata type, in order (SetSnapMetadata and SetSnapMetadata2).
std::vector<std::string> Writes(const hostsim::SnapItem &item, int type);
// The first text written for a type ("" when none).
std::string FirstWrite(const hostsim::SnapItem &item, int type);
// The item's report texts and log texts.
std::vector<std::string> Reports(const hostsim::SnapItem &item);
std::vector<std::string> LogTexts(const hostsim::SnapItem &item);
bool Reported(const hostsim::SnapItem &item, const std::string &text);
bool Logged(const hostsim::SnapItem &item, const std::string &text);

// A volume option as the world holds it ("" when not set).
std::string VolumeOption(const std::string &system, const std::string &volume,
                         const std::string &option);

} // namespace preparetest
