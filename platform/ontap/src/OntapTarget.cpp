/*
 * Turns the aim held in an OntapState into objects of the simulated world and opens the connection
 * to them. Connect tries the aim and, if that cannot be reached, the partner; each try goes
 * through Resolve, then reachability, then the login. A Reach carries pointers into the world and
 * is meant for short use, while the state keeps just the names of what was reached. Connected
 * looks those names up again, so it notices when an object has gone.
 */
#include "OntapTarget.h"

#include "sim/Find.h"

namespace ontap_detail {

namespace {

// Returns false in every case, so a check can record its reason and leave in one statement.
bool Refuse(Refusal &refusal, int error, const std::string &text) {
    refusal.error = error;
    refusal.text = text;
    return false;
}

// Keeps addresses, not copies: the strings must outlive the Reach, so pass members of world
// objects and no temporaries.
void UseLogin(Reach &reach, const std::string &login, const std::string &password) {
    reach.login = &login;
    reach.password = &password;
}

bool ResolveServer(sim::World &world, const std::string &host, Reach &reach, Refusal &refusal) {
    reach.server = sim::FindServer(world, host);
    if (!reach.server)
        return Refuse(refusal, MO_ERR_CONNECTION, "Unknown host [" + host + "]");
    UseLogin(reach, reach.server->login, reach.server->password);
    return true;
}

// A vserver named by SetVserver on the array; ignored on 7-mode.
bool NamedVserver(sim::Array &array, const std::string &name, Reach &reach, Refusal &refusal) {
    // True here means nothing to select, and a vserver already in reach stays, which ByHostName
    // relies on for 7-mode.
    if (name.empty() || array.mode != sim::Mode::Cluster)
        return true;
    reach.vserver = sim::FindVserverIn(array, name);
    if (!reach.vserver)
        return Refuse(refusal, MO_ERR_NO_VSERVER,
                      "Vserver [" + name + "] does not exist on [" + array.name + "]");
    return true;
}

bool ThroughCluster(sim::World &world, const OntapState &state, const std::string &host,
                    const std::string &physicalFiler, Reach &reach, Refusal &refusal) {
    reach.array = sim::FindArray(world, physicalFiler);
    if (!reach.array)
        return Refuse(refusal, MO_ERR_CONNECTION, "Unknown host [" + physicalFiler + "]");
    // The cluster's login applies on this route, even when a vserver is selected below.
    UseLogin(reach, reach.array->login, reach.array->password);
    if (!state.vserver.empty())
        return NamedVserver(*reach.array, state.vserver, reach, refusal);
    // Unlike a vserver set in the state, the host need not match one: null is accepted and means
    // the cluster's own interface.
    reach.vserver = sim::FindVserverIn(*reach.array, host);
    return true;
}

bool ByHostName(sim::World &world, const OntapState &state, const std::string &host, Reach &reach,
                Refusal &refusal) {
    if (host.empty())
        return Refuse(refusal, MO_ERR_CONNECTION, "No file server name is set");
    // The assignment is intended. Array names go before vserver names, so a host name that fits
    // both leads to the array.
    if ((reach.array = sim::FindArray(world, host))) {
        UseLogin(reach, reach.array->login, reach.array->password);
        return NamedVserver(*reach.array, state.vserver, reach, refusal);
    }
    reach.vserver = sim::FindVserver(world, host, &reach.array);
    if (!reach.vserver)
        return Refuse(refusal, MO_ERR_CONNECTION, "Unknown host [" + host + "]");
    // A different vserver set in the state replaces the one the host led to, on the same array:
    // host "vs1" with vserver "vs2" ends at "vs2".
    if (!state.vserver.empty() && !sim::SameName(state.vserver, reach.vserver->name) &&
        !NamedVserver(*reach.array, state.vserver, reach, refusal))
        return false;
    // Has to follow the replacement above, so that the login is that of the vserver finally
    // chosen.
    UseLogin(reach, reach.vserver->login, reach.vserver->password);
    return true;
}

bool TryConnect(sim::World &world, const OntapState &state, const std::string &host,
                const std::string &physicalFiler, const std::string &login,
                const std::string &password, Reach &reach, Refusal &refusal) {
    // Connect passes the same Reach for its second try; without the reset, objects from the first
    // would linger.
    reach = Reach();
    if (!Resolve(world, state, host, physicalFiler, reach, refusal))
        return false;
    // Tested before the login, so a host that is down with a wrong password is reported as
    // unreachable, which still lets Connect try the partner.
    if (!IsReachable(reach))
        return Refuse(refusal, MO_ERR_SOCKET_CONNECT,
                      "Unable to connect to [" + host + "]: the host does not answer");
    // An empty login or password is refused even if the system's own is empty too.
    if (login.empty() || password.empty() || login != *reach.login || password != *reach.password)
        return Refuse(refusal, MO_ERR_AUTHENTICATION,
                      "Authentication failed for user [" + login + "] on [" + host + "]");
    return true;
}

unsigned FlagsOf(const Reach &reach, bool throughPartner) {
    unsigned flags = 0;
    // A vserver on a cluster gives 0x1, the cluster's own interface 0x1 | 0x2 = 0x3. An
    // infinite-volume vserver reached through the partner ends as 0x1 | 0x10 | 0x100 = 0x111.
    if (reach.array && reach.array->mode == sim::Mode::Cluster)
        flags |= reach.vserver ? kFlagCluster : kFlagCluster | kFlagClusterInterface;
    if (reach.vserver && reach.vserver->infiniteVolume)
        flags |= kFlagInfiniteVolVserver;
    if (throughPartner || (reach.array && reach.array->metroCluster.partnerActive))
        flags |= kFlagPartnerActive;
    return flags;
}

void Open(sim::World &world, OntapState &state, const Reach &reach, bool throughPartner) {
    state.connected = true;
    // For a management-server session this holds the server's name, and Connected reads it back
    // that way.
    state.connectedArray = reach.server ? reach.server->name : reach.array->name;
    state.connectedVserver = reach.vserver ? reach.vserver->name : std::string();
    state.flags = FlagsOf(reach, throughPartner);
    ++world.counters.connects;
    ++world.counters.connectsPerSystem[SystemOf(reach)];
}

} // namespace

bool Resolve(sim::World &world, const OntapState &state, const std::string &host,
             const std::string &physicalFiler, Reach &reach, Refusal &refusal) {
    // A server session ignores the physical filer and the vserver.
    if (state.serverSession)
        return ResolveServer(world, host, reach, refusal);
    if (!physicalFiler.empty())
        return ThroughCluster(world, state, host, physicalFiler, reach, refusal);
    return ByHostName(world, state, host, reach, refusal);
}

bool Connect(sim::World &world, OntapState &state, Refusal &refusal) {
    Reach reach;
    if (TryConnect(world, state, state.fileServer, state.physicalFiler, state.login, state.password,
                   reach, refusal)) {
        Open(world, state, reach, false);
        return true;
    }
    // A wrong login or a missing vserver does not lead to the partner; only an aim that is unknown
    // or does not answer does.
    const bool unreachable =
        refusal.error == MO_ERR_CONNECTION || refusal.error == MO_ERR_SOCKET_CONNECT;
    // Kept apart so that, when the partner fails too, the caller sees why the aim itself failed.
    // After a success through the partner, refusal still holds that first error, so go by the
    // return value.
    Refusal partnerRefusal;
    if (unreachable && !state.serverSession && !state.partnerName.empty() &&
        TryConnect(world, state, state.partnerName, std::string(), state.partnerLogin,
                   state.partnerPassword, reach, partnerRefusal)) {
        Open(world, state, reach, true);
        return true;
    }
    // Counted once per Connect, even when both tries failed. The state is not changed on this
    // path.
    ++world.counters.failedConnects;
    return false;
}

// Leaves login and password null in the Reach, since only Resolve fills them.
bool Connected(sim::World &world, const OntapState &state, Reach &reach) {
    reach = Reach();
    if (!state.connected)
        return false;
    if (state.serverSession) {
        reach.server = sim::FindServer(world, state.connectedArray);
        return reach.server != nullptr;
    }
    reach.array = sim::FindArray(world, state.connectedArray);
    if (!reach.array)
        return false;
    // No vserver name means the array's own interface, which is complete without one.
    if (state.connectedVserver.empty())
        return true;
    reach.vserver = sim::FindVserverIn(*reach.array, state.connectedVserver);
    return reach.vserver != nullptr;
}

bool IsReachable(const Reach &reach) {
    if (reach.server)
        return reach.server->reachable;
    return reach.array && reach.array->reachable;
}

std::string SystemOf(const Reach &reach) {
    // The vserver goes first because its array is set alongside it.
    if (reach.vserver)
        return reach.vserver->name;
    if (reach.array)
        return reach.array->name;
    return reach.server ? reach.server->name : std::string();
}

} // namespace ontap_detail
