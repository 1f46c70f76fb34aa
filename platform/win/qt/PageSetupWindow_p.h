#pragma once
// The page setup window behind PageSetupDlgA, and the DEVNAMES blocks it
// reads and writes. Not installed.
#include "vcl/SysUtils.h"
#include "win/CommDlg.h"

namespace win::qt {

// Runs the modal window for a record whose size, hooks and templates have
// been checked. TRUE after OK with the record updated; FALSE after Cancel
// (error 0) or on failure (error set, record as it was).
BOOL RunPageSetupWindow(PAGESETUPDLGA& psd, DWORD& error);
// PSD_RETURNDEFAULT: the default printer's blocks into the record without a
// window (both handles must be 0 on entry).
BOOL ReturnDefaultPageSetup(PAGESETUPDLGA& psd, DWORD& error);

// A new DEVNAMES block (GHND) with the three names; nullptr when memory is short.
HGLOBAL NewDevNames(const vcl::String& driver, const vcl::String& device, const vcl::String& port, bool isDefault);
// The names of a DEVNAMES block; false when it cannot be locked or its
// offsets or texts do not lie inside the block.
bool ReadDevNames(HGLOBAL block, vcl::String& driver, vcl::String& device, vcl::String& port);

}  // namespace win::qt
