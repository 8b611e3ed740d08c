// The device identifier and the VMware host identifier: brace-enclosed key:value texts by
// which the host names a source device that is not a local SCSI disk, and a VMware mount
// target.
//
//   device identifier  {lunuuid:<uuid or path>,targetidentifier:<target>,type:<type>,
//                       targethostname:<host>,qmktype:<agent>}
//                      type "nfs", "unc", "native_netapp", "iscsi" or "fc"; values escaped
//                      with formatString (a comma always ends a value)
//   host identifier    {vcname:<vCenter>,esxname:<ESX host>,vmkernel:<a>|<b>|,clusterId:<c>}
//                      values not escaped; may hold a "password:" pair
#pragma once
#include "kd/KdTypes.h"

#include <string>
#include <vector>

// Splits a device identifier. identifier is the LUN serial number for LUN types, the lunuuid
// value unchanged for "nfs" and "unc", and empty for "native_netapp". All five outputs are
// cleared first; an absent key leaves its output empty. A targetidentifier that is the last
// pair is upper-cased; a targethostname that is the last pair loses its port unless the type
// is "nfs"; a host name holding ':' loses its brackets and is normalised as an IPv6 address;
// an "fc" target WWPN loses its colons and is upper-cased. False for an empty text, or when
// the identifier cannot be derived from lunuuid.
bool ParseDeviceIdentifier(KDUint64 jobId, std::string deviceIdentifier, std::string &identifier,
                           std::string &targetIdentifier, std::string &targetHostName,
                           std::string &type, std::string &qmkType);

// For "nfs" and "unc" the lunuuid unchanged; for the LUN types the 12-character serial number
// that lunuuid's 24 hexadecimal digits from position 18 encode (it ends early at a zero
// byte). False when those digits are not all there or not all hexadecimal.
bool GetIdentifierFromUUID(KDUint64 jobId, std::string lunUuid, std::string type,
                           std::string &identifier);

// Splits a VMware host identifier. esxName, vcName and the address list are cleared first;
// clusterId keeps the caller's value unless its key and a terminator are found.
void getESXFromHostIdentifier(const std::string &hostIdentifier, std::string &esxName,
                              std::string &vcName, std::string &clusterId,
                              std::vector<std::string> &vmkernelAddresses);

// The host identifier as it may be logged: every password value masked.
std::string MaskVMWareHostIdentifier(const std::string &hostIdentifier);

// Logs the host identifier with its password masked; always true.
bool PrintVMWareHostIdentifier(const std::string &hostIdentifier);
