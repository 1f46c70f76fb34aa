// The print dialog driven by the scripted user: what OK hands to the
// printer object, what Cancel leaves alone, and how the options shape it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <functional>

#include "PdfReader.h"
#include "TestSession.h"
#include "WindowTest.h"
#include "vcl/Printers.h"

using namespace vcl;
using vcl::testing::Scene;

namespace {

// The dialog works on the shared printer that Printer() returns, whose settings would carry over
// from one test to the next. Reset therefore runs both before and after each test.
class PrintDialog : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Reset();
    }
    void TearDown() override {
        Reset();
        WindowTest::TearDown();
    }
    static void Reset() {
        TPrinter* p = Printer();
        // Index -1 asks for the default printer; PrinterIndex() then reports a real index, not -1.
        p->SetPrinterIndex(-1);
        p->SetOutputFileName("");
        p->SetAllPages();
        p->SetCopies(1);
        p->SetCollate(false);
    }
    zeltest::TempDir tmp;
};

// Looks in whatever modal window is active at the moment of the call, so it has to run inside a
// scripted step while the dialog is up. A missing child is recorded as a failure and comes back as
// null.
template <class W>
W* Find(const char* name) {
    QWidget* modal = QApplication::activeModalWidget();
    W* w = modal ? modal->findChild<W*>(name) : nullptr;
    if (!w) ADD_FAILURE() << "no " << name << " in the print dialog";
    return w;
}

// Replaces a spin box's value the way a user does: select all, type.
void TypeNumber(const char* spin, const char* digits) {
    // The digits go in as key events and not through setValue, so that whatever the dialog ties to
    // typing happens too. The first test depends on this to see the page range chosen.
    if (auto* s = Find<QSpinBox>(spin)) {
        s->setFocus();
        QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(s, digits);
    }
}

void ChoosePdfPrinter() {
    // findText gives -1 for a name that is not in the list, and setting that index leaves the box
    // with nothing selected.
    if (auto* c = Find<QComboBox>("Printer")) c->setCurrentIndex(c->findText(PdfPrinterName));
}

TEST_F(PrintDialog, OkOnThePdfPrinterAsksForTheFileAndSetsUpThePrinter) {
    TPrintDialog dlg(nullptr);
    dlg.SetOptions({poPageNums, poPrintToFile});
    dlg.SetMaxPage(10);
    String file = tmp.file("chosen.pdf");
    bool pagesChosen = false;
    // Both scripts are laid down before Execute, which does not return until the dialog is closed.
    // The second one answers the file question that follows OK.
    user.When("PrintDialog")
        .Do(ChoosePdfPrinter)
        .Do([] { TypeNumber("FromPage", "2"); })
        .Do([] { TypeNumber("ToPage", "3"); })
        .Do([] { TypeNumber("Copies", "2"); })
        .Check("Collate", true)
        .Check("PrintToFile", true)
        .Do([&] { pagesChosen = Find<QRadioButton>("PageNums")->isChecked(); })
        .Click("OK");
    user.When("SaveDialog").SetText("FileName", file).Click("OK");
    ASSERT_TRUE(dlg.Execute());
    user.Finish();
    EXPECT_TRUE(pagesChosen) << "typing a page number chooses the page range";

    TPrinter* p = Printer();
    // The answers have to arrive in two places: in the printer, which the next job uses, and in
    // the dialog's own properties.
    EXPECT_TRUE(p->IsPdfPrinter());
    EXPECT_EQ(p->OutputFileName(), file);
    EXPECT_EQ(p->FromPage(), 2);
    EXPECT_EQ(p->ToPage(), 3);
    EXPECT_EQ(p->Copies(), 2);
    EXPECT_TRUE(p->Collate());
    EXPECT_EQ(dlg.PrintRange(), prPageNums);
    EXPECT_EQ(dlg.FromPage(), 2);
    EXPECT_EQ(dlg.ToPage(), 3);
    EXPECT_EQ(dlg.Copies(), 2);
    EXPECT_TRUE(dlg.Collate());
    EXPECT_TRUE(dlg.PrintToFile());

    // What the program prints next goes there, pages 2 and 3 only.
    TextFile f;
    AssignPrn(f);
    Rewrite(f);
    // The range 2 to 3 gives two pages only if these lines reach page 3, so their number must stay
    // large enough for that.
    for (int i = 1; i <= 400; ++i) Writeln(f, Format("Line %04d", {i}));
    CloseFile(f);
    zeltest::Pdf pdf = zeltest::ReadPdf(file);
    EXPECT_EQ(pdf.pages, 2);
    // Stops here on an empty print, because front() on an empty vector is undefined.
    ASSERT_FALSE(pdf.Lines().empty());
    EXPECT_NE(pdf.Lines().front(), "Line 0001");
}

