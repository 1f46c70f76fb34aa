// The browse window of SHBrowseForFolderA on a real folder tree: the
// callback's messages and their order, the messages the window answers,
// what OK accepts under each flag, lazy and sorted listing, and a huge
// folder that fills while the window keeps answering.
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <functional>

#include "ShlObjFixture.h"
#include "WindowTest.h"
#include "win/ShlObj.h"
#include "win/WinUser.h"
#include "win/qt/Handles_p.h"

using namespace zeltest;

namespace {

// Tests the modal folder browser from outside, through its callback, its window messages and its
// widgets, on a temporary tree that SetUp builds. A test queues its scene with user.When before it
// opens the window, because SHBrowseForFolderA returns only once the window has closed and the
// queued steps run in the meantime. During the call, Callback::Proc stores the window handle and a
// log in the fixture's Cb, and the steps find the widgets through that handle. A test's own react
// function runs inside the callback, where it can select a folder or throw. What the call hands
// back is then checked in its result, in Name and in Info.
std::string Describe(win::LPCITEMIDLIST pidl) {
    char buf[win::MAX_PATH];
    if (win::SHGetPathFromIDListA(pidl, buf)) return buf;
    // A list without a file-system path is logged by its display name in brackets, so it cannot be
    // taken for a path. "[?]" means that the item could not be read either.
    win::ShellItem it;
    return win::ShellGetItem(pidl, it) ? "[" + it.displayName + "]" : "[?]";
}

// What the callback heard, and what it does in answer.
struct Callback {
    // One entry per message, in order of arrival. Message kinds no test expects are logged by
    // number, so they break a comparison instead of passing unseen.
    std::vector<std::string> log;
    // Keeps its value after the window has closed, which lets a test check that the handle is
    // dead.
    win::HWND wnd = nullptr;
    // May be empty. It may send messages back to the window, and Proc is then entered again before
    // the outer call returns.
    std::function<void(win::HWND, win::UINT_PTR, win::LPARAM)> react;

