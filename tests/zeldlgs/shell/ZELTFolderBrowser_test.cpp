// The folder browser on a real temporary folder tree, driven by the
// scripted user: its table and form file, the first selection, the status
// line, OK on items without a path, the returned path after OK and cancel,
// the order of its events, the owner and placement of the window.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include "../../platform/win/ShlObjFixture.h"
#include "WindowTest.h"
#include "ZELTFolderBrowser.h"
#include "vcl/Forms.h"
#include "win/ShlObj.h"
#include "win/WinUser.h"
#include "win/qt/Handles_p.h"

using namespace vcl;
using namespace zeltest;
using ZELTFolderBrowser::ZELCompressString;

namespace {

// Gives each test its own home folder and folder tree, so that the desktop, bookmarks and user
// folders of the machine do not show in the browser. The scripted steps are queued before Execute
// is called, because Execute returns only after the window has closed; the Do steps run while it
// is open.
class FolderBrowser : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterVclClasses();
        RegisterClass(TZELFolderBrowser::ClassInfo());
        Home = Tmp.path() + "/home";
        MakeDirs(Home);
        Env.Set("HOME", Home);
        // With XDG_CONFIG_HOME unset, the configuration is looked up in .config below HOME, which
        // is where RootsFromTheList writes its files.
        Env.Set("XDG_CONFIG_HOME", std::nullopt);
        Env.Set("XDG_DATA_HOME", std::nullopt);
        Env.Set("XDG_DATA_DIRS", Tmp.path() + "/system");
        Dir = Tmp.path() + "/tree";
        Deep = Dir + "/projects/reports/quarterly/archive/final";
        // alpha and beta are neighbours in the tree, and OkThenCancelAndTheOrderOfEvents relies on
        // that when it moves down by one key.
        for (const std::string& d : {Dir + "/alpha", Dir + "/beta", Deep}) MakeDirs(d);
        WriteFile(Dir + "/notes.txt", "x");
    }

    // Every event of the browser goes to the log, with the path it saw.
    void Record(TZELFolderBrowser& b) {
        b.SetBeforeBrowse([this, &b](TObject* s) {
            EXPECT_EQ(s, &b);
            log.push_back("BeforeBrowse");
        });
        b.SetOnPathChanged([this, &b](TObject* s) {
            EXPECT_EQ(s, &b);
            log.push_back("OnPathChanged " + b.BrowseCurrentPath());
        });
        b.SetAfterBrowse([this, &b](TObject* s) {
            EXPECT_EQ(s, &b);
            log.push_back("AfterBrowse " + b.BrowseReturnPath());
        });
    }

    // Gives null when no modal window is open; Child then records a failure and returns null as
    // well.
    static QWidget* Window() { return QApplication::activeModalWidget(); }
    template <class T>
    static T* Child(const char* name) {
        T* c = Window() ? Window()->findChild<T*>(name) : nullptr;
        EXPECT_TRUE(c) << name;
        return c;
    }
    // Reads the text of the tree's current node, which is the folder's shown name and not its
    // path.
    static std::string Current() { return Child<QTreeView>("FolderTree")->currentIndex().data().toString().toStdString(); }
    static bool OkEnabled() { return Child<QPushButton>("OK")->isEnabled(); }

    TempDir Tmp;
    ScopedEnv Env;
    std::string Home, Dir, Deep;
    std::vector<String> log;
};

using Log = std::vector<String>;

}  // namespace

// ---- properties and form files ----

