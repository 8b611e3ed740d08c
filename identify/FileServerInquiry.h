// Readers of the two SCSI replies that tell a NetApp LUN and where it lives: the standard
// INQUIRY data and the array's vendor command reply.
//
// Vendor command reply: bytes 0-3 the end offset T of the valid data (big-endian, signed),
// 4-7 not read, descriptors from offset 8. A descriptor at d is [type, -, length L (2 bytes,
// big-endian; the next descriptor starts at d + L)] followed by its payload: type 0x00 the
// file-server host name at +4, type 0x10 the LUN path at +4, type 0x11 the volume name at +8
// (7-mode) or +20 (cluster mode); texts end at a NUL. Other types are passed over; a later
// descriptor of a type already seen replaces the earlier value.
#pragma once
#include <cstddef>
#include <string>

constexpr std::size_t kScsiBufferSize = 4096;
constexpr std::size_t kInquiryDataSize = 256;

// The standard INQUIRY CDB (allocation length 255) and the array's vendor command
// (allocation length 4096).
extern const unsigned char kStandardInquiryCdb[6];
extern const unsigned char kVendorInquiryCdb[10];

struct StandardInquiryInfo {
    std::string vendor;       // bytes 8-15 as they stand (empty when byte 8 is zero)
    bool netapp = false;      // bytes 8-13 read "NETAPP"
    bool clusterMode = false; // bytes 16-25 read "LUN C-Mode"
    std::string serial;       // bytes 36-47
};

// Reads INQUIRY data of size bytes (fields past size read as absent).
StandardInquiryInfo ReadStandardInquiry(const unsigned char *data, std::size_t size);

struct VendorInquiryInfo {
    std::string hostName;
    std::string lunPath;
    std::string volume;
    bool hasHostName = false;
    bool hasLunPath = false;
    bool hasVolume = false;
    bool Complete() const { return hasHostName && hasLunPath && hasVolume; }
};

// Walks the descriptors of a vendor-command reply of size bytes until all three types are
// seen, the end offset T is reached, or a descriptor would start past the reply. A
// descriptor of length 0 makes the reply malformed (false). Nothing is read beyond size
// bytes: a text without a NUL ends at the reply's end. True when all three descriptors were
// found.
bool ReadVendorInquiry(const unsigned char *reply, std::size_t size, bool clusterMode,
                       VendorInquiryInfo &info);
