#include "array/ArrayInfoString.h"

#include "host/TextEscape.h"
#include "kd/EvDebug.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr const char *kPasswordKey = "hostPassword";
constexpr const char *kPasswordEnd = ",engineName:";
constexpr const char *kPasswordMask = "********";

// One item of the text: its key and where its value lies.
struct Item {
    std::string key;
    bool afterComma = false; // the item starts after a ',' (not as the first item)
    std::size_t valueBegin = 0;
    std::size_t valueEnd = std::string::npos; // npos: the value has no end
};

// Where the value that starts at begin ends (npos when it has none).
std::size_t ValueEnd(const std::string &text, const Item &item, std::size_t begin) {
    if (item.afterComma && item.key == kPasswordKey) {
        const std::size_t end = text.find(kPasswordEnd, begin);
        return end != std::string::npos ? end : text.find('}', begin);
    }
    const std::size_t end = text.find(',', begin);
    return end != std::string::npos ? end : text.find('}', begin);
}

// The items of text in order, read from the start; the walk ends at a value without an end
// or at a value closed by '}'. An item without a key (no ':' before the next ',' or '}') is
// passed over.
std::vector<Item> Items(const std::string &text) {
    std::vector<Item> items;
    std::size_t pos = (!text.empty() && text[0] == '{') ? 1 : 0;
    bool afterComma = false;
    while (pos < text.size()) {
        const std::size_t colon = text.find(':', pos);
        const std::size_t stop = text.find_first_of(",}", pos);
        if (colon == std::string::npos || (stop != std::string::npos && stop < colon)) {
            if (stop == std::string::npos || text[stop] == '}')
                break;
            pos = stop + 1;
            afterComma = true;
            continue;
        }
        Item item;
        item.key = text.substr(pos, colon - pos);
        item.afterComma = afterComma;
        item.valueBegin = colon + 1;
        item.valueEnd = ValueEnd(text, item, item.valueBegin);
        items.push_back(item);
        if (item.valueEnd == std::string::npos || text[item.valueEnd] == '}')
            break;
        pos = item.valueEnd + 1;
        afterComma = true;
    }
    return items;
}

// The first item with this key. Keys that are only searched after a comma need afterComma.
const Item *Find(const std::vector<Item> &items, const char *key, bool needsComma) {
    for (const Item &item : items)
        if (item.key == key && (item.afterComma || !needsComma))
            return &item;
    return nullptr;
}

std::string ValueOf(const std::string &text, const Item &item) {
    return deformatString(text.substr(item.valueBegin, item.valueEnd - item.valueBegin));
}

void ReadText(const std::string &text, const std::vector<Item> &items, const char *key,
              bool needsComma, std::string *out) {
    const Item *item = out ? Find(items, key, needsComma) : nullptr;
    if (item && item->valueEnd != std::string::npos)
        *out = ValueOf(text, *item);
}

// Decimal conversion as the C library's: leading blanks and a sign, digits up to the first
// other character, 0 without digits; values beyond the range of int are clamped.
int ToInt(const std::string &value) {
    errno = 0;
    const long number = std::strtol(value.c_str(), nullptr, 10);
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(number);
}

void ReadNumber(const std::string &text, const std::vector<Item> &items, const char *key,
                int *out) {
    const Item *item = out ? Find(items, key, false) : nullptr;
    if (item)
        *out = item->valueEnd == std::string::npos ? 0 : ToInt(ValueOf(text, *item));
}

} // namespace

bool ParseArrayInfo1(KDUint64 /*jobId*/, const std::string &text, std::string &name,
                     std::string &user, std::string &password, int &controlHostId,
                     std::string *vserver, int *hostFlags, int *hostOption, std::string *uniqueId) {
    name.clear();
    user.clear();
    password.clear();
    const std::vector<Item> items = Items(text);
    ReadText(text, items, "arrayId", true, &name);
    ReadText(text, items, "hostUserName", true, &user);
    ReadText(text, items, kPasswordKey, true, &password);
    ReadNumber(text, items, "hostid", &controlHostId);
    ReadText(text, items, "vServer", false, vserver);
    ReadNumber(text, items, "hostFlags", hostFlags);
    ReadNumber(text, items, "hostOption", hostOption);
    ReadText(text, items, "uniqueId", false, uniqueId);
    return true;
}

bool ParseArrayInfo(KDUint64 jobId, const std::string &text, std::string &name, std::string &user,
                    std::string &password) {
    int controlHostId = 0;
    return ParseArrayInfo1(jobId, text, name, user, password, controlHostId, nullptr, nullptr,
                           nullptr, nullptr);
}

namespace {

// Everything from the first "hostPassword:" up to the last ",engineName:" (or the end)
// becomes one mask of fixed length: a password may itself hold ",engineName:", and the mask
// tells nothing of its length.
void MaskPasswords(std::string &copy) {
    const std::string key = std::string(kPasswordKey) + ":";
    const std::size_t pos = copy.find(key);
    if (pos == std::string::npos)
        return;
    const std::size_t begin = pos + key.size();
    std::size_t end = copy.rfind(kPasswordEnd);
    if (end == std::string::npos || end < begin)
        end = copy.size();
    copy.replace(begin, end - begin, kPasswordMask);
}

} // namespace

bool PrintArrayInfo(const std::string &text) {
    EvDebug log;
    std::string copy;
    try {
        copy = text;
    } catch (const std::bad_alloc &) {
        log.debugLvl(0, "Failed to allocate buffer");
        return false;
    }
    MaskPasswords(copy);
    log.debugLvl(0, "ArrayInfo [%s].", copy.c_str());
    return true;
}
