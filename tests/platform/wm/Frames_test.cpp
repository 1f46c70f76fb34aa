// Under a window manager's frame: a form's Width and Height are its outer
// frame, GetWindowRect says the same, and centring centres that frame.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "WindowManager.h"
#include "ZELTFolderBrowser.h"
#include "ZELTPasswordDlg.h"
#include "ZELTTipTrickDlg.h"
#include "vcl/qt/Controls_p.h"
#include "win/Windows.h"
#include "win/qt/Handles_p.h"

using namespace vcl;
using namespace zeltest::wm;

namespace {

// Each check closes its window itself: the scripted user's next step could
// otherwise run while the check waits for the window manager.
class Frames : public zeltest::WindowTest {
protected:
    // The window's outer frame once the window manager framed it: w x h
    // (or, with w < 0, whatever size the frame has) centred on the screen.
    static void ExpectCentredFrame(QWidget* window, int w, int h) {
        ASSERT_TRUE(window);
        ASSERT_TRUE(WaitUntil([&] { return Managed(window); }));
        QRect screen = QGuiApplication::primaryScreen()->geometry();
        QRect outer;
        // Settled: the frame no longer changes.
        WaitUntil([&] {
            QRect now = OuterFrame(window);
            bool same = now == outer;
            outer = now;
            return same && (w < 0 || now.size() == QSize(w, h));
        }, 2000);
        if (w >= 0) {
            EXPECT_EQ(outer.size(), QSize(w, h)) << "the outer frame";
        }
        EXPECT_NEAR(outer.center().x(), screen.center().x(), 1) << "left " << outer.left() << ", width " << outer.width();
        EXPECT_NEAR(outer.center().y(), screen.center().y(), 1) << "top " << outer.top() << ", height " << outer.height();
        win::RECT r{};
        ASSERT_TRUE(win::GetWindowRect(win::qt::HandleOf(window), &r));
        EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), outer) << "GetWindowRect";
        TControl* c = qt::ControlOf(window);
        if (c && w >= 0) {
            EXPECT_EQ(QSize(c->Width(), c->Height()), QSize(w, h)) << "Width and Height";
        }
    }
};

}  // namespace

TEST_F(Frames, AFormsSizeIsItsOuterFrame) {
    for (TFormBorderStyle style : {bsSizeable, bsDialog, bsToolWindow, bsSingle}) {
        SCOPED_TRACE(int(style));
        TForm f(nullptr);
        f.SetName("Framed");
        f.SetBorderStyle(style);
        f.SetBounds(0, 0, 500, 350);
        f.SetPosition(poScreenCenter);
        user.When("Framed").Do([&] {
            ExpectCentredFrame(f.Widget(), 500, 350);
            f.SetModalResult(mrOk);
        });
        f.ShowModal();
        user.Finish();
    }
}

// The same for a form opened from another one (which makes it a dialog
// that belongs to that one).
TEST_F(Frames, AFormOpenedFromAnotherKeepsItsOuterFrame) {
    TForm host(nullptr);
    host.SetName("Host");
    host.SetBounds(10, 10, 300, 200);
    TForm f(nullptr);
    f.SetName("Framed");
    f.SetBounds(0, 0, 500, 350);
    f.SetPosition(poScreenCenter);
    user.When("Host").Do([&] { QTimer::singleShot(0, [&] { f.ShowModal(); }); });
    user.When("Framed").Do([&] {
        ExpectCentredFrame(f.Widget(), 500, 350);
        f.SetModalResult(mrOk);
    });
    user.When("Host").Do([&] { host.SetModalResult(mrOk); });
    host.ShowModal();
}

TEST_F(Frames, ThePasswordFormIsItsSettingsSizeCentred) {
    for (auto [w, h] : {std::pair{350, 150}, {500, 350}}) {
        TZELPasswordDlg dlg(nullptr);
        dlg.SetFormWidth(w);
        dlg.SetFormHeight(h);
        user.When("PasswordForm").Do([&, w = w, h = h] {
            ExpectCentredFrame(ZELTPasswordDlg::PassForm->Widget(), w, h);
            ZELTPasswordDlg::PassForm->Close();
        });
        dlg.Execute();
        user.Finish();
    }
}

TEST_F(Frames, TheTipWindowCentresItsFrameAroundItsClientArea) {
    TZELTipTricks tips(nullptr);
    tips.Tips()->Add("A tip");
    user.When("TipDialog").Do([&] {
        TCustomForm* f = ZELTTipTrickDlg::Tipform;
        ExpectCentredFrame(f->Widget(), -1, -1);
        EXPECT_EQ(f->ClientWidth(), 371);
        EXPECT_EQ(f->ClientHeight(), 251);
        EXPECT_EQ(f->Widget()->size(), QSize(371, 251));
        f->Close();
    });
    tips.Execute();
}

TEST_F(Frames, TheFolderBrowserCentresTheBrowseWindowsFrame) {
    TForm host(nullptr);
    host.SetName("Host");
    host.SetBounds(20, 20, 300, 200);
    TZELFolderBrowser browser(nullptr);
    user.When("Host").Do([&] { QTimer::singleShot(0, [&] { browser.Execute(); }); });
    user.When("BrowseForFolder").Do([&] {
        ExpectCentredFrame(QApplication::activeModalWidget(), -1, -1);
        QApplication::activeModalWidget()->close();
    });
    user.When("Host").Do([&] { host.SetModalResult(mrOk); });
    host.ShowModal();
}
