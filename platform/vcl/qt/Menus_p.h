#pragma once
// Qt access to menus for the platform's own .cpp files and tests. Not installed.
//
// Menu items' actions belong to the items, not to a window: they are not
// QObject children of the window that shows them, so window->findChild
// does not see them. These helpers look through a window's menu bar.
#include <QAction>
#include <QString>
#include <QWidget>

#include "vcl/Menus.h"

namespace vcl::qt {

// The action of that object name in the window's menu bar or its submenus
// (merged items included), or nullptr.
QAction* FindMenuAction(const QWidget* window, const QString& name);

// The top-level actions the window's menu bar shows, in order.
QList<QAction*> MenuBarActions(const QWidget* window);

}  // namespace vcl::qt
