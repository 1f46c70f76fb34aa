// PageSetupDlgA on its real window, and the printer object's side of the
// hand-over: the checks of the record, the default blocks, what each flag
// does to the window, the units, margins kept on the paper, the hooks and
// their order, a printer that is not there, and GetPrinter / SetPrinter.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

#include "PageSetupFixture.h"
#include "vcl/Graphics.h"
#include "vcl/Printers.h"
#include "vcl/qt/Printers_p.h"
#include "win/CommDlg.h"
#include "win/qt/Handles_p.h"
#include "win/qt/PageSetupWindow_p.h"

using namespace zeltest;
using vcl::String;

namespace {

// Drives the page setup call end to end: a test fills a record, queues the steps of a scripted
// user, makes the call and then reads the record and its global blocks back. The steps have to be
// queued first, since they run inside the call while the window is open. Hooks are plain functions
// that cannot capture anything, so what they hear and what they answer passes through the
// variables below, which SetUp resets for each test. The last two tests open no window and check
// who owns the DEVMODE block that is handed to and from the printer object.
struct HookCall {
    win::UINT msg;
    win::WPARAM wParam;
    win::LPARAM lParam;
    win::RECT rect;
};
// Tests clear this in the middle of a dialog, so that the next checks count only the messages of
// the step they are about.
std::vector<HookCall> calls;
win::UINT_PTR answer = 0;        // what the hooks return
win::UINT answerFor = 0;         // ... for this message only (0: every message)
win::WORD answerForCommand = 0;  // ... for WM_COMMAND of this control only

// Records every message before any filter applies, so even a message answered with 0 shows up in
// calls. With answer 1 and answerForCommand IDOK, a click on Landscape gets 0 and a click on OK
// gets 1.
win::UINT_PTR Hook(win::HWND, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    HookCall c{msg, wp, lp, {}};
    // The rectangle is copied because lParam is only a pointer and the tests look at it after the
    // hook has returned. The range leaves out WM_PSD_PAGESETUPDLG, whose lParam points to the
    // record and must not be read as a RECT.
    if (msg >= win::WM_PSD_FULLPAGERECT && msg <= win::WM_PSD_YAFULLPAGERECT && lp)
        c.rect = *reinterpret_cast<const win::RECT*>(lp);
    calls.push_back(c);
    if (answerFor && msg != answerFor) return 0;
    // The low word of wParam is the control's id; the high word carries the notification and is
    // not compared.
    if (answerForCommand && (msg != win::WM_COMMAND || win::LOWORD(wp) != answerForCommand)) return 0;
    return answer;
}

// Fills the part it is given with blue through a canvas on the hook's device context.
win::UINT_PTR PaintBlue(win::HWND, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    calls.push_back({msg, wp, lp, {}});
    // Zero for the other parts lets the window go on until it reaches the text part.
    if (msg != win::WM_PSD_GREEKTEXTRECT) return 0;
    const auto* r = reinterpret_cast<const win::RECT*>(lp);
    vcl::TCanvas canvas;
    // The canvas draws on the device context that came in wParam, so the fill lands in the sample
    // the window is painting.
    canvas.SetHandle(reinterpret_cast<win::HDC>(wp));
    EXPECT_EQ(canvas.Handle(), reinterpret_cast<win::HDC>(wp));
    canvas.Brush()->SetColor(vcl::clBlue);
    canvas.FillRect(vcl::Rect(r->left, r->top, r->right, r->bottom));
    return 1;
}

class PageSetupDlg : public PageSetupTest {
protected:
    // The variables outlive a test within the same process, so an answer left over from one test
    // would steer the hooks of the next.
    void SetUp() override {
        PageSetupTest::SetUp();
        calls.clear();
        answer = 0;
        answerFor = 0;
        answerForCommand = 0;
    }
    static win::PAGESETUPDLGA Record(win::DWORD flags) {
        // Zero-initialised, so handles, hooks and template name are null and the margins are 0
        // until a test sets them; a test then adds only what it is about.
        win::PAGESETUPDLGA r{};
        r.lStructSize = sizeof r;
        r.Flags = flags;
        return r;
    }
    // After the call the blocks in the record belong to the caller, also those the call put there.
    // Clearing the fields keeps a freed handle from being used again through the record.
    static void Free(win::PAGESETUPDLGA& r) {
        win::GlobalFree(r.hDevMode);
        win::GlobalFree(r.hDevNames);
        r.hDevMode = r.hDevNames = nullptr;
    }
    // A DEVMODE block for the PDF printer with the given paper and orientation.
    static win::HGLOBAL DevMode(short paper, short orientation) {
        // GHND gives zeroed memory, so the name copied below needs no terminator of its own and
        // members that are not set read as 0.
        win::HGLOBAL h = win::GlobalAlloc(win::GHND, sizeof(win::DEVMODEA));
        auto* dm = static_cast<win::DEVMODEA*>(win::GlobalLock(h));
        std::memcpy(dm->dmDeviceName, vcl::PdfPrinterName, std::strlen(vcl::PdfPrinterName));
        dm->dmSize = sizeof(win::DEVMODEA);
        // dmFields names the members that count; a value set without its bit here could be ignored
        // by a reader of the block.
        dm->dmFields = win::DM_PAPERSIZE | win::DM_ORIENTATION | win::DM_COPIES;
        dm->dmPaperSize = paper;
        dm->dmOrientation = orientation;
        // Not the usual one copy, so a test can tell whether this setting survived the window or
        // reached the printer object.
        dm->dmCopies = 3;
        win::GlobalUnlock(h);
        return h;
    }
    // Reduces the calls to their message numbers, so a whole sequence can be compared in one go,
    // order and length included.
    static std::vector<win::UINT> Messages() {
        std::vector<win::UINT> m;
        for (const HookCall& c : calls) m.push_back(c.msg);
        return m;
    }
};

}  // namespace

