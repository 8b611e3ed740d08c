// The product database's client, as far as the snapshot engine uses it: the array
// management's entries (control hosts) and the client each belongs to.
//
// It answers from the world's array management (sim::TheWorld().product.arrays): an entry is
// found by its name without regard to letter case (names are host names), or by its
// control-host id. The argument of the constructor selects the database; 2 is the snapshot
// database, the only one this stand-in holds, and a client made for any other answers
// nothing. Every call takes the world's lock itself.
#pragma once
#include "mmdb/Database.h"

#include <string>

class KDMMSnapAPI;

// One entry of the array management.
class SMControlHostInfo {
  public:
    SMControlHostInfo() = default;

    int getControlHostId() const { return m_controlHostId; }
    const std::string &getName() const { return m_name; }
    // 1: a management-server (OCUM/DFM) entry; bit 4: a cluster's own management interface.
    int getSMHostFlags() const { return m_hostFlags; }
    int getClientId() const { return m_clientId; }

  private:
    friend class KDMMSnapAPI;
    int m_controlHostId = 0;
    std::string m_name;
    int m_hostFlags = 0;
    int m_clientId = 0;
};

class KDMMSnapAPI {
  public:
    explicit KDMMSnapAPI(int database);
    KDMMSnapAPI(const KDMMSnapAPI &) = delete;
    KDMMSnapAPI &operator=(const KDMMSnapAPI &) = delete;

    // True when an entry has this name; info is then filled, otherwise left unchanged.
    bool getControlHostInfoByArrayId(const std::string &arrayName, SMControlHostInfo &info);
    // True when an entry has this control-host id; clientId is then its client, otherwise it
    // is left unchanged.
    bool getClientIdByControlHostId(int controlHostId, int &clientId);

  private:
    bool m_known;
};
