// PageSetupDlgA: our own modal page setup window. The sample page paints
// through the paint hook as the system's does (the page first, then each
// part with a device context and its rectangle), the setup hook hears of
// the window's start and of every command before the window acts on it,
// and the Printer button opens a printer setup window over the printers of
// the printer object.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

#include "vcl/Printers.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Dialogs_p.h"
#include "vcl/qt/Printers_p.h"
#include "win/qt/DeviceContext_p.h"
#include "win/qt/Handles_p.h"
#include "win/qt/PageSetupWindow_p.h"

namespace win::qt {

using vcl::String;
using vcl::qt::FromQ;
using vcl::qt::ToQ;

// ---- DEVNAMES ----

HGLOBAL NewDevNames(const String& driver, const String& device, const String& port, bool isDefault) {
    // Each of the three strings carries a terminating zero, hence the + 3. With the 8-byte
    // DEVNAMES, names of 6, 5 and 4 characters need 8 + 15 + 3 = 26 bytes.
    const std::size_t size = sizeof(DEVNAMES) + driver.size() + device.size() + port.size() + 3;
    if (size > 0xFFFF) return nullptr;  // the offsets are 16-bit
    // GHND zero-fills the block. put relies on that: it copies the characters and steps over one
    // byte, which is already the terminator.
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (!h) return nullptr;
    auto* base = static_cast<char*>(GlobalLock(h));
    if (!base) {
        GlobalFree(h);
        return nullptr;
    }
    auto* dn = reinterpret_cast<DEVNAMES*>(base);
    std::size_t at = sizeof(DEVNAMES);
    // Appends one string and returns where it starts. The order of the three calls is the layout:
    // for names of 6, 5 and 4 characters the offsets are 8, 15 and 21, and the block ends at 26.
    auto put = [&](const String& s) {
        WORD offset = static_cast<WORD>(at);
        std::memcpy(base + at, s.data(), s.size());
        at += s.size() + 1;
        return offset;
    };
    dn->wDriverOffset = put(driver);
    dn->wDeviceOffset = put(device);
    dn->wOutputOffset = put(port);
    dn->wDefault = isDefault ? DN_DEFAULTPRN : 0;
    GlobalUnlock(h);
    // The block leaves unlocked and belongs to the caller; WriteBlocks either stores it in the
    // record or frees it.
    return h;
}

// Reads the three strings through the offsets in the header, checking each against the real size
// of the block. On false the outputs can be partly filled: a bad port offset is noticed after
// driver and device have been assigned.
bool ReadDevNames(HGLOBAL block, String& driver, String& device, String& port) {
    const SIZE_T size = GlobalSize(block);
    const auto* base = static_cast<const char*>(GlobalLock(block));
    if (!base) return false;
    bool ok = size >= sizeof(DEVNAMES);
    // A failure sticks: once ok is false, later calls leave their output alone. An offset smaller
    // than the header would make the header itself pass for text, so it counts as bad too.
    auto text = [&](WORD offset, String& out) {
        if (!ok || offset < sizeof(DEVNAMES) || offset >= size) {
            ok = false;
            return;
        }
        // The terminator must lie inside the block, so the search stops at its end; a string that
        // runs to the last byte without a zero is a failure.
        const void* nul = std::memchr(base + offset, 0, size - offset);
        if (!nul) {
            ok = false;
            return;
        }
        out.assign(base + offset, static_cast<const char*>(nul));
    };
    if (ok) {
        DEVNAMES dn;
        // Copying the header out asks nothing of the alignment of the block's memory.
        std::memcpy(&dn, base, sizeof dn);
        text(dn.wDriverOffset, driver);
        text(dn.wDeviceOffset, device);
        text(dn.wOutputOffset, port);
    }
    GlobalUnlock(block);
    return ok;
}

namespace {

// ---- units ----

// The record's unit: hundredths of a millimetre or thousandths of an inch.
struct Units {
    bool mm = false;
    // Units in one millimetre. The 210 mm width of A4 becomes 21000 in hundredths of a millimetre
    // and 8268 in thousandths of an inch.
    double PerMm() const { return mm ? 100.0 : 1000.0 / 25.4; }
    LONG FromMm(double v) const { return static_cast<LONG>(std::lround(v * PerMm())); }
    // Rounds up, for minimum margins: 4.2 mm is 165.35 thousandths of an inch and becomes 166, as
    // 165 would lie inside the unprintable edge. The 1e-6 keeps a whole number that floating point
    // left a hair too high from going up by one.
    LONG FromMmUp(double v) const { return static_cast<LONG>(std::ceil(v * PerMm() - 1e-6)); }
    double Shown(LONG v) const { return mm ? v / 100.0 : v / 1000.0; }  // mm or inches
    // The inverse of Shown. Rounding rather than truncating brings the same whole number back
    // (1250 shows as 1.25 and returns as 1250), which Show needs to tell whether a field already
    // holds its value.
    LONG FromShown(double v) const { return static_cast<LONG>(std::lround(v * (mm ? 100.0 : 1000.0))); }
};

// The millimetre flag wins when both are set. With neither, the system locale decides: the US
// system gives inches, any other, the UK's imperial one included, gives millimetres.
Units UnitsOf(DWORD flags) {
    if (flags & PSD_INHUNDREDTHSOFMILLIMETERS) return {true};
    if (flags & PSD_INTHOUSANDTHSOFINCHES) return {false};
    return {QLocale::system().measurementSystem() != QLocale::ImperialUSSystem};
}

// WriteBlocks puts this flag into the record, so a caller that set neither unit can tell which one
// the sizes and margins are in.
DWORD UnitFlag(Units u) { return u.mm ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES; }

// ---- what the window edits ----

enum Side { kLeft, kTop, kRight, kBottom };

// The one copy of what is being edited. RunPageSetupWindow owns it, the window and its sample page
// hold references to it, and WriteBlocks turns it into the record's blocks after OK. Paper,
// minimum and margins depend on one another, so a change to one is followed by the steps that
// bring the rest in line.
struct PageState {
    String printer;
    String port;
    bool pcl = false;  // the printer speaks HP PCL (asked once per printer)
    // In the order of the rows of the paper box: the row the user picks is used as an index here,
    // so FillPapers must run whenever this list is replaced.
    std::vector<QPageSize> papers;
    QPageSize paper;
    bool landscape = false;
    // Indexed by Side and counted in the record's unit, like minMargin. The sides are those of the
    // page as oriented, so turning the paper does not move a value to another side.
    LONG margin[4] = {0, 0, 0, 0};
    LONG minMargin[4] = {0, 0, 0, 0};
    DEVMODEA devMode{};  // what came in, updated on OK
};

bool KnownPrinter(const String& name) {
    vcl::TStrings* list = vcl::Printer()->Printers();
    for (int i = 0; i < list->Count(); ++i)
        if ((*list)[i] == name) return true;
    return false;
}

// The printer a DEVMODE without DEVNAMES names: its device name exactly,
// or, when the name fills the field (a longer name cut to fit), the one
// printer whose name begins with it.
String PrinterOfDevMode(const DEVMODEA& dm) {
    // A name that fills the field may have no terminating zero, so the length is bounded by the
    // field.
    String name(reinterpret_cast<const char*>(dm.dmDeviceName),
                strnlen(reinterpret_cast<const char*>(dm.dmDeviceName), CCHDEVICENAME));
    if (name.empty()) return {};
    if (KnownPrinter(name)) return name;
    // A cut name has at least CCHDEVICENAME - 1 characters, the last place being the terminator's.
    // A shorter name was stored whole, so finding no exact match means the printer is not there.
    if (name.size() < CCHDEVICENAME - 1) return {};
    String found;
    vcl::TStrings* list = vcl::Printer()->Printers();
    for (int i = 0; i < list->Count(); ++i)
        if ((*list)[i].compare(0, name.size(), name) == 0) {
            // Two printers share the cut beginning, so the name does not tell which is meant. The
            // empty result lets the caller go on to the default printer.
            if (!found.empty()) return {};
            found = (*list)[i];
        }
    return found;
}

// The paper among the printer's that matches, else the printer's first
// choice for it: the given one is added when the printer lists nothing like it.
void ChoosePaper(PageState& s, const QPageSize& wanted) {
    // wanted may refer to s.paper itself, as it does after a change of printer, so s.paper must
    // keep its value until the search is over.
    s.papers = vcl::qt::PrinterPapers(s.printer);
    for (const QPageSize& p : s.papers)
        if (p.isEquivalentTo(wanted)) {
            s.paper = p;
            return;
        }
    // Adding the paper keeps a rule FillPapers counts on: the current paper has an equivalent in
    // the list, so there is a row to select.
    s.papers.push_back(wanted);
    s.paper = wanted;
}

// The minimum depends on both printer and paper, so this has to run after either changes. Its
// callers skip it when the record brings its own minimum with PSD_MINMARGINS.
void PrinterMinimum(PageState& s, Units u) {
    QMarginsF m = vcl::qt::PrinterMinimumMargins(s.printer, s.paper);
    s.minMargin[kLeft] = u.FromMmUp(m.left());
    s.minMargin[kTop] = u.FromMmUp(m.top());
    s.minMargin[kRight] = u.FromMmUp(m.right());
    s.minMargin[kBottom] = u.FromMmUp(m.bottom());
}

// The paper's width and height in the record's unit, as oriented.
POINT PaperSize(const PageState& s, Units u) {
    QSizeF mm = s.paper.size(QPageSize::Millimeter);
    // A4 in hundredths of a millimetre is 21000 by 29700, and 29700 by 21000 in landscape; s.paper
    // itself stays in portrait terms.
    POINT p{u.FromMm(mm.width()), u.FromMm(mm.height())};
    if (s.landscape) std::swap(p.x, p.y);
    return p;
}

// Keeps each margin at least its minimum and the two of each direction
// inside the paper, leaving at least one unit to print on.
void LimitMargins(PageState& s, Units u) {
    POINT size = PaperSize(s, u);
    for (auto [a, b, extent] : {std::tuple{kLeft, kRight, size.x}, std::tuple{kTop, kBottom, size.y}}) {
        LONG& ma = s.margin[a];
        LONG& mb = s.margin[b];
        // The minimums themselves must fit first. On a paper 1000 units wide with minimums of 700
        // and 700, mina stays 700 and minb is cut to 299, which leaves one unit between them.
        LONG mina = std::min(s.minMargin[a], std::max<LONG>(0, extent - 1));
        LONG minb = std::min(s.minMargin[b], std::max<LONG>(0, extent - 1 - mina));
        ma = std::max(ma, mina);
        mb = std::max(mb, minb);
        // The second margin gives way before the first. With a width of 8500 and minimums of 250,
        // margins of 5000 and 5000 become 5000 and 3499. If the left one is 9000, the right one
        // drops to 250 and the left one to 8249. Both pairs add up to 8499.
        if (ma + mb > extent - 1) {
            mb = std::max(minb, extent - 1 - ma);
            ma = std::max(mina, extent - 1 - mb);
        }
        // The floor matters when a printer reports a negative minimum, which would otherwise let a
        // margin go below zero.
        ma = std::max<LONG>(0, ma);
        mb = std::max<LONG>(0, mb);
    }
}

// The setup and paint hooks, guarded: what they raise goes to the
// application, and the window goes on as if they had returned 0.
UINT_PTR CallHook(LPPAGESETUPHOOK fn, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!fn) return 0;
    // Stays 0 when the hook raises before it returns, which callers read as "not handled".
    UINT_PTR r = 0;
    vcl::CallGuarded(nullptr, [&] { r = fn(h, msg, wp, lp); });
    return r;
}

// ---- the sample page ----

class SamplePage;
// Declared ahead of the class because the constructor registers it, while its body needs the
// complete class for the cast.
QAccessibleInterface* SampleAccessible(const QString& classname, QObject* object);

// Draws the page in small. It keeps no copy of what it shows: record, state and window handle are
// references read at each paint, so after a change an update() is enough.
class SamplePage : public QWidget {
public:
    SamplePage(PAGESETUPDLGA& psd, PageState& state, Units units, HWND& window)
        : FPsd(psd), FState(state), FUnits(units), FWindow(window) {
        // A static initialiser runs once, so the factory is installed once for the process and not
        // again for each window. The comma expression merely gives the variable a value.
        static const bool accessible = (QAccessible::installFactory(SampleAccessible), true);
        (void)accessible;
        setObjectName("Sample");
        setAccessibleName(QStringLiteral("Sample"));
        setFixedSize(240, 200);
    }

