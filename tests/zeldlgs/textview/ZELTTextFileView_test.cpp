// The text file viewer: its properties and form file, the window it opens,
// the menu switches and merging, and the window's commands driven by the
// scripted user (files, captions, printing, fonts, colours, events).
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "../../platform/printers/PdfReader.h"
#include "TestSession.h"
#include "WindowTest.h"
#include "ZELTTextFileView.h"
#include "vcl/qt/TextEditor_p.h"

using namespace vcl;
using vcl::testing::Scene;
using ZELTTextFileView::fvwf;

namespace {

// Each test configures a component, queues scenes on the scripted user and then calls Execute,
// which blocks in the window's modal loop while the scenes play. Because fvwf points to the window
// only during that call, whatever a test wants to compare afterwards is copied into locals inside
// a scene.
class TextView : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterVclClasses();
        // Reading a component back from text creates it by its class name, so the class has to be
        // registered before the streaming test can rebuild the viewer.
        RegisterClass(TZELTextFileView::ClassInfo());
        ResetPrinter();
    }
    void TearDown() override {
        ResetPrinter();
        WindowTest::TearDown();
    }
    static void ResetPrinter() {
        // Printer() is one object shared by the whole process. The printer, output file and page
        // range that one test picks would carry over into the next, so the reset runs both before
        // and after each test; index -1 selects the default printer.
        TPrinter* p = Printer();
        p->SetPrinterIndex(-1);
        p->SetOutputFileName("");
        p->SetAllPages();
    }

    // Every file event of v goes to the log with the caption it saw; the
    // sender must be the window.
    void Record(TZELTextFileView& v) {
        // Makes one handler per event name. Each call adds a line such as "OnSaveFile
        // /dir/saved.txt", so the log shows which events fired, in what order, and what the
        // caption was at that moment. The handlers hold the fixture's pointer, so the component
        // must not outlive the test.
        auto rec = [this](const char* name) {
            return [this, name](TObject* sender) {
                EXPECT_EQ(sender, fvwf) << name << ": the window is the sender";
                log.push_back(String(name) + " " + (fvwf ? fvwf->Caption() : String("(no window)")));
            };
        };
        v.SetOnOpenFile(rec("OnOpenFile"));
        v.SetOnSaveFile(rec("OnSaveFile"));
        v.SetOnExit(rec("OnExit"));
    }

    zeltest::TempDir tmp;
    // Filled by the handlers that Record installs. A test that runs several viewers in a loop
    // clears it for each round.
    std::vector<String> log;
};

// Chooses a menu entry as the user does: through its action, from the
// window's loop, so that a dialog it opens runs its own loop inside.
void Choose(TMenuItem* item) { item->Action()->trigger(); }

// A scene that runs a command in the viewer and then the checks, once
// every dialog the command opened has closed. It must be the scene's last
// step: the dialogs' scenes follow it.
Scene& Command(vcl::testing::ScriptedUser& user, std::function<TMenuItem*()> item, std::function<void()> after = {}) {
    // The item comes from a function because the window does not exist yet when the scene is
    // queued; fvwf is read only when the scene plays. Choose returns after the dialogs opened by
    // the command have closed, which is why the checks in after see the finished result although
    // the dialogs' scenes are queued later.
    return user.When("ZELTextViewForm").Do([item, after] {
        Choose(item());
        if (after) after();
    });
}

// A missing child is a non-fatal failure and a null result, so callers test the pointer before
// using it, and the script can still go on to close the window.
template <class W>
W* ModalChild(const char* name) {
    QWidget* m = QApplication::activeModalWidget();
    W* w = m ? m->findChild<W*>(name) : nullptr;
    if (!w) ADD_FAILURE() << "no " << name << " in the modal window";
    return w;
}

QString MessageText() {
    // Has to be read before the scene clicks the box's button, since the label is looked up in the
    // window that is modal at that moment.
    auto* l = ModalChild<QLabel>("Message");
    return l ? l->text() : QString();
}

// Gives the text as UTF-8 with one "\n" for a line break, whatever breaks the file had. It reads
// through fvwf, so it works only while the window exists.
String EditorText() { return fvwf->RichEdit1->TextBytes(); }

void TypeNumber(const char* spin, const char* digits) {
    if (auto* s = ModalChild<QSpinBox>(spin)) {
        s->setFocus();
        // Ctrl+A selects the number already in the box, so the digits replace it. Without that,
        // typing 3 into a box showing 1 would add a digit to the old number.
        QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(s, digits);
    }
}

// The print dialog on the PDF printer, then the file to print to.
void PrintToPdf(vcl::testing::ScriptedUser& user, const String& pdf, int from = 0, int to = 0) {
    // Two scenes are queued: the print dialog, then the file dialog that follows it for this
    // printer. The print command itself must have been queued just before, as its dialog is what
    // starts them.
    Scene& s = user.When("PrintDialog").Do([] {
        if (auto* c = ModalChild<QComboBox>("Printer")) c->setCurrentIndex(c->findText(PdfPrinterName));
    });
    // With from left at 0 the dialog's page range is not touched and to is ignored. Typing into
    // the boxes is enough to select a range; no separate choice is made here.
    if (from > 0) {
        s.Do([from] { TypeNumber("FromPage", std::to_string(from).c_str()); });
        s.Do([to] { TypeNumber("ToPage", std::to_string(to).c_str()); });
    }
    s.Click("OK");
    user.When("SaveDialog").SetText("FileName", pdf).Click("OK");
}

// The menu items the window offers, by name.
std::vector<String> Offered(TZELTextViewForm* f) {
    // The list follows the menu bar from left to right, each menu directly before its own entries,
    // so tests can compare order as well as presence. Dividers are listed by name like other
    // items.
    std::vector<String> names;
    for (TMenuItem* top : f->MainMenu1->BarItems()) {
        // Leaving the loop round here drops a hidden menu's entries too, even those whose own
        // Visible is still True. Both the item and its Qt action must be visible, so a switch that
        // changes only one of them shows up as a missing entry.
        if (!top->Visible() || !top->Action()->isVisible()) continue;
        names.push_back(top->Name());
        for (int i = 0; i < top->Count(); ++i)
            if (top->Items(i)->Visible() && top->Items(i)->Action()->isVisible()) names.push_back(top->Items(i)->Name());
    }
    return names;
}

using Names = std::vector<String>;
// The full menu in the order Offered reports it: eight names for File, five for Options. Tests for
// hidden entries filter this list, so a new menu item has to be added here at its real position.
const Names kAllEntries{"File1", "New1", "Open1", "Save1", "N1", "Print1", "N2", "Exit1",
                        "Edit1", "WordWrap1", "N3", "Font1", "Background1"};

}  // namespace

// ---- the component ----

