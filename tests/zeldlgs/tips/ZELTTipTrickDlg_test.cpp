// The tip of the day: the component's table and form file, the tip window's
// layout, the tip draws, and every button and the check box driven by the
// scripted user.
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <map>
#include <set>

#include "WindowTest.h"
#include "win/WinUser.h"
#include "ZELTTipTrickDlg.h"

using namespace vcl;
using ZELTTipTrickDlg::Tipform;

namespace {

// Drives the tip component and its window through a scripted user and compares what the window
// shows, reports and leaves behind. The component holds the settings; Execute builds the window
// from them, publishes it as the global Tipform and blocks until it closes, so a test queues its
// scene with user.When first and its steps run inside that call. The helpers read Tipform and
// therefore work only while a window is open. The fixture keeps the process-wide RandSeed and puts
// it back, because several tests set it and each draw moves it on.
class TipDlg : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterVclClasses();
        // Adds the component's class to the registry, where reading a form file looks up the class
        // names written in the text.
        RegisterClass(TZELTipTricks::ClassInfo());
        FSeed = RandSeed;
    }
    void TearDown() override {
        RandSeed = FSeed;
        WindowTest::TearDown();
    }

    // Every event of tips goes to the log; each must come from the live window.
    void Record(TZELTipTricks& tips) {
        // Builds one handler per event. The inner function keeps the name pointer by value, which
        // is sound because string literals live as long as the program; a reference to the
        // parameter would dangle once rec returned.
        auto rec = [this](const char* name) {
            return [this, name](TObject* sender) {
                EXPECT_TRUE(Tipform) << name;
                EXPECT_EQ(sender, Tipform) << name << ": the window is the sender";
                log.push_back(name);
            };
        };
        tips.SetOnOk(rec("OnOk"));
        tips.SetOnNext(rec("OnNext"));
        tips.SetOnCustom1(rec("OnCustom1"));
        tips.SetOnCustom2(rec("OnCustom2"));
        tips.SetOnCheckClick(rec("OnCheckClick"));
    }

    static String Tip() { return Tipform->Label1->Caption(); }
    static void ClickNext(int n = 1) {
        // The click goes straight to the Qt widget and is handled before mouseClick returns, so
        // the new tip can be read in the next statement.
        for (int i = 0; i < n; ++i) QTest::mouseClick(Tipform->BitBtn4->Widget(), Qt::LeftButton);
    }
    // Visibility alone is not enough: a button that ends the window sets ModalResult first, and
    // the window may still be on the screen at that moment. A result of mrNone means that no end
    // is pending.
    static bool WindowOpen() { return Tipform && Tipform->Widget()->isVisible() && Tipform->ModalResult() == mrNone; }

    // Runs the window and clicks Next Tip `clicks` times; the tips shown,
    // the first one included.
    std::vector<String> Draws(TZELTipTricks& tips, int clicks) {
        // Filled from inside Execute, through the reference that the scene captures. With clicks
        // at 3 it ends up with four tips: one on opening and one after each click.
        std::vector<String> shown;
        user.When("TipDialog")
            .Do([&] {
                shown.push_back(Tip());
                for (int i = 0; i < clicks; ++i) {
                    ClickNext();
                    shown.push_back(Tip());
                }
            })
            .CloseBox();
        // The queued scene runs within this call; without its CloseBox the modal window would stay
        // open and the call would not return.
        EXPECT_TRUE(tips.Execute());
        user.Finish();
        return shown;
    }

    std::vector<String> log;

private:
    std::uint32_t FSeed = 0;
};

using Log = std::vector<String>;

}  // namespace

// ---- the component ----

TEST_F(TipDlg, PublishesItsTableInOrderWithItsInitialValues) {
    TZELTipTricks tips(nullptr);
    std::vector<String> names;
    for (const TPropInfo& p : tips.ClassType().Props) names.push_back(p.Name);
    // The whole list is compared, so a property added, dropped or moved in the table fails here;
    // this is also the order in which the form file text below lists its values.
    EXPECT_EQ(names, (std::vector<String>{"Name", "Tag", "About", "DesignExecute", "Sound", "SetupCheckbox",
                                          "Custom1BitBtn", "Custom2BitBtn", "TipAlign", "Color", "OkBitBtn",
                                          "NextTipBitBtn", "Tips", "OnCustom1", "OnCustom2", "OnOk", "OnNext",
                                          "OnCheckClick", "TipDlgCaption", "DidYouKnow", "Fonts"}));
    EXPECT_EQ(tips.TipAlign(), taCenter);
    EXPECT_EQ(tips.Color(), clWhite);
    EXPECT_EQ(tips.Tips()->Count(), 0);
    EXPECT_EQ(tips.DidYouKnow(), "Did You Know ... ?");
    EXPECT_EQ(tips.TipDlgCaption(), "");
    EXPECT_EQ(tips.Fonts()->Size(), 8);
    EXPECT_EQ(tips.Fonts()->Name(), TFont().Name()) << "the platform's default font";
    EXPECT_EQ(tips.Sound(), bNone);

    const TZELCheckBoxInfo* box = tips.SetupCheckbox();
    EXPECT_TRUE(box->Visible());
    EXPECT_TRUE(box->Enabled());
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(box->Caption(), "Show Tips At Startup");

    // The structured loop below checks all four descriptions alike; only the captions differ, and
    // the custom buttons start with none.
    const std::pair<TZELButtonDetails*, const char*> buttons[] = {
        {tips.Custom1BitBtn(), ""}, {tips.Custom2BitBtn(), ""}, {tips.OkBitBtn(), "Ok"}, {tips.NextTipBitBtn(), "Next Tip"}};
    for (auto [d, caption] : buttons) {
        EXPECT_EQ(d->Caption(), caption);
        EXPECT_TRUE(d->Visible()) << caption;
        EXPECT_TRUE(d->Enabled()) << caption;
        EXPECT_TRUE(d->Glyph()->Empty()) << caption;
        EXPECT_FALSE(d->ConfirmOnPress()) << caption;
    }
    // Creating a component and reading its settings builds no window; that waits for Execute.
    EXPECT_EQ(Tipform, nullptr);
}

