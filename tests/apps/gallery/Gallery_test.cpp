// The gallery: the real program's headless tour, and its window driven
// in-process by the scripted user.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Catalog.h"
#include "GalleryModule.h"
#include "GalleryWindow.h"
#include "PropertyGrid.h"
#include "ZELTPasswordDlg.h"
#include "ZELTShellAbout.h"
#include "ZELTTipTrickDlg.h"
#include "TestSession.h"
#include "Tour.h"
#include "vcl/Dialogs.h"
#include "WindowTest.h"

// POSIX leaves this declaration to the program; it hands the child our own environment.
extern char** environ;

namespace {

using vcl::String;

// Runs the gallery program with args, its output in outFile; answers its exit status.
int RunGallery(const std::vector<std::string>& args, const std::string& outFile) {
    // posix_spawn wants pointers to writable characters, so argv points into exe and copy. Both
    // must stay alive and unchanged until the spawn call returns.
    std::vector<char*> argv;
    std::string exe = GALLERY_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    // The null pointer marks the end of the arguments.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // These actions run in the child in the order added. Descriptor 1 is opened on outFile first
    // and then duplicated to 2, so normal and error output share the file; the other way round,
    // errors would go to the test's own output.
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    // posix_spawn takes exe as a path without searching PATH, and returns its error number instead
    // of setting errno.
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // -1 cannot be mistaken for an exit status, which lies between 0 and 255.
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal answers as a shell would: signal 11 gives 139, so a crash is not
    // taken for status 0 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The position of the first log line at or after from that holds every
// part, or -1.
long Find(const std::vector<String>& lines, std::initializer_list<const char*> parts, long from = 0) {
    for (long i = from; i < static_cast<long>(lines.size()); ++i) {
        bool all = true;
        // The parts may stand in any order within the line, and they may overlap.
        for (const char* p : parts) all = all && lines[static_cast<size_t>(i)].find(p) != String::npos;
        if (all) return i;
    }
    return -1;
}

// Blank lines inside the text are kept, but a final newline adds no empty line: "a\n\nb\n" gives
// "a", "" and "b". Empty text gives no lines.
std::vector<String> SplitLines(const std::string& text) {
    std::vector<String> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts; start then becomes size + 1 and the loop
        // ends.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The components of the embedded gallery.zfm.
std::vector<String> RunnableNames() {
    gallery::RegisterGalleryClasses();
    TGalleryModule m(nullptr);
    m.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    std::vector<String> names;
    // The names are copied out because the components belong to m, which is gone when this
    // returns.
    for (auto* c : m.Runnable()) names.push_back(c->Name());
    return names;
}

}  // namespace

// The tour runs in a process of its own, so the test can judge it by exit status, output and files
// alone. The names to expect are read here from the embedded form, so a component added there is
// checked without a change to this test.
TEST(GalleryProgram, HeadlessTourPhotographsEveryDialogAndLogsEachResult) {
    zeltest::TempDir tmp;
    std::string shots = tmp.file("shots");
    ASSERT_EQ(RunGallery({"--screenshots", shots}, tmp.file("out.txt")), 0) << zeltest::ReadFile(tmp.file("out.txt"));
    std::string out = zeltest::ReadFile(tmp.file("out.txt"));
    EXPECT_NE(out.find("written to " + shots), std::string::npos) << out;

    std::vector<String> names = RunnableNames();
    ASSERT_GE(names.size(), 2u);
    for (const String& name : names) {
        // A missing or unreadable file gives a null image of size 0 by 0, so the size checks fail
        // along with the first.
        QImage img(QString::fromStdString(shots + "/" + name + ".png"));
        EXPECT_FALSE(img.isNull()) << "no screenshot of " << name;
        EXPECT_GT(img.width(), 100) << name;
        EXPECT_GT(img.height(), 60) << name;
    }
    EXPECT_FALSE(QImage(QString::fromStdString(shots + "/gallery.png")).isNull());

    std::vector<String> log = SplitLines(zeltest::ReadFile(shots + "/events.log"));
    // The joined text is a temporary, but it lives until the whole expression ends, so the pointer
    // stays good during Find.
    for (const String& name : names) EXPECT_GE(Find(log, {(name + ".Execute returned").c_str()}), 0) << name;
    // The tour answers each dialog rightly, so the right-answer events come
    // in their order, each from its component and into the file's handler.
    long ok = Find(log, {"event OnOk from PasswordDlg: TZELPasswordDlg"});
    long right = Find(log, {"event OnRightPassword from PasswordDlg: TZELPasswordDlg -> PasswordAccepted"}, ok);
    long handler = Find(log, {"handler PasswordAccepted"}, right);
    long result = Find(log, {"PasswordDlg.Execute returned True"}, handler);
    EXPECT_TRUE(ok >= 0 && right > ok && handler > right && result > handler) << zeltest::ReadFile(shots + "/events.log");
    EXPECT_GE(Find(log, {"event OnRightCode from QueryAccess: TZELQueryAccess -> AccessGranted"}), 0);
    EXPECT_GE(Find(log, {"QueryAccess.Execute returned True"}), 0);
    // Events carry their details.
    EXPECT_GE(Find(log, {"event OnPathChanged from FolderBrowser: TZELFolderBrowser (path '/usr/share')"}), 0);
}

TEST(GalleryProgram, BadFormFileIsReportedWithItsPlace) {
    zeltest::TempDir tmp;
    zeltest::WriteFile(tmp.file("bad.zfm"), "object Gallery: TGalleryModule\n  object X: TNoSuchClass\n  end\nend\n");
    // Status 2 is the program's answer to a form it cannot load, apart from the 0 of a good tour.
    EXPECT_EQ(RunGallery({tmp.file("bad.zfm")}, tmp.file("out.txt")), 2);
    std::string out = zeltest::ReadFile(tmp.file("out.txt"));
    EXPECT_NE(out.find("bad.zfm"), std::string::npos) << out;
    EXPECT_NE(out.find("TNoSuchClass"), std::string::npos) << out;
}

// The module is a member while the windows are locals of the tests, so a window is destroyed
// before the module it points to. The module is built before SetUp registers the classes, which is
// early enough because they are needed at Load.
class Gallery : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gallery::RegisterGalleryClasses();
    }
    vcl::TComponent* Comp(const char* name) { return module.FindComponent(name); }
    // This is a reference to the module's own list, so a call after a run sees the lines that run
    // added.
    const std::vector<String>& log() const { return module.Lines(); }