TEST_F(TextView, PublishesItsTableWithOnlyTheSwitchesDefaulted) {
    TZELTextFileView v(nullptr);
    Names names;
    for (const TPropInfo& p : v.ClassType().Props) names.push_back(p.Name);
    // The order is compared too, so a property that is added or moved in the published table must
    // be changed here as well.
    EXPECT_EQ(names, (Names{"Name", "Tag", "About", "DesignExecute", "Sound", "EditorCaption", "EditColor", "EditFonts",
                            "MenuFile", "MenuOptions", "MenuNew", "MenuOpen", "MenuSave", "MenuPrint", "MenuExit",
                            "MenuWordWrap", "MenuFont", "MenuBackground", "MenuDividers", "Menus", "OpenFilename",
                            "OpenFileOnExecute", "OnExecute", "OnExit", "OnOpenFile", "OnSaveFile", "Windowstate",
                            "WindowPosition", "BorderIcons", "WindowWidth", "WindowHeight", "Icon", "Readonly"}));
    EXPECT_EQ(v.EditColor(), clWhite);
    EXPECT_EQ(v.WindowWidth(), 300);
    EXPECT_EQ(v.WindowHeight(), 300);
    EXPECT_EQ(v.BorderIcons(), TBorderIcons{});
    EXPECT_EQ(v.WindowPosition(), poDesigned);
    EXPECT_EQ(v.Windowstate(), wsNormal);
    EXPECT_TRUE(v.Icon()->Empty());
    // Compares the fonts by value: the component owns a font object of its own that equals a
    // freshly made one.
    EXPECT_TRUE(*v.EditFonts() == TFont());
    ASSERT_NE(v.Menus(), nullptr);
    EXPECT_EQ(v.Menus()->Owner(), Application) << "the default menu is the application's";
    EXPECT_EQ(v.Menus()->Items()->Count(), 0);

    // The viewer is written as a child of a named module, because a reference such as Menus is
    // stored by name and looked up among the components of the same root.
    TDataModule root(nullptr);
    root.SetName("Module1");
    auto* viewer = new TZELTextFileView(&root);
    viewer->SetName("Viewer");
    String text = WriteComponentToText(&root);
    // These values equal the ones a new component starts with and are still written, as the
    // properties declare no default. The menu switches do declare one and are left out while they
    // hold it.
    for (const char* stored : {"EditorCaption = ''", "EditColor = clWhite", "OpenFilename = ''",
                               "OpenFileOnExecute = False", "Windowstate = wsNormal", "WindowPosition = poDesigned",
                               "BorderIcons = []", "WindowWidth = 300", "WindowHeight = 300", "Readonly = False"})
        EXPECT_NE(text.find(stored), String::npos) << stored << " is always stored\n" << text;
    // One search covers all the switches and Menus itself, since their names contain "Menu" and
    // the other names in this text do not.
    EXPECT_EQ(text.find("Menu"), String::npos) << "switches at their default, and the unnamed default menu\n" << text;

    viewer->SetMenuDividers(false);
    viewer->SetMenuWordwrap(false);
    viewer->SetEditorCaption("Notes");
    viewer->SetBordericons({biSystemMenu, biMaximize});
    // Unlike the default menu, this one has a name and belongs to the root, so the text can refer
    // to it as "Menus = AppMenu".
    auto* menu = new TMainMenu(&root);
    menu->SetName("AppMenu");
    viewer->SetMenu(menu);
    text = WriteComponentToText(&root);
    EXPECT_NE(text.find("MenuWordWrap = False"), String::npos) << text;
    EXPECT_NE(text.find("Menus = AppMenu"), String::npos) << text;

    TDataModule copy(nullptr);
    ReadComponentFromText(&copy, text);
    auto* back = dynamic_cast<TZELTextFileView*>(copy.FindComponent("Viewer"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->MenuDividers());
    EXPECT_FALSE(back->MenuWordWrap());
    // MenuFont was still at its default and so is absent from the text; the True seen here comes
    // from the component's own starting value.
    EXPECT_TRUE(back->MenuFont());
    EXPECT_EQ(back->EditorCaption(), "Notes");
    EXPECT_EQ(back->BorderIcons(), (TBorderIcons{biSystemMenu, biMaximize}));
    // The reference must lead to the menu created inside the copy, not to the one owned by the
    // first module.
    EXPECT_EQ(back->Menus(), copy.FindComponent("AppMenu"));
}

TEST_F(TextView, OwnedPropertiesCopyWhatTheyAreGiven) {
    TZELTextFileView v(nullptr);
    auto font = std::make_unique<TFont>();
    font->SetName("DejaVu Serif");
    font->SetHeight(-20);
    v.Setfont(font.get());
    // The source font is destroyed before the values are read, so they can only come from the
    // component's own copy. The icon below is checked in the same way.
    font.reset();
    EXPECT_EQ(v.EditFonts()->Name(), "DejaVu Serif");
    EXPECT_EQ(v.EditFonts()->Height(), -20);
    // Assigning a font to itself must not clear or free the target before the source has been
    // read, as both are the same object.
    v.Setfont(v.EditFonts());
    EXPECT_EQ(v.EditFonts()->Name(), "DejaVu Serif") << "its own font assigned to itself";
    v.Setfont(nullptr);
    EXPECT_TRUE(*v.EditFonts() == TFont()) << "nothing gives the default font back";

    auto icon = std::make_unique<TIcon>();
    // A blank bitmap is enough of an image here, because the tests tell icons apart by their width
    // alone.
    TBitmap bmp;
    bmp.SetSize(16, 16);
    icon->LoadFromBytes(bmp.SaveToBytes());
    v.SetIcon(icon.get());
    icon.reset();
    EXPECT_EQ(v.Icon()->Width(), 16);
    v.SetIcon(nullptr);
    EXPECT_TRUE(v.Icon()->Empty());

    // Through the property table, an object of another class is refused.
    const TPropInfo* iconProp = nullptr;
    for (const TPropInfo& p : v.ClassType().Props)
        if (p.Name == "Icon") iconProp = &p;
    ASSERT_TRUE(iconProp && iconProp->SetObj);
    TFont other;
    // SetIcon would not compile with a font, but the table's setter takes any object, as the form
    // reader needs, and has to check the class at run time.
    EXPECT_THROW(iconProp->SetObj(&v, &other), EInvalidCast);
}

TEST_F(TextView, MenusForgetsAMenuThatIsDestroyed) {
    TZELTextFileView v(nullptr);
    TMainMenu* givenAtStart = v.Menus();
    auto menu = std::make_unique<TMainMenu>(nullptr);
    v.SetMenu(menu.get());
    EXPECT_EQ(v.Menus(), menu.get());
    EXPECT_EQ(givenAtStart->Owner(), Application) << "the menu it referred to before is not freed";
    // The component does not own the menu, so it must be told of its end and drop the pointer. A
    // stale one would be merged by the Execute below.
    menu.reset();
    EXPECT_EQ(v.Menus(), nullptr);

    // And then Execute merges nothing.
    Names bar;
    user.When("ZELTextViewForm").Do([&] {
        for (TMenuItem* i : fvwf->MainMenu1->BarItems()) bar.push_back(i->Name());
    }).CloseBox();
    EXPECT_TRUE(v.Execute());
    EXPECT_EQ(bar, (Names{"File1", "Edit1"}));

    // A component that goes first leaves the menu alone, and the menu's end
    // does not reach the dead component.
    auto other = std::make_unique<TMainMenu>(nullptr);
    { TZELTextFileView gone(nullptr); gone.SetMenu(other.get()); }
    // The viewer left its block before the menu does, so this is where a link not withdrawn by the
    // viewer would be followed into a destroyed object.
    other.reset();
}

// ---- the window ----

TEST_F(TextView, TheWindowOpensAsDesignedWithTheDefaults) {
    TZELTextFileView v(nullptr);
    // Set only once the scene has found the window. An ASSERT inside the scene leaves just the
    // lambda, so the flag tells after Execute whether the checks were really reached.
    bool checked = false;
    user.When("ZELTextViewForm").Do([&] {
        ASSERT_TRUE(fvwf);
        TZELTextViewForm* f = fvwf;
        checked = true;
        EXPECT_EQ(f->Owner(), Application);
        EXPECT_TRUE(f->Modal());
        EXPECT_EQ(f->FormStyle(), fsStayOnTop);
        EXPECT_EQ(f->Width(), 300);
        EXPECT_EQ(f->Height(), 300);
        EXPECT_EQ(f->Position(), poDesigned);
        // Left and Top are the form's design values, kept because the position is poDesigned;
        // width and height come from the component instead.
        EXPECT_EQ(f->Left(), 405);
        EXPECT_EQ(f->Top(), 222);
        EXPECT_EQ(f->WindowState(), wsNormal);
        EXPECT_EQ(f->BorderIcons(), TBorderIcons{}) << "no title-bar buttons";
        EXPECT_EQ(f->Caption(), "");
        EXPECT_TRUE(f->Icon()->Empty()) << "neither an icon of its own nor the designed one";
        EXPECT_EQ(f->Menu(), f->MainMenu1);
        EXPECT_EQ(Offered(f), kAllEntries);

        TRichEdit* e = f->RichEdit1;
        EXPECT_EQ(e->Color(), clWhite);
        // The component's font replaces the one the form was designed with, even when no font was
        // ever set on the component.
        EXPECT_TRUE(*e->Font() == TFont()) << "the component's default font";
        EXPECT_EQ(e->Align(), alClient);
        EXPECT_EQ(e->Width(), f->ClientWidth());
        EXPECT_TRUE(e->PlainText());
        EXPECT_EQ(e->ScrollBars(), ssBoth);
        EXPECT_FALSE(e->HideScrollBars());
        EXPECT_FALSE(e->HideSelection());
        EXPECT_TRUE(e->WantTabs());
        EXPECT_FALSE(e->ReadOnly());
        EXPECT_EQ(e->TabOrder(), 0);
        EXPECT_EQ(e->TextBytes(), "");
        // The wrap state lives in three places that must agree: the menu's check mark, the
        // editor's property and the Qt widget under it.
        EXPECT_EQ(f->WordWrap1->Checked(), e->WordWrap()) << "the check mark tells whether the editor wraps";
        EXPECT_TRUE(e->WordWrap());
        EXPECT_TRUE(static_cast<vcl::qt::TextEditor*>(e->Widget())->wordWrap());

        struct Item {
            TMenuItem* item;
            const char* caption;
            int group;
            // Zero stands for no shortcut and is turned into scNone below; 'N' becomes Ctrl+N.
            char key;  // with Ctrl, or none
        };
        for (const Item& i : {Item{f->File1, "&File", 1, 0}, Item{f->New1, "&New", 0, 'N'}, Item{f->Open1, "&Open..", 0, 'O'},
                              Item{f->Save1, "&Save...", 0, 'S'}, Item{f->N1, "-", 0, 0}, Item{f->Print1, "&Print...", 0, 'P'},
                              Item{f->N2, "-", 0, 0}, Item{f->Exit1, "E&xit", 0, 'Q'}, Item{f->Edit1, "&Options", 2, 0},
                              Item{f->WordWrap1, "&Word Wrap", 0, 0}, Item{f->N3, "-", 0, 0}, Item{f->Font1, "&Fonts...", 0, 0},
                              Item{f->Background1, "Background...", 0, 0}}) {
            EXPECT_EQ(i.item->Caption(), i.caption);
            EXPECT_EQ(i.item->GroupIndex(), i.group) << i.caption;
            EXPECT_EQ(i.item->ShortCut(), i.key ? ShortCut(i.key, {ssCtrl}) : scNone) << i.caption;
        }
        EXPECT_FALSE(f->Font1->Checked());
        EXPECT_EQ(f->PrintDialog1->Options(), TPrintDialogOptions{poPageNums});
        EXPECT_EQ(f->OpenDialog1->Filter(), "All Files|*.*");
        EXPECT_EQ(f->OpenDialog1->Title(), "Open");
        EXPECT_EQ(f->SaveDialog1->Filter(), "All Files|*.*");
        EXPECT_EQ(f->SaveDialog1->Title(), "Save");
        EXPECT_EQ(f->SaveDialog1->Options(), TOpenOptions{ofPathMustExist});
        // The font dialog has a design font of its own. The font test further down relies on the
        // dialog opening with it and not with the editor's font.
        EXPECT_EQ(f->FontDialog1->Font()->Name(), "MS Sans Serif");
        EXPECT_EQ(f->FontDialog1->Font()->Height(), -13);
        EXPECT_EQ(f->FontDialog1->Device(), fdBoth);
        EXPECT_EQ(f->ColorDialog1->Options(), TColorDialogOptions{cdSolidColor});
        EXPECT_TRUE(f->ColorDialog1->Ctl3D());
    }).CloseBox();
    EXPECT_TRUE(v.Execute()) << "closed without saving, still True";
    // Finish comes after Execute has returned, when no window is left to play scenes for.
    user.Finish();
    EXPECT_TRUE(checked);
    EXPECT_EQ(fvwf, nullptr);
}

// Each value set here differs from the component's default, so a setting that does not reach the
// window cannot pass by chance.
TEST_F(TextView, TheComponentsSettingsReachTheWindow) {
    TZELTextFileView v(nullptr);
    v.SetEditorCaption("Read me");
    v.SetEditColor(clYellow);
    TFont font;
    font.SetName("DejaVu Sans Mono");
    font.SetHeight(-17);
    v.Setfont(&font);
    v.SetReadonly(true);
    v.SetWindowWidth(520);
    v.SetWindowHeight(410);
    v.SetWindowPosition(poScreenCenter);
    v.SetBordericons({biSystemMenu, biMinimize});
    TBitmap picture;
    picture.SetSize(32, 32);
    TIcon icon;
    icon.LoadFromBytes(picture.SaveToBytes());
    v.SetIcon(&icon);
    user.When("ZELTextViewForm")
        .Do([&] {
            TZELTextViewForm* f = fvwf;
            EXPECT_EQ(f->Caption(), "Read me");
            EXPECT_EQ(f->Width(), 520);
            EXPECT_EQ(f->Height(), 410);
            // Centring uses the new width, not the designed one: on a screen 1920 wide, (1920 -
            // 520) / 2 puts the left edge at 700.
            EXPECT_EQ(f->Left(), (Screen->Width() - 520) / 2);
            EXPECT_EQ(f->BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize}));
            EXPECT_EQ(f->FormStyle(), fsStayOnTop);
            EXPECT_EQ(f->Icon()->Width(), 32);
            EXPECT_EQ(f->RichEdit1->Color(), clYellow);
            EXPECT_EQ(f->RichEdit1->Font()->Name(), "DejaVu Sans Mono");
            EXPECT_EQ(f->RichEdit1->Font()->Height(), -17);
            EXPECT_TRUE(f->RichEdit1->ReadOnly());
        })
        .Type("RichEdit1", "typed")
        .Do([] { EXPECT_EQ(EditorText(), "") << "a read-only editor takes no typing"; })
        .CloseBox();
    v.Execute();
    user.Finish();

    // Maximised: WindowWidth and WindowHeight are the normal size.
    v.SetWindowstate(wsMaximized);
    user.When("ZELTextViewForm").Do([] {
        EXPECT_EQ(fvwf->WindowState(), wsMaximized);
        EXPECT_TRUE(fvwf->Widget()->isMaximized());
    }).CloseBox();
    v.Execute();
}

