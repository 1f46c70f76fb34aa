// The shell namespace on a private desktop: item lists, the allocator,
// special folders, the desktop folder and path conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ShlObjFixture.h"
#include "win/ShlObj.h"

using namespace zeltest;

namespace {

// A list made of raw IDs: tag byte plus data each.
std::string Id(char tag, const std::string& data) {
    // The first two bytes are held open for the length, which is copied in as a USHORT once the
    // size is known.
    std::string id(2, '\0');
    // The length counts itself (2 bytes) and the tag (1 byte) besides the data: Id('R', "/") has
    // length 4, the two length bytes, 'R' and '/'. No terminator is added here, so results can be
    // joined into a longer list.
    auto cb = static_cast<win::USHORT>(data.size() + 3);
    std::memcpy(id.data(), &cb, 2);
    return id + tag + data;
}

}  // namespace

// ---- item lists and the allocator ----

TEST_F(ShellTest, ItemListsAreLengthPrefixedBytes) {
    MakeDirs(Tmp.path() + "/a/b");
    ListGuard a(Parse(Tmp.path() + "/a")), b(Parse(Tmp.path() + "/a/b"));
    ASSERT_TRUE(a.p && b.p);

    std::string ab = win::ItemIDListBytes(b);
    // ItemIDListBytes leaves out the two-byte terminator and ILGetSize counts it, hence the
    // difference of 2.
    EXPECT_EQ(win::ILGetSize(b), ab.size() + 2);
    // The list of a folder is, byte for byte, the start of the list of anything below it.
    EXPECT_EQ(ab.compare(0, win::ItemIDListBytes(a).size(), win::ItemIDListBytes(a)), 0);

    // The last argument asks for a direct parent: TRUE accepts only one level between the two,
    // FALSE accepts any depth. A list is not its own parent.
    EXPECT_TRUE(win::ILIsParent(a, b, win::TRUE));
    EXPECT_FALSE(win::ILIsParent(b, a, win::FALSE));
    EXPECT_FALSE(win::ILIsParent(a, a, win::FALSE));
    ListGuard desktop(win::ItemIDListFromBytes(""));
    EXPECT_TRUE(win::ILIsEmpty(desktop));
    EXPECT_TRUE(win::ILIsParent(desktop, b, win::FALSE));
    // The desktop is above b, but more than one ID lies between them, so the direct test fails
    // where the one before it passed.
    EXPECT_FALSE(win::ILIsParent(desktop, b, win::TRUE));

    // The last ID of b appended to a gives b again; cutting it off gives a.
    ListGuard last(win::ILCloneFirst(win::ILFindLastID(b)));
    // ILFindLastID points into b's own memory, so last is a clone that can be owned and freed
    // apart from b. ILCombine builds a third list and leaves both its inputs as they were.
    ListGuard joined(win::ILCombine(a, last));
    EXPECT_TRUE(win::ILIsEqual(joined, b));
    // ILRemoveLastID shortens the list in place, so it works on a clone; b is still needed whole
    // below.
    ListGuard cut(win::ILClone(b));
    EXPECT_TRUE(win::ILRemoveLastID(cut));
    EXPECT_TRUE(win::ILIsEqual(cut, a));
    EXPECT_FALSE(win::ILIsEqual(cut, b));
    // The empty list has no ID to remove, which is reported as FALSE.
    EXPECT_FALSE(win::ILRemoveLastID(desktop));

    // Walking by ILGetNext visits every ID and stops at the terminator.
    int n = 0;
    // p only moves through b's memory and owns nothing. The bound below is a minimum because the
    // depth of the temporary folder differs between machines.
    for (win::LPCITEMIDLIST p = b; !win::ILIsEmpty(p); p = win::ILGetNext(p)) ++n;
    EXPECT_GE(n, 3);
    // After the last ID comes the terminator, an empty list and not a null pointer. The loop above
    // relies on this, since it tests ILIsEmpty and not null.
    EXPECT_EQ(win::ILGetNext(win::ILFindLastID(b)) != nullptr, true);
    EXPECT_TRUE(win::ILIsEmpty(win::ILGetNext(win::ILFindLastID(b))));

    // Bytes that end inside an ID are no list.
    EXPECT_EQ(win::ItemIDListFromBytes(ab.substr(0, ab.size() - 1)), nullptr);
    // One byte is less than the two that a length needs.
    EXPECT_EQ(win::ItemIDListFromBytes(std::string("\x01", 1)), nullptr);
}

