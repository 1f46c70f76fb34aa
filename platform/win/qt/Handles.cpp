/*
 * Ties widgets to HWND values in one shared table and carries out Win32 window calls on the
 * widgets behind them. HandleOf registers a widget, and find leads from a handle back to its entry
 * while the widget lives; the calls that take a handle answer 0 or FALSE when it fails.
 * SendMessageA hands a message to the handler set by SetWindowProc, or to DefWindowProcA when
 * there is none. The window text calls travel the same way, so a handler sees them too. The table
 * has no lock and belongs to the GUI thread, like the widgets.
 */
#include "win/qt/Handles_p.h"

#include "vcl/qt/Forms_p.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace win::qt {
namespace {

struct Entry {
    QPointer<QWidget> widget;
    WNDPROC proc;
    LONG_PTR userData = 0;
};

struct Table {
    std::unordered_map<std::uintptr_t, Entry> byHandle;
    // The way back from widget to handle, which keeps a widget to one handle. The pointer serves
    // as a key and is not followed.
    std::unordered_map<const QWidget*, std::uintptr_t> byWidget;
    std::uintptr_t next = 0x10010;
};

Table& table() {
    static Table t;
    return t;
}

// The entry stays in place while others are added, but it is erased with its widget, so the
// pointer must not be kept across code that may destroy the widget.
Entry* find(HWND h) {
    auto& t = table();
    auto it = t.byHandle.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == t.byHandle.end() || !it->second.widget) return nullptr;
    return &it->second;
}

}  // namespace

std::size_t HandleCount() { return table().byHandle.size(); }

HWND HandleOf(QWidget* w) {
    if (!w) return nullptr;
    if (HWND h = FindHandle(w)) return h;
    auto& t = table();
    std::uintptr_t id = t.next;
    t.next += 4;
    t.byHandle[id] = Entry{QPointer<QWidget>(w), {}, 0};
    t.byWidget[w] = id;
    // By the time of this signal the widget part of w is gone, so w is used only as a key. Both
    // maps are cleared; otherwise a new widget at the same address would inherit the old handle.
    QObject::connect(w, &QObject::destroyed, [id, w] {
        auto& tt = table();
        tt.byHandle.erase(id);
        tt.byWidget.erase(w);
    });
    return reinterpret_cast<HWND>(id);
}

HWND FindHandle(const QWidget* w) {
    auto& t = table();
    auto it = t.byWidget.find(w);
    return it == t.byWidget.end() ? nullptr : reinterpret_cast<HWND>(it->second);
}

QWidget* WidgetOf(HWND h) {
    Entry* e = find(h);
    return e ? e->widget.data() : nullptr;
}

// An empty proc brings back the default handling, and a stale handle is ignored.
void SetWindowProc(HWND h, WNDPROC proc) {
    if (Entry* e = find(h)) e->proc = std::move(proc);
}

}  // namespace win::qt

namespace win {

using qt::WidgetOf;

BOOL IsWindow(HWND hWnd) { return WidgetOf(hWnd) ? TRUE : FALSE; }

// RECT ends one past the last pixel while QRect::right() is the last pixel, so the far edges are
// left plus width and top plus height: x 10 and width 100 give 110, not 109.
BOOL GetWindowRect(HWND hWnd, RECT* r) {
    QWidget* w = WidgetOf(hWnd);
    if (!w || !r) return FALSE;
    // A window's outer frame, also while the window manager has yet to frame it.
    QRect g = w->isWindow() ? w->geometry().marginsAdded(vcl::qt::FrameMarginsOf(w))
                            : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *r = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* r) {
    QWidget* w = WidgetOf(hWnd);
    if (!w || !r) return FALSE;
    *r = RECT{0, 0, w->width(), w->height()};
    return TRUE;
}

// The window to insert after is not used: without SWP_NOZORDER the widget is simply raised.
BOOL SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
    QWidget* w = WidgetOf(hWnd);
    if (!w) return FALSE;
    if (!(uFlags & SWP_NOSIZE)) {
        // cx and cy are the outer size: take the frame off for the inside.
        QMargins m = w->isWindow() ? vcl::qt::FrameMarginsOf(w) : QMargins();
        // With 4 pixels of frame on either side, cx 300 makes the inside 292 wide; a size smaller
        // than the frame stops at 0.
        w->resize(std::max(0, cx - m.left() - m.right()), std::max(0, cy - m.top() - m.bottom()));
    }
    if (!(uFlags & SWP_NOMOVE)) {
        // X and Y place the outer frame. When the window manager framed the
        // window since its last move, the widget does not know that frame
        // yet: the window is moved by its inside, with the frame the window
        // system reports.
        QRect outer = w->frameGeometry(), inner = w->geometry();
        QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
        // A child widget has no frame of its own to ask for, so it takes the known margins and
        // always ends in the plain move below.
        QMargins m = w->isWindow() ? vcl::qt::FrameMarginsOf(w) : known;
        if (w->isWindow() && w->windowHandle() && w->isVisible() && m != known) {
            w->windowHandle()->setPosition(X + m.left(), Y + m.top());
            w->setAttribute(Qt::WA_Moved);  // placed: Qt's own placement leaves it
        } else {
            w->move(X, Y);
        }
    }
    // Showing and hiding come before the activation test, so that test sees the final state and a
    // window just hidden is not activated.
    if (!(uFlags & SWP_NOZORDER)) w->raise();
    if (uFlags & SWP_SHOWWINDOW) w->show();
    if (uFlags & SWP_HIDEWINDOW) w->hide();
    if (!(uFlags & SWP_NOACTIVATE) && w->isWindow() && w->isVisible()) w->activateWindow();
    return TRUE;
}

