// The path text routines of the folder browser's unit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "CompressByTheSteps.h"
#include "TestSession.h"
#include "ZELTFolderBrowser.h"
#include "win/ShlObj.h"

using namespace ZELTFolderBrowser;

// Scanning runs left to right and matches do not overlap, so n separators found give n + 1 parts:
// ":::" split at "::" takes the first two colons and leaves "" and ":". An empty separator splits
// nothing and gives the whole text as one part.
TEST(ZELBreakApart, SplitsAtEverySeparator) {
    struct Case {
        vcl::String s, sep;
        std::vector<vcl::String> parts;
    };
    const std::vector<Case> cases = {
        {"", "\\", {""}},
        {"plain", "\\", {"plain"}},
        {"a\\b", "", {"a\\b"}},
        {"a\\\\b\\", "\\", {"a", "", "b", ""}},
        {"\\a", "\\", {"", "a"}},
        {"\\\\server\\share", "\\", {"", "", "server", "share"}},
        {"C:/x/y", "/", {"C:", "x", "y"}},
        // A longer separator is skipped whole.
        {"a::b::::c", "::", {"a", "b", "", "c"}},
        {"a:b::", "::", {"a:b", ""}},
        {":::", "::", {"", ":"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s + " at " + c.sep);
        // The list starts with two stale lines, so a routine that appended to it instead of
        // replacing its contents would fail here.
        vcl::TStringList parts{"left", "over"};
        EXPECT_EQ(ZELBreakApart(c.s, c.sep, parts), static_cast<int>(c.parts.size()));
        EXPECT_EQ(parts.Lines(), c.parts);
    }
}

// The shortened text is the first part, the filler and as many trailing parts as fit in max. In
// the first case "D:\...\Quarterly\Archive\Final" has 30 characters, and taking in "Reports\" as
// well would make 38, more than 35. The last part stays even when it does not fit, so a result can
// exceed the limit and even the source: "C:\ab\cd" with limit 7 grows from 8 to 9 characters.
TEST(ZELCompressString, ShortensForDisplay) {
    struct Case {
        vcl::String s, sep, filler;
        std::uint32_t max;
        vcl::String want;
    };
    const vcl::String longName = "C:\\Data\\A folder name longer than thirty-five";
    const std::vector<Case> cases = {
        {"D:\\Projects\\Reports\\Quarterly\\Archive\\Final", "\\", "...", 35, "D:\\...\\Quarterly\\Archive\\Final"},
        {"C:\\Data\\Customers\\Invoices", "\\", "...", 35, "C:\\Data\\Customers\\Invoices"},
        {"C:\\Data\\Customers\\Invoices\\2024\\Q1x", "\\", "...", 35, "C:\\Data\\Customers\\Invoices\\2024\\Q1x"},
        {longName, "\\", "...", 35, "C:\\...\\A folder name longer than thirty-five"},
        {"\\\\server\\share\\folder\\sub\\deeper\\deepest", "\\", "...", 35, "\\...\\folder\\sub\\deeper\\deepest"},
        {"C:\\ab\\cd", "\\", "...", 7, "C:\\...\\cd"},
        {"C:\\a\\b\\c\\d", "\\", "...", 0, "C:\\...\\d"},
        {"", "\\", "...", 0, ""},
        {"no separators at all in this long text", "\\", "...", 10, "no separators at all in this long text"},
        {"a\\b", "\\", "...", 1, "a\\b"},  // two parts: unchanged
        // The status line of this system: "/" paths.
        {"/home/user/projects/reports/2024/quarterly/final", "/", "...", 35, "/.../reports/2024/quarterly/final"},
        // A longer separator joins the parts with itself.
        {"a::bbbbbb::cccccc::d", "::", "..", 12, "a::..::d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        vcl::String got = ZELCompressString(c.s, c.sep, c.filler, c.max);
        EXPECT_EQ(got, c.want);
    }
    // These two lengths pin the arithmetic behind the cases above: 45 puts longName over the limit
    // of 35, and 30 leaves the first result 5 characters of room.
    EXPECT_EQ(longName.size(), 45u);
    EXPECT_EQ(std::strlen("D:\\...\\Quarterly\\Archive\\Final"), 30u);
}

TEST(ZELCompressString, LengthCountsUpToNul) {
    // 10 bytes before the NUL: short enough, returned whole.
    const vcl::String shortText = vcl::String("C:\\a\\b\\cd") + '\0' + "\\x\\y\\z\\" + vcl::String(40, 'q');
    // The whole string is 57 bytes, so a check against its full size would have shortened it.
    EXPECT_EQ(ZELCompressString(shortText, "\\", "...", 35), shortText);
    // Too long before the NUL: shortened, the length still read up to it.
    const vcl::String longText = vcl::String("C:\\") + vcl::String(20, 'a') + "\\" + vcl::String(30, 'b') + "\\c" +
                                 '\0' + "tail";
    // The kept last part is "c", the NUL and "tail". Up to the NUL the result counts 8; the part
    // of 30 letters and its separator would raise that to 39, so it is dropped.
    EXPECT_EQ(ZELCompressString(longText, "\\", "...", 35), vcl::String("C:\\...\\c") + '\0' + "tail");
}

// Random paths of short parts, NULs and empty parts among them, and every
// limit up to past their length: the same text as the steps give.
TEST(ZELCompressString, GivesWhatTheStepsGiveForAnyPath) {
    // A fixed seed gives the same paths on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // The shift drops the low 8 bits, which repeat with short periods in a generator of this kind;
    // the lowest one merely alternates between 0 and 1.
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    // The slash stands in twice, so about a third of the characters are separators and empty parts
    // come up often.
    const char alphabet[] = {'a', 'b', '/', '/', '\0', '.'};
    for (int round = 0; round < 400; ++round) {
        vcl::String path;
        for (std::uint32_t i = 0, n = next(24); i < n; ++i) path += alphabet[next(sizeof alphabet)];
        // The NUL separator is built with a count, because a literal "\0" would convert to an
        // empty string.
        const vcl::String sep = next(5) == 0 ? vcl::String("//") : next(9) == 0 ? vcl::String(1, '\0') : "/";
        const vcl::String filler = next(7) == 0 ? vcl::String("..") + '\0' : "...";
        // Starting at 0 and ending one past the full length takes in the limits just below, at and
        // just above the point where the path is returned whole.
        for (std::uint32_t max = 0; max <= path.size() + 1; ++max) {
            SCOPED_TRACE(::testing::PrintToString(path) + " max " + std::to_string(max));
            ASSERT_EQ(ZELCompressString(path, sep, filler, max), zeltest::CompressByTheSteps(path, sep, filler, max));
        }
    }
}

// Paths far beyond any real one: many short parts, one huge part, all
// separators. Shortening them is linear in their length.
TEST(ZELCompressString, HugePaths) {
    vcl::String many;
    for (int i = 0; i < 100000; ++i) many += "/d" + std::to_string(i % 10);
    // The head "/..." takes 4 characters and each "/dN" takes 3, so ten parts make 34 and an
    // eleventh would make 37.
    EXPECT_EQ(ZELCompressString(many, "/", "...", 35), "/.../d0/d1/d2/d3/d4/d5/d6/d7/d8/d9");
    EXPECT_EQ(ZELCompressString(many, "/", "...", 0), "/.../d9");
    const vcl::String huge = "/home/" + vcl::String(1 << 20, 'x') + "/end";
    EXPECT_EQ(ZELCompressString(huge, "/", "...", 35), "/.../end");
    const vcl::String slashes(1 << 16, '/');
    // All parts are empty here and cost one separator each, so the result fills the limit exactly:
    // 4 + 31 = 35.
    EXPECT_EQ(ZELCompressString(slashes, "/", "...", 35), "/..." + vcl::String(31, '/'));
    EXPECT_EQ(ZELCompressString(many, "/", "...", 0xffffffffu), many);
}

// Checks after each test that the shell's item lists and objects are back at the count they had
// when the fixture was built. A test that gets a list must therefore free it before it ends.
class FolderTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(win::ShellAllocationsOutstanding(), FAllocs) << "an item list was left allocated";
        EXPECT_EQ(win::ShellObjectsOutstanding(), FObjects) << "the desktop folder was not released";
    }
    zeltest::TempDir Tmp;
    // The counts are taken as starting values rather than assumed to be zero, so what was
    // allocated before this test does not count against it.
    long FAllocs = win::ShellAllocationsOutstanding();
    long FObjects = win::ShellObjectsOutstanding();
};

