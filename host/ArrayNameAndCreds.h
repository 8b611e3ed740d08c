// One array entry of the product's array management as the plug-in uses it: a 7-mode file
// server, a cluster or one of its vservers, or an OCUM/DFM management server. A plain value:
// copied and assigned field by field; Clear restores the defaults. The passwords are kept
// exactly as the host supplies them and are never logged.
#pragma once
#include "host/records/OntapTypes.h"

#include <cstdint>
#include <string>

struct _NAArrayNameAndCreds {
    std::string sArrayName;          // "arrayId"; the key of look-ups by name
    std::string sClusterName;        // the cluster behind a vserver reached by tunneling
    std::string sVserverName;        // "vServer"
    std::string sUserName;           // "hostUserName"; the cluster's login when tunneling
    std::string sPassword;           // "hostPassword", opaque
    std::int32_t iControlHostId = 0; // "hostid"; the key of look-ups by id
    ::eDFMType eDFMType = DFM_TYPE_NONE;
    std::string sPartnerName; // MetroCluster partner
    std::string sPartnerUserName;
    std::string sPartnerPassword; // opaque
    bool bPartnerActive = false;
    bool bIsClusterInterface = false;       // host flags bit 4
    std::int32_t iClusterControlHostId = 0; // 0 = none
    std::string sUniqueId;                  // "uniqueId"

    void Clear() { *this = _NAArrayNameAndCreds(); }
    // An entry without a name, login or password cannot be used to connect.
    bool IsEmpty() const { return sArrayName.empty() || sUserName.empty() || sPassword.empty(); }
};
