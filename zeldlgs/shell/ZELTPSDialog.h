#pragma once
// Unit ZELTPSDialog: the system's page setup dialog as a component. It
// takes the printer, paper and margins from the printer object and its own
// state, and on OK gives the margins and paper back to its state and the
// printer and paper settings to the printer object. OnPrinter replaces the
// dialog's Printer button; OnInitPaintPage with OnPaintPage paint the sample
// page. docs/page-setup.md has the details.
#include <cstdint>

#include "ZELDialogs.h"
#include "vcl/Dialogs.h"
#include "vcl/Graphics.h"
#include "win/CommDlg.h"

// The options of the dialog; each stands for one PSD_ flag
// (poDefaultMinMargins for none: the printer's own minimum margins).
enum TZELPageSetupOption : std::uint8_t {
    poDefaultMinMargins, poDisableMargins, poDisableOrientation, poDisablePagePainting, poDisablePaper,
    poDisablePrinter, poNoWarning, poShowHelp
};
using TZELPageSetupOptions = vcl::Set<TZELPageSetupOption>;
const vcl::TTypeInfo& TypeInfoOf(TZELPageSetupOption*);
const vcl::TTypeInfo& TypeInfoOf(TZELPageSetupOptions*);

enum TZELPaperType : std::uint8_t { ptPaper, ptEnvelope };
enum TZELPaperOrientation : std::uint8_t { poPortrait, poLandscape };
enum TZELPrinterType : std::uint8_t { ptDotMatrix, ptHPPCL };
// The part of the sample page being painted, in the order of the WM_PSD_
// messages from WM_PSD_FULLPAGERECT.
enum TZELPaintWhat : std::uint8_t { pwFullPage, pwMinimumMargins, pwMargins, pwGreekText, pwEnvStamp, pwYAFullPage };
// The unit of Margins, MinMargins and PaperDimensions: hundredths of a
// millimetre or thousandths of an inch.
enum TZELMeasurements : std::uint8_t { pmMillimeters, pmInches };
const vcl::TTypeInfo& TypeInfoOf(TZELPaperType*);
const vcl::TTypeInfo& TypeInfoOf(TZELPaperOrientation*);
const vcl::TTypeInfo& TypeInfoOf(TZELPrinterType*);
const vcl::TTypeInfo& TypeInfoOf(TZELPaintWhat*);
const vcl::TTypeInfo& TypeInfoOf(TZELMeasurements*);

// The record of the running dialog, as the system keeps it up to date.
using PZELDlgData = win::PAGESETUPDLGA*;

// Sender is the component, Wnd the page setup window.
using TZELPrinterEvent = vcl::TEvent<void(vcl::TObject* Sender, win::HWND Wnd)>;
// True stops the dialog's own painting of the sample page.
using TZELInitPaintPageEvent =
    vcl::TEvent<bool(vcl::TObject* Sender, short PaperSize, TZELPaperType PaperType,
                     TZELPaperOrientation PaperOrientation, TZELPrinterType PrinterType, PZELDlgData pSetupData)>;
// Canvas draws on the sample page; True stops the dialog's own drawing of
// that part.
using TZELPaintPageEvent =
    vcl::TEvent<bool(vcl::TObject* Sender, TZELPaintWhat PaintWhat, vcl::TCanvas* Canvas, vcl::TRect Rect)>;

class TZELPageSetupDialog : public vcl::TCommonDialog {
    VCL_CLASS(TZELPageSetupDialog)
public:
    explicit TZELPageSetupDialog(vcl::TComponent* AOwner);

    // Runs the page setup dialog: DoExecute(PageSetupDlgA).
    bool Execute() override;
    // The Printer button: calls OnPrinter with Wnd when it is assigned and
    // returns whether it is, so True means the button has been dealt with.
    virtual bool Printer(win::HWND Wnd);

    using TDialogFunc = win::BOOL (*)(win::LPPAGESETUPDLGA);
    // Fills the record, runs DialogFunc on it modally and, when it returns
    // non-zero (OK), takes the margins and paper into the public state and
    // hands the printer settings to the printer object. False after Cancel
    // or a failure of the dialog, with the state and the printer object as
    // they were.
    bool DoExecute(TDialogFunc DialogFunc);
    // Printer(Wnd), with an exception it raises reported through
    // Application->HandleException (False then).
    bool DoPrinter(win::HWND Wnd);