TEST_F(TipDlg, AssigningObjectsCopiesTheirValues) {
    TZELTipTricks tips(nullptr);
    // Remembered so that the test can tell copying from adopting: after the assignment the
    // component has to return this same object with new values.
    TZELButtonDetails* ownOk = tips.OkBitBtn();
    {
        // The source and its glyph are destroyed at the end of this block, before the checks. Had
        // the component kept a pointer to either, the checks would read a dead object.
        TZELButtonDetails other(nullptr);
        other.SetCaption("Close");
        other.SetVisible(false);
        other.SetEnabled(false);
        other.SetHint("Closes the tips");
        other.SetSHint(true);
        other.SetConfirmOnPress(true);
        other.SetConfirmMessage("Really?");
        TBitmap glyph;
        glyph.SetSize(16, 16);
        other.Setglyph(&glyph);
        tips.SetOkBitBtn(&other);
    }
    EXPECT_EQ(tips.OkBitBtn(), ownOk) << "the component keeps its own description";
    EXPECT_EQ(ownOk->Caption(), "Close");
    EXPECT_FALSE(ownOk->Visible());
    EXPECT_FALSE(ownOk->Enabled());
    EXPECT_EQ(ownOk->Hint(), "Closes the tips");
    EXPECT_TRUE(ownOk->ShowHint());
    EXPECT_TRUE(ownOk->ConfirmOnPress());
    EXPECT_EQ(ownOk->ConfirmMessage(), "Really?");
    EXPECT_EQ(ownOk->Glyph()->Width(), 16);

    {
        TZELCheckBoxInfo box;
        box.SetChecked(false);
        box.SetCaption("Again tomorrow");
        tips.SetSetupCheckbox(&box);
    }
    EXPECT_FALSE(tips.SetupCheckbox()->Checked());
    EXPECT_EQ(tips.SetupCheckbox()->Caption(), "Again tomorrow");

    TStringList lines{"one", "two"};
    tips.setitm(&lines);
    // Changes the source after the assignment; a shared list would now count three.
    lines.Add("three");
    EXPECT_EQ(tips.Tips()->Count(), 2) << "a copy of the lines";

    // Through the table, as the object inspector assigns.
    TZELButtonDetails viaTable(nullptr);
    viaTable.SetCaption("Onwards");
    // Sets the property by its name, so the setter stored in the table is used instead of a direct
    // call; it has to copy just the same.
    SetObjectProp(&tips, "NextTipBitBtn", &viaTable);
    EXPECT_EQ(tips.NextTipBitBtn()->Caption(), "Onwards");

    // Null is refused with an exception rather than taken as a reset, and the check of the caption
    // below shows that the refusal comes before anything is changed.
    EXPECT_THROW(tips.SetOkBitBtn(nullptr), EConvertError);
    EXPECT_THROW(tips.SetSetupCheckbox(nullptr), EConvertError);
    EXPECT_THROW(tips.SetFonts(nullptr), EConvertError);
    EXPECT_EQ(ownOk->Caption(), "Close") << "a failed assignment changes nothing";
}

namespace {

// A root whose handlers a form file can name.
class TTipHost : public TDataModule {
    VCL_CLASS(TTipHost)
public:
    // Registers empty handlers under the names that the form text uses. The constructor does it so
    // that a second host, the one being read into, knows the names before reading starts.
    explicit TTipHost(TComponent* AOwner) : TDataModule(AOwner) {
        RegisterHandler<void(TObject*)>("TipsNext", [](TObject*) {});
        RegisterHandler<void(TObject*)>("TipsCheck", [](TObject*) {});
    }
};

const TClassInfo& TTipHost::ClassInfo() {
    // A local static is built on the first call and shared afterwards, so the class has one
    // description for the whole run.
    static const auto info = describe<TTipHost, TDataModule>("TTipHost").build();
    return info;
}

}  // namespace

