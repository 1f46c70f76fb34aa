// The page setup dialog component on the real page setup window, driven by
// the scripted user: its table and form file, the record it hands to the
// window, the placement and the Printer button per event, the paint events,
// OK and Cancel with their hand-over to the printer object, nesting, the
// failures, and the chosen paper reaching a printed PDF.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "../../platform/printers/PdfReader.h"
#include "../../platform/win/PageSetupFixture.h"
#include "TestSession.h"
#include "ZELTPSDialog.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"
#include "win/CommDlg.h"
#include "win/WinUser.h"
#include "win/qt/Handles_p.h"

using namespace zeltest;
using vcl::String;
using vcl::TObject;
using vcl::TRect;

namespace {

// What the dialog function was given, before the window runs.
win::PAGESETUPDLGA seenRecord;
// The contents of both blocks are copied while the dialog function runs. After DoExecute returns,
// the handles kept in seenRecord are only compared and no longer read.
win::DEVMODEA seenDevMode;
Names seenNames;
// Returning FALSE looks like Cancel to the component, so a test can examine the record without
// opening a window and without any change being taken over.
win::BOOL Spy(win::LPPAGESETUPDLGA p) {
    seenRecord = *p;
    seenDevMode = DevModeOf(p->hDevMode);
    seenNames = NamesOf(p->hDevNames);
    return win::FALSE;
}
// Records what the component passed and then opens the real window on the same record, for the
// tests that need both.
win::BOOL SpyThenRun(win::LPPAGESETUPDLGA p) {
    Spy(p);
    return win::PageSetupDlgA(p);
}

// Adds to the printer fixture the class registration for form files and the recorded values of the
// dialog function.
class PageSetupDialog : public PageSetupTest {
protected:
    void SetUp() override {
        PageSetupTest::SetUp();
        vcl::RegisterVclClasses();
        vcl::RegisterClass(TZELPageSetupDialog::ClassInfo());
        // Clears what an earlier test recorded, so a check cannot pass on old values.
        seenRecord = {};
    }

    // Both handlers answer false, which leaves the painting to the window. They serve where only
    // the presence of an event matters.
    static bool PaintAll(TObject*, TZELPaintWhat, vcl::TCanvas*, TRect) { return false; }
    static bool InitPaint(TObject*, short, TZELPaperType, TZELPaperOrientation, TZELPrinterType, PZELDlgData) {
        return false;
    }
    // The outer rectangle of the window in screen coordinates, frame included, since that is what
    // gets centred.
    static win::RECT Frame() {
        win::RECT r{};
        win::GetWindowRect(win::qt::HandleOf(Window()), &r);
        return r;
    }
    static int ScreenW() { return win::GetSystemMetrics(win::SM_CXSCREEN); }
    static int ScreenH() { return win::GetSystemMetrics(win::SM_CYSCREEN); }
};

}  // namespace

// ---- properties and form files ----

TEST_F(PageSetupDialog, PublishesItsTableWithItsDefaults) {
    TZELPageSetupDialog d(nullptr);
    std::vector<String> names;
    for (const vcl::TPropInfo& p : d.ClassType().Props) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<String>{"Name", "Tag", "Ctl3D", "HelpContext", "OnClose", "OnShow", "About",
                                          "Options", "Measurements", "OnPrinter", "OnInitPaintPage", "OnPaintPage"}));
    EXPECT_EQ(d.Options(), (TZELPageSetupOptions{poDefaultMinMargins, poShowHelp}));
    EXPECT_EQ(d.Measurements(), pmInches);
    EXPECT_EQ(d.CustomData(), 0);
    EXPECT_EQ(d.PaperDimensions(), vcl::Point(0, 0));
    EXPECT_EQ(d.MinMargins(), vcl::Rect(0, 0, 0, 0));
    // In the default unit, thousandths of an inch, 1000 is a margin of one inch.
    EXPECT_EQ(d.Margins(), vcl::Rect(1000, 1000, 1000, 1000));
    EXPECT_FALSE(d.OnPrinter() || d.OnInitPaintPage() || d.OnPaintPage());

    vcl::TDataModule root(nullptr);
    root.SetName("Module1");
    auto* ps = new TZELPageSetupDialog(&root);
    ps->SetName("PageSetup");
    // The value is set but must not appear in the text below. Options and Measurements are missing
    // there too, because they are still at their defaults.
    ps->SetAbout("never stored");
    EXPECT_EQ(vcl::WriteComponentToText(&root),
              "object Module1: TDataModule\n  object PageSetup: TZELPageSetupDialog\n  end\nend\n");
    // Both values differ from the defaults, so they have to be written, and a copy that has them
    // can only have got them from the text.
    ps->SetOptions({poDisablePrinter, poNoWarning});
    ps->SetMeasurements(pmMillimeters);
    const String text = vcl::WriteComponentToText(&root);
    vcl::TDataModule copy(nullptr);
    vcl::ReadComponentFromText(&copy, text);
    auto* back = dynamic_cast<TZELPageSetupDialog*>(copy.FindComponent("PageSetup"));
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->Options(), (TZELPageSetupOptions{poDisablePrinter, poNoWarning}));
    EXPECT_EQ(back->Measurements(), pmMillimeters);
}

