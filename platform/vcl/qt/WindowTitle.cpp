// A window's title is exactly its caption: Qt reads "[*]" in a title as
// the place of the modified mark, and its X11 platform shows the program's
// name for an empty title.
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Forms_p.h"

#ifdef ZEL_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace vcl::qt {

namespace {
constexpr const char* kCaption = "zelCaption";
}

void SetWindowCaption(QWidget* w, const String& caption) {
    QString exact = ToQ(caption);
    w->setProperty(kCaption, exact);
    // "[*][*]" is Qt's spelling of a literal "[*]".
    w->setWindowTitle(QString(exact).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

String WindowCaption(const QWidget* w) {
    QVariant v = w->property(kCaption);
    return v.isValid() ? FromQ(v.toString()) : FromQ(w->windowTitle());
}

void KeepEmptyTitle(QWidget* w) {
#ifdef ZEL_HAVE_X11
    if (!w->isWindow() || !w->windowTitle().isEmpty() || !w->windowHandle() || !w->isVisible()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return;
    Display* d = x11->display();
    const auto id = static_cast<Window>(w->windowHandle()->winId());
    static unsigned char empty[] = "";
    XChangeProperty(d, id, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, empty, 0);
    XChangeProperty(d, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace, empty, 0);
    XFlush(d);
#else
    (void)w;
#endif
}

}  // namespace vcl::qt
