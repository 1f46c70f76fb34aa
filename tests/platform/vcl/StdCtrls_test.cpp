// Edits, labels, check boxes, memos and push buttons on real forms, driven
// by the scripted user.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "WindowTest.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

// An edit with its handlers, a default OK button that only counts, a
// second button, a Close button that ends the loop, and a memo.
const char* kDialog = R"(object EditDialog: TForm
  Caption = 'Edits'
  ClientWidth = 320
  ClientHeight = 200
  object Edit1: TEdit
    Left = 8
    Top = 8
    Width = 150
    Height = 21
    OnChange = Edit1Change
    Text = 'init'
    OnKeyPress = Edit1KeyPress
  end
  object OkBtn: TButton
    Left = 200
    Top = 8
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    OnClick = OkBtnClick
  end
  object OtherBtn: TButton
    Left = 200
    Top = 40
    Width = 75
    Height = 25
    Caption = 'Other'
    OnClick = OtherBtnClick
  end
  object CloseBtn: TButton
    Left = 200
    Top = 72
    Width = 75
    Height = 25
    Caption = 'Close'
    ModalResult = 2
  end
  object Memo1: TMemo
    Left = 8
    Top = 40
    Width = 150
    Height = 80
    WantReturns = False
  end
end
)";

// The registered handlers capture this, so an object has to stay where it was built; a copy would
// leave them writing to the first one.
struct DialogForm {
    TForm form{nullptr};
    std::vector<String> changes;  // Edit1's text at each OnChange
    std::vector<int> keys;        // characters Edit1's OnKeyPress saw
    int okClicks = 0, otherClicks = 0;
    // Empty unless a test sets it. It runs after the key is recorded and may change the key
    // through the reference.
    std::function<void(char&)> keyFilter;

    DialogForm() {
        // The form text refers to the handlers by these names, so they are registered before it is
        // read.
        form.RegisterHandler<void(TObject*)>("Edit1Change", [this](TObject* s) {
            changes.push_back(static_cast<TEdit*>(s)->Text());
        });
        form.RegisterHandler<void(TObject*, char&)>("Edit1KeyPress", [this](TObject*, char& k) {
            // A plain char may be signed; going through unsigned char records a byte such as 0xB7
            // as 183 and not as -73.
            keys.push_back(static_cast<unsigned char>(k));
            if (keyFilter) keyFilter(k);
        });
        form.RegisterHandler<void(TObject*)>("OkBtnClick", [this](TObject*) { ++okClicks; });
        form.RegisterHandler<void(TObject*)>("OtherBtnClick", [this](TObject*) { ++otherClicks; });
        ReadComponentFromText(&form, kDialog, "EditDialog.zfm");
    }
    // T has to be the class the form text gives for that name, as in get<TButton>("OkBtn").
    template <class T>
    T* get(const char* name) { return BindField<T>(&form, name); }
};

class StdCtrls : public zeltest::WindowTest {};

}  // namespace

TEST_F(StdCtrls, PasswordCharMasksEachCharacterAndNulShowsTheText) {
    TEdit edit(nullptr);
    // The cast is unchecked and holds as long as a TEdit's widget is a QLineEdit.
    auto* le = static_cast<QLineEdit*>(edit.Widget());
    edit.SetText("abc");
    struct Case {
        char mask;
        QString shown;
    } cases[] = {
        {'*', "***"},
        {'#', "###"},
        {'\xB7', QString(3, QChar(0xB7))},  // a byte above 127 is its Latin-1 character
        {'\0', "abc"},
    };
    // The cases run in order on one edit, so the NUL at the end also shows that a mask set earlier
    // comes off again.
    for (const Case& c : cases) {
        edit.SetPasswordChar(c.mask);
        // Printed as a number, since the NUL and 0xB7 would not be readable as characters in the
        // message.
        EXPECT_EQ(le->displayText(), c.shown) << "mask " << int(static_cast<unsigned char>(c.mask));
        EXPECT_EQ(edit.Text(), "abc");
    }
    // What an edit holds is not its name for accessibility tools, where a
    // password would be read out in the clear.
    edit.SetText("secret");
    // The last case left the mask at NUL, so this is checked on an edit that shows its text.
    EXPECT_EQ(le->accessibleName(), "");
    // Masking leaves the colour alone.
    edit.SetPasswordChar('*');
    edit.SetColor(clYellow);
    EXPECT_EQ(le->palette().color(QPalette::Base), QColor(Qt::yellow));
}

