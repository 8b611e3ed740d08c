/*
 * Asks a disk over SCSI which file server, LUN path and volume stand behind it. Both entry points
 * build a ScsiRoute for logging, check that the inquiry data names NetApp, and finish in
 * AskVendorCommand with the cluster-mode flag from that data. One sends the standard inquiry
 * itself, so it must open the device first; the other gets the inquiry data from its caller and
 * opens the device only after the vendor check. Failures are logged where they occur and come back
 * as false, with the three output strings untouched.
 */
#include "identify/FileServerScsi.h"

#include "devicetree/KdDeviceTree.h"
#include "identify/FileServerInquiry.h"
#include "kd/EvDebug.h"

#include <cstdio>
#include <cstring>

namespace {

const char *const kSendFailedText = "Fail to send scsi inquiry cdb, caught exception: ";
const char *const kOpenFailedText = "KdDeviceTree::getDevice exception caught :";

// What the helpers need for opening and logging. device is a reference, so the caller's string
// must outlive the route.
struct ScsiRoute {
    KDUint64 jobId;
    const char *tag;
    const std::string &device;
    EvDebug log;
};

// The signature shared by the two KdDeviceTree openers, so that OpenDevice serves the route with
// retries and the one without.
typedef SP<KdDevice> (*DeviceOpener)(const std::string &, CUxError &);

// Opens the device; null after logging why. A device-tree failure raised as KdException is
// logged the same way.
SP<KdDevice> OpenDevice(ScsiRoute &route, DeviceOpener open) {
    CUxError error;
    SP<KdDevice> device;
    try {
        device = open(route.device, error);
    } catch (const KdException &failure) {
        route.log.DebugLvl(route.tag, -1, route.jobId, "%s%s", kOpenFailedText,
                           failure.getMessage().c_str());
        return SP<KdDevice>();
    }
    // Here the opener returned null without throwing, so the reason is in error and not in an
    // exception. Both cases log the same leading text.
    if (!device)
        route.log.DebugLvl(route.tag, -1, route.jobId, "%s%s", kOpenFailedText,
                           error.AsString().c_str());
    return device;
}

// The device and its SCSI interface; scsi is null after logging why.
struct OpenedScsi {
    // Kept next to the interface so that the device reference lives as long as the caller works
    // with scsi.
    SP<KdDevice> device;
    SP<KdDeviceScsiIface> scsi;
};

OpenedScsi OpenScsi(ScsiRoute &route, DeviceOpener open) {
    OpenedScsi opened;
    opened.device = OpenDevice(route, open);
    // scsi is still null here, so callers need to test only that one member for both kinds of
    // failure.
    if (!opened.device)
        return opened;
    SP<KdDeviceIface> iface = opened.device->getInterface("KdDeviceScsiIface");
    opened.scsi = SP<KdDeviceScsiIface>(dynamic_cast<KdDeviceScsiIface *>(iface.get()));
    if (!opened.scsi)
        route.log.DebugLvl(route.tag, -1, route.jobId, "'%s' is not SCSI device",
                           route.device.c_str());
    return opened;
}

// Sends cdb into a zeroed buffer; false after logging the failure.
bool Send(ScsiRoute &route, KdDeviceScsiIface &scsi, const unsigned char *cdb, int cdbLength,
          unsigned char *buffer) {
    // The readers are given the full buffer size, not the number of bytes the device returned, so
    // whatever the device does not fill must be zero. An untouched buffer then has end offset 0,
    // and ReadVendorInquiry stops at once instead of reading leftovers of the previous command.
    std::memset(buffer, 0, kScsiBufferSize);
    CUxError error;
    // Only -1 counts as a failed send; any other result goes on to the reader.
    if (scsi.sendScsiCommand(cdb, cdbLength, buffer, static_cast<int>(kScsiBufferSize), 0, 1,
                             nullptr, 0, 10, error) == -1) {
        route.log.DebugLvl(route.tag, -1, route.jobId, "%s%s", kSendFailedText,
                           error.AsString().c_str());
        return false;
    }
    return true;
}

// Logs the vendor; false (logged) when it is not NetApp's.
bool IsNetAppDisk(ScsiRoute &route, const StandardInquiryInfo &inquiry) {
    if (!inquiry.vendor.empty())
        route.log.DebugLvl(route.tag, 2, route.jobId, "Found Device:[%s] Vendor:[%.8s]",
                           route.device.c_str(), inquiry.vendor.c_str());
    if (!inquiry.netapp)
        route.log.DebugLvl(route.tag, -1, route.jobId, "Not a netapp disk...");
    return inquiry.netapp;
}

void LogSerial(ScsiRoute &route, const std::string &serial) {
    std::string hex;
    char pair[3];
    // The unsigned type keeps bytes from 0x80 up positive. As a negative char, 0x9C would format
    // as FFFFFF9C and be cut to FF by the three-byte buffer.
    for (unsigned char c : serial) {
        std::snprintf(pair, sizeof pair, "%02X", c);
        hex += pair;
    }
    // The text form ends at the first NUL in the serial, while the hex form shows every byte.
    route.log.DebugLvl(route.tag, 2, route.jobId, "LUN serial number [%s]", serial.c_str());
    route.log.DebugLvl(route.tag, 2, route.jobId, "LUN serial number in Hex [%s]", hex.c_str());
}

// The vendor command and its descriptors; the outputs are set only from a complete reply.
bool AskVendorCommand(ScsiRoute &route, KdDeviceScsiIface &scsi, bool clusterMode,
                      unsigned char *buffer, std::string &fileServer, std::string &path,
                      std::string &volume) {
    if (!Send(route, scsi, kVendorInquiryCdb, sizeof kVendorInquiryCdb, buffer))
        return false;
    VendorInquiryInfo info;
    const bool complete = ReadVendorInquiry(buffer, kScsiBufferSize, clusterMode, info);
    // Logged before the completeness test, so a partial reply still shows which of the three
    // values came through.
    route.log.DebugLvl(route.tag, 2, route.jobId, "Drive:[%s] Host:[%s] LUNPath:[%s] Volume:[%s]",
                       route.device.c_str(), info.hostName.c_str(), info.lunPath.c_str(),
                       info.volume.c_str());
    if (!complete)
        return false;
    // Assigned together and only now, so a caller never sees a mix of old and new values after a
    // failure.
    fileServer = info.hostName;
    path = info.lunPath;
    volume = info.volume;
    return true;
}

} // namespace