    // ---- published ----
    const TZELAboutDlgsStr& About() const { return FAbout; }
    void SetAbout(const TZELAboutDlgsStr& v) { FAbout = v; }
    TZELPageSetupOptions Options() const { return FOptions; }
    void SetOptions(TZELPageSetupOptions v) { FOptions = v; }
    TZELMeasurements Measurements() const { return FMeasurements; }
    void SetMeasurements(TZELMeasurements v) { FMeasurements = v; }
    const TZELPrinterEvent& OnPrinter() const { return FOnPrinter; }
    void SetOnPrinter(TZELPrinterEvent v) { FOnPrinter = std::move(v); }
    const TZELInitPaintPageEvent& OnInitPaintPage() const { return FOnInitPaintPage; }
    void SetOnInitPaintPage(TZELInitPaintPageEvent v) { FOnInitPaintPage = std::move(v); }
    const TZELPaintPageEvent& OnPaintPage() const { return FOnPaintPage; }
    void SetOnPaintPage(TZELPaintPageEvent v) { FOnPaintPage = std::move(v); }

    // ---- public state ----
    // Handed to the dialog as the record's lCustData.
    std::int32_t CustomData() const { return FCustomData; }
    void SetCustomData(std::int32_t v) { FCustomData = v; }
    // The paper as oriented (width, height), after OK.
    vcl::TPoint PaperDimensions() const { return FPaperDimensions; }
    void SetPaperDimensions(vcl::TPoint v) { FPaperDimensions = v; }
    vcl::TRect MinMargins() const { return FMinMargins; }
    void SetMinMargins(vcl::TRect v) { FMinMargins = v; }
    // The margins (left, top, right, bottom) the dialog starts with and,
    // after OK, the ones chosen.
    vcl::TRect Margins() const { return FMargins; }
    void SetMargins(vcl::TRect v) { FMargins = v; }

private:
    TZELAboutDlgsStr FAbout;
    TZELPageSetupOptions FOptions;
    TZELMeasurements FMeasurements = pmInches;
    TZELPrinterEvent FOnPrinter;
    TZELInitPaintPageEvent FOnInitPaintPage;
    TZELPaintPageEvent FOnPaintPage;
    std::int32_t FCustomData = 0;
    vcl::TPoint FPaperDimensions;
    vcl::TRect FMinMargins;
    vcl::TRect FMargins;
};

namespace ZELTPSDialog {

// The component whose dialog is open, for the hook; set for the length of
// the modal call and given back afterwards, so dialogs may nest.
extern TZELPageSetupDialog* CurrentPageSetupDialog;

// The setup and paint hook of the dialog (non-zero: the dialog skips its
// own handling of the message).
win::UINT_PTR PageSetupHook(win::HWND Wnd, win::UINT Msg, win::WPARAM wParam, win::LPARAM lParam);
// What the hook does with a message none of the events takes: places the
// window on WM_INITDIALOG (and returns 1), 0 for anything else.
win::UINT_PTR PageSetupDefaultHook(win::HWND Wnd, win::UINT Msg);
// Centres the window across the screen and places it one third down.
void PlaceDialogWindow(win::HWND Wnd);

// The printer object's DEVMODE block (not a copy) and a new DEVNAMES block
// with its names; both 0 when the printer object has no DEVMODE block,
// DevNames 0 alone when memory is short.
void ReadPrinterSetup(win::HGLOBAL& DevMode, win::HGLOBAL& DevNames);
// A copy of a global block, 0 for 0 or when memory is short.
win::HGLOBAL CopyGlobalBlock(win::HGLOBAL Source);
// Makes the printer of DevNames current with DevMode, which passes to the
// printer object, and frees DevNames, also when that fails.
void WritePrinterSetup(win::HGLOBAL DevMode, win::HGLOBAL DevNames);

}  // namespace ZELTPSDialog
