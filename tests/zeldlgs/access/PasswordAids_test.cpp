// The password form's Caps Lock warning and show-password button, driven by
// the scripted user: neither changes Passwordchar or what the form reports.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "WindowTest.h"
#include "ZELTPasswordDlg.h"

#ifdef ZEL_TEST_X11
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#endif

using namespace vcl;
using ZELTPasswordDlg::PassForm;

namespace {

using vcl::testing::WaitUntil;

class PasswordAids : public zeltest::WindowTest {
protected:
    static QLineEdit* Edit() { return static_cast<QLineEdit*>(PassForm->PASS->Widget()); }
    static QToolButton* Toggle() { return Edit()->findChild<QToolButton*>("ShowPassword"); }
    static QLabel* Warning() { return PassForm->Widget()->window()->findChild<QLabel*>("CapsLockWarning"); }
    static bool Warned() { return Warning() && Warning()->isVisible(); }
};

}  // namespace

TEST_F(PasswordAids, TheToggleShowsTheTextPasswordcharStays) {
    TZELPasswordDlg dlg(nullptr);
    dlg.Setpassw("secret");
    bool right = false;
    dlg.SetOnRightPassword([&](TObject*) { right = true; });
    user.When("PasswordForm")
        .Type("PASS", "SECRET")
        .Do([&] {
            QToolButton* toggle = Toggle();
            ASSERT_TRUE(toggle && toggle->isVisible());
            // At the edit's right end, inside it; the text stops before it.
            EXPECT_EQ(toggle->geometry().right(), Edit()->width() - 3);
            EXPECT_GE(Edit()->textMargins().right(), toggle->width());
            EXPECT_EQ(toggle->accessibleName(), "Show password");
            EXPECT_EQ(Edit()->displayText(), "******");
            QTest::mouseClick(toggle, Qt::LeftButton);
            EXPECT_TRUE(toggle->isChecked());
            EXPECT_EQ(Edit()->displayText(), "SECRET");
            EXPECT_EQ(toggle->accessibleName(), "Hide password");
            EXPECT_EQ(PassForm->PASS->PasswordChar(), '*');
            EXPECT_EQ(dlg.Passwordchar(), '*');
            EXPECT_TRUE(PassForm->PASS->Focused()) << "the typing stays in the edit";
            QTest::mouseClick(toggle, Qt::LeftButton);
            EXPECT_EQ(Edit()->displayText(), "******");
            // Held down: shown while held, masked again on release, not toggled.
            QTest::mousePress(toggle, Qt::LeftButton);
            EXPECT_EQ(Edit()->displayText(), "SECRET");
            QTest::qWait(450);
            QTest::mouseRelease(toggle, Qt::LeftButton);
            EXPECT_FALSE(toggle->isChecked());
            EXPECT_EQ(Edit()->displayText(), "******");
            // Shown text is still the password the form checks.
            QTest::mouseClick(toggle, Qt::LeftButton);
        })
        .Click("BitBtn1");
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(right);

    // With no Passwordchar the text shows anyway: no button.
    TZELPasswordDlg plain(nullptr);
    plain.SetPasswordchar('\0');
    user.When("PasswordForm")
        .Type("PASS", "abc")
        .Do([&] {
            ASSERT_TRUE(Toggle());
            EXPECT_FALSE(Toggle()->isVisible());
            EXPECT_EQ(Edit()->displayText(), "abc");
            EXPECT_EQ(Edit()->textMargins().right(), 0);
        })
        .CloseBox();
    EXPECT_TRUE(plain.Execute());
}

// Where the window system does not tell the lock state (offscreen,
// Wayland), the typed letters do.
TEST_F(PasswordAids, CapsLockWarningFromTheTypedLetters) {
    if (QGuiApplication::platformName() == "xcb") GTEST_SKIP() << "X tells the lock state itself";
    TZELPasswordDlg dlg(nullptr);
    user.When("PasswordForm")
        .Do([&] { EXPECT_FALSE(Warned()); })
        .Type("PASS", "A")  // a capital without Shift
        .Do([&] {
            ASSERT_TRUE(Warned());
            EXPECT_EQ(Warning()->text(), "Caps Lock is on");
            // Under the edit, on the screen.
            const QPoint below = Edit()->mapToGlobal(QPoint(0, Edit()->height()));
            EXPECT_GE(Warning()->y(), below.y());
            EXPECT_EQ(Warning()->x(), below.x());
            EXPECT_EQ(PassForm->PASS->Text(), "A") << "nothing of the typing is changed";
            QTest::keyClick(Edit(), Qt::Key_B, Qt::ShiftModifier, 0);
        })
        .Do([&] { EXPECT_TRUE(Warned()); })
        .Type("PASS", "c")
        .Do([&] { EXPECT_FALSE(Warned()); })
        .Type("PASS", "D")
        .Do([&] { EXPECT_TRUE(Warned()); })
        // Leaving the edit takes the warning away.
        .PressKey(VK_TAB)
        .Do([&] { EXPECT_FALSE(Warned()); })
        .CloseBox();
    EXPECT_TRUE(dlg.Execute());
}

#ifdef ZEL_TEST_X11
// On X the warning follows the keyboard's own lock state, whatever is typed.
TEST_F(PasswordAids, CapsLockWarningFromTheXKeyboard) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    ASSERT_TRUE(display);
    auto lock = [&](bool on) {
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XSync(display, False);
    };
    lock(false);
    TZELPasswordDlg dlg(nullptr);
    user.When("PasswordForm")
        .Type("PASS", "A")
        .Do([&] {
            EXPECT_FALSE(Warned()) << "a capital typed is no sign on X";
            lock(true);
            QTest::keyClick(Edit(), Qt::Key_CapsLock);
            EXPECT_TRUE(WaitUntil([] { return Warned(); }));
            lock(false);
            // Turned off with another window's keyboard: the edit looks again.
            EXPECT_TRUE(WaitUntil([] { return !Warned(); }));
            lock(true);
            EXPECT_TRUE(WaitUntil([] { return Warned(); }));
            lock(false);
            EXPECT_TRUE(WaitUntil([] { return !Warned(); }));
            PassForm->Close();
        });
    EXPECT_TRUE(dlg.Execute());
    lock(false);
}
#endif