TEST_F(FolderBrowser, PublishesItsTableInOrder) {
    TZELFolderBrowser b(nullptr);
    std::vector<String> names;
    // The order matters beyond this list: the form text below writes the properties in the same
    // order.
    for (const TPropInfo& p : b.ClassType().Props) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<String>{"Name", "Tag", "About", "DesignExecute", "Sound", "BrowseReturnPath",
                                          "BrowseCaption", "BrowseFlags", "BrowsePathLabel", "BrowseRoot",
                                          "BeforeBrowse", "AfterBrowse", "OnPathChanged"}));
    // These are the values a new component starts with, before a form file or a setter has touched
    // it.
    EXPECT_EQ(b.BrowseFlags(), (TZELBrowseInfoFlagSet{bifFileSystemDirsOnly, bifStatusText}));
    EXPECT_EQ(b.BrowseRoot(), csidlDesktopExpanded);
    EXPECT_FALSE(b.BrowsePathLabel());
    EXPECT_EQ(b.BrowseOwnerWnd(), nullptr);
    EXPECT_EQ(b.BrowseWnd(), nullptr);
    EXPECT_EQ(b.BrowseReturnPath(), "");
    EXPECT_EQ(b.BrowseCurrentPath(), "");
    EXPECT_EQ(b.BrowseDisplayName(), "");
    EXPECT_EQ(b.BrowseImage(), 0);

    // Flags and the path label have no declared default, so they are always
    // written; the root is left out at its default.
    TDataModule root(nullptr);
    // Streaming needs the names: the form text identifies each object by its name, and
    // FindComponent below looks the copy up by it.
    root.SetName("Module1");
    // The module owns the component and frees it, so there is no delete here.
    auto* fb = new TZELFolderBrowser(&root);
    fb->SetName("Browser");
    EXPECT_EQ(WriteComponentToText(&root),
              "object Module1: TDataModule\n"
              "  object Browser: TZELFolderBrowser\n"
              "    BrowseReturnPath = ''\n"
              "    BrowseCaption = ''\n"
              "    BrowseFlags = [bifFileSystemDirsOnly, bifStatusText]\n"
              "    BrowsePathLabel = False\n"
              "  end\n"
              "end\n");
    // An empty set differs from the two flags a new component starts with. Reading it back has to
    // clear those flags, not merely add the ones listed in the text.
    fb->SetBrowseFlags({});
    fb->SetBrowseRoot(csidlTemplates);
    fb->SetBrowsePathLabel(true);
    fb->SetBrowseReturnPath("/srv/x");
    const String text = WriteComponentToText(&root);
    TDataModule copy(nullptr);
    // The reader creates the browser from the class name in the text, which works because SetUp
    // registered the class.
    ReadComponentFromText(&copy, text);
    auto* back = dynamic_cast<TZELFolderBrowser*>(copy.FindComponent("Browser"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->BrowseFlags().Empty()) << text;
    EXPECT_EQ(back->BrowseRoot(), csidlTemplates);
    EXPECT_TRUE(back->BrowsePathLabel());
    EXPECT_EQ(back->BrowseReturnPath(), "/srv/x");
}

// ---- the first selection ----

