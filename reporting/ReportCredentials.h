// The connection details of an array entry as the reporting object gives them, with the
// one alias attempt that reports and path look-ups make when the name is not registered.
#pragma once
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"
#include "ontap/ManageONTAP.h"

#include <string>

struct ReportCredentials {
    std::string sRegisteredName;
    std::string sClusterName;
    std::string sVserverName;
    std::string sUserName;
    std::string sPassword; // opaque, never logged
};

enum class CredentialLookup {
    Found,         // by the name itself
    FoundByAlias,  // by the array whose aliases list the name (aliasName)
    NoAlias,       // not registered, and no array lists the name
    AliasRejected, // the aliased array's entry could not be read either
};

// GetArrayCredentials with buffers of 512 bytes (the password passwordSize), and on failure
// once more with the name of the array that lists name among its aliases.
CredentialLookup LookUpReportCredentials(KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util,
                                         const std::string &name, int passwordSize, KDUint64 jobId,
                                         ReportCredentials &credentials, std::string &aliasName);

// Aims a connection at fileServer with the credentials over the web transport.
void AimReportConnection(ManageONTAP &ontap, const std::string &fileServer,
                         const ReportCredentials &credentials);

// The text after the last '/' of path; empty when it has none.
std::string NameAfterLastSlash(const std::string &path);
