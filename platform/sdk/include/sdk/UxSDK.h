// The command SDK: a session with the central management server (the Hivehub) through which
// a client submits XML requests.
//
// Every call is recorded in the world (sim::TheWorld().product.sdkCalls, with the host name
// for UxSDKInitialize, the user name for UxSDKLoginApi and the request text for
// UxSDKUxExecute_NOSTL) and answers a status: 0 success. A status the world scripts for the
// function (product.sdkStatus, by function name) is answered instead, and the call then
// changes nothing.
//
// Choices of this stand-in where the interface leaves them open:
//   - UxSDKInitialize connects to the named central server: a name other than the world's
//     (product.hivehubHostName) is refused. UxSDKLoginApi needs an initialised SDK, a user
//     name and the login type 8 (the local account of a trusted client machine; no password).
//     UxSDKUxExecute_NOSTL needs a login. UxSDKLogout ends the login, UxSDKDeInitialize the
//     session.
//   - The server accepts one request, App_AddAllVServerReq (src/RegistrationRequest.h).
//     A request that is not exactly that document is refused with kUxSdkBadRequest and
//     changes nothing. An accepted request registers the storage virtual machine it names
//     (src/ArrayManagementServer.h) and answers a short response document.
//   - The response is written into the caller's buffer with its terminator only when it fits
//     the capacity given; nothing is ever written past it. A response that does not fit is
//     the error kUxSdkResponseTooLong, and the request is then not carried out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct _UxInitializeParameters {
    char szHivehubHostName[256] = {};
    char szAttr2[256] = {};
    std::string sAttr3;
    bool bAttr4 = false;
    bool bAttr5 = false;
    bool bAttr6 = true;
    std::string sAttr7;
    std::uint64_t llAttr8 = 0;
    std::string sAttr9;
};

struct _UxLoginParameters {
    wchar_t wszUserName[64] = {}; // at most 63 characters and the terminator
    char stAttr2[128] = {};
    bool bAttr3 = false;
    std::int32_t iAttr4 = 0;
    std::string sAttr5;
    std::string sAttr6;
    std::int32_t iLoginType = 0;
    std::string sAttr8;
    std::string sAttr9;
    bool bAttr10 = false;
    bool bAttr11 = false;
    bool bAttr12 = false;
    std::int32_t iAttr13 = 0;
    bool bAttr14 = false;
    std::string sAttr15;
    std::int32_t iAttr16 = 0;
};

struct _UxLoginResp {
    std::int32_t iAttr1 = 0;
    std::string sAttr2;
    std::string sAttr3;
};

struct _UxLogoutParameters {
    bool bAttr1 = false;
    std::string sAttr2;
    std::string sAttr3;
    bool bAttr4 = false;
    bool bAttr5 = false;
};

// Statuses of this stand-in besides 0.
constexpr std::int64_t kUxSdkBadArgument = 1;     // a null record or buffer
constexpr std::int64_t kUxSdkUnknownServer = 2;   // UxSDKInitialize: not the central server
constexpr std::int64_t kUxSdkNotInitialized = 3;  // no session
constexpr std::int64_t kUxSdkLoginRefused = 4;    // no user name or another login type
constexpr std::int64_t kUxSdkNotLoggedIn = 5;     // execute or logout without a login
constexpr std::int64_t kUxSdkBadRequest = 6;      // the request is not a valid document
constexpr std::int64_t kUxSdkRequestRejected = 7; // valid, but the server cannot carry it out
constexpr std::int64_t kUxSdkResponseTooLong = 8; // the response does not fit the buffer

// The login type of a trusted client machine's local account.
constexpr std::int32_t kUxSdkLocalAccountLogin = 8;

extern "C" {
std::int64_t UxSDKInitialize(_UxInitializeParameters *parameters);
std::int64_t UxSDKLoginApi(_UxLoginParameters *parameters, _UxLoginResp *response);
// request: a NUL-terminated text; response: a buffer of capacity bytes.
std::int64_t UxSDKUxExecute_NOSTL(const char *request, char *response, std::size_t capacity);
std::int64_t UxSDKLogout(_UxLogoutParameters *parameters);
std::int64_t UxSDKDeInitialize();
}