// ---- the record ----

TEST_F(PageSetupDlg, RefusesARecordItCannotUse) {
    win::PAGESETUPDLGA names = Record(0);
    names.hDevNames = win::GlobalAlloc(win::GHND, 4);  // too short for its header
    // PSD_RETURNDEFAULT wants both handles null, so the DEVMODE added here is the one thing wrong
    // with this record.
    win::PAGESETUPDLGA defaults = Record(win::PSD_RETURNDEFAULT);
    defaults.hDevMode = DevMode(win::DMPAPER_A4, win::DMORIENT_PORTRAIT);
    struct Case {
        const char* name;
        win::PAGESETUPDLGA rec;
        win::DWORD error;
    };
    // Each record breaks a single rule, so the error code shows which check refused it.
    std::vector<Case> cases = {
        {"the size of another system", [] { auto r = Record(0); r.lStructSize = 84; return r; }(), win::CDERR_STRUCTSIZE},
        {"no size", [] { auto r = Record(0); r.lStructSize = 0; return r; }(), win::CDERR_STRUCTSIZE},
        {"a setup hook flag without a hook", Record(win::PSD_ENABLEPAGESETUPHOOK), win::CDERR_NOHOOK},
        {"a paint hook flag without a hook", Record(win::PSD_ENABLEPAGEPAINTHOOK), win::CDERR_NOHOOK},
        {"a template without a name", Record(win::PSD_ENABLEPAGESETUPTEMPLATE), win::CDERR_NOTEMPLATE},
        {"a template by name", [] { auto r = Record(win::PSD_ENABLEPAGESETUPTEMPLATE); r.lpPageSetupTemplateName = "X"; return r; }(),
         win::CDERR_FINDRESFAILURE},
        {"both units", Record(win::PSD_INTHOUSANDTHSOFINCHES | win::PSD_INHUNDREDTHSOFMILLIMETERS),
         win::CDERR_INITIALIZATION},
        {"names that do not fit their block", names, win::PDERR_PARSEFAILURE},
        {"defaults asked with a block given", defaults, win::PDERR_RETDEFFAILURE},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        win::PAGESETUPDLGA before = c.rec;
        // No user step is queued in this test: the refusal has to come before a window opens.
        EXPECT_EQ(win::PageSetupDlgA(&c.rec), win::FALSE);
        EXPECT_EQ(win::CommDlgExtendedError(), c.error);
        EXPECT_EQ(c.rec.hDevMode, before.hDevMode) << "the record is left as it was";
        EXPECT_EQ(c.rec.hDevNames, before.hDevNames);
    }
    // A null record is reported with the same error as one of the wrong size.
    EXPECT_EQ(win::PageSetupDlgA(nullptr), win::FALSE);
    EXPECT_EQ(win::CommDlgExtendedError(), win::CDERR_STRUCTSIZE);
    // The case list holds copies of these two records with the same handles, so each block is
    // freed once, through the originals.
    win::GlobalFree(names.hDevNames);
    win::GlobalFree(defaults.hDevMode);
}