TEST_F(FolderBrowser, FirstSelectionOnlyForAnExistingFolder) {
    // A start path that is no existing folder does not make the browse fail: the window opens with
    // the desktop selected, and the path itself is left as it was given.
    struct Case {
        const char* name;
        std::string start;
        std::string selected;  // the tree's current node once the window is ready
    };
    const std::vector<Case> cases = {
        {"a folder", Dir + "/beta", "beta"},
        {"a deep folder", Deep, "final"},
        {"a file", Dir + "/notes.txt", "Desktop"},
        {"a missing folder", Dir + "/missing", "Desktop"},
        {"nothing", "", "Desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZELFolderBrowser b(nullptr);
        b.SetBrowseReturnPath(c.start);
        log.clear();
        Record(b);
        user.When("BrowseForFolder").Do([&] { EXPECT_EQ(Current(), c.selected); }).Click("Cancel");
        EXPECT_FALSE(b.Execute());
        user.Finish();
        // The desktop is the home folder here (no desktop folder is set).
        const String seen = c.selected == "Desktop" ? Home : c.start;
        // The first selection raises OnPathChanged without any user action. For the file case the
        // log is BeforeBrowse, OnPathChanged with the home folder, then AfterBrowse with the path
        // of notes.txt, since Cancel writes nothing back.
        EXPECT_EQ(log, (Log{"BeforeBrowse", "OnPathChanged " + seen, "AfterBrowse " + c.start}));
        EXPECT_EQ(b.BrowseReturnPath(), c.start) << "a cancelled browse keeps the path";
        EXPECT_EQ(b.BrowseCurrentPath(), seen);
    }
}

TEST_F(FolderBrowser, RootsFromTheList) {
    // Documents is created but Templates is not, although the user folder file written below names
    // both. That makes csidlTemplates the case of a root whose folder is missing.
    MakeDirs(Home + "/Documents/letters");
    // A bookmark line is a file address, a space and the label to show.
    WriteFileIn(Home + "/.config/gtk-3.0/bookmarks", "file://" + Dir + " Work\n");
    struct Case {
        TZELBrowseRoots root;
        std::string start;
        std::string top, selected;
    };
    const std::vector<Case> cases = {
        {csidlDesktopExpanded, "", "Desktop", "Desktop"},
        {csidlDesktop, Dir + "/alpha", "Desktop", "alpha"},
        {csidlPersonal, Home + "/Documents/letters", "Documents", "letters"},
        {csidlMyComputer, Dir, "Computer", "tree"},
        // A folder reached through a bookmark, not through its parents.
        {csidlFavorites, Dir + "/alpha", "Bookmarks", "alpha"},
        // A root whose folder does not exist: the whole namespace.
        {csidlTemplates, "", "Desktop", "Desktop"},
    };
    // The file has to be in place before the first browse of the loop, because the Documents and
    // Templates roots are resolved through it.
    WriteFileIn(Home + "/.config/user-dirs.dirs",
                "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_TEMPLATES_DIR=\"$HOME/Templates\"\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        TZELFolderBrowser b(nullptr);
        b.SetBrowseRoot(c.root);
        b.SetBrowseReturnPath(c.start);
        user.When("BrowseForFolder").Do([&] {
            auto* tree = Child<QTreeView>("FolderTree");
            // The first row without a parent is the top of the tree, so its text tells which root
            // the window really used.
            EXPECT_EQ(tree->model()->index(0, 0).data().toString().toStdString(), c.top);
            EXPECT_EQ(Current(), c.selected);
        }).Click("Cancel");
        b.Execute();
        user.Finish();
    }
}

// ---- while browsing ----

TEST_F(FolderBrowser, StatusLineShowsTheShortenedPath) {
    // The part of Deep below the temporary folder alone has 46 characters, so the path is too long
    // for the line wherever that folder lies. "/.../quarterly/archive/final" has 28 characters and
    // one more part, "/reports", would make 36, which is over the limit of 35.
    TZELFolderBrowser b(nullptr);
    b.SetBrowsePathLabel(true);
    b.SetBrowseReturnPath(Deep);
    user.When("BrowseForFolder")
        .Do([&] {
            auto* status = Child<QLabel>("StatusText");
            const String shortened = ZELCompressString(Deep, "/", "...", 35);
            // Guards the comparison below: if Deep were short enough to stay whole, the label
            // would match without anything having been shortened.
            EXPECT_NE(shortened, Deep);
            EXPECT_LE(shortened.size(), 35u);
            EXPECT_EQ(status->text().toStdString(), shortened);
            EXPECT_EQ(status->text().left(4).toStdString(), "/...");
            // A path of at most 35 characters shows whole.
            b.SetSelectedDirectory("/usr");
            // The label has already changed when SetSelectedDirectory returns, so no wait is
            // needed between the call and the check.
            EXPECT_EQ(status->text().toStdString(), "/usr");
            // An item without a path empties the line and disables OK.
            win::LPITEMIDLIST computer = nullptr;
            win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_DRIVES, &computer);
            // SetSelectionPIDL needs the list only during the call; the test frees it on the next
            // line, before it looks at the result.
            b.SetSelectionPIDL(b.BrowseWnd(), computer);
            win::CoTaskMemFree(computer);
            EXPECT_EQ(Current(), "Computer");
            EXPECT_EQ(status->text().toStdString(), "");
            EXPECT_EQ(b.BrowseCurrentPath(), "");
            EXPECT_FALSE(OkEnabled());
            // Selecting a folder again has to bring OK back, otherwise the click that ends this
            // script would have no effect.
            b.SetSelectedDirectory(Dir + "/alpha");
            EXPECT_TRUE(OkEnabled());
        })
        .Click("OK");
    EXPECT_TRUE(b.Execute());
    EXPECT_EQ(b.BrowseReturnPath(), Dir + "/alpha");
}