    TGalleryModule module{nullptr};
};

TEST_F(Gallery, EveryNotifyEventIsLoggedWithItsSenderAndTheFileHandlerStillRuns) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    gallery::GalleryWindow window(&module);
    window.show();
    // One wrong attempt, then the right password.
    user.When("PasswordForm").Type("PASS", "wrong").PressKey(vcl::VK_RETURN).SetText("PASS", "ZELDLGS").PressKey(vcl::VK_RETURN);
    // The click runs the dialog and returns once it has closed, so the queued answers had to be in
    // place and the log is complete afterwards.
    window.runButton(Comp("PasswordDlg"))->click();

    long first = Find(log(), {"run PasswordDlg: TZELPasswordDlg"});
    long ok1 = Find(log(), {"event OnOk from PasswordDlg: TZELPasswordDlg"}, first);
    long wrong = Find(log(), {"event OnWrongPassword from PasswordDlg: TZELPasswordDlg"}, ok1);
    // OnOk comes with the wrong attempt as well as the right one, so the second is looked for from
    // the line after OnWrongPassword.
    long ok2 = Find(log(), {"event OnOk"}, wrong + 1);
    long right = Find(log(), {"event OnRightPassword", "-> PasswordAccepted"}, ok2);
    long handler = Find(log(), {"handler PasswordAccepted"}, right);
    long result = Find(log(), {"PasswordDlg.Execute returned True"}, handler);
    EXPECT_TRUE(first >= 0 && ok1 > first && wrong > ok1 && ok2 > wrong && right > ok2 && handler > right &&
                result > handler);
    // One wrong attempt out of the allowed three must not set off the event for running out of
    // them.
    EXPECT_EQ(Find(log(), {"AfterRetries"}), -1);
    // The log pane shows the same lines.
    EXPECT_TRUE(window.log()->toPlainText().contains("event OnRightPassword from PasswordDlg"));
}

