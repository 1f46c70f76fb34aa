// Common controls: the rich-text editor's lines, files, wrapping, keys,
// undo and clipboard, large texts; the status bar's panels.
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "TestSession.h"
#include "WindowTest.h"
#include "vcl/ComCtrls.h"
#include "vcl/qt/TextEditor_p.h"

using namespace vcl;

namespace {

class ComCtrls : public zeltest::WindowTest {
protected:
    // The cast is not checked at run time. It relies on a TRichEdit being backed by a
    // qt::TextEditor.
    static qt::TextEditor* EditOf(const TRichEdit& e) { return static_cast<qt::TextEditor*>(e.Widget()); }

    // A shown form holding an editor (and a button to take the focus).
    struct Window {
        // The form has no owner and lives inside this struct. It owns the editor and the button,
        // so the two raw pointers are good for as long as the struct exists and must not be
        // deleted by a test.
        TForm form{nullptr};
        TRichEdit* edit;
        TButton* button;
        // The owner passed to a constructor settles who deletes a control, while SetParent settles
        // where it is shown; both are needed. The names matter too, since the scripted user finds
        // the form and the editor by them.
        Window() {
            form.SetName("EditorForm");
            form.SetBounds(50, 50, 320, 240);
            edit = new TRichEdit(&form);
            edit->SetName("RichEdit1");
            edit->SetParent(&form);
            edit->SetBounds(0, 0, 300, 150);
            button = new TButton(&form);
            button->SetName("Button1");
            button->SetParent(&form);
            button->SetBounds(10, 160, 75, 25);
            // With the editor as the active control, keys pressed right after the form opens go to
            // it and not to the button.
            form.SetActiveControl(edit);
        }
    };
};

}  // namespace

TEST_F(ComCtrls, LinesAreTheDocumentsLines) {
    // Each case starts from a text, changes the lines and expects the text after.
    struct Case {
        const char* what;
        const char* start;
        // Gets the editor's own line list, so the edits act on the document directly and not on a
        // copy.
        std::function<void(TStrings&)> change;
        const char* text;
        int count;
    };
    const Case cases[] = {
        {"empty", "", [](TStrings&) {}, "", 0},
        {"a final break adds no line", "a\nb\n", [](TStrings&) {}, "a\nb\n", 2},
        {"no final break", "a\nb", [](TStrings&) {}, "a\nb\n", 2},
        {"empty lines count", "\n\n", [](TStrings&) {}, "\n\n", 2},
        {"add to empty", "", [](TStrings& l) { l.Add("one"); }, "one\n", 1},
        {"add after a final break", "a\n", [](TStrings& l) { l.Add("b"); }, "a\nb\n", 2},
        {"add without a final break", "a", [](TStrings& l) { l.Add("b"); }, "a\nb\n", 2},
        {"add an empty line", "a\n", [](TStrings& l) { l.Add(""); }, "a\n\n", 2},
        {"insert first", "b\nc\n", [](TStrings& l) { l.Insert(0, "a"); }, "a\nb\nc\n", 3},
        {"insert in the middle", "a\nc\n", [](TStrings& l) { l.Insert(1, "b"); }, "a\nb\nc\n", 3},
        {"put", "a\nb\nc\n", [](TStrings& l) { l.Put(1, "B"); }, "a\nB\nc\n", 3},
        {"delete first", "a\nb\n", [](TStrings& l) { l.Delete(0); }, "b\n", 1},
        {"delete last", "a\nb\n", [](TStrings& l) { l.Delete(1); }, "a\n", 1},
        {"delete last without a break", "a\nb", [](TStrings& l) { l.Delete(1); }, "a\n", 1},
        {"delete the only line", "a", [](TStrings& l) { l.Delete(0); }, "", 0},
        {"clear", "a\nb\n", [](TStrings& l) { l.Clear(); }, "", 0},
        {"CR LF and CR are breaks", "a\r\nb\rc", [](TStrings&) {}, "a\nb\nc\n", 3},
        {"assign", "x", [](TStrings& l) { TStringList s{"1", "2"}; l.Assign(&s); }, "1\n2\n", 2},
    };
    // A fresh editor for each case keeps the undo history, the text and the caret of one from
    // leaking into the next.
    for (const Case& c : cases) {
        TRichEdit e(nullptr);
        e.Lines()->SetText(c.start);
        c.change(*e.Lines());
        EXPECT_EQ(e.Lines()->Text(), c.text) << c.what;
        EXPECT_EQ(e.Lines()->Count(), c.count) << c.what;
        String joined;
        // Reads the lines through Get as well, because Text and Get could disagree on where a line
        // ends. For "a\r\nb\rc" both routes must give "a\nb\nc\n".
        for (int i = 0; i < e.Lines()->Count(); ++i) joined += e.Lines()->Get(i) + "\n";
        EXPECT_EQ(joined, c.text) << c.what << ": the lines one by one";
    }
    TRichEdit e(nullptr);
    e.Lines()->SetText("a\nb\n");
    EXPECT_THROW(e.Lines()->Get(2), EListError);
    EXPECT_THROW(e.Lines()->Get(-1), EListError);
    // With two lines, index 2 would append and 3 is the first one refused.
    EXPECT_THROW(e.Lines()->Insert(3, "x"), EListError);
    EXPECT_THROW(e.Lines()->Delete(2), EListError);
    EXPECT_EQ(e.Lines()->IndexOf("B"), 1);
    // The control's text is the document as it stands.
    e.SetText("x\ny");
    // Text returns the document without adding a break, while Lines()->Text() ends the last line
    // with one.
    EXPECT_EQ(e.Text(), "x\ny");
    EXPECT_EQ(e.Lines()->Text(), "x\ny\n");
}