// ---- the record handed to the dialog ----

TEST_F(PageSetupDialog, FlagsAndHooksFollowOptionsUnitsAndEvents) {
    // The flags add up from independent sources. Without options they are 0x6; showing Help adds
    // 0x800, a hook for any event 0x2000 and the paint hook 0x40000, so both paint events with
    // default options give 0x42806. Millimetres put 0x8 in place of 0x4: 0x80A instead of 0x806.
    // One paint event alone installs the setup hook but not the paint hook, which needs both.
    struct Case {
        const char* name;
        std::function<void(TZELPageSetupDialog&)> setup;
        win::DWORD flags;
        bool setupHook, paintHook;
    };
    const std::vector<Case> cases = {
        {"defaults", [](TZELPageSetupDialog&) {}, 0x806, false, false},
        {"OnPrinter", [](TZELPageSetupDialog& d) { d.SetOnPrinter([](TObject*, win::HWND) {}); }, 0x2806, true, false},
        {"OnPaintPage alone", [](TZELPageSetupDialog& d) { d.SetOnPaintPage(PaintAll); }, 0x2806, true, false},
        {"OnInitPaintPage alone", [](TZELPageSetupDialog& d) { d.SetOnInitPaintPage(InitPaint); }, 0x2806, true, false},
        {"both paint events",
         [](TZELPageSetupDialog& d) {
             d.SetOnInitPaintPage(InitPaint);
             d.SetOnPaintPage(PaintAll);
         },
         0x42806, true, true},
        {"all three events",
         [](TZELPageSetupDialog& d) {
             d.SetOnPrinter([](TObject*, win::HWND) {});
             d.SetOnInitPaintPage(InitPaint);
             d.SetOnPaintPage(PaintAll);
         },
         0x42806, true, true},
        {"no options", [](TZELPageSetupDialog& d) { d.SetOptions({}); }, 0x6, false, false},
        {"default minimum margins alone", [](TZELPageSetupDialog& d) { d.SetOptions({poDefaultMinMargins}); }, 0x6,
         false, false},
        {"every option",
         [](TZELPageSetupDialog& d) {
             d.SetOptions({poDefaultMinMargins, poDisableMargins, poDisableOrientation, poDisablePagePainting,
                           poDisablePaper, poDisablePrinter, poNoWarning, poShowHelp});
         },
         0x2 | 0x4 | 0x10 | 0x100 | 0x80000 | 0x200 | 0x20 | 0x80 | 0x800, false, false},
        {"millimetres", [](TZELPageSetupDialog& d) { d.SetMeasurements(pmMillimeters); }, 0x80A, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZELPageSetupDialog d(nullptr);
        c.setup(d);
        // The numbers set here all differ from one another, so a field filled from the wrong
        // property shows up in the sums below.
        d.SetCustomData(-7);
        d.SetMargins(vcl::Rect(1, 2, 3, 4));
        d.SetMinMargins(vcl::Rect(5, 6, 7, 8));
        d.SetPaperDimensions(vcl::Point(9, 10));
        // DoExecute takes the function that shows the dialog, which lets Spy receive the record in
        // place of the real window.
        EXPECT_FALSE(d.DoExecute(Spy));
        const win::PAGESETUPDLGA& r = seenRecord;
        EXPECT_EQ(r.lStructSize, sizeof(win::PAGESETUPDLGA));
        EXPECT_EQ(r.Flags, c.flags) << std::hex << r.Flags;
        EXPECT_EQ(r.lpfnPageSetupHook != nullptr, c.setupHook);
        EXPECT_EQ(r.lpfnPagePaintHook != nullptr, c.paintHook);
        if (c.paintHook) {
            // One function serves as both hooks and has to tell its messages apart by itself.
            EXPECT_EQ(r.lpfnPagePaintHook, r.lpfnPageSetupHook);
        }
        EXPECT_EQ(r.hwndOwner, vcl::Application->Handle());
        EXPECT_EQ(r.lCustData, -7);
        // Each side gets its own decimal place: 1 + 2 * 10 + 3 * 100 + 4 * 1000 = 4321. Two
        // swapped sides would give another number.
        EXPECT_EQ(r.rtMargin.left + r.rtMargin.top * 10 + r.rtMargin.right * 100 + r.rtMargin.bottom * 1000, 4321);
        EXPECT_EQ(r.rtMinMargin.left + r.rtMinMargin.bottom, 13);
        // 9 * 100 + 10 = 910, so width and height cannot change places unnoticed.
        EXPECT_EQ(r.ptPaperSize.x * 100 + r.ptPaperSize.y, 910);
        EXPECT_EQ(r.hInstance, nullptr);
        EXPECT_EQ(r.lpPageSetupTemplateName, nullptr);
        EXPECT_EQ(r.hPageSetupTemplate, nullptr);
        // The printer object's settings, in a copy of its block, and its names.
        EXPECT_EQ(seenNames.device, vcl::PdfPrinterName);
        EXPECT_EQ(seenNames.driver, "PDF");
        const win::DEVMODEA printerDevMode = PrinterDevMode();
        // Compares the blocks as raw bytes, so the copy must match in the fields no other check
        // names, too.
        EXPECT_EQ(std::memcmp(&seenDevMode, &printerDevMode, sizeof seenDevMode), 0);
        String device, driver, port;
        win::HGLOBAL own = nullptr;
        vcl::Printer()->GetPrinter(device, driver, port, own);
        // The dialog must get a block of its own. If it worked on the printer object's block,
        // changes made in the window would reach the printer even after Cancel.
        EXPECT_NE(r.hDevMode, own);
        EXPECT_NE(r.hDevMode, nullptr);
        // The pointer to the running dialog is set only for the duration of the call and has to be
        // null again afterwards, also when the dialog function returns FALSE.
        EXPECT_EQ(ZELTPSDialog::CurrentPageSetupDialog, nullptr);
    }
}

// ---- the window per event ----

TEST_F(PageSetupDialog, WithoutEventsTheWindowKeepsItsPlaceAndItsPrinterSetup) {
    TZELPageSetupDialog d(nullptr);
    // A window manager places and frames the window as it maps it: the
    // place is read once that has settled.
    user.When("PageSetupDialog")
        .Wait(100)
        .Do([&] {
            win::RECT r = Frame();
            // The divisor tells who placed the window: 2 is the window's own centring, 3 is the
            // component's. On a screen 1080 high, a window of 480 starts at 300 or at 200.
            EXPECT_EQ(r.top, (ScreenH() - (r.bottom - r.top)) / 2) << "centred, as the window places itself";
            EXPECT_TRUE(Child<QPushButton>("Help")->isVisible());
        })
        .Click("Printer");
    // The printer setup opens on top of the page setup, so it has to be closed before the script
    // can go on with the window below. The order of these entries follows the order in which the
    // windows need an answer.
    user.When("PrinterSetup").Click("Cancel");
    user.When("PageSetupDialog").Click("Cancel");
    EXPECT_FALSE(d.Execute());
}

TEST_F(PageSetupDialog, OnPrinterReplacesThePrinterSetupAndPlacesTheWindow) {
    TZELPageSetupDialog d(nullptr);
    std::vector<win::HWND> calls;
    d.SetOnPrinter([&](TObject* sender, win::HWND wnd) {
        EXPECT_EQ(sender, &d);
        calls.push_back(wnd);
    });
    // Filled while the window is open and compared after it has closed, to show that the event got
    // the handle of the page setup window itself.
    win::HWND window = nullptr;
    user.When("PageSetupDialog")
        .Wait(100)
        .Do([&] {
            window = win::qt::HandleOf(Window());
            win::RECT r = Frame();
            EXPECT_EQ(r.left, (ScreenW() - (r.right - r.left)) / 2);
            EXPECT_EQ(r.top, (ScreenH() - (r.bottom - r.top)) / 3) << "one third down";
        })
        .Click("Printer")
        .Do([&] { EXPECT_EQ(vcl::testing::OpenTopLevelWindows(), 1) << "no printer setup of the window's own"; })
        .Click("Cancel");
    EXPECT_FALSE(d.Execute());
    // One click makes exactly one call; the painting and placing of the window must not raise
    // OnPrinter.
    EXPECT_EQ(calls, std::vector<win::HWND>{window});
}

TEST_F(PageSetupDialog, PaintEventsWithoutOnPrinterLeaveThePrinterButtonToTheWindow) {
    // One paint event alone: the window is placed, but nothing is painted
    // through the component; both: painted, and Printer opens the setup.
    for (bool both : {false, true}) {
        SCOPED_TRACE(both ? "both paint events" : "one paint event");
        TZELPageSetupDialog d(nullptr);
        int inits = 0, paints = 0;
        // The handler is set in both rounds, yet in the first one it must never be called, because
        // the paint hook is installed only together with OnInitPaintPage.
        d.SetOnPaintPage([&](TObject*, TZELPaintWhat, vcl::TCanvas*, TRect) {
            ++paints;
            return false;
        });
        if (both)
            d.SetOnInitPaintPage([&](TObject*, short, TZELPaperType, TZELPaperOrientation, TZELPrinterType, PZELDlgData) {
                ++inits;
                return false;
            });
        user.When("PageSetupDialog")
            .Wait(100)
            .Do([&] {
                win::RECT r = Frame();
                EXPECT_EQ(r.top, (ScreenH() - (r.bottom - r.top)) / 3);
                // Grabbing the widget makes it paint now, so the counters do not depend on whether
                // the window has been painted on the screen yet.
                Child<QWidget>("Sample")->grab();
            })
            .Click("Printer");
        user.When("PrinterSetup").Click("OK");
        user.When("PageSetupDialog").Click("Cancel");
        EXPECT_FALSE(d.Execute());
        user.Finish();
        // Only zero or not zero is compared, since the window decides how often it paints.
        EXPECT_EQ(inits > 0, both);
        EXPECT_EQ(paints > 0, both);
    }
}

// ---- painting the sample page ----

TEST_F(PageSetupDialog, PaintEventsSeeThePageAndDrawOnIt) {
    TZELPageSetupDialog d(nullptr);
    // Keeps the values of one OnInitPaintPage call. The fields of the dialog record are copied out
    // during the call instead of keeping the pointer to it.
    struct Init {
        short paper;
        TZELPaperType type;
        TZELPaperOrientation orientation;
        TZELPrinterType printer;
        win::DWORD flags;
        win::LPARAM custom;
        win::HWND owner;
    };
    d.SetCustomData(77);
    std::vector<Init> inits;
    std::vector<std::pair<TZELPaintWhat, TRect>> parts;
    // The handler captures it by reference, so the steps below can switch its answer while the
    // window is open.
    bool stopAll = false;
    d.SetOnInitPaintPage([&](TObject* s, short paper, TZELPaperType t, TZELPaperOrientation o, TZELPrinterType p,
                             PZELDlgData data) {
        EXPECT_EQ(s, &d);
        inits.push_back({paper, t, o, p, data ? data->Flags : 0, data ? data->lCustData : 0,
                         data ? data->hwndOwner : nullptr});
        return stopAll;
    });
    d.SetOnPaintPage([&](TObject* s, TZELPaintWhat what, vcl::TCanvas* canvas, TRect r) {
        EXPECT_EQ(s, &d);
        parts.emplace_back(what, r);
        // False lets the window draw the part itself; true says the handler has drawn it. Only the
        // text area is claimed, so the red must appear there and nowhere else.
        if (what != pwGreekText) return false;
        canvas->Brush()->SetColor(vcl::clRed);
        canvas->FillRect(r);
        return true;
    });
    user.When("PageSetupDialog")
        .Do([&] {
            // Only what this paint sends: the window has painted itself before.
            inits.clear();
            parts.clear();
            QImage sample = Child<QWidget>("Sample")->grab().toImage();
            // One paint of the sample raises the first event once, before its parts. The test
            // stops here if there is no entry, because inits[0] is read next.
            ASSERT_EQ(inits.size(), 1u);
            EXPECT_EQ(inits[0].paper, win::DMPAPER_A4);
            EXPECT_EQ(inits[0].type, ptPaper);
            // The leading colons name the enumerator of the dialog component; the printer object
            // has its own vcl::poPortrait, which the later tests use.
            EXPECT_EQ(inits[0].orientation, ::poPortrait);
            EXPECT_EQ(inits[0].printer, ptDotMatrix);
            // The record the window keeps is the one the component filled.
            EXPECT_EQ(inits[0].flags, 0x42806u);
            EXPECT_EQ(inits[0].custom, 77);
            EXPECT_EQ(inits[0].owner, vcl::Application->Handle());
            std::vector<TZELPaintWhat> order;
            for (auto& [w, r] : parts) order.push_back(w);
            EXPECT_EQ(order, (std::vector<TZELPaintWhat>{pwFullPage, pwMinimumMargins, pwMargins, pwGreekText}));
            // The indexes rely on the order checked just above: 0 is the full page, 2 the margins
            // and 3 the text.
            const TRect page = parts[0].second, margins = parts[2].second, text = parts[3].second;
            EXPECT_GT(page.Width(), 0);
            EXPECT_GT(page.Height(), page.Width()) << "A4 in portrait";
            EXPECT_GT(margins.Left, page.Left);
            EXPECT_LT(margins.Right, page.Right);
            EXPECT_EQ(text, margins);
            // What the canvas drew is on the sample; the window drew its page around it.
            EXPECT_EQ(sample.pixelColor((text.Left + text.Right) / 2, (text.Top + text.Bottom) / 2), QColor(Qt::red));
            // Two pixels inside the corner of the page lie outside the red text area, so this
            // white comes from the window and shows that answering false left the page to it.
            EXPECT_EQ(sample.pixelColor(page.Left + 2, page.Top + 2), QColor(Qt::white));

            // Landscape shows in the next paint.
            parts.clear();
            inits.clear();
        })
        .Click("Landscape")
        .Do([&] {
            // The click has already made the window repaint itself. Both lists are emptied so that
            // only the grab below is counted.
            inits.clear();
            parts.clear();
            Child<QWidget>("Sample")->grab();
            ASSERT_EQ(inits.size(), 1u);
            EXPECT_EQ(inits[0].orientation, ::poLandscape);
            ASSERT_FALSE(parts.empty());
            EXPECT_GT(parts[0].second.Width(), parts[0].second.Height());
            // True from the first event stops every part.
            stopAll = true;
            // Emptied after the switch, so anything found later was sent although the first event
            // had answered true.
            parts.clear();
            Child<QWidget>("Sample")->grab();
            EXPECT_TRUE(parts.empty());
            // A message without a rectangle gives an empty one.
            stopAll = false;
            parts.clear();
            // Calls the hook directly with a zero lParam, where the window passes its rectangle.
            // It has to run while the dialog is open, because the hook works for the dialog that
            // is currently executing.
            ZELTPSDialog::PageSetupHook(win::qt::HandleOf(Window()), win::WM_PSD_MARGINRECT, 0, 0);
            ASSERT_EQ(parts.size(), 1u);
            EXPECT_EQ(parts[0], std::make_pair(pwMargins, vcl::Rect(0, 0, 0, 0)));
        })
        .Click("Cancel");
    EXPECT_FALSE(d.Execute());
}

TEST_F(PageSetupDialog, ExceptionsFromTheEventsAreReportedAndTheWindowGoesOn) {
    TZELPageSetupDialog d(nullptr);
    // The return type has to be written out: a lambda that only throws would be deduced as
    // returning void and would not fit an event that returns bool.
    d.SetOnInitPaintPage([](TObject*, short, TZELPaperType, TZELPaperOrientation, TZELPrinterType, PZELDlgData) -> bool {
        throw vcl::Exception("init failed");
    });
    d.SetOnPaintPage([](TObject*, TZELPaintWhat, vcl::TCanvas*, TRect) -> bool { throw vcl::Exception("paint failed"); });
    d.SetOnPrinter([](TObject*, win::HWND) { throw vcl::Exception("printer failed"); });
    user.When("PageSetupDialog")
        .Do([&] {
            // Each failure is reported and the hook answers 0, so the window
            // goes on to every part and draws it itself.
            exceptions.clear();
            Child<QWidget>("Sample")->grab();
            // A failed first event counts as false and does not stop the page, so each of the four
            // parts still raises the second event and fails in its turn.
            EXPECT_EQ(std::count(exceptions.begin(), exceptions.end(), "init failed"), 1);
            EXPECT_EQ(std::count(exceptions.begin(), exceptions.end(), "paint failed"), 4);
            exceptions.clear();
            // The null window handle shows that the hook reaches the component without it.
            EXPECT_EQ(ZELTPSDialog::PageSetupHook(nullptr, win::WM_PSD_FULLPAGERECT, 0, 0), 0u);
            EXPECT_EQ(exceptions, std::vector<String>{"paint failed"});
            exceptions.clear();
        })
        .Click("Printer");
    // OnPrinter failed: the window's own printer setup opens.
    user.When("PrinterSetup").Click("Cancel");
    user.When("PageSetupDialog").Click("Cancel");
    EXPECT_FALSE(d.Execute());
    // Counts by text, because repaints between the steps may add any number of the two paint
    // messages to the list.
    EXPECT_EQ(std::count(exceptions.begin(), exceptions.end(), "printer failed"), 1);
}

// ---- OK, Cancel and the printer object ----

TEST_F(PageSetupDialog, OkInMillimetresTakesTheMarginsAndPaper) {
    // In this unit the numbers are hundredths of a millimetre, so a value of 1000 stands for 10 mm
    // instead of the inch it means by default.
    TZELPageSetupDialog d(nullptr);
    d.SetMeasurements(pmMillimeters);
    user.When("PageSetupDialog")
        .Do([&] {
            EXPECT_EQ(Child<QGroupBox>("MarginsBox")->title().toStdString(), "Margins (millimeters)");
            // The default margins of 1000 now mean 10 mm.
            EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("Left")->value(), 10.0);
            EXPECT_EQ(Child<QComboBox>("PaperSize")->currentText().toStdString(), "A4");
        })
        .Focus("Top")
        .PressKey('A', {vcl::ssCtrl})
        .Type("Top", "25")
        .Click("OK");
    EXPECT_TRUE(d.Execute());
    // The script selects the old text of the Top field before it types, so 25 replaces 10 and does
    // not join it. 25 mm comes back as 2500, while the other three sides keep their 1000.
    EXPECT_EQ(d.Margins(), vcl::Rect(1000, 2500, 1000, 1000));
    // A4 is 210 by 297 mm, in hundredths of a millimetre.
    EXPECT_EQ(d.PaperDimensions(), vcl::Point(21000, 29700));
    EXPECT_EQ(d.MinMargins(), vcl::Rect(0, 0, 0, 0));
}

