#pragma once
// The package's main header: every unit of the package, and the routine
// that makes its component classes known to form files.
#include "ZELDialogs.h"
#include "ZELTDBImageView.h"
#include "ZELTDBMemoView.h"
#include "ZELTDBPasswordDlg.h"
#include "ZELDlgReg.h"
#include "ZELTFolderBrowser.h"
#include "ZELTPSDialog.h"
#include "ZELTPasswordDlg.h"
#include "ZELTQueryAccess.h"
#include "ZELTShellAbout.h"
#include "ZELTTextFileView.h"
#include "ZELTTipTrickDlg.h"

// Registers the package's embedded window descriptions and images; idempotent.
void ZELRegisterResources();
// Registers every component class of the package (and the class library's
// own) by name, so that form files can create them; idempotent.
void ZELRegisterClasses();
