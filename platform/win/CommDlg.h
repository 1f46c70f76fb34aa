#pragma once
// The common dialog functions of the system that the package calls: the
// page setup dialog with its record, flags, messages and hooks, the DEVNAMES
// block, and the extended error of the last common dialog call.
// docs/page-setup.md describes the window.
#include "win/WinBase.h"
#include "win/WinDef.h"
#include "win/WinGDI.h"
#include "win/WinUser.h"

namespace win {

using UINT_PTR = std::uintptr_t;

// ---- DEVNAMES ----
// A printer's driver, device and port names in one movable global block:
// the header below, then the NUL-terminated texts at their byte offsets
// from the start of the block.

struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;  // DN_DEFAULTPRN when the names are those of the default printer
};
using LPDEVNAMES = DEVNAMES*;
constexpr WORD DN_DEFAULTPRN = 0x0001;

// ---- the page setup dialog ----

constexpr DWORD PSD_DEFAULTMINMARGINS = 0x00000000;  // the printer's own minimum margins
constexpr DWORD PSD_INWININIFORMAT = 0x00000000;
constexpr DWORD PSD_MINMARGINS = 0x00000001;         // rtMinMargin limits the margins
constexpr DWORD PSD_MARGINS = 0x00000002;            // rtMargin holds the first margins
constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;
constexpr DWORD PSD_DISABLEMARGINS = 0x00000010;
constexpr DWORD PSD_DISABLEPRINTER = 0x00000020;
constexpr DWORD PSD_NOWARNING = 0x00000080;          // no box when the named printer is not there
constexpr DWORD PSD_DISABLEORIENTATION = 0x00000100;
constexpr DWORD PSD_DISABLEPAPER = 0x00000200;
constexpr DWORD PSD_RETURNDEFAULT = 0x00000400;      // no window: the default printer's blocks
constexpr DWORD PSD_SHOWHELP = 0x00000800;
constexpr DWORD PSD_ENABLEPAGESETUPHOOK = 0x00002000;
constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATE = 0x00008000;
constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATEHANDLE = 0x00020000;
constexpr DWORD PSD_ENABLEPAGEPAINTHOOK = 0x00040000;
constexpr DWORD PSD_DISABLEPAGEPAINTING = 0x00080000;
constexpr DWORD PSD_NONETWORKBUTTON = 0x00200000;

// Messages to the page paint hook while the sample page paints. The first
// carries the paper code (low word) and the page flags (high word) in
// wParam and the record in lParam; the others the device context in wParam
// and the RECT of that part of the sample, in the sample's pixels, in lParam.
constexpr UINT WM_PSD_PAGESETUPDLG = WM_USER;
constexpr UINT WM_PSD_FULLPAGERECT = WM_USER + 1;
constexpr UINT WM_PSD_MINMARGINRECT = WM_USER + 2;
constexpr UINT WM_PSD_MARGINRECT = WM_USER + 3;
constexpr UINT WM_PSD_GREEKTEXTRECT = WM_USER + 4;
constexpr UINT WM_PSD_ENVSTAMPRECT = WM_USER + 5;
constexpr UINT WM_PSD_YAFULLPAGERECT = WM_USER + 6;

// The page flags of WM_PSD_PAGESETUPDLG (high word of wParam), as the
// system lists them: 4 is set for portrait, 8 for an envelope; the HP PCL
// values are 0x0003, 0x0007 and 0x000b. The system lists no value for an
// envelope in portrait on an HP PCL printer; that one is sent as 0x000d.
constexpr WORD PSD_PAPER_LANDSCAPE_DOTMATRIX = 0x0001;
constexpr WORD PSD_PAPER_LANDSCAPE_HPPCL = 0x0003;
constexpr WORD PSD_PAPER_PORTRAIT_DOTMATRIX = 0x0005;
constexpr WORD PSD_PAPER_PORTRAIT_HPPCL = 0x0007;
constexpr WORD PSD_ENVELOPE_LANDSCAPE_HPPCL = 0x000b;
constexpr WORD PSD_ENVELOPE_PORTRAIT_DOTMATRIX = 0x000d;
constexpr WORD PSD_ENVELOPE_LANDSCAPE_DOTMATRIX = 0x0019;

// Dialog messages and the identifiers of the page setup window's controls
// (the low word of wParam in WM_COMMAND; the high word is the notification,
// BN_CLICKED for a button; lParam the control's window).
constexpr UINT WM_INITDIALOG = 0x0110;  // wParam: the control to focus; lParam: the record
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_HELP = 0x0053;        // to the owner when Help is pressed; lParam: the record
constexpr WORD BN_CLICKED = 0;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD EN_CHANGE = 0x0300;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int psh3 = 0x0402;     // Printer...
constexpr int pshHelp = 0x040e;  // Help
constexpr int rad1 = 0x0420;     // Portrait
constexpr int rad2 = 0x0421;     // Landscape
constexpr int cmb2 = 0x0471;     // paper size
constexpr int edt4 = 0x0483;     // left margin
constexpr int edt5 = 0x0484;     // top margin
constexpr int edt6 = 0x0485;     // right margin
constexpr int edt7 = 0x0486;     // bottom margin

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16); }

// Both hooks: the result goes back to the dialog, and a non-zero result
// makes it skip its own handling of the message. Arguments are
// pointer-sized, as on the 64-bit system.
using LPPAGESETUPHOOK = UINT_PTR (*)(HWND hdlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
using LPPAGEPAINTHOOK = UINT_PTR (*)(HWND hdlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The record of PageSetupDlgA. Handles and the hook arguments are
// pointer-sized here, so the record's size is sizeof(PAGESETUPDLGA), which
// lStructSize must hold. Margins and the paper size are in the unit of the
// flags (thousandths of an inch or hundredths of a millimetre).
struct PAGESETUPDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;   // DEVMODEA block, in and out; the dialog may replace it
    HGLOBAL hDevNames;  // DEVNAMES block, in and out; the dialog may replace it
    DWORD Flags;
    POINT ptPaperSize;  // out: the paper as oriented
    RECT rtMinMargin;   // in with PSD_MINMARGINS
    RECT rtMargin;      // in with PSD_MARGINS; out
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPAGESETUPHOOK lpfnPageSetupHook;
    LPPAGEPAINTHOOK lpfnPagePaintHook;
    LPCSTR lpPageSetupTemplateName;
    HGLOBAL hPageSetupTemplate;
};
using LPPAGESETUPDLGA = PAGESETUPDLGA*;

// Shows the modal page setup window for the record: paper, orientation and
// margins for the printer of hDevNames (the default printer without one),
// with a Printer button that chooses another. TRUE after OK, with the record
// updated (the blocks may have been replaced: the caller owns what the
// record holds on return either way). FALSE after Cancel with
// CommDlgExtendedError() 0, or on failure with its error code.
BOOL PageSetupDlgA(LPPAGESETUPDLGA lppsd);

// The error of the last common dialog call, 0 when it failed for none.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_MEMLOCKFAILURE = 0x000A;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD PDERR_PARSEFAILURE = 0x1002;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
DWORD CommDlgExtendedError();

}  // namespace win