// The window has changed paper and orientation in its own copy of the settings by the time Cancel
// is clicked. None of that may reach the component or the printer object.
TEST_F(PageSetupDialog, CancelLeavesStateAndPrinterAsTheyWere) {
    TZELPageSetupDialog d(nullptr);
    d.SetMargins(vcl::Rect(500, 600, 700, 800));
    // Taken before the window opens and compared byte for byte afterwards, so a change in a field
    // no other check reads would show as well.
    const win::DEVMODEA before = PrinterDevMode();
    user.When("PageSetupDialog").Type("PaperSize", "A5").Click("Landscape").Click("Cancel");
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.Margins(), vcl::Rect(500, 600, 700, 800));
    EXPECT_EQ(d.PaperDimensions(), vcl::Point(0, 0));
    EXPECT_EQ(d.MinMargins(), vcl::Rect(0, 0, 0, 0));
    const win::DEVMODEA after = PrinterDevMode();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(vcl::Printer()->Orientation(), vcl::poPortrait);
}

// Follows one choice all the way: from the window into the component, from there into the settings
// of the printer object, and at last into the page size of the file it prints.
TEST_F(PageSetupDialog, A5LandscapeReachesThePrintedPdf) {
    TempDir tmp;
    TZELPageSetupDialog d(nullptr);
    user.When("PageSetupDialog").Type("PaperSize", "A5").Click("Landscape").Click("OK");
    ASSERT_TRUE(d.Execute());
    // 210 mm / 25.4 = 8.268 inches and 148 mm / 25.4 = 5.827 inches. Landscape puts the long side
    // first.
    EXPECT_EQ(d.PaperDimensions(), vcl::Point(8268, 5827)) << "A5 across, in thousandths of an inch";
    const win::DEVMODEA dm = PrinterDevMode();
    EXPECT_EQ(dm.dmPaperSize, win::DMPAPER_A5);
    EXPECT_EQ(dm.dmOrientation, win::DMORIENT_LANDSCAPE);
    EXPECT_EQ(vcl::Printer()->Orientation(), vcl::poLandscape);

    const String file = tmp.file("a5.pdf");
    vcl::Printer()->SetOutputFileName(file);
    vcl::TextFile f;
    // Ties the text file to the printer: Rewrite starts the print job and CloseFile ends it. The
    // PDF may be read only after that, when it is complete.
    vcl::AssignPrn(f);
    vcl::Rewrite(f);
    vcl::Writeln(f, "A page in A5, across.");
    // The form feed starts a new page, which makes the two pages counted below.
    vcl::Write(f, "\fAnd a second one.");
    vcl::CloseFile(f);
    Pdf pdf = ReadPdf(file);
    EXPECT_EQ(pdf.pages, 2);
    // PDF sizes are in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.3 and 148 mm / 25.4 * 72 =
    // 419.5. The tolerance allows for rounding to whole points.
    EXPECT_NEAR(pdf.pageWidth, 595.3, 1.0);
    EXPECT_NEAR(pdf.pageHeight, 419.5, 1.0);
    EXPECT_EQ(pdf.Lines().front(), "A page in A5, across.");
}

