#include "SecretLeakListener.h"

#include <gtest/gtest.h>

TEST(SecretLeakListener, FindsAWorldPasswordInsideAnyText) {
    const std::vector<std::string> secrets = {"abc", "Secret-pw9"};
    EXPECT_EQ("Secret-pw9",
              kdtest::FindLeakedSecret(secrets, {"ok", "login[admin] pw Secret-pw9."}));
    EXPECT_EQ("", kdtest::FindLeakedSecret(secrets, {"hostPassword:**********", "abc is short"}));
    EXPECT_EQ("", kdtest::FindLeakedSecret({""}, {"anything"}));
}
