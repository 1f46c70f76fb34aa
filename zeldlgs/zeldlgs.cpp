/*
 * Makes the class library's classes, the package's embedded resources and its own forms and
 * components known by name, in one guarded pass; a new component class needs a line here before
 * form files can create it.
 */
#include "zeldlgs.h"
#include "ZELTShellAbout.h"
#include "ZELTTipTrickDlg.h"
#include "ZELTTextFileView.h"

void ZELRegisterClasses() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a nested call returns at once instead of registering
    // everything again.
    done = true;
    vcl::RegisterVclClasses();
    ZELRegisterResources();
    vcl::RegisterClass(TPasswordForm::ClassInfo());
    vcl::RegisterClass(TZELPasswordDlg::ClassInfo());
    vcl::RegisterClass(TZELQueryAccess::ClassInfo());
    vcl::RegisterClass(TZELFolderBrowser::ClassInfo());
    vcl::RegisterClass(TZELPageSetupDialog::ClassInfo());
    vcl::RegisterClass(TZELShellAbout::ClassInfo());
    vcl::RegisterClass(TZELTipTricks::ClassInfo());
    vcl::RegisterClass(TZELTextFileView::ClassInfo());
    // The class library's database classes have their own call, separate from the general one
    // above.
    vcl::RegisterDBClasses();
    vcl::RegisterClass(TZELDBPasswordDlg::ClassInfo());
    vcl::RegisterClass(TZELImageViewForm::ClassInfo());
    vcl::RegisterClass(TZELDBImageView::ClassInfo());
    vcl::RegisterClass(TZELMemoViewForm::ClassInfo());
    vcl::RegisterClass(TZELDBMemoView::ClassInfo());
}
