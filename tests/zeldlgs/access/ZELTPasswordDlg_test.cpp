// The password dialog: its properties and form file, the scrambled form,
// and the real window driven by the scripted user.
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "WindowTest.h"
#include "ZELTPasswordDlg.h"

using namespace vcl;
using ZELTPasswordDlg::PassForm;

namespace {

// Fixture that lets a test compare the events of a dialog with an expected list. Record fills the
// log during Execute, and ClickOk and FormOpen are called from script steps, while PassForm points
// to the form on the screen. The log belongs to the fixture, so a test that loops over cases has
// to clear it for each one.
class PasswordDlg : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A form file names the class of each object, and reading one back creates the object from
        // that name. The classes therefore have to be registered before a test calls
        // ReadComponentFromText.
        RegisterVclClasses();
        RegisterClass(TZELPasswordDlg::ClassInfo());
    }

    // Every event of dlg goes to the log, with whether the form was visible.
    void Record(TZELPasswordDlg& dlg) {
        // A factory: each call returns a handler that remembers its event's name. The handlers
        // hold dlg by reference and the name as a bare pointer, so dlg must outlive its events and
        // names must be literals.
        auto rec = [this, &dlg](const char* name) {
            return [this, &dlg, name](TObject* sender) {
                EXPECT_EQ(sender, &dlg) << name;
                String s = name;
                // The suffixes tell how far the form had got when the event came. "OnRightPassword
                // (hidden)" means that the form still exists and is off the screen, with its modal
                // result still mrNone; "AfterRetries (closing)" means that the result is set while
                // the form is still visible.
                if (PassForm && !PassForm->Widget()->isVisible()) s += " (hidden)";
                if (PassForm && PassForm->ModalResult() != mrNone) s += " (closing)";
                log.push_back(s);
            };
        };
        dlg.SetOnOk(rec("OnOk"));
        dlg.SetOnRightPassword(rec("OnRightPassword"));
        dlg.SetOnWrongPassword(rec("OnWrongPassword"));
        dlg.SetAfterRetries(rec("AfterRetries"));
        dlg.SetOnCancel(rec("OnCancel"));
    }

    // Clicks OK n times at once, from inside the window's loop.
    static void ClickOk(int n) {
        // The clicks are delivered synchronously, so the handlers have run when this returns. With
        // n = 0 nothing is clicked. The form has to survive the first n - 1 clicks, since PassForm
        // is read again for each one.
        for (int i = 0; i < n; ++i) QTest::mouseClick(PassForm->BitBtn1->Widget(), Qt::LeftButton);
    }

    // Visibility alone is not enough: a form whose modal result is set can still be on the screen
    // until its loop ends, and that counts as closed here. PassForm is null outside Execute, so it
    // is tested first.
    static bool FormOpen() { return PassForm && PassForm->Widget()->isVisible() && PassForm->ModalResult() == mrNone; }

    std::vector<String> log;
};

using Log = std::vector<String>;

}  // namespace

// ---- properties, the scrambled form, form files ----

TEST_F(PasswordDlg, PublishesItsTableInOrder) {
    TZELPasswordDlg dlg(nullptr);
    std::vector<String> names;
    for (const TPropInfo& p : dlg.ClassType().Props) names.push_back(p.Name);
    // The order matters beyond this list: the form file text expected further down has its
    // properties in the same order, with Scramble ahead of NoOfRetries.
    EXPECT_EQ(names, (std::vector<String>{"Name", "Tag", "About", "DesignExecute", "Sound", "FormCaption", "FormWidth",
                                          "FormHeight", "Position", "FormTop", "FormLeft", "HelpContext", "Helpfile",
                                          "BorderStyle", "Fonts", "Passwordchar", "GlyphCancel", "GlyphOk",
                                          "OnRightPassword", "OnWrongPassword", "OnOk", "OnCancel", "AfterRetries",
                                          "EditCaption", "Scramble", "Password", "NoOfRetries"}));
    EXPECT_EQ(dlg.FormCaption(), "Please enter your Password");
    EXPECT_EQ(dlg.EditCaption(), "Please enter your Password");
    EXPECT_EQ(dlg.FormWidth(), 350);
    EXPECT_EQ(dlg.FormHeight(), 150);
    EXPECT_EQ(dlg.Position(), poScreenCenter);
    EXPECT_EQ(dlg.BorderStyle(), bsDialog);
    EXPECT_EQ(dlg.Sound(), bNone);
    EXPECT_EQ(dlg.NoOfRetries(), 3);
    EXPECT_EQ(dlg.Passwordchar(), ZELTPasswordDlg::DefaultPasswordChar);
    // A NUL here would mean no masking, so the default has to be a real character, whatever the
    // constant says.
    EXPECT_NE(dlg.Passwordchar(), '\0');
    EXPECT_TRUE(dlg.GlyphOk()->Empty());
    EXPECT_TRUE(dlg.GlyphCancel()->Empty());
    TFont plain;
    EXPECT_TRUE(*dlg.Fonts() == plain);
}

