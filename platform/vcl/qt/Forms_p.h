#pragma once
// Qt access to forms for the platform's own .cpp files. Not installed.
#include <QMargins>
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
    // The frame the form last sized itself for.
    QMargins knownFrame;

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

// A window's title is exactly its caption, "[*]" included (Qt would read
// that as the place of its modified mark).
void SetWindowCaption(QWidget* w, const String& caption);
String WindowCaption(const QWidget* w);
// An empty title stays empty on X11, where Qt's platform would put the
// program's name in; called whenever a window shows or its title changes.
void KeepEmptyTitle(QWidget* w);

// The frame the window manager puts around a top-level window: its own
// once it is framed; before that (the window manager frames a window only
// after it is mapped) the frame of a framed window of ours of the same
// kind, as the best guess; none without a window manager.
QMargins FrameMarginsOf(const QWidget* w);

// The window of ours that a window about to open belongs to: the active
// window of ours, else the innermost modal one; nullptr when none is open.
// Every top-level window we show (forms, message boxes, the common dialogs,
// the system dialogs) is made transient for it, stays on top with it and
// takes the focus from it; the application installs that rule for all of
// them when it starts.
QWidget* OwnerWindow(const QWidget* opening);

}  // namespace vcl::qt