TEST_F(ComCtrls, PlainTextFilesRoundTrip) {
    zeltest::TempDir dir;
    struct Case {
        const char* what;
        std::string file;
        int count;
        std::string saved;
    };
    // The Latin-1 bytes are not valid UTF-8 and must survive loading and saving unaltered. Their
    // literal is split before the "e", which would otherwise be read as part of the hexadecimal
    // escape. The NUL case states its length of 7 bytes, as the literal would end at the NUL.
    const Case cases[] = {
        {"UTF-8 text", "grüße\nzweite Zeile\n", 2, "grüße\nzweite Zeile\n"},
        {"Latin-1 keeps its bytes", "gr\xfc\xdf" "e\n\xe9t\xe9\n", 2, "gr\xfc\xdf" "e\n\xe9t\xe9\n"},
        {"CR LF lines come back with LF", "one\r\ntwo\r\n", 2, "one\ntwo\n"},
        {"a last line without a break gets one", "one\ntwo", 2, "one\ntwo\n"},
        {"tabs and a NUL byte", std::string("a\tb\n\0c\n", 7), 2, std::string("a\tb\n\0c\n", 7)},
        {"empty file", "", 0, ""},
    };
    for (const Case& c : cases) {
        zeltest::WriteFile(dir.file("in.txt"), c.file);
        TRichEdit e(nullptr);
        e.SetPlainText(true);
        e.Lines()->LoadFromFile(dir.file("in.txt"));
        EXPECT_EQ(e.Lines()->Count(), c.count) << c.what;
        // Loading puts text into the editor but counts as a fresh start, not as an edit by the
        // user.
        EXPECT_FALSE(e.Modified()) << c.what;
        e.Lines()->SaveToFile(dir.file("out.txt"));
        EXPECT_EQ(zeltest::ReadFile(dir.file("out.txt")), c.saved) << c.what;
    }
    // Bytes are kept as they came in, UTF-8 or not, side by side.
    TRichEdit e(nullptr);
    // A lone \xe9 is Latin-1, while the lines added next are UTF-8. One document holds both, so no
    // single encoding can be applied to the whole text on the way out.
    e.SetTextBytes("caf\xe9\n");
    EXPECT_EQ(e.Lines()->Get(0), "caf\xe9");
    e.Lines()->Add("na\xc3\xafve");  // UTF-8 "naïve"
    e.Lines()->Add("\xe2\x82\xac");  // the euro sign
    EXPECT_EQ(e.TextBytes(), "caf\xe9\nna\xc3\xafve\n\xe2\x82\xac\n");

    EXPECT_THROW(e.Lines()->LoadFromFile(dir.file("missing.txt")), EInOutError);
    EXPECT_EQ(e.Lines()->Count(), 3) << "a failed load changes nothing";
}