// Setpassw upper-cases its text, and scrambling adds ScrambleShift to each byte modulo 256. The
// '-' is byte 45 and has to become 0, which makes the shift 211: 'S' is 83, 83 + 211 = 294, stored
// as 38. The length stays at 9, so code that treats the scrambled text as a C string would lose
// the part from index 6 on.
TEST_F(PasswordDlg, PasswordIsUpperCasedAndScrambledByteForByte) {
    using ZELTPasswordDlg::ScrambleShift;
    TZELPasswordDlg dlg(nullptr);
    dlg.Setpassw("Secret-z9");
    EXPECT_EQ(dlg.Password(), "SECRET-Z9");
    ASSERT_EQ(dlg.Scramble().size(), dlg.Password().size());
    for (std::size_t i = 0; i < dlg.Password().size(); ++i)
        EXPECT_EQ(std::uint8_t(dlg.Scramble()[i]), std::uint8_t(std::uint8_t(dlg.Password()[i]) + ScrambleShift));
    // '-' + the shift wraps to 0: the NUL stays inside the counted string.
    EXPECT_EQ(dlg.Scramble()[6], '\0');
    // 'Z' is 90, and 90 + 211 = 301 wraps to 45: the text goes on after the NUL.
    EXPECT_NE(dlg.Scramble()[7], '\0');

    // Reading Scramble back and assigning it changes nothing.
    const String pw = dlg.Password(), sc = dlg.Scramble();
    dlg.Setscramble(dlg.Scramble());
    EXPECT_EQ(dlg.Password(), pw);
    EXPECT_EQ(dlg.Scramble(), sc);

    // Through Scramble the case stays, and every byte comes back.
    String all;
    // The counter is an int because a char could not reach 256 and the loop would not end. The
    // text covers NUL and the bytes from 128 up, where signed arithmetic or a terminator would
    // show.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    dlg.Setscramble(ZELTPasswordDlg::ScrambleText(all));
    EXPECT_EQ(dlg.Password(), all);
    EXPECT_EQ(ZELTPasswordDlg::DescrambleText(dlg.Scramble()), all);
    dlg.Setscramble(ZELTPasswordDlg::ScrambleText("MiXed"));
    EXPECT_EQ(dlg.Password(), "MiXed");
}