TEST_F(PageSetupDialog, WithoutADevModeTheWindowsBlocksGoToThePrinter) {
    // The null in the last place selects the printer without a block of settings. The component
    // then hands over neither settings nor names.
    vcl::Printer()->SetPrinter(vcl::PdfPrinterName, "PDF", "", nullptr);
    TZELPageSetupDialog d(nullptr);
    user.When("PageSetupDialog").Type("PaperSize", "A5").Click("OK");
    EXPECT_TRUE(d.DoExecute(SpyThenRun));
    EXPECT_EQ(seenRecord.hDevMode, nullptr);
    EXPECT_EQ(seenRecord.hDevNames, nullptr);
    // The window made both blocks; the printer object now holds the DEVMODE.
    const win::DEVMODEA dm = PrinterDevMode();
    EXPECT_EQ(dm.dmPaperSize, win::DMPAPER_A5);
    // The same paper as in the landscape test, upright this time, so the short side comes first.
    EXPECT_EQ(d.PaperDimensions(), vcl::Point(5827, 8268));
}

// The output file travels in the port entry of the names block. That block stores its texts one
// after another and finds them by offset, so no field of fixed length may cut this name of more
// than 150 characters.
TEST_F(PageSetupDialog, ALongOutputFileTravelsWholeThroughTheNames) {
    TempDir tmp;
    const String file = tmp.path() + "/" + String(150, 'p') + ".pdf";
    vcl::Printer()->SetOutputFileName(file);
    TZELPageSetupDialog d(nullptr);
    user.When("PageSetupDialog").Click("OK");
    EXPECT_TRUE(d.DoExecute(SpyThenRun));
    EXPECT_EQ(seenNames.port, file);
    EXPECT_EQ(vcl::Printer()->OutputFileName(), file);
    // Handing the names back after OK selects the printer again. It must land on the same printer,
    // the last in the list, in spite of the file name in place of a port.
    EXPECT_EQ(vcl::Printer()->PrinterIndex(), vcl::Printer()->Printers()->Count() - 1);
}

