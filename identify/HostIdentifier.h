// The VMware host identifier: the text by which the host names a VMware mount target,
//   {vcname:<vCenter>,esxname:<ESX host>,vmkernel:<a>|<b>|,clusterId:<cluster>}
// optionally with a password:<password> item. Values are not escaped.
//
// One reader serves every function that reads, logs or masks the text. Keys count only where
// an item starts: the first item (right after the opening '{') or an item after a ','; a key
// inside a value is just text. vcname is read only as the first item of a text that opens
// with '{', esxname only after a ',', vmkernel and clusterId at either place; the first item
// with a key gives its value. A value runs to the next ',' or, when none follows, to the next
// '}'; with neither its key counts as absent. An item without a ':' is passed over.
//
// The password (key "password", in any letter case) may hold any character, ',', ':', '}',
// '|' and key names included: it runs from its key to the last '}' of the text, or to the end
// of the text when no '}' follows the key. Whatever stands after the key is password, so the
// walk ends there and nothing inside it is read as a key. The mask covers exactly that range.
#pragma once
#include <string>
#include <vector>

// Where one value of the host identifier lies: text.substr(begin, end - begin).
struct HostIdentifierValue {
    bool found = false;
    std::string::size_type begin = 0;
    std::string::size_type end = 0;

    std::string In(const std::string &text) const {
        return found ? text.substr(begin, end - begin) : std::string();
    }
};

struct HostIdentifierValues {
    HostIdentifierValue vcName;
    HostIdentifierValue esxName;
    HostIdentifierValue vmkernel;
    HostIdentifierValue clusterId;
    HostIdentifierValue password;
};

// The values of a host identifier, read as described above.
HostIdentifierValues ReadHostIdentifier(const std::string &text);

// Splits a VMware host identifier. esxName, vcName and the address list are cleared first;
// clusterId keeps the caller's value unless its key and a terminator are found. The
// addresses are the pieces of the vmkernel value up to each '|' (a last one without '|' is
// taken too).
void getESXFromHostIdentifier(const std::string &hostIdentifier, std::string &esxName,
                              std::string &vcName, std::string &clusterId,
                              std::vector<std::string> &vmkernelAddresses);

// The host identifier as it may be logged: every character of the password (as
// ReadHostIdentifier finds it) replaced by '*'; the rest unchanged.
std::string MaskVMWareHostIdentifier(const std::string &hostIdentifier);

// Logs the host identifier, masked and cut to 4095 characters; always true.
bool PrintVMWareHostIdentifier(const std::string &hostIdentifier);