TEST_F(TextView, EachSwitchHidesItsOwnEntries) {
    using Setter = void (TZELTextFileView::*)(bool);
    struct Case {
        const char* what;
        Setter set;
        // For the two menu switches this names the menu and all it contains, since Offered does
        // not look inside a hidden menu.
        Names hidden;  // besides the items of a hidden menu
    };
    const Case cases[] = {
        {"MenuFile", &TZELTextFileView::SetMenuFile, {"File1", "New1", "Open1", "Save1", "N1", "Print1", "N2", "Exit1"}},
        {"MenuOptions", &TZELTextFileView::SetMenuOptions, {"Edit1", "WordWrap1", "N3", "Font1", "Background1"}},
        {"MenuNew", &TZELTextFileView::SetMenuNew, {"New1"}},
        {"MenuOpen", &TZELTextFileView::SetMenuOpen, {"Open1"}},
        {"MenuSave", &TZELTextFileView::SetMenuSave, {"Save1"}},
        {"MenuPrint", &TZELTextFileView::SetMenuPrint, {"Print1"}},
        {"MenuExit", &TZELTextFileView::SetMenuExit, {"Exit1"}},
        {"MenuWordWrap", &TZELTextFileView::SetMenuWordwrap, {"WordWrap1"}},
        {"MenuFont", &TZELTextFileView::SetMenuFont, {"Font1"}},
        {"MenuBackground", &TZELTextFileView::SetMenuBackground, {"Background1"}},
        {"MenuDividers", &TZELTextFileView::SetMenuDividers, {"N1", "N2", "N3"}},
    };
    // Executes the viewer once with a scene that reads the menus and closes the window. The names
    // are copied out because the menu items are gone when Execute returns.
    auto run = [&](TZELTextFileView& v) {
        Names offered;
        user.When("ZELTextViewForm").Do([&] { offered = Offered(fvwf); }).CloseBox();
        v.Execute();
        user.Finish();
        return offered;
    };
    for (const Case& c : cases) {
        // A new component for each case keeps the other ten switches at True, so the difference
        // from the full list belongs to one switch alone.
        TZELTextFileView v(nullptr);
        (v.*c.set)(false);
        // Taking the hidden names out of the full list keeps its order: with MenuNew off, 12 of
        // the 13 names are expected, in their usual sequence.
        Names expected;
        for (const String& n : kAllEntries)
            if (std::find(c.hidden.begin(), c.hidden.end(), n) == c.hidden.end()) expected.push_back(n);
        EXPECT_EQ(run(v), expected) << c.what << " False";
    }

    // A hidden menu hides its entries whatever their own switches say.
    TZELTextFileView v(nullptr);
    v.SetMenuFile(false);
    v.SetMenuNew(true);
    EXPECT_EQ(run(v), (Names{"Edit1", "WordWrap1", "N3", "Font1", "Background1"}));
    // All five File entries off: the File menu shows its two separators only.
    TZELTextFileView w(nullptr);
    for (Setter s : {&TZELTextFileView::SetMenuNew, &TZELTextFileView::SetMenuOpen, &TZELTextFileView::SetMenuSave,
                     &TZELTextFileView::SetMenuPrint, &TZELTextFileView::SetMenuExit})
        (w.*s)(false);
    // Separators do not follow the entries around them; they disappear only with MenuDividers or
    // with the menu that holds them.
    EXPECT_EQ(run(w), (Names{"File1", "N1", "N2", "Edit1", "WordWrap1", "N3", "Font1", "Background1"}));
}

