// Submitting one request to the central management server through the command SDK:
// initialise, log in under the registration account, execute, log out, de-initialise.
#pragma once
#include "kd/KdTypes.h"

#include <string>

// The whole sequence; true when the request was executed (a failed logout still counts).
bool RunUxCommands(KDUint64 jobId, const std::string &request);

// The steps, each true when its SDK call answered 0. A failed login, execute or logout
// de-initialises the SDK before returning.
bool UxSDKInit(KDUint64 jobId);
bool UxSDKLogin(KDUint64 jobId);
bool UxSDKExecute(KDUint64 jobId, std::string request);
bool UxSDKLogout(KDUint64 jobId);

// The account setting and the account used when it is absent or empty.
constexpr const char *kArrayManagementLoginUserSetting = "sArrayManagementLoginUser";
constexpr const char *kDefaultArrayManagementLoginUser = "localadmin";