TEST_F(PrintDialog, CancelChangesNothing) {
    TPrinter* p = Printer();
    String kept = tmp.file("kept.pdf");
    // Three ways to leave the dialog without OK; each adds the last step to a script that is
    // otherwise the same.
    struct Case {
        const char* what;
        std::function<void(Scene&)> leave;
    } cases[] = {
        {"Cancel", [](Scene& s) { s.Click("Cancel"); }},
        {"Escape", [](Scene& s) { s.PressKey(VK_ESCAPE); }},
        {"close box", [](Scene& s) { s.CloseBox(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Printer and dialog start from the same values, 3 copies of pages 4 to 5. The script then
        // chooses all pages, 7 copies and collating, so a setting that leaks through Cancel
        // differs from what is expected below.
        p->SetPrinterIndex(p->Printers()->Count() - 1);
        p->SetOutputFileName(kept);
        p->SetPageRange(4, 5);
        p->SetCopies(3);
        TPrintDialog dlg(nullptr);
        dlg.SetOptions({poPageNums});
        dlg.SetCopies(3);
        dlg.SetFromPage(4);
        dlg.SetToPage(5);
        dlg.SetPrintRange(prPageNums);
        // The scene is kept by reference so that the case can append its own way out before
        // Execute starts the dialog.
        Scene& s = user.When("PrintDialog")
                       .Click("AllPages")
                       .Do([] { TypeNumber("Copies", "7"); })
                       .Check("Collate", true);
        c.leave(s);
        EXPECT_FALSE(dlg.Execute());
        user.Finish();
        EXPECT_EQ(p->OutputFileName(), kept);
        EXPECT_EQ(p->FromPage(), 4);
        EXPECT_EQ(p->ToPage(), 5);
        EXPECT_EQ(p->Copies(), 3);
        EXPECT_FALSE(p->Collate());
        EXPECT_EQ(dlg.PrintRange(), prPageNums);
        EXPECT_EQ(dlg.Copies(), 3);
        EXPECT_FALSE(dlg.Collate());
    }
}

TEST_F(PrintDialog, ABadRangeOrACancelledFileQuestionKeepsTheDialogOpen) {
    TPrintDialog dlg(nullptr);
    dlg.SetOptions({poPageNums});
    QString warning;
    bool stillOpen = false;
    // The scripts follow the conversation in order. OK on pages 5 to 2 brings the warning, after
    // which the end page becomes 6 and OK leads to the file question. Cancelling that returns to
    // the print dialog, which the last script closes.
    user.When("PrintDialog")
        .Do(ChoosePdfPrinter)
        .Do([] { TypeNumber("FromPage", "5"); })
        .Do([] { TypeNumber("ToPage", "2"); })
        .Click("OK");
    user.When("MessageBox")
        .Do([&] { warning = Find<QWidget>("Message")->property("text").toString(); })
        .Click("OK");
    user.When("PrintDialog").Do([] { TypeNumber("ToPage", "6"); }).Click("OK");
    user.When("SaveDialog").Click("Cancel");
    user.When("PrintDialog")
        .Do([&] { stillOpen = QApplication::activeModalWidget()->objectName() == "PrintDialog"; })
        .Click("Cancel");
    EXPECT_FALSE(dlg.Execute());
    user.Finish();
    EXPECT_TRUE(warning.contains("page 5 comes after page 2")) << warning.toStdString();
    EXPECT_TRUE(stillOpen);
    // Pages 5 to 6 passed the range check, yet nothing of them may reach the printer because the
    // file question was cancelled.
    EXPECT_TRUE(Printer()->AllPages());
    EXPECT_EQ(Printer()->OutputFileName(), "");
}

TEST_F(PrintDialog, TheOptionsShapeTheWindow) {
    // Holds both what a case expects and what was read from the window. The printer name stays
    // empty in the cases, since it depends on the machine, and is compared with the printer's own
    // list at the end.
    struct Shown {
        bool pages, selection, toFileShown, toFileEnabled, fromEnabled;
        int from, to, copies;
        QString printer;
    };
    // With limits 3 to 8, a start page of 0 or 1 is shown as 3 and the end page as 8. With both
    // limits 0, the two boxes show 1.
    struct Case {
        const char* what;
        TPrintDialogOptions options;
        int minPage, maxPage, fromPage;
        Shown expected;
    } cases[] = {
        {"no options", {}, 0, 0, 0, {false, false, false, true, false, 1, 1, 1, ""}},
        {"page numbers within limits", {poPageNums}, 3, 8, 0, {true, false, false, true, true, 3, 8, 1, ""}},
        {"a start page below the minimum", {poPageNums}, 3, 8, 1, {true, false, false, true, true, 3, 8, 1, ""}},
        {"selection", {poSelection}, 0, 0, 0, {false, true, false, true, false, 1, 1, 1, ""}},
        {"print to file", {poPrintToFile}, 0, 0, 0, {false, false, true, true, false, 1, 1, 1, ""}},
        {"print to file disabled", {poPrintToFile, poDisablePrintToFile}, 0, 0, 0,
         {false, false, true, false, false, 1, 1, 1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case keeps options and limits of the one before from showing up
        // here.
        TPrintDialog dlg(nullptr);
        dlg.SetOptions(c.options);
        dlg.SetMinPage(c.minPage);
        dlg.SetMaxPage(c.maxPage);
        dlg.SetFromPage(c.fromPage);
        Shown s{};
        user.When("PrintDialog")
            .Do([&] {
                // The widgets are read while the dialog is open, and isVisible in particular is
                // true only while the window itself is on screen.
                s.pages = Find<QRadioButton>("PageNums")->isEnabled();
                s.selection = Find<QRadioButton>("Selection")->isEnabled();
                s.toFileShown = Find<QCheckBox>("PrintToFile")->isVisible();
                s.toFileEnabled = Find<QCheckBox>("PrintToFile")->isEnabled();
                s.fromEnabled = Find<QSpinBox>("FromPage")->isEnabled();
                s.from = Find<QSpinBox>("FromPage")->value();
                s.to = Find<QSpinBox>("ToPage")->value();
                s.copies = Find<QSpinBox>("Copies")->value();
                s.printer = Find<QComboBox>("Printer")->currentText();
            })
            .Click("Cancel");
        EXPECT_FALSE(dlg.Execute());
        user.Finish();
        // The fields are compared one by one so that a failure tells which of them differs.
        EXPECT_EQ(s.pages, c.expected.pages);
        EXPECT_EQ(s.selection, c.expected.selection);
        EXPECT_EQ(s.toFileShown, c.expected.toFileShown);
        EXPECT_EQ(s.toFileEnabled, c.expected.toFileEnabled);
        EXPECT_EQ(s.fromEnabled, c.expected.fromEnabled);
        EXPECT_EQ(s.from, c.expected.from);
        EXPECT_EQ(s.to, c.expected.to);
        EXPECT_EQ(s.copies, c.expected.copies);
        // The current printer is the one shown.
        EXPECT_EQ(s.printer.toStdString(), (*Printer()->Printers())[Printer()->PrinterIndex()]);
    }
}

TEST_F(PrintDialog, AFormFileNamesItsOptions) {
    TComponent root(nullptr);
    ReadComponentFromText(&root,
                          "object Root: TComponent\n"
                          "  object PrintDialog1: TPrintDialog\n"
                          "    Options = [poPageNums, poSelection]\n"
                          "    PrintRange = prPageNums\n"
                          "    MaxPage = 9\n"
                          "  end\n"
                          "end\n");
    // The cast gives null both for a component that was not found and for one of another class, so
    // the next check covers the two.
    auto* dlg = dynamic_cast<TPrintDialog*>(root.FindComponent("PrintDialog1"));
    ASSERT_NE(dlg, nullptr);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(dlg->Options(), (TPrintDialogOptions{poPageNums, poSelection}));
    EXPECT_EQ(dlg->PrintRange(), prPageNums);
    EXPECT_EQ(dlg->MaxPage(), 9);
    String written = WriteComponentToText(&root);
    EXPECT_NE(written.find("Options = [poPageNums, poSelection]"), String::npos) << written;
    // The text that was read did not mention Copies, so the property still has its default value.
    EXPECT_EQ(written.find("Copies"), String::npos) << "defaults are not written";
}

}  // namespace