TEST_F(TipDlg, FormFilesStoreEveryDescription) {
    TTipHost root(nullptr);
    root.SetName("Module1");
    auto* tips = new TZELTipTricks(&root);
    tips->SetName("Tips1");
    // A new component: every button description and check box value, and
    // the strings, but neither TipAlign nor Color at their defaults.
    auto details = [](const char* name, const char* caption) {
        // Produces the three lines that each button contributes even when its strings are empty.
        // The button's Visible and Enabled are absent while they are True, whereas the check box
        // writes both.
        return String("    ") + name + ".ConfirmMessage = ''\n    " + name + ".Caption = '" + caption + "'\n    " + name +
               ".Hint = ''\n";
    };
    // The text is compared in full, so a value that is stored needlessly fails as well as one that
    // is missing. Fonts.Height -11 is the size of 8 points at 96 dots per inch: 8 * 96 / 72 is
    // 10.67, rounded to 11, and negative because it measures the characters without the leading.
    EXPECT_EQ(WriteComponentToText(&root),
              "object Module1: TTipHost\n"
              "  object Tips1: TZELTipTricks\n"
              "    SetupCheckbox.Visible = True\n"
              "    SetupCheckbox.Enabled = True\n"
              "    SetupCheckbox.Checked = True\n"
              "    SetupCheckbox.Caption = 'Show Tips At Startup'\n" +
                  details("Custom1BitBtn", "") + details("Custom2BitBtn", "") + details("OkBitBtn", "Ok") +
                  details("NextTipBitBtn", "Next Tip") +
                  "    TipDlgCaption = ''\n"
                  "    DidYouKnow = 'Did You Know ... ?'\n"
                  "    Fonts.Height = -11\n"
                  "    Fonts.Name = 'MS Sans Serif'\n"
                  "  end\n"
                  "end\n");

    TBitmap glyph;
    // Width and height differ and one pixel is coloured, so swapped dimensions or a blank picture
    // would not pass the later SameImage check.
    glyph.SetSize(20, 10);
    glyph.Canvas()->SetPixel(3, 3, clRed);
    tips->Custom1BitBtn()->SetCaption("Help");
    tips->Custom1BitBtn()->Setglyph(&glyph);
    tips->Custom1BitBtn()->SetConfirmOnPress(true);
    tips->Custom1BitBtn()->SetConfirmMessage("Open the help?");
    // From here on the new values differ from the initial ones, since a value equal to the default
    // would look right after loading even if it had not been stored.
    tips->Custom2BitBtn()->SetVisible(false);
    tips->OkBitBtn()->SetEnabled(false);
    tips->OkBitBtn()->SetHint("Done for today");
    tips->OkBitBtn()->SetSHint(true);
    tips->NextTipBitBtn()->SetCaption("More");
    tips->SetupCheckbox()->SetVisible(false);
    tips->SetupCheckbox()->SetEnabled(false);
    tips->SetupCheckbox()->SetChecked(false);
    tips->SetupCheckbox()->SetCaption("Nag me");
    tips->SetAlignment(taLeftJustify);
    tips->SetColor(clYellow);
    tips->Tips()->Add("Press F1 for help.");
    tips->Tips()->Add(String("Quotes ' and bytes \x01\xE9 survive", 28));
    // An empty last line is an easy one to lose; the comparison of both lists further down needs
    // it to come back as an entry.
    tips->Tips()->Add("");
    tips->SetTipDlgCaption("Tip of the Day");
    tips->SetDidYouKnow("Did you know?");
    tips->Fonts()->SetName("DejaVu Sans");
    tips->Fonts()->SetStyle(TFontStyles{fsItalic});
    tips->SetSound(bAsterix);
    // The event gets the function together with its name. The name is what the form file stores,
    // as OnNext = TipsNext shows, and what the reading host has to find again.
    GetPropInfo(tips, "OnNext")->SetMethod(tips, *root.FindHandler("TipsNext"), "TipsNext");
    GetPropInfo(tips, "OnCheckClick")->SetMethod(tips, *root.FindHandler("TipsCheck"), "TipsCheck");

    const String text = WriteComponentToText(&root);
    EXPECT_NE(text.find("TipAlign = taLeftJustify"), String::npos) << text;
    EXPECT_NE(text.find("Color = clYellow"), String::npos) << text;
    EXPECT_NE(text.find("OnNext = TipsNext"), String::npos) << text;

    // A separate host with its own handler table, so the restored events cannot lean on the
    // objects that were saved.
    TTipHost copy(nullptr);
    ReadComponentFromText(&copy, text);
    auto* back = dynamic_cast<TZELTipTricks*>(copy.FindComponent("Tips1"));
    // The checks below use the pointer, so the test has to stop here if the component is missing
    // or of another class.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Custom1BitBtn()->Caption(), "Help");
    EXPECT_TRUE(back->Custom1BitBtn()->Glyph()->SameImage(glyph));
    EXPECT_TRUE(back->Custom1BitBtn()->ConfirmOnPress());
    EXPECT_EQ(back->Custom1BitBtn()->ConfirmMessage(), "Open the help?");
    EXPECT_FALSE(back->Custom2BitBtn()->Visible());
    EXPECT_FALSE(back->OkBitBtn()->Enabled());
    EXPECT_EQ(back->OkBitBtn()->Hint(), "Done for today");
    EXPECT_TRUE(back->OkBitBtn()->ShowHint());
    EXPECT_EQ(back->NextTipBitBtn()->Caption(), "More");
    EXPECT_FALSE(back->SetupCheckbox()->Visible());
    EXPECT_FALSE(back->SetupCheckbox()->Enabled());
    EXPECT_FALSE(back->SetupCheckbox()->Checked());
    EXPECT_EQ(back->SetupCheckbox()->Caption(), "Nag me");
    EXPECT_EQ(back->TipAlign(), taLeftJustify);
    EXPECT_EQ(back->Color(), clYellow);
    EXPECT_EQ(back->Tips()->ToVector(), tips->Tips()->ToVector());
    EXPECT_EQ(back->TipDlgCaption(), "Tip of the Day");
    EXPECT_EQ(back->DidYouKnow(), "Did you know?");
    EXPECT_TRUE(*back->Fonts() == *tips->Fonts());
    EXPECT_EQ(back->Sound(), bAsterix);
    EXPECT_EQ(back->OnNext().HandlerName(), "TipsNext");
    EXPECT_EQ(back->OnCheckClick().HandlerName(), "TipsCheck");
    EXPECT_FALSE(back->OnOk().Assigned());
    // Catches what the single checks leave out: a property that is written but not read back, or
    // read back slightly changed, makes the two texts differ.
    EXPECT_EQ(WriteComponentToText(&copy), text) << "a second save writes the same text";
}

// ---- the window ----