    // Static because the browse call takes a plain function pointer. The object comes back through
    // data, which is the lParam that Browse filled with the address of Cb.
    static int Proc(win::HWND h, win::UINT_PTR msg, win::LPARAM lp, win::LPARAM data) {
        auto* self = reinterpret_cast<Callback*>(data);
        // Stored before react runs, so react can already use View() and Child() while it handles
        // BFFM_INITIALIZED.
        self->wnd = h;
        if (msg == win::BFFM_INITIALIZED) self->log.push_back("init");
        else if (msg == win::BFFM_SELCHANGED) self->log.push_back("sel " + Describe(reinterpret_cast<win::LPCITEMIDLIST>(lp)));
        else self->log.push_back("message " + std::to_string(msg));
        // Runs after the message is logged. If react selects a folder during "init", the nested
        // "sel" entry then follows "init" instead of preceding it.
        if (self->react) self->react(h, msg, lp);
        return 0;
    }
};

// The wParam says what lParam points to: TRUE for a path string, FALSE for an item list as in
// SelectList. The result is TRUE when the selection was taken and FALSE when it was refused.
win::LRESULT SelectPath(win::HWND h, const std::string& path) {
    return win::SendMessageA(h, win::BFFM_SETSELECTIONA, win::TRUE, reinterpret_cast<win::LPARAM>(path.c_str()));
}
win::LRESULT SelectList(win::HWND h, win::LPCITEMIDLIST pidl) {
    return win::SendMessageA(h, win::BFFM_SETSELECTIONA, win::FALSE, reinterpret_cast<win::LPARAM>(pidl));
}

using vcl::testing::WaitUntil;

class BrowseWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Home = Tmp.path() + "/home";
        MakeDirs(Home);
        Env.Set("HOME", Home);
        // Under the XDG base directory rules, configuration and data fall back to places below
        // HOME when these are unset, so the account that runs the tests does not influence the
        // results.
        Env.Set("XDG_CONFIG_HOME", std::nullopt);
        Env.Set("XDG_DATA_HOME", std::nullopt);
        Env.Set("XDG_DATA_DIRS", Tmp.path() + "/system");
        // No print server answers here unless a test says so.
        Lpstat("exit 1\n");
        Tree = Tmp.path() + "/tree";
        // Capital "Beta" between small names tells case-blind order from byte order, which would
        // put it first. "gamma" stays empty for the expander check, and ".hidden" and file.txt are
        // there to be left out.
        for (const char* d : {"/alpha/one", "/alpha/two", "/Beta", "/gamma", "/.hidden"}) MakeDirs(Tree + d);
        WriteFile(Tree + "/file.txt", "x");
    }

    // Puts an lpstat program first on the search path.
    void Lpstat(const std::string& script) {
        std::string bin = Tmp.path() + "/bin";
        MakeDirs(bin);
        WriteFile(bin + "/lpstat", "#!/bin/sh\n" + script);
        // Without the execute bit the script could not be started as a program.
        chmod((bin + "/lpstat").c_str(), 0755);
        // SetUp already makes the first call, so a later call from a test just replaces the
        // script. The flag keeps bin from being put on the path a second time.
        if (!FPathSet) {
            const char* path = std::getenv("PATH");
            Env.Set("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
            FPathSet = true;
        }
    }

    static ListGuard Parse(const std::string& path) { return ListGuard(win::ItemIDListFromBytes(win::ShellParsePath(path))); }
    static ListGuard Special(int csidl) {
        win::LPITEMIDLIST p = nullptr;
        // p starts out null, so a failed call that leaves it alone gives an empty guard.
        win::SHGetSpecialFolderLocation(nullptr, csidl, &p);
        return ListGuard(p);
    }
    // The list of a child of a virtual folder, by the child's kind.
    static ListGuard FirstChild(win::LPCITEMIDLIST folder, win::DWORD flags) {
        win::ShellEnum e(folder, flags);
        std::vector<win::ShellItem> items;
        e.Next(items, 1);
        // The empty guard tells the caller that the folder listed nothing;
        // FlagsDecideWhatOkAccepts asserts on it before using the list.
        if (items.empty()) return ListGuard();
        // An enumerated id is relative to its folder. ILCombine puts the folder's list in front to
        // make the absolute list that a selection needs, and the guard frees the relative part.
        ListGuard id(win::ItemIDListFromBytes(items[0].id));
        return ListGuard(win::ILCombine(folder, id));
    }

    // Runs the browse window with the callback; the scenes are queued first.
    win::LPITEMIDLIST Browse(win::UINT flags, win::LPCITEMIDLIST root = nullptr, const char* title = "Choose") {
        // Cleared for each run, so nothing carries over between the rounds of a loop. Name is
        // deliberately not part of this: it keeps whatever an earlier run wrote.
        Info = win::BROWSEINFOA{};
        Info.pidlRoot = root;
        Info.pszDisplayName = Name;
        Info.lpszTitle = title;
        Info.ulFlags = flags;
        Info.lpfn = &Callback::Proc;
        Info.lParam = reinterpret_cast<win::LPARAM>(&Cb);
        // A marker that shows whether the call wrote the icon: it must still be 7 after a cancel
        // and be replaced after OK.
        Info.iImage = 7;
        // The caller owns the returned list, so tests that expect a choice put it in a ListGuard.
        return win::SHBrowseForFolderA(&Info);
    }

    // Needs a handle from the callback, so it is of use only in runs started with Callback::Proc.
    QWidget* Window() const { return win::qt::WidgetOf(Cb.wnd); }
    template <class T>
    T* Child(const char* name) const {
        QWidget* w = Window();
        T* c = w ? w->findChild<T*>(name) : nullptr;
        // A missing widget is reported by name and null is returned; the test itself is not
        // stopped here.
        EXPECT_TRUE(c) << name;
        return c;
    }
    QTreeView* View() const { return Child<QTreeView>("FolderTree"); }
    std::string Current() const { return View()->currentIndex().data().toString().toStdString(); }
    bool OkEnabled() const { return Child<QPushButton>("OK")->isEnabled(); }
    // The index of the row named name under parent (invalid when absent).
    static QModelIndex Row(const QModelIndex& parent, const QString& name) {
        // An invalid parent has no model, and the loop condition then ends the search at once.
        // Rows that have not been read yet are not found.
        const QAbstractItemModel* m = parent.model();
        for (int r = 0; m && r < m->rowCount(parent); ++r)
            if (m->index(r, 0, parent).data().toString() == name) return m->index(r, 0, parent);
        return {};
    }
    // Lists the rows loaded so far and does not wait for more. Unlike Row, it needs a valid
    // parent, whose model it uses unchecked.
    static std::vector<std::string> Rows(const QModelIndex& parent, int max = 1 << 30) {
        std::vector<std::string> names;
        for (int r = 0; r < parent.model()->rowCount(parent) && r < max; ++r)
            names.push_back(parent.model()->index(r, 0, parent).data().toString().toStdString());
        return names;
    }

    TempDir Tmp;
    ScopedEnv Env;
    std::string Home, Tree;
    Callback Cb;
    win::BROWSEINFOA Info;
    char Name[win::MAX_PATH] = "untouched";

private:
    bool FPathSet = false;
};

}  // namespace

