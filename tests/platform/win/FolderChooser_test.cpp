// What the browse window offers beside its tree, driven as a user would on a
// real folder tree: the location entry and its completion, New Folder,
// hidden folders, a tree that follows the file system, names that are not
// UTF-8, unreadable folders, collapsing around the selection, the first
// selection in the middle of the view, and the places list.
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <functional>

#include "ShlObjFixture.h"
#include "WindowTest.h"
#include "win/ShlObj.h"
#include "win/WinUser.h"
#include "win/qt/Handles_p.h"

using namespace zeltest;

namespace {

using vcl::testing::WaitUntil;

bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs fn as a user the folder's permissions apply to: as root, with the
// effective user "nobody" for the moment of fn.
void AsPlainUser(const std::function<void()>& fn) {
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    fn();
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
}

class FolderChooser : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Readable by the plain user of AsPlainUser.
        chmod(Tmp.path().c_str(), 0755);
        Home = Tmp.path() + "/home";
        MakeDirs(Home);
        Env.Set("HOME", Home);
        Env.Set("XDG_CONFIG_HOME", std::nullopt);
        Env.Set("XDG_DATA_HOME", std::nullopt);
        Env.Set("XDG_DATA_DIRS", Tmp.path() + "/system");
        Env.Set("PATH", "/nonexistent");  // no print server
        Tree = Tmp.path() + "/tree";
        for (const char* d : {"/alpha/one", "/alpha/two", "/alphabet", "/Beta", "/gamma", "/.hidden/inner"})
            MakeDirs(Tree + d);
        WriteFile(Tree + "/file.txt", "x");
    }

    // Runs the browse window over the whole namespace; the callback selects
    // start (when given) once the window is ready.
    win::LPITEMIDLIST Browse(const std::string& start = {}, win::UINT flags = 0) {
        Start = start;
        win::BROWSEINFOA info{};
        info.ulFlags = flags;
        info.lpfn = &Proc;
        info.lParam = reinterpret_cast<win::LPARAM>(this);
        return win::SHBrowseForFolderA(&info);
    }
    static int Proc(win::HWND h, win::UINT_PTR msg, win::LPARAM lp, win::LPARAM data) {
        auto* self = reinterpret_cast<FolderChooser*>(data);
        self->Wnd = h;
        if (msg == win::BFFM_INITIALIZED && !self->Start.empty())
            win::SendMessageA(h, win::BFFM_SETSELECTIONA, win::TRUE, reinterpret_cast<win::LPARAM>(self->Start.c_str()));
        if (msg == win::BFFM_SELCHANGED) {
            char path[win::MAX_PATH];
            self->Heard.push_back(win::SHGetPathFromIDListA(reinterpret_cast<win::LPCITEMIDLIST>(lp), path) ? path : "?");
        }
        return 0;
    }

    QWidget* Window() const { return win::qt::WidgetOf(Wnd); }
    template <class T>
    T* Child(const char* name) const {
        T* c = Window() ? Window()->findChild<T*>(name) : nullptr;
        EXPECT_TRUE(c) << name;
        return c;
    }
    QTreeView* View() const { return Child<QTreeView>("FolderTree"); }
    QModelIndex Cur() const { return View()->currentIndex(); }
    std::string Current() const { return Cur().data().toString().toStdString(); }
    std::string Message() const {
        auto* m = Child<QLabel>("Message");
        return m->isVisible() ? m->text().toStdString() : std::string();
    }
    void Press(const char* button) const { QTest::mouseClick(Child<QWidget>(button), Qt::LeftButton); }
    QLineEdit* Location() const { return Child<QLineEdit>("Location"); }
    // The row of the folder at path, once the tree shows it.
    QModelIndex RowOf(const std::string& parent, const QString& name) const {
        QModelIndex p = ParentRow(parent);
        const QAbstractItemModel* m = View()->model();
        for (int r = 0; p.isValid() && r < m->rowCount(p); ++r)
            if (m->index(r, 0, p).data().toString() == name) return m->index(r, 0, p);
        return {};
    }
    QModelIndex ParentRow(const std::string& path) const {
        win::SendMessageA(Wnd, win::BFFM_SETSELECTIONA, win::TRUE, reinterpret_cast<win::LPARAM>(path.c_str()));
        return Cur();
    }
    std::vector<std::string> Rows(const QModelIndex& p) const {
        std::vector<std::string> out;
        for (int r = 0; r < View()->model()->rowCount(p); ++r)
            out.push_back(View()->model()->index(r, 0, p).data().toString().toStdString());
        return out;
    }
    // Waits until the folder's rows are exactly these.
    bool RowsAre(const QModelIndex& p, const std::vector<std::string>& want) const {
        return WaitUntil([&] { return Rows(p) == want; }, 5000);
    }

    TempDir Tmp;
    ScopedEnv Env;
    std::string Home, Tree, Start;
    win::HWND Wnd = nullptr;
    std::vector<std::string> Heard;
};

}  // namespace