TEST_F(PageSetupDlg, ReturnDefaultGivesTheDefaultPrinterWithoutAWindow) {
    // The PDF printer is the last in the list, so it is sure to be the default only when the list
    // holds nothing else.
    if (vcl::Printer()->Printers()->Count() > 1) GTEST_SKIP() << "a print queue is the default here";
    win::PAGESETUPDLGA r = Record(win::PSD_RETURNDEFAULT | win::PSD_INHUNDREDTHSOFMILLIMETERS);
    ASSERT_EQ(win::PageSetupDlgA(&r), win::TRUE);
    const Names n = NamesOf(r.hDevNames);
    EXPECT_EQ(n.device, vcl::PdfPrinterName);
    EXPECT_EQ(n.driver, "PDF");
    EXPECT_EQ(n.port, "");
    EXPECT_EQ(n.isDefault, win::DN_DEFAULTPRN);
    const win::DEVMODEA dm = DevModeOf(r.hDevMode);
    EXPECT_EQ(dm.dmSize, sizeof(win::DEVMODEA));
    EXPECT_EQ(dm.dmOrientation, win::DMORIENT_PORTRAIT);
    EXPECT_EQ(String(reinterpret_cast<const char*>(dm.dmDeviceName)), vcl::PdfPrinterName);
    // The paper in hundredths of a millimetre, as the flags ask.
    EXPECT_EQ(r.ptPaperSize.x * 10, dm.dmPaperWidth * 100);
    EXPECT_EQ(r.ptPaperSize.y * 10, dm.dmPaperLength * 100);
    Free(r);
}

// ---- the window ----

TEST_F(PageSetupDlg, ShowsTheRecordAndGivesBackTheChoice) {
    win::PAGESETUPDLGA r = Record(win::PSD_MARGINS | win::PSD_INHUNDREDTHSOFMILLIMETERS);
    // The order is left, top, right, bottom, in hundredths of a millimetre: 2000 shows as 20.0 and
    // 3000 as 30.0 in the window.
    r.rtMargin = win::RECT{2000, 1500, 2500, 3000};
    r.hDevMode = DevMode(win::DMPAPER_A4, win::DMORIENT_PORTRAIT);
    user.When("PageSetupDialog")
        .Do([&] {
            EXPECT_EQ(Window()->windowTitle().toStdString(), "Page Setup");
            EXPECT_EQ(Child<QGroupBox>("MarginsBox")->title().toStdString(), "Margins (millimeters)");
            EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("Left")->value(), 20.0);
            EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("Bottom")->value(), 30.0);
            EXPECT_EQ(Child<QComboBox>("PaperSize")->currentText().toStdString(), "A4");
            EXPECT_TRUE(Child<QRadioButton>("Portrait")->isChecked());
            // Asks the window directly, because Child() would fail the test for a widget that is
            // missing, and here it should be missing.
            EXPECT_FALSE(Window()->findChild<QPushButton*>("Help")) << "no help without PSD_SHOWHELP";
        })
        .Type("PaperSize", "A5")
        .Click("Landscape")
        .Focus("Left")
        .PressKey('A', {vcl::ssCtrl})
        .Type("Left", "12.5")
        .Click("OK");
    ASSERT_EQ(win::PageSetupDlgA(&r), win::TRUE);
    const win::DEVMODEA dm = DevModeOf(r.hDevMode);
    EXPECT_EQ(dm.dmPaperSize, win::DMPAPER_A5);
    EXPECT_EQ(dm.dmOrientation, win::DMORIENT_LANDSCAPE);
    // The DEVMODE keeps the measures of the upright sheet, 148 by 210 mm, and says landscape in
    // dmOrientation alone. ptPaperSize below is already turned, so its x is the long side, 21000.
    EXPECT_EQ(dm.dmPaperWidth, 1480);
    EXPECT_EQ(dm.dmPaperLength, 2100);
    EXPECT_EQ(dm.dmCopies, 3) << "what the window does not show stays";
    EXPECT_EQ(NamesOf(r.hDevNames).device, vcl::PdfPrinterName);
    EXPECT_EQ(r.ptPaperSize.x, 21000);
    EXPECT_EQ(r.ptPaperSize.y, 14800);
    // Ctrl+A selected the old 20.0 before the typing, so 12.5 replaced it and comes back as 1250.
    // The top margin was not touched and keeps its 1500.
    EXPECT_EQ(r.rtMargin.left, 1250);
    EXPECT_EQ(r.rtMargin.top, 1500);
    Free(r);
}