TEST_F(TextView, AMergedMenuTakesItsPlaceByGroupIndex) {
    struct Case {
        int group;
        Names bar;
    };
    // File has group index 1 and Options 2. A merged item with the same index replaces that menu,
    // and one with another index is placed by its number: 1 replaces File1, 2 replaces Edit1, 3
    // goes to the end and 0 to the front.
    for (const Case& c : {Case{1, {"AppItem", "Edit1"}}, Case{2, {"File1", "AppItem"}}, Case{3, {"File1", "Edit1", "AppItem"}},
                          Case{0, {"AppItem", "File1", "Edit1"}}}) {
        TMainMenu app(nullptr);
        auto* item = new TMenuItem(&app);
        item->SetName("AppItem");
        item->SetCaption("&Tools");
        item->SetGroupIndex(static_cast<std::uint8_t>(c.group));
        auto* sub = new TMenuItem(&app);
        sub->SetName("AppSub");
        sub->SetCaption("Count words");
        item->Add(sub);
        app.Items()->Add(item);
        int clicks = 0;
        // Counts the choices made through the item's action, first while it is merged into the
        // window and again after the window has closed.
        sub->OnClick = [&](TObject*) { ++clicks; };

        TZELTextFileView v(nullptr);
        v.SetMenu(&app);
        Names bar;
        user.When("ZELTextViewForm").Do([&] {
            for (TMenuItem* i : fvwf->MainMenu1->BarItems()) bar.push_back(i->Name());
            Choose(sub);
        }).CloseBox();
        v.Execute();
        user.Finish();
        EXPECT_EQ(bar, c.bar) << "group index " << c.group;
        EXPECT_EQ(clicks, 1);

        // The window's merge leaves the application's items as they were.
        ASSERT_EQ(app.Items()->Count(), 1);
        // Pointers are compared, not names: the application must get its own items back, not
        // copies, with their parent and handler intact. The second choice then brings the count
        // from 1 to 2.
        EXPECT_EQ(app.Items()->Items(0), item);
        EXPECT_EQ(item->Count(), 1);
        EXPECT_EQ(item->Items(0), sub);
        EXPECT_EQ(app.MergedInto(), nullptr);
        EXPECT_EQ(item->Caption(), "&Tools");
        Choose(sub);
        EXPECT_EQ(clicks, 2) << "the item still works after the window has gone";
    }
}

TEST_F(TextView, AMenuMergedElsewhereGoesBackAfterTheWindow) {
    TMainMenu host(nullptr), app(nullptr);
    auto* item = new TMenuItem(&app);
    item->SetCaption("&Tools");
    item->SetGroupIndex(5);
    app.Items()->Add(item);
    // The menu already belongs to another host when Execute takes it, so the viewer has to
    // remember that host and merge the menu back into it when the window closes.
    host.Merge(&app);
    TZELTextFileView v(nullptr);
    v.SetMenu(&app);
    bool inWindow = false;
    // The owner is checked from inside the window, because after Execute the menu is with its host
    // again and fvwf is null.
    user.When("ZELTextViewForm").Do([&] { inWindow = app.MergedInto() == fvwf->MainMenu1; }).CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_TRUE(inWindow);
    EXPECT_EQ(app.MergedInto(), &host);
    EXPECT_EQ(host.Merged(), &app);

    // A host that goes while the window is open is not touched afterwards.
    auto gone = std::make_unique<TMainMenu>(nullptr);
    gone->Merge(&app);
    // The host is destroyed between the merge and the return to it. The viewer must notice this
    // while its window is open, or it would merge the menu into a freed object; with no host left
    // the menu ends up merged nowhere.
    user.When("ZELTextViewForm").Do([&] { gone.reset(); }).CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_EQ(app.MergedInto(), nullptr);
}

TEST_F(TextView, OpenFileOnExecuteLoadsOrSaysWhy) {
    const String file = tmp.file("readme.txt");
    zeltest::WriteFile(file, "first line\nsecond line\n");
    struct Case {
        const char* what;
        bool open;
        String name;
        // Null means that no message box may appear, and then no scene is queued for one.
        const char* message;  // nullptr: none
        String text;
    };
    const Case cases[] = {
        {"an existing file", true, file, nullptr, "first line\nsecond line\n"},
        {"no name", true, "", ZELTTextFileView::NoFileMessage, "put in by OnExecute\n"},
        {"a missing file", true, tmp.file("missing.txt"), ZELTTextFileView::MissingFileMessage, "put in by OnExecute\n"},
        {"a folder", true, tmp.path(), ZELTTextFileView::MissingFileMessage, "put in by OnExecute\n"},
        {"switched off", false, file, nullptr, "put in by OnExecute\n"},
    };
    for (const Case& c : cases) {
        TZELTextFileView v(nullptr);
        v.SetEditorCaption("Viewer");
        v.SetOpenFileOnExecute(c.open);
        v.SetOpenFilename(c.name);
        Record(v);
        // This line shows what happened after OnExecute: a successful load replaces it with the
        // file's text, while a refused or switched-off load leaves it in the editor.
        v.SetOnExecute([](TObject*) { fvwf->RichEdit1->Lines()->Add("put in by OnExecute"); });
        log.clear();
        QString message;
        bool windowShownWithMessage = false;
        // The message's scene is queued before the window's, in the order they appear. The window
        // object already exists while the message is up, so its visibility can be read there.
        if (c.message)
            user.When("MessageBox").Do([&] {
                message = MessageText();
                windowShownWithMessage = fvwf->Widget()->isVisible();
            }).Click("OK");
        String text, caption;
        user.When("ZELTextViewForm").Do([&] {
            text = EditorText();
            caption = fvwf->Caption();
        }).CloseBox();
        EXPECT_TRUE(v.Execute()) << c.what;
        user.Finish();
        EXPECT_EQ(message.toStdString(), c.message ? c.message : "") << c.what;
        EXPECT_FALSE(windowShownWithMessage) << c.what << ": the message comes before the window";
        EXPECT_EQ(text, c.text) << c.what;
        // Loading through the component keeps the caption set on it. Only the window's own Open
        // command puts the file name there.
        EXPECT_EQ(caption, "Viewer") << c.what;
        EXPECT_TRUE(log.empty()) << c.what << ": OnOpenFile is not called";
    }
}

TEST_F(TextView, AFileThatCannotBeReadLeavesExecuteWithTheFileError) {
    // Files that exist but are not to be read whole, or fail when read (the
    // process's memory at address 0): none of them waits or runs out of memory.
    const String fifo = tmp.file("fifo");
    // Opening a pipe that has no writer would normally block, and /dev/zero has no end, so a
    // viewer that simply opened and read these names would hang or use up memory.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const String& name : {String("/proc/self/mem"), fifo, String("/dev/zero")}) {
        TZELTextFileView v(nullptr);
        v.SetOpenFileOnExecute(true);
        v.SetOpenFilename(name);
        bool shown = false;
        // Proves that the window had been created before the load failed, so the null fvwf found
        // at the end means it was freed and not that it never existed.
        v.SetOnExecute([&](TObject*) { shown = fvwf != nullptr; });
        try {
            v.Execute();
            ADD_FAILURE() << name << " opened";
        } catch (const EInOutError& e) {
            // The error has to name the file. A try block is used because the message is checked
            // as well as the type.
            EXPECT_NE(e.Message().find(name), String::npos) << e.Message();
        }
        EXPECT_TRUE(shown) << name;
        EXPECT_EQ(fvwf, nullptr) << name << ": the window is freed first";
    }
}

TEST_F(TextView, OnExecuteSeesTheReadyWindowAndItsFailureFreesIt) {
    TZELTextFileView v(nullptr);
    v.SetMenuSave(false);
    v.SetEditorCaption("Caption");
    TObject* sender = nullptr;
    // Starts at true so that a handler which is never called cannot satisfy the check that the
    // window was still hidden.
    bool visible = true;
    Names offered;
    String caption;
    v.SetOnExecute([&](TObject* s) {
        sender = s;
        ASSERT_TRUE(fvwf);
        visible = fvwf->Widget()->isVisible();
        offered = Offered(fvwf);
        caption = fvwf->Caption();
        EXPECT_EQ(EditorText(), "");
        // Thrown last, after the values have been copied out. The exception passes through Execute
        // to the caller, and the window must be freed on the way.
        throw Exception("handler failed");
    });
    try {
        v.Execute();
        ADD_FAILURE() << "the exception leaves Execute";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "handler failed");
    }
    EXPECT_EQ(sender, &v) << "the component is the sender";
    EXPECT_FALSE(visible);
    EXPECT_EQ(caption, "Caption");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Save1"), 0) << "the menus are set up";
    EXPECT_EQ(fvwf, nullptr);
}

// ---- the commands ----