// ---- nesting and failures ----

TEST_F(PageSetupDialog, ADialogOpenedFromOnPrinterFindsItsWayBack) {
    // While the inner dialog runs it takes the place of the outer one as the current dialog, and
    // the outer one has to come back when it ends. Otherwise the hook would send the outer
    // window's later events to the wrong component, or to none.
    TZELPageSetupDialog outer(nullptr), inner(nullptr);
    std::vector<TZELPageSetupDialog*> current;
    inner.SetOnPrinter([&](TObject*, win::HWND) {});
    inner.SetOnInitPaintPage(InitPaint);
    inner.SetOnPaintPage(PaintAll);
    outer.SetOnPrinter([&](TObject*, win::HWND) {
        // Noted before and after the inner call, to show both that the outer dialog is current
        // inside its own event and that it is current again afterwards.
        current.push_back(ZELTPSDialog::CurrentPageSetupDialog);
        inner.Execute();
        current.push_back(ZELTPSDialog::CurrentPageSetupDialog);
    });
    user.When("PageSetupDialog").Click("Printer");
    // This entry answers the inner window, which opens while the click on Printer in the outer one
    // is still being handled; the next entry is for the outer window again.
    user.When("PageSetupDialog")
        .Do([&] { current.push_back(ZELTPSDialog::CurrentPageSetupDialog); })
        .Type("PaperSize", "A5")
        .Click("OK");
    user.When("PageSetupDialog").Do([&] { current.push_back(ZELTPSDialog::CurrentPageSetupDialog); }).Click("OK");
    EXPECT_TRUE(outer.Execute());
    // In order: inside the outer event, in the inner window, back in the outer event, and in the
    // outer window once the event has returned.
    EXPECT_EQ(current, (std::vector<TZELPageSetupDialog*>{&outer, &inner, &outer, &outer}));
    EXPECT_EQ(ZELTPSDialog::CurrentPageSetupDialog, nullptr);
    // The outer dialog started from the paper before the inner one changed it.
    EXPECT_EQ(inner.PaperDimensions(), vcl::Point(5827, 8268));
    // A4 upright: 210 and 297 mm are 8.268 and 11.693 inches.
    EXPECT_EQ(outer.PaperDimensions(), vcl::Point(8268, 11693));
}