bool DetermineFileServerByScsi(KDUint64 jobId, const char *tag, const std::string &device,
                               std::string &fileServer, std::string &path, std::string &volume) {
    ScsiRoute route{jobId, tag, device, EvDebug()};
    const OpenedScsi opened = OpenScsi(route, &KdDeviceTree::getDeviceCheckNoRetry);
    if (!opened.scsi)
        return false;
    KdDeviceScsiIface &scsi = *opened.scsi;
    unsigned char buffer[kScsiBufferSize];
    if (!Send(route, scsi, kStandardInquiryCdb, sizeof kStandardInquiryCdb, buffer))
        return false;
    // The result holds copies of the fields, which is why the same buffer can be zeroed and reused
    // for the vendor command below.
    const StandardInquiryInfo inquiry = ReadStandardInquiry(buffer, kScsiBufferSize);
    if (!IsNetAppDisk(route, inquiry))
        return false;
    LogSerial(route, inquiry.serial);
    return AskVendorCommand(route, scsi, inquiry.clusterMode, buffer, fileServer, path, volume);
}

bool DetermineFileServerByInquiryData(KDUint64 jobId, const char *tag, const std::string &device,
                                      const unsigned char *inquiryData, std::string &fileServer,
                                      std::string &path, std::string &volume) {
    ScsiRoute route{jobId, tag, device, EvDebug()};
    // Null inquiry data reads as a disk that is not NetApp's and ends in false below. Otherwise
    // the caller must supply kInquiryDataSize readable bytes, as no length is passed.
    const StandardInquiryInfo inquiry = ReadStandardInquiry(inquiryData, kInquiryDataSize);
    if (!IsNetAppDisk(route, inquiry))
        return false;
    // Opened after the vendor check, so a disk of another vendor costs no device access.
    const OpenedScsi opened = OpenScsi(route, &KdDeviceTree::getDevice);
    if (!opened.scsi)
        return false;
    unsigned char buffer[kScsiBufferSize];
    return AskVendorCommand(route, *opened.scsi, inquiry.clusterMode, buffer, fileServer, path,
                            volume);
}
