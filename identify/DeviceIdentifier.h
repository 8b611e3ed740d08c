// The device identifier: the brace-enclosed key:value text by which the host names a source
// device that is not a local SCSI disk (the VMware host identifier, a text of the same shape,
// and its reader are in HostIdentifier.h).
//
//   device identifier  {lunuuid:<uuid or path>,targetidentifier:<target>,type:<type>,
//                       targethostname:<host>,qmktype:<agent>}
//                      type "nfs", "unc", "native_netapp", "iscsi" or "fc"; values escaped
//                      with formatString (a comma always ends a value)
#pragma once
#include "identify/HostIdentifier.h"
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
