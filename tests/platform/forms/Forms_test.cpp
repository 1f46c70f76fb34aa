// The window layer's core: modal loops, dialog keys, focus, exceptions from
// handlers, window handles, placement, alignment and forms read from their
// descriptions. The controls here are small test classes over plain Qt
// widgets, so these tests stand on the core alone.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "WindowTest.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Forms_p.h"
#include "win/ShellAPI.h"
#include "win/Windows.h"

using namespace vcl;

namespace {

// The constructor gives the base a QLineEdit as its widget, and this is what makes the static_cast
// in edit() valid. The text lives in the widget; the two overrides below read and write it there,
// so no copy can get out of step.
class TTestEdit : public TWinControl {
    VCL_CLASS(TTestEdit)
public:
    explicit TTestEdit(TComponent* o) : TWinControl(o, qt::NewWidget<QLineEdit>()) { SetBounds(0, 0, 120, 22); }
    QLineEdit* edit() const { return static_cast<QLineEdit*>(Widget()); }

protected:
    String GetText() const override { return qt::FromQ(edit()->text()); }
    void DoSetText(const String& v) override { edit()->setText(qt::ToQ(v)); }
};

class TTestButton : public TWinControl {
    VCL_CLASS(TTestButton)
public:
    explicit TTestButton(TComponent* o) : TWinControl(o, qt::NewWidget<QPushButton>()) {
        SetBounds(0, 0, 75, 25);
        auto* b = static_cast<QPushButton*>(Widget());
        // Qt can let an auto-default button react to Enter by itself. Switching this off leaves
        // Enter to DialogKey, so that one key press gives one click.
        b->setAutoDefault(false);
        // Qt does not support exceptions passing out through its signal dispatch. CallGuarded
        // stops them here, which the tests with throwing OnClick handlers depend on.
        QObject::connect(b, &QPushButton::clicked, [this] { CallGuarded(this, [this] { Click(); }); });
    }
    // Plain fields that the tests set in code. They are not in ClassInfo, so a form description
    // cannot set them.
    bool Default = false;
    bool Cancel = false;
    // Returns true when the key was used up. False lets it travel on to the focused control, which
    // is how Enter reaches the edit while the default button is disabled. Return needs Default or
    // the focus; Escape needs Cancel, whatever has the focus.
    bool DialogKey(unsigned short key) override {
        if (!Enabled() || !Visible()) return false;
        if ((key == VK_RETURN && (Default || Focused())) || (key == VK_ESCAPE && Cancel)) {
            Click();
            return true;
        }
        return false;
    }

protected:
    String GetText() const override { return qt::FromQ(static_cast<QPushButton*>(Widget())->text()); }
    void DoSetText(const String& v) override { static_cast<QPushButton*>(Widget())->setText(qt::ToQ(v)); }
};

const TClassInfo& TTestEdit::ClassInfo() {
    // The property names are what a form description writes on the left of its lines, such as Text
    // = 'abc'; renaming one here breaks reading such a description.
    static const auto info = describe<TTestEdit, TWinControl>("TTestEdit")
        .prop("Text", &TTestEdit::Text, &TTestEdit::SetText)
        .build();
    return info;
}
const TClassInfo& TTestButton::ClassInfo() {
    static const auto info = describe<TTestButton, TWinControl>("TTestButton")
        .prop("Caption", &TTestButton::Caption, &TTestButton::SetCaption)
        .build();
    return info;
}

// A small dialog: an edit and OK/Cancel buttons.
struct Dialog {
    // The form owns the three controls, so the destructor deletes the form alone. The names given
    // below are the ones the scripted user looks for.
    TForm* form;
    TTestEdit* edit;
    TTestButton* ok;
    TTestButton* cancel;
    explicit Dialog(TComponent* owner = nullptr) {
        form = new TForm(owner);
        form->SetName("TestDialog");
        // Several tests count on this size, for example when they work out the centred position
        // from 300 and 120.
        form->SetBounds(100, 100, 300, 120);
        edit = new TTestEdit(form);
        edit->SetName("Edit1");
        // Passing the form to the constructor sets the owner. The parent, which decides where the
        // control appears, is set separately.
        edit->SetParent(form);
        edit->SetBounds(10, 10, 150, 22);
        ok = new TTestButton(form);
        ok->SetName("OkButton");
        ok->SetCaption("OK");
        ok->SetParent(form);
        ok->SetBounds(200, 10, 75, 25);
        cancel = new TTestButton(form);
        cancel->SetName("CancelButton");
        cancel->SetCaption("Cancel");
        cancel->SetParent(form);
        cancel->SetBounds(200, 45, 75, 25);
        // Puts the focus on the edit when the form is shown, so that scripted keys without a named
        // target go there.
        form->SetActiveControl(edit);
    }
    ~Dialog() { delete form; }
};

class Forms : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The reader creates controls from class names in the description, so the classes must be
        // registered before a form is read.
        RegisterClass(TTestEdit::ClassInfo());
        RegisterClass(TTestButton::ClassInfo());
    }
    // Notes what happened in order, so one comparison checks the events, their sequence and that
    // nothing else occurred.
    std::vector<String> log;
};

}  // namespace