TEST_F(PageSetupDlg, EveryDisableFlagAndHelp) {
    struct Case {
        win::DWORD flag;
        std::vector<const char*> disabled;
    };
    // The row without a flag shows that the controls are enabled unless a flag says otherwise.
    const std::vector<Case> cases = {
        {0, {}},
        {win::PSD_DISABLEMARGINS, {"Left", "Top", "Right", "Bottom"}},
        {win::PSD_DISABLEORIENTATION, {"Portrait", "Landscape"}},
        {win::PSD_DISABLEPAPER, {"PaperSize"}},
        {win::PSD_DISABLEPRINTER, {"Printer"}},
    };
    const std::vector<const char*> all = {"Left", "Top", "Right", "Bottom", "Portrait", "Landscape", "PaperSize", "Printer"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        win::PAGESETUPDLGA r = Record(c.flag | win::PSD_SHOWHELP);
        user.When("PageSetupDialog")
            .Do([&] {
                for (const char* name : all) {
                    // The std::string makes find compare the text of the names; two const char
                    // pointers would be compared by address.
                    bool off = std::find(c.disabled.begin(), c.disabled.end(), std::string(name)) != c.disabled.end();
                    EXPECT_EQ(Child<QWidget>(name)->isEnabled(), !off) << name;
                }
                EXPECT_TRUE(Child<QPushButton>("Help")->isVisible());
            })
            .Click("Cancel");
        EXPECT_EQ(win::PageSetupDlgA(&r), win::FALSE);
        EXPECT_EQ(win::CommDlgExtendedError(), 0u) << "Cancel is no failure";
        // Cancel leaves no block in the record, so there is nothing to free in this loop.
        EXPECT_EQ(r.hDevMode, nullptr);
        user.Finish();
    }
}

TEST_F(PageSetupDlg, MarginsStayOnThePaperAndAboveTheirMinimum) {
    // Inches on A5 portrait: 5.827 in across.
    win::PAGESETUPDLGA r = Record(win::PSD_MARGINS | win::PSD_MINMARGINS | win::PSD_INTHOUSANDTHSOFINCHES);
    // In thousandths of an inch. Left and right ask for 8.0 in on a sheet 5.827 in wide, so they
    // must shrink, and the top of 0.1 in lies below its minimum of 0.5.
    r.rtMargin = win::RECT{4000, 100, 4000, 1000};
    r.rtMinMargin = win::RECT{250, 500, 250, 250};
    r.hDevMode = DevMode(win::DMPAPER_A5, win::DMORIENT_PORTRAIT);
    user.When("PageSetupDialog")
        .Do([&] {
            EXPECT_EQ(Child<QGroupBox>("MarginsBox")->title().toStdString(), "Margins (inches)");
            EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("Top")->value(), 0.5) << "raised to its minimum";
            EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("Top")->minimum(), 0.5);
            const double left = Child<QDoubleSpinBox>("Left")->value(), right = Child<QDoubleSpinBox>("Right")->value();
            // Only the sum is checked; how the two sides share the cut is left open.
            EXPECT_LT(left + right, 5.827);
            // The largest left margin depends on the current right one and leaves 0.001 in of
            // paper between them.
            EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("Left")->maximum(), 5.827 - 0.001 - right);
        })
        .Click("Landscape")
        .Click("OK");
    ASSERT_EQ(win::PageSetupDlgA(&r), win::TRUE);
    // After the turn to landscape the long side of A5 runs across: 210 mm is 8.268 in.
    EXPECT_EQ(r.ptPaperSize.x, 8268);
    EXPECT_LT(r.rtMargin.left + r.rtMargin.right, r.ptPaperSize.x);
    EXPECT_LT(r.rtMargin.top + r.rtMargin.bottom, r.ptPaperSize.y);
    EXPECT_EQ(r.rtMargin.top, 500);
    EXPECT_EQ(r.rtMinMargin.top, 500) << "the minimum is the caller's";
    Free(r);
}

