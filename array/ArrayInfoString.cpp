#include "array/ArrayInfoString.h"

#include "host/TextEscape.h"
#include "kd/EvDebug.h"

#include <algorithm>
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

// The item whose value ParseArrayInfo1 reads as the password, and PrintArrayInfo masks.
const Item *PasswordItem(const std::vector<Item> &items) {
    return Find(items, kPasswordKey, true);
}

std::string ValueOf(const std::string &text, const Item &item) {
    return deformatString(text.substr(item.valueBegin, item.valueEnd - item.valueBegin));
}

void ReadText(const std::string &text, const Item *item, std::string *out) {
    if (out && item && item->valueEnd != std::string::npos)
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
    ReadText(text, Find(items, "arrayId", true), &name);
    ReadText(text, Find(items, "hostUserName", true), &user);
    ReadText(text, PasswordItem(items), &password);
    ReadNumber(text, items, "hostid", &controlHostId);
    ReadText(text, Find(items, "vServer", false), vserver);
    ReadNumber(text, items, "hostFlags", hostFlags);
    ReadNumber(text, items, "hostOption", hostOption);
    ReadText(text, Find(items, "uniqueId", false), uniqueId);
    return true;
}

bool ParseArrayInfo(KDUint64 jobId, const std::string &text, std::string &name, std::string &user,
                    std::string &password) {
    int controlHostId = 0;
    return ParseArrayInfo1(jobId, text, name, user, password, controlHostId, nullptr, nullptr,
                           nullptr, nullptr);
}

bool FindArrayInfoPassword(const std::string &text, std::size_t &begin, std::size_t &end) {
    const std::vector<Item> items = Items(text);
    const Item *item = PasswordItem(items);
    if (!item)
        return false;
    begin = item->valueBegin;
    end = item->valueEnd == std::string::npos ? text.size() : item->valueEnd;
    return true;
}

namespace {

// A part of the text that the log line shows as one mask.
struct Span {
    std::size_t begin;
    std::size_t end;
};

// Everything from the first "hostPassword:" up to the last ",engineName:" (or the end): a
// password may itself hold ",engineName:", and a key may stand inside another value.
bool SpanFromTheFirstKey(const std::string &text, Span &span) {
    const std::string key = std::string(kPasswordKey) + ":";
    const std::size_t pos = text.find(key);
    if (pos == std::string::npos)
        return false;
    span.begin = pos + key.size();
    span.end = text.rfind(kPasswordEnd);
    if (span.end == std::string::npos || span.end < span.begin)
        span.end = text.size();
    return true;
}

// The spans in order, those that overlap or touch joined into one.
std::vector<Span> Merged(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const Span &a, const Span &b) { return a.begin < b.begin; });
    std::vector<Span> merged;
    for (const Span &next : spans) {
        if (!merged.empty() && next.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, next.end);
        else
            merged.push_back(next);
    }
    return merged;
}

// Each span becomes one mask of fixed length: the mask tells nothing of the password's length.
void MaskPasswords(std::string &copy) {
    std::vector<Span> spans;
    Span span{};
    if (SpanFromTheFirstKey(copy, span))
        spans.push_back(span);
    if (FindArrayInfoPassword(copy, span.begin, span.end))
        spans.push_back(span);
    const std::vector<Span> merged = Merged(spans);
    for (auto it = merged.rbegin(); it != merged.rend(); ++it)
        copy.replace(it->begin, it->end - it->begin, kPasswordMask);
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