TEST_F(Forms, CloseInAHandlerEndsTheLoopWhenTheHandlerReturns) {
    Dialog d;
    d.ok->OnClick = [&](TObject*) {
        d.form->Close();
        // Close inside a handler merely asks for the end: the form is still visible at this point,
        // and OnClose runs after the handler has returned.
        log.push_back(d.form->Widget()->isVisible() ? "still shown" : "hidden");
    };
    d.form->OnClose = [&](TObject*, TCloseAction&) { log.push_back("closed"); };
    // Queued before ShowModal, which does not return until the form has closed.
    user.When("TestDialog").Click("OkButton");
    EXPECT_EQ(d.form->ShowModal(), mrCancel);
    EXPECT_EQ(log, (std::vector<String>{"still shown", "closed"}));
}

TEST_F(Forms, HideKeepsTheLoopRunning) {
    Dialog d;
    d.ok->OnClick = [&](TObject*) {
        d.form->Hide();
        log.push_back(d.form->Modal() ? "modal while hidden" : "loop ended");
        // Hiding does not end the modal loop, so without this Close the call to ShowModal would
        // not return.
        d.form->Close();
    };
    user.When("TestDialog").Click("OkButton");
    d.form->ShowModal();
    EXPECT_EQ(log, (std::vector<String>{"modal while hidden"}));
}

TEST_F(Forms, EnterClicksTheDefaultButtonOnceBeforeTheEditSeesIt) {
    Dialog d;
    d.ok->Default = true;
    int clicks = 0;
    d.ok->OnClick = [&](TObject*) { ++clicks; d.form->SetModalResult(mrOk); };
    d.edit->OnKeyPress = [&](TObject*, char& k) { log.push_back(std::to_string(int(k))); };
    user.When("TestDialog").Type("Edit1", "a").PressKey(VK_RETURN);
    EXPECT_EQ(d.form->ShowModal(), mrOk);
    EXPECT_EQ(clicks, 1);
    // 97 is the letter a. No 13 follows, because the default button used up Enter before the edit
    // received a key press.
    EXPECT_EQ(log, (std::vector<String>{"97"}));
}

TEST_F(Forms, EnterReachesTheEditWhileTheDefaultButtonIsDisabled) {
    Dialog d;
    d.ok->Default = true;
    // A disabled button declines the key in DialogKey, so the edit gets it as character 13.
    d.ok->SetEnabled(false);
    d.ok->OnClick = [&](TObject*) { log.push_back("click"); };
    d.edit->OnKeyPress = [&](TObject*, char& k) {
        log.push_back(std::to_string(int(k)));
        // With the default button out of play, this is what closes the form and lets ShowModal
        // return.
        if (k == 13) d.form->Close();
    };
    user.When("TestDialog").PressKey(VK_RETURN);
    d.form->ShowModal();
    EXPECT_EQ(log, (std::vector<String>{"13"}));
}

