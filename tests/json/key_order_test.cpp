// Member order: the object's key comparison orders keys exactly as a bytewise comparison of
// unsigned bytes does, for keys that differ at any position, hold bytes above 0x7F or NUL,
// or begin one another.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "json/kdjson.h"

namespace {

// Keys of lengths 0 to 19 that differ from a base at every position, by a byte below,
// above, above 0x7F and NUL, plus every prefix of the base.
std::vector<std::string> keys() {
    const std::string base = "SrcArrayName_vol_17";
    std::vector<std::string> out;
    for (std::size_t n = 0; n <= base.size(); ++n)
        out.push_back(base.substr(0, n));
    for (std::size_t at = 0; at < base.size(); ++at) {
        for (int byte : {0x00, 0x01, base[at] - 1, base[at] + 1, 0x7F, 0x80, 0xE9, 0xFF}) {
            std::string k = base;
            k[at] = static_cast<char>(byte);
            out.push_back(k);
            out.push_back(k.substr(0, at + 1));
        }
    }
    return out;
}

bool bytewise_less(const std::string &a, const std::string &b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
}

TEST(KeyOrder, OrdersKeysBytewise) {
    const kdjson::detail::KeyOrder less;
    const std::vector<std::string> all = keys();
    for (const std::string &a : all)
        for (const std::string &b : all)
            ASSERT_EQ(less(a, b), bytewise_less(a, b)) << '"' << a << "\" / \"" << b << '"';
}

TEST(KeyOrder, MembersComeOutInThatOrder) {
    kdjson::Object o;
    const std::vector<std::string> all = keys();
    for (std::size_t i = all.size(); i-- > 0;)
        o.import(all[i], kdjson::Value());
    const std::string *previous = nullptr;
    for (const auto &member : o.kv_map()) {
        if (previous != nullptr)
            EXPECT_TRUE(bytewise_less(*previous, member.first));
        previous = &member.first;
    }
    EXPECT_EQ(o.size(), std::set<std::string>(all.begin(), all.end()).size());
}

} // namespace