TEST_F(BrowseWindow, InitializedFirstThenEverySelectionChange) {
    ListGuard beta = Parse(Tree + "/Beta");
    win::RECT atInit{};
    // Neither TRUE nor FALSE, so the later check also fails if the callback never ran.
    win::LRESULT initialSelect = -1;
    Cb.react = [&](win::HWND h, win::UINT_PTR msg, win::LPARAM) {
        if (msg != win::BFFM_INITIALIZED) return;
        EXPECT_TRUE(win::IsWindowVisible(h));
        win::GetWindowRect(h, &atInit);
        initialSelect = SelectPath(h, Tree + "/alpha/two");
    };
    user.When("BrowseForFolder")
        .Do([&] {
            EXPECT_EQ(initialSelect, win::TRUE);
            // Selecting during "init" takes the place of a default selection: no entry for another
            // folder comes between the two.
            EXPECT_EQ(Cb.log, (std::vector<std::string>{"init", "sel " + Tree + "/alpha/two"}));
            EXPECT_EQ(Window()->windowTitle(), "Browse for Folder");
            EXPECT_EQ(Child<QLabel>("Title")->text(), "Choose");
            EXPECT_EQ(Current(), "two");
            // The message opened "alpha" by itself; nothing in the scene expanded it.
            EXPECT_TRUE(View()->isExpanded(View()->currentIndex().parent()));

            // By item list, and refusals that change nothing.
            EXPECT_EQ(SelectList(Cb.wnd, beta), win::TRUE);
            EXPECT_EQ(SelectPath(Cb.wnd, Tree + "/missing"), win::FALSE);
            EXPECT_EQ(SelectPath(Cb.wnd, Tree + "/file.txt"), win::FALSE);
            EXPECT_EQ(SelectPath(Cb.wnd, "relative/path"), win::FALSE);
            EXPECT_EQ(SelectList(Cb.wnd, nullptr), win::FALSE);
            EXPECT_EQ(Current(), "Beta");
            // The three are "init", "two" and "Beta". The four refused selections added nothing.
            EXPECT_EQ(Cb.log.size(), 3u);
            EXPECT_EQ(Cb.log.back(), "sel " + Tree + "/Beta");

            // The status line holds exactly the text last sent.
            auto* status = Child<QLabel>("StatusText");
            // Edge spaces, markup, an ampersand and UTF-8 letters must all come back byte for
            // byte.
            const std::string text = "  /a <b>bold</b> & ünïcode  ";
            win::SendMessageA(Cb.wnd, win::BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<win::LPARAM>(text.c_str()));
            EXPECT_EQ(status->text().toStdString(), text);
            win::SendMessageA(Cb.wnd, win::BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<win::LPARAM>(""));
            EXPECT_EQ(status->text().toStdString(), "");

            // The state is read from lParam: wParam is 0 in both calls, and lParam alone turns the
            // button off and on.
            win::SendMessageA(Cb.wnd, win::BFFM_ENABLEOK, 0, 0);
            EXPECT_FALSE(OkEnabled());
            win::SendMessageA(Cb.wnd, win::BFFM_ENABLEOK, 0, 1);
            EXPECT_TRUE(OkEnabled());

            // A long status text does not widen the window, and nothing
            // moved it since it was ready.
            const std::string wide(2000, 'w');
            win::SendMessageA(Cb.wnd, win::BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<win::LPARAM>(wide.c_str()));
        })
        .Wait(50)
        .Do([&] {
            // Compared in a step of its own after the wait, because a layout change caused by the
            // long text would take effect only once events are processed.
            win::RECT now{};
            win::GetWindowRect(Cb.wnd, &now);
            EXPECT_EQ(now.left, atInit.left);
            EXPECT_EQ(now.top, atInit.top);
            EXPECT_EQ(now.right, atInit.right);
            EXPECT_EQ(now.bottom, atInit.bottom);
        })
        .Click("OK");
    // The flag is needed for this scene, since without it the window has no "StatusText" label.
    ListGuard chosen(Browse(win::BIF_STATUSTEXT));
    ASSERT_TRUE(chosen.p);
    EXPECT_TRUE(win::ILIsEqual(chosen, beta));
    EXPECT_STREQ(Name, "Beta");
    EXPECT_EQ(Info.iImage, win::siFolder);
    EXPECT_FALSE(win::IsWindow(Cb.wnd));
}