TEST_F(StdCtrls, OnChangeFollowsTypingAndCodeButNotTheFormFile) {
    DialogForm d;
    TEdit* edit = d.get<TEdit>("Edit1");
    EXPECT_EQ(edit->Text(), "init");
    // In the form text OnChange stands before Text, so the handler may already be attached when
    // 'init' is assigned; the list has to be empty even so.
    EXPECT_TRUE(d.changes.empty()) << "OnChange fired while the form file was read";

    // Going from "init" to "" is a change, which gives the first, empty entry in the list below.
    edit->SetText("");
    // The script is laid down before ShowModal, because that call returns only when the form
    // closes; the steps run inside its loop.
    user.When("EditDialog").Type("Edit1", "ab").Do([&] {
        EXPECT_EQ(d.changes, (std::vector<String>{"", "a", "ab"}));
        edit->SetText("xyz");
        edit->SetText("xyz");  // the same text again is no change
        EXPECT_EQ(d.changes.back(), "xyz");
        // The four are "", "a", "ab" and "xyz"; the second assignment of "xyz" adds none.
        EXPECT_EQ(d.changes.size(), 4u);
    }).Click("CloseBtn");
    // The result comes from CloseBtn, whose ModalResult of 2 in the form text is mrCancel.
    EXPECT_EQ(d.form.ShowModal(), mrCancel);
}

TEST_F(StdCtrls, OnKeyPressGetsTheKeyByReference) {
    DialogForm d;
    d.keyFilter = [](char& k) {
        if (k >= '0' && k <= '9') k = 0;      // swallowed
        else if (k == 'a') k = 'A';           // replaced
    };
    // Removes 'init', so that the final text comes from the typed keys alone.
    d.get<TEdit>("Edit1")->SetText("");
    user.When("EditDialog").Type("Edit1", "a1b2").Click("CloseBtn");
    d.form.ShowModal();
    // Of a, 1, b, 2 the filter turns a into A, drops both digits and lets b through.
    EXPECT_EQ(d.get<TEdit>("Edit1")->Text(), "Ab");
    // The keys were recorded ahead of the filter, so the list starts with 'a' and not 'A', and
    // ends with '2' although that key was swallowed.
    EXPECT_EQ(d.keys.front(), 'a');
    EXPECT_EQ(d.keys.back(), '2');
}

TEST_F(StdCtrls, CharCaseConvertsTypedAndAssignedText) {
    DialogForm d;
    TEdit* edit = d.get<TEdit>("Edit1");
    // Setting the case also converts the text already held, here 'init' from the form file.
    edit->SetCharCase(ecUpperCase);
    EXPECT_EQ(edit->Text(), "INIT");
    edit->SetText("mixed Case");
    EXPECT_EQ(edit->Text(), "MIXED CASE");
    edit->SetText("");
    // Cleared after SetText(""), which is itself a change; the other way round an empty entry
    // would stand before "A".
    d.changes.clear();
    user.When("EditDialog").Type("Edit1", "aB").Click("CloseBtn");
    d.form.ShowModal();
    EXPECT_EQ(edit->Text(), "AB");
    EXPECT_EQ(d.changes, (std::vector<String>{"A", "AB"})) << "one OnChange per key, with the converted text";
}

TEST_F(StdCtrls, EnterClicksTheDefaultButtonOnceAndReachesTheEditWhileItIsDisabled) {
    DialogForm d;
    TButton* ok = d.get<TButton>("OkBtn");
    user.When("EditDialog").Focus("Edit1").PressKey(VK_RETURN).Do([&] {
        EXPECT_EQ(d.okClicks, 1);
        EXPECT_TRUE(d.keys.empty()) << "the edit saw the Enter the default button took";
        // With the default button disabled, the next Enter has no button to click and arrives in
        // OnKeyPress as character 13.
        ok->SetEnabled(false);
    }).PressKey(VK_RETURN).Do([&] {
        EXPECT_EQ(d.okClicks, 1);
        EXPECT_EQ(d.keys, (std::vector<int>{13}));
        // Enabled again for the memo step, which needs the default button to take Enter.
        ok->SetEnabled(true);
    }).Focus("OtherBtn").PressKey(VK_RETURN).Do([&] {
        // A focused button takes Enter instead of the default one.
        EXPECT_EQ(d.otherClicks, 1);
        // OkBtn is enabled and still the default here, so the unchanged count shows that focus on
        // OtherBtn decided it.
        EXPECT_EQ(d.okClicks, 1);
    }).Focus("Memo1").PressKey(VK_RETURN).Do([&] {
        // A memo without WantReturns hands Enter to the default button and
        // makes no line break of it.
        EXPECT_EQ(d.okClicks, 2);
        EXPECT_EQ(d.get<TMemo>("Memo1")->Text(), "");
    }).Click("CloseBtn");
    EXPECT_EQ(d.form.ShowModal(), mrCancel);
}

