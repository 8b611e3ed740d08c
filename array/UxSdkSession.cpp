/*
 * Wraps the command SDK's calls into steps that log a non-zero status and turn it into false, and
 * chains them into one session per request. RunUxCommands runs the steps in the order the SDK
 * session needs and stops at the first failure before or during execution. Login and execute
 * de-initialise the SDK themselves when they fail, so the chain can return at once on those paths.
 */
#include "array/UxSdkSession.h"

#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "kd/KDPlatformInfo.h"
#include "sdk/UxSDK.h"

#include <vector>

namespace {

constexpr std::size_t kResponseBytes = 8192;
constexpr int kLoginTypeLocalAccount = 8;

// Returns nothing: a failure here is only logged, so the outcome of the step that led to it
// stands.
void DeInitialize(const char *tag, KDUint64 jobId) {
    const std::int64_t status = UxSDKDeInitialize();
    if (status != 0)
        EvDebug().DebugLvl(tag, -1, jobId,
                           "UxSDKDeInitialize failed with error [%ld]. Ignoring this error...",
                           static_cast<long>(status));
}

// The registration account: the setting, or the default when it is absent or empty.
std::string LoginUser() {
    char buffer[256] = {};
    if (GetRegStr(nullptr, kArrayManagementLoginUserSetting, buffer, sizeof(buffer)) &&
        buffer[0] != '\0')
        return buffer;
    return kDefaultArrayManagementLoginUser;
}

// Widens user into a terminated wide text of capacity characters, cut to fit.
void CopyWide(const std::string &user, wchar_t *out, std::size_t capacity) {
    // The bound i + 1 keeps one place for the terminator: with capacity 4, "admin" becomes "adm".
    // A capacity of at least 1 is required, as the terminator is written in any case.
    std::size_t i = 0;
    // Going through unsigned char keeps bytes above 127 from being sign-extended: byte 0xE9
    // becomes 0x00E9. Each byte yields one wide character.
    for (; i + 1 < capacity && i < user.size(); ++i)
        out[i] = static_cast<wchar_t>(static_cast<unsigned char>(user[i]));
    out[i] = L'\0';
}

// The result is false in every case, so a step can log and return in one statement. The format
// must take exactly one %ld, matching the cast of status.
bool Failed(const char *tag, KDUint64 jobId, const char *format, std::int64_t status) {
    EvDebug().DebugLvl(tag, -1, jobId, format, static_cast<long>(status));
    return false;
}

} // namespace

bool UxSDKInit(KDUint64 jobId) {
    static const char *const kTag = "KDSnapEngineNetApp::UxSDKInit";
    _UxInitializeParameters parameters;
    KDPlatformInfo().getHivehubHostName(parameters.szHivehubHostName,
                                        sizeof(parameters.szHivehubHostName));
    parameters.bAttr6 = false;
    const std::int64_t status = UxSDKInitialize(&parameters);
    if (status != 0)
        return Failed(kTag, jobId, "UxSDKInitialize failed with error [%ld]", status);
    return true;
}

bool UxSDKLogin(KDUint64 jobId) {
    static const char *const kTag = "KDSnapEngineNetApp::UxSDKLogin";
    _UxLoginParameters parameters;
    // The capacity is counted in wide characters, not bytes, hence the division.
    CopyWide(LoginUser(), parameters.wszUserName,
             sizeof(parameters.wszUserName) / sizeof(parameters.wszUserName[0]));
    parameters.iLoginType = kLoginTypeLocalAccount;
    _UxLoginResp response;
    const std::int64_t status = UxSDKLoginApi(&parameters, &response);
    if (status == 0)
        return true;
    Failed(kTag, jobId, "UxSDKLoginApi failed with error [%ld]", status);
    DeInitialize(kTag, jobId);
    return false;
}

bool UxSDKExecute(KDUint64 jobId, std::string request) {
    static const char *const kTag = "KDSnapEngineNetApp::UxSDKExecute";
    // The SDK call gets a zeroed buffer to write its answer into; the text is not looked at, and
    // the status alone decides the result.
    std::vector<char> response(kResponseBytes, '\0');
    const std::int64_t status =
        UxSDKUxExecute_NOSTL(request.c_str(), response.data(), response.size());
    if (status == 0)
        return true;
    Failed(kTag, jobId, "UxSDKUxExecute_NOSTL failed with error [%ld]", status);
    DeInitialize(kTag, jobId);
    return false;
}

bool UxSDKLogout(KDUint64 jobId) {
    static const char *const kTag = "KDSnapEngineNetApp::UxSDKLogout";
    _UxLogoutParameters parameters;
    const std::int64_t status = UxSDKLogout(&parameters);
    if (status == 0)
        return true;
    Failed(kTag, jobId, "UxSDKLogout failed with error [%ld]", status);
    DeInitialize(kTag, jobId);
    return false;
}

bool RunUxCommands(KDUint64 jobId, const std::string &request) {
    static const char *const kTag = "KDSnapEngineNetApp::RunUxCommands";
    EvDebug log;
    if (!UxSDKInit(jobId)) {
        log.DebugLvl(kTag, -1, jobId, "UxSDKInit() failed");
        return false;
    }
    if (!UxSDKLogin(jobId)) {
        log.DebugLvl(kTag, -1, jobId, "UxSDKLogin() failed");
        return false;
    }
    if (!UxSDKExecute(jobId, request)) {
        log.DebugLvl(kTag, -1, jobId, "UxSDKExecute() failed");
        return false;
    }
    // The request has already been executed by now, so a failed logout is logged and does not
    // change the result.
    if (!UxSDKLogout(jobId))
        log.DebugLvl(kTag, -1, jobId, "UxSDKLogout failed");
    DeInitialize(kTag, jobId);
    return true;
}
