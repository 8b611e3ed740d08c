// Records of LUNs and initiator groups exchanged with ManageONTAP.
#pragma once
#include "host/records/OntapTypes.h"
#include <cstdint>
#include <string>
#include <vector>

// One LUN (GetLunsInfo).
struct LunInfo_t {
    std::string sCloneParent; // non-empty for a LUN clone backed by a snapshot
    std::int32_t iAttr2 = 0;
    std::string sBackingSnapName; // the snapshot behind a LUN clone
    std::int32_t iAttr4 = 0;
    bool bAttr5 = false;
    bool bAttr6 = false;
    std::string sText3;
    bool bOnline = false;
    std::string sPath; // "/vol/<volume>/<lun>"
    bool bAttr10 = false;
    std::string sAttr11;
    std::string sAttr12;
    std::uint64_t llSize = 0;
    std::uint64_t llUsedSize = 0;
    bool bAttr15 = false;
    std::string sText2;
    std::string sText1;
    std::string sAttr18;
};

// One initiator group a LUN is (to be) mapped to. The caller fills the first four fields;
// AssignLunToInitiator fills the last four.
struct LunIgroupAssign_t {
    std::string sIgroupName;
    std::vector<std::string> vInitiators;
    std::string sOsType; // "USERCREATED" marks a group the user defined
    bool bIsIscsi = false;
    std::int32_t iLunId = -1;
    std::int32_t iError = 0; // 39 = OS-type mismatch
    std::string sErrorMsg;
    std::string sAttr8;

    void Clear() { *this = LunIgroupAssign_t(); }
};

// One initiator group (GetIgroupInfo).
struct IgroupInfo_t {
    std::string sAttr1;
    std::string sAttr2;
    std::string sOsType;
    std::vector<std::string> vInitiators;
    MOValue64 stAttr5 = 0;
    std::string sAttr6;
    MOValue64 stAttr7 = 0;
    std::string sAttr8;
    MOValue64 stAttr9 = 0;
};
