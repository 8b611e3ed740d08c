// ManageONTAP: reading and setting a volume's options ("no_i2p", "no_atime_update", ...).
#include "OntapCall.h"
#include "OntapVolumeNames.h"

int ManageONTAP::GetVolumeOption(const std::string &volume, const std::string &option,
                                 std::string &value) {
    ontap_detail::OntapCall call(*this, "GetVolumeOption", {volume, option});
    if (!call.Start())
        return 0;
    const sim::Volume *named = ontap_detail::RequireNamedVolume(call, volume);
    if (!named)
        return 0;
    // An option that was never set is an error, which keeps it apart from one set to an empty
    // value. The value is written only when found.
    const auto found = named->options.find(option);
    if (found == named->options.end())
        return call.Fail(MO_ERR_NOT_FOUND,
                         "Option [" + option + "] is not set on volume [" + named->name + "]");
    value = found->second;
    return call.Succeed();
}

// The value is left out of the arguments handed to the call object, which gets only the volume and
// the option name.
int ManageONTAP::SetVolumeOption(const std::string &volume, const std::string &option,
                                 const std::string &value) {
    ontap_detail::OntapCall call(*this, "SetVolumeOption", {volume, option});
    if (!call.Start())
        return 0;
    sim::Volume *named = ontap_detail::RequireNamedVolume(call, volume);
    if (!named)
        return 0;
    // Tested after the volume, so a missing volume is reported before a missing option name.
    if (option.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "No option name given");
    // Adds the option or overwrites its old value. Names are not checked against a list, so
    // GetVolumeOption returns whatever was stored here.
    named->options[option] = value;
    return call.Succeed();
}