TEST_F(ShellTest, AllocatorCountsBlocksAndRefusesStrangers) {
    // Counts are compared with this starting value, so blocks that were already alive do not
    // matter.
    long base = win::ShellAllocationsOutstanding();
    win::IMalloc* m = nullptr;
    ASSERT_EQ(win::SHGetMalloc(&m), win::S_OK);
    void* p = m->Alloc(10);
    // A request for zero bytes still gives a real block, which has to be freed and is counted.
    // Both ways of allocating share one counter, hence base + 2.
    void* q = win::CoTaskMemAlloc(0);
    ASSERT_TRUE(p && q);
    EXPECT_EQ(win::ShellAllocationsOutstanding(), base + 2);
    EXPECT_EQ(m->GetSize(p), 10u);
    EXPECT_EQ(m->DidAlloc(p), 1);
    int local = 0;
    EXPECT_EQ(m->DidAlloc(&local), 0);
    // DidAlloc has three answers: 1 for its own block, 0 for foreign memory and -1 for null.
    EXPECT_EQ(m->DidAlloc(nullptr), -1);

    // The block may move when it grows, so p must be replaced by the result. One block takes the
    // place of another and the count stays at base + 2.
    p = m->Realloc(p, 5000);
    ASSERT_TRUE(p);
    EXPECT_EQ(m->GetSize(p), 5000u);
    EXPECT_EQ(win::ShellAllocationsOutstanding(), base + 2);

    m->Free(p);
    m->Free(p);       // a second free does nothing
    m->Free(&local);  // neither does memory from elsewhere
    win::CoTaskMemFree(q);
    win::CoTaskMemFree(nullptr);
    // Only two of the five frees release a block, which takes base + 2 back to base. Had the
    // repeated free been counted, this would be base - 1.
    EXPECT_EQ(win::ShellAllocationsOutstanding(), base);
    EXPECT_EQ(m->Release(), 0u);
}

TEST_F(ShellTest, DesktopFolderIsReleasedOnce) {
    long base = win::ShellObjectsOutstanding();
    win::IShellFolder* f = nullptr;
    ASSERT_EQ(win::SHGetDesktopFolder(&f), win::S_OK);
    EXPECT_EQ(win::ShellObjectsOutstanding(), base + 1);
    // The folder arrives with one reference that belongs to the caller, so AddRef answers 2. The
    // object count follows objects and not references: it drops only when the last Release answers
    // 0.
    EXPECT_EQ(f->AddRef(), 2u);
    EXPECT_EQ(f->Release(), 1u);
    EXPECT_EQ(win::ShellObjectsOutstanding(), base + 1);
    EXPECT_EQ(f->Release(), 0u);
    EXPECT_EQ(win::ShellObjectsOutstanding(), base);
}

// ---- special folders ----

