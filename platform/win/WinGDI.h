#pragma once
// Device contexts and printer settings: the HDC that the page setup dialog
// hands to its paint hook, and the DEVMODE record in which a printer's page
// settings travel between the printer object and the system dialogs.
#include "win/WinDef.h"

namespace win {

// A device context: a handle over something that draws (here a painter on
// a window while it paints). It belongs to whoever made it; a canvas bound
// to it draws through it and leaves it to its owner.
struct HDC__;
using HDC = HDC__*;

// ---- DEVMODE ----

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;
constexpr WORD DM_SPECVERSION = 0x0401;

// The fields of a DEVMODE that hold a value (dmFields).
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMCOLLATE_FALSE = 0;
constexpr short DMCOLLATE_TRUE = 1;

// Paper sizes (dmPaperSize). A size without a code of its own is
// DMPAPER_USER with dmPaperWidth and dmPaperLength set.
constexpr short DMPAPER_LETTER = 1;        // 8 1/2 x 11 in
constexpr short DMPAPER_TABLOID = 3;       // 11 x 17 in
constexpr short DMPAPER_LEDGER = 4;        // 17 x 11 in
constexpr short DMPAPER_LEGAL = 5;         // 8 1/2 x 14 in
constexpr short DMPAPER_STATEMENT = 6;     // 5 1/2 x 8 1/2 in
constexpr short DMPAPER_EXECUTIVE = 7;     // 7 1/4 x 10 1/2 in
constexpr short DMPAPER_A3 = 8;            // 297 x 420 mm
constexpr short DMPAPER_A4 = 9;            // 210 x 297 mm
constexpr short DMPAPER_A5 = 11;           // 148 x 210 mm
constexpr short DMPAPER_B4 = 12;           // 257 x 364 mm (JIS)
constexpr short DMPAPER_B5 = 13;           // 182 x 257 mm (JIS)
constexpr short DMPAPER_FOLIO = 14;        // 8 1/2 x 13 in
constexpr short DMPAPER_ENV_10 = 20;       // 4 1/8 x 9 1/2 in
constexpr short DMPAPER_ENV_DL = 27;       // 110 x 220 mm
constexpr short DMPAPER_ENV_C5 = 28;       // 162 x 229 mm
constexpr short DMPAPER_ENV_C3 = 29;       // 324 x 458 mm
constexpr short DMPAPER_ENV_C4 = 30;       // 229 x 324 mm
constexpr short DMPAPER_ENV_C6 = 31;       // 114 x 162 mm
constexpr short DMPAPER_ENV_C65 = 32;      // 114 x 229 mm
constexpr short DMPAPER_ENV_B4 = 33;       // 250 x 353 mm
constexpr short DMPAPER_ENV_B5 = 34;       // 176 x 250 mm
constexpr short DMPAPER_ENV_B6 = 35;       // 176 x 125 mm
constexpr short DMPAPER_ENV_MONARCH = 37;  // 3 7/8 x 7 1/2 in
constexpr short DMPAPER_ISO_B4 = 42;       // 250 x 353 mm
constexpr short DMPAPER_A2 = 66;           // 420 x 594 mm
constexpr short DMPAPER_A6 = 70;           // 105 x 148 mm
constexpr short DMPAPER_USER = 256;

// A printer's settings as the system lays them out; the block that holds
// one may be longer (dmDriverExtra bytes of the driver's own follow).
// Lengths are in tenths of a millimetre, in portrait.
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];  // the printer's name, cut to 31 bytes
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;  // sizeof(DEVMODEA)
    WORD dmDriverExtra;
    DWORD dmFields;  // DM_*: which of the fields below hold a value
    short dmOrientation;  // DMORIENT_*
    short dmPaperSize;    // DMPAPER_*
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;  // dots per inch when positive
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;  // DMCOLLATE_*
    BYTE dmFormName[CCHFORMNAME];  // the paper's name, cut to 31 bytes
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmNup;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA keeps the system's layout");
using LPDEVMODEA = DEVMODEA*;

}  // namespace win