// Pins the exact text of a fresh dialog, then takes a changed one through a save and a load.
// Numbers and choices still at their defaults, such as FormWidth 350, are left out, while the
// captions and NoOfRetries are written even when unchanged.
TEST_F(PasswordDlg, FormFilesStoreScrambleButNeverThePassword) {
    TDataModule root(nullptr);
    root.SetName("Module1");
    // Owned by root, which frees it; a delete here would be wrong.
    auto* dlg = new TZELPasswordDlg(&root);
    dlg->SetName("Pwd");
    EXPECT_EQ(WriteComponentToText(&root),
              "object Module1: TDataModule\n"
              "  object Pwd: TZELPasswordDlg\n"
              "    FormCaption = 'Please enter your Password'\n"
              "    Helpfile = ''\n"
              "    Fonts.Height = -11\n"
              "    Fonts.Name = 'MS Sans Serif'\n"
              "    Passwordchar = '*'\n"
              "    EditCaption = 'Please enter your Password'\n"
              "    Scramble = ''\n"
              "    NoOfRetries = 3\n"
              "  end\n"
              "end\n");

    // The explicit length 5 keeps the bytes behind the embedded NUL. The value tests the file
    // format from two sides: '-' scrambles to a NUL, which the text must carry, and the lower case
    // letters survive because Setscramble does not upper-case.
    dlg->Setscramble(ZELTPasswordDlg::ScrambleText(String("Ab-\0z", 5)));
    dlg->SetFormWidth(500);
    dlg->SetPosition(poDesigned);
    // Zero has to be written out: if it were dropped as an empty value, the loaded dialog would
    // keep its initial 3.
    dlg->SetNoOfRetries(0);
    const String text = WriteComponentToText(&root);
    // The blank and the equals sign keep Passwordchar from matching.
    EXPECT_EQ(text.find("Password ="), String::npos) << text;
    EXPECT_NE(text.find("FormWidth = 500"), String::npos) << "a base default differs from this dialog's own";
    EXPECT_NE(text.find("Position = poDesigned"), String::npos);

    TDataModule copy(nullptr);
    ReadComponentFromText(&copy, text);
    auto* back = dynamic_cast<TZELPasswordDlg*>(copy.FindComponent("Pwd"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Password(), String("Ab-\0z", 5)) << "a save and load keeps the password";
    EXPECT_EQ(back->FormWidth(), 500);
    EXPECT_EQ(back->FormHeight(), 150);
    EXPECT_EQ(back->Position(), poDesigned);
    EXPECT_EQ(back->NoOfRetries(), 0);
}

// During a read, a Scramble already seen outranks Password, whichever comes first in the file.
// Mixed case makes this visible: were Password applied after Scramble, Setpassw's upper-casing
// would leave "MIXED" instead of "MiXed". Password alone is still taken, and upper-cased as usual.
TEST_F(PasswordDlg, OlderFilesWithAPasswordStillLoad) {
    const String scrambled = QuoteFormString(ZELTPasswordDlg::ScrambleText("MiXed"));
    struct Case {
        const char* what;
        String props;
        String password;
    };
    const Case cases[] = {
        {"Password alone", "Password = 'secret'", "SECRET"},
        {"Password after Scramble is ignored", "Scramble = " + scrambled + "\n    Password = 'MiXed'", "MiXed"},
        {"Scramble after Password wins", "Password = 'other'\n    Scramble = " + scrambled, "MiXed"},
    };
    for (const Case& c : cases) {
        TDataModule root(nullptr);
        ReadComponentFromText(&root, "object Module1: TDataModule\n  object Pwd: TZELPasswordDlg\n    " + c.props +
                                         "\n  end\nend\n");
        auto* dlg = dynamic_cast<TZELPasswordDlg*>(root.FindComponent("Pwd"));
        ASSERT_TRUE(dlg) << c.what;
        EXPECT_EQ(dlg->Password(), c.password) << c.what;
        EXPECT_EQ(dlg->Scramble(), ZELTPasswordDlg::ScrambleText(c.password)) << c.what;
        // Outside a read, Password is a plain assignment again.
        dlg->Setpassw("next");
        EXPECT_EQ(dlg->Password(), "NEXT") << c.what;
    }
}

// The setters must copy. The source font is renamed and then destroyed, so a kept pointer would
// give "Other" or read freed memory. One bitmap goes to both glyphs and is freed before they are
// read, so each needs an image of its own.
TEST_F(PasswordDlg, FontsAndGlyphsAreCopies) {
    TZELPasswordDlg dlg(nullptr);
    auto font = std::make_unique<TFont>();
    font->SetName("DejaVu Sans");
    font->SetHeight(-15);
    dlg.SetFonts(font.get());
    font->SetName("Other");
    font.reset();
    EXPECT_EQ(dlg.Fonts()->Name(), "DejaVu Sans");
    EXPECT_EQ(dlg.Fonts()->Height(), -15);

    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(16, 16);
    dlg.SetGlyphOk(bmp.get());
    dlg.SetGlyphCancel(bmp.get());
    bmp.reset();
    EXPECT_EQ(dlg.GlyphOk()->Width(), 16);
    EXPECT_EQ(dlg.GlyphCancel()->Height(), 16);
}

// ---- the window ----

TEST_F(PasswordDlg, TheFormOpensAsDesignedWithTheComponentsSettings) {
    TZELPasswordDlg dlg(nullptr);
    dlg.SetEditCaption("Who goes there?");
    dlg.SetFormCaption("Login");
    TFont f;
    f.SetName("DejaVu Sans");
    f.SetHeight(-13);
    dlg.SetFonts(&f);
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(18, 18);
    dlg.SetGlyphOk(glyph.get());
    // The script is set up before Execute because Execute does not return until the form is done;
    // the steps run inside its loop. They hold locals by reference, which is fine as long as those
    // locals live until then.
    user.When("PasswordForm")
        .Do([&] {
            ASSERT_TRUE(PassForm);
            TPasswordForm* p = PassForm;
            EXPECT_EQ(p->Owner(), Application);
            EXPECT_EQ(p->Caption(), "Login");
            EXPECT_EQ(p->Width(), 350);
            EXPECT_EQ(p->Height(), 150);
            // Follows from poScreenCenter: on a screen 800 wide the left edge is (800 - 350) / 2 =
            // 225.
            EXPECT_EQ(p->Left(), (Screen->Width() - 350) / 2);
            EXPECT_EQ(p->BorderStyle(), bsDialog);
            EXPECT_EQ(p->BorderIcons(), TBorderIcons{biSystemMenu});
            EXPECT_EQ(p->FormStyle(), fsStayOnTop);
            EXPECT_EQ(p->Font()->Name(), "DejaVu Sans");
            EXPECT_EQ(p->PASS->Font()->Height(), -13) << "the controls follow the form's font";
            EXPECT_EQ(p->FCapt->Caption(), "Who goes there?");
            EXPECT_FALSE(p->USER->Visible());
            EXPECT_FALSE(p->USERT->Visible());
            EXPECT_FALSE(p->USER->Widget()->isVisible());
            EXPECT_TRUE(p->PASS->Focused()) << "the password edit has the focus";
            EXPECT_EQ(p->PASS->Text(), "");
            EXPECT_FALSE(p->BitBtn1->Enabled());
            EXPECT_TRUE(p->BitBtn1->Glyph()->SameImage(*dlg.GlyphOk()));
            EXPECT_FALSE(p->Image1->Picture()->Icon()->Empty()) << "the application's icon";
            EXPECT_EQ(p->Image2->Picture()->Width(), 20);
            EXPECT_EQ(p->Image2->Picture()->Height(), 20);
            // Designed places and tab order.
            EXPECT_EQ(p->PASS->BoundsRect(), Rect(16, 72, 16 + 201, 72 + 22));
            // Rect takes edges, not sizes, hence left + width and top + height: this button runs
            // from 224 to 321 across and from 44 to 69 down.
            EXPECT_EQ(p->BitBtn1->BoundsRect(), Rect(224, 44, 224 + 97, 44 + 25));
            EXPECT_EQ(p->BitBtn2->BoundsRect(), Rect(224, 72, 224 + 97, 72 + 25));
            EXPECT_EQ(p->Image2->BoundsRect(), Rect(284, 20, 284 + 21, 20 + 21));
            EXPECT_EQ(p->PASST->FocusControl(), p->PASS);
            EXPECT_EQ(p->PASS->TabOrder(), 0);
            EXPECT_EQ(p->BitBtn1->TabOrder(), 1);
            EXPECT_EQ(p->BitBtn2->TabOrder(), 2);
            EXPECT_EQ(p->USER->TabOrder(), 3);
            EXPECT_TRUE(p->BitBtn1->Default());
            EXPECT_FALSE(p->BitBtn2->Cancel());
            EXPECT_EQ(p->BitBtn2->NumGlyphs(), 2);
        })
        .Type("PASS", "a")
        .Do([&] {
            EXPECT_TRUE(PassForm->BitBtn1->Enabled());
            auto* edit = static_cast<QLineEdit*>(PassForm->PASS->Widget());
            EXPECT_EQ(edit->displayText(), "*") << "the typed text is masked";
        })
        .PressKey(VK_BACK)
        .Do([&] { EXPECT_FALSE(PassForm->BitBtn1->Enabled()); })
        .CloseBox();
    // Execute gives true although the form was closed without a password check. The result says
    // nothing about the password; that comes through the events.
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(PassForm, nullptr);
}

// The labels size themselves to their text, so a larger font grows them
// instead of cutting the text.
TEST_F(PasswordDlg, LabelsGrowWithALargerFont) {
    TZELPasswordDlg dlg(nullptr);
    TFont big;
    big.SetHeight(-22);
    dlg.SetFonts(&big);
    user.When("PasswordForm").Do([&] {
        TPasswordForm* p = PassForm;
        for (TLabel* l : {p->PASST, p->FCapt}) {
            QFontMetrics fm(l->Widget()->font());
            SCOPED_TRACE(l->Name());
            EXPECT_TRUE(l->AutoSize());
            // A label need not be wider than the form. A caption of 400 pixels in a client area of
            // 340 has to give at least 340, while one of 120 has to give at least 120.
            EXPECT_GE(l->Width(), std::min(fm.horizontalAdvance(QString::fromStdString(l->Caption())), p->ClientWidth()));
            EXPECT_GE(l->Height(), fm.height());
            // The component's size and that of the Qt widget behind it are kept separately; a
            // label that grew in one of them would still be cut.
            EXPECT_EQ(l->Widget()->size(), QSize(l->Width(), l->Height()));
        }
        EXPECT_EQ(p->FCapt->Width(), p->ClientWidth()) << "the prompt still spans the form";
    }).Click("BitBtn2");
    dlg.Execute();
}

// Each case adds its steps to the scene and names the full list of events. OnOk comes before the
// text is checked, so it precedes both outcomes. The close box raises no event, not even OnCancel.
// "OPEN" is typed because Setpassw upper-cased "open".
TEST_F(PasswordDlg, EventsComeInTheDocumentedOrder) {
    struct Case {
        const char* what;
        std::function<void(vcl::testing::Scene&)> act;
        Log events;
    };
    const Case cases[] = {
        {"right password", [](auto& s) { s.Type("PASS", "OPEN").Click("BitBtn1"); },
         {"OnOk", "OnRightPassword (hidden)"}},
        {"Enter with the right password",
         [](auto& s) { s.Type("PASS", "OPEN").PressKey(VK_RETURN); }, {"OnOk", "OnRightPassword (hidden)"}},
        {"wrong, attempts left",
         [](auto& s) {
             s.Type("PASS", "nope").Click("BitBtn1").Do([] {
                 EXPECT_TRUE(FormOpen());
                 EXPECT_EQ(PassForm->PASS->Text(), "nope") << "the wrong text stays";
             }).CloseBox();
         },
         {"OnOk", "OnWrongPassword"}},
        {"cancel", [](auto& s) { s.Click("BitBtn2"); }, {"OnCancel"}},
        {"close box", [](auto& s) { s.Type("PASS", "x").CloseBox(); }, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        TZELPasswordDlg dlg(nullptr);
        dlg.Setpassw("open");
        Record(dlg);
        c.act(user.When("PasswordForm"));
        EXPECT_TRUE(dlg.Execute()) << c.what;
        user.Finish();
        EXPECT_EQ(log, c.events) << c.what;
    }
}

// After a wrong attempt, by Enter or by a click on OK (also one whose
// handler raised), the wrong text is selected in the focused edit: the next
// keys replace it, and Enter checks the new text.
TEST_F(PasswordDlg, ARetryReplacesTheWrongText) {
    for (bool click : {false, true}) {
        for (bool raising : {false, true}) {
            SCOPED_TRACE(std::string(click ? "click" : "Enter") + (raising ? ", raising handler" : ""));
            log.clear();
            TZELPasswordDlg dlg(nullptr);
            // Set through Scramble to stay in lower case: PressKey('S') presses the letter key
            // without Shift, which types "s". If the new keys did not replace the selection, the
            // text would be "wrongse" and fail the check.
            dlg.Setscramble(ZELTPasswordDlg::ScrambleText("se"));
            dlg.SetNoOfRetries(2);  // a retry that goes wrong ends the dialog
            Record(dlg);
            // Replaces the recorder set by Record, so in this variant OnWrongPassword does not
            // show up in the log.
            if (raising) dlg.SetOnWrongPassword([](TObject*) { throw Exception("Wrong"); });
            auto& s = user.When("PasswordForm").Type("PASS", "wrong");
            if (click) s.Click("BitBtn1");
            else s.PressKey(VK_RETURN);
            s.Do([] {
                 ASSERT_TRUE(FormOpen());
                 auto* edit = static_cast<QLineEdit*>(PassForm->PASS->Widget());
                 EXPECT_TRUE(PassForm->PASS->Focused());
                 EXPECT_EQ(edit->selectedText(), "wrong");
             })
                .PressKey('S')
                .PressKey('E')
                .PressKey(VK_RETURN);
            // A raising handler never counts the attempt: a retry that went
            // wrong would leave the form open.
            QTimer watchdog;
            watchdog.setSingleShot(true);
            // The timer fires inside the dialog's own loop, the one place that can still end it.
            // FormOpen guards against a form that is already gone or closing.
            QObject::connect(&watchdog, &QTimer::timeout, [] { if (FormOpen()) PassForm->Close(); });
            watchdog.start(3000);
            EXPECT_TRUE(dlg.Execute());
            user.Finish();
            // The last entry is enough: a failed retry would end the log with a wrong attempt or
            // with AfterRetries. OnOk was logged before, so the log is not empty.
            EXPECT_EQ(log.back(), "OnRightPassword (hidden)");
            exceptions.clear();
        }
    }
}

// The limits 0 and 1 both allow a single attempt, and 255, the largest value of the byte, shows
// that the count gets there without wrapping. The last wrong attempt raises OnWrongPassword and
// then AfterRetries, so the latter comes on top and not instead.
TEST_F(PasswordDlg, TheLastAllowedWrongAttemptClosesTheForm) {
    // NoOfRetries -> wrong attempts the user gets.
    for (auto [retries, attempts] : {std::pair{0, 1}, {1, 1}, {3, 3}, {255, 255}}) {
        log.clear();
        TZELPasswordDlg dlg(nullptr);
        dlg.Setpassw("right");
        dlg.SetNoOfRetries(static_cast<std::uint8_t>(retries));
        Record(dlg);
        bool openBeforeLast = false;
        // The init capture copies attempts, a structured binding, which a lambda cannot capture
        // directly before C++20. No step closes the form, because the last click has to do that.
        user.When("PasswordForm").Type("PASS", "wrong").Do([&, n = attempts] {
            // All but the last attempt: none for 1, two for 3, 254 for 255. The form has to be
            // open at this point and closed by the next click.
            ClickOk(n - 1);
            openBeforeLast = FormOpen();
            ClickOk(1);
        });
        EXPECT_TRUE(dlg.Execute());
        user.Finish();
        EXPECT_TRUE(openBeforeLast) << retries;
        Log expected;
        // Two entries for each attempt and one at the end: 3 attempts give 7 entries, 255 give
        // 511.
        for (int i = 0; i < attempts; ++i) {
            expected.push_back("OnOk");
            expected.push_back("OnWrongPassword");
        }
        expected.push_back("AfterRetries (closing)");
        EXPECT_EQ(log, expected) << "NoOfRetries " << retries;
    }
}

// One wrong attempt is used up in the first run and one in the second, with a limit of 2. If the
// count survived between runs, the second attempt would reach the limit, close the form and log
// AfterRetries.
TEST_F(PasswordDlg, EachExecuteCountsAttemptsAfresh) {
    TZELPasswordDlg dlg(nullptr);
    dlg.Setpassw("right");
    dlg.SetNoOfRetries(2);
    Record(dlg);
    user.When("PasswordForm").Type("PASS", "w").Click("BitBtn1").CloseBox();
    dlg.Execute();
    user.Finish();
    log.clear();
    user.When("PasswordForm").Type("PASS", "w").Click("BitBtn1").Do([] { EXPECT_TRUE(FormOpen()); }).CloseBox();
    dlg.Execute();
    EXPECT_EQ(log, (Log{"OnOk", "OnWrongPassword"}));
}

// The comparison is by exact bytes and length; the typed text is not upper-cased, only what
// Setpassw stores. So "secret" fails against a stored "SECRET", and "AB" and "ABC " both fail
// against "ABC".
TEST_F(PasswordDlg, TheTypedTextMustMatchExactly) {
    struct Case {
        const char* what;
        std::function<void(TZELPasswordDlg&)> set;
        const char* typed;
        bool right;
    };
    const Case cases[] = {
        {"set lower case, typed lower case", [](auto& d) { d.Setpassw("secret"); }, "secret", false},
        {"set lower case, typed upper case", [](auto& d) { d.Setpassw("secret"); }, "SECRET", true},
        {"through Scramble, other case", [](auto& d) { d.Setscramble(ZELTPasswordDlg::ScrambleText("MiXed")); },
         "mixed", false},
        {"through Scramble, same case", [](auto& d) { d.Setscramble(ZELTPasswordDlg::ScrambleText("MiXed")); },
         "MiXed", true},
        {"a prefix", [](auto& d) { d.Setpassw("abc"); }, "AB", false},
        {"a trailing space", [](auto& d) { d.Setpassw("abc"); }, "ABC ", false},
    };
    for (const Case& c : cases) {
        log.clear();
        TZELPasswordDlg dlg(nullptr);
        c.set(dlg);
        Record(dlg);
        auto& scene = user.When("PasswordForm").Type("PASS", c.typed).Click("BitBtn1");
        // A right password ends the dialog by itself, so a further step would have no window to
        // act on; a wrong one leaves the form open and needs closing.
        if (!c.right) scene.CloseBox();
        dlg.Execute();
        user.Finish();
        const Log expected = c.right ? Log{"OnOk", "OnRightPassword (hidden)"} : Log{"OnOk", "OnWrongPassword"};
        EXPECT_EQ(log, expected) << c.what;
    }
}

// With the empty password a check would succeed, since the empty edit matches it. An empty log
// therefore shows that Enter does not even get to OnOk. The second Enter covers the state after
// typing and deleting, when OK has to be disabled again.
TEST_F(PasswordDlg, EnterWhileOkIsDisabledDoesNothing) {
    // Even an empty password is not taken from an empty edit by Enter.
    for (const char* password : {"x", ""}) {
        log.clear();
        TZELPasswordDlg dlg(nullptr);
        dlg.Setpassw(password);
        Record(dlg);
        user.When("PasswordForm")
            .PressKey(VK_RETURN)
            .Type("PASS", "a")
            .PressKey(VK_BACK)
            .PressKey(VK_RETURN)
            .Do([] { EXPECT_TRUE(FormOpen()); })
            .CloseBox();
        dlg.Execute();
        user.Finish();
        EXPECT_EQ(log, Log{}) << "password '" << password << "'";
    }
}

TEST_F(PasswordDlg, ExceptionsFromHandlersGoToTheApplication) {
    // A failing OnOk, OnWrongPassword or OnCancel leaves the form open; a
    // failing OnWrongPassword does not count the attempt.
    {
        TZELPasswordDlg dlg(nullptr);
        dlg.Setpassw("right");
        // With a limit of 2 the clicks run as follows. The first fails in OnOk, so wrong stays 0.
        // The next two make wrong 1, which raises and is not counted, and 2, which counts as the
        // first attempt. The last makes wrong 3 and counts as the second, which closes the form
        // and raises AfterRetries once.
        dlg.SetNoOfRetries(2);
        int wrong = 0;
        bool failOk = true;
        dlg.SetOnOk([&](TObject*) {
            if (failOk) {
                // Cleared before the throw, so later clicks get past OnOk.
                failOk = false;
                throw Exception("ok failed");
            }
        });
        dlg.SetOnWrongPassword([&](TObject*) {
            if (++wrong == 1) throw Exception("wrong failed");
        });
        dlg.SetOnCancel([](TObject*) { throw Exception("cancel failed"); });
        int afterRetries = 0;
        dlg.SetAfterRetries([&](TObject*) { ++afterRetries; });
        user.When("PasswordForm")
            .Type("PASS", "bad")
            .Do([&] {
                ClickOk(1);  // OnOk raises: no check at all
                EXPECT_EQ(wrong, 0);
                // The exception does not come out of the click: it ends in the application's
                // handler, which the fixture records, and the second click follows.
                ClickOk(2);  // the first wrong attempt raises and is not counted
                EXPECT_TRUE(FormOpen());
                EXPECT_EQ(afterRetries, 0);
            })
            .Click("BitBtn2")
            .Do([] { EXPECT_TRUE(FormOpen()); })
            .Do([] { ClickOk(1); });
        EXPECT_TRUE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(wrong, 3);
        EXPECT_EQ(afterRetries, 1);
        EXPECT_EQ(exceptions, (std::vector<String>{"ok failed", "wrong failed", "cancel failed"}));
    }
    // A failing AfterRetries or OnRightPassword still ends the dialog.
    for (bool right : {false, true}) {
        exceptions.clear();
        TZELPasswordDlg dlg(nullptr);
        dlg.Setpassw("right");
        dlg.SetNoOfRetries(1);
        // Both handlers raise, but a pass reaches just one of them: with a limit of 1, "bad" leads
        // straight to AfterRetries and "RIGHT" to OnRightPassword.
        dlg.SetAfterRetries([](TObject*) { throw Exception("after failed"); });
        dlg.SetOnRightPassword([](TObject*) { throw Exception("right failed"); });
        user.When("PasswordForm").Type("PASS", right ? "RIGHT" : "bad").Click("BitBtn1");
        // A dialog that stays in its loop after the handler failed has no
        // window left for the user to end it with.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the dialog did not end";
            // Sets the result directly instead of closing, because after a right password the form
            // is already hidden. The failure is recorded first, so a forced end does not pass as a
            // normal one.
            if (PassForm) PassForm->SetModalResult(mrCancel);
        });
        watchdog.start(3000);
        EXPECT_TRUE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(exceptions, (std::vector<String>{right ? "right failed" : "after failed"}));
    }
}

