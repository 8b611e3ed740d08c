/*
 * Carries one library operation from its logging to its result. Construction takes the world's
 * lock and logs the call against the system it is expected to reach. Start then applies the fault
 * rules and connects or checks the existing connection, which fills the reach that Array, Vserver,
 * Scope and Server read, so those are usable only after Start or Connect succeeds. Succeed or Fail
 * finally writes the outcome to both the object's state and the log record.
 */
#include "OntapCall.h"

#include "sim/Faults.h"

#include <cassert>
#include <utility>

namespace ontap_detail {

namespace {

// What a call concerns before it is connected: its connection, or where its aim leads.
Reach Foreseen(sim::World &world, const OntapState &state) {
    Reach reach;
    if (Connected(world, state, reach))
        return reach;
    Refusal ignored;
    // Starts afresh so that nothing left by the failed connection check mixes with what the aim
    // resolves to.
    reach = Reach();
    if (!Resolve(world, state, state.fileServer, state.physicalFiler, reach, ignored))
        reach = Reach();
    return reach;
}

} // namespace

// The lock is the first member, so it is taken before the world and the object's state are touched
// and released after the other members are gone.
OntapCall::OntapCall(ManageONTAP &ontap, const char *method, std::vector<std::string> targets)
    : lock_(sim::WorldMutex()), world_(sim::TheWorld()), state_(Access::State(ontap)),
      method_(method), targets_(std::move(targets)) {
    Count();
}

void OntapCall::Count() {
    const Reach foreseen = Foreseen(world_, state_);
    sim::CallRecord record;
    record.method = method_;
    record.array = foreseen.server ? foreseen.server->name
                                   : (foreseen.array ? foreseen.array->name : std::string());
    record.vserver = foreseen.vserver ? foreseen.vserver->name : std::string();
    record.system = SystemOf(foreseen);
    // A call whose aim leads nowhere is still counted, under the configured file-server name.
    if (record.system.empty())
        record.system = state_.fileServer;
    record.targets = targets_;
    ++world_.counters.calls[method_];
    ++world_.counters.callsPerSystem[record.system];
    world_.counters.log.push_back(record);
    // An index stays valid when the log grows, where a pointer to the record might not.
    record_ = world_.counters.log.size() - 1;
}

void OntapCall::AnsweredLocally() {
    // Keeps a repeated mark from counting the same call twice.
    if (!Record().local) {
        Record().local = true;
        ++world_.counters.localAnswers;
    }
}

sim::CallRecord &OntapCall::Record() const {
    return world_.counters.log.at(record_);
}

bool OntapCall::Admit() {
    std::vector<std::string> names = targets_;
    names.push_back(Record().array);
    names.push_back(Record().vserver);
    names.push_back(state_.fileServer);
    if (const sim::FaultRule *fault = sim::TakeFault(world_, method_, names)) {
        Fail(fault->error, fault->text);
        return false;
    }
    return true;
}

bool OntapCall::Connect() {
    Refusal refusal;
    // The qualification is needed, as plain Connect would name this member function and not the
    // free one.
    if (!ontap_detail::Connect(world_, state_, refusal)) {
        Fail(refusal.error, refusal.text);
        return false;
    }
    Connected(world_, state_, reach_);
    // The values logged at construction were only foreseen; these are the ones actually reached.
    Record().array = reach_.server ? reach_.server->name : reach_.array->name;
    Record().vserver = reach_.vserver ? reach_.vserver->name : std::string();
    Record().system = SystemOf(reach_);
    return true;
}

bool OntapCall::Start() {
    if (!Admit())
        return false;
    if (!state_.connected)
        return Connect();
    // Also refills reach_, which is new for each call even when the object is already connected.
    if (Connected(world_, state_, reach_) && IsReachable(reach_))
        return true;
    // The lost connection fails this call without a retry; clearing the flag makes the next Start
    // connect anew.
    state_.connected = false;
    Fail(MO_ERR_SOCKET_CONNECT,
         "Connection to [" + state_.connectedArray + "] lost: the host does not answer");
    return false;
}

sim::Array &OntapCall::Array() const {
    assert(reach_.array && "an array operation on a connection without an array");
    return *reach_.array;
}

sim::Vserver *OntapCall::Vserver() const {
    if (reach_.vserver)
        return reach_.vserver;
    // Goes through Array(), so a management-server connection trips its assertion.
    sim::Array &array = Array();
    return array.mode == sim::Mode::SevenMode && !array.vservers.empty() ? &array.vservers.front()
                                                                         : nullptr;
}

std::vector<sim::Vserver *> OntapCall::Scope() const {
    if (sim::Vserver *vserver = Vserver())
        return {vserver};
    std::vector<sim::Vserver *> scope;
    for (sim::Vserver &vserver : Array().vservers)
        scope.push_back(&vserver);
    return scope;
}

sim::ManagementServer &OntapCall::Server() const {
    assert(reach_.server && "a server operation on a connection without a server");
    return *reach_.server;
}

// Returns 1, and Fail returns 0, so an operation can return either directly. Success also clears
// an error left by an earlier call.
int OntapCall::Succeed() {
    state_.lastError = MO_ERR_NONE;
    state_.lastErrorText.clear();
    Record().error = MO_ERR_NONE;
    return 1;
}

int OntapCall::Fail(int error, const std::string &text) {
    state_.lastError = error;
    state_.lastErrorText = text;
    Record().error = error;
    return 0;
}

} // namespace ontap_detail