// Asking for the path label without bifStatusText leaves the window without a line to write to.
// The changes of selection must cope with that, and the browse works as usual.
TEST_F(FolderBrowser, PathLabelWithoutAStatusLine) {
    TZELFolderBrowser b(nullptr);
    b.SetBrowsePathLabel(true);
    b.SetBrowseFlags({bifFileSystemDirsOnly});
    b.SetBrowseReturnPath(Deep);
    user.When("BrowseForFolder").Do([&] {
        // Searches the window directly, because Child records a failure when it finds nothing, and
        // here nothing is the right answer.
        EXPECT_FALSE(Window()->findChild<QLabel*>("StatusText"));
        EXPECT_EQ(Current(), "final");
    }).Click("OK");
    EXPECT_TRUE(b.Execute());
    EXPECT_EQ(b.BrowseReturnPath(), Deep);
}

// Two browses on one component show what carries over: OK stores the path, the display name and
// the image, and the second browse starts from that stored path.
TEST_F(FolderBrowser, OkThenCancelAndTheOrderOfEvents) {
    TZELFolderBrowser b(nullptr);
    b.SetBrowseReturnPath(Dir + "/alpha");
    b.SetBrowseCaption("Where shall the reports go?");
    Record(b);
    // Replaces the handler set by Record. It writes the same log line and also checks that the
    // window is already gone when AfterBrowse runs.
    b.SetAfterBrowse([&](TObject*) {
        log.push_back("AfterBrowse " + b.BrowseReturnPath());
        EXPECT_FALSE(win::IsWindow(b.BrowseWnd())) << "the window has closed";
    });
    user.When("BrowseForFolder")
        .Do([&] { EXPECT_EQ(Child<QLabel>("Title")->text().toStdString(), "Where shall the reports go?"); })
        .Wait(50)
        .PressKey(VK_DOWN)  // alpha -> beta
        .Do([&] { EXPECT_EQ(Current(), "beta"); })
        .Click("OK");
    EXPECT_TRUE(b.Execute());
    const String beta = Dir + "/beta";
    // The first OnPathChanged comes from the initial selection and the second from the key press.
    // AfterBrowse already sees the new path, so OK has stored it before the event is raised.
    EXPECT_EQ(log, (Log{"BeforeBrowse", "OnPathChanged " + Dir + "/alpha", "OnPathChanged " + beta, "AfterBrowse " + beta}));
    EXPECT_EQ(b.BrowseReturnPath(), beta);
    EXPECT_EQ(b.BrowseCurrentPath(), beta);
    EXPECT_EQ(b.BrowseDisplayName(), "beta");
    EXPECT_EQ(b.BrowseImage(), win::siFolder);

    // Cancel: the path stays, the current path is the last one seen, what
    // OK reported stays too.
    log.clear();
    user.When("BrowseForFolder").Do([&] { b.SetSelectedDirectory(Dir + "/alpha"); }).Click("Cancel");
    EXPECT_FALSE(b.Execute());
    // This browse opens at beta, the path OK stored before. Moving to alpha changes only the
    // current path, and AfterBrowse still reports beta because Cancel leaves the return path
    // alone.
    EXPECT_EQ(log, (Log{"BeforeBrowse", "OnPathChanged " + beta, "OnPathChanged " + Dir + "/alpha", "AfterBrowse " + beta}));
    EXPECT_EQ(b.BrowseReturnPath(), beta);
    EXPECT_EQ(b.BrowseCurrentPath(), Dir + "/alpha");
    EXPECT_EQ(b.BrowseDisplayName(), "beta");
}