    // The window has started: from now on the sample is painted.
    void SetReady() {
        // Until this is set, paintEvent fills the background and stops, so the paint hook is not
        // called before the window has started.
        FReady = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (!FReady) return;
        POINT size = PaperSize(FState, FUnits);
        // Both sizes are divisors just below.
        if (size.x <= 0 || size.y <= 0) return;
        // The tighter direction sets the scale, so the whole page fits. The 24 leaves 12 pixels on
        // each side, enough for the shadow. For upright A4 in hundredths of a millimetre, 176 /
        // 29700 is the smaller ratio and the page comes out 124 pixels wide.
        const double scale = std::min((width() - 24.0) / size.x, (height() - 24.0) / size.y);
        const int pw = std::max(8, static_cast<int>(size.x * scale));
        const int ph = std::max(8, static_cast<int>(size.y * scale));
        const QRect page((width() - pw) / 2, (height() - ph) / 2, pw, ph);
        auto inset = [&](const LONG (&m)[4]) {
            QRect r = page.adjusted(static_cast<int>(m[kLeft] * scale), static_cast<int>(m[kTop] * scale),
                                    -static_cast<int>(m[kRight] * scale), -static_cast<int>(m[kBottom] * scale));
            // Margins that meet at this small scale would turn the rectangle inside out; the hook
            // and the drawing get an empty one at the page's centre instead.
            return r.isValid() ? r : QRect(page.center(), QSize(0, 0));
        };
        const QRect minMargins = inset(FState.minMargin);
        const QRect margins = inset(FState.margin);
        const bool envelope = vcl::qt::IsEnvelope(FState.paper);

        // Declared after the painter, so it is destroyed before it, on the early return below as
        // well. The handle thus does not outlive the painter behind it.
        ScopedPainterDC dc(&painter);
        const bool hooked = (FPsd.Flags & PSD_ENABLEPAGEPAINTHOOK) && FPsd.lpfnPagePaintHook;
        // Turns off our margin lines, text, stamp and return address. The white page is still
        // drawn, and the hook is still asked about each part.
        const bool ownContents = !(FPsd.Flags & PSD_DISABLEPAGEPAINTING);
        if (hooked) {
            const bool pcl = FState.pcl;
            // Tells the hook the kind of paper, its orientation and the kind of printer. An
            // envelope in portrait has one value for both kinds of printer, so pcl is not asked
            // there.
            WORD flags = envelope ? (FState.landscape ? (pcl ? PSD_ENVELOPE_LANDSCAPE_HPPCL : PSD_ENVELOPE_LANDSCAPE_DOTMATRIX)
                                                      : PSD_ENVELOPE_PORTRAIT_DOTMATRIX)
                                  : (FState.landscape ? (pcl ? PSD_PAPER_LANDSCAPE_HPPCL : PSD_PAPER_LANDSCAPE_DOTMATRIX)
                                                      : (pcl ? PSD_PAPER_PORTRAIT_HPPCL : PSD_PAPER_PORTRAIT_DOTMATRIX));
            // The paper's code travels in the low word and the orientation flag in the high word.
            WPARAM wp = MAKEWPARAM(static_cast<WORD>(vcl::qt::PaperCode(FState.paper)), flags);
            // A non-zero answer takes over the whole sample until the next paint.
            if (CallHook(FPsd.lpfnPagePaintHook, FWindow, WM_PSD_PAGESETUPDLG, wp, reinterpret_cast<LPARAM>(&FPsd)))
                return;
        }
        // Each part: the hook first, then our own drawing unless it answered non-zero.
        auto part = [&](UINT msg, const QRect& r, bool own, const std::function<void()>& draw) {
            if (hooked) {
                // A RECT ends one past its last pixel, while QRect::right() is the last pixel
                // itself. A part at 10 that is 100 wide ends at 110 here, where right() would give
                // 109. The hook gets a copy: what it writes into rc is not read back.
                RECT rc{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
                // The hook draws through this same painter, so a pen, clip or transform it leaves
                // behind must be undone before our own drawing and the next part.
                painter.save();
                UINT_PTR done = CallHook(FPsd.lpfnPagePaintHook, FWindow, msg, reinterpret_cast<WPARAM>(dc.Handle()),
                                         reinterpret_cast<LPARAM>(&rc));
                painter.restore();
                if (done) return;
            }
            if (own) {
                painter.save();
                draw();
                painter.restore();
            }
        };
        part(WM_PSD_FULLPAGERECT, page, true, [&] {
            // The shadow goes first, three pixels down and right, and the white page then covers
            // all but its edge.
            painter.fillRect(page.translated(3, 3), QColor(96, 96, 96));
            painter.fillRect(page, Qt::white);
            painter.setPen(Qt::black);
            // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
            // height, hence the -1: without it the frame would stick out of the page.
            painter.drawRect(page.adjusted(0, 0, -1, -1));
        });
        // We draw nothing for the minimum margins; the part exists so that the hook can.
        part(WM_PSD_MINMARGINRECT, minMargins, false, [] {});
        part(WM_PSD_MARGINRECT, margins, ownContents, [&] {
            painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
            painter.drawRect(margins.adjusted(0, 0, -1, -1));
        });
        // On an envelope the text is the address in the middle; the stamp
        // sits top right and the return address top left.
        QRect text = margins;
        QRect stamp, ya;
        if (envelope) {
            // The address starts two fifths across and down and takes two fifths of each
            // direction: on a page of 200 by 100 pixels it is 80 by 40 at (80, 40). The
            // intersection keeps it inside the margins.
            text = QRect(page.left() + page.width() * 2 / 5, page.top() + page.height() * 2 / 5, page.width() * 2 / 5,
                         page.height() * 2 / 5) & margins;
            int side = std::max(4, std::min(page.width(), page.height()) / 5);
            // right() is the last pixel inside, so the + 1 makes the stamp end exactly on it: with
            // right() at 199 and a side of 20 it covers 180 to 199.
            stamp = QRect(margins.right() - side + 1, margins.top(), side, side * 5 / 4) & margins;
            ya = QRect(margins.left(), margins.top(), margins.width() * 2 / 5, margins.height() / 4) & margins;
        }
        auto greek = [&](const QRect& r) {
            painter.setPen(QColor(160, 160, 160));
            // A line every four pixels, with each fifth one a third shorter, like the end of a
            // paragraph. An empty rectangle gets no line, because its bottom lies above its top.
            for (int y = r.top() + 2, n = 0; y < r.bottom() - 1; y += 4, ++n)
                painter.drawLine(r.left() + 1, y, r.right() - 1 - (n % 5 == 4 ? r.width() / 3 : 0), y);
        };
        part(WM_PSD_GREEKTEXTRECT, text, ownContents, [&] { greek(text); });
        if (envelope) {
            part(WM_PSD_ENVSTAMPRECT, stamp, ownContents, [&] {
                painter.setPen(Qt::black);
                painter.drawRect(stamp.adjusted(0, 0, -1, -1));
            });
            part(WM_PSD_YAFULLPAGERECT, ya, ownContents, [&] { greek(ya); });
        }
    }

private:
    PAGESETUPDLGA& FPsd;
    PageState& FState;
    Units FUnits;
    HWND& FWindow;
    bool FReady = false;
};

// A screen reader hears the sample as the picture it is.
QAccessibleInterface* SampleAccessible(const QString& classname, QObject* object) {
    // SamplePage has no meta-object of its own, so Qt asks under the name of its base, QWidget.
    // That name fits many other widgets, so the cast picks out ours; nullptr leaves the others to
    // Qt's usual handling.
    if (classname != QLatin1String("QWidget") || !dynamic_cast<SamplePage*>(object)) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

// ---- the printer setup window ----

// Chooses among the printer object's printers; the chosen name, or empty
// after Cancel.
String ChoosePrinter(QWidget* over, const String& current) {
    // The dialog lives on the stack. The controls made without a parent get one when their layouts
    // are added to the dialog's own, and go with it on return.
    QDialog d(over);
    d.setObjectName("PrinterSetup");
    d.setWindowTitle(QStringLiteral("Printer Setup"));
    d.setWindowModality(Qt::ApplicationModal);
    auto* list = new QComboBox;
    list->setObjectName("Printer");
    list->setAccessibleName(QStringLiteral("Printer"));
    vcl::TStrings* names = vcl::Printer()->Printers();
    for (int i = 0; i < names->Count(); ++i) list->addItem(ToQ((*names)[i]));
    // findText gives -1 for a printer that is not listed, and the first row is chosen then.
    list->setCurrentIndex(std::max(0, list->findText(ToQ(current), Qt::MatchExactly)));
    list->setMinimumWidth(260);
    auto* label = new QLabel(QStringLiteral("&Name:"));
    label->setBuddy(list);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName("Cancel");
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* v = new QVBoxLayout(&d);
    v->addLayout(row);
    v->addLayout(buttons);
    // Own takes an empty name as "no change", so Cancel needs no flag of its own.
    if (d.exec() != QDialog::Accepted) return {};
    return FromQ(list->currentText());
}

// ---- the page setup window ----

class PageSetupWindow final : public QDialog {
public:
    // Both psd and state must outlive the window, which keeps references. The constructor makes
    // every control before the first Changed, because that call reaches the radio buttons, the
    // margin fields and the sample.
    PageSetupWindow(PAGESETUPDLGA& psd, PageState& state, Units units, QWidget* owner)
        : QDialog(owner), FPsd(psd), FState(state), FUnits(units) {
        setObjectName("PageSetupDialog");
        setWindowTitle(QStringLiteral("Page Setup"));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        // The sample holds a reference to this member, and both hooks receive it as the window
        // they belong to, so it is registered before any control is made.
        FHandle = HandleOf(this);
        const DWORD flags = psd.Flags;

        FSample = new SamplePage(psd, state, units, FHandle);

        auto* paperBox = new QGroupBox(QStringLiteral("Paper"));
        paperBox->setObjectName("PaperBox");
        auto* pg = new QHBoxLayout(paperBox);
        FPaper = new QComboBox;
        FPaper->setObjectName("PaperSize");
        FPaper->setAccessibleName(QStringLiteral("Size"));
        FPaper->setMinimumWidth(220);
        auto* sizeLabel = new QLabel(QStringLiteral("Si&ze:"));
        sizeLabel->setBuddy(FPaper);
        pg->addWidget(sizeLabel);
        pg->addWidget(FPaper, 1);
        FPaper->setEnabled(!(flags & PSD_DISABLEPAPER));
        FillPapers();
        // activated comes from the user's choice and not from setCurrentIndex, so filling the box
        // does not come back here as a command.
        connect(FPaper, &QComboBox::activated, this, [this](int i) {
            if (i < 0 || i >= static_cast<int>(FState.papers.size())) return;
            Command(cmb2, CBN_SELCHANGE, FPaper, [this, i] {
                FState.paper = FState.papers[static_cast<std::size_t>(i)];
                // Another paper can have other unprintable edges, so the minimum is worked out
                // again before Changed fits the margins to it. A minimum given by the caller
                // stays.
                if (!(FPsd.Flags & PSD_MINMARGINS)) PrinterMinimum(FState, FUnits);
                Changed();
            });
        });

        auto* orientBox = new QGroupBox(QStringLiteral("Orientation"));
        orientBox->setObjectName("OrientationBox");
        auto* og = new QVBoxLayout(orientBox);
        FPortrait = new QRadioButton(QStringLiteral("P&ortrait"));
        FPortrait->setObjectName("Portrait");
        FLandscape = new QRadioButton(QStringLiteral("L&andscape"));
        FLandscape->setObjectName("Landscape");
        (state.landscape ? FLandscape : FPortrait)->setChecked(true);
        og->addWidget(FPortrait);
        og->addWidget(FLandscape);
        for (QRadioButton* r : {FPortrait, FLandscape}) r->setEnabled(!(flags & PSD_DISABLEORIENTATION));
        // clicked rather than toggled: Show sets the buttons with setChecked, which does not emit
        // clicked, so showing the state is not taken for a command.
        connect(FPortrait, &QRadioButton::clicked, this, [this] { Orient(false); });
        connect(FLandscape, &QRadioButton::clicked, this, [this] { Orient(true); });

        auto* marginBox = new QGroupBox(units.mm ? QStringLiteral("Margins (millimeters)")
                                                 : QStringLiteral("Margins (inches)"));
        marginBox->setObjectName("MarginsBox");
        auto* mg = new QGridLayout(marginBox);
        // The ids follow left, top, right, bottom (edt4 to edt7), while the grid pairs left with
        // right and top with bottom. col is the caption's column; the field stands one to its
        // right.
        const struct {
            Side side;
            const char* name;
            const char* caption;
            int id;
            int row, col;
        } fields[] = {{kLeft, "Left", "&Left:", edt4, 0, 0},
                      {kRight, "Right", "&Right:", edt6, 0, 2},
                      {kTop, "Top", "&Top:", edt5, 1, 0},
                      {kBottom, "Bottom", "&Bottom:", edt7, 1, 2}};
        for (const auto& f : fields) {
            auto* spin = new QDoubleSpinBox;
            spin->setObjectName(QString::fromLatin1(f.name));
            spin->setAccessibleName(QString::fromLatin1(f.name));
            // As many decimals as the record's unit has, 0.01 mm or 0.001 inch, so every whole
            // unit can be shown and typed exactly.
            spin->setDecimals(units.mm ? 2 : 3);
            spin->setSingleStep(units.mm ? 1.0 : 0.1);
            spin->setEnabled(!(flags & PSD_DISABLEMARGINS));
            auto* label = new QLabel(QString::fromLatin1(f.caption));
            label->setBuddy(spin);
            mg->addWidget(label, f.row, f.col);
            mg->addWidget(spin, f.row, f.col + 1);
            FMargin[f.side] = spin;
            // The table is a local of the constructor and gone when the signal arrives, so the
            // handler captures copies.
            const Side side = f.side;
            const int id = f.id;
            // valueChanged also fires when the code sets a value or a range, so FUpdating filters
            // those out. Without it, Show would send the hook commands the user never gave.
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, side, id, spin](double v) {
                if (FUpdating) return;
                Command(id, EN_CHANGE, spin, [this, side, v] {
                    FState.margin[side] = FUnits.FromShown(v);
                    Changed();
                });
            });
        }

        FOk = Button("OK", "OK", IDOK);
        FOk->setDefault(true);
        FCancel = Button("Cancel", "Cancel", IDCANCEL);
        FPrinter = Button("Printer", "P&rinter...", psh3);
        FPrinter->setEnabled(!(flags & PSD_DISABLEPRINTER));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(FOk);
        buttons->addWidget(FCancel);
        buttons->addWidget(FPrinter);
        if (flags & PSD_SHOWHELP) buttons->addWidget(Button("Help", "&Help", pshHelp));

        auto* lower = new QHBoxLayout;
        lower->addWidget(orientBox);
        lower->addWidget(marginBox, 1);
        auto* v = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        top->addStretch();
        top->addWidget(FSample);
        top->addStretch();
        v->addLayout(top);
        v->addWidget(paperBox);
        v->addLayout(lower);
        v->addLayout(buttons);
        // Gives the margin fields their first ranges and values.
        Changed();

        // Messages sent to the window act as its controls do.
        SetWindowProc(FHandle, [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_COMMAND) {
                switch (LOWORD(wp)) {
                // click() goes the same way as the mouse, through Command, so the setup hook can
                // refuse a sent command as well.
                case IDOK: FOk->click(); return 0;
                case IDCANCEL: FCancel->click(); return 0;
                case psh3: if (FPrinter->isEnabled()) FPrinter->click(); return 0;
                default: return 0;
                }
            }
            if (msg == WM_CLOSE) {
                reject();
                return 0;
            }
            return DefWindowProcA(h, msg, wp, lp);
        });

