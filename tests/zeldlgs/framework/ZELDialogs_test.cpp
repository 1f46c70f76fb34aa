// The dialog component bases, the about action and the button description.
#include <QApplication>
#include <QLabel>

#include "WindowTest.h"
#include "ZELDialogs.h"
#include "vcl/Buttons.h"
#include "win/ShellAPI.h"
#include "win/WinUser.h"

using namespace vcl;

namespace {

// A component that publishes one button description, as the tip dialog does.
class TDetailsHost : public TComponent {
    VCL_CLASS(TDetailsHost)
public:
    // The description is bound to its host, which is neither a bit button nor a speed button, so
    // its setters only store values. The host owns it through the unique_ptr, and the pointer
    // Details() hands out is good only while the host lives.
    explicit TDetailsHost(TComponent* AOwner) : TComponent(AOwner), FDetails(std::make_unique<TZELButtonDetails>(this)) {}
    TZELButtonDetails* Details() const { return FDetails.get(); }

private:
    std::unique_ptr<TZELButtonDetails> FDetails;
};

// Details is described with a getter and no setter. Loading therefore fills the description the
// host made in its constructor and cannot put another object in its place.
const TClassInfo& TDetailsHost::ClassInfo() {
    static const auto info = describe<TDetailsHost, TComponent>("TDetailsHost")
        .prop("Details", &TDetailsHost::Details)
        .build();
    return info;
}

// Records the beeps asked for while it is alive. The hook holds this, so a recorder must stay
// where it was built. The destructor clears the hook instead of restoring an earlier one, so two
// recorders must not overlap.
struct BeepRecorder {
    std::vector<win::UINT> calls;
    BeepRecorder() {
        win::SetMessageBeepHook([this](win::UINT t) {
            calls.push_back(t);
            return win::TRUE;
        });
    }
    ~BeepRecorder() { win::SetMessageBeepHook(nullptr); }
};

// The classes are registered so that ReadComponentFromText can create components from the class
// names in the text. The root needs no entry, because the tests that load build it themselves.
class Framework : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterClass(TZELDialogComponent::ClassInfo());
        RegisterClass(TZELAdvDialogComponent::ClassInfo());
        RegisterClass(TDetailsHost::ClassInfo());
    }
};

// The red fill gives SameImage real pixels to compare. With a zero width or height the bitmap is
// only sized and not painted; the speed button test uses this for its 16x0 case.
std::unique_ptr<TBitmap> MakeBitmap(int w, int h) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    if (w > 0 && h > 0) {
        b->Canvas()->Brush()->SetColor(clRed);
        b->Canvas()->FillRect(Rect(0, 0, w, h));
    }
    return b;
}

}  // namespace