TEST_F(ComCtrls, WordWrapWrapsAtTheWidthOrRunsOn) {
    Window w;
    TRichEdit* e = w.edit;
    e->SetScrollBars(ssBoth);
    // The line has 801 characters, far more than fit across an editor 300 wide, so it has to take
    // several rows when wrapped.
    e->Lines()->Add(String(400, 'x') + " " + String(400, 'y'));
    w.form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.Widget()));
    qt::TextEditor* q = EditOf(*e);
    // A function and not a stored number, because the row count changes with each switch of the
    // wrapping.
    auto lineCount = [&] { return q->rowCount(0); };
    EXPECT_TRUE(e->WordWrap()) << "the control wraps by default";
    // Gives the event loop a turn, so that pending layout work is done before the rows and the
    // scroll range are measured.
    QTest::qWait(10);
    EXPECT_GT(lineCount(), 1);
    // A maximum of 0 means there is nothing to scroll sideways: wrapped text must not be wider
    // than the view.
    EXPECT_EQ(q->horizontalScrollBar()->maximum(), 0);
    e->SetWordWrap(false);
    QTest::qWait(10);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_GT(q->horizontalScrollBar()->maximum(), 0);
    e->SetWordWrap(true);
    QTest::qWait(10);
    EXPECT_GT(lineCount(), 1);
    w.form.Hide();
}

