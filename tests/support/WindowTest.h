#pragma once
// The fixture of every window test: afterwards no window is left open and
// no shell item list or global memory block is left allocated; exceptions
// that reach the application are recorded instead of shown in a box.
#include <gtest/gtest.h>

#include <vector>

#include "testing/ScriptedUser.h"
#include "vcl/Forms.h"

namespace zeltest {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    vcl::testing::ScriptedUser user;
    // Messages of the exceptions handed to Application->HandleException.
    std::vector<vcl::String> exceptions;

private:
    long FItemLists = 0;
    long FGlobalBlocks = 0;
};

}  // namespace zeltest