TEST_F(FolderChooser, TypedLocationsWithAndWithoutCompletion) {
    const QString tree = QString::fromStdString(Tree);
    user.When("BrowseForFolder")
        .Do([&] { EXPECT_FALSE(Location()->isVisible()) << "the entry waits until it is asked for"; })
        .PressKey('L', {vcl::ssCtrl})
        .Do([&] {
            ASSERT_TRUE(Location()->isVisible());
            EXPECT_TRUE(Location()->hasFocus());
            // Completion: only the part every match shares is added, selected.
            Location()->clear();
        })
        .Type("Location", Tree + "/alp")
        .Do([&] {
            EXPECT_EQ(Location()->text(), tree + "/alpha") << "alpha and alphabet share \"alpha\"";
            EXPECT_EQ(Location()->selectedText(), "ha");
        })
        .PressKey(vcl::VK_TAB)
        .Do([&] { EXPECT_EQ(Location()->text(), tree + "/alpha/"); })
        .Type("Location", "t")
        .Do([&] { EXPECT_EQ(Location()->text(), tree + "/alpha/two"); })
        .PressKey(vcl::VK_RETURN)
        .Do([&] {
            EXPECT_EQ(Current(), "two");
            EXPECT_EQ(Heard.back(), Tree + "/alpha/two");
            EXPECT_EQ(Message(), "");
            EXPECT_TRUE(View()->hasFocus()) << "the next Enter is OK";

            // Typed without completion: every character replaces the
            // completion shown so far; a relative path is under the selection.
            Location()->clear();
        })
        .Type("Location", "../../gamma")
        .PressKey(vcl::VK_RETURN)
        .Do([&] {
            EXPECT_EQ(Current(), "gamma");
            Location()->clear();
        })
        // What is wrong is said under the entry; the selection stays.
        .Type("Location", Tree + "/missing")
        .PressKey(vcl::VK_RETURN)
        .Do([&] {
            EXPECT_EQ(Message(), "No such folder: " + Tree + "/missing");
            EXPECT_EQ(Current(), "gamma");
            Location()->clear();
        })
        .Type("Location", Tree + "/file.txt")
        .PressKey(vcl::VK_RETURN)
        .Do([&] {
            EXPECT_EQ(Message(), "Not a folder: " + Tree + "/file.txt");
            EXPECT_TRUE(Window()->isVisible()) << "Enter in the entry is not OK";
        })
        // Typing "~" in the tree opens the entry with it; "~/" is home.
        .Focus("FolderTree")
        .Do([&] { QTest::keyClicks(View(), "~"); })
        .Do([&] { EXPECT_EQ(Location()->text(), "~"); })
        .Type("Location", "/")
        .PressKey(vcl::VK_RETURN)
        .Do([&] { EXPECT_EQ(Heard.back(), Home); })
        .Focus("FolderTree")
        .Do([&] { QTest::keyClicks(View(), "/"); })
        .Do([&] { EXPECT_EQ(Location()->text(), "/"); })
        .Click("Cancel");
    EXPECT_EQ(Browse(), nullptr);
}