TEST_F(ShellTest, SpecialFoldersMapToThisDesktop) {
    // The settings cover both forms of a path: relative to $HOME, and absolute, with the documents
    // folder outside the home folder.
    WriteFileIn(Home + "/.config/user-dirs.dirs",
                "# written by xdg-user-dirs-update\n"
                "XDG_DESKTOP_DIR=\"$HOME/My Desk\"\n"
                "XDG_DOCUMENTS_DIR=\"" + Tmp.path() + "/docs\"\n"
                "XDG_TEMPLATES_DIR=\"$HOME/Tpl\"\n");
    // The folders must exist before they are asked for; a missing one gives an error in place of a
    // list, as MissingPlacesGiveNoItemList checks.
    for (const char* d : {"/My Desk", "/Tpl", "/.local/share/applications", "/.config/autostart", "/.local/share/fonts"})
        MakeDirs(Home + d);
    MakeDirs(Tmp.path() + "/docs");

    struct Case {
        int csidl;
        std::string path;  // empty: a virtual folder
        const char* name;
    };
    // Some constants share a folder. CSIDL_DESKTOP and CSIDL_DESKTOPDIRECTORY have the same path,
    // but the first is the root of the namespace and is shown as "Desktop", while the second is
    // shown under its folder's name, "My Desk".
    const std::vector<Case> cases = {
        {win::CSIDL_DESKTOP, Home + "/My Desk", "Desktop"},
        {win::CSIDL_PROGRAMS, Home + "/.local/share/applications", "applications"},
        {win::CSIDL_CONTROLS, "", "Settings"},
        {win::CSIDL_PRINTERS, "", "Printers"},
        {win::CSIDL_PERSONAL, Tmp.path() + "/docs", "docs"},
        {win::CSIDL_FAVORITES, "", "Bookmarks"},
        {win::CSIDL_STARTUP, Home + "/.config/autostart", "autostart"},
        {win::CSIDL_RECENT, "", "Recent"},
        {win::CSIDL_SENDTO, "", "Send To"},
        {win::CSIDL_BITBUCKET, "", "Trash"},
        {win::CSIDL_STARTMENU, Home + "/.local/share/applications", "applications"},
        {win::CSIDL_DESKTOPDIRECTORY, Home + "/My Desk", "My Desk"},
        {win::CSIDL_DRIVES, "", "Computer"},
        {win::CSIDL_NETWORK, "", "Network"},
        {win::CSIDL_NETHOOD, "", "Network Folders"},
        {win::CSIDL_FONTS, Home + "/.local/share/fonts", "fonts"},
        {win::CSIDL_TEMPLATES, Home + "/Tpl", "Tpl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csidl);
        win::LPITEMIDLIST raw = nullptr;
        ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, c.csidl, &raw), win::S_OK);
        // The guard takes the list before the next ASSERT, which would leave the function at once
        // and lose a raw pointer.
        ListGuard pidl(raw);
        EXPECT_EQ(PathOf(pidl), c.path.empty() ? "<none>" : c.path);
        win::ShellItem item;
        ASSERT_TRUE(win::ShellGetItem(pidl, item));
        EXPECT_EQ(item.displayName, c.name);
        EXPECT_TRUE(item.folder);
        EXPECT_EQ(item.fileSystem, !c.path.empty());
        // The constant is compared for virtual folders only. A path alone cannot tell which
        // constant led to it: CSIDL_PROGRAMS and CSIDL_STARTMENU both give the applications
        // folder.
        if (c.path.empty()) {
            EXPECT_EQ(item.csidl, c.csidl);
        }
    }
    // A file-system special folder is the same list as its parsed path.
    win::LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_PERSONAL, &raw), win::S_OK);
    ListGuard personal(raw), parsed(Parse(Tmp.path() + "/docs"));
    EXPECT_TRUE(win::ILIsEqual(personal, parsed));
    // The desktop is the empty list.
    ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_DESKTOP, &raw), win::S_OK);
    ListGuard desktop(raw);
    // Two bytes are the terminator alone. The list is empty although the desktop does have a path,
    // as the table above expects.
    EXPECT_EQ(win::ILGetSize(desktop), 2u);
}

TEST_F(ShellTest, MissingPlacesGiveNoItemList) {
    // Nothing exists under the fake home; documents fall back to home.
    WriteFileIn(Home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    const win::HRESULT notFound = win::HRESULT_FROM_WIN32(win::ERROR_FILE_NOT_FOUND);
    struct Case {
        int csidl;
        win::HRESULT hr;
    };
    // Two kinds of failure are kept apart: a supported constant whose folder is missing, and a
    // number that is not accepted at all.
    for (Case c : {Case{win::CSIDL_PROGRAMS, notFound}, Case{win::CSIDL_STARTMENU, notFound},
                   Case{win::CSIDL_STARTUP, notFound}, Case{win::CSIDL_FONTS, notFound},
                   Case{win::CSIDL_DESKTOPDIRECTORY, notFound}, Case{1, win::E_INVALIDARG},
                   Case{22, win::E_INVALIDARG}, Case{-1, win::E_INVALIDARG}, Case{0x1000, win::E_INVALIDARG}}) {
        SCOPED_TRACE(c.csidl);
        // The output starts as a non-null address, so finding null afterwards proves that the
        // failing call wrote it. The address is only a marker and is not read through.
        auto* sentinel = reinterpret_cast<win::LPITEMIDLIST>(&c);
        win::LPITEMIDLIST pidl = sentinel;
        EXPECT_EQ(win::SHGetSpecialFolderLocation(nullptr, c.csidl, &pidl), c.hr);
        EXPECT_EQ(pidl, nullptr);
    }
    // Templates unset: the home folder, as the XDG tools answer.
    win::LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_TEMPLATES, &raw), win::S_OK);
    ListGuard templates(raw);
    EXPECT_EQ(PathOf(templates), Home);
    ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_PERSONAL, &raw), win::S_OK);
    ListGuard personal(raw);
    EXPECT_EQ(PathOf(personal), Home);
    // Virtual folders are there even when empty; the desktop has no path
    // while its folder is missing.
    for (int c : {win::CSIDL_RECENT, win::CSIDL_FAVORITES, win::CSIDL_BITBUCKET, win::CSIDL_SENDTO}) {
        ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, c, &raw), win::S_OK);
        ListGuard g(raw);
        // Folders and other items are both asked for, so getting nothing means the place is empty
        // and not that a filter hid its contents.
        win::ShellEnum e(g, win::SHCONTF_FOLDERS | win::SHCONTF_NONFOLDERS);
        std::vector<win::ShellItem> items;
        EXPECT_FALSE(e.Next(items, 100)) << c;
    }
    ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_DESKTOP, &raw), win::S_OK);
    ListGuard desktop(raw);
    EXPECT_EQ(PathOf(desktop), "<none>");
}

