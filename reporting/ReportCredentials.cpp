/*
 * Reads an array's connection details from the reporting object and loads them into an ONTAP
 * connection. The look-up tries the given name first and turns to the alias search only when that
 * read fails, then reads again under the array name it found. Callers must check the returned
 * CredentialLookup before aiming a connection, because a failed look-up leaves the credentials as
 * they were.
 */
#include "reporting/ReportCredentials.h"

#include "array/FilerAliases.h"

#include <vector>

namespace {

constexpr int kNameSize = 512;
constexpr int kLoginSize = 256;

bool ReadCredentials(KDSO::VolSnapArrayInfo *report, const std::string &name, int passwordSize,
                     ReportCredentials &credentials) {
    // The extra buffer only satisfies the call; its content is never read. passwordSize must be
    // above zero, since the password buffer's last byte is written below.
    std::vector<char> registered(kNameSize), cluster(kNameSize), vserver(kNameSize),
        login(kLoginSize), password(static_cast<std::size_t>(passwordSize)), extra(kNameSize);
    const int result =
        report->GetArrayCredentials(name.c_str(), registered.data(), kNameSize, cluster.data(),
                                    kNameSize, vserver.data(), kNameSize, login.data(), kLoginSize,
                                    password.data(), passwordSize, extra.data(), kNameSize);
    if (result != 0)
        return false;
    // The host writes NUL-terminated texts; the last byte is forced so no read runs past.
    for (std::vector<char> *buffer : {&registered, &cluster, &vserver, &login, &password})
        buffer->back() = '\0';
    credentials.sRegisteredName = registered.data();
    credentials.sClusterName = cluster.data();
    credentials.sVserverName = vserver.data();
    credentials.sUserName = login.data();
    credentials.sPassword = password.data();
    return true;
}

} // namespace

CredentialLookup LookUpReportCredentials(KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util,
                                         const std::string &name, int passwordSize, KDUint64 jobId,
                                         ReportCredentials &credentials, std::string &aliasName) {
    aliasName.clear();
    if (ReadCredentials(report, name, passwordSize, credentials))
        return CredentialLookup::Found;
    // A failed search and a search that names no array are treated alike.
    if (!GetFilerAliasesAndUpdateDB(report, util, name, aliasName, jobId) || aliasName.empty())
        return CredentialLookup::NoAlias;
    // On rejection aliasName keeps the array's name, so the caller can still report which entry
    // failed.
    if (!ReadCredentials(report, aliasName, passwordSize, credentials))
        return CredentialLookup::AliasRejected;
    return CredentialLookup::FoundByAlias;
}

// The address comes from the fileServer argument, not from the registered name in the credentials;
// cluster and vserver names are set beside it.
void AimReportConnection(ManageONTAP &ontap, const std::string &fileServer,
                         const ReportCredentials &credentials) {
    ontap.SetConnectType(MONTAP_CONNECT_HTTP);
    ontap.SetFileServerName(fileServer);
    ontap.SetPhysicalFiler(credentials.sClusterName);
    ontap.SetVserver(credentials.sVserverName);
    ontap.SetLogin(credentials.sUserName);
    ontap.SetPassword(credentials.sPassword, true);
}

// For "/vol/vol1" the last slash is at index 4, so the result is "vol1". A path ending in a slash
// gives an empty text, just like one without a slash.
std::string NameAfterLastSlash(const std::string &path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}
