// The array-info string: the host's text for one entry of the product's array management, a
// brace-enclosed list of key:value items separated by commas, for example
//   {hostid:12,vServer:svm1,hostFlags:0,hostOption:0,uniqueId:u1,arrayId:svm1,
//    hostUserName:admin,hostPassword:<password>,engineName:NetApp}
//
// Keys are recognised only where an item starts: the keys arrayId, hostUserName and
// hostPassword after a comma, the keys hostid, vServer, hostFlags, hostOption and uniqueId
// also as the first item. The first item with a key gives its value. A value runs to the next
// ',' (or, when none follows, to the next '}'), except the password, which may hold commas
// and braces and runs to the next ",engineName:" (or, when none follows, to the next '}').
// So nothing inside the password, or inside another value, is ever taken for a key. Values
// are unescaped with deformatString; numbers are decimal, and a value without digits is 0.
#pragma once
#include "kd/KdTypes.h"

#include <cstddef>
#include <string>

// Fills name, user and password (emptied first) and controlHostId from text, and each of the
// optional outs that is not null. A key that is absent leaves its out unchanged; a value
// without an end leaves a text out unchanged and sets a number out to 0. Always true.
bool ParseArrayInfo1(KDUint64 jobId, const std::string &text, std::string &name, std::string &user,
                     std::string &password, int &controlHostId, std::string *vserver,
                     int *hostFlags, int *hostOption, std::string *uniqueId);

// ParseArrayInfo1 for the name, login and password only.
bool ParseArrayInfo(KDUint64 jobId, const std::string &text, std::string &name, std::string &user,
                    std::string &password);

// Where the password item's value stands in text, as ParseArrayInfo1 finds it: true with the
// value from begin up to end (the end of the text when the value has no end, and then
// ParseArrayInfo1 does not read it); false when text has no password item.
bool FindArrayInfoPassword(const std::string &text, std::size_t &begin, std::size_t &end);

// Logs "ArrayInfo [<text>]." at level 0 with the password masked: the text from the first
// "hostPassword:" up to the last ",engineName:", or to the end of the text when none follows,
// and the password item's value (FindArrayInfoPassword), wherever it stands, each become
// "********" whatever their length (one mask where the two overlap or touch). False (with
// "Failed to allocate buffer") when no copy can be made.
bool PrintArrayInfo(const std::string &text);