TEST_F(StdCtrls, EscapeClicksTheCancelButtonAndDoesNothingWithoutOne) {
    DialogForm d;
    TButton* close = d.get<TButton>("CloseBtn");
    // The wait gives the form time to close, if Escape were to close it, before its visibility is
    // checked.
    user.When("EditDialog").Focus("Edit1").PressKey(VK_ESCAPE).Wait(50).Do([&] {
        EXPECT_TRUE(d.form.Widget()->isVisible()) << "Escape closed a form without a cancel button";
        // The form text gives CloseBtn no Cancel, so up to here Escape has no button to click. The
        // second Escape then ends the loop with that button's mrCancel.
        close->SetCancel(true);
    }).PressKey(VK_ESCAPE);
    EXPECT_EQ(d.form.ShowModal(), mrCancel);
    EXPECT_EQ(d.okClicks, 0);
}

TEST_F(StdCtrls, ButtonModalResultEndsTheModalLoopUnlessOnClickTakesItBack) {
    DialogForm d;
    TButton* ok = d.get<TButton>("OkBtn");
    ok->SetModalResult(mrOk);
    int clicks = 0;
    // Replaces the OkBtnClick handler from the form text, so the clicks are counted in a local
    // variable.
    ok->OnClick = [&](TObject*) {
        // The form's result is set before OnClick, which may keep the form open.
        EXPECT_EQ(d.form.ModalResult(), mrOk);
        // On the first click mrNone takes the result back and the loop goes on; the second click
        // leaves mrOk in place and ShowModal returns it.
        if (++clicks == 1) d.form.SetModalResult(mrNone);
    };
    user.When("EditDialog").Click("OkBtn").Wait(50).Do([&] {
        EXPECT_TRUE(d.form.Widget()->isVisible());
    }).Click("OkBtn");
    EXPECT_EQ(d.form.ShowModal(), mrOk);
    EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrls, CheckBoxOnClickFollowsTheStateChangeButNotCode) {
    TForm form(nullptr);
    form.RegisterHandler<void(TObject*)>("Check1Click", [](TObject*) {});
    ReadComponentFromText(&form, R"(object CheckForm: TForm
  ClientWidth = 200
  ClientHeight = 60
  object Check1: TCheckBox
    Left = 8
    Top = 8
    Width = 150
    Height = 17
    Caption = 'Show &tips'
    State = cbChecked
  end
end
)");
    auto* cb = BindField<TCheckBox>(&form, "Check1");
    EXPECT_TRUE(cb->Checked());
    std::vector<TCheckBoxState> seen;
    // Reads the state at the moment of the call, so the list also proves that the box has changed
    // before OnClick runs.
    cb->OnClick = [&](TObject* s) { seen.push_back(static_cast<TCheckBox*>(s)->State()); };

    cb->SetChecked(false);
    // Leaves the box grayed, the starting point for the clicks below.
    cb->SetState(cbGrayed);
    EXPECT_TRUE(seen.empty()) << "setting the state from code fired OnClick";

    // Without AllowGrayed a click leaves grayed for checked, then unchecks;
    // with it the clicks pass through grayed.
    cb->Click();
    cb->Click();
    cb->SetAllowGrayed(true);
    cb->Click();
    cb->Click();
    // Step by step: grayed to checked, checked to unchecked, then with AllowGrayed unchecked to
    // grayed and grayed to checked.
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbGrayed, cbChecked}));

    seen.clear();
    // The box is checked after the last click above, so the user's single click has to uncheck it,
    // AllowGrayed or not.
    user.When("CheckForm").Click("Check1").Do([&] { form.Close(); });
    form.ShowModal();
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbUnchecked})) << "OnClick after the user's click changed the state";

    cb->SetEnabled(false);
    cb->Click();
    EXPECT_EQ(seen.size(), 1u) << "a disabled check box took a click";
}

