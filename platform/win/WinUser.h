#pragma once
// Window handles and messages: every window of ours has an HWND from the
// platform's handle table, and the calls below work on those windows and
// on the screen.
#include <functional>

#include "win/WinDef.h"

namespace win {

BOOL IsWindow(HWND hWnd);
BOOL GetWindowRect(HWND hWnd, RECT* lpRect);  // the outer frame, in screen pixels
BOOL GetClientRect(HWND hWnd, RECT* lpRect);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int nIndex);

// Messages: a window's message handler answers SendMessageA synchronously.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_USER = 0x0400;
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Window user data: pointer-sized on this 64-bit system.
constexpr int GWL_USERDATA = -21;
constexpr int GWLP_USERDATA = -21;
LONG_PTR SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG_PTR GetWindowLongA(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex);

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
HWND GetDesktopWindow();

// A window's message handler. Windows of ours register one with the
// handle table (see win/qt/Handles_p.h); messages it does not answer go to
// the default handler (WM_CLOSE closes, WM_SETTEXT/WM_GETTEXT the title).
using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// ---- sounds ----

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_SIMPLEBEEP = 0xFFFFFFFF;

// Queues the desktop's event sound for the type and returns at once;
// failure to play is ignored.
BOOL MessageBeep(UINT uType);

// The seam for tests: a replacement receives every call instead of the
// real sound; nullptr restores the real one.
using MessageBeepHook = std::function<BOOL(UINT uType)>;
void SetMessageBeepHook(MessageBeepHook hook);

}  // namespace win
