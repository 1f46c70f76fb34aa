// The printer object and text files on the printer, printed for real
// through the PDF printer and read back with pdftotext and pdfinfo.
#include <filesystem>
#include <functional>

#include "PdfReader.h"
#include "TestSession.h"
#include "WindowTest.h"
#include "vcl/Printers.h"

using namespace vcl;

namespace {

class Printing : public zeltest::WindowTest {
protected:
    // A private printer object on the PDF printer, writing out.pdf.
    void SetUp() override {
        WindowTest::SetUp();
        // The PDF printer is the last name in the list, so this index finds it whatever queues the
        // machine has.
        printer.SetPrinterIndex(printer.Printers()->Count() - 1);
        printer.SetOutputFileName(out);
        // Font and size are fixed because several tests depend on how many lines fit on a page.
        printer.Canvas()->Font()->SetName("Arial");
        printer.Canvas()->Font()->SetSize(10);
    }

    // Prints the lines as a text file and reads back what was printed.
    zeltest::Pdf PrintLines(const std::vector<String>& lines) {
        TextFile f;
        AssignPrn(f, &printer);
        Rewrite(f);
        for (const String& l : lines) Writeln(f, l);
        // Closing the file ends the job and completes the PDF, so reading has to come after it.
        // The reading goes to out, so a test that sends its job to another file has to read that
        // file itself.
        CloseFile(f);
        return zeltest::ReadPdf(out);
    }

