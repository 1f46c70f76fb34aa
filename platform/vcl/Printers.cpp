// The printer object, text files on the printer and the print dialog.
//
// Every job is drawn into a PDF (QPdfWriter) with the page of the chosen
// printer: a file job into a QSaveFile at its target, a queue job into a
// temporary file that EndDoc hands to CUPS with lp. So a job can be thrown
// away until it ends, and every failure to write or hand over is reported.
// Pages outside the page range are drawn on a device that keeps nothing.
#include "vcl/Printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <map>

#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Dialogs_p.h"
#include "vcl/qt/Graphics_p.h"
#include "vcl/qt/Printers_p.h"
#include "vcl/qt/PrintersSupport_p.h"
#include "win/WinBase.h"

namespace vcl {

using qt::FromQ;
using qt::ToQ;

// This entry stands last in the printer list, after the queues. It is told apart by that position
// and not by its text.
const char* const PdfPrinterName = "Print to PDF file";

// The pointer is never read; its type alone picks the overload. The names stand in the order of
// the enum's values.
const TTypeInfo& TypeInfoOf(TPrinterOrientation*) {
    static const auto t = EnumTypeInfo("TPrinterOrientation", {"poPortrait", "poLandscape"});
    return t;
}
const TTypeInfo& TypeInfoOf(TPrintDialogOption*) {
    static const auto t = EnumTypeInfo("TPrintDialogOption", {"poPrintToFile", "poPageNums", "poSelection", "poWarning",
                                                              "poHelp", "poDisablePrintToFile"});
    return t;
}
const TTypeInfo& TypeInfoOf(TPrintDialogOptions*) {
    // The set builds on the description of its element type, which the typed null pointer selects.
    static const auto t = SetTypeInfo("TPrintDialogOptions", TypeInfoOf(static_cast<TPrintDialogOption*>(nullptr)));
    return t;
}
const TTypeInfo& TypeInfoOf(TPrintRange*) {
    static const auto t = EnumTypeInfo("TPrintRange", {"prAllPages", "prSelection", "prPageNums"});
    return t;
}

namespace {

// The PDF printer's resolution: fine enough that text keeps its shape.
constexpr int kPdfResolution = 1200;

// ---- a device that keeps nothing, for pages outside the range ----

class DiscardEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating missing ones, which would be work for a
    // page nobody sees.
    DiscardEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // QPainter refuses to start on an engine whose begin fails, so success is reported although
    // nothing is opened.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }
};

// Measures like the page it stands in for, so text is laid out the same.
class DiscardDevice : public QPaintDevice {
public:
    // Copies the numbers and keeps no reference, so the device does not depend on the writer's
    // life.
    explicit DiscardDevice(const QPaintDevice& like)
        : FWidth(like.width()), FHeight(like.height()), FWidthMM(like.widthMM()), FHeightMM(like.heightMM()),
          FDepth(like.depth()), FColors(like.colorCount()), FDpiX(like.logicalDpiX()), FDpiY(like.logicalDpiY()),
          FPhysX(like.physicalDpiX()), FPhysY(like.physicalDpiY()), FRatio(like.devicePixelRatio()) {}
    ~DiscardDevice() override = default;
    QPaintEngine* paintEngine() const override { return &FEngine; }

protected:
    // Answers with the measures of the copied device, so fonts and wrapping come out alike on
    // pages that are left out. Page breaks, and with them page numbers, then do not depend on the
    // page range.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return FWidth;
        case PdmHeight: return FHeight;
        case PdmWidthMM: return FWidthMM;
        case PdmHeightMM: return FHeightMM;
        case PdmNumColors: return FColors;
        case PdmDepth: return FDepth;
        case PdmDpiX: return FDpiX;
        case PdmDpiY: return FDpiY;
        case PdmPhysicalDpiX: return FPhysX;
        case PdmPhysicalDpiY: return FPhysY;
        case PdmDevicePixelRatio: return static_cast<int>(FRatio);
        // Qt asks for whole numbers here; its own scale factor keeps the fraction of the ratio.
        case PdmDevicePixelRatioScaled: return static_cast<int>(FRatio * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int FWidth, FHeight, FWidthMM, FHeightMM, FDepth, FColors, FDpiX, FDpiY, FPhysX, FPhysY;
    qreal FRatio;
    // paintEngine is const but has to hand out an engine that can be drawn on.
    mutable DiscardEngine FEngine;
};

// The paper the locale uses: Letter where US measures are, A4 elsewhere.
QPageLayout DefaultPdfLayout() {
    QPageSize size(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

String FileError(const String& file, const QString& why) { return "Cannot write the print file " + file + ": " + FromQ(why); }

// Asks where a print to a file goes; false when the user cancels.
bool AskPrintFile(String& FileName, const String& Proposal) {
    // FileName is written just when the user confirms; after a cancel it holds what it held
    // before.
    TSaveDialog dlg(nullptr);
    dlg.SetTitle("Print to File");
    dlg.SetFilter("PDF files (*.pdf)|*.pdf|All files|*.*");
    dlg.SetDefaultExt("pdf");
    dlg.SetOptions({ofOverwritePrompt, ofPathMustExist, ofNoReadOnlyReturn, ofHideReadOnly, ofEnableSizing});
    dlg.SetFileName(Proposal);
    if (!dlg.Execute()) return false;
    FileName = dlg.FileName();
    return true;
}

// Prefers the file already set, then the title, then "document". A slash in the title would be
// read as a folder, so "Report 3/4" is proposed as "Report 3_4.pdf".
String ProposedPrintFile(const TPrinter& p) {
    if (!p.OutputFileName().empty()) return p.OutputFileName();
    String name = p.Title().empty() ? String("document") : p.Title();
    std::replace(name.begin(), name.end(), '/', '_');
    return name + ".pdf";
}

}  // namespace

// ---- the printer object ----

struct TPrinter::Impl {
    TStringList names;  // the queues, then the PDF printer
    int index = 0;      // the current printer
    String outputFile;
    String title;
    TPrinterOrientation orientation = poPortrait;
    int copies = 1;
    bool collate = false;
    // Both 0 means all pages; otherwise they are the first and last page, counted from 1 and both
    // included.
    int fromPage = 0, toPage = 0;
    bool aborted = false;
    // The DEVMODE block of GetPrinter and SetPrinter; none after SetPrinter
    // with 0, until another printer is chosen.
    win::HGLOBAL devMode = nullptr;
    bool noDevMode = false;
    // Each printer's page (paper and margins), read from the queue on first
    // use or set through SetPageLayout; the orientation is the object's.
    std::map<String, std::pair<QPageLayout, int>> pages;

    // Everything that lasts for one job. Members are destroyed in reverse order, so the painters
    // go before the devices they draw on and the PDF writer before its file; keep the declarations
    // in this order.
    struct Job {
        std::unique_ptr<QFileDevice> out;  // QSaveFile at the target, or the queue job's temporary file
        std::unique_ptr<QPdfWriter> pdf;
        QPainter painter;
        std::unique_ptr<DiscardDevice> discard;
        QPainter discardPainter;
        String target;  // the file written, or empty for a queue
        String queue;   // the queue that gets the job, or empty
        int page = 1;
        int emitted = 0;  // pages of the PDF begun so far
        // Covers a job dropped without EndDoc or Abort, as when BeginDoc throws half way. A
        // QSaveFile that was not committed leaves its target untouched, and the temporary file is
        // removed.
        ~Job() {
            if (discardPainter.isActive()) discardPainter.end();
            if (painter.isActive()) painter.end();
        }
    };
    std::unique_ptr<Job> job;

    // Refresh adds the PDF printer as the last step of filling the list, so from then on this is
    // at least 0.
    int PdfIndex() const { return names.Count() - 1; }
    bool IsPdf() const { return index == PdfIndex(); }
    String Name() const { return names[index]; }

    // The page and resolution of the current printer.
    std::pair<QPageLayout, int>& Page() {
        String name = Name();
        auto it = pages.find(name);
        if (it == pages.end()) {
            // This page also serves a queue whose settings cannot be read.
            std::pair<QPageLayout, int> page{DefaultPdfLayout(), kPdfResolution};
            if (!IsPdf()) {
                qt::EnsureApplication();
                QPageLayout layout;
                int resolution = 0;
                if (qt::PrintSupport().PrinterPage(ToQ(name), layout, resolution)) page = {layout, resolution};
            }
            // The caller gets a reference into the map and may change the page through it; it
            // stays good until Refresh clears the map.
            it = pages.emplace(name, page).first;
        }
        return it->second;
    }
    QPageLayout Layout() {
        // Works on a copy, so the stored page keeps its own orientation and the printer's setting
        // is laid over it.
        QPageLayout l = Page().first;
        l.setOrientation(orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        return l;
    }
    // The printable area in device pixels. A4 is 210 mm wide; less 10 mm on both sides that leaves
    // 190 mm, or roughly 9000 pixels at 1200 per inch.
    QRect PaintRect() { return Layout().paintRectPixels(Page().second); }

    void CheckIdle() const {
        if (job) throw EPrinter("Printing in progress");
    }
    void CheckPrinting() const {
        if (!job) throw EPrinter("Printer is not currently printing");
    }
    // With the range 2 to 3, pages 1 and 4 are out. From 0 lets every page through.
    bool InRange(int page) const { return fromPage == 0 || (page >= fromPage && page <= toPage); }
};

const TClassInfo& TPrinter::ClassInfo() {
    static const auto info = describe<TPrinter, TObject>("TPrinter").build();
    return info;
}

TPrinter::TPrinter() : FImpl(std::make_unique<Impl>()), FCanvas(std::make_unique<TCanvas>()) {
    Refresh();
}

TPrinter::~TPrinter() {
    // The canvas may be bound to one of the job's painters, so it is released before the job goes.
    if (FImpl->job) qt::UnbindCanvas(*FCanvas);
    win::GlobalFree(FImpl->devMode);
}

TStrings* TPrinter::Printers() const { return &FImpl->names; }

// Reads the queues anew and keeps the current printer by name, as its index may have moved. Pages
// are read again too, so layouts set earlier are dropped. In the constructor the list is still
// empty and the default printer is chosen.
void TPrinter::Refresh() {
    FImpl->CheckIdle();
    qt::EnsureApplication();
    String current = FImpl->names.Count() > 0 ? FImpl->Name() : String();
    // Has to be asked before the list is cleared, since the answer comes from comparing the index
    // with the list's length.
    bool wasPdf = FImpl->names.Count() > 0 && FImpl->IsPdf();
    FImpl->names.Clear();
    for (const QString& n : qt::PrintSupport().PrinterNames()) FImpl->names.Add(FromQ(n));
    FImpl->names.Add(PdfPrinterName);
    FImpl->pages.clear();
    if (wasPdf) {
        // With two queues the PDF printer was at 2; if a third has appeared it is now at 3.
        FImpl->index = FImpl->PdfIndex();
        return;
    }
    for (int i = 0; i < FImpl->PdfIndex(); ++i)
        if (!current.empty() && FImpl->names[i] == current) {
            FImpl->index = i;
            return;
        }
    // The former printer is gone, or there was none yet, so the default is taken.
    SetPrinterIndex(-1);
}

int TPrinter::PrinterIndex() const { return FImpl->index; }

// -1 stands for the default printer. Other values must lie within the list, or EPrinter is raised
// and the choice stays as it was.
void TPrinter::SetPrinterIndex(int v) {
    FImpl->CheckIdle();
    if (v < -1 || v >= FImpl->names.Count()) throw EPrinter("Printer index out of range");
    if (v == -1) {
        // Stays the choice when there is no default queue or it is not in the list.
        v = FImpl->PdfIndex();
        QString def = qt::PrintSupport().DefaultPrinterName();
        for (int i = 0; i < FImpl->PdfIndex(); ++i)
            if (!def.isEmpty() && ToQ(FImpl->names[i]) == def) v = i;
    }
    FImpl->index = v;
    // A newly chosen printer has settings to give again. SetPrinter counts on this and sets the
    // flag after its own call.
    FImpl->noDevMode = false;
}

bool TPrinter::IsPdfPrinter() const { return FImpl->IsPdf(); }

const String& TPrinter::OutputFileName() const { return FImpl->outputFile; }
void TPrinter::SetOutputFileName(const String& v) {
    FImpl->CheckIdle();
    FImpl->outputFile = v;
}
const String& TPrinter::Title() const { return FImpl->title; }
void TPrinter::SetTitle(const String& v) {
    FImpl->CheckIdle();
    FImpl->title = v;
}
TPrinterOrientation TPrinter::Orientation() const { return FImpl->orientation; }
void TPrinter::SetOrientation(TPrinterOrientation v) {
    FImpl->CheckIdle();
    FImpl->orientation = v;
}
int TPrinter::Copies() const { return FImpl->copies; }
void TPrinter::SetCopies(int v) {
    FImpl->CheckIdle();
    // Zero or negative counts become one copy.
    FImpl->copies = std::max(1, v);
}
bool TPrinter::Collate() const { return FImpl->collate; }
void TPrinter::SetCollate(bool v) {
    FImpl->CheckIdle();
    FImpl->collate = v;
}
int TPrinter::FromPage() const { return FImpl->fromPage; }
int TPrinter::ToPage() const { return FImpl->toPage; }
// Accepts 0 and 0 for all pages, or 1 <= From <= To. Both 0 to 5 and 3 to 2 raise EPrinter, and
// the old range stays.
void TPrinter::SetPageRange(int From, int To) {
    FImpl->CheckIdle();
    if (!(From == 0 && To == 0) && !(From >= 1 && From <= To))
        throw EPrinter(Format("Invalid page range %d to %d", {From, To}));
    FImpl->fromPage = From;
    FImpl->toPage = To;
}

// During a job the writer itself is asked; before one, the size is worked out from the page that
// the job would get.
int TPrinter::PageWidth() const { return FImpl->job ? FImpl->job->pdf->width() : FImpl->PaintRect().width(); }
int TPrinter::PageHeight() const { return FImpl->job ? FImpl->job->pdf->height() : FImpl->PaintRect().height(); }
int TPrinter::PixelsPerInch() const { return FImpl->Page().second; }

bool TPrinter::Printing() const { return FImpl->job != nullptr; }
bool TPrinter::Aborted() const { return FImpl->aborted; }
int TPrinter::PageNumber() const { return FImpl->job ? FImpl->job->page : 0; }

// The job is built in a local variable and handed to the printer after all that can fail has
// worked. A throw before that leaves the printer idle and its canvas unbound.
void TPrinter::BeginDoc() {
    FImpl->CheckIdle();
    qt::EnsureApplication();
    if (FImpl->IsPdf() && FImpl->outputFile.empty()) {
        String file;
        if (!AskPrintFile(file, ProposedPrintFile(*this))) throw EPrinter("Printing cancelled: no file chosen to print to");
        FImpl->outputFile = file;
    }
    auto job = std::make_unique<Impl::Job>();
    // A file name wins over the printer: a queue with an output file also writes a PDF there and
    // nothing goes to CUPS.
    if (!FImpl->outputFile.empty()) {
        job->target = FImpl->outputFile;
        auto file = std::make_unique<QSaveFile>(ToQ(job->target));
        // Tested on its own so that the user reads a plain reason.
        if (QFileInfo(file->fileName()).isDir()) throw EPrinter(FileError(job->target, "Is a directory"));
        if (!file->open(QIODevice::WriteOnly)) throw EPrinter(FileError(job->target, file->errorString()));
        job->out = std::move(file);
    } else {
        job->queue = FImpl->Name();
        auto file = std::make_unique<QTemporaryFile>();
        // Qt replaces the run of X with characters that make the name unique.
        file->setFileTemplate(QDir::tempPath() + QStringLiteral("/zeldlgs-print-XXXXXX.pdf"));
        if (!file->open()) throw EPrinter("Cannot start printing on " + job->queue + ": " + FromQ(file->errorString()));
        job->out = std::move(file);
    }
    job->pdf = std::make_unique<QPdfWriter>(job->out.get());
    // Resolution and page are set before the painter starts, as the first page is laid out at that
    // moment.
    job->pdf->setResolution(FImpl->Page().second);
    job->pdf->setPageLayout(FImpl->Layout());
    job->pdf->setTitle(ToQ(FImpl->title));
    job->pdf->setCreator(ToQ(qt::ApplicationTitle()));
    if (!job->painter.begin(job->pdf.get())) throw EPrinter("Cannot start printing on " + FImpl->Name());
    // Made once the writer has its final page, since the measures are copied here.
    job->discard = std::make_unique<DiscardDevice>(*job->pdf);
    job->discardPainter.begin(job->discard.get());

    // The canvas font keeps its size in points at the printer's resolution.
    TFont* font = FCanvas->Font();
    int dpi = FImpl->Page().second;
    if (font->PixelsPerInch() != dpi) {
        // The size is read before the resolution changes and set again after it, so the height is
        // worked out anew: 10 points are about 167 pixels at 1200 per inch.
        int size = font->Size();
        font->SetPixelsPerInch(dpi);
        font->SetSize(size);
    }
    FImpl->job = std::move(job);
    FImpl->aborted = false;
    // NewPage counts up before it looks at the range, so starting from 0 makes the first page
    // number 1 and treats it like later ones.
    FImpl->job->page = 0;
    NewPage();
}

// Moves to the next page and points the canvas at the painter that fits: the PDF's for a page in
// range, the discarding one otherwise. The page number counts both kinds.
void TPrinter::NewPage() {
    FImpl->CheckPrinting();
    Impl::Job& job = *FImpl->job;
    ++job.page;
    if (!FImpl->InRange(job.page)) {
        qt::BindCanvas(*FCanvas, &job.discardPainter);
        return;
    }
    // A PDF starts with a page open, so the first page that is kept must not ask for another. With
    // the range 2 to 3, page 1 is discarded, page 2 uses the open page, and page 3 calls newPage.
    if (job.emitted > 0 && !job.pdf->newPage()) {
        // Ends the job first, so the printer is idle when the exception reaches the caller. The
        // job reference is dead after this.
        Abort();
        throw EPrinter("Cannot start a new page on " + FImpl->Name());
    }
    ++job.emitted;
    qt::BindCanvas(*FCanvas, &job.painter);
}

// Finishes the PDF and then commits the file or passes it to lp. A failure is raised as EPrinter,
// and the job is over in either case.
void TPrinter::EndDoc() {
    FImpl->CheckPrinting();
    qt::UnbindCanvas(*FCanvas);
    // Taking the job out of the printer first makes it idle whatever happens below, so a failed
    // EndDoc can be followed by a new BeginDoc.
    std::unique_ptr<Impl::Job> job = std::move(FImpl->job);
    job->discardPainter.end();
    // Ending the painter writes the closing part of the PDF, so this and the release of the writer
    // come before the file is flushed.
    job->painter.end();
    job->pdf.reset();
    if (!job->target.empty()) {
        // The cast holds because BeginDoc sets a target just when it makes a QSaveFile.
        auto* file = static_cast<QSaveFile*>(job->out.get());
        // The save file does not count a failed write of its last buffered
        // bytes (a full disk): flush them first, so a truncated file never
        // replaces the old one.
        if (!file->flush() || file->error() != QFileDevice::NoError) {
            // The text is taken before cancelling, which could change the file's error state.
            const QString why = file->errorString();
            file->cancelWriting();
            throw EPrinter(FileError(job->target, why));
        }
        // Commit puts the finished file in the target's place; until then an older file there is
        // whole.
        if (!file->commit()) throw EPrinter(FileError(job->target, file->errorString()));
        return;
    }
    // A queue job: CUPS takes the PDF from lp, called without a shell.
    if (!job->out->flush() || job->out->error() != QFileDevice::NoError)
        throw EPrinter("Cannot print on " + job->queue + ": " + FromQ(job->out->errorString()));
    // Copies are left to the queue; the PDF holds the pages once. The arguments go to lp as a
    // list, so blanks in a queue name or title need no quoting.
    QStringList args{QStringLiteral("-d"), ToQ(job->queue), QStringLiteral("-n"), QString::number(FImpl->copies)};
    if (FImpl->collate && FImpl->copies > 1) args << QStringLiteral("-o") << QStringLiteral("collate=true");
    if (!FImpl->title.empty()) args << QStringLiteral("-t") << ToQ(FImpl->title);
    // The name stays good while lp runs, because the job, and with it the temporary file, lives
    // until this function returns.
    args << job->out->fileName();
    QProcess lp;
    // Joins lp's error output with its normal output, so that readAll below finds the message.
    lp.setProcessChannelMode(QProcess::MergedChannels);
    lp.start(QStringLiteral("lp"), args);
    // Blocks the caller: up to 10 seconds for the start and 60 for the end. Running out of time
    // counts as a failure.
    bool ran = lp.waitForStarted(10000) && lp.waitForFinished(60000);
    if (!ran || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        QString why = QString::fromLocal8Bit(lp.readAll()).trimmed();
        // When lp said nothing, for example because it could not be started, the process's own
        // error is given.
        if (why.isEmpty()) why = lp.errorString();
        throw EPrinter("Cannot print on " + job->queue + ": " + FromQ(why));
    }
}

// Throws the job away. The painters and the writer are finished in the same order as in EndDoc,
// since they still write to the file.
void TPrinter::Abort() {
    FImpl->CheckPrinting();
    qt::UnbindCanvas(*FCanvas);
    std::unique_ptr<Impl::Job> job = std::move(FImpl->job);
    job->discardPainter.end();
    job->painter.end();
    job->pdf.reset();
    // A file job is cancelled, which keeps an older target. For a queue job the cast gives null,
    // and its temporary file is removed with the job.
    if (auto* file = dynamic_cast<QSaveFile*>(job->out.get())) file->cancelWriting();
    FImpl->aborted = true;
}

void TPrinter::GetPrinter(String& ADevice, String& ADriver, String& APort, win::HGLOBAL& ADeviceMode) {
    ADevice = FImpl->Name();
    ADriver = qt::PrinterDriverName(ADevice);
    // An output file takes the place of the port, and SetPrinter reads it back from there.
    APort = FImpl->outputFile.empty() ? qt::PrinterPortName(ADevice) : FImpl->outputFile;
    ADeviceMode = nullptr;
    if (FImpl->noDevMode) return;
    // The block is allocated once and then reused. It stays the printer's property, so the caller
    // must not free it.
    if (!FImpl->devMode) FImpl->devMode = win::GlobalAlloc(win::GHND, sizeof(win::DEVMODEA));
    auto* dm = static_cast<win::DEVMODEA*>(win::GlobalLock(FImpl->devMode));
    if (!dm) return;
    QPageLayout l = FImpl->Layout();
    // Filled anew on each call from the current settings, so edits the caller made to the block
    // count just when it is given to SetPrinter.
    qt::FillDevMode(*dm, ADevice, l.pageSize(), l.orientation(), FImpl->copies, FImpl->collate, FImpl->Page().second);
    win::GlobalUnlock(FImpl->devMode);
    ADeviceMode = FImpl->devMode;
}

// Takes over the block and the settings in it. All checks come before the first change, so a
// refused call leaves the printer as it was.
void TPrinter::SetPrinter(const String& ADevice, const String&, const String& APort, win::HGLOBAL ADeviceMode) {
    Impl& i = *FImpl;
    // A block that is refused is freed all the same: it was handed over.
    auto refuse = [&](const String& why) {
        // The printer's own block, as handed out by GetPrinter, must survive a refusal because the
        // printer still uses it.
        if (ADeviceMode && ADeviceMode != i.devMode) win::GlobalFree(ADeviceMode);
        throw EPrinter(why);
    };
    if (i.job) refuse("Printing in progress");
    int index = -1;
    for (int n = 0; n < i.names.Count(); ++n)
        if (i.names[n] == ADevice) index = n;
    if (index < 0) refuse("There is no printer named \"" + ADevice + "\"");
    // A block shorter than the structure would be read past its end by the copy below.
    if (ADeviceMode && win::GlobalSize(ADeviceMode) < sizeof(win::DEVMODEA))
        refuse("The settings for the printer \"" + ADevice + "\" are not a DEVMODE block");
    win::DEVMODEA dm{};
    if (ADeviceMode) {
        auto* p = static_cast<const win::DEVMODEA*>(win::GlobalLock(ADeviceMode));
        if (!p) refuse("The settings for the printer \"" + ADevice + "\" cannot be read");
        // With a copy in hand the block can be unlocked at once, and the code below need not care
        // who holds it.
        std::memcpy(&dm, p, sizeof dm);
        win::GlobalUnlock(ADeviceMode);
    }
    SetPrinterIndex(index);
    // Getting back its own block is the usual round trip from GetPrinter and must not free it. A
    // different block, or none, replaces the old one.
    if (ADeviceMode != i.devMode) {
        win::GlobalFree(i.devMode);
        i.devMode = ADeviceMode;
    }
    // Set after SetPrinterIndex, which clears it. Without a block, GetPrinter gives none until
    // another printer is chosen.
    i.noDevMode = ADeviceMode == nullptr;
    // A port that starts with a slash is taken as a file to print to. Another port name, or an
    // empty one, clears the output file.
    i.outputFile = !APort.empty() && APort[0] == '/' ? APort : String();
    if (!ADeviceMode) return;
    // dmFields tells which members of the block hold a value; settings without their bit stay as
    // they are.
    if (dm.dmFields & win::DM_ORIENTATION)
        i.orientation = dm.dmOrientation == win::DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
    QPageLayout& page = i.Page().first;
    QPageSize paper = qt::PaperOfDevMode(dm, page.pageSize());
    // The same paper is left alone, which keeps margins set earlier. A different one starts from
    // the smallest margins the printer allows on it.
    if (!paper.isEquivalentTo(page.pageSize())) page.setPageSize(paper, qt::PrinterMinimumMargins(ADevice, paper));
    if (dm.dmFields & win::DM_COPIES) i.copies = std::max<int>(1, dm.dmCopies);
    if (dm.dmFields & win::DM_COLLATE) i.collate = dm.dmCollate == win::DMCOLLATE_TRUE;
}

TPrinter* Printer() {
    // Lives as long as the program, as the application object does.
    static TPrinter* printer = new TPrinter;
    return printer;
}

namespace qt {

namespace {
// These stand in for the print library when it cannot be loaded. Empty lists and false make the
// callers fall back by themselves: Refresh finds just the PDF printer, and Page keeps the default
// page.
QStringList NoPrinterNames() { return {}; }
QString NoDefaultPrinter() { return {}; }
bool NoPrinter(const QString&) { return false; }
bool NoPrinterPage(const QString&, QPageLayout&, int&) { return false; }
QList<QPageSize> NoPapers(const QString&) { return {}; }
bool NoPaperLayout(const QString&, const QPageSize&, QPageLayout&) { return false; }
QString NoMakeAndModel(const QString&) { return {}; }
const PrintSupportApi kNoPrintSupport{NoPrinterNames, NoDefaultPrinter, NoPrinter,     NoPrinterPage,
                                      NoPapers,       NoPaperLayout,    NoMakeAndModel};

// Returns the function table of the first candidate that loads and has the entry point. The
// library is not closed again, since the table points into it.
const PrintSupportApi* LoadPrintSupport() {
    // Beside this library first (the build tree, an installed prefix), then
    // wherever the dynamic linker looks.
    std::vector<std::string> candidates;
    Dl_info self{};
    // Asking where this very function was loaded from gives the folder of the library that holds
    // it.
    if (dladdr(reinterpret_cast<void*>(&LoadPrintSupport), &self) && self.dli_fname) {
        std::string dir = self.dli_fname;
        // Keeps the path up to and including its last slash: "/opt/lib/x.so" gives "/opt/lib/".
        // Without a slash, npos + 1 is 0 and the folder is empty.
        dir = dir.substr(0, dir.find_last_of('/') + 1);
        candidates.push_back(dir + "libvclprint.so");
    }
    candidates.emplace_back("libvclprint.so");
    std::string why;
    for (const std::string& c : candidates) {
        // RTLD_NOW makes a missing dependency fail here, where it can be handled, and not at the
        // first print. RTLD_LOCAL keeps the library's symbols to itself.
        if (void* lib = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Entry = const PrintSupportApi* (*)();
            if (auto entry = reinterpret_cast<Entry>(dlsym(lib, "zel_print_support_api"))) return entry();
            why = "no entry point in " + c;
        } else if (why.empty()) {
            // The first load error is kept, as the candidate beside this library is the likelier
            // one to explain. dlerror may return null, in which case the name has to do.
            const char* e = dlerror();
            why = e ? e : c;
        }
    }
    qWarning("zeldlgs: printing: cannot load libvclprint (%s); only the PDF printer is there", why.c_str());
    return &kNoPrintSupport;
}
}  // namespace

// The library is searched for once; later calls, also after a failure, use the same table.
const PrintSupportApi& PrintSupport() {
    static const PrintSupportApi* api = LoadPrintSupport();
    return *api;
}

QPageLayout PageLayout(const TPrinter& p) { return p.GetImpl()->Layout(); }

// The orientation goes to the printer as well, since Layout() lays that one over the stored page.
void SetPageLayout(TPrinter& p, const QPageLayout& layout) {
    TPrinter::Impl& i = *p.GetImpl();
    i.CheckIdle();
    i.Page().first = layout;
    i.orientation = layout.orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

}  // namespace qt

// ---- text files on the printer ----

struct TextFile::Impl {
    TPrinter* printer = nullptr;  // AssignPrn
    bool open = false;
    String pending;  // the current line, until it ends
    int y = 0;       // top of the next line on the page
    // When this differs from the printer's page number, someone else has called NewPage, and
    // SetLine starts at the top again.
    int page = 0;    // the printer's page the position belongs to
};

namespace {

[[noreturn]] void IoError(const String& why) { throw EInOutError(why); }

// Gives the state of a file that can be written to, or raises EInOutError.
TextFile::Impl& OpenImpl(TextFile& F) {
    TextFile::Impl& f = *F.GetImpl();
    if (!f.printer) IoError("File not assigned");
    if (!f.open) IoError("File not open for output");
    // The job can be ended through the printer itself. The file is then marked closed, so that it
    // can be assigned or opened again.
    if (!f.printer->Printing()) {
        f.open = false;
        IoError("File not open for output: the print job has ended");
    }
    return f;
}

// Tabs stop every eight characters.
QString ExpandTabs(const QString& s) {
    if (!s.contains(QLatin1Char('\t'))) return s;
    QString out;
    for (QChar c : s) {
        // Fills up to the next multiple of eight: after 3 characters a tab gives 5 blanks, after 8
        // it gives 8.
        if (c == QLatin1Char('\t')) out += QString(8 - out.size() % 8, QLatin1Char(' '));
        else out += c;
    }
    return out;
}

// Prints one line, wrapped to the page's width, below the last one.
void SetLine(TextFile::Impl& f, const String& text) {
    TPrinter& p = *f.printer;
    if (p.PageNumber() != f.page) {
        f.page = p.PageNumber();
        f.y = 0;
    }
    QPainter* painter = qt::Painter(*p.Canvas());
    if (!painter) IoError("The printer has no page to print on");
    QPaintDevice* device = painter->device();
    // The canvas font is measured on the page's own device, so heights and widths are in the
    // printer's pixels.
    QFont font = qt::ToQFont(*p.Canvas()->Font());
    // At least one pixel, so that the position moves on with each line.
    int height = std::max(1, QFontMetrics(font, device).lineSpacing());
    QString s = ExpandTabs(ToQ(text));

    std::vector<std::pair<int, int>> pieces;  // start and length of each printed line
    if (s.isEmpty()) {
        // An empty line still needs one piece, or it would take no room on the page.
        pieces.emplace_back(0, 0);
    } else {
        QTextLayout layout(s, font, device);
        QTextOption option;
        // Breaks between words, and inside a word just when it is too long for a line by itself.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before start and length are read, since it decides how many
            // characters the line takes.
            line.setLineWidth(p.PageWidth());
            pieces.emplace_back(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    for (auto [start, length] : pieces) {
        // With y at 0 no new page is asked for: a line higher than the whole page is printed there
        // instead of starting pages without end.
        if (f.y > 0 && f.y + height > p.PageHeight()) {
            p.NewPage();
            f.page = p.PageNumber();
            f.y = 0;
        }
        // Blanks at the end of a piece, such as those at a wrap, print nothing and are cut off. A
        // piece of blanks alone still moves the position down.
        QString piece = s.mid(start, length);
        while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
        if (!piece.isEmpty()) p.Canvas()->TextOut(0, f.y, FromQ(piece));
        f.y += height;
    }
}

// Prints a line that has been started but not ended. With nothing pending it does nothing, so a
// form feed or close right after a line end adds no blank line.
void FlushPending(TextFile::Impl& f) {
    if (f.pending.empty()) return;
    // Emptied before printing, so a line that fails is not tried again when the file closes.
    String line = std::move(f.pending);
    f.pending.clear();
    SetLine(f, line);
}

// Runs a printer operation for a text file: its failure is the file's.
template <class Fn>
void AsIo(Fn&& fn) {
    // Callers of text files expect EInOutError: one that is already of this kind passes unchanged,
    // and other library exceptions are turned into it with their message.
    try {
        fn();
    } catch (const EInOutError&) {
        throw;
    } catch (const Exception& e) {
        IoError(e.Message());
    }
}

}  // namespace

TextFile::TextFile() : FImpl(std::make_unique<Impl>()) {}

TextFile::~TextFile() {
    try {
        // A file left open still gets its last line and its job ended. If the job is over already,
        // nothing is left to do.
        if (FImpl->open && FImpl->printer->Printing()) CloseFile(*this);
    } catch (const Exception&) {
        // Nobody is left to hear of it; the job has ended all the same.
    }
}

void AssignPrn(TextFile& F) { AssignPrn(F, Printer()); }

void AssignPrn(TextFile& F, TPrinter* APrinter) {
    TextFile::Impl& f = *F.GetImpl();
    if (f.open) IoError("File already open");
    // Starts from a fresh state, so no text or position from an earlier printer carries over.
    f = TextFile::Impl{};
    f.printer = APrinter;
}

void Rewrite(TextFile& F) {
    TextFile::Impl& f = *F.GetImpl();
    if (!f.printer) IoError("File not assigned");
    // A second Rewrite ends the running job first and then begins another.
    if (f.open) CloseFile(F);
    // The file counts as open after BeginDoc has worked, so a failed start leaves it closed.
    AsIo([&] { f.printer->BeginDoc(); });
    f.open = true;
    f.pending.clear();
    f.y = 0;
    f.page = f.printer->PageNumber();
}

// Collects bytes in pending and prints at a line end, so a line, or a character of several bytes,
// can be split over calls. "ab" followed by "c\n" prints "abc".
void Write(TextFile& F, const String& S) {
    TextFile::Impl& f = OpenImpl(F);
    AsIo([&] {
        for (char c : S) {
            switch (c) {
            case '\n':
                // Unlike FlushPending, this prints an empty line too, as two line ends in a row
                // mean a blank line.
                SetLine(f, f.pending);
                f.pending.clear();
                break;
            // Dropped, so that "\r\n" ends one line just as "\n" does.
            case '\r': break;
            case '\f':
                // Text before the form feed still belongs to the old page.
                FlushPending(f);
                f.printer->NewPage();
                f.page = f.printer->PageNumber();
                f.y = 0;
                break;
            default: f.pending += c;
            }
        }
    });
}

// With empty text and nothing pending this gives a blank line. The check that the file is open is
// made by Write.
void Writeln(TextFile& F, const String& S) {
    Write(F, S);
    TextFile::Impl& f = *F.GetImpl();
    AsIo([&] {
        SetLine(f, f.pending);
        f.pending.clear();
    });
}

void CloseFile(TextFile& F) {
    TextFile::Impl& f = OpenImpl(F);
    // Closed before anything can fail, so the destructor does not try a second time.
    f.open = false;
    // The job ends even when the last line cannot be set.
    try {
        FlushPending(f);
    } catch (const Exception& e) {
        // The job is ended even so, and a second failure is swallowed so that the first, which
        // names the cause, is the one reported.
        try {
            f.printer->EndDoc();
        } catch (const Exception&) {
        }
        IoError(e.Message());
    }
    AsIo([&] { f.printer->EndDoc(); });
}

// ---- the print dialog ----

namespace {

// What the user chose, collected by the window and applied by Execute. The printer stays unchanged
// until the dialog has been accepted.
struct PrintChoice {
    int printer = 0;
    String file;  // empty: the printer itself
    TPrintRange range = prAllPages;
    int from = 0, to = 0;
    int copies = 1;
    bool collate = false;
    bool toFile = false;
};

class PrintWindow : public QDialog {
public:
    PrintWindow(TPrintDialog& d, TPrinter& p) : FDialog(d), FPrinter(p) {
        setObjectName("PrintDialog");
        setWindowTitle(QStringLiteral("Print"));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        TPrintDialogOptions o = d.Options();

        auto* printerBox = new QGroupBox(QStringLiteral("Printer"));
        auto* pg = new QGridLayout(printerBox);
        FPrinterList = new QComboBox;
        FPrinterList->setObjectName("Printer");
        FPrinterList->setAccessibleName(QStringLiteral("Printer"));
        // The entries keep the order of Printers(), so the index chosen here can be passed
        // straight to SetPrinterIndex.
        for (int i = 0; i < p.Printers()->Count(); ++i) FPrinterList->addItem(ToQ((*p.Printers())[i]));
        FPrinterList->setCurrentIndex(p.PrinterIndex());
        auto* nameLabel = new QLabel(QStringLiteral("&Name:"));
        nameLabel->setBuddy(FPrinterList);
        pg->addWidget(nameLabel, 0, 0);
        pg->addWidget(FPrinterList, 0, 1);
        FToFile = new QCheckBox(QStringLiteral("Print to &file"));
        FToFile->setObjectName("PrintToFile");
        FToFile->setChecked(d.PrintToFile());
        FToFile->setVisible(o.Contains(poPrintToFile));
        FToFile->setEnabled(!o.Contains(poDisablePrintToFile));
        pg->addWidget(FToFile, 1, 1, Qt::AlignLeft);
        pg->setColumnStretch(1, 1);
        FPrinterList->setMinimumWidth(240);

        auto* rangeBox = new QGroupBox(QStringLiteral("Print range"));
        auto* rg = new QGridLayout(rangeBox);
        FAll = Radio("AllPages", "&All");
        FPages = Radio("PageNums", "Pa&ges");
        FSelection = Radio("Selection", "&Selection");
        FPages->setEnabled(o.Contains(poPageNums));
        FSelection->setEnabled(o.Contains(poSelection));
        int lo = std::max(1, d.MinPage());
        // Without a MaxPage the upper limit is 9999. A MaxPage below MinPage is raised to it:
        // MinPage 3 with MaxPage 2 allows page 3 alone.
        int hi = d.MaxPage() > 0 ? std::max(lo, d.MaxPage()) : 9999;
        // The start values go in before the change signals are connected below, so filling the
        // boxes does not choose the page range by itself.
        FFrom = Spin("FromPage", lo, hi, d.FromPage() > 0 ? d.FromPage() : lo);
        // Without a ToPage the last page is proposed if it is known, otherwise the same page as
        // the start.
        FTo = Spin("ToPage", lo, hi, d.ToPage() > 0 ? d.ToPage() : (d.MaxPage() > 0 ? hi : FFrom->value()));
        FFrom->setEnabled(o.Contains(poPageNums));
        FTo->setEnabled(o.Contains(poPageNums));
        // Editing a page number chooses the page range.
        for (QSpinBox* s : {FFrom, FTo})
            connect(s, &QSpinBox::valueChanged, this, [this] { FPages->setChecked(true); });
        auto* fromLabel = new QLabel(QStringLiteral("&from:"));
        fromLabel->setBuddy(FFrom);
        auto* toLabel = new QLabel(QStringLiteral("&to:"));
        toLabel->setBuddy(FTo);
        rg->addWidget(FAll, 0, 0, 1, 5, Qt::AlignLeft);
        rg->addWidget(FPages, 1, 0);
        rg->addWidget(fromLabel, 1, 1);
        rg->addWidget(FFrom, 1, 2);
        rg->addWidget(toLabel, 1, 3);
        rg->addWidget(FTo, 1, 4);
        rg->addWidget(FSelection, 2, 0, 1, 5, Qt::AlignLeft);
        // The range asked for is taken just when its option is offered; otherwise all pages are
        // chosen.
        QRadioButton* start = FAll;
        if (d.PrintRange() == prPageNums && FPages->isEnabled()) start = FPages;
        if (d.PrintRange() == prSelection && FSelection->isEnabled()) start = FSelection;
        start->setChecked(true);

        auto* copiesBox = new QGroupBox(QStringLiteral("Copies"));
        auto* cg = new QGridLayout(copiesBox);
        // The property's default of 0 copies shows as 1.
        FCopies = Spin("Copies", 1, 9999, std::max(1, d.Copies()));
        auto* copiesLabel = new QLabel(QStringLiteral("Number of &copies:"));
        copiesLabel->setBuddy(FCopies);
        FCollate = new QCheckBox(QStringLiteral("C&ollate"));
        FCollate->setObjectName("Collate");
        FCollate->setChecked(d.Collate());
        cg->addWidget(copiesLabel, 0, 0);
        cg->addWidget(FCopies, 0, 1);
        cg->addWidget(FCollate, 1, 0, 1, 2, Qt::AlignLeft);

        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setObjectName("OK");
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName("Cancel");
        // accept is virtual, so the OK button arrives at the override below and its checks.
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);

        auto* lower = new QHBoxLayout;
        lower->addWidget(rangeBox);
        lower->addWidget(copiesBox);
        auto* v = new QVBoxLayout(this);
        v->addWidget(printerBox);
        v->addLayout(lower);
        v->addLayout(buttons);
        FPrinterList->setFocus(Qt::OtherFocusReason);
    }

    // Filled in just before the window accepts; after a cancel it still holds the defaults.
    PrintChoice choice;

    // Runs the checks under CallGuarded, since they are reached from a Qt signal and may raise
    // exceptions.
    void accept() override {
        CallGuarded(&FDialog, [this] { CheckAndAccept(); });
    }

private:
    QRadioButton* Radio(const char* name, const char* caption) {
        auto* r = new QRadioButton(QString::fromLatin1(caption));
        r->setObjectName(QString::fromLatin1(name));
        return r;
    }
    QSpinBox* Spin(const char* name, int lo, int hi, int value) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setAccessibleName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        // Values outside the limits are moved to the nearest one: page 12 in a range of 1 to 10
        // becomes 10.
        s->setValue(std::clamp(value, lo, hi));
        return s;
    }
    void Warn(const String& text) { qt::RunMessageBox(this, "Print", text, mtWarning, {mbOK}); }

    // Returning early leaves the window open, so the user can correct the entry.
    void CheckAndAccept() {
        PrintChoice c;
        c.printer = FPrinterList->currentIndex();
        c.range = FPages->isChecked() ? prPageNums : FSelection->isChecked() ? prSelection : prAllPages;
        c.from = FFrom->value();
        c.to = FTo->value();
        c.copies = FCopies->value();
        c.collate = FCollate->isChecked();
        c.toFile = FToFile->isChecked();
        // The order of the two pages matters just when the page range is chosen; for the other
        // ranges they are ignored.
        if (c.range == prPageNums && c.from > c.to) {
            Warn(Format("The page range is not valid: page %d comes after page %d.", {c.from, c.to}));
            return;
        }
        bool pdf = c.printer == FPrinter.Printers()->Count() - 1;
        String name = FromQ(FPrinterList->currentText());
        // The queue is asked for again at this moment, as it may have gone since the list was
        // filled. The PDF printer needs no such check.
        if (!pdf && FDialog.Options().Contains(poWarning) && !qt::PrintSupport().PrinterExists(ToQ(name))) {
            Warn("The printer \"" + name + "\" is not available.");
            return;
        }
        // The PDF printer needs a file in any case. A check box that is hidden does not count,
        // even if the property had ticked it.
        bool toFile = pdf || (c.toFile && FToFile->isVisible());
        // Cancelling the file dialog returns to this window with the choices intact.
        if (toFile && !AskPrintFile(c.file, ProposedPrintFile(FPrinter))) return;
        choice = c;
        // Calls the base class directly, since the override would start the checks again.
        QDialog::accept();
    }

    TPrintDialog& FDialog;
    TPrinter& FPrinter;
    QComboBox* FPrinterList;
    QCheckBox* FToFile;
    QRadioButton* FAll;
    QRadioButton* FPages;
    QRadioButton* FSelection;
    QSpinBox* FFrom;
    QSpinBox* FTo;
    QSpinBox* FCopies;
    QCheckBox* FCollate;
};

}  // namespace

const TClassInfo& TPrintDialog::ClassInfo() {
    static const auto info = describe<TPrintDialog, TCommonDialog>("TPrintDialog")
        .prop("Collate", &TPrintDialog::Collate, &TPrintDialog::SetCollate).def(false)
        .prop("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies).def(0)
        .prop("FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage).def(0)
        .prop("MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage).def(0)
        .prop("MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage).def(0)
        .prop("Options", &TPrintDialog::Options, &TPrintDialog::SetOptions).def(TPrintDialogOptions{})
        .prop("PrintToFile", &TPrintDialog::PrintToFile, &TPrintDialog::SetPrintToFile).def(false)
        .prop("PrintRange", &TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange).def(prAllPages)
        .prop("ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage).def(0)
        .build();
    return info;
}

TPrintDialog::TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
TPrintDialog::~TPrintDialog() = default;

// Shows the window and, after OK, carries the choice over to the shared printer and to the
// dialog's own properties. After a cancel neither is changed.
bool TPrintDialog::Execute() {
    qt::EnsureApplication();
    TPrinter& p = *Printer();
    PrintChoice c;
    // The window lives within this call, so the choice is copied out before it is destroyed.
    auto run = [&](void*) -> win::BOOL {
        PrintWindow w(*this, p);
        if (w.exec() != QDialog::Accepted) return win::FALSE;
        c = w.choice;
        return win::TRUE;
    };
    if (!TaskModalDialog(run, nullptr)) return false;

    p.SetPrinterIndex(c.printer);
    // An empty name clears a file left from an earlier print, so that the job goes to the queue.
    p.SetOutputFileName(c.file);
    p.SetCopies(c.copies);
    p.SetCollate(c.collate);
    // A selection counts as all pages for the printer. What is selected is known to the program,
    // which learns of it from PrintRange.
    if (c.range == prPageNums) p.SetPageRange(c.from, c.to);
    else p.SetAllPages();
    FPrintRange = c.range;
    // The page properties keep their earlier values when another range was chosen.
    if (c.range == prPageNums) {
        FFromPage = c.from;
        FToPage = c.to;
    }
    FCopies = c.copies;
    FCollate = c.collate;
    // If the check box was not offered, the property stays as the program set it.
    if (FOptions.Contains(poPrintToFile)) FPrintToFile = c.toFile;
    return true;
}

}  // namespace vcl
