#pragma once
// Printing: the printer object with its canvas, text files bound to the
// printer, and the print dialog.
//
// The printers are the CUPS queues of this machine plus one that is always
// there, "Print to PDF file", which writes the job as a PDF file; so a
// program can print, and be tested, anywhere. A job goes either to a queue
// or, when the printer object has an output file name, to that file as PDF
// (always so for the PDF printer). A file is written beside its target and
// put in place when the job ends, so a failed or aborted job never leaves a
// half-written file behind, nor destroys the one that was there.
//
// Text files: the run-time library's TextFile lives here, since the printer
// is the only device it is bound to in this system (AssignPrn). Each
// operation checks itself as the run-time library does by default: a
// failure raises EInOutError with the reason.
//
// TPrintDialog lives here too, beside the printer object it sets up.

#include <memory>

#include "vcl/Dialogs.h"
#include "vcl/Graphics.h"
#include "win/WinDef.h"

namespace vcl {

enum TPrinterOrientation : std::uint8_t { poPortrait, poLandscape };
const TTypeInfo& TypeInfoOf(TPrinterOrientation*);

// The name of the printer that writes PDF files; always the last of Printers().
extern const char* const PdfPrinterName;

class TPrinter : public TObject {
    VCL_CLASS(TPrinter)
public:
    TPrinter();
    ~TPrinter() override;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The printer names: the CUPS queues, then PdfPrinterName.
    TStrings* Printers() const;
    // Reads the CUPS queues again; the current printer stays current when it
    // is still there (by name), otherwise the default becomes current.
    void Refresh();
    // The index of the current printer in Printers(). Setting -1 selects the
    // default printer: the system's default queue, else the PDF printer.
    // Raises EPrinter for an index out of range or while printing.
    int PrinterIndex() const;
    void SetPrinterIndex(int v);
    bool IsPdfPrinter() const;

    // The job goes to this file as PDF instead of the printer itself; empty:
    // to the printer. The PDF printer always writes a file: without a name,
    // BeginDoc asks for one with the save dialog.
    const String& OutputFileName() const;
    void SetOutputFileName(const String& v);

    // The job's name: the PDF's title, the queue's job name.
    const String& Title() const;
    void SetTitle(const String& v);
    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation v);
    // Copies the queue makes of the job (at least 1); a file gets one.
    int Copies() const;
    void SetCopies(int v);
    bool Collate() const;
    void SetCollate(bool v);

    // The pages that are printed: only pages FromPage..ToPage of a job reach
    // the printer (the others are laid out and dropped), as a queue's page
    // range does. (0, 0), the default, prints every page. Raises EPrinter
    // for a range that is not 1 <= FromPage <= ToPage, and while printing.
    int FromPage() const;
    int ToPage() const;
    bool AllPages() const { return FromPage() == 0; }
    void SetPageRange(int FromPage, int ToPage);
    void SetAllPages() { SetPageRange(0, 0); }

    // The printable area of a page, in the printer's pixels, and its resolution.
    int PageWidth() const;
    int PageHeight() const;
    int PixelsPerInch() const;

    // The canvas that draws on the current page while a job runs (drawing
    // without a job raises EInvalidOperation). Its font keeps its size in
    // points across printers: BeginDoc gives it the printer's resolution.
    TCanvas* Canvas() const { return FCanvas.get(); }

    // Starts a job on page 1. Raises EPrinter while printing, when the file
    // cannot be written, or when the printer cannot take the job.
    void BeginDoc();
    // Ends the page and starts the next one.
    void NewPage();
    // Ends the job: the file is put in place, the queue gets the job.
    // Raises EPrinter when that fails; the job has ended all the same.
    void EndDoc();
    // Ends the job and throws it away: nothing is printed or written.
    void Abort();
    bool Printing() const;
    // True after Abort, until the next BeginDoc.
    bool Aborted() const;
    // The page being drawn, from 1 (counting the pages left out by the range).
    int PageNumber() const;

    // The current printer as the system dialogs take it: its device name
    // (as in Printers()), driver ("CUPS", or "PDF" for the PDF printer) and
    // port (the output file when there is one, else the queue's name; empty
    // for the PDF printer), and the printer object's DEVMODE block
    // (win/WinGDI.h) holding its paper, orientation, copies and collation.
    // The block stays the printer object's: it is made on first use and
    // brought up to date by every call. ADeviceMode is 0 after SetPrinter
    // was given none, until another printer is chosen. The names are
    // strings, so a long queue name arrives whole.
    void GetPrinter(String& ADevice, String& ADriver, String& APort, win::HGLOBAL& ADeviceMode);
    // Makes the printer named ADevice (exactly as in Printers()) current
    // with the settings of the DEVMODE block ADeviceMode, which the printer
    // object owns from then on (also when the call fails: a block it
    // refuses is freed). APort that is an absolute path becomes the output
    // file, any other port clears it; the driver name is not used. A block
    // of 0 keeps the printer's own settings. Raises EPrinter for a name
    // that is no printer here, a block too small for a DEVMODE, or while
    // printing; nothing changes then.
    void SetPrinter(const String& ADevice, const String& ADriver, const String& APort, win::HGLOBAL ADeviceMode);

