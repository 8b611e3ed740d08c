// The maker's device tree: opens the machine's block devices by path and hands out their
// interfaces, of which the plug-in uses the SCSI one ("KdDeviceScsiIface") to send command
// descriptor blocks.
//
// Stand-in behaviour (over the devices of the simulated machine, sim/HostDevices.h):
//  - getDeviceCheckNoRetry tries to open the device once; getDevice tries up to
//    KdDeviceTree::kOpenAttempts times, sleeping KdDeviceTree::kRetryPauseMs between tries
//    (on the world's clock). A path that is not a device of the machine, or a device that is
//    not ready yet, gives a null handle with the reason in the error. A device told to throw
//    raises KdException. A fault rule of method "getDevice" on the path fails an attempt.
//  - KdDevice::getInterface answers "KdDeviceScsiIface" for SCSI disks (LUNs and foreign
//    disks) and null for any other name or device.
//  - KdDeviceScsiIface::sendScsiCommand answers the standard INQUIRY (12 00 00 00 <len> 00,
//    no vital product data page) and the array's vendor command (C0 00 01 0A 98 0A 00 <len>
//    00 00) of a LUN from the world as it is when the command is sent; data-in beyond the
//    reply is left as the caller had it. Any other CDB, a foreign disk's vendor command, a
//    LUN that is gone or offline, or a fault rule of method "sendScsiCommand" on the device's
//    path gives -1 with the reason in the error. On success it returns the bytes transferred.
//    Every command is recorded in the world (HostDevices::scsiCommands).
//  - Live device and interface objects are counted in the world (HostDevices::liveDevices,
//    liveInterfaces).
#pragma once
#include "kd/CUxError.h"
#include "kd/KdException.h"
#include "kd/SP.h"

#include <string>

// Base of every interface a device hands out.
class KdDeviceIface : public SPBase {
  public:
    ~KdDeviceIface() override = default;
    virtual const char *getName() const = 0;
};

class KdDeviceScsiIface : public KdDeviceIface {
  public:
    explicit KdDeviceScsiIface(const std::string &device);
    ~KdDeviceScsiIface() override;
    KdDeviceScsiIface(const KdDeviceScsiIface &) = delete;
    KdDeviceScsiIface &operator=(const KdDeviceScsiIface &) = delete;

    const char *getName() const override { return "KdDeviceScsiIface"; }

    // Sends cdb (cdbLength 6, 10, 12 or 16 bytes) with a data-in buffer of dataLength bytes.
    // direction, flags, sense, senseLength and timeoutSeconds are accepted as given. -1 on
    // failure (error holds why), otherwise the number of bytes transferred.
    int sendScsiCommand(const unsigned char *cdb, int cdbLength, unsigned char *data,
                        int dataLength, int direction, int flags, unsigned char *sense,
                        int senseLength, int timeoutSeconds, CUxError &error);

  private:
    std::string m_device;
};

class KdDevice : public SPBase {
  public:
    KdDevice(const std::string &path, bool scsi);
    ~KdDevice() override;
    KdDevice(const KdDevice &) = delete;
    KdDevice &operator=(const KdDevice &) = delete;

    const std::string &getPath() const { return m_path; }
    // The named interface, or null when the device has none of that name.
    SP<KdDeviceIface> getInterface(const std::string &name);

  private:
    std::string m_path;
    bool m_scsi;
};

class KdDeviceTree {
  public:
    static constexpr int kOpenAttempts = 5;
    static constexpr unsigned kRetryPauseMs = 1000;

    // Opens a device, retrying while it is not there or not ready.
    static SP<KdDevice> getDevice(const std::string &path, CUxError &error);
    // Opens a device with one attempt.
    static SP<KdDevice> getDeviceCheckNoRetry(const std::string &path, CUxError &error);
};
