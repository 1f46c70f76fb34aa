// The X keyboard state, in a file of its own: the X headers define names
// (KeyPress, None, Bool) that Qt code elsewhere uses.
#include "vcl/qt/KeyboardState_p.h"

#include <QGuiApplication>

#ifdef ZEL_HAVE_X11
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace vcl::qt {

std::optional<bool> CapsLockState() {
#ifdef ZEL_HAVE_X11
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    return (state.locked_mods & LockMask) != 0;
#else
    return std::nullopt;
#endif
}

}  // namespace vcl::qt