        // The size hint is final only after the styles are applied and the layout has run, so both
        // come before the size is fixed.
        ensurePolished();
        layout()->activate();
        setFixedSize(sizeHint());
        // A hidden owner gives no useful place to centre over. The QPointer turns null should the
        // owner go, and Centre then uses the screen.
        FOwner = owner && owner->isVisible() ? owner->window() : nullptr;
        FPaper->setFocus(Qt::OtherFocusReason);
    }

    // The handler captures this, and the handle stays registered until the QWidget base is
    // destroyed, so the handler is taken out first.
    ~PageSetupWindow() override { SetWindowProc(FHandle, nullptr); }


    // The first pass clicks Cancel, which goes through Command to Own; Own sets FClosing and calls
    // the base class directly. If the hook refuses, FClosing stays false and the window stays
    // open. With FClosing set, the call goes straight to the base class.
    void reject() override {
        // The close box and Escape go the way of Cancel, through the hook.
        if (!FClosing) {
            FCancel->click();
            return;
        }
        QDialog::reject();
    }

protected:
    // The window is placed once the window system has given it its frame
    // (a window manager frames it only when it is on screen): centred over
    // its owner or the screen, then the setup hook hears of it, so a hook
    // that places it has the last word. The sample page is painted only
    // after that, so the hook's WM_INITDIALOG comes first.
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        // A window that is hidden and shown again gets another show event; the flag keeps the hook
        // from a second WM_INITDIALOG.
        if (FStarted) return;
        FStarted = true;
        Centre();
        // The timer fires from the event loop, after this show event has been dealt with. Having
        // this as its context, it is dropped if the window goes first.
        QTimer::singleShot(0, this, [this] { AwaitExposed(0); });
    }

    void Centre() {
        QScreen* screen = QGuiApplication::primaryScreen();
        // With neither owner nor screen, an area of 800 by 600 is assumed. A window 500 wide over
        // an owner 1000 wide at x = 100 goes to 100 + 250 = 350.
        QRect area = FOwner ? FOwner->frameGeometry() : (screen ? screen->geometry() : QRect(0, 0, 800, 600));
        QSize frame = frameGeometry().size();
        move(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
    }

    // Polls until the window is exposed: 200 tries without delay, then up to 1800 at 5 ms, about
    // nine seconds. After that it goes ahead anyway, so the hook and the sample still start on a
    // system that does not report the exposure. A window closed meanwhile ends the wait.
    void AwaitExposed(int tries) {
        if (!isVisible()) return;
        if ((!windowHandle() || !windowHandle()->isExposed()) && tries < 2000) {
            QTimer::singleShot(tries < 200 ? 0 : 5, this, [this, tries] { AwaitExposed(tries + 1); });
            return;
        }
        Centre();
        if ((FPsd.Flags & PSD_ENABLEPAGESETUPHOOK) && FPsd.lpfnPageSetupHook) {
            // The hook may do anything, including destroying the window, so no member is touched
            // afterwards unless the pointer still holds. Its answer is not used here.
            QPointer<PageSetupWindow> alive(this);
            CallHook(FPsd.lpfnPageSetupHook, FHandle, WM_INITDIALOG, reinterpret_cast<WPARAM>(HandleOf(FPaper)),
                     reinterpret_cast<LPARAM>(&FPsd));
            if (!alive) return;
        }
        FSample->SetReady();
    }

private:
    QPushButton* Button(const char* name, const char* caption, int id) {
        auto* b = new QPushButton(QString::fromLatin1(caption));
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog a focused auto-default button takes over the Enter key; without this, Enter
        // on Printer would open that window instead of meaning OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, b, id] { Command(id, BN_CLICKED, b, [this, id] { Own(id); }); });
        return b;
    }

    // The setup hook hears of a command first; a non-zero answer keeps the
    // window from acting on it.
    void Command(int id, WORD code, QWidget* control, const std::function<void()>& own) {
        if ((FPsd.Flags & PSD_ENABLEPAGESETUPHOOK) && FPsd.lpfnPageSetupHook) {
            QPointer<PageSetupWindow> alive(this);
            // The same form as a control's own WM_COMMAND: id in the low word, notification code
            // in the high word, the control's handle in lp.
            UINT_PTR r = CallHook(FPsd.lpfnPageSetupHook, FHandle, WM_COMMAND,
                                  MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(HandleOf(control)));
            if (!alive) return;
            // A margin field or radio button already shows the user's change by now, while FState
            // does not have it yet, so showing the state again undoes it: a field at 1.000 changed
            // to 1.500 and refused goes back to 1.000. A push button has nothing to put back.
            if (r) {
                // The hook had its say; the control shows the state as it is.
                if (code != BN_CLICKED || id == rad1 || id == rad2) Show();
                return;
            }
        }
        // The state changes inside own, so it is still the old one while the hook runs.
        vcl::CallGuarded(nullptr, own);
    }

    // What the push buttons do. It is reached through Command, so the hook has already let the
    // command pass.
    void Own(int id) {
        switch (id) {
        case IDOK:
            // Set before the dialog closes, so that a reject() from here on is no longer turned
            // into a click on Cancel.
            FClosing = true;
            accept();
            break;
        case IDCANCEL:
            FClosing = true;
            QDialog::reject();
            break;
        case psh3: {
            String chosen = ChoosePrinter(this, FState.printer);
            // Cancel and choosing the same printer again both leave paper and margins as they are.
            if (chosen.empty() || chosen == FState.printer) break;
            FState.printer = chosen;
            FState.port = vcl::qt::PrinterPortName(chosen);
            FState.pcl = vcl::qt::IsHpPclPrinter(chosen);
            // The order matters: the paper is matched against the new printer's list, the minimum
            // is then read for that paper, the box is refilled from the new list, and Changed at
            // last fits the margins.
            ChoosePaper(FState, FState.paper);
            if (!(FPsd.Flags & PSD_MINMARGINS)) PrinterMinimum(FState, FUnits);
            FillPapers();
            Changed();
            break;
        }
        case pshHelp:
            // There is no help system here: the owner hears of the request.
            if (FPsd.hwndOwner) SendMessageA(FPsd.hwndOwner, WM_HELP, 0, reinterpret_cast<LPARAM>(&FPsd));
            break;
        default: break;
        }
    }

    void Orient(bool landscape) {
        // The margins keep their sides, so left stays left; Changed then limits them against the
        // swapped width and height.
        Command(landscape ? rad2 : rad1, BN_CLICKED, landscape ? FLandscape : FPortrait, [this, landscape] {
            FState.landscape = landscape;
            Changed();
        });
    }

    void FillPapers() {
        FUpdating = true;
        FPaper->clear();
        for (const QPageSize& p : FState.papers) FPaper->addItem(p.name());
        // Clearing the box lost its selection, so the row of the current paper is looked up again.
        for (std::size_t i = 0; i < FState.papers.size(); ++i)
            if (FState.papers[i].isEquivalentTo(FState.paper)) FPaper->setCurrentIndex(static_cast<int>(i));
        FUpdating = false;
    }

    // The state changed: keep the margins on the paper and show it all.
    void Changed() {
        // Limiting comes first because Show derives each field's range from the margins.
        LimitMargins(FState, FUnits);
        Show();
        FSample->update();
    }

    void Show() {
        // setRange and setValue can both emit valueChanged; the flag makes the fields' handler
        // ignore it.
        FUpdating = true;
        (FState.landscape ? FLandscape : FPortrait)->setChecked(true);
        POINT size = PaperSize(FState, FUnits);
        const Side opposite[4] = {kRight, kBottom, kLeft, kTop};
        for (Side s : {kLeft, kTop, kRight, kBottom}) {
            LONG extent = (s == kLeft || s == kRight) ? size.x : size.y;
            // The minimum can be larger than the paper allows, and LimitMargins then settles on a
            // smaller margin. Taking the lesser of the two keeps the current value inside the
            // range.
            LONG lo = std::min(FState.minMargin[s], FState.margin[s]);
            // What the opposite margin leaves, less one unit to print on: with a width of 8500 and
            // a right margin of 1000, the left field goes up to 7499.
            LONG hi = std::max(lo, extent - 1 - FState.margin[opposite[s]]);
            // The field being typed in keeps its text while it holds the value.
            QDoubleSpinBox* spin = FMargin[s];
            // Compared in whole record units, since the doubles need not match exactly. Setting a
            // range or value that is already there could rewrite the text under the user's cursor.
            if (FUnits.FromShown(spin->minimum()) != lo || FUnits.FromShown(spin->maximum()) != hi)
                spin->setRange(FUnits.Shown(lo), FUnits.Shown(hi));
            if (FUnits.FromShown(spin->value()) != FState.margin[s]) spin->setValue(FUnits.Shown(FState.margin[s]));
        }
        FUpdating = false;
    }

    // Record and state belong to RunPageSetupWindow, which reads the state after the window has
    // closed.
    PAGESETUPDLGA& FPsd;
    PageState& FState;
    Units FUnits;
    HWND FHandle = nullptr;
    SamplePage* FSample;
    QComboBox* FPaper;
    QRadioButton* FPortrait;
    QRadioButton* FLandscape;
    QDoubleSpinBox* FMargin[4] = {};
    QPushButton* FOk;
    QPushButton* FCancel;
    QPushButton* FPrinter;
    QPointer<QWidget> FOwner;
    // True while the code itself sets the controls; the margin fields do not take such changes for
    // commands.
    bool FUpdating = false;
    // Set once OK or Cancel has passed the hook; reject() then closes the window instead of
    // clicking Cancel.
    bool FClosing = false;
    bool FStarted = false;
};

