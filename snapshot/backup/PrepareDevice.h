// The device phase of kdso_prepareDevices: one source device at a time, deciding whether it
// lies on a NetApp file server, which array entry, volume and path lie behind it and what
// its snapshot will be called, checking the array, and writing what later phases read as the
// device's snapshot metadata.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"
#include "snapshot/backup/PrepareDeviceState.h"

#include <string>

// How one device ends: counted as prepared, skipped (not counted, the next device follows)
// or failed (the call ends at once). Continue: a step passed and the device goes on.
enum class DeviceOutcome { Prepared, Skipped, Failed, Continue };

// What the device phase knows of one device.
struct PreparedDevice {
    KDSO::SnapInfo *item = nullptr;
    std::string device;     // the source device as the host names it
    std::string fileServer; // the name the device shows (SCSI inquiry, identifier)
    std::string volume;
    std::string path;
    std::string type; // "nfs", "unc", "native_netapp" or other (empty for an OS device)
    _NAArrayNameAndCreds entry;
    std::string snapUUID; // the host's id of the snapshot request
    std::string snapName;
};

// Runs the device phase for item; firstItem (the call's first item) receives the lines about
// the per-array switches. sourceDevice receives the device as the host names it (empty when
// it could not be read).
DeviceOutcome PrepareDevice(PrepareCallState &call, KDSO::SnapInfo *item, KDSO::SnapInfo *firstItem,
                            std::string &sourceDevice);

// ---- pieces shared by the device phase and its type branches (PrepareDeviceNas.cpp)

// Volumes made by the product's own cloning ("_KDclone" in the name) are refused unless a
// setting allows them; with the partial-success action flag the device is skipped instead.
// Continue when the volume is not such a clone or clones are allowed.
DeviceOutcome CheckProductCloneVolume(PreparedDevice &device);

// The branches by device type, on the device's open connection. Continue when the device
// goes on to its snapshot location; Failed or Skipped as the branch decides.
DeviceOutcome PrepareNfsExport(PrepareCallState &call, PreparedDevice &device, ManageONTAP &ontap);
DeviceOutcome PrepareCifsShare(PrepareCallState &call, PreparedDevice &device, ManageONTAP &ontap);
DeviceOutcome PrepareNativePath(PrepareCallState &call, PreparedDevice &device, ManageONTAP &ontap);

// Reports text on the item at level 2 and sets it with code (a report and its error code
// carry the same text).
void ReportFailure(KDSO::SnapInfo *item, int code, const std::string &text);
// Logs text on the item at level 2 under the preparation's tag and sets it with code.
void LogFailure(KDSO::SnapInfo *item, int code, const std::string &text);
// The host code and text for the connection's last array error.
void LastArrayError(ManageONTAP &ontap, std::uint32_t &code, std::string &text);

// ---- stored values

// SM_MDT_CONNECT_TYPE: "MONTAP_CONNECT_RPC" (0), "MONTAP_CONNECT_HTTPS" (2) and
// "MONTAP_CONNECT_HTTP" for 1 and every other value.
const char *ConnectTypeText(montapConnectType type);
// SM_MDT_VOLUME_SIZE: "<total bytes>|<used bytes>" in decimal.
std::string VolumeSizeText(const VolumeInfo_t &volume);
// SM_MDT_SNAP_UUID and SM_MDT_CLONE_SNAP_UUID: "<array>|<volume>|<snapshot>|<path>".
std::string SnapLocationText(const std::string &arrayName, const std::string &volume,
                             const std::string &snapName, const std::string &path);
