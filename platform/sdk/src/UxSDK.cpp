/*
 * Implements the SDK's C functions on top of the simulated world, with one session shared by the
 * whole process. Each call takes the world's lock, records itself, and gives way to a scripted
 * status before it checks its arguments or the session. The needed order is initialise, log in,
 * execute; a request then goes through parsing, PrepareRegistration and CommitRegistration under
 * that same lock.
 */
#include "sdk/UxSDK.h"

#include "ArrayManagementServer.h"
#include "RegistrationRequest.h"
#include "sim/World.h"

#include <cstring>

namespace {

// The SDK's session. It lives as long as the world's record of calls: resetting the world
// (or emptying product.sdkCalls) ends it.
struct Session {
    bool initialized = false;
    bool loggedIn = false;
    // Length of the call record when this session was last updated, used to notice a reset.
    std::size_t recordedCalls = 0;
};

Session &TheSession() {
    static Session session;
    // A record shorter than remembered means it was emptied: with 3 calls remembered and 0
    // present, the session starts afresh.
    if (sim::TheWorld().product.sdkCalls.size() < session.recordedCalls)
        session = Session();
    return session;
}

// Records the call; returns the status the world scripts for it (0 when none).
std::int64_t Record(const char *function, const std::string &detail) {
    sim::ProductSide &product = sim::TheWorld().product;
    // Must come before the push. If one call was remembered and the record was then emptied,
    // pushing first would bring it back to 1, and the old session would survive the reset.
    Session &session = TheSession();
    product.sdkCalls.push_back({function, detail});
    session.recordedCalls = product.sdkCalls.size();
    auto it = product.sdkStatus.find(function);
    return it == product.sdkStatus.end() ? 0 : it->second;
}

// Characters outside ASCII become '?', so the recorded name may differ from the one passed in.
// Reading stops at the capacity if there is no terminator.
std::string Narrow(const wchar_t *text, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < capacity && text[i] != L'\0'; ++i)
        out += (text[i] > 0 && text[i] < 0x80) ? static_cast<char>(text[i]) : '?';
    return out;
}

// strnlen keeps the read inside the field even when it holds no terminator.
std::string Bounded(const char *text, std::size_t capacity) {
    return std::string(text, strnlen(text, capacity));
}

std::int64_t Execute(const std::string &request, char *response, std::size_t capacity) {
    const std::optional<sdksim::RegistrationRequest> parsed =
        sdksim::ParseRegistrationRequest(request);
    if (!parsed)
        return kUxSdkBadRequest;
    sdksim::Registration registration;
    if (!sdksim::PrepareRegistration(*parsed, registration))
        return kUxSdkRequestRejected;
    // The comparison is >= because the terminator needs a byte too: a 50-character response needs
    // a capacity of 51. Testing before the commit keeps a request from being carried out when its
    // answer cannot be delivered.
    if (registration.response.size() >= capacity)
        return kUxSdkResponseTooLong;
    sdksim::CommitRegistration(registration, request);
    std::memcpy(response, registration.response.c_str(), registration.response.size() + 1);
    return 0;
}

} // namespace

extern "C" {

std::int64_t UxSDKInitialize(_UxInitializeParameters *parameters) {
    sim::Lock lock(sim::WorldMutex());
    // Null parameters are turned into an empty name here, so the call can still be recorded before
    // it is refused.
    const std::string host =
        parameters ? Bounded(parameters->szHivehubHostName, sizeof(parameters->szHivehubHostName))
                   : std::string();
    if (const std::int64_t scripted = Record("UxSDKInitialize", host))
        return scripted;
    if (!parameters)
        return kUxSdkBadArgument;
    if (host.empty() || host != sim::TheWorld().product.hivehubHostName)
        return kUxSdkUnknownServer;
    // Replaces the whole session, so initialising again also drops an existing login. The current
    // record length is kept so that a later reset is still noticed.
    TheSession() = Session{true, false, sim::TheWorld().product.sdkCalls.size()};
    return 0;
}

std::int64_t UxSDKLoginApi(_UxLoginParameters *parameters, _UxLoginResp *response) {
    sim::Lock lock(sim::WorldMutex());
    const std::string user = parameters ? Narrow(parameters->wszUserName, 64) : std::string();
    if (const std::int64_t scripted = Record("UxSDKLoginApi", user))
        return scripted;
    if (!parameters || !response)
        return kUxSdkBadArgument;
    Session &session = TheSession();
    if (!session.initialized)
        return kUxSdkNotInitialized;
    if (user.empty() || parameters->iLoginType != kUxSdkLocalAccountLogin)
        return kUxSdkLoginRefused;
    // A repeated login is accepted; a refused one leaves an earlier login in place.
    session.loggedIn = true;
    *response = _UxLoginResp();
    response->sAttr2 = user;
    return 0;
}

std::int64_t UxSDKUxExecute_NOSTL(const char *request, char *response, std::size_t capacity) {
    sim::Lock lock(sim::WorldMutex());
    const std::string text = request ? std::string(request) : std::string();
    if (const std::int64_t scripted = Record("UxSDKUxExecute_NOSTL", text))
        return scripted;
    if (!request || !response || capacity == 0)
        return kUxSdkBadArgument;
    // Checking the login is enough, because loggedIn is set only on an initialised session.
    if (!TheSession().loggedIn)
        return kUxSdkNotLoggedIn;
    return Execute(text, response, capacity);
}

std::int64_t UxSDKLogout(_UxLogoutParameters *parameters) {
    sim::Lock lock(sim::WorldMutex());
    if (const std::int64_t scripted = Record("UxSDKLogout", std::string()))
        return scripted;
    if (!parameters)
        return kUxSdkBadArgument;
    Session &session = TheSession();
    if (!session.loggedIn)
        return kUxSdkNotLoggedIn;
    // The session stays initialised, so a new login needs no further UxSDKInitialize.
    session.loggedIn = false;
    return 0;
}

std::int64_t UxSDKDeInitialize() {
    sim::Lock lock(sim::WorldMutex());
    if (const std::int64_t scripted = Record("UxSDKDeInitialize", std::string()))
        return scripted;
    Session &session = TheSession();
    if (!session.initialized)
        return kUxSdkNotInitialized;
    // Ends a login as well, so no logout is required beforehand.
    session = Session{false, false, sim::TheWorld().product.sdkCalls.size()};
    return 0;
}

} // extern "C"