// The blocks of the page as the window leaves it; false when memory is short.
bool WriteBlocks(PAGESETUPDLGA& psd, PageState& s, Units u, DWORD& error) {
    // A block of the caller's that is large enough is updated in place and keeps its handle; a
    // missing or smaller one is replaced.
    const bool reuse = psd.hDevMode && GlobalSize(psd.hDevMode) >= sizeof(DEVMODEA);
    HGLOBAL devMode = reuse ? psd.hDevMode : GlobalAlloc(GHND, sizeof(DEVMODEA));
    HGLOBAL devNames = NewDevNames(vcl::qt::PrinterDriverName(s.printer), s.printer, s.port,
                                   s.printer == vcl::qt::DefaultPrinterName());
    auto* dm = devMode ? static_cast<DEVMODEA*>(GlobalLock(devMode)) : nullptr;
    // Both blocks must be in hand before the record is touched. On failure only what was allocated
    // here is freed, and the record keeps its old handles.
    if (!dm || !devNames) {
        if (dm) GlobalUnlock(devMode);
        if (devMode && !reuse) GlobalFree(devMode);
        GlobalFree(devNames);
        error = CDERR_MEMALLOCFAILURE;
        return false;
    }
    // A new block starts from the settings that came in, all zero if there were none; a reused
    // block holds its own already.
    if (!reuse) *dm = s.devMode;
    // A field of a DEVMODE counts only when its bit in dmFields is set; without it there is one
    // copy and no collating.
    int copies = (s.devMode.dmFields & DM_COPIES) ? s.devMode.dmCopies : 1;
    bool collate = (s.devMode.dmFields & DM_COLLATE) && s.devMode.dmCollate == DMCOLLATE_TRUE;
    vcl::qt::FillDevMode(*dm, s.printer, s.paper, s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, copies,
                         collate, vcl::qt::PrinterResolution(s.printer));
    GlobalUnlock(devMode);
    // The old blocks go only now that their successors are complete. The names block is replaced
    // every time, so a caller must read the handle from the record again and not use one it kept.
    if (psd.hDevMode && !reuse) GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);
    psd.hDevMode = devMode;
    psd.hDevNames = devNames;
    psd.ptPaperSize = PaperSize(s, u);
    psd.rtMargin = RECT{s.margin[kLeft], s.margin[kTop], s.margin[kRight], s.margin[kBottom]};
    // Both unit bits are cleared before one is set, so the record names a single unit, the one
    // ptPaperSize and rtMargin were just written in.
    psd.Flags = (psd.Flags & ~(PSD_INHUNDREDTHSOFMILLIMETERS | PSD_INTHOUSANDTHSOFINCHES)) | UnitFlag(u);
    return true;
}

}  // namespace