    // The order of these members matters: out is made from tmp, so tmp must be built first.
    // Destruction runs the other way, so the printer goes before the folder it writes to.
    zeltest::TempDir tmp;
    String out = tmp.file("out.pdf");
    TPrinter printer;
};

std::vector<String> Numbered(int n, const String& prefix = "Line") {
    std::vector<String> v;
    for (int i = 1; i <= n; ++i) v.push_back(Format("%s %04d", {prefix, i}));
    return v;
}

TEST_F(Printing, ThePdfPrinterIsAlwaysThereAndIsTheDefaultWithoutQueues) {
    TStrings* names = printer.Printers();
    ASSERT_GE(names->Count(), 1);
    EXPECT_EQ((*names)[names->Count() - 1], PdfPrinterName);
    printer.SetPrinterIndex(-1);
    // Which printer is the default depends on the machine. Only when the list has a single entry
    // is it certain to be the PDF printer.
    if (names->Count() == 1) {
        EXPECT_TRUE(printer.IsPdfPrinter());
    }
    EXPECT_GE(printer.PrinterIndex(), 0);
    // The indexes accepted run from -1 to Count() - 1, and these two lie just outside.
    EXPECT_THROW(printer.SetPrinterIndex(names->Count()), EPrinter);
    EXPECT_THROW(printer.SetPrinterIndex(-2), EPrinter);
}

TEST_F(Printing, AnEmptyJobWritesOneBlankPage) {
    printer.SetTitle("Nothing at all");
    zeltest::Pdf pdf = PrintLines({});
    EXPECT_EQ(pdf.pages, 1);
    // Form feeds are allowed because Text() itself adds one after each page.
    EXPECT_EQ(pdf.Text().find_first_not_of(" \n\f"), String::npos) << pdf.Text();
    EXPECT_EQ(pdf.title, "Nothing at all");
    EXPECT_FALSE(printer.Printing());
}

TEST_F(Printing, ManyLinesBreakOntoFullPagesInOrder) {
    std::vector<String> lines = Numbered(400);
    zeltest::Pdf pdf = PrintLines(lines);
    ASSERT_GT(pdf.pages, 2);
    // Every line once, in order, and every page but the last equally full.
    EXPECT_EQ(pdf.Lines(), lines);
    std::size_t perPage = pdf.PageLines(0).size();
    // Also keeps the division below from dividing by zero.
    ASSERT_GT(perPage, 20u);
    for (int p = 0; p + 1 < pdf.pages; ++p) EXPECT_EQ(pdf.PageLines(p).size(), perPage) << "page " << p + 1;
    // Adding perPage - 1 rounds the division up: at 60 lines a page, 400 lines need (400 + 59) /
    // 60 = 7 pages.
    EXPECT_EQ(static_cast<std::size_t>(pdf.pages), (lines.size() + perPage - 1) / perPage);
}

TEST_F(Printing, LinesWiderThanThePageWrapWithNothingCutOff) {
    String words;
    for (int i = 1; i <= 300; ++i) words += Format("w%03d ", {i});
    String word(700, 'x');
    // Puts a, b, c and so on at every tenth place of the row of x, so that pieces printed twice,
    // lost or swapped change the result. A row of equal letters would hide a swap.
    for (std::size_t i = 0; i < word.size(); i += 10) word[i] = static_cast<char>('a' + (i / 10) % 26);

    zeltest::Pdf pdf = PrintLines({"before", words, word, "after"});
    std::vector<String> printed = pdf.Lines();
    // Six is the least possible: the two short lines, and two printed lines for each of the long
    // ones.
    ASSERT_GE(printed.size(), 6u);
    EXPECT_EQ(printed.front(), "before");
    EXPECT_EQ(printed.back(), "after");
    // The words wrap between words: each printed line holds whole words,
    // and together they are the line.
    String joined, glued;
    std::size_t i = 1;
    // Starts after "before" and stops ahead of "after". The long word begins with 'a', so the
    // first line that does not start with 'w' is its first piece. Reading trimmed the space at
    // each line's end; one is put back here, and words ends in a space too.
    for (; i + 1 < printed.size() && printed[i][0] == 'w'; ++i) joined += printed[i] + " ";
    // The index began at 1, so a value above 2 means that the words took at least two printed
    // lines.
    EXPECT_GT(i, 2u) << "the line of words did not wrap";
    EXPECT_EQ(joined, words);
    // A word wider than the page breaks inside itself.
    for (; i + 1 < printed.size(); ++i) glued += printed[i];
    EXPECT_EQ(glued, word);
}

TEST_F(Printing, EachLineTakesTheCanvasFontAtTheTimeOfWriting) {
    std::vector<String> lines = Numbered(200);
    std::size_t small = PrintLines(lines).PageLines(0).size();
    printer.Canvas()->Font()->SetSize(30);
    std::size_t large = PrintLines(lines).PageLines(0).size();
    EXPECT_GT(large, 0u);
    // Three times the size should leave a third of the lines. Asking for less than half leaves
    // room for rounding: 20 lines against 60 pass, since 40 is below 60.
    EXPECT_LT(large * 2, small) << "30 pt lines take about three times the room of 10 pt ones";

    // Changing the font in the middle of a job affects the lines after it.
    TextFile f;
    AssignPrn(f, &printer);
    Rewrite(f);
    // The font still has size 30 from the print above, so it is set back before the first small
    // line is written.
    printer.Canvas()->Font()->SetSize(10);
    for (int i = 0; i < 10; ++i) Writeln(f, "small");
    printer.Canvas()->Font()->SetSize(40);
    Writeln(f, "LARGE");
    CloseFile(f);
    std::vector<zeltest::Word> words = zeltest::ReadWords(out);
    double smallHeight = 0, largeHeight = 0;
    // The last small word decides smallHeight, which is enough as the ten have one size. From 10
    // to 40 points the height grows about fourfold, so the check for three leaves some margin.
    for (const auto& w : words) (w.text == "LARGE" ? largeHeight : smallHeight) = w.height;
    EXPECT_GT(largeHeight, 3 * smallHeight);
}

TEST_F(Printing, OnlyThePagesOfTheRangeArePrinted) {
    std::vector<String> lines = Numbered(300);
    zeltest::Pdf all = PrintLines(lines);
    ASSERT_GE(all.pages, 4);
    // Page numbers in a range count from 1, while the indexes in pages count from 0. A range that
    // runs past the end lists just its first pages, and the loop below adds the rest.
    struct Case {
        int from, to;
        std::vector<int> pages;  // pages of the full print, from 0
    } cases[] = {{2, 2, {1}}, {2, 3, {1, 2}}, {1, 1, {0}}, {3, 99, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Format("pages %d to %d", {c.from, c.to}));
        printer.SetPageRange(c.from, c.to);
        // The same lines in the same font break at the same places, so a ranged print must match
        // those pages of the full one.
        zeltest::Pdf ranged = PrintLines(lines);
        std::vector<String> expected;
        for (int p : c.pages)
            for (const String& l : all.PageLines(p)) expected.push_back(l);
        if (c.to >= all.pages) {
            for (int p = c.pages.back() + 1; p < all.pages; ++p)
                for (const String& l : all.PageLines(p)) expected.push_back(l);
        }
        // If the full print has 6 pages, the range 3 to 99 gives 6 - 3 + 1 = 4 of them.
        EXPECT_EQ(ranged.pages, c.to >= all.pages ? all.pages - c.from + 1 : static_cast<int>(c.pages.size()));
        EXPECT_EQ(ranged.Lines(), expected);
    }
    printer.SetAllPages();
    EXPECT_EQ(PrintLines(lines).pages, all.pages);
    // A range that ends before it starts is refused, and so is one that starts below page 1.
    EXPECT_THROW(printer.SetPageRange(3, 2), EPrinter);
    EXPECT_THROW(printer.SetPageRange(0, 2), EPrinter);
}

TEST_F(Printing, ControlCharactersEndLinesAndPages) {
    // In a fixed-width font each column is as wide as a space, which makes the tab comparable with
    // typed spaces.
    printer.Canvas()->Font()->SetName("Courier New");
    // "ab" fills two columns, so the tab has to move six further to reach column eight; the third
    // line has exactly six spaces. PageLines folds both gaps into one space, which is why the
    // positions are compared separately.
    zeltest::Pdf pdf = PrintLines({"one\ntwo\r", "ab\tcd", "ab      cd", "before feed\fafter feed"});
    EXPECT_EQ(pdf.pages, 2);
    EXPECT_EQ(pdf.PageLines(0), (std::vector<String>{"one", "two", "ab cd", "ab cd", "before feed"}));
    EXPECT_EQ(pdf.PageLines(1), (std::vector<String>{"after feed"}));
    // A tab stops at the eighth column, as eight columns of spaces do.
    std::vector<double> cd;
    for (const auto& w : zeltest::ReadWords(out))
        if (w.text == "cd") cd.push_back(w.x);
    ASSERT_EQ(cd.size(), 2u);
    EXPECT_NEAR(cd[0], cd[1], 0.5);
}

TEST_F(Printing, FileOperationsThatFailRaiseInOutError) {
    // Each case must let an EInOutError escape from run; the text is matched in part, so the rest
    // of the message may vary.
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* message;  // part of the message
    } cases[] = {
        {"no such folder", [&] {
             printer.SetOutputFileName(tmp.file("missing/out.pdf"));
             TextFile f;
             AssignPrn(f, &printer);
             Rewrite(f);
         }, "No such file or directory"},
        {"a folder as the file", [&] {
             printer.SetOutputFileName(tmp.path());
             TextFile f;
             AssignPrn(f, &printer);
             Rewrite(f);
         }, "directory"},
        {"not assigned", [] { TextFile f; Rewrite(f); }, "not assigned"},
        {"write before rewrite", [&] { TextFile f; AssignPrn(f, &printer); Writeln(f, "x"); }, "not open"},
        {"close twice", [&] {
             TextFile f;
             AssignPrn(f, &printer);
             Rewrite(f);
             CloseFile(f);
             CloseFile(f);
         }, "not open"},
        {"the printer is busy", [&] {
             printer.BeginDoc();
             // Aborts the job when the case is left by the exception. Without it the printer would
             // stay busy and spoil the cases that follow.
             struct End { TPrinter& p; ~End() { p.Abort(); } } end{printer};
             TextFile f;
             AssignPrn(f, &printer);
             Rewrite(f);
         }, "Printing in progress"},
        {"the job was aborted under the file", [&] {
             TextFile f;
             AssignPrn(f, &printer);
             Rewrite(f);
             // The job ends here without the text file being closed, so the file meets the loss at
             // its next write.
             printer.Abort();
             Writeln(f, "x");
         }, "not open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two cases change the output name, so it is set again for each one.
        printer.SetOutputFileName(out);
        try {
            c.run();
            ADD_FAILURE() << "no EInOutError";
        } catch (const EInOutError& e) {
            EXPECT_NE(e.Message().find(c.message), String::npos) << e.Message();
        }
        EXPECT_FALSE(printer.Printing());
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.file("missing")));
}

