#pragma once
// The shell: opening a document or an address with the desktop's own
// handler, and the system's about box.
#include <functional>

#include "win/WinBase.h"
#include "win/WinDef.h"

namespace win {

using INT = int;

// Show commands. The desktop's handler decides how its window appears, so
// they are accepted and passed on to no one.
constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_NORMAL = 1;
constexpr INT SW_SHOWMINIMIZED = 2;
constexpr INT SW_SHOWMAXIMIZED = 3;
constexpr INT SW_MAXIMIZE = 3;
constexpr INT SW_SHOWNOACTIVATE = 4;
constexpr INT SW_SHOW = 5;
constexpr INT SW_MINIMIZE = 6;
constexpr INT SW_SHOWMINNOACTIVE = 7;
constexpr INT SW_SHOWNA = 8;
constexpr INT SW_RESTORE = 9;
constexpr INT SW_SHOWDEFAULT = 10;

// Results of ShellExecuteA at or below 32 are errors.
constexpr INT SE_ERR_OUT_OF_MEMORY = 0;
constexpr INT SE_ERR_FNF = 2;   // file not found
constexpr INT SE_ERR_PNF = 3;   // path (working directory) not found
constexpr INT SE_ERR_ACCESSDENIED = 5;
constexpr INT SE_ERR_OOM = 8;
constexpr INT SE_ERR_SHARE = 26;
constexpr INT SE_ERR_ASSOCINCOMPLETE = 27;
constexpr INT SE_ERR_DDETIMEOUT = 28;
constexpr INT SE_ERR_DDEFAIL = 29;
constexpr INT SE_ERR_DDEBUSY = 30;
constexpr INT SE_ERR_NOASSOC = 31;  // no handler for the operation or the file
constexpr INT SE_ERR_DLLNOTFOUND = 32;
// ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND come from WinBase.h.
constexpr INT ERROR_BAD_FORMAT = 11;

// The numeric value of a ShellExecuteA result (> 32 on success).
inline INT ShellExecuteResult(HINSTANCE h) { return static_cast<INT>(reinterpret_cast<std::intptr_t>(h)); }

// Opens lpFile (a path, or an address such as https://...) with the
// desktop's handler: "open" or a null operation starts `xdg-open FILE` as a
// detached process with an argument vector (no shell), so nothing in the
// name is interpreted and the caller never waits for the handler. A relative
// path is taken relative to lpDirectory when one is given. lpParameters are
// not passed on: xdg-open takes exactly one argument. Other operations give
// SE_ERR_NOASSOC; a missing local file ERROR_FILE_NOT_FOUND, a missing
// working directory ERROR_PATH_NOT_FOUND, no xdg-open on PATH SE_ERR_NOASSOC.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd);

// The about box: our own modal window over hWnd (or standing alone), titled
// "About" and the text of szApp before its first "#"; what follows that "#"
// (further "#" included) is the box's first line. An szApp without "#" is
// both. Below the first line the system's own lines (the operating system's
// name and version from os-release, the kernel from uname), then
// szOtherStuff, then OK. hIcon is a vcl::TIcon passed as
// reinterpret_cast<HICON>(icon); nullptr shows the system's default icon.
// Texts are shown as plain text. Returns TRUE once the box is closed.
INT ShellAboutA(HWND hWnd, LPCSTR szApp, LPCSTR szOtherStuff, HICON hIcon);

// The seam for tests: a replacement receives every call instead of the real
// one (the strings are valid only during the call); nullptr restores it.
using ShellExecuteHook = std::function<HINSTANCE(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT)>;
void SetShellExecuteHook(ShellExecuteHook hook);

}  // namespace win