TEST_F(TextView, OpenAndSaveFollowTheCaptionSequence) {
    // The name holds small letters and a two-byte "é", so the expected caption changes the letters
    // and leaves the bytes C3 A9 alone: "notes-1é.txt" becomes "NOTES-1é.TXT".
    const String lower = tmp.file("notes-1\xC3\xA9.txt");
    zeltest::WriteFile(lower, "from the file\n");
    const String saved = tmp.file("saved.txt");
    TZELTextFileView v(nullptr);
    v.SetEditorCaption("Mixed Case");
    Record(v);
    String proposed, field, caption, text;

    // Works byte by byte on a to z only. A conversion that knew about other letters would change
    // the "é" and give a name the viewer does not show.
    auto upper = [](String s) {
        for (char& ch : s)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        return s;
    };
    // Open cancelled upper-cases the caption all the same.
    Command(user, [] { return fvwf->Open1; }, [&] { EXPECT_EQ(fvwf->Caption(), "MIXED CASE"); });
    // The dialog's scene comes after the command that opens it, yet it is played before that
    // command's checks run, because the command waits for the dialog.
    user.When("OpenDialog").Click("Cancel");
    Command(user, [] { return fvwf->Open1; }, [&] {
        caption = fvwf->Caption();
        text = EditorText();
    });
    user.When("OpenDialog").SetText("FileName", lower).Click("OK");
    // A second Open cancelled keeps the text and the upper-case name.
    Command(user, [] { return fvwf->Open1; }, [&] {
        EXPECT_EQ(fvwf->Caption(), caption);
        EXPECT_EQ(EditorText(), "from the file\n");
    });
    user.When("OpenDialog").Click("Cancel");
    // Save proposes the opened file by its real name, though the caption is upper case.
    Command(user, [] { return fvwf->Save1; }, [&] { EXPECT_EQ(fvwf->Caption(), upper(saved)); });
    user.When("SaveDialog")
        .Do([&] {
            // The dialog's property holds the full path, while its edit field shows only the last
            // part, so the two are kept apart and compared with different strings.
            proposed = fvwf->SaveDialog1->FileName();
            if (auto* e = ModalChild<QLineEdit>("FileName")) field = e->text().toStdString();
        })
        .SetText("FileName", saved)
        .Click("OK");
    // After New, Save proposes nothing.
    Command(user, [] { return fvwf->New1; }, [&] {
        EXPECT_EQ(fvwf->Caption(), "");
        EXPECT_EQ(EditorText(), "");
    });
    Command(user, [] { return fvwf->Save1; });
    user.When("SaveDialog").Do([&] { EXPECT_EQ(fvwf->SaveDialog1->FileName(), ""); }).Click("Cancel");
    user.When("ZELTextViewForm").CloseBox();
    EXPECT_TRUE(v.Execute());
    user.Finish();

    EXPECT_EQ(caption, upper(lower)) << "upper-cased: a to z only, the rest unchanged";
    EXPECT_EQ(text, "from the file\n");
    EXPECT_EQ(proposed, lower);
    EXPECT_EQ(field, "notes-1\xC3\xA9.txt") << "the dialog shows the real name";
    EXPECT_EQ(zeltest::ReadFile(saved), "from the file\n");
    // Exactly two entries: the cancelled dialogs and New raise no file event. The logged names are
    // in their original case, so the events run before the caption is upper-cased.
    EXPECT_EQ(log, (std::vector<String>{"OnOpenFile " + lower, "OnSaveFile " + saved})) << "the events see the name as chosen";
}

TEST_F(TextView, SaveRightAfterOpeningProposesTheEditorCaption) {
    TZELTextFileView v(nullptr);
    v.SetEditorCaption("draft.txt");
    String proposed;
    // No file has been opened, so the caption is all there is to propose. It is offered as it was
    // set, and cancelling the dialog still leaves "DRAFT.TXT" in the title.
    Command(user, [] { return fvwf->Save1; });
    user.When("SaveDialog").Do([&] { proposed = fvwf->SaveDialog1->FileName(); }).Click("Cancel");
    user.When("ZELTextViewForm").Do([] { EXPECT_EQ(fvwf->Caption(), "DRAFT.TXT"); }).CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_EQ(proposed, "draft.txt");
}

TEST_F(TextView, FilesOpenedAndSavedKeepTheirBytes) {
    struct Case {
        const char* what;
        String bytes;
    };
    // Cases with zero bytes pass their length explicitly, 10 and 12 bytes, since a plain literal
    // would end at the first zero. Some literals are split in two because a following letter such
    // as "b" would be read as part of the hex escape before it.
    const Case cases[] = {
        {"UTF-8", "gr\xC3\xBC\xC3\x9F dich\n\xE2\x82\xAC 5\t\xF0\x9F\x98\x80\n"},
        {"Windows-1252", "caf\xE9 \x80\x85 \x93quoted\x94 \x81\x8D\r\n"},
        {"CR LF", "one\r\ntwo\r\n\r\nfour\r\n"},
        {"no final line break", "last line open"},
        {"an empty file", ""},
        {"a byte order mark", "\xEF\xBB\xBFmarked\n"},
        {"blank lines at the end", "text\n\n\n"},
        {"mixed line breaks", "one\r\ntwo\nthree\rfour\r\n"},
        {"UTF-8 with a stray byte", "caf\xC3\xA9 \xE9t\xC3\xA9\n"},
        {"separators and a noncharacter", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xEF\xB7\x90\n"},
        {"UTF-16 with its mark", String("\xFF\xFE" "h\0\xE9\0\r\0\n\0", 10)},
        {"UTF-32 big-endian", String("\0\0\xFE\xFF\0\0\0x\0\0\0\n", 12)},
    };
    int n = 0;
    for (const Case& c : cases) {
        const String in = tmp.file("in" + std::to_string(n) + ".txt");
        const String out = tmp.file("out" + std::to_string(n++) + ".txt");
        zeltest::WriteFile(in, c.bytes);
        TZELTextFileView v(nullptr);
        v.SetOpenFileOnExecute(true);
        v.SetOpenFilename(in);
        // The first save goes to a new file and the second over the source. The second also shows
        // that saving does not disturb the encoding and line breaks remembered from loading.
        Command(user, [] { return fvwf->Save1; });
        user.When("SaveDialog").SetText("FileName", out).Click("OK");
        // Over the file it came from, too.
        Command(user, [] { return fvwf->Save1; });
        user.When("SaveDialog").SetText("FileName", in).Click("OK");
        user.When("ZELTextViewForm").CloseBox();
        v.Execute();
        user.Finish();
        EXPECT_EQ(zeltest::ReadFile(out), c.bytes) << c.what;
        EXPECT_EQ(zeltest::ReadFile(in), c.bytes) << c.what;
    }
}

TEST_F(TextView, GeneratedOddFilesComeBackThroughTheWindow) {
    // Besides plain text this mixes all kinds of line break, Unicode separators, stray and cut-off
    // UTF-8 bytes, a mark in odd places and a zero byte, so that joined at random they form files
    // no encoding fits cleanly.
    const String pieces[] = {"ab", "\n", "\r\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xB7\x90", "\xC3\xA9",
                             "\xE9", "\x80", "\xE2\x82", "\xEF\xBB\xBF", String(1, '\0'), "\t", "\xF0\x9F\x98\x80"};
    // The form is made directly and never shown, so loading and encoding are tested without a
    // component, a modal loop or the scripted user.
    TZELTextViewForm f(Application);
    // The seed is fixed, so the files are the same on each run and the number in a failure message
    // is enough to find the file again. The unsigned arithmetic wraps round by design.
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const String in = tmp.file("odd.txt");
    for (int n = 0; n < 1000; ++n) {
        String bytes;
        // The shift drops the low bits, which repeat quickly in a generator of this kind, and
        // keeps the number small enough to stay positive as an int. A file gets 0 to 29 pieces, so
        // empty files occur too.
        for (int k = static_cast<int>(next() >> 8) % 30; k > 0; --k) bytes += pieces[(next() >> 8) % std::size(pieces)];
        // True for n = 3, 43, 83 and so on, 25 files in all.
        if (n % 40 == 3) bytes = String("\xFF\xFE", 2) + bytes;  // a mark the rest does not bear out
        zeltest::WriteFile(in, bytes);
        f.LoadFile(in);
        // Three things together rebuild the file: the editor's text, the format found when
        // loading, and the tags that tell which break each line had. The text alone has lost the
        // difference between the breaks.
        const String back =
            ZELTextFiles::Encode(f.RichEdit1->TextBytes(), f.TextFormat(), f.RichEdit1->BreakTags());
        ASSERT_EQ(back, bytes) << "file " << n;
        // Ten of the thousand files, numbers 0 to 900 in hundreds, are also written out and read
        // back.
        if (n % 100 == 0) {  // the whole way to the disk now and then
            ASSERT_TRUE(f.SaveFile(in));
            ASSERT_EQ(zeltest::ReadFile(in), bytes) << "file " << n;
        }
    }
}

TEST_F(TextView, EditedLinesKeepTheirOwnLineBreaks) {
    // Three lines end in three different ways, and the last has no break, so a break that moves to
    // a wrong line shows at once.
    const String file = tmp.file("mixed.txt"), original = "a\r\nb\nc\rd";
    zeltest::WriteFile(file, original);
    TZELTextViewForm f(Application);
    f.LoadFile(file);
    auto* editor = static_cast<qt::TextEditor*>(f.RichEdit1->Widget());
    auto saved = [&] { return ZELTextFiles::Encode(f.RichEdit1->TextBytes(), f.TextFormat(), f.RichEdit1->BreakTags()); };
    // A new line takes the file's first line break; the others stay.
    f.RichEdit1->SetSelStart(3);  // the end of "b"
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "Y");
    // The Return adds a CR LF after "bX", as the file's first break is CR LF, and the "\n" that
    // used to follow "b" now follows "Y".
    EXPECT_EQ(saved(), "a\r\nbX\r\nY\nc\rd");
    // Joining two lines and undoing it all gives each break back.
    f.RichEdit1->SetSelStart(0);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Delete);
    // Delete at the end of the first line removes that line's break. The joined line keeps the
    // break of the lower one.
    EXPECT_EQ(saved(), "abX\r\nY\nc\rd");
    while (f.RichEdit1->CanUndo()) f.RichEdit1->Undo();
    EXPECT_EQ(saved(), original);
    // Lines() changes in place: the lines around keep theirs.
    f.RichEdit1->Lines()->Put(1, "B");
    f.RichEdit1->Lines()->Delete(0);
    EXPECT_EQ(saved(), "B\nc\rd");
}