TEST_F(ComCtrls, ScrollBarsHideOrStayDisabled) {
    Window w;
    TRichEdit* e = w.edit;
    qt::TextEditor* q = EditOf(*e);
    e->SetScrollBars(ssBoth);
    // With hiding off, the bars stay visible even when the text fits and are disabled instead. A
    // hundred lines then overflow the height of 150 and enable the vertical one.
    e->SetHideScrollBars(false);
    w.form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.Widget()));
    EXPECT_TRUE(q->verticalScrollBar()->isVisible());
    EXPECT_TRUE(q->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(q->verticalScrollBar()->isEnabled()) << "nothing to scroll";
    for (int i = 0; i < 100; ++i) e->Lines()->Add("line");
    QTest::qWait(10);
    EXPECT_TRUE(q->verticalScrollBar()->isEnabled());
    // Leaving out a direction turns that bar off altogether. For a direction that is asked for,
    // hiding makes it appear as needed.
    e->SetScrollBars(ssVertical);
    EXPECT_EQ(q->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    e->SetHideScrollBars(true);
    EXPECT_EQ(q->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // Having no bars wins over the hide setting, which is still on from the step before.
    e->SetScrollBars(ssNone);
    EXPECT_EQ(q->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    w.form.Hide();
}

TEST_F(ComCtrls, TabAndEnterFollowWantTabsAndWantReturns) {
    struct Case {
        bool wantTabs;
        bool wantReturns;
        unsigned short key;
        TShiftState shift;
        const char* text;
        bool focusStays;
    };
    // An unwanted Tab leaves the text alone and moves the focus away. An unwanted Enter is
    // dropped, but the focus stays. Ctrl+Enter puts in a break even when Enter is not wanted.
    const Case cases[] = {
        {true, true, VK_TAB, {}, "ab\t", true},
        {false, true, VK_TAB, {}, "ab", false},
        {false, true, VK_RETURN, {}, "ab\n", true},
        {false, true, VK_RETURN, {ssShift}, "ab\n", true},
        {false, false, VK_RETURN, {}, "ab", true},
        {false, false, VK_RETURN, {ssCtrl}, "ab\n", true},
    };
    for (const Case& c : cases) {
        Window w;
        w.edit->SetWantTabs(c.wantTabs);
        w.edit->SetWantReturns(c.wantReturns);
        bool focused = false;
        // The script is set up before ShowModal because that call does not return until the form
        // closes. The focus is noted from within the script, between the key and the closing, as
        // it cannot be judged once the form is gone.
        user.When("EditorForm").Type("RichEdit1", "ab").PressKey(c.key, c.shift).Do([&] { focused = w.edit->Focused(); }).CloseBox();
        w.form.ShowModal();
        EXPECT_EQ(w.edit->TextBytes(), c.text) << c.key << " tabs " << c.wantTabs << " returns " << c.wantReturns;
        EXPECT_EQ(focused, c.focusStays) << c.key << " tabs " << c.wantTabs;
    }
}

TEST_F(ComCtrls, UndoRedoModifiedAndOnChange) {
    Window w;
    TRichEdit* e = w.edit;
    e->SetTextBytes("start");
    EXPECT_FALSE(e->CanUndo()) << "a whole text set is not undone";
    int changes = 0;
    e->OnChange = [&](TObject* s) { EXPECT_EQ(s, e); ++changes; };
    // Ctrl+End moves the caret behind "start" first, so the typed text is appended wherever the
    // caret was.
    user.When("EditorForm")
        .PressKey(VK_END, {ssCtrl})
        .Type("RichEdit1", " more")
        .Do([&] {
            EXPECT_TRUE(e->Modified());
            EXPECT_EQ(e->TextBytes(), "start more");
            // One Undo takes back the whole of " more": characters typed in a row form a single
            // step.
            e->Undo();
            EXPECT_EQ(e->TextBytes(), "start");
            EXPECT_TRUE(e->CanRedo());
            e->Redo();
            EXPECT_EQ(e->TextBytes(), "start more");
        })
        .CloseBox();
    w.form.ShowModal();
    // Typing " more" takes five characters, and the undo and the redo change the text as well. A
    // lower bound is enough, as the exact number of events is not the point here.
    EXPECT_GE(changes, 5);
    // BeginUpdate gathers the changes into one OnChange.
    changes = 0;
    e->Lines()->BeginUpdate();
    for (int i = 0; i < 10; ++i) e->Lines()->Add("x");
    EXPECT_EQ(changes, 0);
    // Changes made between the two calls are held back, and closing the block reports them as one.
    e->Lines()->EndUpdate();
    EXPECT_EQ(changes, 1);
    e->SetModified(false);
    EXPECT_FALSE(e->Modified());
    // A read-only editor refuses typing; the program still changes it.
    e->SetReadOnly(true);
    // Read-only applies to the user's keys, not to calls from the program, so both this text and
    // the later Add get through.
    e->SetTextBytes("fixed");
    user.When("EditorForm").Type("RichEdit1", "zz").PressKey(VK_RETURN).CloseBox();
    w.form.ShowModal();
    EXPECT_EQ(e->TextBytes(), "fixed");
    e->Lines()->Add("added");
    // "fixed" had no final break, so Add first ends that line and then puts its own after it.
    EXPECT_EQ(e->TextBytes(), "fixed\nadded\n");
}

TEST_F(ComCtrls, SelectionInBytesAndTheClipboard) {
    TRichEdit e(nullptr);
    e.SetTextBytes("h\xc3\xa9llo\nw\xc3\xb6rld");  // "héllo\nwörld"
    // Positions count bytes, not characters: h is 0, é takes 1 and 2, the break is 6 and w is 7.
    // The word after the break has five letters but six bytes, since ö takes two.
    e.SetSelStart(7);
    EXPECT_EQ(e.SelStart(), 7);
    EXPECT_EQ(e.SelLength(), 0);
    e.SetSelLength(6);
    EXPECT_EQ(e.SelText(), "w\xc3\xb6rld");
    EXPECT_EQ(e.SelLength(), 6);
    e.SetSelStart(2);  // inside the two bytes of é: the character before it
    EXPECT_EQ(e.SelStart(), 1);
    // Seven bytes from position 1 are é with two, then l, l, o, the break and w. Replacing them
    // leaves h in front and "\xc3\xb6rld" behind.
    e.SetSelLength(7);
    EXPECT_EQ(e.SelText(), "\xc3\xa9llo\nw");
    e.SetSelText("ey, ");
    EXPECT_EQ(e.TextBytes(), "hey, \xc3\xb6rld");

    e.SelectAll();
    EXPECT_EQ(e.SelLength(), static_cast<int>(e.TextBytes().size()));
    e.CutToClipboard();
    EXPECT_EQ(e.TextBytes(), "");
    // A paste leaves the caret behind the inserted text, so the second copy follows the first and
    // does not land in front of it.
    e.PasteFromClipboard();
    e.PasteFromClipboard();
    EXPECT_EQ(e.TextBytes(), "hey, \xc3\xb6rldhey, \xc3\xb6rld");
    e.SetSelStart(0);
    e.SetSelLength(3);
    e.CopyToClipboard();
    e.SetSelStart(1000);
    EXPECT_EQ(e.SelStart(), static_cast<int>(e.TextBytes().size())) << "clamped to the end";
    e.PasteFromClipboard();
    EXPECT_EQ(e.TextBytes(), "hey, \xc3\xb6rldhey, \xc3\xb6rldhey");
    e.SetSelStart(0);
    // The first five bytes are "hey, ", which are removed without going to the clipboard.
    e.SetSelLength(5);
    e.ClearSelection();
    EXPECT_EQ(e.TextBytes(), "\xc3\xb6rldhey, \xc3\xb6rldhey");
}

TEST_F(ComCtrls, HideSelectionHidesItWithoutTheFocus) {
    for (bool hide : {true, false}) {
        Window w;
        TRichEdit* e = w.edit;
        e->SetHideSelection(hide);
        e->SetTextBytes(String(30, 'W'));
        e->SelectAll();
        w.form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.Widget()));
        w.form.Widget()->activateWindow();
        // The selection is made before the focus moves to the button, so the picture shows a
        // selected text in an editor that does not have the focus.
        w.button->SetFocus();
        QTest::qWait(10);
        ASSERT_FALSE(e->Focused());
        // The viewport alone is grabbed, which leaves the scroll bars and the frame out of the
        // pixel count. Pixels are matched against the exact highlight colour of the active state.
        QImage img = EditOf(*e)->viewport()->grab().toImage();
        QColor highlight = EditOf(*e)->palette().color(QPalette::Active, QPalette::Highlight);
        int lit = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == highlight) ++lit;
        // Hidden means not a single highlighted pixel. Otherwise a modest minimum is enough,
        // because the letters cover part of the highlighted area.
        if (hide) EXPECT_EQ(lit, 0);
        else EXPECT_GT(lit, 50);
        w.form.Hide();
    }
}