TEST_F(Gallery, TheInspectorSetsPropertiesThroughTheirEditorsAndKeepsSecretsMasked) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    gallery::GalleryWindow window(&module);
    window.show();
    vcl::TComponent* dlg = Comp("PasswordDlg");
    window.select({dlg});
    gallery::PropertyGrid& in = *window.inspector();
    // The secret is masked in the list and never put into its field.
    EXPECT_EQ(in.valueText("Password"), "********");
    auto* password = qobject_cast<QLineEdit*>(in.edit("Password"));
    ASSERT_TRUE(password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), "");
    QTest::keyClicks(password, "abc");
    QTest::keyClick(password, Qt::Key_Return);
    // The property reads back in upper case: "abc" typed gives "ABC".
    EXPECT_EQ(vcl::GetStrProp(dlg, "Password"), "ABC");

    auto* retries = qobject_cast<QLineEdit*>(in.edit("NoOfRetries"));
    ASSERT_TRUE(retries);
    EXPECT_EQ(retries->text(), "3");
    // A refused value shows its error and changes nothing.
    retries->selectAll();
    QTest::keyClicks(retries, "lots");
    QTest::keyClick(retries, Qt::Key_Return);
    EXPECT_EQ(vcl::GetOrdProp(dlg, "NoOfRetries"), 3);
    EXPECT_TRUE(in.lastError().contains("NoOfRetries")) << in.lastError().toStdString();
    // The editor is asked for again after an entry, so the test does not depend on the old widget
    // outliving it.
    retries = qobject_cast<QLineEdit*>(in.edit("NoOfRetries"));
    retries->selectAll();
    QTest::keyClicks(retries, "1");
    QTest::keyClick(retries, Qt::Key_Return);
    EXPECT_EQ(vcl::GetOrdProp(dlg, "NoOfRetries"), 1);
    // A value that is accepted also clears the error left by the refused one.
    EXPECT_TRUE(in.lastError().isEmpty());
    EXPECT_TRUE(window.modified());
    // The asterisk at the end of the title marks unsaved changes.
    EXPECT_EQ(window.windowTitle().right(1), "*");
    // Bold where the value differs from the class's own.
    EXPECT_TRUE(in.row("NoOfRetries")->font(1).bold());
    EXPECT_FALSE(in.row("Sound")->font(1).bold());

    // An enumeration offers its names, sorted; choosing one sets it.
    auto* sound = qobject_cast<QComboBox*>(in.edit("Sound"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->itemText(0), "bAsterix");
    EXPECT_EQ(sound->itemText(1), "bCriticalStop");
    // Qt emits activated when a user picks an item, not when code changes the index, so the test
    // emits it itself with the index of the name.
    sound->activated(sound->findText("bExclamation"));
    EXPECT_EQ(vcl::GetEnumProp(dlg, "Sound"), "bExclamation");
    // Typed, a name that is not one is refused.
    sound = qobject_cast<QComboBox*>(in.edit("Sound"));
    sound->setCurrentText("bLoud");
    QTest::keyClick(sound, Qt::Key_Return);
    // The refused name must leave the earlier choice in place, not fall back to a default.
    EXPECT_EQ(vcl::GetEnumProp(dlg, "Sound"), "bExclamation");
    EXPECT_TRUE(in.lastError().contains("bLoud"));
    // The fixed texts of the package's editors cannot be typed over.
    auto* exec = qobject_cast<QLineEdit*>(in.edit("DesignExecute"));
    ASSERT_TRUE(exec);
    EXPECT_TRUE(exec->isReadOnly());
    EXPECT_EQ(exec->text(), "(Execute Test)");
    EXPECT_EQ(in.valueText("About"), "(ZEL Dialogs)");

    // With one attempt, a wrong password ends the dialog through the file's handler.
    user.When("PasswordForm").Type("PASS", "abd").PressKey(vcl::VK_RETURN);
    // NoOfRetries was set to 1 above, so "abd" against "ABC" uses up the one attempt.
    window.runButton(dlg)->click();
    long wrong = Find(log(), {"event OnWrongPassword from PasswordDlg"});
    // OnWrongPassword comes first and AfterRetries second, and the handler named in the file runs
    // after the event is logged.
    long after = Find(log(), {"event AfterRetries from PasswordDlg: TZELPasswordDlg -> PasswordLockedOut"}, wrong);
    EXPECT_TRUE(wrong >= 0 && after > wrong);
    EXPECT_GE(Find(log(), {"handler PasswordLockedOut"}, after), 0);

    // The access code is a secret too.
    window.select({Comp("QueryAccess")});
    EXPECT_EQ(in.valueText("AccessCode"), "********");
    EXPECT_EQ(qobject_cast<QLineEdit*>(in.edit("AccessCode"))->echoMode(), QLineEdit::Password);
}

TEST_F(Gallery, DesignExecuteRunsTheDialogFromTheInspector) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    gallery::GalleryWindow window(&module);
    window.show();
    window.select({Comp("QueryAccess")});
    // Asking for the editor is also what brings up the row's button, which is looked up next.
    ASSERT_TRUE(window.inspector()->edit("DesignExecute"));
    auto* dots = window.inspector()->properties()->findChild<QToolButton*>("Ellipsis");
    ASSERT_TRUE(dots);
    // The answers are queued before the click because the click does not return until the dialog
    // is closed.
    user.When("InputQuery").Type("Edit", "Open Sesame").Click("OK");
    dots->click();
    user.Finish();
    EXPECT_GE(Find(log(), {"event OnRightCode from QueryAccess: TZELQueryAccess -> AccessGranted"}), 0);
}