TEST_F(TextView, LinesCountedShownPrintedAndSavedAgree) {
    // Lines put in by code, by the file and by typing are the same lines.
    const String pdf = tmp.file("lines.pdf"), out = tmp.file("lines.txt"), blank = tmp.file("blank.txt");
    zeltest::WriteFile(blank, "a\n\n");
    TZELTextFileView v(nullptr);
    // Values no count can have, so an event that is not called fails the checks below.
    int counted = -1, afterOpen = -1;
    // Add puts a line in with its end. Two calls must count as two lines, and the end of the
    // second must not show up as an empty third one when printed or saved.
    v.SetOnExecute([&](TObject*) {
        fvwf->RichEdit1->Lines()->Add("hello");
        fvwf->RichEdit1->Lines()->Add("world");
        counted = fvwf->RichEdit1->Lines()->Count();
    });
    // Runs after the file has been loaded, so "x" goes below its lines: "a", the blank line and
    // "x" make three.
    v.SetOnOpenFile([&](TObject*) {
        fvwf->RichEdit1->Lines()->Add("x");
        afterOpen = fvwf->RichEdit1->Lines()->Count();
    });
    Command(user, [] { return fvwf->Print1; });
    PrintToPdf(user, pdf);
    Command(user, [] { return fvwf->Save1; });
    user.When("SaveDialog").SetText("FileName", out).Click("OK");
    Command(user, [] { return fvwf->Open1; });
    user.When("OpenDialog").SetText("FileName", blank).Click("OK");
    Command(user, [] { return fvwf->Save1; });
    user.When("SaveDialog").SetText("FileName", blank).Click("OK");
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(zeltest::ReadPdf(pdf).Lines(), (std::vector<std::string>{"hello", "world"}));
    EXPECT_EQ(zeltest::ReadFile(out), "hello\nworld\n") << "no empty line gained";
    EXPECT_EQ(afterOpen, 3) << "a, the blank line, x";
    EXPECT_EQ(zeltest::ReadFile(blank), "a\n\nx\n") << "the blank line stays";
}

// ---- the status line, the keys and the bars ----

namespace {

QWidget* EditorWidget() { return fvwf->RichEdit1->Widget(); }
// Typing follows the focus, so the same helper writes into the editor or into the find bar's
// field, whichever is active.
void Keys(const char* text) { QTest::keyClicks(QApplication::focusWidget(), text); }
// A key goes to the focus widget; right after a nested dialog closes the focus
// may not be back yet, and then the key goes to the window, as it would on screen.
void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    if (!to && fvwf) to = fvwf->Widget();
    // Leaves this helper only; the scene that called it carries on after the failure.
    ASSERT_NE(to, nullptr) << "no window to type into";
    QTest::keyClick(to, k, m);
}
String Status() {
    String s;
    for (int i = 0; i < 3; ++i) s += (i ? " | " : "") + fvwf->StatusLine()->PanelText(i);
    return s;
}
String Selected() { return fvwf->RichEdit1->SelText(); }

}  // namespace

TEST_F(TextView, TheStatusLineTellsEncodingLineBreaksAndPlace) {
    struct Case {
        const char* what;
        String bytes;
        const char* status;
    };
    const Case cases[] = {
        {"UTF-8 with CR LF", "one\r\ntwo\r\n", "UTF-8 | CR LF | Line 1, column 1"},
        {"a byte order mark and mixed breaks", "\xEF\xBB\xBF" "a\nb\r\n", "UTF-8 with BOM | LF, mixed | Line 1, column 1"},
        {"8-bit", "caf\xE9\n", "Windows-1252 | LF | Line 1, column 1"},
        {"UTF-16", String("\xFF\xFE" "a\0\n\0", 6), "UTF-16 LE | LF | Line 1, column 1"},
    };
    for (const Case& c : cases) {
        const String file = tmp.file("status.txt");
        zeltest::WriteFile(file, c.bytes);
        TZELTextFileView v(nullptr);
        v.SetOpenFileOnExecute(true);
        v.SetOpenFilename(file);
        String seen, moved;
        user.When("ZELTextViewForm").Do([&] {
            seen = Status();
            // The keys need the editor in focus. Down and End then move the caret, which has to
            // change the place panel without any edit to the text.
            fvwf->RichEdit1->SetFocus();
            Key(Qt::Key_Down);
            Key(Qt::Key_End);
            moved = Status();
        }).CloseBox();
        v.Execute();
        user.Finish();
        EXPECT_EQ(seen, c.status) << c.what;
        EXPECT_NE(moved.find("Line 2"), String::npos) << c.what << ": " << moved;
    }
    // A new text, and the column counts characters, not bytes.
    TZELTextFileView v(nullptr);
    String typed;
    user.When("ZELTextViewForm").Type("RichEdit1", "x").Do([&] {
        fvwf->RichEdit1->SetSelText("\xC3\xA9\xE2\x82\xAC");
        typed = Status();
    }).CloseBox();
    v.Execute();
    user.Finish();
    // "x", "é" and "€" are three characters, so the caret stands in column 4. Counted in bytes, 1
    // + 2 + 3, it would be column 7.
    EXPECT_EQ(typed, "UTF-8 | LF | Line 1, column 4");
}

TEST_F(TextView, FindAndGoToLineAreBarsInsideTheEditor) {
    const String file = tmp.file("find.txt");
    // The offsets expected below come from this text: "Alpha" starts at 4 and "alpha" at 14. The
    // final break opens an empty last line, which makes five lines in all.
    zeltest::WriteFile(file, "one\nAlpha\ntwo alpha\nend\n");
    TZELTextFileView v(nullptr);
    v.SetOpenFileOnExecute(true);
    v.SetOpenFilename(file);
    std::vector<String> steps;
    user.When("ZELTextViewForm").Do([&] {
        // Taken before any bar is opened and compared at the end, since the find and go-to
        // commands must work without menu entries.
        const int entries = fvwf->MainMenu1->Items()->Count();
        fvwf->RichEdit1->SetFocus();
        Key(Qt::Key_G, Qt::ControlModifier);
        auto* bar = EditorWidget()->findChild<QWidget*>("FindBar");
        ASSERT_TRUE(bar && bar->isVisible());
        Keys("3");
        // Return moves the caret to the line typed and closes the bar, so the step recorded next
        // has no "(bar open)" added.
        Key(Qt::Key_Return);
        steps.push_back(Status() + (bar->isVisible() ? " (bar open)" : ""));
        Key(Qt::Key_F, Qt::ControlModifier);
        Keys("ALPHA");
        Key(Qt::Key_Return);
        steps.push_back(Format("%d %s", {fvwf->RichEdit1->SelStart(), Selected()}));
        Key(Qt::Key_Return);  // round the end, to the one in line 2
        auto* info = EditorWidget()->findChild<QLabel*>("FindInfo");
        steps.push_back(Format("%d %s %s", {fvwf->RichEdit1->SelStart(), Selected(), info->text().toStdString()}));
        // Searching backwards from the match at 4 meets nothing before it and goes round the
        // start, to 14 again.
        Key(Qt::Key_Return, Qt::ShiftModifier);  // back
        steps.push_back(Format("%d %s", {fvwf->RichEdit1->SelStart(), Selected()}));
        // Selects the old search text in the bar's field, so that "nowhere" replaces it.
        Key(Qt::Key_A, Qt::ControlModifier);
        Keys("nowhere");
        Key(Qt::Key_Return);
        steps.push_back(info->text().toStdString());
        // Closing the bar must also hand the focus back to the editor, or the next key would have
        // no proper target.
        Key(Qt::Key_Escape);
        steps.push_back(Format("%s %s", {bar->isVisible() ? "open" : "closed",
                                         QApplication::focusWidget() == EditorWidget() ? "editor" : "elsewhere"}));
        EXPECT_EQ(fvwf->MainMenu1->Items()->Count(), entries) << "no menu entry added";
        Key(Qt::Key_G, Qt::ControlModifier);
        Key(Qt::Key_A, Qt::ControlModifier);
        Keys("99");
        // 99 lies beyond the last line, so the bar stays open and shows the range that is allowed.
        Key(Qt::Key_Return);
        steps.push_back(info->text().toStdString());
        Key(Qt::Key_Escape);
    }).CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_EQ(steps, (std::vector<String>{"UTF-8 | LF | Line 3, column 1", "14 alpha", "4 Alpha Went round the end",
                                          "14 alpha", "Not found", "closed editor", "Enter a line number from 1 to 5"}));
}

