#pragma once
// What the window manager sees of our windows, read back from the X server
// with xprop and xwininfo: transient parents, the stacking order, the
// active window, window states and frame extents. These tests run under
// with-wm.sh, which starts a private X server and openbox.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

#include "WindowTest.h"
#include "testing/ScriptedUser.h"

namespace zeltest::wm {

using XId = unsigned long;

// The native window of the widget's window handle (a widget's own cached id
// can be stale once the platform made a new native window for new flags).
inline XId IdOf(QWidget* w) { return w && w->windowHandle() ? static_cast<XId>(w->windowHandle()->winId()) : 0; }

// The output of a tool, or empty when it failed.
inline QString Run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// One property of a window (0: the root window), as xprop prints it.
inline QString Property(XId id, const char* atom) {
    QStringList args;
    if (id) args << "-id" << QString::number(id);
    else args << "-root";
    args << "-notype" << atom;
    return Run("xprop", args);
}

// Every window id or number a property holds, in order.
inline std::vector<XId> Numbers(const QString& text) {
    std::vector<XId> out;
    int eq = static_cast<int>(text.indexOf(QRegularExpression("[=#]")));
    if (eq < 0) return out;
    QRegularExpression re("(0x[0-9a-fA-F]+|\\b[0-9]+\\b)");
    for (auto it = re.globalMatch(text.mid(eq)); it.hasNext();) out.push_back(it.next().captured(1).toULong(nullptr, 0));
    return out;
}

inline XId TransientFor(QWidget* w) {
    auto v = Numbers(Property(IdOf(w), "WM_TRANSIENT_FOR"));
    return v.empty() ? 0 : v[0];
}
// Client windows bottom to top.
inline std::vector<XId> Stacking() { return Numbers(Property(0, "_NET_CLIENT_LIST_STACKING")); }
inline XId ActiveWindow() {
    auto v = Numbers(Property(0, "_NET_ACTIVE_WINDOW"));
    return v.empty() ? 0 : v[0];
}
inline bool HasState(QWidget* w, const char* state) { return Property(IdOf(w), "_NET_WM_STATE").contains(state); }
// Position in the stacking order, -1 when the window manager does not list it.
inline int StackIndex(QWidget* w) {
    auto s = Stacking();
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == IdOf(w)) return static_cast<int>(i);
    return -1;
}

// The outer frame of a window on the screen: the client window's place and
// size widened by the frame extents the window manager put around it.
inline QRect OuterFrame(QWidget* w) {
    QString info = Run("xwininfo", {"-id", QString::number(IdOf(w))});
    auto num = [&](const char* key) {
        auto m = QRegularExpression(QString(key) + ":\\s*(-?\\d+)").match(info);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    QRect client(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
    auto e = Numbers(Property(IdOf(w), "_NET_FRAME_EXTENTS"));  // left, right, top, bottom
    if (e.size() != 4) return client;
    return client.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
}

using vcl::testing::WaitUntil;

// The window has been mapped and framed by the window manager.
inline bool Managed(QWidget* w) { return Numbers(Property(IdOf(w), "_NET_FRAME_EXTENTS")).size() == 4; }

}  // namespace zeltest::wm
