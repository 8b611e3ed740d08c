// ManageONTAP: life cycle, aim, connection, flags, accessors and the last error.
#include "OntapCall.h"
#include "OntapState.h"

namespace {

using ontap_detail::OntapState;

// Changes a part of the aim; a change drops the connection and its flags.
template <typename T> void Reaim(OntapState &state, T &field, const T &value) {
    // Setting the value already held keeps the connection, so callers may repeat their setters
    // without forcing a reconnect.
    if (field == value)
        return;
    field = value;
    // What was learned from the old target goes together with the connection; otherwise IsCluster
    // or GetVserverName would go on answering for the previous aim.
    state.connected = false;
    state.connectedArray.clear();
    state.connectedVserver.clear();
    state.flags = 0;
}

// The counters belong to the shared world, hence the lock. A positive delta raises both the live
// and the created count; a negative one lowers only the live count.
void CountLive(int delta) {
    sim::Lock lock(sim::WorldMutex());
    sim::Counters &counters = sim::TheWorld().counters;
    counters.liveOntap += delta;
    if (delta > 0)
        ++counters.createdOntap;
}

} // namespace

ManageONTAP::ManageONTAP(std::uint64_t jobId) : m_state(new OntapState()) {
    m_state->jobId = jobId;
    CountLive(+1);
}

ManageONTAP::ManageONTAP(std::uint64_t jobId, ServerSession) : m_state(new OntapState()) {
    m_state->jobId = jobId;
    // This object never entered the live count, so the destructor must not take it out; the flag
    // keeps the two in balance.
    m_state->counted = false;
    m_state->serverSession = true;
}

ManageONTAP::~ManageONTAP() {
    if (m_state->counted)
        CountLive(-1);
}

// The job id is not part of the aim, so an open connection survives the change.
void ManageONTAP::SetJobId(std::uint64_t jobId) {
    m_state->jobId = jobId;
}

void ManageONTAP::SetConnectType(montapConnectType type) {
    Reaim(*m_state, m_state->connectType, type);
}

void ManageONTAP::SetFileServerName(const std::string &name) {
    Reaim(*m_state, m_state->fileServer, name);
}

void ManageONTAP::SetPhysicalFiler(const std::string &name) {
    Reaim(*m_state, m_state->physicalFiler, name);
}

void ManageONTAP::SetVserver(const std::string &name) {
    Reaim(*m_state, m_state->vserver, name);
}

void ManageONTAP::SetLogin(const std::string &login) {
    Reaim(*m_state, m_state->login, login);
}

void ManageONTAP::SetPassword(const std::string &password, bool fromHost) {
    Reaim(*m_state, m_state->password, password);
    // Stored outside Reaim: a change of the password's origin alone, with the same text, leaves
    // the connection up.
    m_state->passwordFromHost = fromHost;
}

void ManageONTAP::SetPartnerFileServerName(const std::string &name) {
    Reaim(*m_state, m_state->partnerName, name);
}

void ManageONTAP::SetPartnerLogin(const std::string &login) {
    Reaim(*m_state, m_state->partnerLogin, login);
}

void ManageONTAP::SetPartnerPassword(const std::string &password) {
    Reaim(*m_state, m_state->partnerPassword, password);
}

// Partner settings count as part of the aim too, so switching sides drops the connection.
void ManageONTAP::SetPartnerAsActive(bool active) {
    Reaim(*m_state, m_state->partnerActive, active);
}

void ManageONTAP::SetUniqueIdentifier(const std::string &id) {
    m_state->uniqueId = id;
}

int ManageONTAP::OpenConnection() {
    ontap_detail::OntapCall call(*this, "OpenConnection");
    if (!call.Admit())
        return 0;
    // An open connection is reused: the call is counted as a reuse and marked as answered locally,
    // and Connect is not run again.
    if (m_state->connected) {
        ++call.World().counters.reusedConnects;
        call.AnsweredLocally();
        return call.Succeed();
    }
    return call.Connect() ? call.Succeed() : 0;
}

int ManageONTAP::CloseConnection() {
    ontap_detail::OntapCall call(*this, "CloseConnection");
    if (!call.Admit())
        return 0;
    // Only the connected mark is cleared here. Flags and the connected vserver stay, so the
    // accessors still describe the last connection until the aim changes.
    m_state->connected = false;
    return call.Succeed();
}

bool ManageONTAP::IsConnected() const {
    return m_state->connected;
}

// Reads the stored flags without contacting the array; after a change of aim it is false until the
// flags are set again.
bool ManageONTAP::IsCluster() const {
    return m_state->flags & ontap_detail::kFlagCluster;
}

bool ManageONTAP::IsClusterInterface() const {
    return m_state->flags & ontap_detail::kFlagClusterInterface;
}

bool ManageONTAP::IsInfiniteVolVserver() const {
    return m_state->flags & ontap_detail::kFlagInfiniteVolVserver;
}

bool ManageONTAP::IsPartnerActive() const {
    return m_state->flags & ontap_detail::kFlagPartnerActive;
}

std::string ManageONTAP::GetFileServerName() const {
    return m_state->fileServer;
}

std::string ManageONTAP::GetVserverName() const {
    // A vserver set by the caller wins over the one recorded for the connection; with neither, the
    // result is empty.
    return m_state->vserver.empty() ? m_state->connectedVserver : m_state->vserver;
}

std::string ManageONTAP::GetVolume() const {
    return m_state->volume;
}

void ManageONTAP::SetVolume(const std::string &volume) {
    m_state->volume = volume;
}

montapConnectType ManageONTAP::GetConnectType() const {
    return m_state->connectType;
}

int ManageONTAP::GetLastError() const {
    return m_state->lastError;
}

int ManageONTAP::GetLastError(std::string &text) const {
    text = m_state->lastErrorText;
    return m_state->lastError;
}

int ManageONTAP::GetLastError(MoErrCode_t &error) const {
    // The cast wraps a negative code, so -1 would be stored as 4294967295, while the returned int
    // keeps its sign.
    error.set(static_cast<std::uint32_t>(m_state->lastError), m_state->lastErrorText);
    return m_state->lastError;
}