TEST_F(FolderTest, IsExistingFolder) {
    mkdir(Tmp.file("dir").c_str(), 0755);
    zeltest::WriteFile(Tmp.file("file"), "x");
    // A link to a folder counts as a folder, so the check has to follow links.
    symlink(Tmp.file("dir").c_str(), Tmp.file("link").c_str());
    EXPECT_TRUE(IsExistingFolder(Tmp.file("dir")));
    EXPECT_TRUE(IsExistingFolder(Tmp.file("link")));
    EXPECT_FALSE(IsExistingFolder(Tmp.file("file")));
    EXPECT_FALSE(IsExistingFolder(Tmp.file("missing")));
    EXPECT_FALSE(IsExistingFolder(""));
    // A NUL ends no name early: this is not the folder before it.
    EXPECT_FALSE(IsExistingFolder(Tmp.file("dir") + vcl::String(1, '\0') + "junk"));
}

TEST_F(FolderTest, GetIDListFromPath) {
    // The byte E9 followed by a space is not valid UTF-8. The name has to come back from the item
    // list byte for byte, without any conversion.
    const vcl::String dir = Tmp.file("caf\xe9 folder");
    mkdir(dir.c_str(), 0755);
    zeltest::WriteFile(Tmp.file("file"), "x");

    win::PItemIDList list = nullptr;
    ZELGetIDListFromPath(dir, list);
    ASSERT_TRUE(list);
    char path[win::MAX_PATH];
    ASSERT_TRUE(win::SHGetPathFromIDListA(list, path));
    EXPECT_EQ(vcl::String(path), dir);

    // Anything but an existing folder leaves the list as it was.
    win::PItemIDList before = list;
    for (const vcl::String& p : {Tmp.file("file"), Tmp.file("missing"), vcl::String(), vcl::String("relative")}) {
        // The list must be neither replaced nor set to null on failure: the caller still holds it
        // and frees it below.
        ZELGetIDListFromPath(p, list);
        EXPECT_EQ(list, before) << p;
    }
    // The list belongs to the caller; TearDown would report it if it stayed allocated.
    win::CoTaskMemFree(list);
}