TEST_F(Printing, AnAbortedJobLeavesTheOldFileAsItWas) {
    // Known contents make it visible if the aborted job touches the file.
    zeltest::WriteFile(out, "the old file");
    printer.BeginDoc();
    printer.Canvas()->TextOut(0, 0, "never");
    printer.Abort();
    EXPECT_TRUE(printer.Aborted());
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(zeltest::ReadFile(out), "the old file");
    // Counts the entries of the folder, where out.pdf alone may remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1) << "a temporary file stayed";

    // A text file that goes away open ends its job and keeps what it printed.
    {
        // There is no CloseFile in this block on purpose: the end of the scope destroys the file
        // while its job is still running.
        TextFile f;
        AssignPrn(f, &printer);
        Rewrite(f);
        Writeln(f, "kept");
    }
    EXPECT_FALSE(printer.Printing());
    // Aborted() was true after the job above, so the new job must have cleared it.
    EXPECT_FALSE(printer.Aborted());
    EXPECT_EQ(zeltest::ReadPdf(out).Lines(), std::vector<String>{"kept"});
}

TEST_F(Printing, AFullDiskFailsTheJobAndKeepsTheOldFile) {
    // The file size limit stands in for a full disk.
    const std::vector<String> lines = Numbered(40);
    // A print without a limit tells how large the finished file is, so that the second limit can
    // fall 16 bytes short of it.
    PrintLines(lines);
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(out));
    // Full early on, and full for the last few bytes only, which leave the
    // writer at the very end.
    for (rlim_t limit : {rlim_t{1024}, size - 16}) {
        SCOPED_TRACE(limit);
        // Written before the limit is set, so that the limit applies to the print job and not to
        // this preparation.
        zeltest::WriteFile(out, "the old file");
        String failure;
        {
            // Declared ahead of the text file, so that f is destroyed while the limit object still
            // exists. The checks come after the block, when both are gone.
            zeltest::FileSizeLimit full(limit);
            TextFile f;
            try {
                AssignPrn(f, &printer);
                Rewrite(f);
                // The failure may come from a line or not until the closing, so the whole job sits
                // in one try block.
                for (const String& l : lines) Writeln(f, l);
                CloseFile(f);
            } catch (const EInOutError& e) {
                failure = e.Message();
            }
        }
        EXPECT_NE(failure.find("out.pdf"), String::npos) << "the failure names the file: " << failure;
        EXPECT_FALSE(printer.Printing());
        EXPECT_EQ(zeltest::ReadFile(out), "the old file");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1) << "a temporary file stayed";
    }
}