TEST_F(FolderChooser, NewFolderWhereWritableRefusedElsewhere) {
    MakeDirs(Tree + "/locked");
    chmod((Tree + "/locked").c_str(), 0555);
    auto selectPath = [&](const std::string& path) {
        win::SendMessageA(Wnd, win::BFFM_SETSELECTIONA, win::TRUE, reinterpret_cast<win::LPARAM>(path.c_str()));
    };
    auto click = [&](const char* name) { QTest::mouseClick(Child<QWidget>(name), Qt::LeftButton); };
    // The name editor, once the user has had a moment to see it.
    auto editor = [&] {
        vcl::testing::Pump(20);
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    };
    user.When("BrowseForFolder")
        .Click("NewFolder")
        .Do([&] {
            // Made, selected and being renamed.
            EXPECT_TRUE(IsDir(Tree + "/gamma/New Folder"));
            EXPECT_EQ(Current(), "New Folder");
            EXPECT_EQ(Heard.back(), Tree + "/gamma/New Folder");
            QLineEdit* name = editor();
            ASSERT_TRUE(name) << "the name is being edited";
            EXPECT_EQ(name->selectedText(), "New Folder") << "typing replaces the proposed name";
            QTest::keyClicks(name, "made");
            QTest::keyClick(name, Qt::Key_Return);
            ASSERT_TRUE(WaitUntil([&] { return Current() == "made"; }, 5000));
            EXPECT_TRUE(IsDir(Tree + "/gamma/made"));
            EXPECT_FALSE(IsDir(Tree + "/gamma/New Folder"));
            EXPECT_EQ(Heard.back(), Tree + "/gamma/made");
            EXPECT_TRUE(Window()->isVisible()) << "Enter in the name editor is not OK";

            // Two more in the same folder get names of their own; Escape
            // keeps the proposed name and leaves the window open.
            for (const char* name : {"New Folder", "New Folder 2"}) {
                selectPath(Tree + "/gamma");
                click("NewFolder");
                EXPECT_TRUE(IsDir(Tree + "/gamma/" + name));
                QLineEdit* e = editor();
                ASSERT_TRUE(e);
                QTest::keyClick(e, Qt::Key_Escape);
                EXPECT_TRUE(Window()->isVisible());
            }
            // A name that is taken is refused, and the folder keeps its name.
            selectPath(Tree + "/gamma");
            click("NewFolder");
            QLineEdit* third = editor();
            ASSERT_TRUE(third);
            vcl::testing::Pump(100);  // the folder's watch has seen the new folder
            ASSERT_EQ(QApplication::focusWidget(), third);
            EXPECT_EQ(third->selectedText(), "New Folder 3");
            QTest::keyClicks(third, "made");
            QTest::keyClick(third, Qt::Key_Return);
            vcl::testing::Pump(20);
            EXPECT_TRUE(Window()->isVisible()) << "Enter in the name editor is not OK";
            EXPECT_EQ(Message(), "Cannot rename " + Tree + "/gamma/New Folder 3: " + Tree + "/gamma/made already exists.");
            EXPECT_TRUE(IsDir(Tree + "/gamma/New Folder 3"));

            // A folder that cannot be written.
            selectPath(Tree + "/locked");
            AsPlainUser([&] { click("NewFolder"); });
            EXPECT_EQ(Message(), "Cannot make a folder in " + Tree + "/locked: Permission denied");
            EXPECT_FALSE(IsDir(Tree + "/locked/New Folder"));
            EXPECT_EQ(Current(), "locked");
            // No file-system folder: Computer.
            win::LPITEMIDLIST computer = nullptr;
            win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_DRIVES, &computer);
            win::SendMessageA(Wnd, win::BFFM_SETSELECTIONA, win::FALSE, reinterpret_cast<win::LPARAM>(computer));
            win::CoTaskMemFree(computer);
            click("NewFolder");
            EXPECT_EQ(Message(), "New folders can only be made in a folder of the file system, not in Computer.");
            // The scene's last step closes the window itself: a later step
            // would run while this one waits.
            Press("Cancel");
        });
    EXPECT_EQ(Browse(Tree + "/gamma"), nullptr);
}

