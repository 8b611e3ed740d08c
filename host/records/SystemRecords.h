// Records of file servers, aggregates and vservers exchanged with ManageONTAP.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The system information of a connection (GetSystemInformation).
struct MOSystemInfo {
    std::string sText4;
    std::string sAttr2;
    std::string sSystemName;
    std::string sText2;
    std::string sText1;
    std::string sAttr6;
    std::string sText5;
    std::string sAttr8;
    std::string sAttr9;
    std::string sAttr10;
    std::string sAttr11;
    std::string sText3;
    std::string sAttr13;
    std::int32_t iAttr14 = 0;

    void Clear() { *this = MOSystemInfo(); }
};

// One aggregate (GetAggrInfo).
struct MOAggregateInfo {
    std::string sName;
    std::string sText;
    std::int32_t iState = 15; // 2, 3, 8 and 13 are offline
    std::uint32_t iValueB = 0;
    std::uint64_t llTotalSize = 0;
    std::uint64_t llUsedSize = 0;
    std::uint64_t llAvailableSize = 0;
    std::uint64_t llAttr8 = 0;
    std::uint64_t llAttr9 = 0;
    std::uint32_t iValueA = 0;
    std::uint32_t iAttr11 = 0;
    std::uint32_t iAttr12 = 0;
    bool bAttr13 = false;
    bool bAttr14 = false;
    std::string sAttr15;
    std::string sAttr16;
    std::string sAttr17;
    std::string sAttr18;
    std::string sAttr19;
    std::string sAttr20;
    std::string sAttr21;
    std::string sAttr22;
    std::vector<std::string> vAttr23;
    std::vector<std::string> vNodes; // cluster nodes that host the aggregate
};

// The interfaces of one role (GetAliasList, and inside MOVserverInfo_t).
struct MOCModeAlias {
    std::int32_t iType = 0; // 1 NFS, 2 CIFS
    std::vector<std::string> vAddresses;
};

// One vserver (GetVserverList).
struct MOVserverInfo_t {
    std::string sName;
    std::string sNdmpHostName;
    std::string sZapiHostName;
    std::vector<MOCModeAlias> vAliases;
    std::int32_t iAttr5 = 0;
    std::int32_t iAttr6 = 0;
    std::string sAttr7;
    std::vector<std::string> vAggregates;
    std::string sUUID;
    std::string sAttr10;
    std::string sAttr11;
    std::string sAttr12;
    std::string sAttr13;
    std::string sAttr14;
};