// Builds the state in the order its parts depend on each other: printer, paper, orientation,
// minimum, margins. It then runs the window and writes the record after OK. FALSE with error set
// is a failure; FALSE with error untouched is Cancel.
BOOL RunPageSetupWindow(PAGESETUPDLGA& psd, DWORD& error) {
    vcl::qt::EnsureApplication();
    const Units units = UnitsOf(psd.Flags);
    PageState state;

    // What the record brings: the printer's names, its settings.
    String driver, device, port;
    if (psd.hDevNames) {
        // ReadDevNames answers false both for a block that cannot be locked and for one with bad
        // contents. Trying the lock here first gives the two their separate error codes.
        if (!GlobalLock(psd.hDevNames)) {
            error = CDERR_MEMLOCKFAILURE;
            return FALSE;
        }
        GlobalUnlock(psd.hDevNames);
        if (!ReadDevNames(psd.hDevNames, driver, device, port)) {
            error = PDERR_PARSEFAILURE;
            return FALSE;
        }
    }
    if (psd.hDevMode) {
        const SIZE_T size = GlobalSize(psd.hDevMode);
        const void* dm = GlobalLock(psd.hDevMode);
        if (!dm) {
            error = CDERR_MEMLOCKFAILURE;
            return FALSE;
        }
        // A shorter block fills the leading fields and the rest stay zero; of a longer one, what
        // lies beyond the structure is not copied.
        std::memcpy(&state.devMode, dm, std::min<SIZE_T>(size, sizeof(DEVMODEA)));
        GlobalUnlock(psd.hDevMode);
    }
    // The device in DEVNAMES comes first, then the name in the DEVMODE, then the default printer.
    if (device.empty() && psd.hDevMode) device = PrinterOfDevMode(state.devMode);
    state.printer = device.empty() ? vcl::qt::DefaultPrinterName() : device;
    if (!KnownPrinter(state.printer)) {
        const String missing = state.printer;
        state.printer = vcl::qt::DefaultPrinterName();
        if (!(psd.Flags & PSD_NOWARNING))
            vcl::qt::RunMessageBox(nullptr, "Page Setup",
                                   "The printer \"" + missing + "\" is not available. The page is set up for \"" +
                                       state.printer + "\" instead.",
                                   vcl::mtWarning, {vcl::mbOK});
    }
    // The port in the record belongs to the device named beside it. After a fall back to the
    // default printer it would be another printer's port, so it is asked for anew.
    state.port = psd.hDevNames && device == state.printer ? port : vcl::qt::PrinterPortName(state.printer);
    state.pcl = vcl::qt::IsHpPclPrinter(state.printer);

    const QPageLayout start = vcl::qt::PrinterDefaultLayout(state.printer);
    ChoosePaper(state, vcl::qt::PaperOfDevMode(state.devMode, start.pageSize()));
    // Without its bit in dmFields the orientation is not taken from the record, and the page
    // starts upright.
    state.landscape = (state.devMode.dmFields & DM_ORIENTATION) && state.devMode.dmOrientation == DMORIENT_LANDSCAPE;
    if (psd.Flags & PSD_MINMARGINS) {
        const RECT& m = psd.rtMinMargin;
        // A negative minimum from the caller counts as zero. The margins below are taken as they
        // come, since LimitMargins raises them to the minimum.
        state.minMargin[kLeft] = std::max<LONG>(0, m.left);
        state.minMargin[kTop] = std::max<LONG>(0, m.top);
        state.minMargin[kRight] = std::max<LONG>(0, m.right);
        state.minMargin[kBottom] = std::max<LONG>(0, m.bottom);
    } else {
        PrinterMinimum(state, units);
    }
    if (psd.Flags & PSD_MARGINS) {
        const RECT& m = psd.rtMargin;
        state.margin[kLeft] = m.left;
        state.margin[kTop] = m.top;
        state.margin[kRight] = m.right;
        state.margin[kBottom] = m.bottom;
    } else {
        // The margin used when the caller gives none: 25 mm or one inch on all sides.
        const LONG inch = units.mm ? 2500 : 1000;
        for (LONG& m : state.margin) m = inch;
    }
    LimitMargins(state, units);

    QWidget* owner = psd.hwndOwner ? WidgetOf(psd.hwndOwner) : nullptr;
    // The handle may be that of a control inside a window; the dialog belongs to the window around
    // it.
    if (owner) owner = owner->window();
    if (owner && owner->windowType() == Qt::Desktop) owner = nullptr;
    PageSetupWindow window(psd, state, units, owner);
    // After Cancel the record's blocks, sizes and margins are not written.
    if (window.exec() != QDialog::Accepted) return FALSE;
    return WriteBlocks(psd, state, units, error) ? TRUE : FALSE;
}

BOOL ReturnDefaultPageSetup(PAGESETUPDLGA& psd, DWORD& error) {
    // New blocks are about to be stored in the record, so the caller must come without any.
    if (psd.hDevMode || psd.hDevNames) {
        error = PDERR_RETDEFFAILURE;
        return FALSE;
    }
    vcl::qt::EnsureApplication();
    const Units units = UnitsOf(psd.Flags);
    // Beyond printer, port and paper, the state keeps its defaults, so the blocks describe an
    // upright page, one copy, not collated.
    PageState state;
    state.printer = vcl::qt::DefaultPrinterName();
    state.port = vcl::qt::PrinterPortName(state.printer);
    state.paper = vcl::qt::PrinterDefaultLayout(state.printer).pageSize();
    // Saved because WriteBlocks overwrites rtMargin with the state's margins, which are all zero
    // here.
    const RECT margins = psd.rtMargin;
    if (!WriteBlocks(psd, state, units, error)) return FALSE;
    psd.rtMargin = margins;  // no window: the margins stay as given
    return TRUE;
}

}  // namespace win::qt