TEST_F(FolderChooser, HiddenFoldersShownWithCtrlHOrTheCheckBox) {
    user.When("BrowseForFolder")
        .Do([&] {
            QModelIndex top = ParentRow(Tree);
            View()->expand(top);
            EXPECT_TRUE(RowsAre(top, {"alpha", "alphabet", "Beta", "gamma"})) << "hidden by default";
            auto* box = Child<QCheckBox>("ShowHidden");
            EXPECT_FALSE(box->isChecked());
            QTest::keyClick(View(), Qt::Key_H, Qt::ControlModifier);
            EXPECT_TRUE(box->isChecked());
            EXPECT_TRUE(RowsAre(ParentRow(Tree), {".hidden", "alpha", "alphabet", "Beta", "gamma"}));
            // Chosen and opened like any other.
            ParentRow(Tree + "/.hidden/inner");
            EXPECT_EQ(Current(), "inner");
            ParentRow(Tree + "/gamma");
            QTest::mouseClick(box, Qt::LeftButton);
            EXPECT_FALSE(box->isChecked());
            EXPECT_TRUE(RowsAre(ParentRow(Tree), {"alpha", "alphabet", "Beta", "gamma"}));
            Press("OK");
        });
    win::LPITEMIDLIST chosen = Browse(Tree);
    char path[win::MAX_PATH];
    EXPECT_TRUE(win::SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(std::string(path), Tree);
    win::CoTaskMemFree(chosen);
}

TEST_F(FolderChooser, TheTreeFollowsTheFileSystem) {
    user.When("BrowseForFolder")
        .Do([&] {
            QModelIndex top = ParentRow(Tree);
            View()->expand(top);
            ASSERT_TRUE(RowsAre(top, {"alpha", "alphabet", "Beta", "gamma"}));
            // Made, renamed and removed behind the window's back.
            MakeDirs(Tree + "/delta");
            ASSERT_EQ(std::rename((Tree + "/Beta").c_str(), (Tree + "/omega").c_str()), 0);
            ASSERT_EQ(rmdir((Tree + "/gamma").c_str()), 0);
            EXPECT_TRUE(RowsAre(top, {"alpha", "alphabet", "delta", "omega"}));

            // The selection leaves a folder that goes.
            ParentRow(Tree + "/alpha/two");
            EXPECT_EQ(Current(), "two");
            ASSERT_TRUE(RowsAre(Cur().parent(), {"one", "two"}));
            ASSERT_EQ(rmdir((Tree + "/alpha/two").c_str()), 0);
            EXPECT_TRUE(WaitUntil([&] { return Current() == "alpha"; }, 5000));
            EXPECT_EQ(Heard.back(), Tree + "/alpha");

            // A folder read, then closed, is not watched; F5 reads it again.
            QModelIndex alpha = Cur();
            View()->collapse(alpha);
            MakeDirs(Tree + "/alpha/three");
            vcl::testing::Pump(150);
            EXPECT_EQ(Rows(alpha), (std::vector<std::string>{"one"}));
            QTest::keyClick(View(), Qt::Key_F5);
            EXPECT_EQ(Rows(alpha), (std::vector<std::string>{"one", "three"}));
            // Opening it again reads it too.
            rmdir((Tree + "/alpha/one").c_str());
            View()->expand(alpha);
            EXPECT_EQ(Rows(alpha), (std::vector<std::string>{"three"}));
            // The scene's last step closes the window itself: a later step
            // would run while this one waits.
            Press("Cancel");
        });
    EXPECT_EQ(Browse(), nullptr);
}

TEST_F(FolderChooser, OddNamesEscapedUnreadableFoldersSaySo) {
    const std::string odd = Tree + "/odd";
    for (const char* name : {"/x\xFF", "/x\xFE", "/a\\b\xC3", "/caf\xC3\xA9"}) MakeDirs(odd + name);
    MakeDirs(Tree + "/locked/inside");
    chmod((Tree + "/locked").c_str(), 0);
    user.When("BrowseForFolder")
        .Do([&] {
            QModelIndex folder = ParentRow(odd);
            View()->expand(folder);
            // Two names that differ only in a byte that is no UTF-8 look different.
            EXPECT_TRUE(RowsAre(folder, {"a\\\\b\\xC3", "café", "x\\xFE", "x\\xFF"})) << testing::PrintToString(Rows(folder));
            ParentRow(odd + "/x\xFE");
            EXPECT_EQ(Current(), "x\\xFE");

            QModelIndex locked = ParentRow(Tree + "/locked");
            AsPlainUser([&] { View()->expand(locked); });
            ASSERT_TRUE(RowsAre(locked, {"permission denied"}));
            QModelIndex row = View()->model()->index(0, 0, locked);
            EXPECT_FALSE(row.flags() & Qt::ItemIsSelectable);
            EXPECT_TRUE(View()->isExpanded(locked));
            ParentRow(odd + "/x\xFF");
            Press("OK");
        });
    char name[win::MAX_PATH] = "";
    Start = odd + "/x\xFF";
    win::BROWSEINFOA info{};
    info.pszDisplayName = name;
    info.lpfn = &Proc;
    info.lParam = reinterpret_cast<win::LPARAM>(this);
    win::LPITEMIDLIST chosen = win::SHBrowseForFolderA(&info);
    chmod((Tree + "/locked").c_str(), 0755);
    // What was chosen is named by the folder's own bytes.
    char path[win::MAX_PATH];
    ASSERT_TRUE(win::SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(std::string(path), odd + "/x\xFF");
    EXPECT_EQ(std::string(name), "x\xFF");
    win::CoTaskMemFree(chosen);
}

TEST_F(FolderChooser, CollapsingSelectsTheFolderOpeningCentresTheSelection) {
    const std::string many = Tree + "/many";
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/f%03d", i);
        MakeDirs(many + name);
    }
    user.When("BrowseForFolder")
        .Do([&] {
            QTreeView* tree = View();
            ASSERT_EQ(Current(), "f150");
            ASSERT_TRUE(WaitUntil([&] { return tree->model()->rowCount(Cur().parent()) == 300; }, 5000));
            vcl::testing::Pump(20);
            const QRect r = tree->visualRect(Cur());
            // In the middle third of the view (the view scrolls by whole rows,
            // and rows sorted in above it while it settles may nudge it).
            const int middle = tree->viewport()->height() / 2;
            EXPECT_LE(std::abs(r.center().y() - middle), std::max(r.height(), tree->viewport()->height() / 6))
                << r.center().y() << " vs " << middle;

            // Closing a folder above the selection selects that folder.
            QModelIndex folder = Cur().parent();
            tree->collapse(folder);
            EXPECT_EQ(Current(), "many");
            EXPECT_EQ(Heard.back(), many);
            // Closing a folder beside it changes nothing.
            ParentRow(Tree + "/alpha/one");
            QModelIndex alpha = Cur().parent();
            tree->expand(folder);
            tree->collapse(folder);
            EXPECT_EQ(Current(), "one");
            tree->collapse(alpha);
            EXPECT_EQ(Current(), "alpha");
            // The scene's last step closes the window itself: a later step
            // would run while this one waits.
            Press("Cancel");
        });
    EXPECT_EQ(Browse(many + "/f150"), nullptr);
}

TEST_F(FolderChooser, PlacesAndBookmarks) {
    MakeDirs(Home + "/Desktop");
    MakeDirs(Home + "/Downloads");
    WriteFileIn(Home + "/.config/user-dirs.dirs",
                "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n");
    MakeDirs(Tree + "/with space");
    WriteFileIn(Home + "/.config/gtk-3.0/bookmarks", "file://" + Tree + "/Beta Bee\nsftp://host/srv Remote\nfile:///nonexistent Gone\nfile://" +
                                                         Tree + "/with%20space\n");
    user.When("BrowseForFolder")
        .Do([&] {
            auto* places = Child<QListWidget>("Places");
            ASSERT_TRUE(places->isVisible());
            std::vector<std::string> labels;
            for (int i = 0; i < places->count(); ++i) labels.push_back(places->item(i)->text().toStdString());
            // Documents is not set to a folder that exists; remote and gone bookmarks are left out.
            EXPECT_EQ(labels, (std::vector<std::string>{"Home", "Desktop", "Downloads", "Bee", "with space"}));
            QListWidgetItem* bee = places->item(3);
            QTest::mouseClick(places->viewport(), Qt::LeftButton, Qt::NoModifier, places->visualItemRect(bee).center());
            EXPECT_EQ(Current(), "Beta");
            EXPECT_EQ(Heard.back(), Tree + "/Beta");
            QListWidgetItem* downloads = places->item(2);
            QTest::mouseClick(places->viewport(), Qt::LeftButton, Qt::NoModifier, places->visualItemRect(downloads).center());
            EXPECT_EQ(Heard.back(), Home + "/Downloads");
            Press("OK");
        });
    win::LPITEMIDLIST chosen = Browse();
    char path[win::MAX_PATH];
    ASSERT_TRUE(win::SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(std::string(path), Home + "/Downloads");
    win::CoTaskMemFree(chosen);
}



