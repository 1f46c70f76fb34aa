// File attributes and global memory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "TestSession.h"
#include "win/WinBase.h"

using namespace zeltest;

TEST(FileAttributes, DescribeWhatThePathNames) {
    TempDir tmp;
    std::string d = tmp.path();
    mkdir((d + "/dir").c_str(), 0755);
    mkdir((d + "/.hidden").c_str(), 0755);
    WriteFile(d + "/file", "x");
    WriteFile(d + "/ro", "x");
    chmod((d + "/ro").c_str(), 0444);
    symlink((d + "/dir").c_str(), (d + "/link").c_str());
    // symlink does not check its target, so this link can point at a name that does not exist.
    symlink((d + "/none").c_str(), (d + "/dangling").c_str());
    mkfifo((d + "/fifo").c_str(), 0600);
    using namespace win;
    struct Case {
        std::string path;
        DWORD attrs;
    };
    // FILE_ATTRIBUTE_NORMAL stands alone, for a file with nothing else to report. A link adds its
    // own flag to what its target gives, so the dangling one has only that flag. A trailing slash
    // demands a directory: "/dir/" is found and "/file/" is not.
    for (const Case& c : {Case{d + "/dir", FILE_ATTRIBUTE_DIRECTORY}, Case{d + "/dir/", FILE_ATTRIBUTE_DIRECTORY},
                          Case{d + "/.hidden", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
                          Case{d + "/file", FILE_ATTRIBUTE_NORMAL}, Case{d + "/ro", FILE_ATTRIBUTE_READONLY},
                          Case{d + "/link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
                          Case{d + "/dangling", FILE_ATTRIBUTE_REPARSE_POINT},
                          Case{d + "/fifo", FILE_ATTRIBUTE_SYSTEM}, Case{"/dev/null", FILE_ATTRIBUTE_DEVICE},
                          Case{d + "/dir/..", FILE_ATTRIBUTE_DIRECTORY},
                          Case{d + "/missing", INVALID_FILE_ATTRIBUTES},
                          Case{d + "/file/", INVALID_FILE_ATTRIBUTES}, Case{"", INVALID_FILE_ATTRIBUTES}}) {
        EXPECT_EQ(GetFileAttributesA(c.path.c_str()), c.attrs) << c.path;
    }
    // Null is tested outside the table because a std::string cannot be made from it.
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
    // The invalid value has all bits set, so testing the directory bit alone would take a missing
    // path for a directory.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);  // why callers test both
}

TEST(GlobalMemory, MoveableBlocksLockAndAreCounted) {
    long base = win::GlobalBlocksOutstanding();
    win::HGLOBAL h = win::GlobalAlloc(win::GHND, 64);
    ASSERT_TRUE(h);
    EXPECT_EQ(win::GlobalBlocksOutstanding(), base + 1);
    EXPECT_EQ(win::GlobalSize(h), 64u);
    auto* p = static_cast<unsigned char*>(win::GlobalLock(h));
    ASSERT_TRUE(p);
    EXPECT_NE(static_cast<void*>(p), h);  // a moveable block is reached through its handle
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << i;  // zero-filled
    // The pattern replaces the zeros so that the lock further down can show that the contents
    // outlast a time without locks.
    std::memset(p, 0xAB, 64);
    EXPECT_EQ(win::GlobalLock(h), p);  // a second lock
    // Locks are counted: two were taken, so the first unlock leaves one and answers TRUE, and the
    // second leaves none and answers FALSE. A further unlock stays at none, and the block can
    // still be locked afterwards.
    EXPECT_TRUE(win::GlobalUnlock(h));
    EXPECT_FALSE(win::GlobalUnlock(h));  // the last lock is gone
    EXPECT_FALSE(win::GlobalUnlock(h));
    EXPECT_EQ(static_cast<unsigned char*>(win::GlobalLock(h))[63], 0xAB);
    win::GlobalUnlock(h);

    // GlobalFree answers null when it worked and gives the handle back when it did not, the
    // reverse of a usual success test.
    EXPECT_EQ(win::GlobalFree(h), nullptr);
    EXPECT_EQ(win::GlobalFree(h), h);  // already freed: refused
    EXPECT_EQ(win::GlobalLock(h), nullptr);
    EXPECT_EQ(win::GlobalSize(h), 0u);
    EXPECT_EQ(win::GlobalFree(nullptr), nullptr);
    EXPECT_EQ(win::GlobalBlocksOutstanding(), base);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
    long base = win::GlobalBlocksOutstanding();
    win::HGLOBAL f = win::GlobalAlloc(win::GPTR, 8);
    // A block of size zero is still a block: it has a handle, locks to a non-null address, is
    // counted and must be freed.
    win::HGLOBAL empty = win::GlobalAlloc(win::GMEM_MOVEABLE, 0);
    ASSERT_TRUE(f && empty);
    // The handle of a fixed block is its address, so locking returns the same value. There are no
    // locks to count, and unlocking answers FALSE at once.
    EXPECT_EQ(win::GlobalLock(f), f);
    EXPECT_FALSE(win::GlobalUnlock(f));
    EXPECT_EQ(static_cast<char*>(f)[7], 0);
    EXPECT_EQ(win::GlobalSize(empty), 0u);
    EXPECT_NE(win::GlobalLock(empty), nullptr);
    int local = 0;
    EXPECT_EQ(win::GlobalFree(&local), static_cast<win::HGLOBAL>(&local));  // not a block
    // The refused free of a local variable left the count alone; f and empty are the two blocks
    // still alive.
    EXPECT_EQ(win::GlobalBlocksOutstanding(), base + 2);
    EXPECT_EQ(win::GlobalFree(f), nullptr);
    EXPECT_EQ(win::GlobalFree(empty), nullptr);
    EXPECT_EQ(win::GlobalBlocksOutstanding(), base);
}
