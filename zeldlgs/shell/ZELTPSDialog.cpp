/*
 * Runs the system's page setup window for a component and carries settings between the two and the
 * global printer object. DoExecute turns options, events and margins into a PAGESETUPDLGA record,
 * adds blocks from ReadPrinterSetup and CopyGlobalBlock, and runs the dialog modally. Meanwhile
 * PageSetupHook finds the component through CurrentPageSetupDialog, which must be set before the
 * call and put back after it, and passes Printer clicks and sample page painting to its events. On
 * OK WritePrinterSetup gives the settings to the printer; otherwise both blocks are freed.
 */
#include "ZELTPSDialog.h"

#include <cstring>
#include <memory>

#include "vcl/Forms.h"
#include "vcl/Printers.h"
#include "win/WinBase.h"
#include "win/WinUser.h"

// ---- types ----

const vcl::TTypeInfo& TypeInfoOf(TZELPageSetupOption*) {
    // The pointer parameter only selects the overload and is never read, so callers may pass a
    // null pointer cast to the type. The names must stay in the order of the enumerators, since a
    // name is matched to its value by position.
    static const vcl::TTypeInfo info = vcl::EnumTypeInfo(
        "TZELPageSetupOption", {"poDefaultMinMargins", "poDisableMargins", "poDisableOrientation",
                                "poDisablePagePainting", "poDisablePaper", "poDisablePrinter", "poNoWarning",
                                "poShowHelp"});
    return info;
}
const vcl::TTypeInfo& TypeInfoOf(TZELPageSetupOptions*) {
    // Built on the element type's info, so the set's members take their names from the list above.
    static const vcl::TTypeInfo info =
        vcl::SetTypeInfo("TZELPageSetupOptions", TypeInfoOf(static_cast<TZELPageSetupOption*>(nullptr)));
    return info;
}
const vcl::TTypeInfo& TypeInfoOf(TZELPaperType*) {
    static const vcl::TTypeInfo info = vcl::EnumTypeInfo("TZELPaperType", {"ptPaper", "ptEnvelope"});
    return info;
}
const vcl::TTypeInfo& TypeInfoOf(TZELPaperOrientation*) {
    static const vcl::TTypeInfo info = vcl::EnumTypeInfo("TZELPaperOrientation", {"poPortrait", "poLandscape"});
    return info;
}
const vcl::TTypeInfo& TypeInfoOf(TZELPrinterType*) {
    static const vcl::TTypeInfo info = vcl::EnumTypeInfo("TZELPrinterType", {"ptDotMatrix", "ptHPPCL"});
    return info;
}
const vcl::TTypeInfo& TypeInfoOf(TZELPaintWhat*) {
    static const vcl::TTypeInfo info = vcl::EnumTypeInfo(
        "TZELPaintWhat", {"pwFullPage", "pwMinimumMargins", "pwMargins", "pwGreekText", "pwEnvStamp", "pwYAFullPage"});
    return info;
}
const vcl::TTypeInfo& TypeInfoOf(TZELMeasurements*) {
    static const vcl::TTypeInfo info = vcl::EnumTypeInfo("TZELMeasurements", {"pmMillimeters", "pmInches"});
    return info;
}