TEST_F(Forms, EscapeClicksTheCancelButtonOrDoesNothing) {
    {
        Dialog d;
        d.cancel->OnClick = [&](TObject*) { log.push_back("cancel"); d.form->Close(); };
        bool stillOpen = false;
        // Visibility is sampled while the loop is still running, because the form is closed by the
        // time ShowModal returns. The wait gives Escape time to have an effect, and the close box
        // then ends the test.
        user.When("TestDialog").PressKey(VK_ESCAPE).Wait(30).Do([&] { stillOpen = d.form->Widget()->isVisible(); }).CloseBox();
        EXPECT_EQ(d.form->ShowModal(), mrCancel);
        EXPECT_TRUE(stillOpen) << "Escape without a cancel button closed the form";
        EXPECT_TRUE(log.empty());
    }
    {
        Dialog d;
        // This flag is the difference from the first half; there the same button existed but
        // ignored Escape.
        d.cancel->Cancel = true;
        d.cancel->OnClick = [&](TObject*) { log.push_back("cancel"); d.form->SetModalResult(mrCancel); };
        user.When("TestDialog").PressKey(VK_ESCAPE);
        EXPECT_EQ(d.form->ShowModal(), mrCancel);
        EXPECT_EQ(log, (std::vector<String>{"cancel"}));
    }
}

TEST_F(Forms, TheCloseBoxClosesEvenWithoutBorderIcons) {
    Dialog d;
    d.form->SetBorderIcons({});
    // Removing the border icons drops the hint for the title bar's button, but a close request
    // must still end the loop.
    EXPECT_FALSE(d.form->Widget()->windowFlags() & Qt::WindowCloseButtonHint);
    user.When("TestDialog").CloseBox();
    EXPECT_EQ(d.form->ShowModal(), mrCancel);
}

TEST_F(Forms, AnExceptionInAHandlerGoesToTheApplicationAndTheLoopGoesOn) {
    Dialog d;
    d.ok->OnClick = [&](TObject*) { throw EConvertError("bad value"); };
    bool open = false;
    // Looks at the form after the exception and before the close box, which shows that the loop
    // survived the failing handler.
    user.When("TestDialog").Click("OkButton").Wait(20).Do([&] { open = d.form->Widget()->isVisible(); }).CloseBox();
    d.form->ShowModal();
    EXPECT_TRUE(open);
    EXPECT_EQ(exceptions, (std::vector<String>{"bad value"}));
}

TEST_F(Forms, ModalAndFocusErrors) {
    Dialog d;
    try {
        // The form has not been shown yet, so the edit cannot take the focus although it is
        // enabled itself.
        d.edit->SetFocus();
        FAIL() << "focusing a control of a hidden form";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot focus a disabled or invisible window");
    }
    d.form->Show();
    try {
        d.form->ShowModal();
        FAIL() << "ShowModal on a visible form";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot make a visible window modal");
    }
    // Now the form is visible, so the disabled state is the one remaining reason for the refusal.
    d.edit->SetEnabled(false);
    EXPECT_THROW(d.edit->SetFocus(), EInvalidOperation);
    d.form->Hide();
}