TEST_F(Printing, TheCanvasDrawsOnlyWhileAJobRuns) {
    // Without a job, drawing raises EInvalidOperation, whereas the calls that steer a job raise
    // EPrinter.
    EXPECT_THROW(printer.Canvas()->TextOut(0, 0, "x"), EInvalidOperation);
    EXPECT_THROW(printer.NewPage(), EPrinter);
    EXPECT_THROW(printer.EndDoc(), EPrinter);
    EXPECT_THROW(printer.Abort(), EPrinter);

    printer.Canvas()->Font()->SetSize(12);
    printer.BeginDoc();
    // The font keeps its size in points at the printer's resolution.
    EXPECT_EQ(printer.Canvas()->Font()->Size(), 12);
    // Points and resolution together give the height in pixels: 12 points at 600 pixels per inch
    // would be 12 * 600 / 72 = 100.
    EXPECT_EQ(printer.Canvas()->Font()->PixelsPerInch(), printer.PixelsPerInch());
    EXPECT_EQ(printer.PageNumber(), 1);
    // A running job refuses a second start as well as a change of printer or orientation.
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    EXPECT_THROW(printer.SetPrinterIndex(-1), EPrinter);
    EXPECT_THROW(printer.SetOrientation(poLandscape), EPrinter);
    printer.Canvas()->TextOut(0, 0, "first page");
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), 2);
    printer.Canvas()->TextOut(printer.PageWidth() / 2, printer.PageHeight() / 2, "second page");
    printer.EndDoc();
    zeltest::Pdf pdf = zeltest::ReadPdf(out);
    ASSERT_EQ(pdf.pages, 2);
    EXPECT_EQ(pdf.PageLines(0), std::vector<String>{"first page"});
    EXPECT_EQ(pdf.PageLines(1), std::vector<String>{"second page"});
}

TEST_F(Printing, LandscapeSwapsThePage) {
    // The size is taken before the change, and the check that the page is upright makes sure there
    // is something to swap.
    int w = printer.PageWidth(), h = printer.PageHeight();
    ASSERT_GT(h, w);
    printer.SetOrientation(poLandscape);
    EXPECT_GT(printer.PageWidth(), printer.PageHeight());
    zeltest::Pdf pdf = PrintLines({"wide"});
    EXPECT_GT(pdf.pageWidth, pdf.pageHeight);
}

TEST_F(Printing, ThePdfPrinterAsksForAFileWhenItHasNone) {
    printer.SetOutputFileName("");
    printer.SetTitle("Report");
    String chosen = tmp.file("asked.pdf");
    user.When("SaveDialog").Click("Cancel");
    // Cancelling the file question makes BeginDoc throw and leaves no job behind, so the second
    // attempt can start normally.
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    EXPECT_FALSE(printer.Printing());
    user.When("SaveDialog").SetText("FileName", chosen).Click("OK");
    printer.BeginDoc();
    printer.EndDoc();
    // The printer keeps the chosen name as its output file.
    EXPECT_EQ(printer.OutputFileName(), chosen);
    EXPECT_EQ(zeltest::ReadPdf(chosen).pages, 1);
}

}  // namespace