TEST_F(ComCtrls, ALargeTextLoadsInOneGo) {
    // About 20 MB in 400 000 lines.
    String line = "The quick brown fox jumps over the lazy dog, again and again and again.";
    String text;
    const int n = 400000;
    // The number has at most six digits, up to 399999, and the space and the break make it 8 extra
    // bytes per line. The string therefore never has to grow while it is filled.
    text.reserve((line.size() + 8) * n);
    for (int i = 0; i < n; ++i) {
        text += std::to_string(i);
        text += ' ';
        text += line;
        text += '\n';
    }
    zeltest::TempDir dir;
    zeltest::WriteFile(dir.file("big.txt"), text);

    Window w;
    TRichEdit* e = w.edit;
    e->SetScrollBars(ssBoth);
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    e->Lines()->LoadFromFile(dir.file("big.txt"));
    EXPECT_EQ(changes, 1) << "one change for the whole text";
    // The store sees n breaks and so n + 1 lines, the last one empty. The line list does not count
    // that one and reports n.
    EXPECT_EQ(EditOf(*e)->store().lineCount(), n + 1) << "the empty line after the last break";
    ASSERT_EQ(e->Lines()->Count(), n);
    EXPECT_EQ(e->Lines()->Get(n - 1), std::to_string(n - 1) + " " + line);
    EXPECT_EQ(e->Lines()->Get(123456), "123456 " + line);
    w.form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.Widget()));
    // Still an editor: the end is reachable and takes typing.
    e->SetSelStart(static_cast<int>(text.size()));
    // The caret sits on the empty line after the last break, so "end" fills that line and the
    // count goes up by one without a new break. Saving then supplies the break that is missing.
    e->SetSelText("end");
    EXPECT_EQ(e->Lines()->Count(), n + 1);
    EXPECT_EQ(e->Lines()->Get(n), "end");
    e->Lines()->SaveToFile(dir.file("out.txt"));
    EXPECT_EQ(zeltest::ReadFile(dir.file("out.txt")), text + "end\n");
    w.form.Hide();
}

