// ManageONTAP: the ONTAP version of the array (or management server) the connection reaches.
#include "OntapCall.h"

int ManageONTAP::GetFileServerVersion(int &major, int &minor, int &micro, bool /*flag*/) {
    ontap_detail::OntapCall call(*this, "GetFileServerVersion");
    const bool heldVersion = m_state->connected;
    if (!call.Start())
        return 0;
    // The version is read at connect; an open connection answers it from there.
    if (heldVersion)
        call.AnsweredLocally();
    if (call.State().serverSession) {
        major = call.Server().versionMajor;
        minor = call.Server().versionMinor;
        micro = 0;
        return call.Succeed();
    }
    const sim::OntapVersion &version = call.Array().version;
    major = version.major;
    minor = version.minor;
    micro = version.micro;
    return call.Succeed();
}
