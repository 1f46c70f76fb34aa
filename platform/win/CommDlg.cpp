// The common dialog calls: the checks the system makes of a page setup
// record before it opens its window, and the extended error.
#include "win/CommDlg.h"

#include "vcl/Forms.h"
#include "win/qt/PageSetupWindow_p.h"

namespace win {

namespace {
DWORD& LastError() {
    static thread_local DWORD error = 0;
    return error;
}
}  // namespace

DWORD CommDlgExtendedError() { return LastError(); }

BOOL PageSetupDlgA(LPPAGESETUPDLGA lppsd) {
    DWORD& error = LastError();
    error = 0;
    if (!lppsd || lppsd->lStructSize != sizeof(PAGESETUPDLGA)) {
        error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    PAGESETUPDLGA& psd = *lppsd;
    if (((psd.Flags & PSD_ENABLEPAGESETUPHOOK) && !psd.lpfnPageSetupHook) ||
        ((psd.Flags & PSD_ENABLEPAGEPAINTHOOK) && !psd.lpfnPagePaintHook)) {
        error = CDERR_NOHOOK;
        return FALSE;
    }
    // Windows here are built in code: there are no dialog templates to load.
    if (psd.Flags & (PSD_ENABLEPAGESETUPTEMPLATE | PSD_ENABLEPAGESETUPTEMPLATEHANDLE)) {
        bool named = (psd.Flags & PSD_ENABLEPAGESETUPTEMPLATEHANDLE) ? psd.hPageSetupTemplate != nullptr
                                                                      : psd.lpPageSetupTemplateName != nullptr;
        error = named ? CDERR_FINDRESFAILURE : CDERR_NOTEMPLATE;
        return FALSE;
    }
    if ((psd.Flags & PSD_INTHOUSANDTHSOFINCHES) && (psd.Flags & PSD_INHUNDREDTHSOFMILLIMETERS)) {
        error = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (psd.Flags & PSD_RETURNDEFAULT) return qt::ReturnDefaultPageSetup(psd, error);
    BOOL result = FALSE;
    try {
        result = qt::RunPageSetupWindow(psd, error);
    } catch (const vcl::Exception& e) {
        // The window reports its own failures; anything else ends the call
        // as a failure of the dialog, after telling the application.
        vcl::Application->HandleException(nullptr, e);
        error = CDERR_DIALOGFAILURE;
        result = FALSE;
    }
    return result;
}

}  // namespace win