TEST_F(TextView, FileCommandsHaveTheirKeysWhileTheyAreShown) {
    for (bool shown : {true, false}) {
        TZELTextFileView v(nullptr);
        // Hiding the File menu has to switch off its shortcuts as well, so in the second round
        // Ctrl+N must leave the text alone and Ctrl+Q must not close the window.
        v.SetMenuFile(shown);
        v.SetOnExecute([](TObject*) { fvwf->RichEdit1->SetTextBytes("some text\n"); });
        bool opened = false;
        String afterNew;
        user.When("ZELTextViewForm").Do([&] {
            fvwf->RichEdit1->SetFocus();
            Key(Qt::Key_N, Qt::ControlModifier);
            afterNew = EditorText();
        });
        // Queued only where the dialog will really open; otherwise the script would be left with a
        // scene that has no window.
        if (shown) {
            user.When("ZELTextViewForm").Do([&] { Key(Qt::Key_O, Qt::ControlModifier); });
            user.When("OpenDialog").Do([&] { opened = true; }).Click("Cancel");
        }
        user.When("ZELTextViewForm").Do([&] { Key(Qt::Key_Q, Qt::ControlModifier); });
        // With the menu hidden Ctrl+Q does nothing, and the close box is what ends Execute.
        if (!shown) user.When("ZELTextViewForm").CloseBox();
        v.Execute();
        user.Finish();
        EXPECT_EQ(afterNew, shown ? "" : "some text\n") << shown;
        EXPECT_EQ(opened, shown);
    }
}

TEST_F(TextView, ANewTextSavesAsUtf8WithLf) {
    const String out = tmp.file("new.txt");
    TZELTextFileView v(nullptr);
    user.When("ZELTextViewForm").Type("RichEdit1", "first").PressKey(VK_RETURN).Do([] {
        fvwf->RichEdit1->SetSelText("s\xC3\xA9" "cond");
    });
    Command(user, [] { return fvwf->Save1; });
    user.When("SaveDialog").SetText("FileName", out).Click("OK");
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    // No break was typed after the second line, yet the file ends with one. A file loaded without
    // a final break, by contrast, is saved without it.
    EXPECT_EQ(zeltest::ReadFile(out), "first\ns\xC3\xA9" "cond\n");
}

TEST_F(TextView, TextTheFileCannotHoldIsNeverWrittenAsQuestionMarks) {
    const String file = tmp.file("latin.txt");
    // The byte EF is "ï" in Windows-1252 and no valid UTF-8 here, so the file is taken for 8-bit
    // text, which has no arrow.
    const String original = "na\xEFve\r\n";
    zeltest::WriteFile(file, original);
    // The refusal comes first, because the second round loads the same file and needs it still in
    // its 8-bit form.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "write UTF-8" : "do not");
        log.clear();
        TZELTextFileView v(nullptr);
        v.SetOpenFileOnExecute(true);
        v.SetOpenFilename(file);
        Record(v);
        QString question;
        user.When("ZELTextViewForm").Do([] {
            // The editor counts bytes: "naïve" and its break are 7 bytes in UTF-8, so 6 is the
            // place just before the break.
            fvwf->RichEdit1->SetSelStart(static_cast<int>(EditorText().size()) - 1);  // the end of the line
            fvwf->RichEdit1->SetSelText(" \xE2\x86\x92 next");  // an arrow: not in Windows-1252
        });
        // The caption ends up in upper case whether the question was answered Yes or No, so one
        // check serves both rounds.
        Command(user, [] { return fvwf->Save1; }, [] { EXPECT_EQ(fvwf->Caption(), UpperCase(fvwf->Caption())); });
        user.When("SaveDialog").SetText("FileName", file).Click("OK");
        user.When("MessageBox").Do([&] { question = MessageText(); }).Click(yes ? "Yes" : "No");
        user.When("ZELTextViewForm").CloseBox();
        v.Execute();
        user.Finish();
        EXPECT_TRUE(question.contains("UTF-8")) << question.toStdString();
        if (yes) {
            // The whole file changes to UTF-8, so the old "ï" is now the two bytes C3 AF, while
            // the CR LF stays.
            EXPECT_EQ(zeltest::ReadFile(file), "na\xC3\xAFve \xE2\x86\x92 next\r\n") << "UTF-8, line breaks kept";
            EXPECT_EQ(log, (std::vector<String>{"OnSaveFile " + file}));
        } else {
            EXPECT_EQ(zeltest::ReadFile(file), original) << "nothing written";
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST_F(TextView, AnOpenThatCannotReadKeepsTheEditorsText) {
    const String fifo = tmp.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const String names[] = {"/proc/self/mem", fifo, "/dev/zero"};
    TZELTextFileView v(nullptr);
    v.SetEditorCaption("Keep me");
    Record(v);
    user.When("ZELTextViewForm").Type("RichEdit1", "unsaved work");
    // The three failures follow each other in one window, so the text must survive not just the
    // first error but the ones after it.
    for (const String& name : names) {
        Command(user, [] { return fvwf->Open1; }, [] {
            EXPECT_EQ(EditorText(), "unsaved work");
            EXPECT_EQ(fvwf->Caption(), "Keep me") << "not even upper-cased";
        });
        user.When("OpenDialog").SetText("FileName", name).Click("OK");
    }
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    // One message for each failed Open, in the order they were tried, which lets each be matched
    // with its file name by index.
    ASSERT_EQ(exceptions.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_NE(exceptions[i].find(names[i]), String::npos) << exceptions[i];
    EXPECT_TRUE(log.empty()) << "OnOpenFile is not called";
}

TEST_F(TextView, ASaveThatFailsKeepsTheOldFile) {
    const String file = tmp.file("old.txt");
    const String old = "the old content\n";
    zeltest::WriteFile(file, old);
    TZELTextFileView v(nullptr);
    v.SetEditorCaption("Caption");
    Record(v);
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit sends SIGXFSZ, which by default ends the process. Once the
    // signal is ignored the write fails with an error instead, and the viewer can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // 8192 bytes against a limit of 100 set later, so the new text cannot be written completely.
    user.When("ZELTextViewForm").Do([] { fvwf->RichEdit1->SetTextBytes(String(8192, 'n')); });
    Command(user, [] { return fvwf->Save1; }, [&] {
        // Lifts the limit as soon as the save has failed, before anything else in the process has
        // to write a file. It is restored once more after Execute in case this step was not
        // reached.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(fvwf->Caption(), "Caption") << "left as it was";
    });
    user.When("SaveDialog")
        .SetText("FileName", file)
        .Do([&] {
            // No room for the new text: the file size limit stands in for a full disk.
            struct rlimit small = saved;
            // Only the soft limit is lowered, since a process may raise that again up to its hard
            // limit without special rights.
            small.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &small);
        })
        .Click("OK");
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(zeltest::ReadFile(file), old);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("Cannot save"), String::npos) << exceptions[0];
    EXPECT_TRUE(log.empty()) << "OnSaveFile is not called";
}

TEST_F(TextView, SaveReplacesAnExistingFileWithoutAQuestion) {
    const String file = tmp.file("exists.txt");
    zeltest::WriteFile(file, "before\n");
    // A mode that differs from the usual one for new files, so a save that replaces the file
    // without carrying its permissions over would be noticed.
    chmod(file.c_str(), 0600);
    TZELTextFileView v(nullptr);
    user.When("ZELTextViewForm").Type("RichEdit1", "after");
    Command(user, [] { return fvwf->Save1; });
    user.When("SaveDialog").SetText("FileName", file).Click("OK");
    // If the save had asked about overwriting, that box would be the active modal window here and
    // not the viewer.
    user.When("ZELTextViewForm").Do([] { EXPECT_EQ(QApplication::activeModalWidget(), fvwf->Widget()); }).CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_EQ(zeltest::ReadFile(file), "after\n");
    struct stat st {};
    stat(file.c_str(), &st);
    // The mask leaves out the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "permissions kept";
}

TEST_F(TextView, WordWrapSwitchesTheEditorAndItsCheckMarkTogether) {
    TZELTextFileView v(nullptr);
    std::vector<std::pair<bool, bool>> states;
    // Takes the check mark and the editor's property at the same moment, so a pair with two
    // different values shows them out of step.
    auto note = [&] { states.emplace_back(fvwf->WordWrap1->Checked(), fvwf->RichEdit1->WordWrap()); };
    user.When("ZELTextViewForm").Do(note).Do([] { Choose(fvwf->WordWrap1); }).Do(note).Do([] {
        EXPECT_FALSE(static_cast<vcl::qt::TextEditor*>(fvwf->RichEdit1->Widget())->wordWrap());
        Choose(fvwf->WordWrap1);
    }).Do(note).CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}, {true, true}}));
}

