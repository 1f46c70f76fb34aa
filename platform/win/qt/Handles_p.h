#pragma once
// The handle table: every window of ours gets an HWND here, with its message
// handler and user data. Not installed.
#include <QWidget>

#include "win/WinUser.h"

namespace win::qt {

// The handle of a widget, registered on first use; it goes when the widget goes.
HWND HandleOf(QWidget* w);
// The handle if the widget has one, else nullptr.
HWND FindHandle(const QWidget* w);
// The widget behind a handle, or nullptr for a stale or unknown handle.
QWidget* WidgetOf(HWND h);
// The message handler SendMessageA calls for this window.
void SetWindowProc(HWND h, WNDPROC proc);
// How many handles are registered (a soak test checks none is left behind).
std::size_t HandleCount();

}  // namespace win::qt