TEST_F(Gallery, TheWheelScrollsTheInspectorAndLeavesAnUnfocusedValueAlone) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    gallery::GalleryWindow window(&module);
    // A small window makes the property list longer than its view, so there is something to
    // scroll.
    window.resize(700, 500);
    window.show();
    // The list needs its real layout before positions and the scroll range mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.select({Comp("TextViewer")});
    auto* combo = qobject_cast<QComboBox*>(window.inspector()->edit("WindowPosition"));
    ASSERT_TRUE(combo);
    // The focus is taken off the combo box, as the rule under test concerns a value without focus.
    window.inspector()->properties()->setFocus();
    String before = vcl::GetEnumProp(Comp("TextViewer"), "WindowPosition");
    QScrollBar* bar = window.inspector()->properties()->verticalScrollBar();
    // One step off the top leaves the bar room to move either way.
    bar->setValue(bar->minimum() + 1);
    int scrolled = bar->value();
    QPoint at = combo->rect().center();
    // A delta of 120 is one notch of a common wheel; the minus sign turns it towards the user,
    // which scrolls down.
    QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the property and the bar can be read right after it.
    QApplication::sendEvent(combo, &wheel);
    EXPECT_EQ(vcl::GetEnumProp(Comp("TextViewer"), "WindowPosition"), before);
    EXPECT_NE(bar->value(), scrolled) << "the list scrolls instead";
}

