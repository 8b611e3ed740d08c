// Fuzz target for the readers of the SCSI replies that identify a NetApp LUN: the array's
// vendor-command reply and the standard INQUIRY data. The input is the reply itself, held in
// a buffer of exactly its size, so that any read past the end is caught; the values read
// must lie within the reply.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzRequire.h"
#include "identify/FileServerInquiry.h"

namespace {

bool WithinReply(const std::string &value, std::size_t size) {
    return value.size() < size && value.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 2 * kScsiBufferSize)
        return 0;
    std::unique_ptr<unsigned char[]> reply(new unsigned char[size ? size : 1]);
    if (size)
        std::memcpy(reply.get(), data, size);

    for (bool clusterMode : {false, true}) {
        VendorInquiryInfo info;
        const bool complete = ReadVendorInquiry(reply.get(), size, clusterMode, info);
        REQUIRE(complete == info.Complete());
        if (info.hasHostName)
            REQUIRE(WithinReply(info.hostName, size));
        if (info.hasLunPath)
            REQUIRE(WithinReply(info.lunPath, size));
        if (info.hasVolume)
            REQUIRE(WithinReply(info.volume, size));
    }
    const StandardInquiryInfo inquiry = ReadStandardInquiry(reply.get(), size);
    REQUIRE(inquiry.serial.size() <= 12 && inquiry.vendor.size() <= 8);
    REQUIRE(!inquiry.clusterMode || size >= 26);
    return 0;
}