TEST_F(StdCtrls, LabelAccessKeyFocusesItsControlAndForgetsAFreedOne) {
    TForm form(nullptr);
    ReadComponentFromText(&form, R"(object LabelForm: TForm
  ClientWidth = 240
  ClientHeight = 80
  object Label1: TLabel
    Left = 8
    Top = 8
    Caption = '&Password'
    FocusControl = Edit2
  end
  object Label2: TLabel
    Left = 8
    Top = 40
    Caption = 'A && B, &x'
  end
  object Edit1: TEdit
    Left = 100
    Top = 8
  end
  object Edit2: TEdit
    Left = 100
    Top = 40
  end
end
)");
    auto* label = BindField<TLabel>(&form, "Label1");
    auto* edit2 = BindField<TEdit>(&form, "Edit2");
    // Label1 names Edit2 before the form text has created it, so the reference has to be resolved
    // once the later object exists.
    EXPECT_EQ(label->FocusControl(), edit2);
    // Without a focus control the marks are gone; the caption keeps them.
    EXPECT_EQ(static_cast<QLabel*>(BindField<TLabel>(&form, "Label2")->Widget())->text(), "A & B, x");
    EXPECT_EQ(label->Caption(), "&Password");

    // Focus starts on Edit1, so that finding it on Edit2 afterwards can be put down to Alt+P.
    user.When("LabelForm").Focus("Edit1").Do([&] {
        QTest::keyClick(form.Widget(), Qt::Key_P, Qt::AltModifier);
        EXPECT_TRUE(edit2->Focused()) << "Alt+P did not focus the label's control";
        form.Close();
    });
    form.ShowModal();

    // Deleted ahead of the form that owns it; the label must drop its pointer, or the next line
    // would read a dangling one.
    delete edit2;
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(label->Widget())->buddy(), nullptr);
    // With no control left to focus, the access key mark goes from the shown text, as for Label2.
    EXPECT_EQ(static_cast<QLabel*>(label->Widget())->text(), "Password");
}

TEST_F(StdCtrls, AutoSizeFitsTheTextAndKeepsARightEdge) {
    TForm form(nullptr);
    auto* l = new TLabel(&form);
    l->SetParent(&form);
    l->SetBounds(10, 10, 200, 50);
    l->SetCaption("Hello world");
    // Taken from the label's own font, so the expected size follows whatever font the platform
    // gives; one pixel of rounding is allowed.
    QFontMetrics fm(l->Widget()->font());
    EXPECT_NEAR(l->Width(), fm.horizontalAdvance("Hello world"), 1);
    EXPECT_NEAR(l->Height(), fm.height(), 1);
    EXPECT_EQ(l->Left(), 10);

    // Noted before the caption shrinks: "Hi" is narrower than "Hello world", so Left has to move
    // right for this edge to stay put.
    int right = l->Left() + l->Width();
    l->SetAlignment(taRightJustify);
    l->SetCaption("Hi");
    EXPECT_EQ(l->Left() + l->Width(), right);

    // Word wrap keeps the width and grows downwards.
    l->SetAlignment(taLeftJustify);
    l->SetWordWrap(true);
    l->SetWidth(60);
    l->SetCaption("one two three four five six");
    EXPECT_EQ(l->Width(), 60);
    // More than two line heights plus the one pixel of tolerance means that the caption wrapped to
    // at least three lines.
    EXPECT_GT(l->Height(), 2 * fm.height() + 1);

    // Without AutoSize the bounds are the program's.
    l->SetAutoSize(false);
    l->SetBounds(0, 0, 30, 30);
    l->SetCaption("a much longer caption than thirty pixels");
    EXPECT_EQ(l->Width(), 30);
}

