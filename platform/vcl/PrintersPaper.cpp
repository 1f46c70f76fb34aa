// Printers by name and their papers: what the page setup window offers for
// a printer, and how a paper travels in a DEVMODE (its system code, or its
// size in tenths of a millimetre).
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Printers_p.h"
#include "vcl/qt/PrintersSupport_p.h"

namespace vcl::qt {

namespace {

// Answers questions about a printer given by name and carries paper sizes into and out of a
// DEVMODE. Most questions first turn the name into a queue name; an empty one means the PDF
// printer, which gets built-in answers, and a queue that cannot be read mostly gets the same ones.
// The paper table is searched both ways: by Qt id when a DEVMODE is filled, by code when one is
// read. The measured size travels beside the code, so a paper without a code can still be rebuilt.
struct PaperEntry {
    short code;
    QPageSize::PageSizeId id;
    bool envelope;
};

// The papers with a system code of their own.
constexpr PaperEntry kPapers[] = {
    {win::DMPAPER_LETTER, QPageSize::Letter, false},
    {win::DMPAPER_TABLOID, QPageSize::Tabloid, false},
    {win::DMPAPER_LEDGER, QPageSize::Ledger, false},
    {win::DMPAPER_LEGAL, QPageSize::Legal, false},
    {win::DMPAPER_STATEMENT, QPageSize::Statement, false},
    {win::DMPAPER_EXECUTIVE, QPageSize::Executive, false},
    {win::DMPAPER_A3, QPageSize::A3, false},
    {win::DMPAPER_A4, QPageSize::A4, false},
    {win::DMPAPER_A5, QPageSize::A5, false},
    {win::DMPAPER_B4, QPageSize::JisB4, false},
    {win::DMPAPER_B5, QPageSize::JisB5, false},
    {win::DMPAPER_ENV_10, QPageSize::Envelope10, true},
    {win::DMPAPER_ENV_DL, QPageSize::EnvelopeDL, true},
    {win::DMPAPER_ENV_C5, QPageSize::EnvelopeC5, true},
    {win::DMPAPER_ENV_C3, QPageSize::EnvelopeC3, true},
    {win::DMPAPER_ENV_C4, QPageSize::EnvelopeC4, true},
    {win::DMPAPER_ENV_C6, QPageSize::EnvelopeC6, true},
    {win::DMPAPER_ENV_C65, QPageSize::EnvelopeC65, true},
    {win::DMPAPER_ENV_B4, QPageSize::EnvelopeB4, true},
    {win::DMPAPER_ENV_B5, QPageSize::EnvelopeB5, true},
    {win::DMPAPER_ENV_B6, QPageSize::EnvelopeB6, true},
    {win::DMPAPER_ENV_MONARCH, QPageSize::EnvelopeMonarch, true},
    {win::DMPAPER_ISO_B4, QPageSize::B4, false},
    {win::DMPAPER_A2, QPageSize::A2, false},
    {win::DMPAPER_A6, QPageSize::A6, false},
};

// What the PDF printer offers: ISO A and B, then the US sizes.
constexpr QPageSize::PageSizeId kStandardPapers[] = {
    QPageSize::A2, QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::A6, QPageSize::B4, QPageSize::B5,
    QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Statement, QPageSize::Tabloid,
    QPageSize::Ledger,
};

// The queue's name for Qt Print Support, or empty for the PDF printer. The
// questions about queues go to the print support library (loaded on first use).
QString QueueName(const String& printer) {
    if (printer == PdfPrinterName) return {};
    EnsureApplication();
    return ToQ(printer);
}

// Rounds first, then clamps: 215.9 mm becomes 2159, while anything above 3276.7 mm stays at 32767
// instead of overflowing the short.
short TenthsOfMm(qreal mm) { return static_cast<short>(std::clamp<long>(std::lround(mm * 10), 0, 32767)); }

}  // namespace

String DefaultPrinterName() {
    EnsureApplication();
    QString def = PrintSupport().DefaultPrinterName();
    // The system's default counts only while it is also among the listed queues; a stale name
    // falls through to the PDF printer.
    if (!def.isEmpty() && PrintSupport().PrinterNames().contains(def)) return FromQ(def);
    return PdfPrinterName;
}

QPageLayout PrinterDefaultLayout(const String& printer) {
    QString queue = QueueName(printer);
    QPageLayout layout;
    int resolution = 0;
    if (!queue.isEmpty() && PrintSupport().PrinterPage(queue, layout, resolution)) return layout;
    // Reached for the PDF printer and for a queue whose page could not be read: the paper follows
    // the system's measurement units, upright with 10 mm margins.
    QPageSize size(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                       : QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

int PrinterResolution(const String& printer) {
    QString queue = QueueName(printer);
    QPageLayout layout;
    int resolution = 0;
    // The fixed value also covers a queue that reports no page, so callers need no failure case.
    if (queue.isEmpty() || !PrintSupport().PrinterPage(queue, layout, resolution)) return 1200;
    return resolution;
}

std::vector<QPageSize> PrinterPapers(const String& printer) {
    std::vector<QPageSize> papers;
    QString queue = QueueName(printer);
    if (!queue.isEmpty())
        for (const QPageSize& s : PrintSupport().PrinterPapers(queue))
            if (s.isValid()) papers.push_back(s);
    // A queue that names no valid paper is offered the standard ones too, so the list is never
    // empty.
    if (papers.empty())
        for (QPageSize::PageSizeId id : kStandardPapers) papers.emplace_back(id);
    return papers;
}

QMarginsF PrinterMinimumMargins(const String& printer, const QPageSize& paper) {
    QString queue = QueueName(printer);
    QPageLayout l;
    // No queue, or no layout for this paper, gives zero margins.
    if (queue.isEmpty() || !PrintSupport().PaperLayout(queue, paper, l)) return {};
    QMarginsF m = l.minimumMargins();
    if (l.units() == QPageLayout::Millimeter) return m;
    // Convert through points, which every unit has a factor to.
    QPageLayout mm(l.pageSize(), QPageLayout::Portrait, m, l.units());
    // The minimum margins were passed in as the ordinary margins of this temporary layout, because
    // changing the units converts those: 18 points come out as 6.35 mm.
    mm.setUnits(QPageLayout::Millimeter);
    return mm.margins();
}

bool IsHpPclPrinter(const String& printer) {
    QString queue = QueueName(printer);
    // Only the text "PCL" in the queue's make and model decides, in either letter case; the
    // maker's name is not looked at.
    return !queue.isEmpty() && PrintSupport().MakeAndModel(queue).contains(QStringLiteral("PCL"), Qt::CaseInsensitive);
}

String PrinterDriverName(const String& printer) { return printer == PdfPrinterName ? "PDF" : "CUPS"; }
String PrinterPortName(const String& printer) { return printer == PdfPrinterName ? String() : printer; }

short PaperCode(const QPageSize& paper) {
    for (const PaperEntry& e : kPapers)
        if (e.id == paper.id()) return e.code;
    // ISO B5, for example, is offered by the PDF printer but has no entry in the table, so its
    // width and length must describe it.
    return win::DMPAPER_USER;
}

bool IsEnvelope(const QPageSize& paper) {
    for (const PaperEntry& e : kPapers)
        if (e.id == paper.id()) return e.envelope;
    // Envelopes outside the table are recognised by Qt's key for the size, which starts with
    // "Env".
    return QPageSize::key(paper.id()).startsWith(QStringLiteral("Env"));
}

// A known code wins over the measurements, and a field counts only when its dmFields bit is set.
QPageSize PaperOfDevMode(const win::DEVMODEA& dm, const QPageSize& fallback) {
    if (dm.dmFields & win::DM_PAPERSIZE)
        for (const PaperEntry& e : kPapers)
            if (e.code == dm.dmPaperSize) return QPageSize(e.id);
    // Taken when the code is absent or not in the table, such as DMPAPER_USER; one measurement
    // alone is not enough.
    if ((dm.dmFields & win::DM_PAPERWIDTH) && (dm.dmFields & win::DM_PAPERLENGTH) && dm.dmPaperWidth > 0 &&
        dm.dmPaperLength > 0) {
        QSizeF mm(dm.dmPaperWidth / 10.0, dm.dmPaperLength / 10.0);
        // The fuzzy match finds a standard size near the measurements, either way round: 2100 by
        // 2970 and 2970 by 2100 both become A4. Otherwise the paper is a custom size.
        return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch);
    }
    return fallback;
}

void CopyDevModeText(win::BYTE (&field)[32], const String& text) {
    std::memset(field, 0, sizeof field);
    // At most 31 bytes are copied, so the last one stays zero and ends the text; a 40-byte name is
    // cut.
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

void FillDevMode(win::DEVMODEA& dm, const String& device, const QPageSize& paper, QPageLayout::Orientation orientation,
                 int copies, bool collate, int resolution) {
    CopyDevModeText(dm.dmDeviceName, device);
    dm.dmSpecVersion = win::DM_SPECVERSION;
    dm.dmSize = sizeof(win::DEVMODEA);
    // Bits are added, not replaced, so settings already flagged in the block by others stay valid.
    dm.dmFields |= win::DM_ORIENTATION | win::DM_PAPERSIZE | win::DM_PAPERLENGTH | win::DM_PAPERWIDTH |
                   win::DM_COPIES | win::DM_COLLATE | win::DM_PRINTQUALITY | win::DM_YRESOLUTION | win::DM_FORMNAME;
    dm.dmOrientation = orientation == QPageLayout::Landscape ? win::DMORIENT_LANDSCAPE : win::DMORIENT_PORTRAIT;
    dm.dmPaperSize = PaperCode(paper);
    QSizeF mm = paper.size(QPageSize::Millimeter);
    // Width and length are those of the paper itself, 2100 and 2970 for A4, in landscape too; only
    // dmOrientation tells of the turn.
    dm.dmPaperWidth = TenthsOfMm(mm.width());
    dm.dmPaperLength = TenthsOfMm(mm.height());
    dm.dmCopies = static_cast<short>(std::clamp(copies, 1, 9999));
    dm.dmCollate = collate ? win::DMCOLLATE_TRUE : win::DMCOLLATE_FALSE;
    // Kept positive because a negative print quality means a quality level in a DEVMODE, not dots
    // per inch.
    dm.dmPrintQuality = static_cast<short>(std::clamp(resolution, 1, 32767));
    dm.dmYResolution = dm.dmPrintQuality;
    CopyDevModeText(dm.dmFormName, FromQ(paper.name()));
}

}  // namespace vcl::qt
