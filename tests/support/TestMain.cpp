// main() of every test executable: a fresh simulated world for each test, and a check that
// fails any test after which a password of the world shows up in what the plug-in wrote.
#include "SecretLeakListener.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kdtest::SecretLeakListener());
    return RUN_ALL_TESTS();
}
