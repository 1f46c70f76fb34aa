#pragma once
// Qt access to the printer object, for the platform's own .cpp files (the
// page setup dialog takes and gives back paper, orientation and margins
// through it). Not installed; never included by a public header.
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <vector>

#include "vcl/Printers.h"
#include "win/WinGDI.h"

namespace vcl::qt {

// The current printer's page: paper size, orientation and margins (the
// margins bound the printable area, whose top left is the canvas's origin).
QPageLayout PageLayout(const TPrinter& p);
// Sets the current printer's page; raises EPrinter while printing. The
// orientation becomes the printer's Orientation.
void SetPageLayout(TPrinter& p, const QPageLayout& layout);

// ---- printers by name, and their papers (vcl/PrintersPaper.cpp) ----

// The printer a program gets when it names none: the system's default
// queue, else the PDF printer.
String DefaultPrinterName();
// The page a printer starts with: its default paper in portrait, margins
// at its minimum (the PDF printer: the locale's paper, 10 mm margins).
QPageLayout PrinterDefaultLayout(const String& printer);
// The printer's resolution in dots per inch.
int PrinterResolution(const String& printer);
// The papers a printer offers: a queue's media as CUPS reports them, or, for
// the PDF printer (and a queue that reports none), the standard ISO A and
// B and US sizes.
std::vector<QPageSize> PrinterPapers(const String& printer);
// The margins a printer cannot print in on that paper, in millimetres (none
// for the PDF printer).
QMarginsF PrinterMinimumMargins(const String& printer, const QPageSize& paper);
// Whether the queue's driver speaks HP PCL.
bool IsHpPclPrinter(const String& printer);
// The driver and port names of a printer as DEVNAMES carries them: "PDF"
// or "CUPS", and the queue's name (empty for the PDF printer).
String PrinterDriverName(const String& printer);
String PrinterPortName(const String& printer);

// The system's code of a paper (DMPAPER_*), DMPAPER_USER for a size
// without one.
short PaperCode(const QPageSize& paper);
bool IsEnvelope(const QPageSize& paper);
// The paper a DEVMODE names: by code, else by its width and length; the
// fallback when it names none.
QPageSize PaperOfDevMode(const win::DEVMODEA& dm, const QPageSize& fallback);
// Fills a DEVMODE with a printer's page settings.
void FillDevMode(win::DEVMODEA& dm, const String& device, const QPageSize& paper, QPageLayout::Orientation orientation,
                 int copies, bool collate, int resolution);
// Copies a name into one of DEVMODE's fixed text fields, cut to fit with
// its NUL.
void CopyDevModeText(win::BYTE (&field)[32], const String& text);

}  // namespace vcl::qt
