#pragma once
// Qt access to forms for the platform's own .cpp files. Not installed.
#include <QPointer>
#include <QWidget>

#include "vcl/Forms.h"

namespace vcl {
class TMainMenu;
}

namespace vcl::qt {

// The top-level window of a form: its close box asks the form, and moves
// and resizes are reported back to it.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TCustomForm* form);
    QWidget* client() const { return FClient; }
    // The widget shown above the client area (a menu bar), or nullptr.
    void setMenuBar(QWidget* bar);
    QWidget* menuBar() const { return FMenuBar; }
    int menuHeight() const;
    TCustomForm* form() const { return FForm; }
    void layoutChildren();
    bool closingFromForm = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    TCustomForm* FForm;
    QWidget* FClient;
    QPointer<QWidget> FMenuBar;
};

// Set by the menus unit: the menu bar widget of a main menu, made on first use.
extern QWidget* (*MenuBarOf)(TMainMenu* menu);

// The window of ours that a window about to open belongs to: the active
// window of ours, else the innermost modal one; nullptr when none is open.
// Every top-level window we show (forms, message boxes, the common dialogs,
// the system dialogs) is made transient for it, stays on top with it and
// takes the focus from it; the application installs that rule for all of
// them when it starts.
QWidget* OwnerWindow(const QWidget* opening);

}  // namespace vcl::qt
