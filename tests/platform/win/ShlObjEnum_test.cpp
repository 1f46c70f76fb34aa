// Listing the namespace: file-system folders on a real tree, the virtual
// folders filled from a private desktop's files, printers from a real
// lpstat process, and the mount table readers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "ShlObjFixture.h"
#include "win/ShlObj.h"
#include "win/qt/ShlObj_p.h"

using namespace zeltest;

namespace {

// Next appends to the vector and returns false once nothing is left, so the empty loop gathers the
// full listing whatever the batch size. A bad status fails the test but does not stop it; the
// listing then simply comes back short or empty.
std::vector<win::ShellItem> ListAll(win::LPCITEMIDLIST folder, win::DWORD flags, std::size_t batch = 1000) {
    win::ShellEnum e(folder, flags);
    EXPECT_EQ(e.Status(), win::S_OK);
    std::vector<win::ShellItem> out;
    while (e.Next(out, batch)) {
    }
    return out;
}

// Sorting is the default because a directory delivers its entries in no fixed order. Pass false
// where the order itself is part of what is tested.
std::vector<std::string> Names(const std::vector<win::ShellItem>& items, bool sorted = true) {
    std::vector<std::string> n;
    for (auto& it : items) n.push_back(it.displayName);
    if (sorted) std::sort(n.begin(), n.end());
    return n;
}

// The result points into the given vector, so that vector must stay alive and unchanged while the
// pointer is used. Gives the first match, or null when there is none.
const win::ShellItem* Find(const std::vector<win::ShellItem>& items, const std::string& name) {
    for (auto& it : items)
        if (it.displayName == name) return &it;
    return nullptr;
}

// Ownership of the allocated list passes to the guard, which frees it at the end of the caller's
// scope. ShellTest fails a test that leaves one allocated.
ListGuard Special(int csidl) {
    win::LPITEMIDLIST raw = nullptr;
    EXPECT_EQ(win::SHGetSpecialFolderLocation(nullptr, csidl, &raw), win::S_OK) << csidl;
    return ListGuard(raw);
}

// The absolute list of a listed child.
ListGuard ChildList(win::LPCITEMIDLIST parent, const win::ShellItem& child) {
    // A listed child carries an ID relative to its folder. ILCombine builds a separate list from
    // both parts, so the temporary one can be freed on return.
    ListGuard id(win::ItemIDListFromBytes(child.id));
    return ListGuard(win::ILCombine(parent, id));
}

}  // namespace

// ---- file-system folders ----

class ShellTreeTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Root = Tmp.path() + "/tree";
        // The folders differ on purpose: "b" has a subfolder, "a" and "c" are empty, and ".hidden"
        // needs its own flag to be listed.
        for (const char* d : {"/a", "/b/inner", "/c", "/.hidden"}) MakeDirs(Root + d);
        WriteFile(Root + "/file.txt", "x");
        // One link leads to a folder and the other to nothing, to show that a link is classified
        // by its target.
        symlink((Root + "/a").c_str(), (Root + "/link").c_str());
        symlink((Root + "/gone").c_str(), (Root + "/dangling").c_str());
    }
    std::string Root;
};

TEST_F(ShellTreeTest, ListsWhatTheFilterAsksFor) {
    ListGuard root(Parse(Root));
    ASSERT_TRUE(root.p);
    using V = std::vector<std::string>;
    // The link to "a" counts as a folder, while the dangling one falls among the non-folders
    // below. ".hidden" is absent from both until it is asked for.
    EXPECT_EQ(Names(ListAll(root, win::SHCONTF_FOLDERS)), (V{"a", "b", "c", "link"}));
    EXPECT_EQ(Names(ListAll(root, win::SHCONTF_NONFOLDERS)), (V{"dangling", "file.txt"}));
    EXPECT_EQ(Names(ListAll(root, win::SHCONTF_FOLDERS | win::SHCONTF_INCLUDEHIDDEN)),
              (V{".hidden", "a", "b", "c", "link"}));

    // Every child is what its own list says, and the lists nest.
    for (const win::ShellItem& it : ListAll(root, win::SHCONTF_FOLDERS | win::SHCONTF_NONFOLDERS)) {
        SCOPED_TRACE(it.displayName);
        ListGuard child = ChildList(root, it);
        EXPECT_EQ(it.path, Root + "/" + it.displayName);
        char buf[win::MAX_PATH];
        ASSERT_TRUE(win::SHGetPathFromIDListA(child, buf));
        EXPECT_EQ(buf, it.path);
        win::ShellItem again;
        // Looking the child up again from its list alone must give the same ID and folder flag as
        // the listing did.
        ASSERT_TRUE(win::ShellGetItem(child, again));
        EXPECT_EQ(again.folder, it.folder);
        EXPECT_EQ(again.id, it.id);
        EXPECT_EQ(it.kind, win::skFileSystem);
        EXPECT_EQ(it.icon, it.folder ? win::siFolder : win::siItem);
        EXPECT_TRUE(win::ILIsParent(root, child, win::TRUE));
    }
}