namespace ZELTPSDialog {

// A global because the hook receives only window messages and has no parameter for the component.
// While it is null the hook leaves every message to the dialog.
TZELPageSetupDialog* CurrentPageSetupDialog = nullptr;

namespace {

// The PSD_ flag of each option, in the order of TZELPageSetupOption.
constexpr win::DWORD kOptionFlags[] = {
    win::PSD_DEFAULTMINMARGINS, win::PSD_DISABLEMARGINS, win::PSD_DISABLEORIENTATION, win::PSD_DISABLEPAGEPAINTING,
    win::PSD_DISABLEPAPER,      win::PSD_DISABLEPRINTER, win::PSD_NOWARNING,          win::PSD_SHOWHELP,
};

// The page flags of WM_PSD_PAGESETUPDLG that the system lists for HP PCL printers.
bool IsHpPcl(win::WORD flags) {
    // Compares whole values, not single bits: the flags must equal one of the three combinations,
    // and any other value counts as dot matrix in the hook.
    return flags == win::PSD_PAPER_LANDSCAPE_HPPCL || flags == win::PSD_PAPER_PORTRAIT_HPPCL ||
           flags == win::PSD_ENVELOPE_LANDSCAPE_HPPCL;
}

// Locks a global block for the length of a scope.
class Locked {
public:
    // A null handle is never passed to GlobalLock; it gives a false object, the same as a failed
    // lock, so callers need one test for both.
    explicit Locked(win::HGLOBAL h) : FHandle(h), FMemory(h ? win::GlobalLock(h) : nullptr) {}
    ~Locked() {
        if (FMemory) win::GlobalUnlock(FHandle);
    }
    // A copy would unlock the same block a second time.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    char* Bytes() const { return static_cast<char*>(FMemory); }
    explicit operator bool() const { return FMemory != nullptr; }

private:
    win::HGLOBAL FHandle;
    void* FMemory;
};

// The NUL-terminated text at a DEVNAMES offset, or false when it does not
// lie inside the block.
bool NameAt(const char* base, win::SIZE_T size, win::WORD offset, vcl::String& out) {
    // An offset below the header size would point into the DEVNAMES fields themselves. The test
    // against size must come before the search, or size - offset would wrap round to a huge
    // length.
    if (offset < sizeof(win::DEVNAMES) || offset >= size) return false;
    // The search stops at the end of the block: with size 30 and offset 24 it looks at 6 bytes at
    // most.
    const void* nul = std::memchr(base + offset, 0, size - offset);
    if (!nul) return false;
    out.assign(base + offset, static_cast<const char*>(nul));
    return true;
}

}  // namespace

void ReadPrinterSetup(win::HGLOBAL& DevMode, win::HGLOBAL& DevNames) {
    // The names come as strings, so a long queue name arrives whole and the
    // block below is sized to it: nothing is cut, so nothing can name
    // another printer than this one.
    vcl::String device, driver, port;
    // Cleared first, so the early returns below leave DevNames at 0 whatever the caller passed in.
    DevMode = nullptr;
    DevNames = nullptr;
    vcl::Printer()->GetPrinter(device, driver, port, DevMode);
    if (!DevMode) return;
    // The 3 is one NUL for each name. With an 8-byte header, driver "winspool", device "Office"
    // and port "LPT1:" the size is 8 + 6 + 8 + 5 + 3 = 30.
    const std::size_t size = sizeof(win::DEVNAMES) + device.size() + driver.size() + port.size() + 3;
    if (size > 0xFFFF) return;  // the offsets are 16-bit: no names rather than wrong ones
    // GHND gives zero-filled memory, so the NULs after the names and the wDefault field need no
    // writing.
    win::HGLOBAL block = win::GlobalAlloc(win::GHND, size);
    if (!block) return;  // memory is short: the dialog goes without names
    {
        Locked lock(block);
        if (!lock) {
            // The lock failed, so the Locked destructor has nothing to unlock and the block can be
            // freed inside its scope.
            win::GlobalFree(block);
            return;
        }
        char* base = lock.Bytes();
        auto* names = reinterpret_cast<win::DEVNAMES*>(base);
        std::size_t at = sizeof(win::DEVNAMES);
        // Appends one name at the running position and returns where it starts. The cast cannot
        // cut the offset, as size was checked against 0xFFFF. For the 30-byte example the driver
        // lands at 8, the device at 17 and the port at 24.
        auto put = [&](const vcl::String& s) {
            const auto offset = static_cast<win::WORD>(at);
            std::memcpy(base + at, s.data(), s.size());
            at += s.size() + 1;
            return offset;
        };
        names->wDriverOffset = put(driver);
        names->wDeviceOffset = put(device);
        names->wOutputOffset = put(port);
    }
    DevNames = block;
}

win::HGLOBAL CopyGlobalBlock(win::HGLOBAL Source) {
    if (!Source) return nullptr;
    // The length comes from the block and not from sizeof DEVMODE, because printer drivers may
    // append private data after the public structure.
    const win::SIZE_T size = win::GlobalSize(Source);
    win::HGLOBAL copy = win::GlobalAlloc(win::GHND, size);
    if (!copy) return nullptr;
    Locked from(Source);
    Locked to(copy);
    if (from && to) std::memcpy(to.Bytes(), from.Bytes(), size);
    return copy;
}

void WritePrinterSetup(win::HGLOBAL DevMode, win::HGLOBAL DevNames) {
    // Frees the names on every way out, including an exception from the printer object. It is
    // declared before the inner scope, so the lock below is released before the block is freed.
    struct FreeNames {
        win::HGLOBAL h;
        ~FreeNames() { win::GlobalFree(h); }
    } freeNames{DevNames};
    vcl::String device, driver, port;
    bool named = false;
    {
        Locked lock(DevNames);
        const win::SIZE_T size = win::GlobalSize(DevNames);
        if (lock && size >= sizeof(win::DEVNAMES)) {
            win::DEVNAMES names;
            std::memcpy(&names, lock.Bytes(), sizeof names);
            // All three names must be readable. A failure part way may leave device or driver
            // filled, but the fallback below asks for all of them again.
            named = NameAt(lock.Bytes(), size, names.wDeviceOffset, device) &&
                    NameAt(lock.Bytes(), size, names.wDriverOffset, driver) &&
                    NameAt(lock.Bytes(), size, names.wOutputOffset, port);
        }
    }
    if (!named) {
        // No names to go by: the settings go to the current printer, so
        // they are not lost.
        win::HGLOBAL own = nullptr;
        // Only the names are wanted here. The block returned in own belongs to the printer object,
        // so it must not be freed.
        vcl::Printer()->GetPrinter(device, driver, port, own);
    }
    vcl::Printer()->SetPrinter(device, driver, port, DevMode);
}

void PlaceDialogWindow(win::HWND Wnd) {
    win::RECT r;
    if (!win::GetWindowRect(Wnd, &r)) return;
    // Half of the spare width goes to the left, a third of the spare height above: on a 1920 x
    // 1080 screen an 800 x 600 window goes to x = 560, y = 160.
    const int x = (win::GetSystemMetrics(win::SM_CXSCREEN) - (r.right - r.left)) / 2;
    const int y = (win::GetSystemMetrics(win::SM_CYSCREEN) - (r.bottom - r.top)) / 3;
    win::SetWindowPos(Wnd, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

win::UINT_PTR PageSetupDefaultHook(win::HWND Wnd, win::UINT Msg) {
    if (Msg == win::WM_INITDIALOG) {
        PlaceDialogWindow(Wnd);
        // Non-zero on WM_INITDIALOG lets the system set the keyboard focus to the default control.
        return 1;
    }
    return 0;
}

win::UINT_PTR PageSetupHook(win::HWND Wnd, win::UINT Msg, win::WPARAM wParam, win::LPARAM lParam) {
    TZELPageSetupDialog* C = CurrentPageSetupDialog;
    if (!C) return 0;
    // A 0 from here, when OnPrinter is unassigned or raised, lets the dialog carry out its own
    // Printer button.
    if (Msg == win::WM_COMMAND && win::LOWORD(wParam) == win::psh3 && win::HIWORD(wParam) == win::BN_CLICKED)
        return C->DoPrinter(Wnd) ? 1 : 0;
    // Painting needs both events; with just one assigned, these messages fall through to the
    // default hook and the dialog paints the sample itself.
    if (C->OnInitPaintPage() && C->OnPaintPage()) {
        if (Msg == win::WM_PSD_PAGESETUPDLG) {
            const win::WORD flags = win::HIWORD(wParam);
            bool stop = false;
            // Like the Printer button: what the handler raises is reported
            // and the dialog paints on.
            vcl::CallGuarded(C, [&] {
                // Bit 8 marks an envelope and bit 4 portrait: flags of 7 give ptPaper and
                // poPortrait, flags of 11 give ptEnvelope and poLandscape. If the handler raises,
                // stop stays false.
                stop = C->OnInitPaintPage()(C, static_cast<short>(win::LOWORD(wParam)), (flags & 8) ? ptEnvelope : ptPaper,
                                            (flags & 4) ? poPortrait : poLandscape, IsHpPcl(flags) ? ptHPPCL : ptDotMatrix,
                                            reinterpret_cast<PZELDlgData>(lParam));
            });
            return stop ? 1 : 0;
        }
        if (Msg >= win::WM_PSD_FULLPAGERECT && Msg <= win::WM_PSD_YAFULLPAGERECT) {
            vcl::TRect rect;
            // Without a rectangle in lParam the handler gets the default-constructed rect.
            if (lParam) {
                const auto* r = reinterpret_cast<const win::RECT*>(lParam);
                rect = vcl::Rect(r->left, r->top, r->right, r->bottom);
            }
            bool stop = false;
            vcl::CallGuarded(C, [&] {
                auto canvas = std::make_unique<vcl::TCanvas>();
                canvas->SetHandle(reinterpret_cast<win::HDC>(wParam));
                // The message's distance from WM_PSD_FULLPAGERECT is the enum value, so
                // TZELPaintWhat must keep the message order: WM_PSD_MARGINRECT is 2 further on and
                // gives pwMargins.
                stop = C->OnPaintPage()(C, static_cast<TZELPaintWhat>(Msg - win::WM_PSD_FULLPAGERECT), canvas.get(),
                                        rect);
            });
            return stop ? 1 : 0;
        }
    }
    return PageSetupDefaultHook(Wnd, Msg);
}

}  // namespace ZELTPSDialog

// ---- TZELPageSetupDialog ----

const vcl::TClassInfo& TZELPageSetupDialog::ClassInfo() {
    // The def values must equal what the constructor sets: a property at its default is left out
    // when a form is saved, so on loading it keeps the constructor's value.
    static const auto info = vcl::describe<TZELPageSetupDialog, vcl::TCommonDialog>("TZELPageSetupDialog")
        .prop("About", &TZELPageSetupDialog::FAbout).stored(false)
        .prop("Options", &TZELPageSetupDialog::FOptions).def(TZELPageSetupOptions{poDefaultMinMargins, poShowHelp})
        .prop("Measurements", &TZELPageSetupDialog::FMeasurements).def(pmInches)
        .event("OnPrinter", &TZELPageSetupDialog::FOnPrinter)
        .event("OnInitPaintPage", &TZELPageSetupDialog::FOnInitPaintPage)
        .event("OnPaintPage", &TZELPageSetupDialog::FOnPaintPage)
        .build();
    return info;
}

TZELPageSetupDialog::TZELPageSetupDialog(vcl::TComponent* AOwner) : TCommonDialog(AOwner) {
    FOptions = TZELPageSetupOptions{poDefaultMinMargins, poShowHelp};
    FOnPrinter = nullptr;
    FOnInitPaintPage = nullptr;
    FOnPaintPage = nullptr;
    FCustomData = 0;
    FPaperDimensions = vcl::Point(0, 0);
    FMinMargins = vcl::Rect(0, 0, 0, 0);
    // One inch on each side in the default unit. SetMeasurements converts nothing, so after a
    // switch to pmMillimeters the same 1000 means 10 mm.
    FMargins = vcl::Rect(1000, 1000, 1000, 1000);
    FMeasurements = pmInches;
}

bool TZELPageSetupDialog::Execute() { return DoExecute(win::PageSetupDlgA); }

bool TZELPageSetupDialog::Printer(win::HWND Wnd) {
    if (FOnPrinter) FOnPrinter(this, Wnd);
    return FOnPrinter.Assigned();
}

bool TZELPageSetupDialog::DoPrinter(win::HWND Wnd) {
    bool result = false;
    // result is assigned only if Printer returns, so an exception leaves it false.
    vcl::CallGuarded(this, [&] { result = Printer(Wnd); });
    return result;
}

bool TZELPageSetupDialog::DoExecute(TDialogFunc DialogFunc) {
    using namespace ZELTPSDialog;
    win::PAGESETUPDLGA rec{};  // every member 0
    rec.lStructSize = sizeof(win::PAGESETUPDLGA);
    rec.Flags = win::PSD_MARGINS;
    // The hook also places the window, so with no event assigned the dialog opens where the system
    // puts it.
    if (FOnPrinter || FOnInitPaintPage || FOnPaintPage) {
        rec.Flags |= win::PSD_ENABLEPAGESETUPHOOK;
        rec.lpfnPageSetupHook = PageSetupHook;
    }
    // The enumerator is the index into kOptionFlags, so both lists must change together:
    // poDisablePaper is 4 and picks PSD_DISABLEPAPER.
    for (unsigned o = poDefaultMinMargins; o <= poShowHelp; ++o)
        if (FOptions.Contains(static_cast<TZELPageSetupOption>(o))) rec.Flags |= kOptionFlags[o];
    rec.Flags |= FMeasurements == pmMillimeters ? win::PSD_INHUNDREDTHSOFMILLIMETERS : win::PSD_INTHOUSANDTHSOFINCHES;
    if (FOnInitPaintPage && FOnPaintPage) {
        rec.Flags |= win::PSD_ENABLEPAGEPAINTHOOK;
        rec.lpfnPagePaintHook = PageSetupHook;
    }
    rec.hwndOwner = vcl::Application->Handle();
    win::HGLOBAL devMode = nullptr;
    ReadPrinterSetup(devMode, rec.hDevNames);
    // The dialog works on a copy; the printer object's block stays its own.
    rec.hDevMode = CopyGlobalBlock(devMode);
    rec.lCustData = FCustomData;
    rec.ptPaperSize = win::POINT{FPaperDimensions.X, FPaperDimensions.Y};
    rec.rtMinMargin = win::RECT{FMinMargins.Left, FMinMargins.Top, FMinMargins.Right, FMinMargins.Bottom};
    rec.rtMargin = win::RECT{FMargins.Left, FMargins.Top, FMargins.Right, FMargins.Bottom};

    bool result = false;
    {
        // Puts back the previous component, not null, so an outer dialog's hook works again after
        // a nested one closes, also when the call throws.
        struct Restore {
            TZELPageSetupDialog* saved;
            ~Restore() { CurrentPageSetupDialog = saved; }
        } restore{CurrentPageSetupDialog};
        CurrentPageSetupDialog = this;
        try {
            result = TaskModalDialog(DialogFunc, rec) != 0;
        } catch (...) {
            win::GlobalFree(rec.hDevMode);
            win::GlobalFree(rec.hDevNames);
            throw;
        }
    }
    if (result) {
        FPaperDimensions = vcl::Point(rec.ptPaperSize.x, rec.ptPaperSize.y);
        FMinMargins = vcl::Rect(rec.rtMinMargin.left, rec.rtMinMargin.top, rec.rtMinMargin.right, rec.rtMinMargin.bottom);
        FMargins = vcl::Rect(rec.rtMargin.left, rec.rtMargin.top, rec.rtMargin.right, rec.rtMargin.bottom);
        // Both blocks change hands here and must not be freed afterwards. The handles are read
        // from rec, as the dialog may have filled in or replaced them.
        WritePrinterSetup(rec.hDevMode, rec.hDevNames);
    } else {
        if (rec.hDevMode) win::GlobalFree(rec.hDevMode);
        if (rec.hDevNames) win::GlobalFree(rec.hDevNames);
    }
    return result;
}