TEST_F(ComCtrls, TheEditorFromAFormFile) {
    TForm form(nullptr);
    ReadComponentFromText(&form, R"(object Viewer: TForm
  object RichEdit1: TRichEdit
    Left = 0
    Top = 0
    Width = 370
    Height = 234
    Align = alClient
    HideScrollBars = False
    HideSelection = False
    Lines.Strings = (
      'RichEdit1')
    PlainText = True
    ScrollBars = ssBoth
    WantTabs = True
    WordWrap = False
  end
end
)");
    auto* e = BindField<TRichEdit>(&form, "RichEdit1");
    // The text came in as a list of lines, so its single line ends with a break. Filling it from
    // the form text must not mark the editor as modified.
    EXPECT_EQ(e->TextBytes(), "RichEdit1\n");
    EXPECT_FALSE(e->Modified());
    EXPECT_TRUE(e->PlainText());
    EXPECT_TRUE(e->WantTabs());
    EXPECT_FALSE(e->WordWrap());
    EXPECT_EQ(e->ScrollBars(), ssBoth);
    EXPECT_EQ(e->Color(), clWindow);
    // Both bars are asked for and hiding is off, which together make the bar permanent.
    EXPECT_EQ(EditOf(*e)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(EditOf(*e)->wordWrap());
    // Writing leaves out properties that have their default value. The two searches that must find
    // nothing prove this for values the editor starts with, and the indentation checked shows the
    // nesting inside the form.
    String written = WriteComponentToText(&form);
    EXPECT_NE(written.find("    ScrollBars = ssBoth\n"), String::npos) << written;
    EXPECT_NE(written.find("    Lines.Strings = (\n      'RichEdit1')\n"), String::npos) << written;
    EXPECT_EQ(written.find("Color"), String::npos) << "clWindow is the editor's default";
    EXPECT_EQ(written.find("WantReturns"), String::npos);
}

TEST_F(ComCtrls, StatusBarPanelsAndTheSimplePanel) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    ReadComponentFromText(&form, R"(object Status: TForm
  object StatusBar1: TStatusBar
    SimplePanel = True
    SimpleText = 'Ready'
    SizeGrip = False
  end
end
)");
    auto* sb = BindField<TStatusBar>(&form, "StatusBar1");
    auto* q = static_cast<QStatusBar*>(sb->Widget());
    EXPECT_EQ(sb->Align(), alBottom);
    EXPECT_FALSE(sb->TabStop());
    EXPECT_FALSE(q->isSizeGripEnabled());
    // The label is looked up by its Qt object name, which the test thereby fixes, as it does for
    // "Panel0" and "Panel1" further down.
    auto* simple = q->findChild<QLabel*>("SimpleText");
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->text(), "Ready");
    // In simple mode PanelText(0) gives the simple text; once the mode is off, the same call gives
    // the text of the first panel.
    EXPECT_EQ(sb->PanelText(0), "Ready");
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    EXPECT_EQ(sb->Top() + sb->Height(), form.ClientHeight()) << "at the bottom";
    EXPECT_EQ(sb->Width(), form.ClientWidth());
    EXPECT_TRUE(simple->isVisible());

    // The panels are added while the simple text is still showing, so they must be kept and then
    // appear when the mode is switched off.
    sb->Panels()->Add()->SetText("Line 1");
    TStatusPanel* second = sb->Panels()->Add();
    second->SetText("Saved");
    second->SetAlignment(taRightJustify);
    sb->Panels()->Items(0)->SetWidth(120);
    sb->SetSimplePanel(false);
    EXPECT_FALSE(simple->isVisible());
    QTest::qWait(10);
    auto* p0 = q->findChild<QLabel*>("Panel0");
    auto* p1 = q->findChild<QLabel*>("Panel1");
    ASSERT_TRUE(p0 && p1);
    EXPECT_EQ(p0->text(), "Line 1");
    EXPECT_EQ(p0->width(), 120);
    EXPECT_EQ(p1->text(), "Saved");
    EXPECT_TRUE(p1->alignment() & Qt::AlignRight);
    // The form is 400 wide and the first panel takes 120, so the second ends up wider although it
    // was given no width.
    EXPECT_GT(p1->width(), 120) << "the last panel takes the rest";
    EXPECT_TRUE(p0->isVisible());
    // Deleting the first panel moves "Saved" down to index 0 and leaves index 1 out of range.
    sb->Panels()->Delete(0);
    EXPECT_EQ(sb->PanelText(0), "Saved");
    EXPECT_THROW(sb->Panels()->Items(1), EListError);
    // SimplePanel is now False, its default, and so is no longer written, although the form was
    // read with it set to True.
    EXPECT_EQ(WriteComponentToText(&form).find("SimplePanel"), String::npos);
    form.Hide();
}
