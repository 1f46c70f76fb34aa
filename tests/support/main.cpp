// The main() of every test binary: a headless, private session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "TestSession.h"

int main(int argc, char** argv) {
    zeltest::PrepareSession();
    ::testing::InitGoogleTest(&argc, argv);
    zeltest::StartSession(argc, argv);
    int rc = RUN_ALL_TESTS();
    zeltest::EndSession();
    return rc;
}