TEST_F(PageSetupDlg, TheSetupHookHearsFirstAndMayTakeOver) {
    win::PAGESETUPDLGA r = Record(win::PSD_ENABLEPAGESETUPHOOK);
    r.lpfnPageSetupHook = Hook;
    r.lCustData = 42;
    // Together with the next line this makes the hook claim the OK button alone; WM_INITDIALOG and
    // the other controls still get 0.
    answer = 1;
    answerForCommand = win::IDOK;
    user.When("PageSetupDialog")
        .Do([&] {
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls[0].msg, win::WM_INITDIALOG);
            // WM_INITDIALOG carries the record itself, which is how a hook reaches the caller's
            // lCustData.
            EXPECT_EQ(reinterpret_cast<win::PAGESETUPDLGA*>(calls[0].lParam)->lCustData, 42);
            // For WM_INITDIALOG, wParam is the control that is to get the focus, here the paper
            // list.
            EXPECT_EQ(calls[0].wParam, reinterpret_cast<win::WPARAM>(win::qt::HandleOf(Child<QWidget>("PaperSize"))));
            calls.clear();
        })
        .Click("Landscape")
        .Click("OK")  // taken over by the hook: the window stays
        .Do([&] {
            EXPECT_TRUE(Window() && Window()->objectName() == "PageSetupDialog");
            // One message for each of the two clicks and nothing else. The count is asserted
            // because the lines below index into calls.
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[0].msg, win::WM_COMMAND);
            EXPECT_EQ(calls[0].wParam, win::MAKEWPARAM(win::rad2, win::BN_CLICKED));
            EXPECT_EQ(calls[0].lParam, reinterpret_cast<win::LPARAM>(win::qt::HandleOf(Child<QWidget>("Landscape"))));
            EXPECT_EQ(calls[1].wParam, win::MAKEWPARAM(win::IDOK, win::BN_CLICKED));
            // The hook closes the window through a message, as a hook would.
            answerForCommand = win::psh3;
            // The hook records this command too but answers 0, so the window handles IDCANCEL
            // itself and closes. The 0 in the high word is BN_CLICKED.
            win::SendMessageA(win::qt::HandleOf(Window()), win::WM_COMMAND, win::MAKEWPARAM(win::IDCANCEL, 0), 0);
        });
    EXPECT_EQ(win::PageSetupDlgA(&r), win::FALSE);
}