    struct Impl;
    Impl* GetImpl() const { return FImpl.get(); }

private:
    std::unique_ptr<Impl> FImpl;
    std::unique_ptr<TCanvas> FCanvas;
};

// The process-wide printer object, created on first use.
TPrinter* Printer();

// ---- text files bound to the printer ----

class TextFile {
public:
    TextFile();
    // A file still open ends its job, so the printer is free again.
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    struct Impl;
    Impl* GetImpl() const { return FImpl.get(); }

private:
    std::unique_ptr<Impl> FImpl;
};

// Binds F to the process-wide printer (or to another printer object).
void AssignPrn(TextFile& F);
void AssignPrn(TextFile& F, TPrinter* APrinter);
// Opens F for writing, which starts a job on its printer (closing it first
// when it is open).
void Rewrite(TextFile& F);
// Writes text on the current line. A line prints when it ends, below the
// previous one, in the printer canvas's font of that moment. A line that
// would pass the page's right edge wraps at a word boundary (inside a word
// only when the word alone is too wide), so nothing is cut off; a line that
// would pass the bottom goes on a new page. In the text, LF ends a line, CR
// is ignored, FF starts a new page, and tabs stop every eight characters.
void Write(TextFile& F, const String& S);
// Write, then end the line: the next one prints below it.
void Writeln(TextFile& F, const String& S = {});
// Ends the job; F can be opened again.
void CloseFile(TextFile& F);

// ---- the print dialog ----

enum TPrintDialogOption : std::uint8_t {
    poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile
};
using TPrintDialogOptions = Set<TPrintDialogOption>;
const TTypeInfo& TypeInfoOf(TPrintDialogOption*);
const TTypeInfo& TypeInfoOf(TPrintDialogOptions*);
enum TPrintRange : std::uint8_t { prAllPages, prSelection, prPageNums };
const TTypeInfo& TypeInfoOf(TPrintRange*);

// Chooses the printer, the pages and the copies, and on OK sets up the
// printer object with them. The window is ours ("PrintDialog"): the printer
// list "Printer", the range buttons "AllPages", "Selection" and "PageNums"
// with the spin boxes "FromPage" and "ToPage", "Copies", "Collate",
// "PrintToFile", "OK" and "Cancel".
//
// Options: poPageNums offers a page range (FromPage..ToPage within
// MinPage..MaxPage, or from 1 when MaxPage is 0), poSelection the
// selection, poPrintToFile the "Print to file" box (disabled by
// poDisablePrintToFile), poWarning a warning on OK when the chosen queue is
// gone. There is no help system here, so poHelp adds no button.
//
// OK makes the chosen printer current with the chosen copies and, for
// prPageNums, the page range (the selection is the program's to print, so
// prSelection and prAllPages give the printer every page). Choosing the
// PDF printer, or printing to a file, asks for the file first (the save
// dialog); cancelling that question goes back to the print dialog. Cancel
// changes nothing.
class TPrintDialog : public TCommonDialog {
    VCL_CLASS(TPrintDialog)
public:
    explicit TPrintDialog(TComponent* AOwner);
    ~TPrintDialog() override;
    bool Execute() override;

    bool Collate() const { return FCollate; }
    void SetCollate(bool v) { FCollate = v; }
    int Copies() const { return FCopies; }
    void SetCopies(int v) { FCopies = v; }
    int FromPage() const { return FFromPage; }
    void SetFromPage(int v) { FFromPage = v; }
    int ToPage() const { return FToPage; }
    void SetToPage(int v) { FToPage = v; }
    int MinPage() const { return FMinPage; }
    void SetMinPage(int v) { FMinPage = v; }
    int MaxPage() const { return FMaxPage; }
    void SetMaxPage(int v) { FMaxPage = v; }
    TPrintDialogOptions Options() const { return FOptions; }
    void SetOptions(TPrintDialogOptions v) { FOptions = v; }
    bool PrintToFile() const { return FPrintToFile; }
    void SetPrintToFile(bool v) { FPrintToFile = v; }
    TPrintRange PrintRange() const { return FPrintRange; }
    void SetPrintRange(TPrintRange v) { FPrintRange = v; }

private:
    bool FCollate = false;
    int FCopies = 0;
    int FFromPage = 0;
    int FToPage = 0;
    int FMinPage = 0;
    int FMaxPage = 0;
    TPrintDialogOptions FOptions;
    bool FPrintToFile = false;
    TPrintRange FPrintRange = prAllPages;
};

}  // namespace vcl
