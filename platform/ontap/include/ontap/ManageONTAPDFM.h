// The array client library's OCUM/DFM management-server objects, over the simulated world.
//
// getInstance connects to the server (its name or an address, compared without regard to
// case) with the login and password given; an unknown or unreachable server, a wrong login or
// password, or a fault rule on "getInstance" give null. On success kind becomes the server's
// kind (1 DFM for 7-mode arrays, 2 OCUM for cluster-mode arrays) and an OCUM server's object
// is a ManageONTAPDFMCMode. The flag and the last argument are accepted and change nothing.
// The object embeds a ManageONTAP (GetOntap) aimed at the server: it carries the last error and
// the server's name as its file-server name, and its CloseConnection ends the session (later
// server operations connect on demand). Server operations are counted and consult the fault
// rules like those of ManageONTAP, with the server as their system. The caller deletes the
// object through its virtual destructor; the world counts the objects alive.
#pragma once
#include "host/DfmRecords.h"
#include "ontap/ManageONTAP.h"
#include <cstdint>
#include <string>

class ManageONTAPDFMBase {
  public:
    static ManageONTAPDFMBase *getInstance(const std::string &server, const std::string &user,
                                           const std::string &password, std::uint64_t jobId,
                                           eDFMType &kind, bool flag = false, int reserved = 0);
    virtual ~ManageONTAPDFMBase();
    ManageONTAPDFMBase(const ManageONTAPDFMBase &) = delete;
    ManageONTAPDFMBase &operator=(const ManageONTAPDFMBase &) = delete;

    ManageONTAP &GetOntap();
    const ManageONTAP &GetOntap() const;
    eDFMType GetServerType() const;

  protected:
    ManageONTAPDFMBase(std::uint64_t jobId, eDFMType kind);

  private:
    ManageONTAP m_ontap;
    eDFMType m_kind;
    bool m_counted = false; // among the live server objects
};

// The object of an OCUM server for cluster-mode arrays.
class ManageONTAPDFMCMode : public ManageONTAPDFMBase {
  public:
    ~ManageONTAPDFMCMode() override;

  private:
    friend class ManageONTAPDFMBase;
    explicit ManageONTAPDFMCMode(std::uint64_t jobId);
};