TEST_F(ShellTreeTest, BatchesAndChildTests) {
    ListGuard root(Parse(Root));
    win::ShellEnum e(root, win::SHCONTF_FOLDERS);
    std::vector<win::ShellItem> got;
    int batches = 0;
    while (e.Next(got, 3)) ++batches;
    EXPECT_EQ(got.size(), 4u);
    // Four folders in batches of three arrive as 3 and then 1. A short batch still returns true;
    // the end is reported by the call after it.
    EXPECT_EQ(batches, 2);
    EXPECT_FALSE(e.Next(got, 3));  // stays exhausted

    ListGuard a(Parse(Root + "/a")), b(Parse(Root + "/b"));
    EXPECT_TRUE(win::ShellHasChildren(root));
    EXPECT_TRUE(win::ShellHasChildren(b));
    EXPECT_FALSE(win::ShellHasChildren(a));
    // The same list for "a" is asked before and after a file appears in it. The answer changes, so
    // it reflects the folder's current content and not the state when the list was made.
    EXPECT_FALSE(win::ShellHasChildren(a, win::SHCONTF_NONFOLDERS));
    WriteFile(Root + "/a/note", "");
    EXPECT_TRUE(win::ShellHasChildren(a, win::SHCONTF_NONFOLDERS));

    // A file and a folder that went away cannot be listed.
    ListGuard file(Parse(Root + "/file.txt"));
    // The path exists but is no folder, which is reported differently from the vanished folder
    // below.
    EXPECT_EQ(win::ShellEnum(file).Status(), win::HRESULT_FROM_WIN32(win::ERROR_DIRECTORY));
    ListGuard c(Parse(Root + "/c"));
    // The list was made while the folder existed, so it is now stale. The error has to show in the
    // status right after construction, before Next is called.
    rmdir((Root + "/c").c_str());
    win::ShellEnum gone(c);
    EXPECT_EQ(gone.Status(), win::HRESULT_FROM_WIN32(win::ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(gone.Next(got, 10));
}

TEST_F(ShellTreeTest, HundredThousandSubfoldersComeInBatches) {
    BigFolder holder;
    const std::string& big = holder.path();
    const int n = 100000;
    for (int i = 0; i < n; ++i) ASSERT_EQ(mkdir((big + "/sub" + std::to_string(i)).c_str(), 0755), 0);
    ListGuard folder(Parse(big));
    ASSERT_TRUE(folder.p);

    // The clock starts before the enumerator is built, so work done in its constructor counts
    // towards the first batch.
    auto t0 = std::chrono::steady_clock::now();
    win::ShellEnum e(folder);
    std::vector<win::ShellItem> got;
    ASSERT_TRUE(e.Next(got, 200));
    auto first = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(got.size(), 200u);
    // The vector still holds the first 200 items and the rest is added behind them, so its final
    // size is the full count.
    while (e.Next(got, 5000)) {
    }
    auto all = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(got.size(), std::size_t(n));
    // The count alone would not reveal an entry delivered twice in place of another, for instance
    // at a batch border.
    std::set<std::string> unique;
    for (auto& it : got) unique.insert(it.displayName);
    EXPECT_EQ(unique.size(), std::size_t(n));

    using ms = std::chrono::duration<double, std::milli>;
    // The times go into the test report for comparison. The check below sets the first batch
    // against a tenth of the whole run, so it does not depend on how fast the machine is.
    RecordProperty("first_batch_ms", std::to_string(ms(first).count()));
    RecordProperty("whole_listing_ms", std::to_string(ms(all).count()));
    std::printf("100000 subfolders: first 200 in %.2f ms, all in %.1f ms\n", ms(first).count(), ms(all).count());
    // The first batch must not wait for the whole folder.
    EXPECT_LT(ms(first).count(), ms(all).count() / 10);
}

// ---- virtual folders ----

TEST_F(ShellTest, DesktopAndComputer) {
    // Tells the namespace which real folder is the desktop, so that "project" shows up beside the
    // virtual entries.
    WriteFileIn(Home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    MakeDirs(Home + "/Desktop/project");
    ListGuard desktop(win::ItemIDListFromBytes(""));
    auto top = ListAll(desktop, win::SHCONTF_FOLDERS);
    // The order is checked here: the virtual folders come first, then the content of the desktop
    // folder.
    EXPECT_EQ(Names(top, false), (std::vector<std::string>{"Computer", "Network", "Trash", "project"}));
    const win::ShellItem* project = Find(top, "project");
    ASSERT_TRUE(project);
    EXPECT_EQ(project->path, Home + "/Desktop/project");
    // The combined list runs through the virtual desktop and must still resolve to the real path.
    ListGuard projectList = ChildList(desktop, *project);
    char buf[win::MAX_PATH];
    ASSERT_TRUE(win::SHGetPathFromIDListA(projectList, buf));
    EXPECT_EQ(std::string(buf), Home + "/Desktop/project");

    ListGuard computer = Special(win::CSIDL_DRIVES);
    auto items = ListAll(computer, win::SHCONTF_FOLDERS);
    const win::ShellItem* fs = Find(items, "File System");
    const win::ShellItem* home = Find(items, "Home");
    // Stops the test here when an entry is missing, since the pointers, and the second lookup of
    // "Printers", are dereferenced below.
    ASSERT_TRUE(fs && home && Find(items, "Settings") && Find(items, "Printers"));
    EXPECT_EQ(fs->path, "/");
    EXPECT_EQ(fs->icon, win::siDrive);
    EXPECT_EQ(home->path, Home);
    EXPECT_EQ(Find(items, "Printers")->icon, win::siPrinter);
    // The parsed form of a path goes through Computer's root folder.
    ListGuard rootList = ChildList(computer, *fs);
    ListGuard parsed(Parse("/"));
    EXPECT_TRUE(win::ILIsEqual(rootList, parsed));
    // Special folders that sit in Computer have it as their parent.
    ListGuard controls = Special(win::CSIDL_CONTROLS), printers = Special(win::CSIDL_PRINTERS);
    EXPECT_TRUE(win::ILIsParent(computer, controls, win::TRUE));
    EXPECT_TRUE(win::ILIsParent(computer, printers, win::TRUE));
}

TEST_F(ShellTest, SettingsAndSendToEntries) {
    // The extra text goes last, so it can add keys to the main group or open a further group.
    auto entry = [](const std::string& name, const std::string& extra) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
    };
    std::string user = Home + "/.local/share/applications/", sys = SystemData + "/applications/";
    // "Settings" stands in the middle of the category list, so it has to be matched as one item
    // among several.
    WriteFileIn(sys + "display.desktop", entry("Display", "Categories=GTK;Settings;HardwareSettings;\n"));
    WriteFileIn(sys + "editor.desktop", entry("Editor", "Categories=Utility;\n"));
    // Belongs to the settings category, but NoDisplay keeps it out of the list.
    WriteFileIn(sys + "secret.desktop", entry("Secret", "Categories=Settings;\nNoDisplay=true\n"));
    WriteFileIn(sys + "removed.desktop", entry("Removed", "Categories=Settings;\n"));
    // The same file name in the user's folder overrides the system's entry, and Hidden=true there
    // removes it altogether.
    WriteFileIn(user + "removed.desktop", entry("Removed", "Categories=Settings;\nHidden=true\n"));
    // The second Name belongs to an action group and must not replace "Sound".
    WriteFileIn(user + "sound.desktop", entry("Sound", "Categories=Settings;\n[Desktop Action x]\nName=Other\n"));

    ListGuard controls = Special(win::CSIDL_CONTROLS);
    EXPECT_TRUE(ListAll(controls, win::SHCONTF_FOLDERS).empty());  // entries are no folders
    auto items = ListAll(controls, win::SHCONTF_NONFOLDERS);
    // "Display" comes from the system folder and "Sound" from the user's, yet they form one list
    // in this order.
    EXPECT_EQ(Names(items, false), (std::vector<std::string>{"Display", "Sound"}));
    for (auto& it : items) {
        EXPECT_EQ(it.kind, win::skEntry);
        ListGuard child = ChildList(controls, it);
        char buf[win::MAX_PATH];
        // An entry is no file-system object to the caller, so it has no path, although its list
        // can still be resolved to the item.
        EXPECT_FALSE(win::SHGetPathFromIDListA(child, buf));
        win::ShellItem again;
        ASSERT_TRUE(win::ShellGetItem(child, again));
        EXPECT_EQ(again.displayName, it.displayName);
    }

    ListGuard sendTo = Special(win::CSIDL_SENDTO);
    // The folder for these entries does not exist yet, which must read as empty and not as an
    // error. Once the file is written, the same list shows it, and no category is needed here.
    EXPECT_FALSE(win::ShellHasChildren(sendTo, win::SHCONTF_NONFOLDERS));
    WriteFileIn(Home + "/.local/share/Thunar/sendto/mail.desktop", entry("Mail Recipient", ""));
    EXPECT_EQ(Names(ListAll(sendTo, win::SHCONTF_NONFOLDERS)), (std::vector<std::string>{"Mail Recipient"}));
}

TEST_F(ShellTest, BookmarksRecentAndTrash) {
    MakeDirs(Home + "/Work Files");
    // The name ends in a single byte that is not valid UTF-8, so names and paths must be handled
    // as plain bytes.
    MakeDirs(Home + "/caf\xe9");
    WriteFileIn(Home + "/.config/gtk-3.0/bookmarks",
                "file://" + Home + "/Work%20Files Work\n"
                "file://" + Home + "/caf%E9\n"
                "file://" + Home + "/missing Gone\n"
                "sftp://host/srv Remote\n");
    ListGuard favorites = Special(win::CSIDL_FAVORITES);
    auto marks = ListAll(favorites, win::SHCONTF_FOLDERS);
    // A label after the address replaces the folder's name; without one the decoded name is shown.
    // The missing folder and the remote address are left out.
    ASSERT_EQ(Names(marks, false), (std::vector<std::string>{"Work", "caf\xe9"}));
    EXPECT_EQ(marks[0].path, Home + "/Work Files");
    ListGuard work = ChildList(favorites, marks[0]);
    char buf[win::MAX_PATH];
    ASSERT_TRUE(win::SHGetPathFromIDListA(work, buf));
    EXPECT_EQ(std::string(buf), Home + "/Work Files");

    WriteFile(Home + "/a&b.txt", "");
    WriteFile(Home + "/old.txt", "");
    WriteFileIn(Home + "/.local/share/recently-used.xbel",
                "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
                "  <bookmark href=\"file://" + Home + "/old.txt\" added=\"2024-01-01T10:00:00Z\" modified=\"2024-01-01T10:00:00Z\"/>\n"
                "  <bookmark href=\"file://" + Home + "/a&amp;b.txt\" modified=\"2024-03-01T10:00:00Z\"/>\n"
                "  <bookmark href='file://" + Home + "/Work%20Files' modified=\"2024-02-01T10:00:00Z\"/>\n"
                "  <bookmark href=\"file://" + Home + "/deleted.txt\" modified=\"2024-04-01T10:00:00Z\"/>\n"
                "  <bookmarks href=\"file://" + Home + "/old.txt\"/>\n"
                "</xbel>\n");
    ListGuard recent = Special(win::CSIDL_RECENT);
    auto all = ListAll(recent, win::SHCONTF_FOLDERS | win::SHCONTF_NONFOLDERS);
    // Newest modification first: March, February, January. "deleted.txt" has the latest date but
    // no longer exists, and the "bookmarks" element must not be taken for a "bookmark". The
    // entries also mix both quote styles, an XML entity and a percent escape.
    EXPECT_EQ(Names(all, false), (std::vector<std::string>{"a&b.txt", "Work Files", "old.txt"}));
    EXPECT_EQ(Names(ListAll(recent, win::SHCONTF_FOLDERS)), (std::vector<std::string>{"Work Files"}));

    std::string trash = Home + "/.local/share/Trash";
    MakeDirs(trash + "/files/report.2");
    // The info file gives the original path, whose last part decoded is the name to show:
    // "report.2" appears as "My report". "plain" has no info file and keeps its own name.
    WriteFileIn(trash + "/info/report.2.trashinfo",
                "[Trash Info]\nPath=" + Home + "/My%20report\nDeletionDate=2024-01-01T00:00:00\n");
    WriteFile(trash + "/files/plain", "");
    ListGuard bin = Special(win::CSIDL_BITBUCKET);
    auto trashed = ListAll(bin, win::SHCONTF_NONFOLDERS);
    EXPECT_EQ(Names(trashed), (std::vector<std::string>{"My report", "plain"}));
    // "report.2" is a real directory, yet it is listed among the non-folders.
    EXPECT_TRUE(ListAll(bin, win::SHCONTF_FOLDERS).empty());  // nothing to browse into
    for (auto& it : trashed) {
        ListGuard child = ChildList(bin, it);
        EXPECT_FALSE(win::SHGetPathFromIDListA(child, buf));
    }
}

// ---- printers, from a real process ----

class PrinterTest : public ShellTest {
protected:
    // Puts an lpstat program first on the search path.
    void FakeLpstat(const std::string& script) {
        std::string bin = Tmp.path() + "/bin";
        MakeDirs(bin);
        // A second call in the same test overwrites the script, so the behaviour can change
        // halfway.
        WriteFile(bin + "/lpstat", "#!/bin/sh\n" + script);
        chmod((bin + "/lpstat").c_str(), 0755);
        const char* path = std::getenv("PATH");
        // The old search path stays behind the new folder because the scripts still need programs
        // such as sleep. Env remembers the value from before the first change and restores that
        // one.
        Env.Set("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    }
};

TEST_F(PrinterTest, QueuesFromLpstat) {
    // The script fails unless its first argument is -e, so getting queues at all proves how it was
    // called.
    FakeLpstat("[ \"$1\" = -e ] || exit 2\nprintf 'Office_Laser\\nPDF\\nbad name\\n/etc/passwd\\n'\n");
    ListGuard printers = Special(win::CSIDL_PRINTERS);
    EXPECT_FALSE(win::ShellHasChildren(printers, win::SHCONTF_FOLDERS));
    auto queues = ListAll(printers, win::SHCONTF_NONFOLDERS);
    // A name with a space and one with slashes are not accepted as queue names and are dropped.
    EXPECT_EQ(Names(queues, false), (std::vector<std::string>{"Office_Laser", "PDF"}));
    for (auto& q : queues) {
        EXPECT_EQ(q.kind, win::skPrinter);
        EXPECT_EQ(q.icon, win::siPrinter);
        ListGuard child = ChildList(printers, q);
        char buf[win::MAX_PATH];
        EXPECT_FALSE(win::SHGetPathFromIDListA(child, buf));
    }
}

TEST_F(PrinterTest, NoQueuesWhenLpstatFailsOrHangs) {
    // Prints a queue and then fails, so output must be discarded when the exit status is bad.
    FakeLpstat("echo Office\nexit 1\n");
    ListGuard printers = Special(win::CSIDL_PRINTERS);
    EXPECT_TRUE(ListAll(printers, win::SHCONTF_NONFOLDERS).empty());

    // With exec the sleep takes over the shell's process, so the program that printed the line is
    // also the one that hangs.
    FakeLpstat("echo Office\nexec sleep 30\n");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(ListAll(printers, win::SHCONTF_NONFOLDERS).empty());
    // The program would run for 30 seconds; the limit shows that the listing gives up on it much
    // earlier, and what was already printed does not count.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(6));

    // No such folder exists, so lpstat cannot be found at all. That also reads as no queues.
    Env.Set("PATH", Tmp.path() + "/nowhere");
    EXPECT_TRUE(ListAll(printers, win::SHCONTF_NONFOLDERS).empty());
}

// ---- the network and the mount table ----

TEST(MountTable, ParsesAndClassifies) {
    using win::shellimpl::MountEntry;
    auto mounts = win::shellimpl::ParseMounts(
        "/dev/sda2 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/me/USB\\040Stick vfat rw 0 0\n"
        "srv:/export /mnt/srv nfs4 rw 0 0\n"
        "//nas/share /home/me/nas cifs rw 0 0\n"
        "me@box:/home /mnt/box fuse.sshfs rw 0 0\n"
        "https://dav.example/remote /mnt/dav davfs rw 0 0\n"
        "[fe80::1]:/x /mnt/v6 nfs rw 0 0\n"
        "/dev/sda1 /boot/efi vfat rw 0 0\n"
        "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
        "/dev/sdc1 /run/media/me/CARD exfat rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "broken\n");
    // Twelve lines go in and "broken" is dropped for lack of fields. The check must stop the test,
    // because the loop below indexes the expected values by mount.
    ASSERT_EQ(mounts.size(), 11u);
    // The mount table writes a space as the octal escape \040, which is 32 in decimal.
    EXPECT_EQ(mounts[1].point, "/media/me/USB Stick");
    struct Want {
        const char* host;
        bool volume;
    };
    // One row for each parsed mount, in the same order. The host is cut from each source form:
    // "srv:/export" gives srv, "//nas/share" gives nas, "me@box:/home" loses its user, and the
    // IPv6 address loses its brackets. Removable media and network mounts count as volumes; the
    // root, /boot/efi, the snap image and proc do not.
    const Want want[] = {{"", false},   {"", true},      {"srv", true},     {"nas", true},
                         {"box", true}, {"dav.example", true}, {"fe80::1", true}, {"", false},
                         {"", false},   {"", true},      {"", false}};
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        SCOPED_TRACE(mounts[i].point);
        EXPECT_EQ(win::shellimpl::MountHost(mounts[i]), want[i].host);
        EXPECT_EQ(win::shellimpl::IsVolume(mounts[i]), want[i].volume);
    }
}

TEST(FileAddresses, DecodeOnlyLocalFiles) {
    // An empty path means that the address is refused.
    struct Case {
        const char* uri;
        std::string path;
    };
    // An empty host and "localhost" both mean this machine, and the scheme ignores case. Broken
    // escapes such as "%zz" and a cut-off "%4" stay as written, while a query or fragment is cut
    // off. Another host, another scheme or an encoded NUL gives no path.
    for (const Case& c : {Case{"file:///a%20b/c", "/a b/c"}, Case{"file://localhost/x", "/x"},
                          Case{"FILE:///Up", "/Up"}, Case{"file:///caf%E9", "/caf\xe9"},
                          Case{"file:///bad%zz%4", "/bad%zz%4"}, Case{"file:///q?x=1#f", "/q"},
                          Case{"file://otherhost/x", ""}, Case{"sftp://host/x", ""}, Case{"file:///a%00b", ""},
                          Case{"file:", ""}, Case{"/plain/path", ""}}) {
        EXPECT_EQ(win::shellimpl::DecodeFileUri(c.uri), c.path) << c.uri;
    }
}

TEST(UserDirs, ReadLikeTheXdgTools) {
    // The first line mentions a key inside a comment, and "$HOMEX" merely starts like "$HOME";
    // neither may yield a folder.
    const std::string text =
        "# comment XDG_MUSIC_DIR=\"/no\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"\"\n"
        "XDG_MUSIC_DIR=\"Music\"\n"
        "XDG_VIDEOS_DIR=\"$HOME/\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Old\"\n"
        "XDG_PICTURES_DIR=\"$HOME/New\"\n"
        "XDG_TEMPLATES_DIR=\"$HOMEX\"\n";
    struct Case {
        const char* key;
        std::string dir;
    };
    // With "/h" as home, "$HOME/" becomes "/h" without the trailing slash. The later of two
    // PICTURES lines wins, escaped quotes are unescaped, and a relative value like "Music" gives
    // nothing, just as a missing key does.
    for (const Case& c : {Case{"DESKTOP", "/h/Desktop"}, Case{"DOCUMENTS", "/data/My \"Docs\""}, Case{"MUSIC", ""},
                          Case{"VIDEOS", "/h"}, Case{"PICTURES", "/h/New"}, Case{"TEMPLATES", ""},
                          Case{"DOWNLOAD", ""}}) {
        EXPECT_EQ(win::shellimpl::UserDirFromText(text, c.key, "/h"), c.dir) << c.key;
    }
}

TEST_F(ShellTest, NetworkOffersThisComputer) {
    // The buffer is zeroed and its last byte is not offered to gethostname, so the name is
    // terminated even if it gets cut.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    ListGuard network = Special(win::CSIDL_NETWORK);
    auto hosts = ListAll(network, win::SHCONTF_FOLDERS);
    const win::ShellItem* me = Find(hosts, host);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->kind, win::skComputer);
    EXPECT_EQ(me->icon, win::siComputer);
    EXPECT_TRUE(me->network);
    // Each computer lists its mounted network folders, all of them network
    // ones; the flat list holds every network mount.
    for (auto& h : hosts) {
        ListGuard hostList = ChildList(network, h);
        for (auto& share : ListAll(hostList, win::SHCONTF_FOLDERS)) EXPECT_TRUE(share.network) << share.path;
    }
    ListGuard nethood = Special(win::CSIDL_NETHOOD);
    // The expected number comes from the machine's own mount table, each network mount adding one,
    // so the test also holds where there are none.
    std::size_t netMounts = 0;
    for (auto& m : win::shellimpl::ReadMounts()) netMounts += win::shellimpl::IsNetworkFileSystem(m.type);
    EXPECT_EQ(ListAll(nethood, win::SHCONTF_FOLDERS).size(), netMounts);
}
