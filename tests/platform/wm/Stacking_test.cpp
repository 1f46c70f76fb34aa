// Every window we open from one of ours belongs to it on a real desktop:
// transient for it, stacked above it (in the stay-on-top layer when the
// opener is there) and holding the keyboard focus, as the window manager
// reports it.
#include <QApplication>
#include <QTimer>

#include "WindowManager.h"
#include "ZELTPasswordDlg.h"
#include "ZELTTextFileView.h"
#include "vcl/Dialogs.h"
#include "vcl/Printers.h"
#include "win/ShellAPI.h"
#include "win/ShlObj.h"

using namespace vcl;
using namespace zeltest::wm;

namespace {

class Stacking : public zeltest::WindowTest {
protected:
    // What the window manager must see of a window opened from opener; then
    // the check closes the window itself (the scripted user's next step
    // could otherwise run while the check waits for the window manager).
    static void ExpectOwnedBy(QWidget* child, QWidget* opener, bool onTop) {
        ASSERT_TRUE(child && opener);
        struct Closer {
            QWidget* w;
            ~Closer() { w->close(); }
        } closer{child};
        ASSERT_TRUE(WaitUntil([&] { return Managed(child) && Managed(opener); })) << "not mapped";
        SCOPED_TRACE(child->objectName().toStdString() + " from " + opener->objectName().toStdString());
        EXPECT_EQ(TransientFor(child), IdOf(opener));
        EXPECT_TRUE(WaitUntil([&] { return StackIndex(child) > StackIndex(opener); }))
            << "stacked at " << StackIndex(child) << ", the opener at " << StackIndex(opener);
        EXPECT_EQ(HasState(child, "_NET_WM_STATE_ABOVE"), onTop);
        EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == IdOf(child); }))
            << "the active window is " << ActiveWindow() << ", not " << IdOf(child);
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == child; }));
    }
};

struct Kind {
    const char* window;  // the object name of the window it opens
    std::function<void()> open;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"MessageBox", [] { ShowMessage("A message"); }},
        {"ErrorBox", [] { Application->ShowException(Exception("It failed")); }},
        {"InputQuery", [] { String v; InputQuery("Question", "Answer", v); }},
        {"OpenDialog", [] { TOpenDialog d(nullptr); d.Execute(); }},
        {"SaveDialog", [] { TSaveDialog d(nullptr); d.Execute(); }},
        {"FontDialog", [] { TFontDialog d(nullptr); d.Execute(); }},
        {"ColorDialog", [] { TColorDialog d(nullptr); d.Execute(); }},
        {"PrintDialog", [] { TPrintDialog d(nullptr); d.Execute(); }},
        {"BrowseForFolder", [] {
             win::BROWSEINFOA info{};
             char name[win::MAX_PATH] = {};
             info.pszDisplayName = name;
             if (win::LPITEMIDLIST l = win::SHBrowseForFolderA(&info)) win::CoTaskMemFree(l);
         }},
        {"ShellAbout", [] { win::ShellAboutA(nullptr, "Program#Line", "", nullptr); }},
        {"Child", [] {
             TForm f(Application);
             f.SetName("Child");
             f.SetBounds(0, 0, 200, 100);
             f.ShowModal();
         }},
    };
    return kinds;
}

}  // namespace

// From a stay-on-top form and from a plain one, each kind of window.
TEST_F(Stacking, EveryKindOfWindowBelongsToTheWindowThatOpenedIt) {
    Application->OnException = nullptr;  // the error box itself is under test
    for (bool onTop : {true, false}) {
        for (const Kind& k : Kinds()) {
            SCOPED_TRACE(std::string(k.window) + (onTop ? " over a stay-on-top form" : " over a plain form"));
            TForm host(nullptr);
            host.SetName("Host");
            host.SetBorderStyle(bsDialog);
            if (onTop) host.SetFormStyle(fsStayOnTop);
            host.SetBounds(100, 100, 400, 300);
            host.SetPosition(poScreenCenter);
            user.When("Host").Do([&] { QTimer::singleShot(0, k.open); });
            user.When(k.window).Do([&] { ExpectOwnedBy(QApplication::activeModalWidget(), host.Widget(), onTop); });
            user.When("Host").Do([&] { host.SetModalResult(mrOk); });
            host.ShowModal();
            user.Finish();
        }
    }
}

// The boxes a password dialog's handlers bring up open over its
// stay-on-top form, not behind it.
TEST_F(Stacking, BoxesFromThePasswordDialogsHandlersOpenOverItsForm) {
    Application->OnException = nullptr;
    TZELPasswordDlg dlg(nullptr);
    dlg.Setpassw("right");
    int wrong = 0;
    dlg.SetOnWrongPassword([&](TObject*) {
        if (++wrong == 1) ShowMessage("Wrong password");
        else throw Exception("The handler failed");
    });
    auto form = [] { return ZELTPasswordDlg::PassForm->Widget(); };
    user.When("PasswordForm").Type("PASS", "wrong").Click("BitBtn1");
    user.When("MessageBox").Do([&] { ExpectOwnedBy(QApplication::activeModalWidget(), form(), true); });
    user.When("PasswordForm").Type("PASS", "again").Click("BitBtn1");
    user.When("ErrorBox").Do([&] { ExpectOwnedBy(QApplication::activeModalWidget(), form(), true); });
    user.When("PasswordForm").Click("BitBtn2");
    dlg.Execute();
    EXPECT_EQ(wrong, 2);
}

// The text viewer stays on top; its Open, Fonts and Background dialogs
// open over it.
TEST_F(Stacking, TheTextViewersDialogsOpenOverIt) {
    TZELTextFileView view(nullptr);
    auto viewer = [] { return QApplication::activeModalWidget(); };
    QWidget* window = nullptr;
    for (auto [item, dialog] : {std::pair{"Open1", "OpenDialog"}, {"Font1", "FontDialog"}, {"Background1", "ColorDialog"}}) {
        user.When("ZELTextViewForm").Do([&] { window = viewer(); }).Click(item);
        user.When(dialog).Do([&] { ExpectOwnedBy(QApplication::activeModalWidget(), window, true); });
    }
    user.When("ZELTextViewForm").CloseBox();
    view.Execute();
}