TEST_F(TipDlg, TheWindowIsBuiltFromItsDescription) {
    // Built directly instead of through Execute, so no component settings replace the designed
    // values. That is why the heading here reads "Did you know ... ?" and the component's own text
    // is spelled differently.
    TTipDialog w(nullptr);
    EXPECT_EQ(w.Name(), "TipDialog");
    ASSERT_TRUE(w.TipList()) << "FormCreate made the list";
    EXPECT_EQ(w.TipList()->Count(), 0);
    EXPECT_EQ(w.ClientWidth(), 371);
    // The height is the sum of the two parts stacked in it: 232 for the panel and 19 for the
    // status bar.
    EXPECT_EQ(w.ClientHeight(), 251);
    EXPECT_EQ(w.BorderStyle(), bsDialog);
    EXPECT_EQ(w.BorderIcons(), TBorderIcons{biSystemMenu});
    EXPECT_EQ(w.Position(), poScreenCenter);
    EXPECT_EQ(w.Color(), clBtnFace);
    EXPECT_EQ(w.Font()->Name(), "Arial");
    EXPECT_EQ(w.Font()->Height(), -11);
    EXPECT_EQ(w.Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(w.Font()->Color(), clWindowText);
    EXPECT_EQ(w.ActiveControl(), w.BitBtn1);
    EXPECT_EQ(w.Caption(), "");

    // Parent, place and tab order of every control placed by hand.
    struct Row {
        TControl* control;
        TWinControl* parent;
        TRect bounds;
        // The value -1 means that no tab order is checked, as for a label or a bevel, which cannot
        // take the focus.
        int tabOrder;
    };
    // The rectangles are given as left, top, right and bottom, so right and bottom are written as
    // position plus size. BitBtn4 stands second in the column yet comes last among the buttons in
    // tab order, so place and order have to be checked separately.
    const Row rows[] = {
        {w.Panel1, &w, Rect(0, 0, 371, 232), 0},
        {w.Bevel1, w.Panel1, Rect(8, 8, 8 + 257, 8 + 201), -1},
        {w.Panel2, w.Panel1, Rect(16, 16, 16 + 241, 16 + 185), 0},
        {w.Label2, w.Panel2, Rect(56, 18, 56 + 96, 18 + 14), -1},
        {w.BitBtn1, w.Panel1, Rect(272, 8, 272 + 89, 8 + 27), 1},
        {w.BitBtn4, w.Panel1, Rect(272, 40, 272 + 89, 40 + 27), 4},
        {w.BitBtn2, w.Panel1, Rect(272, 72, 272 + 89, 72 + 27), 2},
        {w.BitBtn3, w.Panel1, Rect(272, 104, 272 + 89, 104 + 27), 3},
        {w.CheckBox1, w.Panel1, Rect(8, 210, 8 + 249, 210 + 17), 5},
        {w.StatusBar1, &w, Rect(0, 232, 371, 251), -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.control->Parent(), r.parent) << r.control->Name();
        if (r.control != w.Label2) {
            EXPECT_EQ(r.control->BoundsRect(), r.bounds) << r.control->Name();
        } else {
            // Sized to its text: only the place is designed.
            EXPECT_EQ(r.control->Left(), 56);
            EXPECT_EQ(r.control->Top(), 18);
        }
        // Tab order exists only for windowed controls, so the cast filters out the others and the
        // loop can treat the rows alike.
        if (auto* wc = dynamic_cast<TWinControl*>(r.control); wc && r.tabOrder >= 0) {
            EXPECT_EQ(wc->TabOrder(), r.tabOrder) << r.control->Name();
        }
    }
    EXPECT_EQ(w.Panel1->Align(), alClient);
    EXPECT_EQ(w.Panel1->BevelOuter(), bvLowered);
    EXPECT_EQ(w.Panel2->BevelInner(), bvLowered);
    EXPECT_EQ(w.Panel2->Color(), clWhite);
    EXPECT_EQ(w.Panel2->Caption(), "");
    EXPECT_EQ(w.Bevel1->Shape(), bsFrame);
    // The picture band on top of the tip panel, the tip below it to the bottom.
    EXPECT_EQ(w.Image1->Parent(), w.Panel2);
    EXPECT_EQ(w.Label1->Parent(), w.Panel2);
    EXPECT_EQ(w.Image1->Align(), alTop);
    EXPECT_EQ(w.Image1->Height(), 41);
    EXPECT_EQ(w.Label1->Align(), alClient);
    EXPECT_EQ(w.Label1->Top(), w.Image1->Top() + 41);
    // The tip ends as far above the panel's lower edge as the picture begins below the upper one,
    // whatever the bevel's width. With an inset of 2, for example, it starts at 43 and ends at 183
    // in the panel of 185.
    EXPECT_EQ(w.Label1->Top() + w.Label1->Height(), w.Panel2->Height() - w.Image1->Top());
    EXPECT_EQ(w.Image1->Picture()->Width(), 40);
    // The picture is 43 high in a control of 41, and it is neither stretched nor centred, so its
    // last two rows are cut off.
    EXPECT_EQ(w.Image1->Picture()->Height(), 43);
    EXPECT_FALSE(w.Image1->Picture()->Bitmap()->Empty());
    EXPECT_FALSE(w.Image1->Center());
    EXPECT_FALSE(w.Image1->Stretch());
    EXPECT_EQ(w.Label1->Alignment(), taCenter);
    EXPECT_FALSE(w.Label1->AutoSize());
    EXPECT_TRUE(w.Label1->Transparent());
    EXPECT_EQ(w.Label1->Caption(), "Whatever is a Tip today !");
    EXPECT_EQ(w.Label2->Alignment(), taCenter);
    EXPECT_TRUE(w.Label2->AutoSize());
    EXPECT_TRUE(w.Label2->Transparent());
    EXPECT_EQ(w.Label2->Caption(), "Did you know ... ?");
    EXPECT_EQ(w.BitBtn1->Caption(), "OK");
    EXPECT_EQ(w.BitBtn4->Caption(), "Next Tip");
    EXPECT_EQ(w.BitBtn2->Caption(), "Other 1");
    EXPECT_EQ(w.BitBtn3->Caption(), "Other 2");
    EXPECT_EQ(w.BitBtn1->NumGlyphs(), 2);
    EXPECT_TRUE(w.CheckBox1->Checked());
    EXPECT_EQ(w.CheckBox1->Caption(), "Show Tips at Startup");
    EXPECT_EQ(w.StatusBar1->Panels()->Count(), 0);
    EXPECT_FALSE(w.StatusBar1->SimplePanel());
    EXPECT_FALSE(w.StatusBar1->ShowHint());
    EXPECT_FALSE(w.StatusBar1->ParentShowHint());
    for (TBitBtn* b : {w.BitBtn1, w.BitBtn2, w.BitBtn3, w.BitBtn4}) {
        EXPECT_EQ(b->Style(), bsNew) << b->Name();
        // No button ends the window by itself, and none takes Enter or Escape.
        EXPECT_EQ(b->ModalResult(), mrNone) << b->Name();
        EXPECT_FALSE(b->Default()) << b->Name();
        EXPECT_FALSE(b->Cancel()) << b->Name();
    }
    // No control has a font of its own.
    for (int i = 0; i < w.ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(w.Components(i))) {
            // Using the parent's font is what lets one font set on the window reach the controls;
            // a control with its own font would keep it, against the large font case in the
            // settings test.
            EXPECT_TRUE(c->ParentFont()) << c->Name();
        }
    // Within the tip panel the heading lies over the picture, the picture
    // over the tip.
    auto z = [&](TControl* c) { return w.Panel2->Widget()->children().indexOf(c->Widget()); };
    // Qt keeps child widgets in stacking order with the topmost last, so a smaller index lies
    // further down. The labels are transparent, and a wrong order would hide the heading behind
    // the picture.
    EXPECT_LT(z(w.Label1), z(w.Image1));
    EXPECT_LT(z(w.Image1), z(w.Label2));
}

TEST_F(TipDlg, TheWindowOpensCentredWithTheFocusOnOk) {
    TZELTipTricks tips(nullptr);
    tips.Tips()->Add("The only tip");
    EXPECT_EQ(Tipform, nullptr);
    // The steps are only queued here and run once Execute has opened the window, which is why
    // Tipform is null before and set within them.
    user.When("TipDialog")
        .Do([&] {
            ASSERT_TRUE(Tipform);
            TTipDialog* w = Tipform;
            EXPECT_EQ(w->Owner(), Application);
            EXPECT_TRUE(w->Modal());
            EXPECT_EQ(w->Left(), (Screen->Width() - w->Width()) / 2) << "centred, not at the designed 262";
            EXPECT_EQ(w->Top(), (Screen->Height() - w->Height()) / 2);
            EXPECT_TRUE(w->BitBtn1->Focused());
            EXPECT_TRUE(w->Label1->WordWrap()) << "a long tip wraps";
            EXPECT_EQ(w->TipList()->Count(), 1);
        })
        .PressKey(VK_ESCAPE)
        .Do([] { EXPECT_TRUE(WindowOpen()) << "there is no cancel button for Escape"; })
        .CloseBox();
    // The window was ended by its close box and Execute still returns true, so the result does not
    // tell whether OK was used.
    EXPECT_TRUE(tips.Execute());
    EXPECT_EQ(Tipform, nullptr);
}

TEST_F(TipDlg, TheComponentsSettingsReachTheWindow) {
    struct Case {
        const char* what;
        std::function<void(TZELTipTricks&)> set;
        std::function<void(TTipDialog*)> check;
    };
    // Each case changes a component before the run and looks at the window during it. The first
    // case changes nothing and so shows which designed values the component replaces even when
    // left alone, such as "OK", which becomes "Ok".
    const Case cases[] = {
        {"defaults",
         [](auto&) {},
         [](TTipDialog* w) {
             EXPECT_EQ(w->Caption(), "") << "an empty title";
             EXPECT_EQ(w->Label2->Caption(), "Did You Know ... ?");
             EXPECT_EQ(w->Label1->Alignment(), taCenter);
             EXPECT_EQ(w->Panel2->Color(), clWhite);
             EXPECT_EQ(w->BitBtn1->Caption(), "Ok");
             EXPECT_EQ(w->BitBtn4->Caption(), "Next Tip");
             for (TBitBtn* b : {w->BitBtn2, w->BitBtn3}) {
                 EXPECT_EQ(b->Caption(), "") << b->Name();
                 EXPECT_TRUE(b->Widget()->isVisible()) << b->Name() << ": the custom buttons show";
             }
             EXPECT_TRUE(w->CheckBox1->Checked());
             EXPECT_TRUE(w->CheckBox1->Widget()->isVisible());
             EXPECT_TRUE(w->CheckBox1->Enabled());
             EXPECT_EQ(w->CheckBox1->Caption(), "Show Tips At Startup");
             EXPECT_EQ(w->Font()->Size(), 8);
             // The designed font is bold, as the test of the window's description shows, so its
             // absence proves that the whole font was replaced and not just its name and size.
             EXPECT_FALSE(w->Font()->Style().Contains(fsBold)) << "the component's font replaces the designed one";
         }},
        {"heading, title, alignment, colour",
         [](auto& t) {
             t.SetDidYouKnow("Hint of the hour");
             t.SetTipDlgCaption("Tips");
             t.SetAlignment(taRightJustify);
             t.SetColor(clAqua);
         },
         [](TTipDialog* w) {
             EXPECT_EQ(w->Caption(), "Tips");
             // Looks at the Qt window too, since the Caption property could hold the text without
             // it ever reaching the screen.
             EXPECT_EQ(w->Widget()->windowTitle().toStdString(), "Tips");
             EXPECT_EQ(w->Label2->Caption(), "Hint of the hour");
             EXPECT_EQ(w->Label1->Alignment(), taRightJustify);
             EXPECT_EQ(w->Panel2->Color(), clAqua);
         }},
        {"buttons",
         [](auto& t) {
             t.Custom1BitBtn()->SetVisible(false);
             t.Custom2BitBtn()->SetCaption("Help");
             t.Custom2BitBtn()->SetHint("Opens the help");
             t.Custom2BitBtn()->SetSHint(true);
             t.OkBitBtn()->SetCaption("Close");
             t.NextTipBitBtn()->SetEnabled(false);
             // The bitmap dies when this function returns, before Execute is called, so the
             // picture found later on the button must be a copy.
             TBitmap g;
             g.SetSize(18, 18);
             g.Canvas()->SetPixel(1, 1, clBlue);
             t.OkBitBtn()->Setglyph(&g);
         },
         [&](TTipDialog* w) {
             EXPECT_FALSE(w->BitBtn2->Widget()->isVisible());
             EXPECT_EQ(w->BitBtn3->Caption(), "Help");
             EXPECT_EQ(w->BitBtn3->Widget()->toolTip().toStdString(), "Opens the help");
             // Its component description was given neither a hint nor ShowHint, unlike that of the
             // second custom button, whose hint reaches the tool tip.
             EXPECT_TRUE(w->BitBtn1->Widget()->toolTip().isEmpty()) << "no hint without ShowHint";
             EXPECT_EQ(w->BitBtn1->Caption(), "Close");
             EXPECT_EQ(w->BitBtn1->Glyph()->Width(), 18);
             EXPECT_FALSE(w->BitBtn4->Enabled());
             EXPECT_FALSE(w->BitBtn4->Widget()->isEnabled());
         }},
        {"check box",
         [](auto& t) {
             t.SetupCheckbox()->SetChecked(false);
             t.SetupCheckbox()->SetEnabled(false);
             t.SetupCheckbox()->SetCaption("Show again");
         },
         [](TTipDialog* w) {
             EXPECT_FALSE(w->CheckBox1->Checked());
             EXPECT_FALSE(w->CheckBox1->Widget()->isEnabled());
             EXPECT_EQ(w->CheckBox1->Caption(), "Show again");
         }},
        {"hidden check box", [](auto& t) { t.SetupCheckbox()->SetVisible(false); },
         [](TTipDialog* w) { EXPECT_FALSE(w->CheckBox1->Widget()->isVisible()); }},
        {"a large font reaches every control",
         [](auto& t) {
             t.Fonts()->SetName("DejaVu Sans");
             t.Fonts()->SetHeight(-20);
         },
         [](TTipDialog* w) {
             for (int i = 0; i < w->ComponentCount(); ++i) {
                 auto* c = dynamic_cast<TControl*>(w->Components(i));
                 // The window also owns components that may not be controls; for those the cast
                 // gives null and there is no font to check.
                 if (!c) continue;
                 EXPECT_EQ(c->Font()->Height(), -20) << c->Name();
                 // A negative Height counts the pixels of the characters themselves, so -20
                 // becomes a Qt pixel size of 20. This checks the font actually in use, the line
                 // above the stored one.
                 EXPECT_EQ(c->Widget()->font().pixelSize(), 20) << c->Name();
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new component for each case keeps the settings of one from reaching the next.
        TZELTipTricks tips(nullptr);
        tips.Tips()->Add("A tip");
        c.set(tips);
        // The scene refers to c and tips by reference, which works because Execute and Finish both
        // run within the same turn of the loop.
        user.When("TipDialog").Do([&] { c.check(Tipform); }).CloseBox();
        EXPECT_TRUE(tips.Execute());
        user.Finish();
    }
}

// ---- the draws ----

TEST_F(TipDlg, AnEmptyListSaysSoAtTheStartAndAfterEachNextTip) {
    TZELTipTricks tips(nullptr);
    Record(tips);
    const std::vector<String> shown = Draws(tips, 3);
    // Four texts for three clicks: the one on opening and one after each click.
    EXPECT_EQ(shown, std::vector<String>(4, "No more Tips found"));
    // The event is raised even though there was no tip to draw, but not for the first text, which
    // no click asked for.
    EXPECT_EQ(log, (Log{"OnNext", "OnNext", "OnNext"}));
}

TEST_F(TipDlg, OneTipIsShownEveryTime) {
    TZELTipTricks tips(nullptr);
    tips.Tips()->Add("Save often.");
    EXPECT_EQ(Draws(tips, 5), std::vector<String>(6, "Save often."));
}

TEST_F(TipDlg, DrawsComeFromTheProcessWideGenerator) {
    TZELTipTricks tips(nullptr);
    const std::vector<String> lines = {"alpha", "beta", "gamma", "delta", "epsilon"};
    for (const String& l : lines) tips.Tips()->Add(l);
    constexpr int kClicks = 200;

    // The sequence that RandInt gives from this seed: one draw at the start,
    // one per click, each over the whole list.
    RandSeed = 20240601;
    std::vector<String> expected;
    // Runs up to and including kClicks, giving 201 draws: one for the opening and 200 for the
    // clicks. RandInt(5) gives 0 to 4, the valid indexes of the five lines.
    for (int i = 0; i <= kClicks; ++i) expected.push_back(lines[static_cast<std::size_t>(RandInt(5))]);

    // Working out the expected list has moved the generator on, so the seed has to be set again.
    // An extra or missing draw anywhere in the run would shift what follows and break the
    // comparison.
    RandSeed = 20240601;
    const std::vector<String> first = Draws(tips, kClicks);
    EXPECT_EQ(first, expected);
    RandSeed = 20240601;
    EXPECT_EQ(Draws(tips, kClicks), first) << "the same seed draws the same tips";

    // Every line comes up, and repeats are allowed.
    EXPECT_EQ(std::set<String>(first.begin(), first.end()), std::set<String>(lines.begin(), lines.end()));
    bool repeated = false;
    // Starts at 1 because each tip is compared with the one before. A draw that removed or skipped
    // the last tip would give no equal neighbours.
    for (std::size_t i = 1; i < first.size(); ++i) repeated |= first[i] == first[i - 1];
    EXPECT_TRUE(repeated) << "nothing is taken out of the list";
}

TEST_F(TipDlg, DrawsAreUniformOverTheLines) {
    // Equal lines are still distinct entries: "same" is twice as likely.
    TZELTipTricks tips(nullptr);
    for (const char* l : {"same", "same", "other", "last"}) tips.Tips()->Add(l);
    // With a fixed seed the counts are the same on every run, so the bounds below cannot fail by
    // chance.
    RandSeed = 7;
    // The opening tip and 1999 clicks make 2000 draws. For "same", with a chance of one half, the
    // standard deviation is the root of 2000 * 0.5 * 0.5, about 22.4, and four of them are close
    // to the bound of 90.
    const std::vector<String> shown = Draws(tips, 1999);
    std::map<String, int> counts;
    for (const String& s : shown) ++counts[s];
    // Expected 1000, 500, 500; the bounds are about four standard deviations.
    EXPECT_NEAR(counts["same"], 1000, 90);
    // With a chance of one quarter the standard deviation is the root of 2000 * 0.25 * 0.75, about
    // 19.4; four of them make 77, just under the bound of 80.
    EXPECT_NEAR(counts["other"], 500, 80);
    EXPECT_NEAR(counts["last"], 500, 80);
}

TEST_F(TipDlg, LinesAddedDuringARunAreOfferedOnlyByTheNextRun) {
    TZELTipTricks tips(nullptr);
    tips.Tips()->Add("old");
    // Changes the component from within its own event while the window is open. Each click adds
    // one more line, so a window reading the live list would soon show "new".
    tips.SetOnNext([&](TObject*) {
        tips.Tips()->Add("new");
        tips.SetDidYouKnow("changed");
        tips.SetColor(clRed);
    });
    std::vector<String> shown;
    user.When("TipDialog")
        .Do([&] {
            for (int i = 0; i < 40; ++i) {
                ClickNext();
                shown.push_back(Tip());
            }
            EXPECT_EQ(Tipform->TipList()->Count(), 1) << "the window keeps its own copy";
            EXPECT_EQ(Tipform->Label2->Caption(), "Did You Know ... ?") << "settings reach no open window";
            EXPECT_EQ(Tipform->Panel2->Color(), clWhite);
        })
        .CloseBox();
    tips.Execute();
    user.Finish();
    EXPECT_EQ(shown, std::vector<String>(40, "old"));
    // The one line from the start plus one for each of the 40 clicks: the component did take the
    // changes, they just did not reach the open window.
    EXPECT_EQ(tips.Tips()->Count(), 41);

    // Without this the handler would go on adding lines during the next run.
    tips.SetOnNext(nullptr);
    const std::vector<String> next = Draws(tips, 40);
    // This run starts with 40 "new" entries among 41, so missing them in all 41 draws is
    // practically impossible even though no seed is set.
    EXPECT_NE(std::find(next.begin(), next.end(), "new"), next.end()) << "the next run offers them";
}

// ---- buttons, check box and events ----

TEST_F(TipDlg, EveryButtonAndTheCheckBoxReportWithTheWindowAsSender) {
    struct Case {
        const char* what;
        // Adds its steps to the scene that it is given. A case whose last step does not end the
        // window has to finish with CloseBox, or Execute would wait for ever.
        std::function<void(vcl::testing::Scene&)> act;
        Log events;
    };
    const Case cases[] = {
        {"OK closes", [](auto& s) { s.Click("BitBtn1"); }, {"OnOk"}},
        {"Next Tip stays open",
         [](auto& s) { s.Click("BitBtn4").Do([] { EXPECT_TRUE(WindowOpen()); }).CloseBox(); }, {"OnNext"}},
        {"first custom button",
         [](auto& s) { s.Click("BitBtn2").Do([] { EXPECT_TRUE(WindowOpen()); }).CloseBox(); }, {"OnCustom1"}},
        {"second custom button",
         [](auto& s) { s.Click("BitBtn3").Do([] { EXPECT_TRUE(WindowOpen()); }).CloseBox(); }, {"OnCustom2"}},
        {"check box, twice",
         [](auto& s) {
             // Two clicks bring the box back to its first state, yet both are reported: the event
             // follows the clicks, not the difference from the start.
             s.Click("CheckBox1").Click("CheckBox1").Do([] { EXPECT_TRUE(WindowOpen()); }).CloseBox();
         },
         {"OnCheckClick", "OnCheckClick"}},
        {"keyboard: Space on the focused OK", [](auto& s) { s.PressKey(VK_SPACE); }, {"OnOk"}},
        {"the close box fires nothing", [](auto& s) { s.CloseBox(); }, {}},
        {"a run of clicks, then OK",
         [](auto& s) { s.Click("BitBtn4").Click("BitBtn2").Click("BitBtn4").Click("BitBtn3").Click("BitBtn1"); },
         {"OnNext", "OnCustom1", "OnNext", "OnCustom2", "OnOk"}},
    };
    for (const Case& c : cases) {
        // The log belongs to the fixture and outlives a case, so it has to be emptied before the
        // next one.
        log.clear();
        TZELTipTricks tips(nullptr);
        tips.Tips()->Add("A tip");
        Record(tips);
        // The scene has to be complete before Execute is called, because the call blocks until the
        // window is gone.
        c.act(user.When("TipDialog"));
        EXPECT_TRUE(tips.Execute()) << c.what;
        user.Finish();
        EXPECT_EQ(log, c.events) << c.what;
        EXPECT_EQ(Tipform, nullptr) << c.what;
    }
}

TEST_F(TipDlg, TheCheckBoxAnswerLivesOnlyInTheWindow) {
    // Both starting states are tried, so a handler or window that assumed a fixed state would fail
    // in one of them.
    for (bool initially : {true, false}) {
        TZELTipTricks tips(nullptr);
        tips.SetupCheckbox()->SetChecked(initially);
        std::vector<bool> seen;
        tips.SetOnCheckClick([&](TObject* sender) {
            // The sender is the window itself, so a handler finds the new answer through it. The
            // component is no help here, as it keeps its first value.
            auto* w = dynamic_cast<TTipDialog*>(sender);
            ASSERT_TRUE(w);
            seen.push_back(w->CheckBox1->Checked());
        });
        user.When("TipDialog")
            .Do([&] {
                EXPECT_EQ(Tipform->CheckBox1->Checked(), initially);
                // Giving the box its initial state also changes its check mark, which must not
                // look like a click by the user.
                EXPECT_TRUE(seen.empty()) << "setting up the check box reaches no handler";
            })
            .Click("CheckBox1")
            .CloseBox();
        tips.Execute();
        user.Finish();
        EXPECT_EQ(seen, std::vector<bool>{!initially}) << "the handler sees the changed state";
        // A program that wants to remember the answer has to take it from the window in the event;
        // after Execute the component still holds the old value.
        EXPECT_EQ(tips.SetupCheckbox()->Checked(), initially) << "the component keeps its own value";
    }
}

TEST_F(TipDlg, TheSoundPlaysOnceJustBeforeTheWindowShows) {
    struct Case {
        TZELBeeptype sound;
        std::vector<win::UINT> beeps;
    };
    // With bNone the expected list is empty, meaning that no beep is requested at all, not even a
    // default one.
    for (const Case& c : {Case{bNone, {}}, Case{bExclamation, {win::MB_ICONEXCLAMATION}}}) {
        std::vector<win::UINT> beeps;
        bool shownAtBeep = false;
        // The hook replaces the real sound and notes the state at that moment. It refers to locals
        // of this loop turn, so it has to be removed before they go.
        win::SetMessageBeepHook([&](win::UINT t) {
            beeps.push_back(t);
            // The global is already set at this point, so the window exists and holds its tip;
            // what has to be false is that it is visible.
            shownAtBeep = Tipform && Tipform->Widget()->isVisible();
            EXPECT_EQ(Tip(), "A tip") << "the window is filled first";
            // A nonzero result reports success, as MessageBeep itself does.
            return win::BOOL(1);
        });
        TZELTipTricks tips(nullptr);
        tips.Tips()->Add("A tip");
        tips.SetSound(c.sound);
        user.When("TipDialog").CloseBox();
        EXPECT_TRUE(tips.Execute());
        user.Finish();
        // Removed before the turn ends, since a later beep would otherwise write to variables that
        // no longer exist.
        win::SetMessageBeepHook(nullptr);
        EXPECT_EQ(beeps, c.beeps) << int(c.sound);
        EXPECT_FALSE(shownAtBeep) << "the sound comes before the window shows";
    }
}

TEST_F(TipDlg, AConfirmingButtonActsOnlyOnYes) {
    struct Case {
        const char* what;
        std::function<void(TZELTipTricks&)> set;
        const char* button;
        const char* message;
        const char* answer;
        Log events;
        bool closes;
    };
    // The cases that set no message expect "Are you sure?", so an empty ConfirmMessage falls back
    // to that text, while a set one replaces it.
    const Case cases[] = {
        {"Next Tip, No", [](auto& t) { t.NextTipBitBtn()->SetConfirmOnPress(true); }, "BitBtn4", "Are you sure?", "No",
         {}, false},
        {"Next Tip, Yes", [](auto& t) { t.NextTipBitBtn()->SetConfirmOnPress(true); }, "BitBtn4", "Are you sure?",
         "Yes", {"OnNext"}, false},
        {"OK with its message, No",
         [](auto& t) {
             t.OkBitBtn()->SetConfirmOnPress(true);
             t.OkBitBtn()->SetConfirmMessage("Stop the tips?");
         },
         "BitBtn1", "Stop the tips?", "No", {}, false},
        {"OK with its message, Yes",
         [](auto& t) {
             t.OkBitBtn()->SetConfirmOnPress(true);
             t.OkBitBtn()->SetConfirmMessage("Stop the tips?");
         },
         "BitBtn1", "Stop the tips?", "Yes", {"OnOk"}, true},
        {"custom button, No", [](auto& t) { t.Custom2BitBtn()->SetConfirmOnPress(true); }, "BitBtn3",
         "Are you sure?", "No", {}, false},
    };
    for (const Case& c : cases) {
        log.clear();
        TZELTipTricks tips(nullptr);
        for (const char* l : {"a", "b", "c"}) tips.Tips()->Add(l);
        Record(tips);
        c.set(tips);
        // Read in the scene just before the click, after the opening tip has been drawn, so a
        // later difference can come only from the click.
        std::uint32_t seedBefore = 0;
        // The waits let the next scene find the window that the click opens or uncovers.
        // A scene waits a little before it looks at a window that another
        // scene's click uncovers.
        user.When("TipDialog").Do([&] { seedBefore = RandSeed; }).Click(c.button);
        user.When("MessageBox")
            .Do([&] {
                // The message box is a second modal window over the tips, so it is the active one;
                // its text is found by the label's object name.
                auto* text = QApplication::activeModalWidget()->findChild<QLabel*>("Message");
                ASSERT_TRUE(text);
                EXPECT_EQ(text->text().toStdString(), c.message) << c.what;
            })
            .Click(c.answer);
        // After Yes on OK the tip window is ending, and a further scene would wait for a window
        // that does not come back.
        if (!c.closes)
            user.When("TipDialog")
                .Wait(50)
                .Do([&] {
                    EXPECT_TRUE(WindowOpen()) << c.what;
                    // No draws nothing; Yes on Next Tip draws once.
                    EXPECT_EQ(RandSeed != seedBefore, String(c.button) == "BitBtn4" && String(c.answer) == "Yes")
                        << c.what;
                })
                .CloseBox();
        EXPECT_TRUE(tips.Execute()) << c.what;
        user.Finish();
        // After No the log is empty: the question is put before the event, so the program's
        // handler does not learn of the refused click.
        EXPECT_EQ(log, c.events) << c.what;
    }
}

TEST_F(TipDlg, AFailingHandlerLeavesTheWindowUsable) {
    TZELTipTricks tips(nullptr);
    tips.Tips()->Add("A tip");
    int oks = 0;
    tips.SetOnOk([&](TObject*) {
        // Fails on the first call only, so the same button can be shown to fail once and then
        // close the window normally.
        if (++oks == 1) throw Exception("ok failed");
    });
    tips.SetOnNext([](TObject*) { throw Exception("next failed"); });
    // The second click on BitBtn1 comes after two failures and is what ends the window; no
    // CloseBox is needed.
    user.When("TipDialog")
        .Click("BitBtn1")
        .Do([] { EXPECT_TRUE(WindowOpen()) << "a failed OnOk does not close"; })
        .Click("BitBtn4")
        .Do([] { EXPECT_TRUE(WindowOpen()); })
        .Click("BitBtn1");
    EXPECT_TRUE(tips.Execute());
    user.Finish();
    EXPECT_EQ(oks, 2);
    // Both exceptions were caught and noted in the order of the clicks while Execute went on
    // running; neither got out to its caller.
    EXPECT_EQ(exceptions, (std::vector<String>{"ok failed", "next failed"}));
    EXPECT_EQ(Tipform, nullptr);
}

TEST_F(TipDlg, ATipComponentRunFromAnotherOnesHandlerGetsItsOwnWindow) {
    TZELTipTricks outer(nullptr), inner(nullptr);
    outer.Tips()->Add("outer tip");
    inner.Tips()->Add("inner tip");
    TTipDialog* outerWindow = nullptr;
    // Runs inside the outer window's modal loop, so inner.Execute opens a second loop within it
    // and this handler does not continue until the inner window is gone.
    outer.SetOnCustom1([&](TObject* sender) {
        outerWindow = Tipform;
        EXPECT_EQ(sender, outerWindow);
        inner.Execute();
        // The inner run has to restore the earlier value of the global. Setting it to null would
        // leave the outer window open with nothing pointing to it, and the last scene could not
        // read its tip.
        EXPECT_EQ(Tipform, outerWindow) << "the outer window is back";
    });
    TObject* innerSender = nullptr;
    inner.SetOnOk([&](TObject* sender) { innerSender = sender; });
    user.When("TipDialog").Click("BitBtn2");
    // The outer window still holds the name TipDialog, so the second one is found under the name
    // with a number added.
    user.When("TipDialog_1")
        .Do([&] {
            EXPECT_NE(Tipform, outerWindow);
            EXPECT_EQ(Tip(), "inner tip");
        })
        .Click("BitBtn1");
    // A little later, once the inner window has gone.
    user.When("TipDialog").Wait(50).Do([&] { EXPECT_EQ(Tip(), "outer tip"); }).CloseBox();
    EXPECT_TRUE(outer.Execute());
    user.Finish();
    EXPECT_TRUE(innerSender);
    // Only the addresses are compared: the inner window has closed by now, so its pointer must not
    // be followed.
    EXPECT_NE(innerSender, outerWindow);
    // Once the outer run ends too, the global returns to the null it held before.
    EXPECT_EQ(Tipform, nullptr);
}
