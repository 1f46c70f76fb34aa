/*
 * Counts outstanding shell item lists and global memory blocks before a test and compares
 * afterwards, so leftovers of earlier tests are not blamed on this one. Where a header is absent
 * its counter gives 0 and that comparison holds by itself.
 */
#include "WindowTest.h"

#if __has_include("win/ShlObj.h")
#include "win/ShlObj.h"
#endif
#if __has_include("win/WinBase.h")
#include "win/WinBase.h"
#endif

namespace zeltest {

namespace {
long itemLists() {
#if __has_include("win/ShlObj.h")
    return static_cast<long>(win::ShellAllocationsOutstanding());
#else
    return 0;
#endif
}
long globalBlocks() {
#if __has_include("win/WinBase.h")
    return static_cast<long>(win::GlobalBlocksOutstanding());
#else
    return 0;
#endif
}
}  // namespace

void WindowTest::SetUp() {
    vcl::Application->OnException = [this](vcl::TObject*, const vcl::Exception& e) { exceptions.push_back(e.Message()); };
    FItemLists = itemLists();
    FGlobalBlocks = globalBlocks();
}

void WindowTest::TearDown() {
    user.Finish();
    vcl::testing::Pump(0);
    int open = vcl::testing::OpenTopLevelWindows();
    EXPECT_EQ(open, 0) << "windows left open";
    if (open) vcl::testing::CloseAllWindows();
    EXPECT_EQ(itemLists(), FItemLists) << "shell item lists left allocated";
    EXPECT_EQ(globalBlocks(), FGlobalBlocks) << "global memory blocks left allocated";
    // The handler captured this fixture, so it must go before the fixture does.
    vcl::Application->OnException = nullptr;
}

}  // namespace zeltest