TEST_F(Framework, BaseExecutePlaysTheSoundOnceAndReturnsFalse) {
    struct Case {
        int sound;
        std::vector<win::UINT> beeps;
    };
    const Case cases[] = {
        {bNone, {}},
        {bDefault, {0}},  // MB_OK, not the simple beep (-1)
        {bAsterix, {0x40}},
        {bExclamation, {0x30}},
        {bQuestion, {0x20}},
        {bCriticalStop, {0x10}},
        {6, {}},
        {255, {}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps the beeps of one Execute apart from the next.
        // Comparing whole vectors catches a second beep as well as a wrong one.
        BeepRecorder rec;
        TZELDialogComponent d(nullptr);
        d.SetSound(static_cast<TZELBeeptype>(c.sound));
        EXPECT_FALSE(d.Execute()) << c.sound;
        EXPECT_EQ(rec.calls, c.beeps) << "sound " << c.sound;
    }
}

TEST_F(Framework, FormSettingsApplyInOrderWithTheBorderLast) {
    TZELAdvDialogComponent d(nullptr);
    {
        // This form gets the component's untouched defaults. They replace what was designed: the
        // caption and help file become empty and the help context goes from 7 back to 0.
        TForm form(nullptr);
        form.SetCaption("designed");
        form.SetHelpFile("x.hlp");
        form.SetHelpContext(7);
        d.SetFormProperties(&form);
        EXPECT_EQ(form.Caption(), "");
        EXPECT_EQ(form.Position(), poDesigned);
        EXPECT_EQ(form.HelpContext(), 0);
        EXPECT_EQ(form.HelpFile(), "");
        EXPECT_EQ(form.BorderStyle(), bsDialog);
        form.Show();
        win::RECT r;
        ASSERT_TRUE(win::GetWindowRect(form.Handle(), &r));
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        // 500 by 350 is the default outer size, frame included, since GetWindowRect measures the
        // whole window.
        EXPECT_EQ(r.right - r.left, 500);
        EXPECT_EQ(r.bottom - r.top, 350);
        form.Hide();
    }
    d.SetFormCaption("Title");
    d.SetFormWidth(420);
    d.SetFormHeight(200);
    d.SetPosition(poScreenCenter);
    d.SetFormTop(11);
    d.SetFormLeft(22);
    d.SetHelpContext(5);
    d.SetHelpfile("help.txt");
    d.SetBorderStyle(bsToolWindow);
    TForm form(nullptr);
    d.SetFormProperties(&form);
    EXPECT_EQ(form.Caption(), "Title");
    EXPECT_EQ(form.HelpContext(), 5);
    EXPECT_EQ(form.HelpFile(), "help.txt");
    EXPECT_EQ(form.BorderStyle(), bsToolWindow);
    // Before Show the rectangle is still the plain one from the settings: left 22, top 11, right
    // 442, bottom 211. Centring only takes effect when the form is shown.
    EXPECT_EQ(form.BoundsRect(), Rect(22, 11, 22 + 420, 11 + 200)) << "the border style keeps size and place";
    form.Show();
    EXPECT_EQ(form.Left(), (Screen->Width() - 420) / 2) << "centred whatever FormLeft holds";
    form.Hide();
}

TEST_F(Framework, PseudoPropertiesAreNeverWritten) {
    // The null pointers only carry a type to pick the TypeInfoOf overload; no object is needed.
    EXPECT_EQ(TypeInfoOf(static_cast<TZELAboutDlgsStr*>(nullptr)).Name, "TZELAboutDlgsStr");
    EXPECT_EQ(TypeInfoOf(static_cast<TZELExecDlgStr*>(nullptr)).Name, "TZELExecDlgStr");
    // MaxValue is the longest text the type holds, which is why the 40 characters set below come
    // back as 30.
    EXPECT_EQ(TypeInfoOf(static_cast<TZELExecDlgStr*>(nullptr)).MaxValue, 30);

    TDataModule root(nullptr);
    root.SetName("Module1");
    // The root owns the component, so the raw pointer is never deleted here, and
    // WriteComponentToText finds it as a child of the root.
    auto* d = new TZELAdvDialogComponent(&root);
    d->SetName("Dlg");
    EXPECT_EQ(d->About().str(), "");
    EXPECT_EQ(d->DesignExecute().str(), "");
    // The two strings are written even when empty, while the other properties are left out as long
    // as they hold their defaults.
    EXPECT_EQ(WriteComponentToText(&root),
              "object Module1: TDataModule\n"
              "  object Dlg: TZELAdvDialogComponent\n"
              "    FormCaption = ''\n"
              "    Helpfile = ''\n"
              "  end\n"
              "end\n");

    d->SetAbout(String(40, 'a'));
    d->SetDesignExecute("run");
    EXPECT_EQ(d->About().str(), String(30, 'a'));
    d->SetSound(bQuestion);
    d->SetFormWidth(640);
    d->SetPosition(poScreenCenter);
    d->SetBorderStyle(bsSingle);
    String text = WriteComponentToText(&root);
    EXPECT_EQ(text.find("About"), String::npos);
    EXPECT_EQ(text.find("DesignExecute"), String::npos);
    EXPECT_NE(text.find("Sound = bQuestion"), String::npos);

    TDataModule copy(nullptr);
    ReadComponentFromText(&copy, text);
    auto* e = dynamic_cast<TZELAdvDialogComponent*>(copy.FindComponent("Dlg"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Sound(), bQuestion);
    EXPECT_EQ(e->FormWidth(), 640);
    // The height was never changed, so the text does not carry it. The 350 comes from the
    // constructor of the loaded component.
    EXPECT_EQ(e->FormHeight(), 350);
    EXPECT_EQ(e->Position(), poScreenCenter);
    EXPECT_EQ(e->BorderStyle(), bsSingle);
    EXPECT_EQ(e->About().str(), "");
}

TEST_F(Framework, AboutShowsTheBoxFirstAndOpensTheAddressAfterItCloses) {
    // Both texts are shared by the whole program, so they are kept here and put back at the end
    // for the tests that follow.
    const String oldText = ZELDialogs::AboutText(), oldAddress = ZELDialogs::HomePageAddress();
    EXPECT_EQ(oldAddress, "https://zeldlgs.dev/docs/");
    EXPECT_NE(oldText.find("zeldlgs"), String::npos);
    ZELDialogs::SetAboutText("About this package");
    ZELDialogs::SetHomePageAddress("https://example.org/zel");

    std::vector<String> log;
    win::SetShellExecuteHook([&](win::HWND h, win::LPCSTR op, win::LPCSTR file, win::LPCSTR params,
                                 win::LPCSTR dir, win::INT show) {
        // The word "extra" appears if a window handle, parameters or a directory is passed, so the
        // expected line also proves that all three are null. The window count is taken inside the
        // hook: 0 means the box had already closed when the address was opened.
        log.push_back("shell " + String(op) + " " + file + (h || params || dir ? " extra" : "") + " " +
                      std::to_string(show) + " windows " + std::to_string(vcl::testing::OpenTopLevelWindows()));
        // ShellExecute reports success with a value above 32, so 42 stands for an address that
        // opened.
        return reinterpret_cast<win::HINSTANCE>(std::intptr_t(42));
    });
    // This only queues the steps. They run once BuildDialogDetails has opened its modal box, and
    // the click on OK lets that call return.
    user.When("MessageBox")
        .Do([&] {
            auto* label = QApplication::activeModalWidget()->findChild<QLabel*>("Message");
            log.push_back("box " + (label ? label->text().toStdString() : String("?")));
        })
        .Click("OK");
    ZELDialogs::BuildDialogDetails();
    // The hook refers to the local log, so it has to be gone before this test ends.
    win::SetShellExecuteHook(nullptr);
    ZELDialogs::SetAboutText(oldText);
    ZELDialogs::SetHomePageAddress(oldAddress);
    EXPECT_EQ(log, (std::vector<String>{"box About this package", "shell open https://example.org/zel 1 windows 0"}));
}

TEST_F(Framework, ButtonDetailsStartAsDocumented) {
    TZELButtonDetails d(nullptr);
    EXPECT_TRUE(d.Visible());
    EXPECT_TRUE(d.Enabled());
    EXPECT_FALSE(d.ConfirmOnPress());
    EXPECT_FALSE(d.ShowHint());
    EXPECT_EQ(d.Caption(), "");
    EXPECT_EQ(d.Hint(), "");
    EXPECT_EQ(d.ConfirmMessage(), "");
    // A description without a picture has an empty bitmap, not a null pointer.
    ASSERT_TRUE(d.Glyph());
    EXPECT_TRUE(d.Glyph()->Empty());
    // Descriptions cannot be copied from one another.
    TZELButtonDetails other(nullptr);
    EXPECT_THROW(d.Assign(&other), EConvertError);
}

TEST_F(Framework, ButtonDetailsBoundToNeitherKindOnlyStore) {
    TForm form(nullptr);
    auto* plain = new TButton(&form);
    plain->SetParent(&form);
    plain->SetCaption("Plain");
    // The cast hides the button's type, so the description must find out at run time what it was
    // given. A plain TButton is neither kind it forwards to, and the values stay in the
    // description.
    TZELButtonDetails d(static_cast<TObject*>(plain));
    auto glyph = MakeBitmap(32, 16);
    d.SetCaption("New");
    d.SetVisible(false);
    d.SetEnabled(false);
    d.SetHint("hint");
    d.SetSHint(true);
    d.Setglyph(glyph.get());
    EXPECT_EQ(d.Caption(), "New");
    EXPECT_FALSE(d.Visible());
    EXPECT_FALSE(d.Enabled());
    EXPECT_EQ(d.Hint(), "hint");
    EXPECT_TRUE(d.ShowHint());
    EXPECT_EQ(d.Glyph()->Width(), 32);
    EXPECT_EQ(plain->Caption(), "Plain");
    EXPECT_TRUE(plain->Visible());
    EXPECT_TRUE(plain->Enabled());
    EXPECT_EQ(plain->Hint(), "");
    EXPECT_FALSE(plain->ShowHint());
    // Not even a repaint may reach the button, although six setters were called.
    EXPECT_EQ(plain->InvalidateCount(), 0);
}

TEST_F(Framework, ButtonDetailsBoundToABitBtnApplyAtOnce) {
    TForm form(nullptr);
    auto* btn = new TBitBtn(&form);
    btn->SetParent(&form);
    TZELButtonDetails d(btn);
    int repaints = btn->InvalidateCount();
    // Tells whether the button was invalidated since the last call and then moves the baseline. It
    // has to follow each setter that is checked, or a later check would pass on an earlier
    // setter's repaint.
    auto repainted = [&] {
        bool r = btn->InvalidateCount() > repaints;
        repaints = btn->InvalidateCount();
        return r;
    };
    d.SetCaption("Go");
    EXPECT_EQ(btn->Caption(), "Go");
    EXPECT_TRUE(repainted());
    d.SetVisible(false);
    EXPECT_FALSE(btn->Visible());
    EXPECT_TRUE(repainted());
    d.SetEnabled(false);
    EXPECT_FALSE(btn->Enabled());
    EXPECT_TRUE(repainted());
    d.SetHint("tip");
    EXPECT_EQ(btn->Hint(), "tip");
    EXPECT_TRUE(repainted());
    d.SetSHint(true);
    EXPECT_TRUE(btn->ShowHint());
    EXPECT_TRUE(repainted());

    auto glyph = MakeBitmap(16, 16);
    glyph->Canvas();  // the source holds a drawing surface
    d.Setglyph(glyph.get());
    EXPECT_TRUE(btn->Glyph()->SameImage(*glyph));
    EXPECT_TRUE(d.Glyph()->SameImage(*glyph));
    EXPECT_FALSE(d.Glyph()->HandleAllocated()) << "the stored copy is dormant";
    EXPECT_TRUE(repainted());
    // Shrinking the source to 8x8 after the call shows whether the description still depends on
    // it; its own bitmap must stay 16 wide.
    glyph->SetSize(8, 8);
    EXPECT_EQ(d.Glyph()->Width(), 16) << "a copy, not the source";
    d.Setglyph(nullptr);
    EXPECT_TRUE(d.Glyph()->Empty());
    EXPECT_TRUE(btn->Glyph()->Empty());
}

// A button found by name is a TComponent*: the description takes it as it
// is and forwards to it.
TEST_F(Framework, ButtonDetailsTakeAButtonFoundByName) {
    TForm form(nullptr);
    auto* btn = new TBitBtn(&form);
    btn->SetName("BitBtn1");
    btn->SetParent(&form);
    TComponent* found = form.FindComponent("BitBtn1");
    TZELButtonDetails d(found);
    d.SetCaption("Found");
    EXPECT_EQ(btn->Caption(), "Found");
    // FindComponent gives null for an unknown name. A description bound to null still works and
    // just stores.
    TZELButtonDetails none(form.FindComponent("Missing"));
    none.SetCaption("Stored");
    EXPECT_EQ(none.Caption(), "Stored");
}

TEST_F(Framework, ButtonDetailsBoundToASpeedButton) {
    TForm form(nullptr);
    auto* btn = new TSpeedButton(&form);
    btn->SetParent(&form);
    TZELButtonDetails d(btn);
    d.SetCaption("Fast");
    d.SetHint("tip");
    d.SetEnabled(false);
    EXPECT_EQ(btn->Caption(), "Fast");
    EXPECT_EQ(btn->Hint(), "tip");
    EXPECT_FALSE(btn->Enabled());
    // Taken after the setters above, so that only SetSHint can raise the count. The button is
    // repainted even though its own ShowHint stays false.
    int repaints = btn->InvalidateCount();
    d.SetSHint(true);
    EXPECT_TRUE(d.ShowHint());
    EXPECT_FALSE(btn->ShowHint()) << "ShowHint reaches bit buttons only";
    EXPECT_GT(btn->InvalidateCount(), repaints);

    struct Case {
        int w, h, numGlyphs;
    };
    // A strip of square images sets the count; a bitmap without height keeps it.
    for (Case c : {Case{64, 16, 4}, Case{16, 16, 1}, Case{32, 16, 2}, Case{16, 0, 2}}) {
        // The count is width over height: 64 / 16 = 4, 16 / 16 = 1, 32 / 16 = 2. A height of 0
        // cannot be divided by, so the 16x0 bitmap leaves the 2 of the case before it; those two
        // cases must keep their order.
        auto glyph = MakeBitmap(c.w, c.h);
        d.Setglyph(glyph.get());
        EXPECT_EQ(btn->NumGlyphs(), c.numGlyphs) << c.w << "x" << c.h;
    }
    // 48 / 16 gives 3, a count that no case above left behind, so the check after the null glyph
    // cannot pass on an old value.
    auto strip = MakeBitmap(48, 16);
    d.Setglyph(strip.get());
    ASSERT_EQ(btn->NumGlyphs(), 3);
    d.Setglyph(nullptr);
    EXPECT_TRUE(d.Glyph()->Empty());
    EXPECT_TRUE(btn->Glyph()->Empty());
    EXPECT_EQ(btn->NumGlyphs(), 3) << "nil leaves NumGlyphs";
}

TEST_F(Framework, ButtonDetailsSurviveASaveAndLoad) {
    TDataModule root(nullptr);
    root.SetName("Module1");
    auto* host = new TDetailsHost(&root);
    host->SetName("Host");
    // As with the dialog component, the strings are written even when empty, and the flags and the
    // empty glyph are left out at their defaults.
    EXPECT_EQ(WriteComponentToText(&root),
              "object Module1: TDataModule\n"
              "  object Host: TDetailsHost\n"
              "    Details.ConfirmMessage = ''\n"
              "    Details.Caption = ''\n"
              "    Details.Hint = ''\n"
              "  end\n"
              "end\n");
    TZELButtonDetails* d = host->Details();
    auto glyph = MakeBitmap(16, 16);
    d->Setglyph(glyph.get());
    d->SetVisible(false);
    d->SetConfirmOnPress(true);
    d->SetConfirmMessage("Sure?");
    d->SetCaption("Next");
    d->SetSHint(true);

    TDataModule copy(nullptr);
    ReadComponentFromText(&copy, WriteComponentToText(&root));
    auto* h = dynamic_cast<TDetailsHost*>(copy.FindComponent("Host"));
    ASSERT_TRUE(h);
    TZELButtonDetails* e = h->Details();
    EXPECT_FALSE(e->Visible());
    // Enabled was not touched before saving, so this checks that loading leaves the default in
    // place.
    EXPECT_TRUE(e->Enabled());
    EXPECT_TRUE(e->ConfirmOnPress());
    EXPECT_EQ(e->ConfirmMessage(), "Sure?");
    EXPECT_EQ(e->Caption(), "Next");
    EXPECT_TRUE(e->ShowHint());
    // The picture goes through the text form too and must come back with the same pixels.
    EXPECT_TRUE(e->Glyph()->SameImage(*glyph));
}
