// The standard boxes and the common dialogs, driven by the scripted user:
// what each returns for OK, Cancel, Escape and the close box, and what the
// file, font and colour dialogs hand back.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <set>

#include "TestSession.h"
#include "WindowTest.h"
#include "vcl/Dialogs.h"
#include "vcl/qt/Graphics_p.h"

using namespace vcl;
using vcl::testing::Scene;

namespace {

// Runs the message boxes, input boxes and common dialogs against a user script that is queued
// before the dialog opens. A test names the window it expects with user.When, chains the steps to
// take there, and then makes the call, which returns once the dialog has closed. Lambdas given to
// Do run while the dialog is up and copy what it shows into locals of the test, and those are
// checked after the call. Windows that appear one after another get their scripts in the order
// they come up. The file tests add a temporary folder with two known files, and the last test
// opens no dialog but sends the components through form text.
class Dialogs : public zeltest::WindowTest {};

// Gives null both when no modal window is open and when the open one is of another class. The
// callers use the result unchecked, so call it from a Do step of a script that waits for the right
// dialog.
template <class W>
W* Modal() {
    return qobject_cast<W*>(QApplication::activeModalWidget());
}

// A missing label yields a text such as "<no label Prompt>", so the later comparison fails with a
// readable message instead of crashing on a null label. The modal window itself must exist, as it
// is dereferenced unchecked.
QString LabelText(const char* name) {
    auto* l = QApplication::activeModalWidget()->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<no label %1>").arg(name);
}

// ---- InputQuery ----

TEST_F(Dialogs, InputQueryChangesTheValueOnlyOnOk) {
    // finish adds the step that closes the box to a script that has already typed "new". The value
    // column is what the caller's variable must hold afterwards: "new" for the two accepting ways,
    // the untouched "old" for the three others.
    struct Case {
        const char* what;
        std::function<void(Scene&)> finish;
        bool result;
        const char* value;
    } cases[] = {
        {"OK button", [](Scene& s) { s.Click("OK"); }, true, "new"},
        {"Enter", [](Scene& s) { s.PressKey(VK_RETURN); }, true, "new"},
        {"Cancel button", [](Scene& s) { s.Click("Cancel"); }, false, "old"},
        {"Escape", [](Scene& s) { s.PressKey(VK_ESCAPE); }, false, "old"},
        {"close box", [](Scene& s) { s.CloseBox(); }, false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        String value = "old";
        QString shownBefore, title, prompt;
        // The scene is kept by reference so that typing and the row's closing step can be added to
        // it below. This lambda is queued ahead of the typing and therefore still sees the
        // pre-filled "old".
        Scene& s = user.When("InputQuery").Do([&] {
            shownBefore = Modal<QDialog>()->findChild<QLineEdit*>("Edit")->text();
            title = QApplication::activeModalWidget()->windowTitle();
            prompt = LabelText("Prompt");
        });
        // The pre-filled text is selected, so typing replaces it.
        s.Type("Edit", "new");
        c.finish(s);
        // The string goes in as the initial text and comes out as the answer, so both the return
        // value and the variable are checked for the same run.
        EXPECT_EQ(InputQuery("Caption here", "Your answer:", value), c.result);
        user.Finish();
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(shownBefore, "old");
        EXPECT_EQ(title, "Caption here");
        EXPECT_EQ(prompt, "Your answer:");
    }
}

TEST_F(Dialogs, MaskedInputQueryNeverShowsTheSecret) {
    String value;
    QString shown;
    // displayText gives what the line edit draws, while text would give the real characters. Six
    // typed letters must therefore read back here as six asterisks.
    user.When("InputQuery")
        .Type("Edit", "s3cret")
        .Do([&] { shown = Modal<QDialog>()->findChild<QLineEdit*>("Edit")->displayText(); })
        .Click("OK");
    // The mask character changes the display alone: the variable still receives the plain text
    // that was typed.
    EXPECT_TRUE(InputQuery("Access", "Code:", value, '*'));
    EXPECT_EQ(shown, "******");
    EXPECT_EQ(value, "s3cret");
}

TEST_F(Dialogs, InputBoxGivesTheDefaultUnlessAccepted) {
    // The typed text is thrown away on Cancel and the third argument comes back. InputBox returns
    // just a string, so its caller cannot tell Cancel from an accepted default.
    user.When("InputQuery").Type("Edit", "typed").Click("Cancel");
    EXPECT_EQ(InputBox("C", "P", "fallback"), "fallback");
    user.When("InputQuery").Type("Edit", "typed").Click("OK");
    EXPECT_EQ(InputBox("C", "P", "fallback"), "typed");
}

// ---- message boxes ----

TEST_F(Dialogs, ShowMessageIsTitledWithTheApplication) {
    // Application is shared with the other tests, so its title is saved here and put back as soon
    // as the box has closed.
    String oldTitle = Application->Title();
    Application->SetTitle("Dialog Tests");
    QString text;
    int buttons = 0;
    // The script waits for the box under the application's title, whereas other tests wait for the
    // same kind of box as "MessageBox". The title must therefore be set before ShowMessage runs.
    user.When("Dialog Tests")
        .Do([&] {
            text = LabelText("Message");
            buttons = static_cast<int>(QApplication::activeModalWidget()->findChildren<QPushButton*>().size());
        })
        .Click("OK");
    // The tags must arrive in the label as written, neither escaped nor removed. QLabel::text
    // returns the string it was given, whether or not the label would render it as rich text.
    ShowMessage("Saved <b>all</b> files.");
    Application->SetTitle(oldTitle);
    EXPECT_EQ(text, "Saved <b>all</b> files.");
    EXPECT_EQ(buttons, 1);
}

TEST_F(Dialogs, MessageDlgAnswersWithTheButtonsModalResult) {
    // The rows fix which button a key stands for. Enter takes OK or, without one, Yes; Escape
    // takes Cancel if it is there and otherwise No. The close box differs from Escape: with just
    // Yes and No it still answers mrCancel, a result neither button has. In the Abort, Retry,
    // Ignore row Escape is followed by a click on Retry, so mrRetry shows that the key left the
    // box open.
    struct Case {
        const char* what;
        TMsgDlgButtons buttons;
        std::function<void(Scene&)> act;
        TModalResult expected;
    } cases[] = {
        {"click No", {mbYes, mbNo}, [](Scene& s) { s.Click("No"); }, mrNo},
        {"Enter takes Yes without OK", {mbYes, mbNo}, [](Scene& s) { s.PressKey(VK_RETURN); }, mrYes},
        {"Enter takes OK", {mbOK, mbCancel}, [](Scene& s) { s.PressKey(VK_RETURN); }, mrOk},
        {"Escape is No without Cancel", {mbYes, mbNo}, [](Scene& s) { s.PressKey(VK_ESCAPE); }, mrNo},
        {"Escape is Cancel", {mbYes, mbNo, mbCancel}, [](Scene& s) { s.PressKey(VK_ESCAPE); }, mrCancel},
        {"close box is Cancel", {mbYes, mbNo}, [](Scene& s) { s.CloseBox(); }, mrCancel},
        {"Escape does nothing without Cancel, No or OK", {mbAbort, mbRetry, mbIgnore},
         [](Scene& s) { s.PressKey(VK_ESCAPE).Click("Retry"); }, mrRetry},
        {"to-all buttons", {mbYes, mbYesToAll, mbNoToAll}, [](Scene& s) { s.Click("YesToAll"); }, mrYesToAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString title;
        // The title is read before the row's action is added, because that action closes the box.
        Scene& s = user.When("MessageBox").Do([&] { title = QApplication::activeModalWidget()->windowTitle(); });
        c.act(s);
        EXPECT_EQ(MessageDlg("Replace the file?", mtWarning, c.buttons), c.expected);
        user.Finish();
        // The title follows from mtWarning here, not from the application title as in ShowMessage.
        EXPECT_EQ(title, "Warning");
    }
}

// ---- open and save ----

class FileDialogs : public Dialogs {
protected:
    // The base class is set up first. The two files are chosen for the mask tests: README has no
    // dot, and notes.txt matches *.txt. The tests below rely on both existing in the folder and on
    // nothing else being there.
    void SetUp() override {
        Dialogs::SetUp();
        zeltest::WriteFile(tmp.file("README"), "no extension");
        zeltest::WriteFile(tmp.file("notes.txt"), "text");
    }
    // GoogleTest builds a new fixture object for every test, so files made by one test are not
    // seen by the next. As a member it exists before SetUp writes into it.
    zeltest::TempDir tmp;
};

// The names the open dialog's list shows, once its folder has loaded.
std::set<std::string> ListedNames(std::size_t atLeast) {
    // Looked up by object name in the dialog's widget tree. Without such a view the result is an
    // empty set, which then fails the caller's comparison.
    auto* view = QApplication::activeModalWidget()->findChild<QListView*>("listView");
    std::set<std::string> names;
    if (!view) return names;
    // The folder is read in the background, so the rows arrive over time. The set is rebuilt from
    // nothing at each poll, and the wait ends as soon as enough names are there or after three
    // seconds. Reaching the limit is not an error here; the caller's comparison reports what is
    // missing.
    auto collect = [&] {
        names.clear();
        // Rows are counted below the view's root index, which is the folder shown; the model's own
        // top level would list something else.
        QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
            names.insert(view->model()->index(r, 0, root).data().toString().toStdString());
        return names.size() >= atLeast;
    };
    (void)QTest::qWaitFor(collect, 3000);
    QTest::qWait(100);  // anything still arriving
    // With *.txt one name is expected, so notes.txt alone ends the first wait. A README wrongly
    // let through a moment later would be missed without this second reading.
    collect();
    return names;
}

TEST_F(FileDialogs, AllFilesMaskListsNamesWithoutADot) {
    // A filter is a list of caption and mask pairs split by bars, and the index counts pairs from
    // 1. Index 2 of the two-pair filter therefore selects *.* and lists both files. Read as a
    // plain wildcard, *.* would demand a dot and drop README; the rows require it to match
    // everything, also when it follows another mask after a semicolon.
    struct Case {
        const char* filter;
        int index;
        std::set<std::string> listed;
    } cases[] = {
        {"All Files|*.*", 1, {"README", "notes.txt"}},
        {"Text files (*.txt)|*.txt|All Files|*.*", 1, {"notes.txt"}},
        {"Text files (*.txt)|*.txt|All Files|*.*", 2, {"README", "notes.txt"}},
        {"Several|*.md;*.*", 1, {"README", "notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        TOpenDialog dlg(nullptr);
        dlg.SetFilter(c.filter);
        dlg.SetFilterIndex(c.index);
        dlg.SetInitialDir(tmp.path());
        // A name set beforehand shows that Cancel leaves the property alone.
        dlg.SetFileName("unchanged");
        std::set<std::string> listed;
        user.When("OpenDialog").Do([&] {
            listed = ListedNames(c.listed.size());
            QTest::mouseClick(QApplication::activeModalWidget()->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
        });
        EXPECT_FALSE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(dlg.FileName(), "unchanged");
    }
}

TEST_F(FileDialogs, OpenReturnsTheFullPathAndTheFilterUsed) {
    TOpenDialog dlg(nullptr);
    dlg.SetFilter("Text files|*.txt|All Files|*.*");
    dlg.SetFilterIndex(2);
    dlg.SetInitialDir(tmp.path());
    dlg.SetTitle("Pick one");
    dlg.SetDefaultExt("txt");
    int shown = 0, closed = 0;
    bool showingInside = false;
    // Both events are counted, so a second firing would fail the test just as a missing one would.
    dlg.OnShow = [&](TObject*) { ++shown; };
    dlg.OnClose = [&](TObject*) { ++closed; };
    QString title;
    user.When("OpenDialog")
        .Do([&] {
            title = QApplication::activeModalWidget()->windowTitle();
            // Taken while the dialog is up: the component must already report itself as showing,
            // own a window handle, and not yet have fired OnClose.
            showingInside = dlg.Showing() && dlg.Handle() != nullptr && closed == 0;
        })
        .SetText("FileName", "notes")  // the default extension completes it
        .Click("OK");
    EXPECT_TRUE(dlg.Execute());
    // "notes" has no extension, so "txt" is appended and the initial folder put in front, giving
    // the file made in SetUp.
    EXPECT_EQ(dlg.FileName(), tmp.file("notes.txt"));
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(dlg.Files()->Count(), 1);
    EXPECT_EQ((*dlg.Files())[0], tmp.file("notes.txt"));
    EXPECT_EQ(dlg.FilterIndex(), 2);
    // The extension matches the default one, so the flag stays off. The overwrite test has the
    // opposite case, fresh.txt with the default "md".
    EXPECT_FALSE(dlg.Options().Contains(ofExtensionDifferent));
    EXPECT_EQ(title, "Pick one");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(showingInside);
    EXPECT_FALSE(dlg.Showing());
}

TEST_F(FileDialogs, MultiSelectFillsFiles) {
    TOpenDialog dlg(nullptr);
    dlg.SetInitialDir(tmp.path());
    // Adding to the current options keeps the defaults, which a plain SetOptions would replace.
    dlg.SetOptions(dlg.Options() + TOpenOptions{ofAllowMultiSelect});
    // Several names are typed the way the Qt file dialog takes them: each in quotes, with spaces
    // between.
    user.When("OpenDialog").SetText("FileName", "\"README\" \"notes.txt\"").Click("OK");
    EXPECT_TRUE(dlg.Execute());
    // Collected into a set because the order of the selected files is not fixed; for the same
    // reason FileName may be either of the two.
    std::set<String> files;
    for (int i = 0; i < dlg.Files()->Count(); ++i) files.insert((*dlg.Files())[i]);
    EXPECT_EQ(files, (std::set<String>{tmp.file("README"), tmp.file("notes.txt")}));
    EXPECT_TRUE(dlg.FileName() == tmp.file("README") || dlg.FileName() == tmp.file("notes.txt"));
}

TEST_F(FileDialogs, PathMustExistRefusesAMissingFolder) {
    const String missing = tmp.file("no-such-folder/new.txt");
    {
        SCOPED_TRACE("without ofPathMustExist the name is taken as typed");
        TSaveDialog dlg(nullptr);
        // An empty set also removes the default options, so no check of the path can come from
        // them.
        dlg.SetOptions({});
        dlg.SetInitialDir(tmp.path());
        user.When("SaveDialog").SetText("FileName", missing).Click("OK");
        EXPECT_TRUE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(dlg.FileName(), missing);
    }
    {
        SCOPED_TRACE("with ofPathMustExist the dialog says so and stays open");
        TSaveDialog dlg(nullptr);
        dlg.SetOptions({ofPathMustExist});
        dlg.SetInitialDir(tmp.path());
        dlg.SetFileName(tmp.file("before.txt"));
        QString message;
        // Three scripts for one Execute. OK on the missing folder brings up the message box, and
        // after that the same save dialog is still open and has to be cancelled, or the call would
        // not return.
        user.When("SaveDialog").SetText("FileName", missing).Click("OK");
        user.When("MessageBox").Do([&] { message = LabelText("Message"); }).Click("OK");
        user.When("SaveDialog").Click("Cancel");
        EXPECT_FALSE(dlg.Execute());
        user.Finish();
        EXPECT_TRUE(message.contains("Path does not exist")) << message.toStdString();
        // The refused path must not leak into the property: after the message and Cancel it still
        // holds the name set before.
        EXPECT_EQ(dlg.FileName(), tmp.file("before.txt"));
    }
}

TEST_F(FileDialogs, OverwritePromptAsksBeforeReplacing) {
    const String existing = tmp.file("notes.txt");
    {
        SCOPED_TRACE("without ofOverwritePrompt nothing is asked");
        TSaveDialog dlg(nullptr);
        // The options are left at their defaults here, so this also shows that the overwrite
        // question is not asked by default.
        dlg.SetInitialDir(tmp.path());
        user.When("SaveDialog").SetText("FileName", "notes.txt").Click("OK");
        EXPECT_TRUE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(dlg.FileName(), existing);
    }
    {
        SCOPED_TRACE("No keeps the dialog open, Yes accepts");
        TSaveDialog dlg(nullptr);
        dlg.SetInitialDir(tmp.path());
        dlg.SetOptions(dlg.Options() + TOpenOptions{ofOverwritePrompt});
        QString question;
        // OK asks, No returns to the dialog, and the second OK is pressed without typing, so the
        // name must have been kept. The question then comes again, and Yes lets Execute return
        // true.
        user.When("SaveDialog").SetText("FileName", "notes.txt").Click("OK");
        user.When("MessageBox").Do([&] { question = LabelText("Message"); }).Click("No");
        user.When("SaveDialog").Click("OK");
        user.When("MessageBox").Click("Yes");
        EXPECT_TRUE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(dlg.FileName(), existing);
        EXPECT_TRUE(question.contains("already exists")) << question.toStdString();
    }
    {
        SCOPED_TRACE("a new name is not asked about");
        TSaveDialog dlg(nullptr);
        dlg.SetInitialDir(tmp.path());
        dlg.SetOptions({ofOverwritePrompt});
        // The typed name already has an extension, so "md" is not appended: the result is
        // fresh.txt, not fresh.txt.md. Since txt differs from md, Execute itself adds
        // ofExtensionDifferent, which was not among the options set above.
        dlg.SetDefaultExt("md");
        user.When("SaveDialog").SetText("FileName", "fresh.txt").Click("OK");
        EXPECT_TRUE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(dlg.FileName(), tmp.file("fresh.txt"));
        EXPECT_TRUE(dlg.Options().Contains(ofExtensionDifferent));
    }
}

TEST_F(FileDialogs, FileMustExistInAnOpenDialog) {
    TOpenDialog dlg(nullptr);
    dlg.SetInitialDir(tmp.path());
    dlg.SetOptions({ofFileMustExist});
    dlg.SetDefaultExt("txt");
    QString message;
    user.When("OpenDialog").SetText("FileName", "missing.txt").Click("OK");
    user.When("MessageBox").Do([&] { message = LabelText("Message"); }).PressKey(VK_RETURN);
    // The dialog is still open after the message. README exists as typed, so it must be taken
    // before the default extension is tried; README.txt does not exist and would be refused.
    user.When("OpenDialog").SetText("FileName", "README").Click("OK");
    EXPECT_TRUE(dlg.Execute());
    user.Finish();
    EXPECT_TRUE(message.contains("File not found")) << message.toStdString();
    EXPECT_EQ(dlg.FileName(), tmp.file("README")) << "an existing name is taken without the default extension";
}

TEST_F(FileDialogs, ReadOnlyBoxShownUnlessHidden) {
    TOpenDialog dlg(nullptr);
    dlg.SetInitialDir(tmp.path());
    // Starts as true so that the check below fails if the step that looks for the box never runs.
    bool boxShown = true;
    user.When("OpenDialog")
        .Do([&] { boxShown = QApplication::activeModalWidget()->findChild<QWidget*>("ReadOnly") != nullptr; })
        .Click("Cancel");
    EXPECT_FALSE(dlg.Execute());
    user.Finish();
    EXPECT_FALSE(boxShown) << "ofHideReadOnly is a default";

    // Clearing the options drops ofHideReadOnly, which makes the box appear. Ticking it comes back
    // as ofReadOnly in the options after OK.
    dlg.SetOptions({});
    user.When("OpenDialog").SetText("FileName", "README").Check("ReadOnly", true).Click("OK");
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(dlg.Options().Contains(ofReadOnly));
}

// ---- fonts and colours ----

TEST_F(Dialogs, FontDialogReturnsTheChosenFont) {
    TFontDialog dlg(nullptr);
    dlg.Font()->SetName("Arial");
    dlg.Font()->SetSize(10);
    dlg.Font()->SetColor(clRed);

    QFont offered;
    user.When("FontDialog").Do([&] { offered = Modal<QFontDialog>()->currentFont(); }).Click("Cancel");
    EXPECT_FALSE(dlg.Execute());
    user.Finish();
    // Arial may stand for another installed family. The dialog is offered the resolved family,
    // while the component's font goes on using the name it was given.
    EXPECT_EQ(offered.family(), qt::ResolveFontFamily("Arial"));
    EXPECT_EQ(offered.pointSize(), 10);
    EXPECT_EQ(dlg.Font()->Name(), "Arial");

    // family is what the user picks in the dialog and name is what the component must report. In
    // the first row the pick is whatever Arial resolves to, and the answer must still be "Arial"
    // and not the substitute.
    struct Case {
        const char* what;
        QString family;
        int size;
        bool bold;
        const char* name;
    } cases[] = {
        {"same family, other size: the designed name stays", qt::ResolveFontFamily("Arial"), 14, false, "Arial"},
        {"another family", "DejaVu Serif", 12, true, "DejaVu Serif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialog object is shared by the rows, so name, size and style are put back first. The
        // colour is not, since it must survive every pick: a QFont carries none.
        dlg.Font()->SetName("Arial");
        dlg.Font()->SetSize(10);
        dlg.Font()->SetStyle({});
        user.When("FontDialog")
            .Do([&] {
                QFont f(c.family, c.size);
                f.setBold(c.bold);
                Modal<QFontDialog>()->setCurrentFont(f);
            })
            .Click("OK");
        EXPECT_TRUE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(dlg.Font()->Name(), c.name);
        EXPECT_EQ(dlg.Font()->Size(), c.size);
        EXPECT_EQ(dlg.Font()->Style().Contains(fsBold), c.bold);
        EXPECT_EQ(dlg.Font()->Color(), clRed) << "the colour is the font's own";
    }
}

TEST_F(Dialogs, FontDialogKeepsTheSizeWithinTheLimits) {
    TFontDialog dlg(nullptr);
    dlg.Font()->SetSize(10);
    dlg.SetMinFontSize(8);
    dlg.SetMaxFontSize(12);
    dlg.SetOptions({fdLimitSize});
    QString message;
    // Builds the step for Do. The size is captured by value because the step runs after pick has
    // returned, and starting from the current font changes nothing but the size.
    auto pick = [](int size) {
        return [size] {
            QFont f = Modal<QFontDialog>()->currentFont();
            f.setPointSize(size);
            Modal<QFontDialog>()->setCurrentFont(f);
        };
    };
    // 20 lies above the limit of 12, so OK brings the message and the dialog stays open. 11 lies
    // within 8 to 12 and is accepted.
    user.When("FontDialog").Do(pick(20)).Click("OK");
    user.When("MessageBox").Do([&] { message = LabelText("Message"); }).Click("OK");
    user.When("FontDialog").Do(pick(11)).Click("OK");
    EXPECT_TRUE(dlg.Execute());
    user.Finish();
    EXPECT_EQ(message, "Size must be between 8 and 12.");
    EXPECT_EQ(dlg.Font()->Size(), 11);
}

TEST_F(Dialogs, ColorDialogReturnsTheChosenColour) {
    TColorDialog dlg(nullptr);
    dlg.SetColor(clBtnFace);
    // The hex digits stand in the order blue, green, red, so 0000FF is pure red and must show up
    // as QColor(255, 0, 0) in the first custom slot.
    dlg.CustomColors()->Add("ColorA=0000FF");
    QColor offered, customA;
    user.When("ColorDialog")
        .Do([&] {
            offered = Modal<QColorDialog>()->currentColor();
            customA = QColorDialog::customColor(0);
        })
        .Click("Cancel");
    EXPECT_FALSE(dlg.Execute());
    user.Finish();
    EXPECT_EQ(qt::FromQColor(offered), ColorToRGB(clBtnFace)) << "a system colour comes in as RGB";
    EXPECT_EQ(customA, QColor(255, 0, 0));
    // Cancel must leave the symbolic system colour in place, not the RGB value that was handed to
    // the dialog.
    EXPECT_EQ(dlg.Color(), clBtnFace);
    EXPECT_EQ(dlg.CustomColors()->Count(), 1);

    user.When("ColorDialog").Do([] { Modal<QColorDialog>()->setCurrentColor(QColor(0x12, 0x34, 0x56)); }).Click("OK");
    EXPECT_TRUE(dlg.Execute());
    user.Finish();
    // TColor keeps red in its lowest byte, so red 12, green 34 and blue 56 in hex read as 563412.
    EXPECT_EQ(dlg.Color(), 0x563412);
    // Accepting rewrites the list with all sixteen slots, ColorA to ColorP. The entry given above
    // keeps its value and the last slot comes back as white.
    ASSERT_EQ(dlg.CustomColors()->Count(), 16);
    EXPECT_EQ((*dlg.CustomColors())[0], "ColorA=0000FF");
    EXPECT_EQ((*dlg.CustomColors())[15], "ColorP=FFFFFF");
}

// ---- the common-dialog base and form files ----

TEST_F(Dialogs, TaskModalDialogReportsShowAndCloseAroundTheFunction) {
    TOpenDialog dlg(nullptr);
    std::vector<String> events;
    dlg.OnShow = [&](TObject*) { events.push_back("show"); };
    dlg.OnClose = [&](TObject*) { events.push_back("close"); };
    user.When("MessageBox").Do([&] { events.push_back("inside"); }).Click("OK");
    String message = "hi";
    // The callback gets the pointer passed as the second argument, and its result must come
    // through unchanged, which is why it returns an unusual 7.
    win::BOOL r = dlg.TaskModalDialog(
        [&](void* data) {
            events.push_back("start");
            ShowMessage(*static_cast<String*>(data));
            events.push_back("end");
            return win::BOOL(7);
        },
        &message);
    EXPECT_EQ(r, 7);
    // OnShow fires when the box appears and not when TaskModalDialog is entered, so "start" comes
    // before "show". OnClose waits until the callback has returned, which puts "close" after
    // "end".
    EXPECT_EQ(events, (std::vector<String>{"start", "show", "inside", "end", "close"}));
}

TEST_F(Dialogs, DialogsRoundTripThroughFormFiles) {
    // A plain component serves as the root, and the dialogs are created with it as owner, which is
    // what brings them into the written text.
    TComponent root(nullptr);
    root.SetName("Form1");
    auto* open = new TOpenDialog(&root);
    open->SetName("OpenDialog1");
    open->SetFilter("All Files|*.*");
    open->SetTitle("Open");
    auto* save = new TSaveDialog(&root);
    save->SetName("SaveDialog1");
    save->SetOptions({ofPathMustExist});
    auto* font = new TFontDialog(&root);
    font->SetName("FontDialog1");
    font->Font()->SetHeight(-13);
    font->SetDevice(fdBoth);
    auto* color = new TColorDialog(&root);
    color->SetName("ColorDialog1");
    color->SetOptions({cdSolidColor});
    String text = WriteComponentToText(&root);
    EXPECT_NE(text.find("Options = [ofPathMustExist]"), String::npos) << text;
    EXPECT_EQ(text.find("FileName"), String::npos) << "empty strings are not written";
    EXPECT_EQ(text.find("Ctl3D"), String::npos) << "the default is not written";

    TComponent copy(nullptr);
    ReadComponentFromText(&copy, text);
    // The cast gives null for a missing component as well as for one of the wrong class, and the
    // assertion below stops before it is used.
    auto* open2 = dynamic_cast<TOpenDialog*>(copy.FindComponent("OpenDialog1"));
    auto* save2 = dynamic_cast<TSaveDialog*>(copy.FindComponent("SaveDialog1"));
    auto* font2 = dynamic_cast<TFontDialog*>(copy.FindComponent("FontDialog1"));
    auto* color2 = dynamic_cast<TColorDialog*>(copy.FindComponent("ColorDialog1"));
    ASSERT_TRUE(open2 && save2 && font2 && color2) << text;
    EXPECT_EQ(open2->Filter(), "All Files|*.*");
    EXPECT_EQ(open2->Title(), "Open");
    // The options of this dialog were never set, so the reader must leave the defaults standing.
    EXPECT_EQ(open2->Options(), (TOpenOptions{ofHideReadOnly, ofEnableSizing}));
    EXPECT_EQ(save2->Options(), TOpenOptions{ofPathMustExist});
    EXPECT_EQ(font2->Font()->Height(), -13);
    EXPECT_EQ(font2->Device(), fdBoth);
    EXPECT_EQ(color2->Options(), TColorDialogOptions{cdSolidColor});
    // Ctl3D does not appear in the text, so true can come only from the new object's own default.
    EXPECT_TRUE(color2->Ctl3D());
}

}  // namespace
