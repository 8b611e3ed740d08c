/*
 * Renders the registration request as one XML string by plain concatenation. BuildInputXML lays
 * out the elements and passes each attribute value, constants included, through Attribute, which
 * quotes it and has Escaped replace the characters that would break the markup. Element and
 * attribute names go in unescaped, so they must stay literals that are valid XML names.
 */
#include "array/RegistrationRequest.h"

namespace {

std::string Escaped(const std::string &value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // Each input character is looked at once, so the ampersand of an entity just written is
        // not escaped again: a<b&c becomes a&lt;b&amp;c.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string Attribute(const char *name, const std::string &value) {
    return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

} // namespace

bool BuildInputXML(MOVserverInfo_t vserver, const std::string &clusterName, int clientId,
                   std::string &request) {
    std::string xml = "<App_AddAllVServerReq><clientId";
    xml += Attribute("id", std::to_string(clientId)) + Attribute("name", clusterName) + "/>";
    xml += "<vServerList" + Attribute("flags", "0") + Attribute("isVelloxaneEnabled", "false") +
           Attribute("ndmpHostName", vserver.sNdmpHostName) + Attribute("type", "3") +
           Attribute("vServerOpType", "ADD") + Attribute("zapiHostName", vserver.sZapiHostName) +
           ">";
    xml += "<vServerId" + Attribute("id", "0") + Attribute("name", vserver.sName) + "/>";
    xml += "<clientId" + Attribute("id", "0") + Attribute("name", "") + "/>";
    // An interface without addresses adds no element; one with two addresses adds two, both
    // carrying its type.
    for (const MOCModeAlias &interface : vserver.vAliases) {
        const std::string type = std::to_string(interface.iType);
        for (const std::string &address : interface.vAddresses)
            xml += "<aliasList" + Attribute("arrayInterface", address) +
                   Attribute("interfaceType", type) + "/>";
    }
    xml += "</vServerList></App_AddAllVServerReq>";
    request = xml;
    return true;
}