TEST_F(Forms, WindowHandlesWorkOnOurWindows) {
    // Kept on the heap so that the form can be deleted midway and its old handle tried afterwards.
    auto* d = new Dialog;
    win::HWND h = d->form->Handle();
    EXPECT_TRUE(win::IsWindow(h));
    d->form->Show();
    win::RECT r;
    ASSERT_TRUE(win::GetWindowRect(h, &r));
    EXPECT_EQ(r.right - r.left, d->form->Width());
    EXPECT_EQ(r.bottom - r.top, d->form->Height());
    // The zero size and the null window are ignored because of the NOSIZE and NOZORDER flags. The
    // width checked below therefore stays 300.
    win::SetWindowPos(h, nullptr, 40, 50, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    // Lets the event loop deliver the move before the form's position is read.
    vcl::testing::Pump(20);
    EXPECT_EQ(d->form->Left(), 40);
    EXPECT_EQ(d->form->Top(), 50);
    EXPECT_EQ(d->form->Width(), 300);
    win::SendMessageA(h, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("New title"));
    EXPECT_EQ(d->form->Caption(), "New title");
    char buf[4];
    // The buffer of four holds three characters and the terminator, so "New title" is cut to
    // "New". The result counts the characters without the terminator.
    EXPECT_EQ(win::SendMessageA(h, win::WM_GETTEXT, sizeof buf, reinterpret_cast<win::LPARAM>(buf)), 3);
    EXPECT_STREQ(buf, "New");
    // User data holds a whole pointer.
    auto p = reinterpret_cast<win::LONG_PTR>(d);
    win::SetWindowLongA(h, win::GWL_USERDATA, p);
    EXPECT_EQ(win::GetWindowLongA(h, win::GWL_USERDATA), p);
    EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), Screen->Width());
    EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), Screen->Height());
    d->form->Hide();
    delete d;
    // The handle must become invalid with its window, and a message sent to it then gives 0
    // instead of reaching a deleted form.
    EXPECT_FALSE(win::IsWindow(h));
    EXPECT_EQ(win::SendMessageA(h, win::WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(Forms, PlacementBorderAndState) {
    Dialog d;
    d.form->SetPosition(poScreenCenter);
    d.form->SetBorderStyle(bsDialog);
    EXPECT_EQ(d.form->Width(), 300) << "the border style keeps the outer size";
    d.form->Show();
    // Centring uses the outer size: on a screen 800 wide, Left would be (800 - 300) / 2 = 250.
    EXPECT_EQ(d.form->Left(), (Screen->Width() - 300) / 2);
    EXPECT_EQ(d.form->Top(), (Screen->Height() - 120) / 2);
    QWidget* w = d.form->Widget();
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a dialog border is not resizable";
    d.form->Hide();
    d.form->SetBorderStyle(bsToolWindow);
    // Window types in Qt share bits, so the type is masked out and compared whole. Testing with &
    // Qt::Tool alone would also be true for a dialog.
    EXPECT_TRUE((w->windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
    d.form->SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    d.form->SetBorderStyle(bsSizeable);
    d.form->SetWindowState(wsMaximized);
    d.form->Show();
    vcl::testing::Pump(20);
    EXPECT_EQ(d.form->Width(), 300) << "Width keeps the normal size while maximised";
    d.form->Hide();
}

TEST_F(Forms, AlignLaysOutTopBottomLeftRightThenClient) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    // The size is set before the alignment because an aligned control keeps one dimension of its
    // own: the height at the top or bottom, the width at the left.
    auto make = [&](TAlign a, int w, int h) {
        auto* c = new TTestEdit(&form);
        c->SetParent(&form);
        c->SetBounds(0, 0, w, h);
        c->SetAlign(a);
        return c;
    };
    // Created first on purpose: the client must still get what the others leave over, so the kind
    // of alignment decides and not the order of creation.
    TControl* client = make(alClient, 10, 10);
    TControl* top = make(alTop, 10, 30);
    TControl* bottom = make(alBottom, 10, 20);
    TControl* left = make(alLeft, 50, 10);
    // Rect takes left, top, right, bottom. The top takes 30 of the 300 in height and the bottom
    // 20, which leaves 30 to 280 for the left control. That one takes 50 in width, so the client
    // gets 50 to 400.
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 30));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 280, 400, 300));
    EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 50, 280));
    EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 400, 280));
    form.SetBounds(0, 0, 500, 300);
    EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 500, 280));
}