TEST_F(StdCtrls, MemoLinesAreALiveViewOfTheText) {
    TMemo memo(nullptr);
    // Fetched once and used to the end of the test; it has to reflect a later SetText without
    // being fetched again.
    TStrings* lines = memo.Lines();
    EXPECT_EQ(lines->Count(), 0);
    lines->Add("one");
    lines->Add("three");
    lines->Insert(1, "two");
    EXPECT_EQ(memo.Text(), "one\ntwo\nthree");
    lines->Put(0, "ONE");
    lines->Delete(2);
    EXPECT_EQ(lines->ToVector(), (std::vector<String>{"ONE", "two"}));
    lines->Delete(0);
    lines->Delete(0);
    EXPECT_EQ(lines->Count(), 0);
    EXPECT_THROW(lines->Delete(0), EListError);
    // The list is empty, so index 2 lies past its end.
    EXPECT_THROW(lines->Insert(2, "x"), EListError);

    // Any line break becomes LF; a final break starts no line; bytes such
    // as a no-break space survive.
    memo.SetText("a\r\nb\rc\n\xC2\xA0" "d\n");
    // The literal is split before d because d is a hex digit and would otherwise be read as part
    // of the \xA0 escape.
    EXPECT_EQ(lines->ToVector(), (std::vector<String>{"a", "b", "c", "\xC2\xA0" "d"}));
    EXPECT_EQ(memo.Text(), "a\nb\nc\n\xC2\xA0" "d\n");
    // The text ends in a line break, so "e" goes straight after it as the fifth line, with no
    // empty line between.
    lines->Add("e");
    EXPECT_EQ(lines->Count(), 5);
    EXPECT_EQ((*lines)[4], "e");

    // Assigning lines is one change.
    int changes = 0;
    // Attached only now, so the edits above are not counted.
    memo.OnChange = [&](TObject*) { ++changes; };
    TStringList src{"x", "y", "z"};
    memo.SetLines(&src);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(memo.Text(), "x\ny\nz");
}

namespace {
// Memo1 on the form MemoForm.
TMemo* MemoOnForm(TForm& form) {
    // The script finds the form and the memo by name, so both need one although no form text is
    // read.
    form.SetName("MemoForm");
    form.SetBounds(0, 0, 300, 200);
    // The form is the owner and frees the memo, so callers must not keep the pointer beyond the
    // form's life.
    auto* memo = new TMemo(&form);
    memo->SetName("Memo1");
    memo->SetParent(&form);
    return memo;
}
}  // namespace

TEST_F(StdCtrls, MemoWantsReturnsAndTabsAsSet) {
    TForm form(nullptr);
    TMemo* memo = MemoOnForm(form);
    auto* edit = new TEdit(&form);
    edit->SetName("Edit1");
    edit->SetParent(&form);
    edit->SetTop(120);
    memo->SetWantTabs(true);
    user.When("MemoForm").Type("Memo1", "a").PressKey(VK_RETURN).PressKey(VK_TAB).Do([&] {
        // WantReturns is left at its default here, and Enter makes a line break; Tab goes in as a
        // character.
        EXPECT_EQ(memo->Text(), "a\n\t");
        EXPECT_TRUE(memo->Focused());
        memo->SetWantTabs(false);
    }).PressKey(VK_TAB).Do([&] {
        EXPECT_TRUE(edit->Focused()) << "Tab stayed in a memo without WantTabs";
        form.Close();
    });
    form.ShowModal();
}

// A read-only memo keeps a keyboard caret: the arrow keys move it and select
// with Shift, typing changes nothing; made writable again it takes typing.
TEST_F(StdCtrls, ReadOnlyMemoKeepsAKeyboardCaret) {
    TForm form(nullptr);
    TMemo* memo = MemoOnForm(form);
    memo->SetText("abc\ndef");
    memo->SetReadOnly(true);
    auto* q = static_cast<QPlainTextEdit*>(memo->Widget());
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    user.When("MemoForm").Focus("Memo1").PressKey(VK_RIGHT).PressKey(VK_DOWN).Do([&] {
        // Right goes to position 1, Down to the same column of the second line: that line starts
        // at 4, after "abc" and the break, so 4 + 1 = 5.
        EXPECT_EQ(q->textCursor().position(), 5) << "the caret did not move in a read-only memo";
    }).PressKey(VK_RIGHT, TShiftState{ssShift}).Type("Memo1", "x").PressKey(VK_DELETE).Do([&] {
        // Shift+Right selected from 5 to 6; the typed x and Delete left both the selection and the
        // text alone.
        EXPECT_EQ(q->textCursor().selectedText(), "e");
        EXPECT_EQ(memo->Text(), "abc\ndef");
        EXPECT_EQ(changes, 0);
        EXPECT_TRUE(memo->ReadOnly());
        memo->SetReadOnly(false);
        EXPECT_FALSE(memo->ReadOnly());
        EXPECT_FALSE(q->isReadOnly());
    }).Type("Memo1", "x").Do([&] {
        // The selected "e" is still there when the memo becomes writable, so the x replaces it,
        // and that counts as one change.
        EXPECT_EQ(memo->Text(), "abc\ndxf");
        EXPECT_EQ(changes, 1);
        form.Close();
    });
    form.ShowModal();
}