TEST_F(PageSetupDlg, ThePaintHookPaintsThePartsInTheirOrder) {
    win::PAGESETUPDLGA r = Record(win::PSD_ENABLEPAGEPAINTHOOK | win::PSD_MARGINS | win::PSD_INTHOUSANDTHSOFINCHES);
    r.lpfnPagePaintHook = Hook;
    r.rtMargin = win::RECT{1000, 1000, 1000, 1000};
    // The envelope decides two things below: the kind of sheet in the first message and the stamp
    // and address parts at the end.
    r.hDevMode = DevMode(win::DMPAPER_ENV_DL, win::DMORIENT_PORTRAIT);
    user.When("PageSetupDialog")
        .Do([&] {
            // Drops whatever was sent while the window opened. grab() then paints the sample
            // before it returns, so exactly one pass is in calls afterwards.
            calls.clear();
            Child<QWidget>("Sample")->grab();
            // An envelope: its stamp and return address come after the text.
            EXPECT_EQ(Messages(), (std::vector<win::UINT>{win::WM_PSD_PAGESETUPDLG, win::WM_PSD_FULLPAGERECT,
                                                          win::WM_PSD_MINMARGINRECT, win::WM_PSD_MARGINRECT,
                                                          win::WM_PSD_GREEKTEXTRECT, win::WM_PSD_ENVSTAMPRECT,
                                                          win::WM_PSD_YAFULLPAGERECT}));
            ASSERT_EQ(calls.size(), 7u);
            EXPECT_EQ(win::LOWORD(calls[0].wParam), win::DMPAPER_ENV_DL);
            // The first message describes the sheet in wParam, the paper in the low word and its
            // kind and orientation in the high word; lParam is the caller's own record.
            EXPECT_EQ(win::HIWORD(calls[0].wParam), win::PSD_ENVELOPE_PORTRAIT_DOTMATRIX);
            EXPECT_EQ(calls[0].lParam, reinterpret_cast<win::LPARAM>(&r));
            // The indexes follow the order checked above: 1 is the full page, 3 the margin
            // rectangle.
            const win::RECT page = calls[1].rect, margins = calls[3].rect;
            EXPECT_LT(page.left, margins.left);
            EXPECT_GT(page.bottom, margins.bottom);
            EXPECT_EQ(calls[2].rect.left, page.left) << "the PDF printer prints to the edge";
            EXPECT_NE(calls[1].wParam, 0u) << "a device context";
            // Non-zero from the first message: nothing more is sent.
            calls.clear();
            answer = 1;
            answerFor = win::WM_PSD_PAGESETUPDLG;
            Child<QWidget>("Sample")->grab();
            EXPECT_EQ(Messages(), std::vector<win::UINT>{win::WM_PSD_PAGESETUPDLG});
        })
        .Click("Cancel");
    EXPECT_EQ(win::PageSetupDlgA(&r), win::FALSE);
    // The dialog was cancelled, but the DEVMODE block made above still belongs to this test.
    Free(r);

    // A hook that draws a part itself: the window leaves that part to it.
    win::PAGESETUPDLGA p = Record(win::PSD_ENABLEPAGEPAINTHOOK);
    p.lpfnPagePaintHook = PaintBlue;
    user.When("PageSetupDialog")
        .Do([&] {
            calls.clear();
            QImage sample = Child<QWidget>("Sample")->grab().toImage();
            ASSERT_EQ(Messages(), (std::vector<win::UINT>{win::WM_PSD_PAGESETUPDLG, win::WM_PSD_FULLPAGERECT,
                                                          win::WM_PSD_MINMARGINRECT, win::WM_PSD_MARGINRECT,
                                                          win::WM_PSD_GREEKTEXTRECT}));
            // Plain paper this time, so the sequence above has no stamp or address part of an
            // envelope.
            EXPECT_EQ(win::HIWORD(calls[0].wParam), win::PSD_PAPER_PORTRAIT_DOTMATRIX);
            // The centre lies inside the text part. Blue there shows that the hook's drawing
            // reached the sample and that the window did not paint its own text over it.
            EXPECT_EQ(sample.pixelColor(sample.width() / 2, sample.height() / 2), QColor(Qt::blue));
        })
        .Click("Cancel");
    EXPECT_EQ(win::PageSetupDlgA(&p), win::FALSE);
}

TEST_F(PageSetupDlg, APrinterThatIsNotThereIsReplacedByTheDefault) {
    for (bool warn : {true, false}) {
        SCOPED_TRACE(warn ? "with the warning" : "PSD_NOWARNING");
        win::PAGESETUPDLGA r = Record(warn ? 0 : win::PSD_NOWARNING);
        // A name that begins like the PDF printer's is still another printer.
        r.hDevNames = win::qt::NewDevNames("CUPS", vcl::PdfPrinterName + String(200, 'x'), "", false);
        // The warning comes before the page setup window, so its step is queued first. With
        // PSD_NOWARNING no step is queued for a message box.
        if (warn) user.When("MessageBox").Click("OK");
        user.When("PageSetupDialog").Click("OK");
        ASSERT_EQ(win::PageSetupDlgA(&r), win::TRUE);
        user.Finish();
        // Asks for the default by function and not as the PDF printer, since a print queue may be
        // the default on the machine running this.
        EXPECT_EQ(NamesOf(r.hDevNames).device, vcl::qt::DefaultPrinterName());
        Free(r);
    }
}

TEST_F(PageSetupDlg, ThePrinterButtonChoosesAmongThePrintersOfThePrinterObject) {
    win::PAGESETUPDLGA r = Record(0);
    // The printer window opens on top of the page setup window, so the steps go in, across and
    // back out. Child() searches the active modal window, which makes "Printer" a button in the
    // outer window and a list in the inner one.
    user.When("PageSetupDialog").Click("Printer");
    user.When("PrinterSetup")
        .Do([&] {
            auto* list = Child<QComboBox>("Printer");
            ASSERT_EQ(list->count(), vcl::Printer()->Printers()->Count());
            EXPECT_EQ(list->itemText(list->count() - 1).toStdString(), vcl::PdfPrinterName);
            // The last entry is the PDF printer whether or not the machine has print queues.
            list->setCurrentIndex(list->count() - 1);
        })
        .Click("OK");
    user.When("PageSetupDialog").Click("OK");
    ASSERT_EQ(win::PageSetupDlgA(&r), win::TRUE);
    EXPECT_EQ(NamesOf(r.hDevNames).device, vcl::PdfPrinterName);
    Free(r);
}