TEST_F(TextView, ReadonlyStopsTypingButNotTheCommands) {
    const String file = tmp.file("r.txt");
    zeltest::WriteFile(file, "loaded\n");
    TZELTextFileView v(nullptr);
    v.SetReadonly(true);
    v.SetOpenFileOnExecute(true);
    v.SetOpenFilename(file);
    // Read-only applies to the keyboard alone: New still empties the editor and Open still fills
    // it, and typing afterwards changes nothing.
    Command(user, [] { return fvwf->New1; }, [] { EXPECT_EQ(EditorText(), ""); });
    Command(user, [] { return fvwf->Open1; }, [] { EXPECT_EQ(EditorText(), "loaded\n"); });
    user.When("OpenDialog").SetText("FileName", file).Click("OK");
    user.When("ZELTextViewForm").Type("RichEdit1", "x").Do([] { EXPECT_EQ(EditorText(), "loaded\n"); }).CloseBox();
    v.Execute();
    user.Finish();
}

TEST_F(TextView, FontsAndBackgroundComeFromTheirDialogs) {
    TZELTextFileView v(nullptr);
    TFont mono;
    mono.SetName("DejaVu Sans Mono");
    // A font that differs from the dialog's design font, so the first font recorded below shows
    // which of the two the dialog started with.
    v.Setfont(&mono);
    QFont offered[2];
    QColor chosen(0x12, 0x34, 0x56);
    Command(user, [] { return fvwf->Font1; }, [] {
        EXPECT_EQ(fvwf->RichEdit1->Font()->Name(), "DejaVu Serif");
        EXPECT_EQ(fvwf->RichEdit1->Font()->Size(), 20);
    });
    user.When("FontDialog").Do([&] {
        auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        offered[0] = d->currentFont();
        QFont f("DejaVu Serif");
        f.setPointSize(20);
        d->setCurrentFont(f);
    }).Click("OK");
    // The dialog opens with its last font, not the editor's; Cancel changes nothing.
    Command(user, [] { return fvwf->Font1; }, [] { EXPECT_EQ(fvwf->RichEdit1->Font()->Size(), 20); });
    user.When("FontDialog").Do([&] {
        offered[1] = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())->currentFont();
    }).Click("Cancel");
    // TColor keeps red in the lowest byte, so red 12, green 34 and blue 56 become 0x563412.
    Command(user, [] { return fvwf->Background1; }, [] { EXPECT_EQ(fvwf->RichEdit1->Color(), TColor(0x563412)); });
    user.When("ColorDialog").Do([&] {
        qobject_cast<QColorDialog*>(QApplication::activeModalWidget())->setCurrentColor(chosen);
    }).Click("OK");
    // The same value is expected after a cancelled dialog, which must leave the colour as it was.
    Command(user, [] { return fvwf->Background1; }, [] { EXPECT_EQ(fvwf->RichEdit1->Color(), TColor(0x563412)); });
    user.When("ColorDialog").Click("Cancel");
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_NE(offered[0].family(), "DejaVu Sans Mono") << "the dialog's own design font, not the editor's";
    EXPECT_EQ(offered[1].family(), "DejaVu Serif");
    EXPECT_EQ(offered[1].pointSize(), 20);
}

TEST_F(TextView, ExitFiresOnExitWhileTheWindowIsStillThere) {
    TZELTextFileView v(nullptr);
    bool open = false;
    String text;
    bool windowSent = false;
    v.SetOnExit([&](TObject* s) {
        // The second half rules out a match between two null pointers.
        windowSent = s == fvwf && s;
        open = fvwf && fvwf->Widget()->isVisible();
        text = EditorText();
    });
    // No close step is needed, as Exit itself ends the modal loop once the event has returned.
    user.When("ZELTextViewForm").Type("RichEdit1", "still here").Do([] { Choose(fvwf->Exit1); });
    EXPECT_TRUE(v.Execute());
    user.Finish();
    EXPECT_TRUE(windowSent) << "the window, not the component, is the sender";
    EXPECT_TRUE(open);
    EXPECT_EQ(text, "still here");

    // A failing OnExit keeps the window open; the close box closes without OnExit.
    int exits = 0;
    v.SetOnExit([&](TObject*) {
        ++exits;
        throw Exception("exit failed");
    });
    // The error is caught inside the window's loop and recorded, and the modal result stays
    // mrNone, so the loop goes on until the close box is used. That way out does not call OnExit,
    // and the count stays at 1.
    user.When("ZELTextViewForm").Do([] { Choose(fvwf->Exit1); }).Do([] {
        EXPECT_TRUE(fvwf->Widget()->isVisible());
        EXPECT_EQ(fvwf->ModalResult(), mrNone);
    }).CloseBox();
    EXPECT_TRUE(v.Execute());
    user.Finish();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(exceptions, (std::vector<String>{"exit failed"}));
}

TEST_F(TextView, AFailingFileEventLeavesTheCaptionAsTheEventSawIt) {
    const String file = tmp.file("lower.txt");
    zeltest::WriteFile(file, "x\n");
    TZELTextFileView v(nullptr);
    v.SetOnOpenFile([](TObject*) { throw Exception("open event failed"); });
    String caption;
    Command(user, [] { return fvwf->Open1; }, [&] { caption = fvwf->Caption(); });
    user.When("OpenDialog").SetText("FileName", file).Click("OK");
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    // The file name becomes the caption before the event and is upper-cased after it, so an
    // exception in between leaves the name as it was chosen.
    EXPECT_EQ(caption, file) << "not upper-cased";
    EXPECT_EQ(exceptions, (std::vector<String>{"open event failed"}));
}

// ---- printing ----

TEST_F(TextView, PrintsEveryLineInTheEditorsFont) {
    const String pdf = tmp.file("lines.pdf");
    TZELTextFileView v(nullptr);
    TFont big;
    big.SetName("DejaVu Serif");
    big.SetSize(28);
    v.Setfont(&big);
    v.SetOnExecute([](TObject*) {
        // Covers a leading tab, letters outside ASCII and a last line without a break. The tab
        // only moves its line, so the text read back from the PDF is plain "Tabbed".
        fvwf->RichEdit1->SetTextBytes("Alpha line\n\tTabbed\nGr\xC3\xBC\xC3\x9F" "e\nOmega");
    });
    Command(user, [] { return fvwf->Print1; });
    PrintToPdf(user, pdf);
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    EXPECT_TRUE(exceptions.empty());
    zeltest::Pdf doc = zeltest::ReadPdf(pdf);
    EXPECT_EQ(doc.Lines(), (std::vector<std::string>{"Alpha line", "Tabbed", "Gr\xC3\xBC\xC3\x9F" "e", "Omega"}));
    std::vector<zeltest::Word> words = zeltest::ReadWords(pdf);
    ASSERT_FALSE(words.empty());
    // Set a little below the 28 points asked for, which leaves room for rounding while ordinary
    // text sizes fall short of it.
    for (const zeltest::Word& w : words) EXPECT_GT(w.height, 24) << w.text << ": printed in the large font";
    EXPECT_NE(zeltest::RunTool("pdffonts", {QString::fromStdString(pdf)}).indexOf("Serif"), -1);
    EXPECT_FALSE(Printer()->Printing());
}

TEST_F(TextView, PrintingAnEmptyEditorStartsAndEndsAJob) {
    const String pdf = tmp.file("empty.pdf");
    TZELTextFileView v(nullptr);
    Command(user, [] { return fvwf->Print1; });
    PrintToPdf(user, pdf);
    // Cancelled, nothing is printed.
    Command(user, [] { return fvwf->Print1; });
    user.When("PrintDialog").Click("Cancel");
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    zeltest::Pdf doc = zeltest::ReadPdf(pdf);
    // Even without text the job produces one page, which is blank. The second, cancelled dialog
    // must not start another job.
    EXPECT_EQ(doc.pages, 1);
    EXPECT_TRUE(doc.Lines().empty());
    EXPECT_FALSE(Printer()->Printing());
}

TEST_F(TextView, PrintingHonoursThePageRange) {
    const String pdf = tmp.file("range.pdf");
    TZELTextFileView v(nullptr);
    v.SetOnExecute([](TObject*) {
        String text;
        // Three digits with leading zeros keep the lines equally long, and 300 of them run past
        // page 3, so there are pages on both sides of the range to leave out.
        for (int i = 1; i <= 300; ++i) text += Format("Line %03d\n", {i});
        fvwf->RichEdit1->SetTextBytes(text);
    });
    Command(user, [] { return fvwf->Print1; });
    PrintToPdf(user, pdf, 2, 3);
    user.When("ZELTextViewForm").CloseBox();
    v.Execute();
    user.Finish();
    zeltest::Pdf doc = zeltest::ReadPdf(pdf);
    EXPECT_EQ(doc.pages, 2);
    std::vector<std::string> lines = doc.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front(), "Line 001") << "page 1 is left out";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Line 300"), 0) << "the last page is left out";
    // The pages printed follow each other: consecutive line numbers.
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::stoi(lines[i].substr(5)), std::stoi(lines[i - 1].substr(5)) + 1) << lines[i];
}