// ---- paths ----

TEST_F(ShellTest, PathFromIDListNeverPassesMaxPath) {
    // Heap buffers of exactly MAX_PATH bytes, so a write past them is caught.
    auto buf = std::make_unique<char[]>(win::MAX_PATH);
    // The lists are put together from bytes, so paths of any length can be tried without creating
    // them on disk.
    const std::string root = Id('V', "\x11") + Id('R', "/");
    // len is the length of the finished path in characters, without the terminating zero.
    auto listOfLength = [&](std::size_t len) {
        // "/name/name...": each name of about 200 bytes, none empty.
        std::string ids = root;
        for (std::size_t left = len; left > 0;) {
            // One more character goes to the slash before the name. For len 259 the names have 200
            // and 57 characters: 201 + 58 = 259. The limit is 202 because taking 200 from exactly
            // 202 would leave 1, room for a slash but not for a name.
            std::size_t n = left > 202 ? 200 : left - 1;
            ids += Id('F', std::string(n, 'x'));
            left -= n + 1;
        }
        return ListGuard(win::ItemIDListFromBytes(ids));
    };
    {
        ListGuard fits = listOfLength(win::MAX_PATH - 1);
        // Filling the buffer with '?' removes old zero bytes, so strlen can only stop at a
        // terminator that this call wrote.
        std::memset(buf.get(), '?', win::MAX_PATH);
        ASSERT_TRUE(win::SHGetPathFromIDListA(fits, buf.get()));
        EXPECT_EQ(std::strlen(buf.get()), std::size_t(win::MAX_PATH - 1));
    }
    // A path of MAX_PATH characters is the shortest that fails, as its terminator would need one
    // byte more. The other length is far past the limit. The path is not cut to fit: the buffer
    // comes back empty.
    for (std::size_t len : {std::size_t(win::MAX_PATH), std::size_t(win::MAX_PATH + 500)}) {
        ListGuard tooLong = listOfLength(len);
        std::memset(buf.get(), '?', win::MAX_PATH);
        EXPECT_FALSE(win::SHGetPathFromIDListA(tooLong, buf.get())) << len;
        EXPECT_EQ(buf[0], '\0');
    }
    // Virtual items, broken lists and no list at all: FALSE with an empty path.
    for (int c : {win::CSIDL_DRIVES, win::CSIDL_CONTROLS, win::CSIDL_PRINTERS, win::CSIDL_BITBUCKET}) {
        win::LPITEMIDLIST raw = nullptr;
        ASSERT_EQ(win::SHGetSpecialFolderLocation(nullptr, c, &raw), win::S_OK);
        ListGuard g(raw);
        buf[0] = '?';
        EXPECT_FALSE(win::SHGetPathFromIDListA(g, buf.get()));
        EXPECT_EQ(buf[0], '\0');
    }
    // The lengths in these lists are right, so ItemIDListFromBytes accepts them, and it is the
    // content that gets refused. The explicit count of 3 keeps the zero byte in the name; without
    // it the string would end before that byte.
    for (const std::string& ids : {Id('Z', "x"), Id('F', "a/b"), root + Id('F', std::string("..\0", 3)),
                                   Id('V', "\x03"), Id('P', "q")}) {
        ListGuard bad(win::ItemIDListFromBytes(ids));
        ASSERT_TRUE(bad.p);
        buf[0] = '?';
        EXPECT_FALSE(win::SHGetPathFromIDListA(bad, buf.get()));
        EXPECT_EQ(buf[0], '\0');
        win::ShellItem it;
        EXPECT_FALSE(win::ShellGetItem(bad, it));
    }
    buf[0] = '?';
    EXPECT_FALSE(win::SHGetPathFromIDListA(nullptr, buf.get()));
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(ShellTest, NamesThatAreNotUtf8SurviveParsing) {
    // The names mix valid UTF-8 with stray, overlong and cut-off sequences. File names on Linux
    // are plain bytes, so all of these can exist on disk.
    const std::vector<std::string> names = {
        "plain", "caf\xc3\xa9", "caf\xe9", "\xff\xfe", "\xed\xa0\x80", "\xf0\x9f\x98\x80 smile", "\xc0\xaf",
        "half\xe2\x82", "\xe2\x82\xac\x80"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string path = Tmp.path() + "/" + name;
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        // The conversion is checked alone first, so a later mismatch points at the parsing.
        std::u16string wide = win::BytesToWide(path);
        EXPECT_EQ(win::WideToBytes(wide), path);

        win::IShellFolder* desktop = nullptr;
        ASSERT_EQ(win::SHGetDesktopFolder(&desktop), win::S_OK);
        win::LPITEMIDLIST raw = nullptr;
        win::ULONG eaten = 0;
        // attrs goes both ways: it names the attributes to look for and comes back with those that
        // hold. SFGAO_HASSUBFOLDER is asked for so that its removal can be seen.
        win::ULONG attrs = win::SFGAO_FOLDER | win::SFGAO_FILESYSTEM | win::SFGAO_HASSUBFOLDER;
        EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, wide.c_str(), &eaten, &raw, &attrs), win::S_OK);
        desktop->Release();
        ListGuard pidl(raw);
        ASSERT_TRUE(pidl.p);
        // eaten counts UTF-16 units and not bytes: the four-byte emoji in one of the names counts
        // as 2.
        EXPECT_EQ(eaten, wide.size());
        EXPECT_EQ(attrs, win::SFGAO_FOLDER | win::SFGAO_FILESYSTEM);  // no subfolders
        EXPECT_EQ(PathOf(pidl), path);
        win::ShellItem item;
        ASSERT_TRUE(win::ShellGetItem(pidl, item));
        EXPECT_EQ(item.displayName, name);
        EXPECT_EQ(item.path, path);
    }
}

