// The management-server objects: getInstance and their life cycle.
#include "ontap/ManageONTAPDFM.h"

#include "OntapCall.h"
#include "sim/Find.h"

#include <memory>

namespace {

// Any kind other than Ocum counts as 7-mode.
eDFMType KindOf(const sim::ManagementServer &server) {
    return server.kind == sim::ServerKind::Ocum ? DFM_TYPE_CMODE : DFM_TYPE_7MODE;
}

} // namespace

ManageONTAPDFMBase::ManageONTAPDFMBase(std::uint64_t jobId, eDFMType kind)
    : m_ontap(jobId, ManageONTAP::ServerSession()), m_kind(kind) {}

// Only objects that getInstance finished connecting were added to liveServers, so only those are
// subtracted; one discarded after a failed connect leaves the counter alone.
ManageONTAPDFMBase::~ManageONTAPDFMBase() {
    if (!m_counted)
        return;
    sim::Lock lock(sim::WorldMutex());
    --sim::TheWorld().counters.liveServers;
}

ManageONTAPDFMBase *ManageONTAPDFMBase::getInstance(const std::string &server,
                                                    const std::string &user,
                                                    const std::string &password,
                                                    std::uint64_t jobId, eDFMType &kind,
                                                    bool /*flag*/, int /*reserved*/) {
    // Still held when OntapCall locks the same mutex below, so that mutex has to allow relocking
    // by the thread that owns it.
    sim::Lock lock(sim::WorldMutex());
    const sim::ManagementServer *known = sim::FindServer(sim::TheWorld(), server);
    // A known server's kind overrides the caller's; for an unknown one the value passed in decides
    // the class.
    const eDFMType serverKind = known ? KindOf(*known) : kind;
    std::unique_ptr<ManageONTAPDFMBase> object(
        serverKind == DFM_TYPE_CMODE
            ? static_cast<ManageONTAPDFMBase *>(new ManageONTAPDFMCMode(jobId))
            : new ManageONTAPDFMBase(jobId, serverKind));
    // The name and login must be set before the call is constructed, because its constructor
    // already reads the state to log where the call is aimed.
    ManageONTAP &ontap = object->GetOntap();
    ontap.SetFileServerName(server);
    ontap.SetLogin(user);
    ontap.SetPassword(password, false);
    ontap_detail::OntapCall call(ontap, "getInstance", {server});
    // On failure the unique_ptr destroys the object, and kind keeps the caller's value.
    if (!call.Admit() || !call.Connect())
        return nullptr;
    call.Succeed();
    kind = serverKind;
    object->m_counted = true;
    ++call.World().counters.liveServers;
    ++call.World().counters.createdServers;
    return object.release();
}

ManageONTAP &ManageONTAPDFMBase::GetOntap() {
    return m_ontap;
}

const ManageONTAP &ManageONTAPDFMBase::GetOntap() const {
    return m_ontap;
}

eDFMType ManageONTAPDFMBase::GetServerType() const {
    return m_kind;
}

ManageONTAPDFMCMode::ManageONTAPDFMCMode(std::uint64_t jobId)
    : ManageONTAPDFMBase(jobId, DFM_TYPE_CMODE) {}

ManageONTAPDFMCMode::~ManageONTAPDFMCMode() = default;