// ---- the printer object's side ----

TEST_F(PageSetupDlg, GetPrinterGivesTheNamesAndAnUpToDateBlock) {
    vcl::TPrinter* p = vcl::Printer();
    String device, driver, port;
    win::HGLOBAL first = nullptr, second = nullptr;
    // The block stays the printer object's, so this test never frees it.
    p->GetPrinter(device, driver, port, first);
    EXPECT_EQ(device, vcl::PdfPrinterName);
    EXPECT_EQ(driver, "PDF");
    EXPECT_EQ(port, "");
    ASSERT_NE(first, nullptr);
    p->SetOrientation(vcl::poLandscape);
    p->SetCopies(4);
    p->SetOutputFileName("/tmp/out.pdf");
    // The settings changed after the first call, so this call has to write them into the block
    // again; returning it as it stood would still say portrait and one copy.
    p->GetPrinter(device, driver, port, second);
    EXPECT_EQ(second, first) << "the printer object keeps one block";
    // An output file name is handed out as the port, which was empty while no file was set.
    EXPECT_EQ(port, "/tmp/out.pdf");
    const win::DEVMODEA dm = DevModeOf(second);
    EXPECT_EQ(dm.dmOrientation, win::DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dmCopies, 4);
    EXPECT_TRUE(dm.dmFields & win::DM_PAPERSIZE);
}

TEST_F(PageSetupDlg, SetPrinterTakesTheBlockAndItsSettings) {
    vcl::TPrinter* p = vcl::Printer();
    const int portraitWidth = p->PageWidth();
    // SetPrinter takes this block over, so the test does not free it.
    win::HGLOBAL block = DevMode(win::DMPAPER_A5, win::DMORIENT_LANDSCAPE);
    p->SetPrinter(vcl::PdfPrinterName, "PDF", "", block);
    EXPECT_EQ(p->Orientation(), vcl::poLandscape);
    EXPECT_EQ(p->Copies(), 3);
    EXPECT_GT(p->PageWidth(), p->PageHeight());
    EXPECT_LT(p->PageWidth(), portraitWidth * 3 / 2) << "A5 across is narrower than A4 would be";
    String device, driver, port;
    win::HGLOBAL now = nullptr;
    p->GetPrinter(device, driver, port, now);
    EXPECT_EQ(now, block) << "the block is the printer object's now";

    // Refused: nothing changes, and the refused block is freed all the same.
    struct Case {
        const char* name;
        String device;
        win::SIZE_T size;
    };
    // One fault in each row: the first two blocks have the full size, so only the name can be
    // refused, and the last has a good name but too few bytes.
    const std::vector<Case> cases = {
        {"no such printer", "Nowhere", sizeof(win::DEVMODEA)},
        {"a longer name that begins like one", vcl::PdfPrinterName + String(100, 'x'), sizeof(win::DEVMODEA)},
        {"a block too small", vcl::PdfPrinterName, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the allocation. The test never frees h itself, so an equal count after
        // the exception shows that SetPrinter did.
        const long blocks = win::GlobalBlocksOutstanding();
        win::HGLOBAL h = win::GlobalAlloc(win::GHND, c.size);
        EXPECT_THROW(p->SetPrinter(c.device, "PDF", "", h), vcl::EPrinter);
        EXPECT_EQ(win::GlobalBlocksOutstanding(), blocks);
        EXPECT_EQ(p->Orientation(), vcl::poLandscape);
        p->GetPrinter(device, driver, port, now);
        EXPECT_EQ(now, block);
    }

    // Without a block the printer keeps its settings and has none to give,
    // until a printer is chosen again.
    p->SetPrinter(vcl::PdfPrinterName, "PDF", "/tmp/x.pdf", nullptr);
    // The port argument becomes the output file name, the reverse of what GetPrinter does.
    EXPECT_EQ(p->OutputFileName(), "/tmp/x.pdf");
    EXPECT_EQ(p->Orientation(), vcl::poLandscape);
    p->GetPrinter(device, driver, port, now);
    EXPECT_EQ(now, nullptr);
    // Choosing the same index again is enough to give the printer object a block.
    p->SetPrinterIndex(p->PrinterIndex());
    p->GetPrinter(device, driver, port, now);
    EXPECT_NE(now, nullptr);
}