int GetSystemMetrics(int nIndex) {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return 0;
    switch (nIndex) {
    case SM_CXSCREEN: return s->geometry().width();
    case SM_CYSCREEN: return s->geometry().height();
    default: return 0;
    }
}

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    QWidget* w = WidgetOf(hWnd);
    if (!w) return 0;
    switch (Msg) {
    case WM_CLOSE:
        w->close();
        return 0;
    case WM_SETTEXT:
        vcl::qt::SetWindowCaption(w, lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXTLENGTH:
        // The length is in bytes, without the terminator.
        return static_cast<LRESULT>(vcl::qt::WindowCaption(w).size());
    case WM_GETTEXT: {
        std::string b = vcl::qt::WindowCaption(w);
        auto* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0) return 0;
        // wParam counts the terminator: a buffer of 5 gets "Wind" of "Window" and the answer 4.
        // The test for 0 above keeps wParam - 1 from wrapping round to a huge size.
        std::size_t n = std::min<std::size_t>(b.size(), wParam - 1);
        std::memcpy(buf, b.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    default:
        return 0;
    }
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    qt::Entry* e = qt::find(hWnd);
    if (!e) return 0;
    if (e->proc) {
        WNDPROC proc = e->proc;  // the handler may replace itself
        return proc(hWnd, Msg, wParam, lParam);
    }
    return DefWindowProcA(hWnd, Msg, wParam, lParam);
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR v) {
    qt::Entry* e = qt::find(hWnd);
    // User data is the only slot kept; another index answers 0, which may equally be a stored
    // value.
    if (!e || nIndex != GWL_USERDATA) return 0;
    LONG_PTR old = e->userData;
    e->userData = v;
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
    qt::Entry* e = qt::find(hWnd);
    return (!e || nIndex != GWL_USERDATA) ? 0 : e->userData;
}

LONG_PTR SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR v) { return SetWindowLongPtrA(hWnd, nIndex, v); }
LONG_PTR GetWindowLongA(HWND hWnd, int nIndex) { return GetWindowLongPtrA(hWnd, nIndex); }

BOOL SetWindowTextA(HWND hWnd, LPCSTR s) {
    // A null text is sent as an empty one, so a handler gets a readable pointer.
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hWnd, LPSTR s, int n) {
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(s)));
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    QWidget* w = WidgetOf(hWnd);
    if (!w) return FALSE;
    // The answer is the state before the call, TRUE when the window was disabled, so a caller can
    // restore it.
    BOOL wasDisabled = !w->isEnabled();
    w->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
    QWidget* w = WidgetOf(hWnd);
    return w && w->isEnabled() ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
    QWidget* w = WidgetOf(hWnd);
    return w && w->isVisible() ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    // The desktop is the screen: one hidden widget that stands for it.
    static QPointer<QWidget> desktop;
    // The widget is made on first use, and again should the old one have been destroyed.
    if (!desktop) {
        desktop = new QWidget(nullptr, Qt::Desktop);
        desktop->setObjectName("Desktop");
    }
    return qt::HandleOf(desktop);
}

}  // namespace win
