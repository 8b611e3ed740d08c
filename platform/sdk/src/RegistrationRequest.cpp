/*
 * Turns the text of a registration request into a RegistrationRequest, or into nothing if any
 * detail deviates from the one accepted form. ParseXmlDocument first builds the element tree; the
 * Read functions then check names, attribute order and fixed values while copying the variable
 * parts. They fill the request as they go, so it may be half filled on failure, and
 * ParseRegistrationRequest returns it only after all of them succeed.
 */
#include "RegistrationRequest.h"

#include "XmlDocument.h"

#include <climits>
#include <utility>

namespace sdksim {

namespace {

// True when element has this name and exactly these attribute names, in this order.
bool HasAttributes(const XmlElement &element, const char *name,
                   const std::vector<const char *> &names) {
    if (element.name != name || element.attributes.size() != names.size())
        return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (element.attributes[i].first != names[i])
            return false;
    return true;
}

// The same, for an element without children.
bool IsLeaf(const XmlElement &element, const char *name, const std::vector<const char *> &names) {
    return HasAttributes(element, name, names) && element.children.empty();
}

// Does no bounds check: call it only after HasAttributes or IsLeaf has confirmed the number of
// attributes. The index follows the order of the names given there.
const std::string &Value(const XmlElement &element, std::size_t index) {
    return element.attributes[index].second;
}

// Accepts digits only, so a sign or a blank is refused, while leading zeros pass: "007" gives 7.
std::optional<int> Decimal(const std::string &text) {
    // Ten digits are enough for INT_MAX (2147483647) and cannot overflow the long long below.
    // "2147483648" passes this test but fails the INT_MAX comparison.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// Reads the outer clientId, which identifies the cluster; its name must not be empty.
bool ReadClient(const XmlElement &element, RegistrationRequest &request) {
    if (!IsLeaf(element, "clientId", {"id", "name"}))
        return false;
    const std::optional<int> id = Decimal(Value(element, 0));
    if (!id || Value(element, 1).empty())
        return false;
    request.clientId = *id;
    request.clusterName = Value(element, 1);
    return true;
}

bool ReadAlias(const XmlElement &element, RegistrationRequest &request) {
    if (!IsLeaf(element, "aliasList", {"arrayInterface", "interfaceType"}))
        return false;
    const std::optional<int> type = Decimal(Value(element, 1));
    if (!type || Value(element, 0).empty())
        return false;
    request.aliases.push_back({Value(element, 0), *type});
    return true;
}

bool ReadVserverList(const XmlElement &list, RegistrationRequest &request) {
    if (!HasAttributes(list, "vServerList",
                       {"flags", "isVelloxaneEnabled", "ndmpHostName", "type", "vServerOpType",
                        "zapiHostName"}))
        return false;
    // Indexes 0, 1, 3 and 4 are flags, isVelloxaneEnabled, type and vServerOpType, which have
    // fixed values. The two host names at 2 and 5 are free and may be empty.
    if (Value(list, 0) != "0" || Value(list, 1) != "false" || Value(list, 3) != "3" ||
        Value(list, 4) != "ADD")
        return false;
    request.ndmpHostName = Value(list, 2);
    request.zapiHostName = Value(list, 5);
    const std::vector<XmlElement> &children = list.children;
    // The size is tested first, so that children[0] and children[1] exist when they are read.
    if (children.size() < 2 || !IsLeaf(children[0], "vServerId", {"id", "name"}) ||
        Value(children[0], 0) != "0" || Value(children[0], 1).empty())
        return false;
    request.vserverName = Value(children[0], 1);
    // This inner clientId must be id 0 with an empty name; the cluster's real id comes from the
    // outer one.
    if (!IsLeaf(children[1], "clientId", {"id", "name"}) || Value(children[1], 0) != "0" ||
        !Value(children[1], 1).empty())
        return false;
    // Whatever follows the first two children must be an alias; having none is accepted.
    for (std::size_t i = 2; i < children.size(); ++i)
        if (!ReadAlias(children[i], request))
            return false;
    return true;
}

} // namespace

std::optional<RegistrationRequest> ParseRegistrationRequest(const std::string &text) {
    const std::optional<XmlElement> root = ParseXmlDocument(text);
    if (!root || !HasAttributes(*root, "App_AddAllVServerReq", {}) || root->children.size() != 2)
        return std::nullopt;
    RegistrationRequest request;
    if (!ReadClient(root->children[0], request) || !ReadVserverList(root->children[1], request))
        return std::nullopt;
    return request;
}

} // namespace sdksim
