#pragma once
// Qt access to controls for the platform's own .cpp files. Not installed.
#include <QString>
#include <QWidget>
#include <type_traits>

#include "vcl/Controls.h"

namespace vcl::qt {

// UTF-8 at the widget boundary.
inline QString ToQ(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline String FromQ(const QString& s) {
    QByteArray b = s.toUtf8();
    return String(b.constData(), static_cast<std::size_t>(b.size()));
}

// A hint as a tool tip: Qt would render a text that looks like markup as
// rich text, so such a hint is escaped and shown as it is written.
QString PlainToolTip(const String& s);

// Window positions and sizes as far as Qt takes them (QWIDGETSIZE_MAX
// either way). Bounds are clamped to this before they reach a widget or a
// sum of bounds, so a designed value no window can have never overflows.
constexpr int kMaxCoord = 16777215;
constexpr int ClampCoord(long long v) { return v < -kMaxCoord ? -kMaxCoord : v > kMaxCoord ? kMaxCoord : static_cast<int>(v); }
constexpr int ClampExtent(long long v) { return v < 0 ? 0 : v > kMaxCoord ? kMaxCoord : static_cast<int>(v); }

// Starts the application object with defaults if nobody did, so widgets can exist.
void EnsureApplication();

// Where a new control's widget starts: the client area of the parent it is
// being read into, else a hidden widget that holds controls' widgets while
// they have no parent control (a widget made without a parent is a window,
// which costs more to set up and is never what a control wants).
QWidget* Nursery();

// Creates a control's widget once the windowing system runs:
//   TEdit::TEdit(TComponent* o) : TWinControl(o, vcl::qt::NewWidget<QLineEdit>()) {}
// Without arguments the widget starts in the nursery.
template <class W, class... A>
W* NewWidget(A&&... args) {
    EnsureApplication();
    if constexpr (sizeof...(A) == 0 && std::is_constructible_v<W, QWidget*>) return new W(Nursery());
    else return new W(std::forward<A>(args)...);
}

// The control a widget belongs to (the widget itself or its nearest
// ancestor that is a control's widget), or nullptr.
TControl* ControlOf(const QObject* o);

// Maps a Qt key to the system's virtual key code (0 when there is none).
unsigned short VirtualKey(int qtKey);

}  // namespace vcl::qt