TEST_F(ShellTest, ParseDisplayNameFailures) {
    MakeDirs(Tmp.path() + "/x/y");
    win::IShellFolder* desktop = nullptr;
    ASSERT_EQ(win::SHGetDesktopFolder(&desktop), win::S_OK);
    struct Case {
        std::string name;
        win::HRESULT hr;
    };
    // The last name would shorten to the existing x/y if ".." were removed as text. It fails
    // because the missing folder has to be passed first.
    for (const Case& c : {Case{"", win::E_INVALIDARG}, Case{"relative/x", win::E_INVALIDARG},
                          Case{Tmp.path() + "/missing", win::HRESULT_FROM_WIN32(win::ERROR_FILE_NOT_FOUND)},
                          Case{Tmp.path() + "/x/y/missing/..", win::HRESULT_FROM_WIN32(win::ERROR_FILE_NOT_FOUND)}}) {
        SCOPED_TRACE(c.name);
        std::u16string w = win::BytesToWide(c.name);
        // The desktop pointer serves only as a non-null start value, to show that a failing parse
        // sets the output to null.
        win::LPITEMIDLIST pidl = reinterpret_cast<win::LPITEMIDLIST>(desktop);
        EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, w.c_str(), nullptr, &pidl, nullptr), c.hr);
        EXPECT_EQ(pidl, nullptr);
    }
    desktop->Release();
    // Doubled separators and "." name the same list; ".." stays for the file
    // system to read.
    ListGuard plain(Parse(Tmp.path() + "/x/y")), messy(Parse("/" + Tmp.path() + "//x/./y/"));
    EXPECT_TRUE(win::ILIsEqual(plain, messy));
    ListGuard up(Parse(Tmp.path() + "/x/y/.."));
    // Removing "y/.." as text would be wrong if y were a symbolic link, because ".." then leads to
    // the parent of the link's target.
    EXPECT_EQ(PathOf(up), Tmp.path() + "/x/y/..");
}

// ---- text conversion ----