// PassForm is a single global, so a nested Execute has to put its own form there and restore the
// outer one when it returns. Both forms exist at once, which is why the inner one is found under
// the name PasswordForm_1. Control goes from the outer click into its handler, through the whole
// inner dialog, and back to the outer form, which is still open because one wrong attempt is below
// the default limit of 3.
TEST_F(PasswordDlg, ADialogOpenedFromAnotherOnesHandlerGetsItsOwnForm) {
    TZELPasswordDlg outer(nullptr), inner(nullptr);
    outer.Setpassw("outer");
    inner.Setpassw("inner");
    TPasswordForm* outerForm = nullptr;
    TPasswordForm* innerForm = nullptr;
    bool innerRight = false;
    outer.SetOnWrongPassword([&](TObject*) {
        // Taken before inner.Execute changes PassForm; the check after it and the later scenes
        // compare with this pointer.
        outerForm = PassForm;
        inner.Execute();
        EXPECT_EQ(PassForm, outerForm) << "the outer form is back";
    });
    inner.SetOnRightPassword([&](TObject*) { innerRight = true; });
    bool outerRight = false;
    outer.SetOnRightPassword([&](TObject*) { outerRight = true; });
    // The wait lets the next scene find the window that the click opens.
    user.When("PasswordForm").Type("PASS", "x").Click("BitBtn1").Wait(50);
    user.When("PasswordForm_1")
        .Do([&] {
            innerForm = PassForm;
            EXPECT_NE(innerForm, outerForm);
        })
        .Type("PASS", "INNER")
        .Click("BitBtn1");
    // The third scene runs on the outer form again, after the inner dialog has ended. The edit
    // still holds the wrong "x", so the text is set as a whole.
    user.When("PasswordForm")
        .Do([&] { EXPECT_EQ(PassForm, outerForm); })
        .SetText("PASS", "OUTER")
        .Click("BitBtn1");
    EXPECT_TRUE(outer.Execute());
    user.Finish();
    EXPECT_TRUE(innerRight);
    EXPECT_TRUE(outerRight);
    EXPECT_EQ(PassForm, nullptr);
}
