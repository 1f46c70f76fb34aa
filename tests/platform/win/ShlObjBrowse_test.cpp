// How the browse tree reaches a path from its root: the parsed list when it
// lies under the root, otherwise through the root's own folder or through a
// folder child of a virtual root.
#include <gtest/gtest.h>

#include "ShlObjFixture.h"
#include "win/ShlObj.h"

using namespace zeltest;

namespace {

class ParseUnder : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Dir = Tmp.path() + "/work";
        MakeDirs(Dir + "/a/b");
        WriteFileIn(Home + "/.config/gtk-3.0/bookmarks", "file://" + Dir + " Work\n");
    }
    static ListGuard Special(int csidl) {
        win::LPITEMIDLIST p = nullptr;
        win::SHGetSpecialFolderLocation(nullptr, csidl, &p);
        return ListGuard(p);
    }
    // Where the IDs lead, and whether they pass through root.
    static std::string Target(win::LPCITEMIDLIST root, const std::string& ids) {
        if (ids.empty()) return "<none>";
        ListGuard list(win::ItemIDListFromBytes(ids));
        if (!list.p) return "<bad>";
        if (!win::ILIsEmpty(root) && !win::ILIsEqual(root, list) && !win::ILIsParent(root, list, win::FALSE))
            return "<not under root>";
        return PathOf(list);
    }
    std::string Dir;
};

}  // namespace

TEST_F(ParseUnder, ReachesAPathFromEachKindOfRoot) {
    ListGuard desktop(win::ItemIDListFromBytes(""));
    ListGuard computer = Special(win::CSIDL_DRIVES);
    ListGuard bookmarks = Special(win::CSIDL_FAVORITES);
    ListGuard work(Parse(Dir));
    ListGuard printers = Special(win::CSIDL_PRINTERS);
    // Home as Computer lists it: another route to the same folder.
    win::ShellEnum e(computer, win::SHCONTF_FOLDERS);
    std::vector<win::ShellItem> items;
    while (e.Next(items, 16)) {
    }
    ListGuard homeId, home;
    for (auto& it : items)
        if (it.displayName == "Home") {
            homeId.p = win::ItemIDListFromBytes(it.id);
            home.p = win::ILCombine(computer, homeId);
        }
    ASSERT_TRUE(home.p);
    MakeDirs(Home + "/docs/x");

    struct Case {
        const char* name;
        win::LPCITEMIDLIST root;
        std::string path, want;
    };
    const std::vector<Case> cases = {
        {"desktop", desktop, Dir + "/a/b", Dir + "/a/b"},
        {"a parsed folder", work, Dir + "/a", Dir + "/a"},
        {"the root itself", work, Dir, Dir},
        {"Computer", computer, Dir + "/a", Dir + "/a"},
        {"Home under Computer", home, Home + "/docs/x", Home + "/docs/x"},
        {"a bookmark", bookmarks, Dir + "/a/b", Dir + "/a/b"},
        {"outside the root", work, Home + "/docs", "<none>"},
        {"outside every bookmark", bookmarks, Home + "/docs", "<none>"},
        {"a virtual root without folders", printers, Dir, "<none>"},
        {"a missing path", desktop, Dir + "/gone", "<none>"},
        {"a relative path", desktop, "work/a", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Target(c.root, win::ShellParsePathUnder(c.root, c.path)), c.want);
    }
    // Through Home the names follow Home's own ID, not the parsed route.
    std::string viaHome = win::ShellParsePathUnder(home, Home + "/docs");
    EXPECT_EQ(viaHome.compare(0, win::ItemIDListBytes(home).size(), win::ItemIDListBytes(home)), 0);
    EXPECT_NE(viaHome, win::ShellParsePath(Home + "/docs"));
}