TEST_F(Gallery, ThePaletteAddsComponentsThatAreSelectedRenamedAndDeletedOnTheSurface) {
    gallery::LoadDesignPackages();
    gallery::GalleryWindow window(&module);
    window.show();
    // The registered pages, each with its components in order.
    ASSERT_GE(window.palette()->count(), 2);
    EXPECT_EQ(window.palette()->tabText(0), "ZEL Dialogs");
    EXPECT_EQ(window.palette()->tabText(1), "ZEL Data-Aware");
    EXPECT_EQ(window.palette()->tabText(2), "Data Access");
    EXPECT_TRUE(window.paletteButton("TTable") && window.paletteButton("TDataSource"));
    const designintf::TPalettePage* page = designintf::FindPalettePage("ZEL Dialogs");
    ASSERT_TRUE(page);
    auto buttons = window.palette()->widget(0)->findChildren<QToolButton*>();
    // The sizes must agree before the loop below uses one index for both lists.
    ASSERT_EQ(buttons.size(), static_cast<qsizetype>(page->Classes.size()));
    for (size_t i = 0; i < page->Classes.size(); ++i)
        EXPECT_EQ(buttons[static_cast<int>(i)]->objectName().toStdString(), "Palette_" + page->Classes[i]->Name);

    // Names are the class name without its T plus the first free number, so these clicks make
    // ZELPasswordDlg1, ZELPasswordDlg2 and ZELShellAbout1, in that order.
    window.paletteButton("TZELPasswordDlg")->click();
    window.paletteButton("TZELPasswordDlg")->click();
    window.paletteButton("TZELShellAbout")->click();
    ASSERT_EQ(module.ComponentCount(), 3);
    EXPECT_EQ(module.Components(1)->Name(), "ZELPasswordDlg2");
    // A component just added becomes the whole selection, replacing the one before.
    EXPECT_EQ(window.selection(), std::vector<vcl::TComponent*>{Comp("ZELShellAbout1")});
    EXPECT_EQ(window.surface()->count(), 3);
    EXPECT_FALSE(window.surface()->item(0)->icon().isNull());

    // Ctrl adds to the selection: the inspector shows what both share.
    QListWidget* s = window.surface();
    // visualItemRect answers in the viewport's coordinates, so the clicks are sent to the viewport
    // and not to the list.
    QTest::mouseClick(s->viewport(), Qt::LeftButton, {}, s->visualItemRect(s->item(0)).center());
    QTest::mouseClick(s->viewport(), Qt::LeftButton, Qt::ControlModifier, s->visualItemRect(s->item(2)).center());
    ASSERT_EQ(window.selection().size(), 2u);
    gallery::PropertyGrid& in = *window.inspector();
    EXPECT_TRUE(in.row("About"));
    EXPECT_FALSE(in.row("DesignExecute")) << "offered for one component only";
    // Names are unique within the module, so one value could not be given to several components.
    EXPECT_FALSE(in.row("Name"));
    EXPECT_TRUE(in.row("Sound"));
    EXPECT_FALSE(in.row("NoOfRetries")) << "not a property of both";
    // Shift selects the range.
    QTest::mouseClick(s->viewport(), Qt::LeftButton, {}, s->visualItemRect(s->item(0)).center());
    QTest::mouseClick(s->viewport(), Qt::LeftButton, Qt::ShiftModifier, s->visualItemRect(s->item(2)).center());
    EXPECT_EQ(window.selection().size(), 3u);
    // A value they do not share shows empty; a typed one reaches all.
    vcl::SetOrdProp(Comp("ZELPasswordDlg2"), "Sound", bQuestion);
    // The property was set behind the inspector's back, so the selection is given again to make it
    // read the values anew.
    in.setSelection(window.selection());
    EXPECT_EQ(in.valueText("Sound"), "");
    auto* sound = qobject_cast<QComboBox*>(in.edit("Sound"));
    ASSERT_TRUE(sound);
    sound->setCurrentText("bQuestion");
    QTest::keyClick(sound, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vcl::GetEnumProp(module.Components(i), "Sound"), "bQuestion");

    // Renamed on the surface (F2), and refused names change nothing.
    window.select({Comp("ZELPasswordDlg1")});
    // The first name is already taken by another component, and the next is no identifier because
    // of its spaces.
    EXPECT_FALSE(window.rename(Comp("ZELPasswordDlg1"), "ZELShellAbout1"));
    EXPECT_FALSE(window.rename(Comp("ZELPasswordDlg1"), "not a name"));
    EXPECT_TRUE(window.rename(Comp("ZELPasswordDlg1"), "Login"));
    EXPECT_EQ(window.surface()->item(0)->text(), "Login");
    // A rename made through the window has to reach the surface and the open inspector alike.
    EXPECT_EQ(in.valueText("Name"), "Login");
    window.findChild<QAction*>("EditRename")->trigger();
    // Qt's item views place the editor for an item inside their viewport, which is why it can be
    // found there.
    auto* inPlace = s->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(inPlace);
    inPlace->selectAll();
    QTest::keyClicks(inPlace, "Signin");
    QTest::keyClick(inPlace, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits the edit from the event loop
    EXPECT_TRUE(Comp("Signin"));
    // Renamed through the inspector, the surface follows.
    auto* name = qobject_cast<QLineEdit*>(in.edit("Name"));
    name->selectAll();
    QTest::keyClicks(name, "Welcome");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(window.surface()->item(0)->text(), "Welcome");

    // Delete frees the selection.
    s->setFocus();
    window.select({Comp("Welcome"), Comp("ZELShellAbout1")});
    window.deleteSelection();
    // Of the three components two were deleted, which leaves ZELPasswordDlg2.
    EXPECT_EQ(module.ComponentCount(), 1);
    EXPECT_EQ(window.surface()->count(), 1);
    EXPECT_TRUE(window.selection().empty());
}

TEST_F(Gallery, AModuleBuiltInTheHostIsSavedAndReopensToTheSameText) {
    gallery::LoadDesignPackages();
    gallery::GalleryWindow window(&module);
    window.show();
    // Nothing has been changed yet, so no question about saving comes up and no answer is queued.
    ASSERT_TRUE(window.newModule());
    vcl::TComponent* pw = window.addComponent(TZELPasswordDlg::ClassInfo());
    window.addComponent(TZELTipTricks::ClassInfo());
    // Set directly, not through the inspector; the stored case does not matter, as "X" is typed
    // for it further down.
    vcl::SetStrProp(pw, "Password", "x");
    gallery::PropertyGrid& in = *window.inspector();
    window.select({pw});
    auto* caption = qobject_cast<QLineEdit*>(in.edit("FormCaption"));
    caption->selectAll();
    QTest::keyClicks(caption, "Sign in");
    QTest::keyClick(caption, Qt::Key_Return);
    auto* right = qobject_cast<QComboBox*>(in.edit("OnRightPassword"));
    ASSERT_TRUE(right);
    // The list offers the names of registered handlers, so the entry has to be there before it can
    // be chosen.
    EXPECT_EQ(right->findText("PasswordAccepted") >= 0, true);
    right->setCurrentText("PasswordAccepted");
    QTest::keyClick(right, Qt::Key_Return);
    EXPECT_EQ(in.valueText("OnRightPassword"), "PasswordAccepted");
    // A property of a nested object has a row of its own, named with its path.
    auto* font = in.row("Fonts.Name");
    ASSERT_TRUE(font);
    auto* fontName = qobject_cast<QLineEdit*>(in.edit("Fonts.Name"));
    ASSERT_TRUE(fontName);
    fontName->selectAll();
    QTest::keyClicks(fontName, "DejaVu Sans");
    QTest::keyClick(fontName, Qt::Key_Return);
    // The parent row turns bold as soon as a value inside it differs from the default.
    EXPECT_TRUE(in.row("Fonts")->font(1).bold());

    zeltest::TempDir tmp;
    ASSERT_TRUE(window.saveFile(tmp.file("m.zfm")));
    EXPECT_FALSE(window.modified());
    std::string saved = zeltest::ReadFile(tmp.file("m.zfm"));
    EXPECT_NE(saved.find("FormCaption = 'Sign in'"), std::string::npos) << saved;
    EXPECT_NE(saved.find("OnRightPassword = PasswordAccepted"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Fonts.Name = 'DejaVu Sans'"), std::string::npos) << saved;
    // The module was just saved, so it can be replaced without a question.
    ASSERT_TRUE(window.newModule());
    EXPECT_EQ(module.ComponentCount(), 0);
    ASSERT_TRUE(window.openFile(tmp.file("m.zfm")));
    EXPECT_EQ(module.ComponentCount(), 2);
    // The text must come back character for character, so that opening and saving a file leaves no
    // differences in it.
    EXPECT_EQ(module.Text(), saved);
    ASSERT_TRUE(window.saveFile(tmp.file("again.zfm")));
    EXPECT_EQ(zeltest::ReadFile(tmp.file("again.zfm")), saved);
    // The reopened handler runs and is logged.
    user.When("PasswordForm").Type("PASS", "X").PressKey(vcl::VK_RETURN);
    // The name given when the component was added came back from the file, so it finds the
    // component again.
    window.runButton(Comp("ZELPasswordDlg1"))->click();
    user.Finish();
    EXPECT_GE(Find(log(), {"event OnRightPassword from ZELPasswordDlg1", "-> PasswordAccepted"}), 0);
    EXPECT_GE(Find(log(), {"handler PasswordAccepted"}), 0);

    // A bad file is reported and the module stays as it was.
    zeltest::WriteFile(tmp.file("bad.zfm"), "object M: TGalleryModule\n  object X: TZELPasswordDlg\n    NoSuch = 1\n  end\nend\n");
    // The class of X is known and the error comes at its property, after reading has begun; even
    // so, nothing of the half-read form may reach the module.
    EXPECT_FALSE(window.openFile(tmp.file("bad.zfm")));
    EXPECT_EQ(module.Text(), saved);
    EXPECT_EQ(window.surface()->count(), 2);
    // saveFile also made again.zfm the current file, and the failed open must not change that.
    EXPECT_EQ(window.fileName(), tmp.file("again.zfm"));
    EXPECT_GE(Find(log(), {"bad.zfm", "NoSuch"}), 0);
    EXPECT_FALSE(window.openFile(tmp.file("missing.zfm")));
    EXPECT_EQ(module.ComponentCount(), 2);
}

TEST_F(Gallery, UnsavedChangesAreAskedAboutBeforeTheyWouldBeLost) {
    gallery::LoadDesignPackages();
    gallery::GalleryWindow window(&module);
    window.show();
    ASSERT_TRUE(window.newModule());
    window.addComponent(TZELShellAbout::ClassInfo());
    // Without unsaved changes newModule would ask nothing, and the queued answers would find no
    // window.
    ASSERT_TRUE(window.modified());
    // Cancel keeps the module; No lets it go.
    user.When("MessageBox").Click("Cancel");
    // False tells the caller that the user chose to stay.
    EXPECT_FALSE(window.newModule());
    user.Finish();
    EXPECT_EQ(module.ComponentCount(), 1);
    user.When("MessageBox").Click("No");
    EXPECT_TRUE(window.newModule());
    user.Finish();
    EXPECT_EQ(module.ComponentCount(), 0);
    EXPECT_FALSE(window.modified());
}

TEST_F(Gallery, ADataSourceIsWiredToATableFromTheDataAccessPage) {
    gallery::LoadDesignPackages();
    gallery::GalleryWindow window(&module);
    window.show();
    // A table is added on each side of the data source, so the list has to pick tables by kind and
    // not by their neighbours.
    window.paletteButton("TTable")->click();
    window.paletteButton("TDataSource")->click();
    window.paletteButton("TTable")->click();
    ASSERT_TRUE(Comp("DataSource1") && Comp("Table1") && Comp("Table2"));
    window.select({Comp("DataSource1")});
    auto* dataSet = qobject_cast<QComboBox*>(window.inspector()->edit("DataSet"));
    ASSERT_TRUE(dataSet);
    // Two entries for three components: the data source is not offered as its own data set.
    ASSERT_EQ(dataSet->count(), 2);
    EXPECT_EQ(dataSet->itemText(0), "Table1");
    // Index 1 is Table2, the table added after the data source.
    dataSet->activated(1);
    EXPECT_EQ(vcl::GetObjectProp(Comp("DataSource1"), "DataSet"), Comp("Table2"));
    // The link is written as the component's name, which is how it is found again on loading.
    EXPECT_NE(module.Text().find("DataSet = Table2"), String::npos) << module.Text();
}

TEST_F(Gallery, TheLoginDialogsFieldNamesComeSortedFromItsDataSourcesTable) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    gallery::GalleryWindow window(&module);
    window.show();
    window.select({Comp("DBLogin")});
    gallery::PropertyGrid& in = *window.inspector();
    // Wired to the notes table (id, title, body) in the inspector.
    auto* source = qobject_cast<QComboBox*>(in.edit("DataSource"));
    ASSERT_TRUE(source);
    int notes = source->findText("DemoNotesSource");
    // findText answers -1 for a missing entry, and activating that would choose nothing.
    ASSERT_GE(notes, 0);
    source->activated(notes);
    // This local hides the fixture's scripted user for the rest of the test.
    auto* user = qobject_cast<QComboBox*>(in.edit("DataUserName"));
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->isEditable()) << "any text can still be typed";
    std::vector<String> items;
    for (int i = 0; i < user->count(); ++i) items.push_back(user->itemText(i).toStdString());
    // The table's own order is id, title, body, so this result shows that the list is sorted and
    // not just copied.
    EXPECT_EQ(items, (std::vector<String>{"body", "id", "title"}));
    user->activated(user->findText("title"));
    EXPECT_EQ(vcl::GetStrProp(Comp("DBLogin"), "DataUserName"), "title");
    // Without a data source the list is empty.
    source = qobject_cast<QComboBox*>(in.edit("DataSource"));
    // An empty entry is a valid value here and clears the link, so the property reads null.
    source->setCurrentText("");
    QTest::keyClick(source, Qt::Key_Return);
    EXPECT_EQ(vcl::GetObjectProp(Comp("DBLogin"), "DataSource"), nullptr);
    EXPECT_EQ(qobject_cast<QComboBox*>(in.edit("DataPassword"))->count(), 0);
    // Its Execute test then shows nothing and answers at once.
    in.edit("DesignExecute");
    auto* dots = in.properties()->findChild<QToolButton*>("Ellipsis");
    ASSERT_TRUE(dots);
    dots->click();
    // No answer is queued for this click, so a dialog that did open would wait for a user who is
    // not there.
    EXPECT_EQ(vcl::testing::OpenTopLevelWindows(), 1) << "the gallery's window alone";
    EXPECT_TRUE(in.lastError().isEmpty());
}

TEST_F(Gallery, AnExceptionOutOfExecuteIsLoggedAndTheGalleryGoesOn) {
    // Registered before Load, since the form names Boom as a handler.
    module.RegisterHandler<void(vcl::TObject*)>("Boom", [](vcl::TObject*) { throw vcl::EInvalidOperation("boom"); });
    module.Load("object Gallery: TGalleryModule\n"
                "  object Q: TZELQueryAccess\n"
                "    AccessCode = 'x'\n"
                "    OnWrongCode = Boom\n"
                "  end\n"
                "end\n",
                "test.zfm");
    // The form sets OnWrongCode alone, yet both events of the component are hooked: OnRightCode
    // appears in the log below without a handler after it.
    EXPECT_EQ(module.HookedEvents(), 2);
    gallery::GalleryWindow window(&module);
    // Cancelling counts as a wrong code here, so the handler runs and throws from inside Execute.
    user.When("InputQuery").Click("Cancel");
    window.runButton(Comp("Q"))->click();
    long event = Find(log(), {"event OnWrongCode from Q: TZELQueryAccess -> Boom"});
    long raised = Find(log(), {"Q.Execute raised EInvalidOperation: boom"}, event);
    EXPECT_TRUE(event >= 0 && raised > event);
    // The window caught the exception around the run, so it did not go on to the application's
    // handling, which this list records.
    EXPECT_TRUE(exceptions.empty());

    // The next run answers rightly.
    user.When("InputQuery").Type("Edit", "X").Click("OK");
    window.runButton(Comp("Q"))->click();
    // Searching from the raised line leaves out anything logged by the first run.
    EXPECT_GE(Find(log(), {"event OnRightCode from Q: TZELQueryAccess"}, raised), 0);
    EXPECT_GE(Find(log(), {"Q.Execute returned True"}, raised), 0);
}

TEST_F(Gallery, TourDrivesAWindowThatAHandlerOpens) {
    // The message box opens while the dialog's Execute is still running, so the tour has to answer
    // a second window before the first run can end.
    module.RegisterHandler<void(vcl::TObject*)>("Greet", [](vcl::TObject*) { vcl::ShowMessage("Welcome in"); });
    module.Load("object Gallery: TGalleryModule\n"
                "  object PasswordDlg: TZELPasswordDlg\n"
                "    Password = 'pw'\n"
                "    OnRightPassword = Greet\n"
                "  end\n"
                "end\n",
                "test.zfm");
    gallery::GalleryWindow window(&module);
    zeltest::TempDir tmp;
    gallery::TourReport report;
    bool ok = gallery::RunTour(window, module, QString::fromStdString(tmp.path()), report);
    // The first problem is shown on failure; the empty case is checked because front() of an empty
    // list is undefined.
    EXPECT_TRUE(ok) << (report.Problems.empty() ? "" : report.Problems.front());
    EXPECT_FALSE(QImage(QString::fromStdString(tmp.file("PasswordDlg.png"))).isNull());
    // A further window in the same run gets the component's name with a number, starting at 2.
    EXPECT_FALSE(QImage(QString::fromStdString(tmp.file("PasswordDlg-2.png"))).isNull()) << "the message box";
    long right = Find(log(), {"event OnRightPassword from PasswordDlg", "-> Greet"});
    EXPECT_GE(Find(log(), {"PasswordDlg.Execute returned True"}, right), 0);
    EXPECT_TRUE(zeltest::ReadFile(tmp.file("events.log")).find("-> Greet") != std::string::npos);
}

TEST_F(Gallery, EveryComponentOfTheFileHasACatalogueRowWhosePropertiesExist) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    for (vcl::TComponent* c : module.Runnable()) {
        // Rows are found by class name, so components of one class share a row.
        const gallery::TCatalogEntry* e = gallery::FindEntry(c->ClassName());
        // This stops the test, as the lines below read through the pointer.
        ASSERT_TRUE(e) << c->ClassName() << " has no row in Catalog.cpp";
        for (const char* secret : e->Secrets) {
            const vcl::TPropInfo* p = vcl::GetPropInfo(c, secret);
            // A misspelt property name in the catalogue gives a null here, and the kind matters
            // because these values are handled as text.
            EXPECT_TRUE(p && p->Kind() == vcl::tkString) << c->Name() << "." << secret;
        }
        // Answer is optional, and null means there is no property to check.
        if (e->Answer) {
            const vcl::TPropInfo* p = vcl::GetPropInfo(c, e->Answer);
            EXPECT_TRUE(p && p->Kind() == vcl::tkString) << c->Name() << "." << e->Answer;
        }
        // The class name is put in upper case but the extension is not: TZELTipTricks becomes
        // TZELTIPTRICKS.png.
        EXPECT_TRUE(vcl::HasResource(vcl::UpperCase(c->ClassName()) + ".png")) << c->ClassName();
    }
}

TEST(GalleryImages, EveryPaletteImageIs24By24With256ColoursAtMost) {
    gallery::RegisterGalleryClasses();
    for (const char* cls : {"TZELPasswordDlg", "TZELFolderBrowser", "TZELPageSetupDialog", "TZELQueryAccess",
                            "TZELShellAbout", "TZELTipTricks", "TZELTextFileView", "TZELDBImageView",
                            "TZELDBMemoView", "TZELDBPasswordDlg"}) {
        String name = vcl::UpperCase(cls) + ".png";
        ASSERT_TRUE(vcl::HasResource(name)) << name;
        std::string_view data = vcl::FindResource(name);
        // The image is decoded from memory with its length given, and naming PNG keeps Qt from
        // accepting another format.
        QImage img = QImage::fromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), "PNG");
        EXPECT_EQ(img.size(), QSize(24, 24)) << name;
        // This check carries the next one: an image without a colour table reports 0 colours and
        // would pass the limit of 256.
        EXPECT_EQ(img.format(), QImage::Format_Indexed8) << name;
        EXPECT_LE(img.colorCount(), 256) << name;
    }
}
