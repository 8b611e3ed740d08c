// ManageONTAP: whether a host initiator is logged in to the array.
#include "OntapCall.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

// FC names are written with or without ':' between the bytes; both forms name one port.
std::string WithoutSeparators(const std::string &name) {
    std::string bare;
    std::copy_if(name.begin(), name.end(), std::back_inserter(bare),
                 [](char c) { return c != ':'; });
    return bare;
}

bool SameInitiator(const std::string &a, const std::string &b, bool isIscsi) {
    return isIscsi ? sim::SameName(a, b)
                   : sim::SameName(WithoutSeparators(a), WithoutSeparators(b));
}

bool HasSession(const sim::Vserver &vserver, const std::string &initiator, bool isIscsi) {
    return std::any_of(
        vserver.loggedInInitiators.begin(), vserver.loggedInInitiators.end(),
        [&](const std::string &logged) { return SameInitiator(logged, initiator, isIscsi); });
}

} // namespace

int ManageONTAP::IsInitiatorLoggedIn(const std::string &initiator, bool isIscsi, bool &loggedIn) {
    ontap_detail::OntapCall call(*this, "IsInitiatorLoggedIn", {initiator});
    if (!call.Start())
        return 0;
    const std::vector<sim::Vserver *> scope = call.Scope();
    loggedIn = std::any_of(scope.begin(), scope.end(), [&](const sim::Vserver *vserver) {
        return HasSession(*vserver, initiator, isIscsi);
    });
    return call.Succeed();
}