TEST_F(BrowseWindow, WithoutACallbackTheRootIsChosen) {
    ListGuard root = Parse(Tree);
    user.When("BrowseForFolder").Do([&] {
        // With no callback, Cb.wnd is never set, so the window is found through Qt instead.
        QWidget* w = QApplication::activeModalWidget();
        // A failed ASSERT leaves this lambda, not the test body.
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->findChild<QLabel*>("StatusText")) << "no status line without BIF_STATUSTEXT";
        EXPECT_FALSE(w->findChild<QLabel*>("Title")->isVisible());
    }).PressKey(vcl::VK_RETURN);
    // Everything but the root stays null, so the call must also cope without a title, a callback
    // and a name buffer.
    win::BROWSEINFOA info{};
    info.pidlRoot = root;
    ListGuard chosen(win::SHBrowseForFolderA(&info));
    ASSERT_TRUE(chosen.p);
    EXPECT_TRUE(win::ILIsEqual(chosen, root));
    EXPECT_EQ(win::SHBrowseForFolderA(nullptr), nullptr);
}

TEST_F(BrowseWindow, CancelCloseAndEscapeChooseNothing) {
    struct Case {
        const char* name;
        std::function<void(vcl::testing::Scene&)> act;
    };
    const std::vector<Case> cases = {
        {"Cancel", [](vcl::testing::Scene& s) { s.Click("Cancel"); }},
        {"close box", [](vcl::testing::Scene& s) { s.CloseBox(); }},
        {"Escape", [](vcl::testing::Scene& s) { s.PressKey(vcl::VK_ESCAPE); }},
        {"WM_CLOSE", [this](vcl::testing::Scene& s) { s.Do([this] { win::SendMessageA(Cb.wnd, win::WM_CLOSE, 0, 0); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the last round's log and handle, so the checks below see this round's messages
        // alone.
        Cb = Callback{};
        c.act(user.When("BrowseForFolder"));
        EXPECT_EQ(Browse(0), nullptr);
        user.Finish();
        // Name is not reset between rounds, so a way of closing that wrote to it would fail this
        // round and those after it.
        EXPECT_STREQ(Name, "untouched");
        EXPECT_EQ(Info.iImage, 7);
        ASSERT_FALSE(Cb.log.empty());
        EXPECT_EQ(Cb.log.front(), "init");
    }
}

TEST_F(BrowseWindow, ListsFoldersOnlyWhenOpenedAndSorted) {
    ListGuard root = Parse(Tree);
    user.When("BrowseForFolder")
        .Do([&] {
            QTreeView* tree = View();
            QModelIndex top = tree->model()->index(0, 0);
            EXPECT_EQ(top.data().toString(), "tree");
            // Rows arrive while the event loop runs, hence the wait. Three remain of the five
            // entries in the folder.
            ASSERT_TRUE(WaitUntil([&] { return tree->model()->rowCount(top) == 3; }, 3000));
            // Case-blind order; no file, no hidden folder.
            EXPECT_EQ(Rows(top), (std::vector<std::string>{"alpha", "Beta", "gamma"}));
            QModelIndex alpha = Row(top, "alpha"), gamma = Row(top, "gamma");
            // Nothing below a folder is read before it is opened; an empty
            // folder loses its expander once it has been seen.
            EXPECT_EQ(tree->model()->rowCount(alpha), 0);
            // No rows and yet children: the model promises content it has not read, which is what
            // makes the view draw an expander.
            EXPECT_TRUE(tree->model()->hasChildren(alpha));
            EXPECT_TRUE(WaitUntil([&] { return !tree->model()->hasChildren(gamma); }, 3000));
            tree->expand(alpha);
            EXPECT_TRUE(WaitUntil([&] { return tree->model()->rowCount(alpha) == 2; }, 3000));
            EXPECT_EQ(Rows(alpha), (std::vector<std::string>{"one", "two"}));
        })
        .Click("Cancel");
    EXPECT_EQ(Browse(0, root), nullptr);
}

TEST_F(BrowseWindow, FlagsDecideWhatOkAccepts) {
    // Answers with a printer only when called with -e. It must be in place before FirstChild lists
    // the printers below.
    Lpstat("[ \"$1\" = -e ] || exit 2\necho Office_Laser\n");
    ListGuard folder = Parse(Tree + "/gamma");
    ListGuard computer = Special(win::CSIDL_DRIVES);
    ListGuard trash = Special(win::CSIDL_BITBUCKET);
    ListGuard network = Special(win::CSIDL_NETWORK);
    ListGuard host = FirstChild(network, win::SHCONTF_FOLDERS);
    ListGuard printers = Special(win::CSIDL_PRINTERS);
    // Printers are listed as non-folders, whereas the host above is listed as a folder, so the two
    // calls need different flags.
    ListGuard printer = FirstChild(printers, win::SHCONTF_NONFOLDERS);
    ASSERT_TRUE(host.p && printer.p);

    struct Case {
        const char* name;
        win::UINT flags;
        // Borrowed from the guards above, which outlive the loop.
        win::LPCITEMIDLIST target;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"any: folder", 0, folder, true},
        {"any: computer", 0, computer, true},
        {"file-system folders: folder", win::BIF_RETURNONLYFSDIRS, folder, true},
        {"file-system folders: Computer", win::BIF_RETURNONLYFSDIRS, computer, false},
        {"file-system folders: a host", win::BIF_RETURNONLYFSDIRS, host, false},
        {"ancestors: Computer", win::BIF_RETURNFSANCESTORS, computer, true},
        {"ancestors: a host", win::BIF_RETURNFSANCESTORS, host, true},
        {"ancestors: Trash", win::BIF_RETURNFSANCESTORS, trash, false},
        {"computers: a host", win::BIF_BROWSEFORCOMPUTER, host, true},
        {"computers: folder", win::BIF_BROWSEFORCOMPUTER, folder, false},
        {"computers: Computer", win::BIF_BROWSEFORCOMPUTER, computer, false},
        {"printers: a printer", win::BIF_BROWSEFORPRINTER, printer, true},
        {"printers: folder", win::BIF_BROWSEFORPRINTER, folder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cb = Callback{};
        // Declared anew in each round, so a callback that stays silent cannot pass on the previous
        // round's result.
        win::LRESULT selected = -1;
        Cb.react = [&](win::HWND h, win::UINT_PTR msg, win::LPARAM) {
            if (msg == win::BFFM_INITIALIZED) selected = SelectList(h, c.target);
        };
        auto& scene = user.When("BrowseForFolder").Do([&] {
            EXPECT_EQ(selected, win::TRUE);
            EXPECT_EQ(OkEnabled(), c.ok);
        }).PressKey(vcl::VK_RETURN);
        // Enter takes the default button only while it is enabled.
        if (!c.ok) scene.Wait(30).Do([&] { win::SendMessageA(Cb.wnd, win::WM_CLOSE, 0, 0); });
        ListGuard chosen(Browse(c.flags));
        user.Finish();
        // In the refused cases WM_CLOSE ends the window and gives null. Had Enter been accepted
        // there, a list would come back and fail this check.
        EXPECT_EQ(chosen.p != nullptr, c.ok);
        if (chosen.p) {
            EXPECT_TRUE(win::ILIsEqual(chosen, c.target));
        }
    }
    // What was chosen is named, with its icon.
    Cb = Callback{};
    Cb.react = [&](win::HWND h, win::UINT_PTR msg, win::LPARAM) {
        if (msg == win::BFFM_INITIALIZED) SelectList(h, printer);
    };
    user.When("BrowseForFolder").Do([&] { EXPECT_EQ(Window()->windowTitle(), "Browse for Printer"); }).Click("OK");
    ListGuard chosen(Browse(win::BIF_BROWSEFORPRINTER));
    EXPECT_STREQ(Name, "Office_Laser");
    EXPECT_EQ(Info.iImage, win::siPrinter);
}

TEST_F(BrowseWindow, NetworkItemsStayClosedBelowTheDomain) {
    ListGuard network = Special(win::CSIDL_NETWORK);
    // The run with 0 is the control: it proves that the host can be opened at all, so a missing
    // expander in the other two comes from the flag.
    for (win::UINT flags : {0u, win::BIF_DONTGOBELOWDOMAIN, win::BIF_BROWSEFORCOMPUTER}) {
        SCOPED_TRACE(flags);
        Cb = Callback{};
        user.When("BrowseForFolder").Do([&] {
            QTreeView* tree = View();
            QModelIndex top = tree->model()->index(0, 0);
            ASSERT_TRUE(WaitUntil([&] { return tree->model()->rowCount(top) > 0; }, 3000));
            QModelIndex thisHost = tree->model()->index(0, 0, top);
            ASSERT_TRUE(thisHost.isValid());
            EXPECT_EQ(tree->model()->hasChildren(thisHost), flags == 0);
        }).Click("Cancel");
        // Cancel yields no list, so there is nothing to free.
        Browse(flags, network);
        user.Finish();
    }
}

TEST_F(BrowseWindow, CallbackExceptionsGoToTheApplication) {
    Cb.react = [](win::HWND, win::UINT_PTR msg, win::LPARAM) {
        if (msg == win::BFFM_SELCHANGED) throw vcl::Exception("handler failed");
    };
    ListGuard root = Parse(Tree);
    // Exactly one entry: the root's own selection is the single change, and the exception it
    // raised was passed on instead of ending the call.
    user.When("BrowseForFolder").Do([&] { EXPECT_EQ(exceptions, (std::vector<vcl::String>{"handler failed"})); }).Click("OK");
    ListGuard chosen(Browse(0, root));
    EXPECT_TRUE(chosen.p);
}

// A folder of 20,000 subfolders: the selection inside it shows at once, the
// folder fills in slices while the event loop keeps running, sorted, and the
// selection stays in view.
TEST_F(BrowseWindow, HugeFolderFillsWithoutHoldingTheWindowUp) {
    BigFolder holder;
    const std::string big = holder.path() + "/big";
    MakeDirs(big);
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        char name[32];
        // Odd numbers get a capital, so 1 gives "/D00001" and 12345 gives "/D12345". Sorting by
        // bytes would put all 10,000 capital names first.
        std::snprintf(name, sizeof name, i % 2 ? "/D%05d" : "/d%05d", i);
        ASSERT_EQ(mkdir((big + name).c_str(), 0755), 0);
    }
    const std::string target = big + "/D12345";

    // The longest time in milliseconds between two ticks of a 5 ms timer. While the event loop is
    // busy no tick arrives, so a long gap measures how long the window could not answer.
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    // Declared after the two variables its handler uses, so it is destroyed before them.
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    Cb.react = [&](win::HWND h, win::UINT_PTR msg, win::LPARAM) {
        if (msg != win::BFFM_INITIALIZED) return;
        EXPECT_EQ(SelectPath(h, target), win::TRUE);
        // Shown at once, before the folder around it has been read.
        QTreeView* tree = View();
        EXPECT_EQ(tree->currentIndex().data().toString(), "D12345");
        // Fewer rows than n prove that the selection did not wait for the whole folder.
        EXPECT_LT(tree->model()->rowCount(tree->currentIndex().parent()), n);
        // Started before the ticker, because the first tick calls restart(), which needs a running
        // clock.
        sinceTick.start();
        ticker.start();
    };
    user.When("BrowseForFolder").Do([&] {
        QTreeView* tree = View();
        QModelIndex cur = tree->currentIndex();
        ASSERT_EQ(cur.data().toString(), "D12345");
        // Asks for the current index afresh on each call: rows sorted in above the selection move
        // it down, until "D12345" ends at row 12345, counted from 0.
        auto visible = [&] { return tree->visualRect(tree->currentIndex()).intersects(tree->viewport()->rect()); };
        EXPECT_TRUE(visible());
        QModelIndex folder = cur.parent();
        // WaitUntil keeps the event loop turning, so the folder goes on filling and the ticks go
        // on being measured.
        ASSERT_TRUE(WaitUntil([&] { return tree->model()->rowCount(folder) == n; }, 60000));
        // Stopped first, so the time spent in the checks below is not counted as a gap.
        ticker.stop();
        EXPECT_EQ(tree->currentIndex().data().toString(), "D12345");
        EXPECT_TRUE(visible());
        EXPECT_EQ(Rows(folder, 3), (std::vector<std::string>{"d00000", "D00001", "d00002"}));
        EXPECT_EQ(Cb.log.size(), 2u) << "filling the folder is no selection change";
        RecordProperty("longest_gap_ms", static_cast<int>(longestGap));
        std::printf("%d subfolders shown; the event loop waited at most %lld ms\n", n, static_cast<long long>(longestGap));
        // Sanitizer builds are several times slower; the optimised build
        // waits about 60 ms at most for 100,000 (bench/shellbrowse_bench).
        EXPECT_LT(longestGap, 500) << "the event loop was held up";
    }).Click("OK");
    ListGuard chosen(Browse(0));
    EXPECT_EQ(Describe(chosen), target);
}
