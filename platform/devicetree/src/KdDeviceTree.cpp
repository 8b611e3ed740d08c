/*
 * Opens simulated devices by path and makes the objects that stand for them. Both public open
 * calls run OpenOnce, which turns the outcome of TryOpen into a handle, an error or an exception;
 * getDevice adds the retry loop. TryOpen releases its lock on return, so the KdDevice constructor
 * takes the lock anew and the pause between attempts runs outside it.
 */
#include "devicetree/KdDeviceTree.h"

#include "kd/KdSleep.h"
#include "sim/Faults.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

namespace {

enum class Opening { Opened, Failed, Throws };

// One attempt to open path; reason holds why it failed.
Opening TryOpen(const std::string &path, bool &scsi, std::string &reason) {
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    ++world.hostDevices.opens;
    // The fault rule comes before the look-up, so it fails an attempt even for an unknown path and
    // does not use up openFailures.
    if (const sim::FaultRule *fault = sim::TakeFault(world, "getDevice", {path})) {
        reason = fault->text;
        return Opening::Failed;
    }
    sim::HostDevice *device = sim::FindHostDevice(world, path);
    if (!device) {
        reason = "Cannot open device [" + path + "]: no such device";
        return Opening::Failed;
    }
    if (device->throwOnOpen) {
        reason = "Device tree failure while opening [" + path + "]";
        return Opening::Throws;
    }
    if (device->openFailures > 0) {
        // Each such failure uses one up: with 2 set, getDevice succeeds on its third try.
        --device->openFailures;
        reason = "Cannot open device [" + path + "]: device not ready";
        return Opening::Failed;
    }
    scsi = device->kind != sim::DeviceKind::NotScsi;
    return Opening::Opened;
}

SP<KdDevice> OpenOnce(const std::string &path, CUxError &error) {
    bool scsi = false;
    std::string reason;
    const Opening opening = TryOpen(path, scsi, reason);
    if (opening == Opening::Throws)
        throw KdException(reason);
    if (opening == Opening::Failed) {
        error = CUxError(-1, FXCODELOCATION, reason);
        return SP<KdDevice>();
    }
    error = CUxError();
    return SP<KdDevice>(new KdDevice(path, scsi));
}

} // namespace

KdDevice::KdDevice(const std::string &path, bool scsi) : m_path(path), m_scsi(scsi) {
    sim::Lock lock(sim::WorldMutex());
    ++sim::TheWorld().hostDevices.liveDevices;
}

KdDevice::~KdDevice() {
    sim::Lock lock(sim::WorldMutex());
    --sim::TheWorld().hostDevices.liveDevices;
}

SP<KdDeviceIface> KdDevice::getInterface(const std::string &name) {
    if (!m_scsi || name != "KdDeviceScsiIface")
        return SP<KdDeviceIface>();
    return SP<KdDeviceIface>(new KdDeviceScsiIface(m_path));
}

SP<KdDevice> KdDeviceTree::getDeviceCheckNoRetry(const std::string &path, CUxError &error) {
    return OpenOnce(path, error);
}

SP<KdDevice> KdDeviceTree::getDevice(const std::string &path, CUxError &error) {
    for (int attempt = 1;; ++attempt) {
        SP<KdDevice> device = OpenOnce(path, error);
        // The last attempt returns without a pause, so a device that stays away costs four pauses,
        // 4000 ms in all, and error holds the last reason. An exception from OpenOnce ends the
        // loop at once.
        if (device || attempt == kOpenAttempts)
            return device;
        UXSLEEP_InTeRnAl(kRetryPauseMs);
    }
}