TEST(TextConversion, InvalidBytesBecomeLoneSurrogatesAndBack) {
    struct Case {
        std::string bytes;
        std::u16string wide;
    };
    // A byte that is not part of valid UTF-8 becomes the unit 0xDC00 plus its value, so 0xE9 gives
    // 0xDCE9. In a bad sequence this is done byte by byte: the cut-off E2 82 gives two units.
    const std::vector<Case> cases = {
        {"abc", u"abc"},
        {"caf\xc3\xa9", u"caf\u00e9"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {"caf\xe9", std::u16string(u"caf") + char16_t(0xDCE9)},
        {"\xc0\xaf", {char16_t(0xDCC0), char16_t(0xDCAF)}},                     // overlong
        {"\xed\xa0\x80", {char16_t(0xDCED), char16_t(0xDCA0), char16_t(0xDC80)}},  // encoded surrogate
        {"\xe2\x82", {char16_t(0xDCE2), char16_t(0xDC82)}},                     // cut short
        {"\xf4\x90\x80\x80", {char16_t(0xDCF4), char16_t(0xDC90), char16_t(0xDC80), char16_t(0xDC80)}},  // > U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(win::BytesToWide(c.bytes), c.wide);
        // The way back works because valid UTF-8 does not produce lone surrogates, so a unit from
        // 0xDC80 to 0xDCFF standing alone can only mean a raw byte.
        EXPECT_EQ(win::WideToBytes(c.wide), c.bytes);
    }
    // Any byte text comes back unchanged.
    std::mt19937 rng(12345);
    for (int i = 0; i < 2000; ++i) {
        std::string s(rng() % 24, '\0');
        // A quarter of the bytes are forced into the upper half, which makes about five in eight
        // non-ASCII (1/4 + 3/4 * 1/2). Broken and valid sequences then both turn up often. The
        // fixed seed makes a failure repeatable.
        for (char& ch : s) ch = static_cast<char>(rng() % 4 == 0 ? 0x80 + rng() % 0x80 : rng() % 256);
        ASSERT_EQ(win::WideToBytes(win::BytesToWide(s)), s);
    }
    // A lone surrogate that no byte text makes is kept in its 3-byte form.
    EXPECT_EQ(win::WideToBytes(std::u16string(1, char16_t(0xD800))), "\xed\xa0\x80");
}

TEST(TextConversion, SystemCallingShape) {
    const char* text = "d\xe9j\xc3\xa0";  // one invalid byte, one valid letter
    // A size of 0 asks only for the space needed. The text has five bytes but four letters, and
    // the terminator makes 5.
    EXPECT_EQ(win::MultiByteToWideChar(win::CP_ACP, 0, text, -1, nullptr, 0), 5);  // with the terminator
    win::WCHAR w[8] = {};
    // Four units would hold the letters but not the terminator, and the call fails rather than
    // leave it out.
    EXPECT_EQ(win::MultiByteToWideChar(win::CP_UTF8, 0, text, -1, w, 4), 0);  // too small
    ASSERT_EQ(win::MultiByteToWideChar(win::CP_UTF8, 0, text, -1, w, 8), 5);
    EXPECT_EQ(std::u16string(w), (std::u16string{u'd', char16_t(0xDCE9), u'j', u'\u00e0'}));
    // The strict flag refuses the text because of the single byte 0xE9, which the calls without it
    // turn into a lone surrogate.
    EXPECT_EQ(win::MultiByteToWideChar(win::CP_UTF8, win::MB_ERR_INVALID_CHARS, text, -1, w, 8), 0);
    EXPECT_EQ(win::MultiByteToWideChar(1252, 0, text, -1, w, 8), 0);
    EXPECT_EQ(win::MultiByteToWideChar(win::CP_UTF8, 0, text, 2, w, 8), 2);  // an explicit length: no terminator

    char back[8] = {};
    // w still holds the whole text, since the two-unit call wrote the same first units again. In
    // bytes that is 1 + 1 + 1 + 2 and the terminator, 6, so the buffer of 5 below is one too
    // small.
    EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr), 6);
    EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, 0, w, -1, back, 5, nullptr, nullptr), 0);
    // Starting from TRUE shows that the call itself writes FALSE: the lone surrogate went back to
    // its byte and no substitute was used.
    win::BOOL usedDefault = win::TRUE;
    ASSERT_EQ(win::WideCharToMultiByte(win::CP_UTF8, 0, w, -1, back, 8, nullptr, &usedDefault), 6);
    EXPECT_STREQ(back, text);
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, win::WC_ERR_INVALID_CHARS, w, -1, back, 8, nullptr, nullptr), 0);
    // Passing a default character makes the call fail with this code page, even though the buffer
    // is large enough.
    EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, 0, w, -1, back, 8, "?", nullptr), 0);
}
