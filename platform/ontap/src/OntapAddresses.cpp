/*
 * Rewrites an IPv6 address in the platform's standard text form without needing a connection.
 */
#include "OntapCall.h"
#include "ontap/ManageONTAP.h"

#include <arpa/inet.h>

int ManageONTAP::NormalizeIPv6Address(std::string &address) {
    ontap_detail::OntapCall call(*this, "NormalizeIPv6Address", {address});
    if (!call.Admit())
        return 0;
    call.AnsweredLocally();
    in6_addr parsed;
    char text[INET6_ADDRSTRLEN];
    // Parsing and printing yields one spelling: "2001:0DB8:0:0:0:0:0:1" becomes "2001:db8::1". On
    // failure address is unchanged.
    if (inet_pton(AF_INET6, address.c_str(), &parsed) != 1 ||
        !inet_ntop(AF_INET6, &parsed, text, sizeof text))
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "[" + address + "] is not an IPv6 address");
    address = text;
    return call.Succeed();
}