TEST_F(FolderBrowser, WindowIsCentredOnTheScreenAndStaysThere) {
    TZELFolderBrowser b(nullptr);
    // Shared by both steps: the first one fills it and the second, which runs later in the same
    // browse, compares against it.
    win::RECT first{};
    user.When("BrowseForFolder")
        .Do([&] {
            ASSERT_TRUE(win::IsWindow(b.BrowseWnd()));
            // The window carries the address of its component in its user data, so the component
            // can be found again from the window handle alone. It must therefore stay alive as
            // long as the window does.
            EXPECT_EQ(win::GetWindowLongA(b.BrowseWnd(), win::GWL_USERDATA), reinterpret_cast<win::LONG_PTR>(&b));
            win::GetWindowRect(b.BrowseWnd(), &first);
            const int w = first.right - first.left, h = first.bottom - first.top;
            // Screen and window are halved separately, and the rounding has to match. On a screen
            // 1280 wide, a window of 401 starts at 640 - 200 = 440, whereas halving the difference
            // would give 439.
            EXPECT_EQ(first.left, Screen->Width() / 2 - w / 2);
            EXPECT_EQ(first.top, Screen->Height() / 2 - h / 2);
            // A change of selection must not place the window again; the next step compares its
            // position after a short wait.
            b.SetSelectedDirectory(Deep);
        })
        .Wait(50)
        .Do([&] {
            win::RECT now{};
            win::GetWindowRect(b.BrowseWnd(), &now);
            EXPECT_EQ(now.left, first.left);
            EXPECT_EQ(now.top, first.top);
        })
        .Click("Cancel");
    b.Execute();
    EXPECT_NE(b.BrowseWnd(), nullptr) << "the last window's handle is kept";
}

// What SetSelectedDirectory does depends on whether the browse window exists. While it is open,
// the call moves the selection and leaves BrowseReturnPath alone; otherwise it stores the folder
// as BrowseReturnPath, from which the next Execute takes its first selection.
TEST_F(FolderBrowser, SetSelectedDirectoryWithoutAWindowPreparesTheNextBrowse) {
    TZELFolderBrowser b(nullptr);
    b.SetSelectedDirectory(Dir + "/beta");
    EXPECT_EQ(b.BrowseReturnPath(), Dir + "/beta");
    user.When("BrowseForFolder").Do([&] { EXPECT_EQ(Current(), "beta"); }).Click("Cancel");
    b.Execute();
    user.Finish();
    // The old window's handle names nothing now: still nothing is sent to it.
    ASSERT_FALSE(win::IsWindow(b.BrowseWnd()));
    // The kept handle is not null, so a test for null would take it for an open window. Only
    // IsWindow tells that the path has to be stored instead.
    b.SetSelectedDirectory(Dir + "/alpha");
    EXPECT_EQ(b.BrowseReturnPath(), Dir + "/alpha");
}

// Walks through the order in which the owner is chosen: BrowseOwnerWnd if it names a window, the
// form that owns the component, the main form, the active form, and null when there is none of
// these.
TEST_F(FolderBrowser, OwnerWindowOfTheBrowseWindow) {
    TForm owner(nullptr), other(nullptr);
    owner.SetBounds(10, 10, 300, 200);
    auto* owned = new TZELFolderBrowser(&owner);
    TZELFolderBrowser loose(nullptr);
    // Nothing at all: the browse window stands alone.
    EXPECT_EQ(loose.OwnerWindow(), nullptr);
    // The owning form, unless BrowseOwnerWnd names a window.
    EXPECT_EQ(owned->OwnerWindow(), owner.Handle());
    owned->SetBrowseOwnerWnd(other.Handle());
    EXPECT_EQ(owned->OwnerWindow(), other.Handle());
    // A value that is not null but names no window tells a real window check from a mere null
    // check.
    owned->SetBrowseOwnerWnd(reinterpret_cast<win::HWND>(0x7));
    EXPECT_EQ(owned->OwnerWindow(), owner.Handle()) << "a handle that names no window is passed over";
    // Without an owning control: the main form, else the active form.
    Application->SetMainForm(&other);
    EXPECT_EQ(loose.OwnerWindow(), other.Handle());
    // The main form goes before the active form, so it has to be cleared before the last choice
    // can show. It also keeps the application from holding on to a form that lives on this test's
    // stack.
    Application->SetMainForm(nullptr);
    owner.Show();
    owner.Widget()->activateWindow();
    // activateWindow is only a request to the window system. This call makes Qt take the form as
    // the active one at once, so the check below does not wait for an answer.
    QApplication::setActiveWindow(owner.Widget());
    EXPECT_EQ(loose.OwnerWindow(), owner.Handle());

    // The window is handed to the browse window, which stays above it.
    user.When("BrowseForFolder").Do([&] {
        QWidget* w = Window();
        ASSERT_TRUE(w);
        // The owner arrives as the Qt parent of the browse window.
        EXPECT_EQ(w->parentWidget(), owner.Widget());
    }).Click("Cancel");
    owned->Execute();
    user.Finish();
    owner.Hide();
}

