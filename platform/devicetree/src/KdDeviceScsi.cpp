/*
 * Answers SCSI commands for a simulated device from the shared world, holding the world's lock
 * from recording the command to its outcome. sendScsiCommand checks its arguments, logs the
 * command, lets a fault rule take precedence, and otherwise has Reply recognise the CDB and fetch
 * the answer. Success copies the data and clears the error; failure returns -1 with a reason.
 * Constructor and destructor keep the world's count of live interfaces.
 */
#include "devicetree/KdDeviceTree.h"

#include "sim/Faults.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr unsigned char kInquiry = 0x12;
constexpr unsigned char kVendorCommand = 0xC0;
// Bytes 1-5 of the array's vendor command.
const unsigned char kVendorSignature[] = {0x00, 0x01, 0x0A, 0x98, 0x0A};

bool ValidCdbLength(int length) {
    return length == 6 || length == 10 || length == 12 || length == 16;
}

// The reply the CDB asks for and the allocation length it gives; false when the device does
// not answer that CDB (reason says why).
bool Reply(sim::World &world, const std::string &device, const unsigned char *cdb, int cdbLength,
           std::vector<std::uint8_t> &reply, std::size_t &allocation, std::string &reason) {
    // Bit 0 of byte 1 asks for vital product data, which is refused, as is a page code in byte 2.
    if (cdb[0] == kInquiry && cdbLength == 6 && (cdb[1] & 0x01) == 0 && cdb[2] == 0) {
        // Bytes 3 and 4 are big-endian: 00 60 gives 96.
        allocation = static_cast<std::size_t>(cdb[3]) << 8 | cdb[4];
        return sim::StandardInquiry(world, device, reply, reason);
    }
    if (cdb[0] == kVendorCommand && cdbLength == 10 &&
        std::equal(std::begin(kVendorSignature), std::end(kVendorSignature), cdb + 1)) {
        allocation = static_cast<std::size_t>(cdb[7]) << 8 | cdb[8];
        return sim::VendorInquiry(world, device, reply, reason);
    }
    reason = device + ": illegal request (command not supported)";
    return false;
}

} // namespace

KdDeviceScsiIface::KdDeviceScsiIface(const std::string &device) : m_device(device) {
    sim::Lock lock(sim::WorldMutex());
    ++sim::TheWorld().hostDevices.liveInterfaces;
}

KdDeviceScsiIface::~KdDeviceScsiIface() {
    sim::Lock lock(sim::WorldMutex());
    --sim::TheWorld().hostDevices.liveInterfaces;
}

int KdDeviceScsiIface::sendScsiCommand(const unsigned char *cdb, int cdbLength, unsigned char *data,
                                       int dataLength, int /*direction*/, int /*flags*/,
                                       unsigned char * /*sense*/, int /*senseLength*/,
                                       int /*timeoutSeconds*/, CUxError &error) {
    // Rejected calls return before the log entry is made. The check also guarantees Reply at least
    // six CDB bytes.
    if (!cdb || !ValidCdbLength(cdbLength) || !data || dataLength <= 0) {
        error = CUxError(-1, FXCODELOCATION, "Invalid SCSI command for [" + m_device + "]");
        return -1;
    }
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    world.hostDevices.scsiCommands.push_back(
        sim::ScsiCommand{m_device, std::vector<std::uint8_t>(cdb, cdb + cdbLength), false});
    const std::size_t record = world.hostDevices.scsiCommands.size() - 1;

    std::vector<std::uint8_t> reply;
    std::size_t allocation = 0;
    std::string reason;
    if (const sim::FaultRule *fault = sim::TakeFault(world, "sendScsiCommand", {m_device}))
        reason = fault->text.empty() ? "SCSI command failed" : fault->text;
    else if (Reply(world, m_device, cdb, cdbLength, reply, allocation, reason))
        reason.clear();
    // A non-empty reason is the sole mark of failure, hence the default text above for a fault
    // rule without one.
    if (!reason.empty()) {
        error = CUxError(-1, FXCODELOCATION, reason);
        return -1;
    }
    // The smallest limit wins: an allocation of 96, a buffer of 36 and a 96-byte reply copy 36
    // bytes. An allocation of 0 succeeds with nothing copied.
    const std::size_t count =
        std::min({allocation, static_cast<std::size_t>(dataLength), reply.size()});
    std::copy(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(count), data);
    world.hostDevices.scsiCommands[record].succeeded = true;
    error = CUxError();
    return static_cast<int>(count);
}
