/*
 * Decodes raw SCSI reply bytes into strings and flags; it sends nothing and keeps no state between
 * calls. The standard reply has to be read first, because its cluster-mode flag decides where the
 * volume name lies in the vendor reply. ReadVendorInquiry then steps from descriptor to descriptor
 * and lets TakeDescriptor fill the result, stopping as soon as host name, LUN path and volume are
 * all there. Reads are bounded by the size the caller passes, not by lengths found in the reply.
 */
#include "identify/FileServerInquiry.h"

#include <cstdint>
#include <cstring>

const unsigned char kStandardInquiryCdb[6] = {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00};
// Bytes 7 and 8 (0x10 0x00) are the allocation length 4096, the same as kScsiBufferSize; change
// the two together.
const unsigned char kVendorInquiryCdb[10] = {0xC0, 0x00, 0x01, 0x0A, 0x98,
                                             0x0A, 0x00, 0x10, 0x00, 0x00};

namespace {

constexpr unsigned char kHostNameDescriptor = 0x00;
constexpr unsigned char kLunPathDescriptor = 0x10;
constexpr unsigned char kVolumeDescriptor = 0x11;
constexpr std::size_t kFirstDescriptor = 8;
constexpr std::size_t kDescriptorHeader = 4;

// Bytes [at, at + length) as text, cut at the reply's end.
std::string Field(const unsigned char *data, std::size_t size, std::size_t at, std::size_t length) {
    if (at >= size)
        return std::string();
    // Subtracting instead of adding at + length cannot overflow, since at < size here. With size
    // 40, at 36 and length 12 the field is cut to 4 bytes.
    const std::size_t available = size - at < length ? size - at : length;
    return std::string(reinterpret_cast<const char *>(data + at), available);
}

bool FieldIs(const unsigned char *data, std::size_t size, std::size_t at, const char *text) {
    const std::size_t length = std::strlen(text);
    // The size test comes first, so memcmp never reads past the reply; a field that is cut short
    // simply does not match.
    return at + length <= size && std::memcmp(data + at, text, length) == 0;
}

// A NUL-terminated text from at, ending at the reply's end when no NUL follows.
std::string Text(const unsigned char *reply, std::size_t size, std::size_t at) {
    if (at >= size)
        return std::string();
    const void *nul = std::memchr(reply + at, '\0', size - at);
    const std::size_t end =
        nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - reply) : size;
    return std::string(reinterpret_cast<const char *>(reply + at), end - at);
}

std::int32_t EndOffset(const unsigned char *reply) {
    const std::uint32_t raw = static_cast<std::uint32_t>(reply[0]) << 24 |
                              static_cast<std::uint32_t>(reply[1]) << 16 |
                              static_cast<std::uint32_t>(reply[2]) << 8 | reply[3];
    // The sign matters to the walk: bytes 00 00 01 2C give 300, while a first byte of 0x80 or more
    // gives a negative end, at which ReadVendorInquiry stops before the first descriptor.
    return static_cast<std::int32_t>(raw);
}

// Takes the value of a descriptor of a known type; a value that would start past the reply
// does not count.
void TakeDescriptor(const unsigned char *reply, std::size_t size, std::size_t at, bool clusterMode,
                    VendorInquiryInfo &info) {
    std::string *value = nullptr;
    bool *seen = nullptr;
    std::size_t offset = 4;
    switch (reply[at]) {
    case kHostNameDescriptor:
        value = &info.hostName;
        seen = &info.hasHostName;
        break;
    case kLunPathDescriptor:
        value = &info.lunPath;
        seen = &info.hasLunPath;
        break;
    case kVolumeDescriptor:
        value = &info.volume;
        seen = &info.hasVolume;
        offset = clusterMode ? 20 : 8;
        break;
    default:
        return;
    }
    // The flag stays unset here, so Complete() remains false and the walk goes on to look for
    // another descriptor of this type.
    if (at + offset >= size)
        return;
    *value = Text(reply, size, at + offset);
    *seen = true;
}

} // namespace

StandardInquiryInfo ReadStandardInquiry(const unsigned char *data, std::size_t size) {
    StandardInquiryInfo info;
    if (!data)
        return info;
    if (size > 8 && data[8] != 0)
        info.vendor = Field(data, size, 8, 8);
    info.netapp = FieldIs(data, size, 8, "NETAPP");
    info.clusterMode = FieldIs(data, size, 16, "LUN C-Mode");
    info.serial = Field(data, size, 36, 12);
    return info;
}

bool ReadVendorInquiry(const unsigned char *reply, std::size_t size, bool clusterMode,
                       VendorInquiryInfo &info) {
    // Clears what an earlier call left, so Complete() counts only what this reply holds.
    info = VendorInquiryInfo();
    if (!reply || size < kFirstDescriptor)
        return false;
    const std::int32_t end = EndOffset(reply);
    std::size_t at = 0;
    // The first pass adds this step to 0 and lands on the first descriptor at 8. From then on the
    // step is the descriptor's own length: 00 14 at offset 8 moves the walk to 28.
    std::size_t step = kFirstDescriptor;
    while (!info.Complete()) {
        at += step;
        // Only the four header bytes must fit here, as the length is read next; TakeDescriptor
        // checks the payload itself.
        if (end < 0 || at >= static_cast<std::size_t>(end) || at + kDescriptorHeader > size)
            break;
        step = static_cast<std::size_t>(reply[at + 2]) << 8 | reply[at + 3];
        // Values taken before this point stay in info although the result is false, so callers
        // must go by the result.
        if (step == 0)
            return false; // would never advance: the reply is malformed
        TakeDescriptor(reply, size, at, clusterMode, info);
    }
    return info.Complete();
}
