// One call of a library operation. Every operation of ManageONTAP and of the management-server
// objects starts with one:
//
//   int ManageONTAP::GetSomething(std::vector<Record> &out, const std::string &volume) {
//       ontap_detail::OntapCall call(*this, "GetSomething", {volume});
//       if (!call.Start())
//           return 0;                      // faulted, or no connection: last error set
//       ...read or change call.World() through call.Array(), call.Vserver(), call.Scope()...
//       return call.Succeed();             // or call.Fail(MO_ERR_..., "text")
//   }
//
// The call holds the world's lock for its whole life, is counted in the world's counters
// (method and system) and in its call log, and consults the fault rules with the array, the
// vserver, the configured file-server name and the targets given.
#pragma once
#include "OntapState.h"
#include "OntapTarget.h"
#include "sim/World.h"
#include <cstddef>
#include <string>
#include <vector>

namespace ontap_detail {

class OntapCall {
  public:
    OntapCall(ManageONTAP &ontap, const char *method,
              std::vector<std::string> targets = std::vector<std::string>());
    OntapCall(const OntapCall &) = delete;
    OntapCall &operator=(const OntapCall &) = delete;

    // Applies the fault rules; false: a rule failed the call (last error set).
    bool Admit();
    // Admit, then make sure of the connection (connecting on demand); false: failed.
    bool Start();
    // A real connect of the object's aim; false: refused (last error set).
    bool Connect();

    sim::World &World() const { return world_; }
    OntapState &State() const { return state_; }
    // What the connection reaches, after Start or Connect succeeded: the array of an array
    // connection, the server of a management-server connection.
    sim::Array &Array() const;
    // The vserver of a vserver connection or the 7-mode filer's own unit; null on a cluster's
    // management interface.
    sim::Vserver *Vserver() const;
    // The vservers the connection sees: its vserver or unit, or all of the cluster's.
    std::vector<sim::Vserver *> Scope() const;
    sim::ManagementServer &Server() const;

    int Succeed();
    int Fail(int error, const std::string &text);
    // Marks the call as answered from what the object already holds (no round trip).
    void AnsweredLocally();

  private:
    void Count();
    sim::CallRecord &Record() const;

    sim::Lock lock_;
    sim::World &world_;
    OntapState &state_;
    std::string method_;
    std::vector<std::string> targets_;
    Reach reach_;
    std::size_t record_ = 0;
};

} // namespace ontap_detail