TEST_F(Forms, AFormFillsItselfFromItsDescription) {
    TForm form(nullptr);
    // Registered before reading, because the description refers to the handler by name in OnClick
    // = OkClick.
    form.RegisterHandler<void(TObject*)>("OkClick", [&](TObject* s) { log.push_back(dynamic_cast<TComponent*>(s)->Name()); });
    // ActiveControl names Name1 before that object appears in the text, so the reference has to be
    // resolved after the children exist. The tab orders run against the order of creation, which
    // shows that they are taken from the description.
    ReadComponentFromText(&form, R"(object Described: TForm
  Left = 10
  Top = 20
  BorderStyle = bsDialog
  Caption = 'Described form'
  ClientHeight = 100
  ClientWidth = 250
  ActiveControl = Name1
  object Name1: TTestEdit
    Left = 8
    Top = 8
    Width = 100
    Height = 22
    TabOrder = 1
    Text = 'abc'
  end
  object Ok1: TTestButton
    Left = 120
    Top = 8
    Width = 75
    Height = 25
    Caption = 'OK'
    TabOrder = 0
    OnClick = OkClick
  end
end
)");
    auto* edit = BindField<TTestEdit>(&form, "Name1");
    auto* ok = BindField<TTestButton>(&form, "Ok1");
    // A name that is not on the form raises an error instead of giving a null pointer.
    EXPECT_THROW(BindField<TTestEdit>(&form, "Missing"), EComponentError);
    EXPECT_EQ(edit->Parent(), &form);
    EXPECT_EQ(edit->Widget()->objectName(), "Name1");
    // Controls sit in the form's client widget, so their coordinates start at the client area.
    EXPECT_EQ(edit->Widget()->parentWidget(), form.ClientWidget());
    EXPECT_EQ(edit->Widget()->geometry(), QRect(8, 8, 100, 22));
    EXPECT_EQ(edit->Text(), "abc");
    EXPECT_EQ(ok->TabOrder(), 0);
    EXPECT_EQ(edit->TabOrder(), 1);
    EXPECT_EQ(ok->Widget()->accessibleName(), "OK");
    EXPECT_EQ(form.ClientWidth(), 250);
    EXPECT_EQ(form.Caption(), "Described form");
    EXPECT_EQ(form.ActiveControl(), edit);
    ok->Click();
    EXPECT_EQ(log, (std::vector<String>{"Ok1"}));
    // The active control goes when its control goes.
    delete edit;
    EXPECT_EQ(form.ActiveControl(), nullptr);
}

TEST_F(Forms, F1OpensTheHelpFileWithTheDesktopsHandler) {
    std::vector<String> opened;
    // The hook stands in for launching a program and notes the request. ShellExecute reports
    // success with a value above 32, so 42 counts as success.
    win::SetShellExecuteHook([&](win::HWND, win::LPCSTR op, win::LPCSTR file, win::LPCSTR, win::LPCSTR, win::INT) {
        opened.push_back(String(op) + " " + file);
        return reinterpret_cast<win::HINSTANCE>(static_cast<std::intptr_t>(42));
    });
    Dialog d;
    // The first F1 comes before a help file is set and must open nothing; the second must open the
    // file. That is why one entry is expected after two key presses.
    user.When("TestDialog").PressKey(VK_F1).Wait(20).Do([&] {
        d.form->SetHelpFile("/usr/share/doc/zeldlgs/help.html");
    }).PressKey(VK_F1).CloseBox();
    d.form->ShowModal();
    // The hook refers to a local variable of this test, so it has to be removed before the test
    // ends.
    win::SetShellExecuteHook(nullptr);
    EXPECT_EQ(opened, (std::vector<String>{"open /usr/share/doc/zeldlgs/help.html"}));
}

TEST_F(Forms, WithoutAHandlerTheExceptionIsShownInTheErrorBox) {
    // Removes the handler that would otherwise receive the exception, so the application falls
    // back to its own error box.
    Application->OnException = nullptr;
    Dialog d;
    d.ok->OnClick = [&](TObject*) { throw EInvalidOperation("Nothing to do"); };
    String shown;
    user.When("TestDialog").Click("OkButton");
    // The box opens on top of the form while the click is still being handled. Its text is read
    // before Enter dismisses it, and the form's own loop then goes on until the close box.
    user.When("ErrorBox").Do([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ErrorBox" && w->isVisible())
                for (auto* l : w->findChildren<QLabel*>())
                    if (!l->text().isEmpty()) shown = l->text().toStdString();
    }).PressKey(VK_RETURN);
    user.When("TestDialog").CloseBox();
    d.form->ShowModal();
    // The message was thrown without a full stop; the error box adds one.
    EXPECT_EQ(shown, "Nothing to do.");
}