// The exception leaves the handler while the window is making its first selection. It must end up
// in the session's list of reported exceptions and not unwind through the window, so that OK still
// closes the browse and stores the path.
TEST_F(FolderBrowser, HandlerExceptionsLeaveTheBrowseOpen) {
    TZELFolderBrowser b(nullptr);
    b.SetOnPathChanged([](TObject*) { throw Exception("no such project"); });
    b.SetBrowseReturnPath(Dir + "/alpha");
    user.When("BrowseForFolder").Do([&] { EXPECT_EQ(exceptions, (std::vector<String>{"no such project"})); }).Click("OK");
    EXPECT_TRUE(b.Execute());
    EXPECT_EQ(b.BrowseReturnPath(), Dir + "/alpha");
}

// ---- computers and printers ----

TEST_F(FolderBrowser, ComputersAndPrintersCanBeChosen) {
    // A small lpstat script stands in for the real one and reports exactly one printer, so the
    // result does not depend on the printers of the machine.
    std::string bin = Tmp.path() + "/bin";
    MakeDirs(bin);
    WriteFile(bin + "/lpstat", "#!/bin/sh\necho Office_Laser\n");
    // Without the execute permission the search through PATH would pass the script over.
    chmod((bin + "/lpstat").c_str(), 0755);
    const char* path = std::getenv("PATH");
    // The folder of the script comes first so that it is found before an installed lpstat; the old
    // value stays behind it for other programs.
    Env.Set("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));

    struct Case {
        TZELBrowseInfoFlags flag;
        int csidl;
        win::DWORD listing;
        String name;
        int image;
    };
    char host[256] = {};
    // gethostname need not end a cut name with a NUL. The last byte is kept out of its reach and
    // stays zero from the initialiser.
    gethostname(host, sizeof host - 1);
    // Computers are listed as folders and printers as items that are not folders, so each case
    // needs its own listing flag to find its item.
    const std::vector<Case> cases = {
        {bifBrowseForComputer, win::CSIDL_NETWORK, win::SHCONTF_FOLDERS, host, win::siComputer},
        {bifBrowseForPrinter, win::CSIDL_PRINTERS, win::SHCONTF_NONFOLDERS, "Office_Laser", win::siPrinter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListGuard folder;
        win::SHGetSpecialFolderLocation(nullptr, c.csidl, &folder.p);
        win::ShellEnum e(folder, c.listing);
        std::vector<win::ShellItem> items;
        // Asks for one item and stops the test if there is none, because items[0] is read next.
        ASSERT_TRUE(e.Next(items, 1));
        ListGuard id(win::ItemIDListFromBytes(items[0].id));
        // The listing gives an id relative to its parent folder. The selection needs a full list
        // from the desktop down, so the two are joined.
        ListGuard item(win::ILCombine(folder, id));

        TZELFolderBrowser b(nullptr);
        b.SetBrowseFlags({c.flag, bifStatusText});
        b.SetBrowsePathLabel(true);
        // The browse opens on the home folder, and that first event moves the selection to the
        // item. An item like this has no path, so the comparison is false from then on and the
        // handler does not select again.
        b.SetOnPathChanged([&](TObject*) {
            if (b.BrowseCurrentPath() == Home) b.SetSelectionPIDL(b.BrowseWnd(), item);
        });
        user.When("BrowseForFolder").Do([&] {
            EXPECT_EQ(Current(), c.name);
            // The Computer node in the status line test has no path either, and there OK was
            // disabled. With one of these flags set, the missing path must not switch OK off.
            EXPECT_TRUE(OkEnabled()) << "OK follows the window's own choice";
            EXPECT_EQ(Child<QLabel>("StatusText")->text().toStdString(), "");
        }).Click("OK");
        EXPECT_TRUE(b.Execute());
        user.Finish();
        // OK succeeds with an empty path, so the choice can be read only from the display name and
        // the image.
        EXPECT_EQ(b.BrowseReturnPath(), "");
        EXPECT_EQ(b.BrowseDisplayName(), c.name);
        EXPECT_EQ(b.BrowseImage(), c.image);
    }
}