TEST_F(PageSetupDialog, FailuresOfTheDialogAndOfMemory) {
    // One dialog goes through all the failures in turn, which also shows that a failed run leaves
    // it fit for the next one.
    TZELPageSetupDialog d(nullptr);
    d.SetMargins(vcl::Rect(1, 2, 3, 4));
    // The system refuses the record: False, no message, nothing changed.
    auto wrongSize = [](win::LPPAGESETUPDLGA p) {
        // A record size the system does not expect makes it reject the call before any window
        // opens, so no script is queued here.
        p->lStructSize = 84;
        return win::PageSetupDlgA(p);
    };
    EXPECT_FALSE(d.DoExecute(wrongSize));
    EXPECT_EQ(win::CommDlgExtendedError(), win::CDERR_STRUCTSIZE);
    EXPECT_EQ(d.Margins(), vcl::Rect(1, 2, 3, 4));
    EXPECT_TRUE(exceptions.empty());

    // No memory for the names: the dialog gets the settings without them.
    const std::size_t namesSize = sizeof(win::DEVNAMES) + std::strlen(vcl::PdfPrinterName) + 3 + 3;
    // The hook refuses a block by its exact size: the header, the device name, the 3 letters of
    // the driver "PDF", an empty port and 3 closing NULs. If the layout of the names block
    // changes, the sum has to change with it, or the hook lets the block through and the check
    // below fails.
    win::SetGlobalAllocHook([&](win::UINT, win::SIZE_T n) { return n != namesSize; });
    EXPECT_FALSE(d.DoExecute(Spy));
    EXPECT_EQ(seenRecord.hDevNames, nullptr);
    EXPECT_NE(seenRecord.hDevMode, nullptr);
    // No memory for the copy of the settings: the names still go.
    win::SetGlobalAllocHook([&](win::UINT, win::SIZE_T n) { return n != sizeof(win::DEVMODEA); });
    // This time the hook refuses blocks of the size of a DEVMODE, so only the copy of the settings
    // is missing. The two blocks fail independently, and neither failure keeps the dialog from
    // being called.
    EXPECT_FALSE(d.DoExecute(Spy));
    EXPECT_EQ(seenRecord.hDevMode, nullptr);
    EXPECT_EQ(seenNames.device, vcl::PdfPrinterName);
    // The hook is global and holds references to locals of this test, so it has to be removed
    // before they go.
    win::SetGlobalAllocHook(nullptr);

    // Without names after OK the settings go to the current printer.
    win::SetGlobalAllocHook([&](win::UINT, win::SIZE_T n) { return n != namesSize; });
    // The refusal is lifted in the window's first step. It thus covers only the names block the
    // component makes before the window opens, and the window can allocate freely from then on.
    user.When("PageSetupDialog").Do([] { win::SetGlobalAllocHook(nullptr); }).Type("PaperSize", "A5").Click("OK");
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(PrinterDevMode().dmPaperSize, win::DMPAPER_A5);
}
