// The map-info document of LUN mapping: which hosts a LUN is mapped to or unmapped from,
// with their initiators, protocol and operating system, and the names and OS types that
// mapping derives from it.
//
//   {"hosts": [{"hostname": "client1", "hostos": "Red Hat Enterprise Linux 8",
//               "protocol": "3", "endpoints": [{"endpoint": "iqn.1994-05.com.redhat:c1"}]}]}
//
// Protocol 3 is iSCSI and 4 Fibre Channel.
#pragma once
#include "kd/KdTypes.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int16_t kMapProtocolIscsi = 3;
constexpr std::int16_t kMapProtocolFc = 4;

// One host entry of the document.
struct mapInfo {
    std::string hostname;
    std::vector<std::string> endpoints;
    std::int16_t protocol = 0;
    std::string hostos;
};

// Appends one record per entry of "hosts"; true when the text parsed into a non-empty
// object. Members that are missing or of another type leave their field at its default.
bool ParseMapInfo(const char *document, KDUint64 jobId, std::vector<mapInfo> &hosts);

// The protocol number of a "protocol" text: a decimal number after leading blanks; 0 when
// the text does not start with one or the number does not fit in 16 bits.
std::int16_t ParseMapProtocol(const std::string &text);

// Replaces a host OS text with the initiator-group OS type it names ("" for none).
void xlateOsType(std::string &osType);

// The provisioning initiator group of a host: "<host>_igroup_provisioning_iscsi" or "..._fc".
std::string ProvisioningIgroupName(const std::string &host, std::int16_t protocol);
