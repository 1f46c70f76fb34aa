/*
 * Puts forms, data modules, the application object and the screen object on top of Qt widgets. A
 * form holds its outer bounds, border, position and state and pushes them to its FormWindow; move,
 * resize and state events come back through FormAccess, which updates the form. The real frame is
 * known only after the window is mapped, so sizes are worked out from an estimate first and
 * corrected by Show and checkFrame, with FSettingClient marking those corrections. Two static
 * lists, the live forms and the running modal loops, tie together the form's destructor,
 * SetModalResult, ShowModal and TScreen. Initialize creates the QApplication and installs the
 * event filter that gives top-level windows their owner as they are shown.
 */
#include "vcl/Forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include "vcl/Menus.h"
#include "vcl/qt/ApplicationIcon_p.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Forms_p.h"
#include "vcl/qt/Graphics_p.h"
#include "win/qt/Handles_p.h"
#if __has_include("win/ShellAPI.h")
#include "win/ShellAPI.h"
#define ZEL_HAVE_SHELLAPI 1
#endif

namespace vcl {

// Created during static initialisation, before there is a QApplication, so the constructor just
// allocates its Impl and an icon. Work that needs Qt waits for Initialize or for methods that call
// EnsureApplication first.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

// Runs an event handler so that no exception gets past this point: Qt does not support exceptions
// crossing its event delivery, and one leaving a destructor would end the program. HandleException
// has to be called inside the catch block, because it finds the type of the exception by throwing
// it again.
void CallGuarded(TObject* Sender, const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        Application->HandleException(Sender);
    }
}

// ---- type information ----

const TTypeInfo& TypeInfoOf(TPosition*) {
    // The pointer parameter only selects the overload and is never read, so callers may pass a
    // null pointer of the right type. The static local builds the description once, on the first
    // call.
    static const auto t = EnumTypeInfo("TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                                     "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                                                     "poOwnerFormCenter"});
    return t;
}
const TTypeInfo& TypeInfoOf(TFormBorderStyle*) {
    static const auto t =
        EnumTypeInfo("TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
    return t;
}
const TTypeInfo& TypeInfoOf(TBorderIcon*) {
    static const auto t = EnumTypeInfo("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
    return t;
}
const TTypeInfo& TypeInfoOf(TBorderIcons*) {
    // The set is described through its element type, picked by a typed null pointer.
    static const auto t = SetTypeInfo("TBorderIcons", TypeInfoOf(static_cast<TBorderIcon*>(nullptr)));
    return t;
}
const TTypeInfo& TypeInfoOf(TFormStyle*) {
    static const auto t = EnumTypeInfo("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
    return t;
}
const TTypeInfo& TypeInfoOf(TWindowState*) {
    static const auto t = EnumTypeInfo("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
    return t;
}
const TTypeInfo& TypeInfoOf(TCloseEvent*) {
    static const auto t = MethodTypeInfo("TCloseEvent");
    return t;
}
const TTypeInfo& TypeInfoOf(TCloseQueryEvent*) {
    static const auto t = MethodTypeInfo("TCloseQueryEvent");
    return t;
}

// ---- the form's window ----

namespace qt {

// Hook that turns a menu into its bar widget. It starts out null, and MenuChanged tests it, so a
// form simply has no bar until the hook is set.
QWidget* (*MenuBarOf)(TMainMenu* menu) = nullptr;

namespace {

// A window that can own others: one of ours on the screen, not a popup.
bool CanOwn(const QWidget* w, const QWidget* opening) {
    // A native window handle is required because ownership is recorded between QWindows, not
    // between widgets.
    if (!w || w == opening || !w->isWindow() || !w->isVisible() || !w->windowHandle()) return false;
    if (w->testAttribute(Qt::WA_DontShowOnScreen)) return false;
    Qt::WindowType t = w->windowType();
    return t != Qt::Popup && t != Qt::ToolTip && t != Qt::Desktop && t != Qt::SplashScreen;
}

// w belongs to owner, directly or through other windows.
bool OwnedBy(const QWidget* w, const QWidget* owner) {
    // Walks up the chain of transient parents, starting above w, so a window does not count as
    // belonging to itself. With C owned by B and B owned by A, OwnedBy(C, A) is true after two
    // steps. Both arguments must be non-null; the callers make sure of that with CanOwn.
    QWindow* o = owner->windowHandle();
    for (QWindow* t = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr; t; t = t->transientParent())
        if (t == o) return true;
    return false;
}

// Marks a window whose stay-on-top flag was taken from its owner. Without the mark the flag could
// not be removed later without also taking it from windows that asked for it themselves.
constexpr const char* kOnTopFromOwner = "zelOnTopFromOwner";

// Makes a window that is about to be mapped belong to its owner: its
// parent's window when it has one of ours, else OwnerWindow. The window
// manager then keeps it above the owner and gives it the focus; a
// stay-on-top owner makes it stay on top too (or it would open below).
void AttachToOwner(QWidget* w) {
    Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet) return;
    QWindow* handle = w->windowHandle();
    if (!handle || w->testAttribute(Qt::WA_DontShowOnScreen)) return;
    if (Application->MainForm() && Application->MainForm()->Widget() == w) return;  // the main window has no owner
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    // A parent window that is hidden or has no handle yet cannot own anything, so the active or
    // modal window is used instead.
    if (!CanOwn(owner, w)) owner = OwnerWindow(w);
    // Passing null matters as well: it clears the owner left from an earlier showing.
    handle->setTransientParent(owner ? owner->windowHandle() : nullptr);

    const Qt::WindowFlags flags = w->windowFlags();
    Qt::WindowFlags f = flags;
    bool ownerOnTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    bool inherited = w->property(kOnTopFromOwner).toBool();
    // A window that already has the flag is not marked. So a window first shown from a stay-on-top
    // owner gets flag and mark, and loses both when it is next shown from an ordinary one, while a
    // window with a flag of its own keeps it.
    if (ownerOnTop && !f.testFlag(Qt::WindowStaysOnTopHint)) {
        f |= Qt::WindowStaysOnTopHint;
        w->setProperty(kOnTopFromOwner, true);
    } else if (!ownerOnTop && inherited) {
        f &= ~Qt::WindowStaysOnTopHint;
        w->setProperty(kOnTopFromOwner, false);
    }
    if (f != flags) {
        // Before the window is mapped, so the window system takes the state
        // with it (the X11 platform makes a new native window for that).
        w->overrideWindowFlags(f);
        // overrideWindowFlags changes just the widget's record and does not hide the window as
        // setWindowFlags would, so the QWindow has to be told separately.
        handle->setFlags(f);
    }
}

// Applies AttachToOwner to every top-level window as it is shown (the show
// event comes before the window is mapped).
class WindowOwnership : public QObject {
protected:
    // Returns false on each path, so the event still reaches the window it was meant for.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType() || !static_cast<QWidget*>(o)->isWindow()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Show) {
            // Done directly, since the owner must be set before mapping. The title step below can
            // wait for the event loop; w is the timer's context object, so the call is dropped if
            // the window is destroyed first.
            AttachToOwner(w);
            // Once the window is mapped (showing may make its native window anew).
            if (w->windowTitle().isEmpty()) QTimer::singleShot(0, w, [w] { KeepEmptyTitle(w); });
        } else if (e->type() == QEvent::WindowTitleChange) {
            KeepEmptyTitle(w);
        }
        return false;
    }
};

}  // namespace

QWidget* OwnerWindow(const QWidget* opening) {
    // Picks between the active window and the active modal one. If a modal dialog runs and one of
    // its own tool windows is active, the tool window becomes the owner; if an unrelated window is
    // active, the dialog does. Null means the opening window stays without an owner.
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    // Never a window that belongs to the opening one itself.
    bool a = CanOwn(active, opening) && !(opening && OwnedBy(active, opening));
    // Making a window the owner of something it already belongs to would close the chain into a
    // ring, and OwnedBy would then never reach its end.
    bool m = CanOwn(modal, opening) && !(opening && OwnedBy(modal, opening));
    // A modal window owns what opens while it runs, unless the active
    // window is one of its own.
    if (a && (!m || active == modal || OwnedBy(active, modal))) return active;
    // Reached when there is no usable active window, or when a modal window takes precedence over
    // it.
    return m ? modal : nullptr;
}

}  // namespace qt

// The form's protected parts, for its window.
struct FormAccess {
    // Left and Top are those of the outer frame, hence frameGeometry. The size is passed on
    // unchanged, so a move never alters Width or Height.
    static void moved(TCustomForm* f, QWidget* w) {
        QRect fr = w->frameGeometry();
        f->UpdateBoundsFromWidget(fr.x(), fr.y(), f->Width(), f->Height());
    }
    static void resized(TCustomForm* f, QWidget* w) {
        auto* win = static_cast<qt::FormWindow*>(w);
        QSize frame = w->frameGeometry().size() - w->geometry().size();
        if (f->WindowState() != wsNormal) return;  // Width and Height keep the normal size
        f->UpdateBoundsFromWidget(f->Left(), f->Top(), w->width() + frame.width(),
                                  w->height() + frame.height() + win->menuHeight());
    }
    // The window manager framed the window (or changed its frame): the
    // outer size stays what the form says, the inside gives way.
    // A client size from the description keeps the frame around it; a
    // centred window is centred again with its final outer size.
    static void checkFrame(TCustomForm* f, qt::FormWindow* w) {
        // Runs after moves and resizes, as these are the events in which a new frame becomes
        // visible.
        QMargins m = qt::FrameMarginsOf(w);
        if (m == w->knownFrame) return;
        // Stored before SetBounds is called below: that call can cause more resize events, which
        // come back here and must find the frame already known.
        w->knownFrame = m;
        // Show sets FSettingClient while it places the window and does this correction itself, so
        // nothing is done here meanwhile.
        if (!w->isVisible() || f->WindowState() != wsNormal || f->FSettingClient) return;
        // A negative value means that no client width was asked for. With a client width of 300
        // and margins of 4 on both sides the outer width becomes 308; without one the outer width
        // stays and SetBounds makes the inside narrower.
        int width = f->FDesignedClientWidth >= 0 ? f->FDesignedClientWidth + m.left() + m.right() : f->Width();
        int height = f->FDesignedClientHeight >= 0
                         ? f->FDesignedClientHeight + m.top() + m.bottom() + w->menuHeight()
                         : f->Height();
        bool resized = width != f->Width() || height != f->Height();
        // Keeps SetBounds from treating the new outer size as a request that replaces the designed
        // client size, and keeps nested calls of this method out.
        f->FSettingClient = true;
        f->SetBounds(f->Left(), f->Top(), width, height);
        // The comparison relies on the centring positions being the last ones in the enumeration,
        // from poScreenCenter on.
        if (resized && f->FPosition >= poScreenCenter) f->ApplyPosition();
        f->FSettingClient = false;
    }
    static void stateChanged(TCustomForm* f, QWidget* w) {
        Qt::WindowStates s = w->windowState();
        // Minimized is tested first because Qt can report both bits at once: a maximized window
        // that is then minimized counts as wsMinimized.
        f->FWindowState = (s & Qt::WindowMinimized) ? wsMinimized : (s & Qt::WindowMaximized) ? wsMaximized : wsNormal;
    }
};

namespace qt {

namespace {

// A screen reader hears a form as a dialog (a dialog frame or a tool
// window) or else as a frame, named by its title, instead of the plain
// panel Qt makes of a bare QWidget.
class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWindow* w) : QAccessibleWidget(w, QAccessible::Window) {}
    QAccessible::Role role() const override {
        const TCustomForm* f = static_cast<FormWindow*>(widget())->form();
        // The role is worked out on each request, so a later change of BorderStyle is heard too. A
        // window without a form counts as an ordinary sizeable one.
        const TFormBorderStyle b = f ? f->BorderStyle() : bsSizeable;
        return b == bsDialog || b == bsToolWindow || b == bsSizeToolWin ? QAccessible::Dialog : QAccessible::Window;
    }
    // A window without a title is heard by the application's name.
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) s = QGuiApplication::applicationDisplayName();
        return s;
    }
};

QAccessibleInterface* FormAccessibleFactory(const QString&, QObject* object) {
    // For other objects null is returned, which lets Qt ask its remaining factories.
    if (auto* w = dynamic_cast<FormWindow*>(object)) return new FormAccessible(w);
    return nullptr;
}

}  // namespace

FormWindow::FormWindow(TCustomForm* form) : QWidget(nullptr, Qt::Window), FForm(form), FClient(new QWidget(this)) {
    // The comma expression installs the factory as a side effect of initialising a static, so it
    // happens once, with the first form window, however many follow.
    static const bool accessible = (QAccessible::installFactory(FormAccessibleFactory), true);
    (void)accessible;
    FClient->setObjectName("ClientArea");
    // Closing must not delete the window, since the form goes on using it and decides itself what
    // a close means.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A click on the form's own area (or on a label, an image) leaves the
    // focus where it is; only controls take it.
    setFocusPolicy(Qt::NoFocus);
}

int FormWindow::menuHeight() const {
    // isHidden is used rather than isVisible: a bar that has been shown inside a window not yet on
    // the screen is not hidden, though it is not visible either. Its height therefore counts in
    // sizes computed before the form is shown.
    return FMenuBar && !FMenuBar->isHidden() ? FMenuBar->sizeHint().height() : 0;
}

void FormWindow::setMenuBar(QWidget* bar) {
    // The same bar can have a new height after its items changed, so the layout is done again even
    // though nothing is replaced.
    if (FMenuBar == bar) {
        layoutChildren();
        return;
    }
    // The old bar is detached, not deleted. Without a parent it is no longer destroyed together
    // with this window.
    if (FMenuBar) {
        FMenuBar->hide();
        FMenuBar->setParent(nullptr);
    }
    FMenuBar = bar;
    if (bar) {
        bar->setParent(this);
        // setParent hides a widget, so the bar needs an explicit show.
        bar->show();
    }
    layoutChildren();
}

void FormWindow::layoutChildren() {
    int top = 0;
    if (FMenuBar) {
        top = menuHeight();
        FMenuBar->setGeometry(0, 0, width(), top);
    }
    // The client area gets what the menu bar leaves, and never a negative height: a window 15 high
    // with a bar of 20 gives 0.
    FClient->setGeometry(0, top, width(), std::max(0, height() - top));
}

void FormWindow::closeEvent(QCloseEvent* e) {
    // Qt is refused in every case. The form runs its own closing steps and hides or releases
    // itself if they agree; closingFromForm stops a request that arrives while the form is already
    // hiding the window.
    e->ignore();
    if (closingFromForm) return;
    TCustomForm* f = FForm;
    CallGuarded(f, [f] { f->SystemClose(); });
}

void FormWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The order counts: the client area takes its new size before the controls are aligned in it,
    // and checkFrame comes last because it may call SetBounds and start another round.
    layoutChildren();
    FormAccess::resized(FForm, this);
    FForm->AlignControls();
    FormAccess::checkFrame(FForm, this);
}

void FormWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    FormAccess::moved(FForm, this);
    // A new frame can shift the inside without resizing it, so the check is needed here as well as
    // in resizeEvent.
    FormAccess::checkFrame(FForm, this);
}

namespace {

QMargins OwnFrame(const QWidget* w) {
    // The margins are the distances between the outer and the inner rectangle. With outer left 100
    // and inner left 104 the left margin is 4. QRect's right and bottom lie one pixel inside the
    // true edge, but that cancels out in the subtraction.
    QRect outer = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// SetBounds gives borders that cannot be resized equal minimum and maximum sizes, which is what
// this recognises.
bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

}  // namespace

QMargins FrameMarginsOf(const QWidget* w) {
    if (!w || !w->isWindow()) return {};
    // The window system's own answer first: the widget learns of a new
    // frame only with the next move or resize.
    QMargins own = w->windowHandle() ? w->windowHandle()->frameMargins() : OwnFrame(w);
    // The window system may not have an answer yet; then the difference of the widget's own
    // rectangles is tried.
    if (own.isNull()) own = OwnFrame(w);
    // Zero margins are taken as the truth for a mapped or a frameless window. Otherwise they just
    // mean that no frame has been put on yet, and an estimate is made.
    if (!own.isNull() || w->testAttribute(Qt::WA_Mapped) || w->windowFlags().testFlag(Qt::FramelessWindowHint))
        return own;
    // Not framed yet: the frame of another window of ours, of the same kind
    // if there is one (the window manager frames alike windows alike).
    QMargins any;
    for (QWidget* o : QApplication::topLevelWidgets()) {
        if (o == w || !o->isVisible() || !o->testAttribute(Qt::WA_Mapped)) continue;
        QMargins m = OwnFrame(o);
        if (m.isNull()) continue;
        if (o->windowType() == w->windowType() && FixedSize(o) == FixedSize(w)) return m;
        // The first framed window of a different kind is remembered as second best while the
        // search for a matching one goes on.
        if (any.isNull()) any = m;
    }
    // Still zero when no other window is framed, as with the first form of a program. Show and
    // checkFrame correct the sizes once the real frame is known.
    return any;
}

void FormWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    layoutChildren();
}

void FormWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) FormAccess::stateChanged(FForm, this);
}

}  // namespace qt

namespace {

// Forms in the order of their construction, which is also the index order of TScreen::Forms.
// Constructor and destructor keep the list; it does not own the forms.
std::vector<TCustomForm*>& liveForms() {
    static std::vector<TCustomForm*> v;
    return v;
}

// The nested loops of the modal forms, innermost last.
std::vector<std::pair<TCustomForm*, QEventLoop*>>& modalLoops() {
    // The loops live on the stack of ShowModal, which removes its entry before it returns or
    // throws.
    static std::vector<std::pair<TCustomForm*, QEventLoop*>> v;
    return v;
}

// The cast holds because the constructor gives each form a FormWindow as its widget.
qt::FormWindow* windowOf(const TCustomForm* f) { return static_cast<qt::FormWindow*>(f->Widget()); }

// Offers the key depth first, in the order of Controls, and stops at the first control that takes
// it. A hidden container is passed over with everything inside it. The skipped control is not
// asked, but its children still are.
bool walkDialogKey(TWinControl* p, unsigned short key, TControl* skip) {
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c != skip && c->Visible() && c->DialogKey(key)) return true;
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible() && walkDialogKey(w, key, skip)) return true;
    }
    return false;
}

}  // namespace

// ---- TCustomForm ----

const TClassInfo& TCustomForm::ClassInfo() {
    static const auto info = describe<TCustomForm, TWinControl>("TCustomForm")
        // A form stores its inside; the outer size follows from the border.
        .prop("Width", &TCustomForm::Width, &TCustomForm::SetWidth).stored(false)
        .prop("Height", &TCustomForm::Height, &TCustomForm::SetHeight).stored(false)
        .prop("Visible", &TCustomForm::Visible, &TCustomForm::SetVisible).def(false)
        .hide("TabOrder")
        .hide("TabStop")
        .prop("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
        .prop("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
            .def(TBorderIcons{biSystemMenu, biMinimize, biMaximize})
        .prop("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).def(bsSizeable)
        .prop("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption)
        .prop("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
        .prop("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
        .prop("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).def(fsNormal)
        .prop("HelpContext", &TCustomForm::HelpContext, &TCustomForm::SetHelpContext).def(0)
        .prop("HelpFile", &TCustomForm::HelpFile, &TCustomForm::SetHelpFile)
        .prop("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon)
        .prop("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).def(false)
        .prop("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu)
        .prop("Position", &TCustomForm::Position, &TCustomForm::SetPosition).def(poDefaultPosOnly)
        .prop("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).def(wsNormal)
        .prop("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
        .prop("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight)
        .event("OnActivate", &TCustomForm::OnActivate)
        .event("OnClose", &TCustomForm::OnClose)
        .event("OnCloseQuery", &TCustomForm::OnCloseQuery)
        .event("OnCreate", &TCustomForm::OnCreate)
        .event("OnDestroy", &TCustomForm::OnDestroy)
        .event("OnHide", &TCustomForm::OnHide)
        .event("OnShow", &TCustomForm::OnShow)
        .build();
    return info;
}

TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner, qt::NewWidget<qt::FormWindow>(this)), FIcon(std::make_unique<TIcon>()) {
    // A form is hidden until shown, and has no parent font to follow.
    TControl::SetVisible(false);
    // Visibility is cleared just above through TControl, which bypasses the form's own SetVisible;
    // that one would go on to Hide and the window.
    SetParentFont(false);
    FontChanged();
    Widget()->setFocusPolicy(Qt::NoFocus);
    liveForms().push_back(this);
    ApplyWindowFlags();
    SetBounds(0, 0, 320, 240);
    // Carries later changes of the icon to the window. The handler captures the form, which is
    // fine as the icon belongs to the form and goes with it.
    FIcon->OnChange = [this](TObject*) { Widget()->setWindowIcon(qt::ToQIcon(FIcon.get())); };
}

TCustomForm::~TCustomForm() {
    Destroying();
    // Called while the form's own members still exist, so the handler can use them.
    if (OnDestroy) CallGuarded(this, [this] { OnDestroy(this); });
    for (auto& [f, loop] : modalLoops())
        if (f == this) loop->quit();
    // If the form is modal, its loop has just been told to quit. ShowModal then checks whether the
    // window is still alive before it touches the form.
    auto& v = liveForms();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
    if (auto* w = windowOf(this)) {
        // The window is hidden directly rather than through Hide, so OnHide does not fire for a
        // form under destruction.
        w->closingFromForm = true;
        w->hide();
    }
}

QWidget* TCustomForm::ClientWidget() const { return windowOf(this)->client(); }

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const {
    // Components without a parent are reported just for the root form itself, ahead of the child
    // controls that the inherited method adds.
    if (Root == this)
        for (int i = 0; i < ComponentCount(); ++i)
            if (TComponent* c = Components(i); !c->HasParent()) proc(c);
    TWinControl::GetChildren(proc, Root);
}

String TCustomForm::GetText() const { return qt::WindowCaption(Widget()); }

void TCustomForm::DoSetText(const String& v) { qt::SetWindowCaption(Widget(), v); }

int TCustomForm::FrameWidth() const {
    // Until the window is framed this can be an estimate borrowed from another window, or 0, so
    // anything computed from it may need correcting after mapping.
    QMargins m = qt::FrameMarginsOf(Widget());
    return m.left() + m.right();
}

int TCustomForm::FrameHeight() const {
    QMargins m = qt::FrameMarginsOf(Widget());
    return m.top() + m.bottom();
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // A new outer size set from outside replaces an earlier client size in that direction. A plain
    // move keeps both client sizes, because width and height are unchanged.
    if (!FSettingClient) {
        if (AWidth != Width()) FDesignedClientWidth = -1;
        if (AHeight != Height()) FDesignedClientHeight = -1;
    }
    ALeft = qt::ClampCoord(ALeft);
    ATop = qt::ClampCoord(ATop);
    AWidth = qt::ClampExtent(AWidth);
    AHeight = qt::ClampExtent(AHeight);
    UpdateBoundsFromWidget(ALeft, ATop, AWidth, AHeight);
    qt::FormWindow* w = windowOf(this);
    // Example with a frame of 8 by 30 and a menu bar of 20: outer bounds of 320 by 240 give a
    // client area of 312 by 190, and the window, which contains the bar, becomes 312 by 210.
    // Bounds smaller than the frame give 0.
    int cw = std::max(0, AWidth - FrameWidth());
    int ch = std::max(0, AHeight - FrameHeight() - w->menuHeight());
    bool fixed = FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow ||
                 FBorderStyle == bsNone;
    if (fixed) {
        w->setFixedSize(cw, ch + w->menuHeight());
    } else {
        // Limits left from a fixed border have to go first, or resize would be held to the old
        // size.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(cw, ch + w->menuHeight());
    }
    // For a top-level window move takes the position of the outer frame, which matches Left and
    // Top.
    w->move(ALeft, ATop);
    // The window may report a move; the designed values stand.
    UpdateBoundsFromWidget(ALeft, ATop, AWidth, AHeight);
    // Done here too, because a hidden window gets its resize event only when it is shown.
    w->layoutChildren();
    AlignControls();
}

int TCustomForm::ClientWidth() const { return std::max(0, Width() - FrameWidth()); }
int TCustomForm::ClientHeight() const { return std::max(0, Height() - FrameHeight() - windowOf(this)->menuHeight()); }
void TCustomForm::SetClientWidth(int v) {
    v = qt::ClampExtent(v);
    // While this is set, checkFrame, which resize events can reach, does not apply the previous
    // client width halfway through.
    FSettingClient = true;
    // The sum is formed in long long, so a very large client width cannot overflow int before it
    // is clamped.
    SetBounds(Left(), Top(), qt::ClampExtent(static_cast<long long>(v) + FrameWidth()), Height());
    FSettingClient = false;
    // Remembered so that the outer width can be worked out again with the real frame. A client
    // width of 400 set while the frame is still taken as 0 gives Width 400; once the frame turns
    // out to be 8, it becomes 408.
    FDesignedClientWidth = v;
}
void TCustomForm::SetClientHeight(int v) {
    v = qt::ClampExtent(v);
    FSettingClient = true;
    SetBounds(Left(), Top(), Width(), qt::ClampExtent(static_cast<long long>(v) + FrameHeight() + windowOf(this)->menuHeight()));
    FSettingClient = false;
    FDesignedClientHeight = v;
}

void TCustomForm::ApplyWindowFlags() {
    QWidget* w = Widget();
    // setWindowFlags hides a visible window, so its visibility is noted here and restored at the
    // end.
    bool wasVisible = w->isVisible();
    Qt::WindowFlags f;
    switch (FBorderStyle) {
    case bsDialog: f = Qt::Dialog; break;
    case bsToolWindow: case bsSizeToolWin: f = Qt::Tool; break;
    // A window opened from another one of ours is owned by it, which the
    // window system records only for dialogs.
    default: f = FOwned ? Qt::Dialog : Qt::Window; break;
    }
    if (FBorderStyle == bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint switches off Qt's default decorations, leaving just the buttons
        // added below.
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (FBorderIcons.Contains(biSystemMenu)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        bool boxes = FBorderStyle == bsSingle || FBorderStyle == bsSizeable;
        if (boxes && FBorderIcons.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
        if (boxes && FBorderIcons.Contains(biMaximize)) f |= Qt::WindowMaximizeButtonHint;
        // The help button needs both other icons absent from the set, whatever the border style. A
        // bsDialog form with biSystemMenu and biHelp gets it; one that also lists biMinimize does
        // not, even though dialogs show no minimize button.
        if (FBorderIcons.Contains(biHelp) && !FBorderIcons.Contains(biMinimize) && !FBorderIcons.Contains(biMaximize))
            f |= Qt::WindowContextHelpButtonHint;
    }
    // Two sources can ask for this: the form's own style, and an owner that stays on top, as found
    // by Show.
    if (FFormStyle == fsStayOnTop || FOwnerOnTop) f |= Qt::WindowStaysOnTopHint;
    // Setting flags again would hide the window and show it anew, so unchanged flags end here.
    if (f == w->windowFlags()) return;
    w->setWindowFlags(f);
    if (wasVisible) w->show();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
    FBorderStyle = v;
    ApplyWindowFlags();
    SetBounds(Left(), Top(), Width(), Height());  // the outer size stays
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
    FBorderIcons = v;
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
    FFormStyle = v;
    ApplyWindowFlags();
}

void TCustomForm::SetWindowState(TWindowState v) {
    FWindowState = v;
    QWidget* w = Widget();
    // A hidden form just stores the state, and Show reads it when it opens the window.
    if (!w->isVisible()) return;
    if (v == wsMinimized) w->showMinimized();
    else if (v == wsMaximized) w->showMaximized();
    else w->showNormal();
}

void TCustomForm::SetActiveControl(TWinControl* c) {
    if (FActiveControl == c) return;
    // The free notification follows the pointer, so that Notification can clear FActiveControl
    // when the control is destroyed.
    if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
    FActiveControl = c;
    if (c) {
        c->FreeNotification(this);
        // On a hidden form the control is only remembered; Show gives it the focus later.
        if (Widget()->isVisible() && c->CanFocus() && !c->Focused()) c->Widget()->setFocus(Qt::OtherFocusReason);
    }
}

void TCustomForm::SetIcon(const TIcon* v) { FIcon->Assign(v); }

void TCustomForm::SetMenu(TMainMenu* v) {
    if (FMenu == v) return;
    if (FMenu) static_cast<TComponent*>(FMenu)->RemoveFreeNotification(this);
    FMenu = v;
    if (v) static_cast<TComponent*>(v)->FreeNotification(this);
    MenuChanged();
}

void TCustomForm::MenuChanged() {
    // No menu, or no hook set, gives a null bar, which removes the current one.
    QWidget* bar = (FMenu && qt::MenuBarOf) ? qt::MenuBarOf(FMenu) : nullptr;
    windowOf(this)->setMenuBar(bar);
    // The outer size stays as it is, so a bar that comes or goes changes the height of the client
    // area and the controls must be aligned again.
    AlignControls();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == static_cast<TComponent*>(FMenu)) {
        // Cleared before MenuChanged, so that no bar is requested from a menu that is being
        // removed.
        FMenu = nullptr;
        // A form under destruction no longer rebuilds its window.
        if (!ComponentState().Contains(csDestroying)) MenuChanged();
    }
}

bool TCustomForm::Active() const { return Widget()->isActiveWindow(); }

void TCustomForm::Loaded() {
    TWinControl::Loaded();
    // Runs after the inherited Loaded and before the form is shown, so the handler can still
    // change what the first showing looks like.
    if (OnCreate) CallGuarded(this, [this] { OnCreate(this); });
    // During loading SetVisible stores the flag without opening a window. That stored wish is
    // carried out here, with the flag reset so that Show starts from a hidden form.
    if (Visible()) {
        TControl::SetVisible(false);
        Show();
    }
}

void TCustomForm::SetVisible(bool v) {
    if (ComponentState().Contains(csLoading)) {
        TControl::SetVisible(v);
        return;
    }
    if (v) Show();
    else Hide();
}

void TCustomForm::ApplyPosition() {
    QScreen* s = QGuiApplication::primaryScreen();
    // A fixed area stands in when Qt reports no screen, so centring still has something to work
    // with.
    QRect area = s ? s->geometry() : QRect(0, 0, 800, 600);
    // On a 1920 by 1080 screen a form of 320 by 240 lands at 800, 420. Width and height are passed
    // unchanged, so SetBounds keeps the designed client sizes.
    auto centreOn = [&](QRect r) { SetBounds(r.x() + (r.width() - Width()) / 2, r.y() + (r.height() - Height()) / 2, Width(), Height()); };
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        centreOn(area);
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        // An owner that is not a form, or is missing, gives null, and the main form takes its
        // place.
        TCustomForm* other = FPosition == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : nullptr;
        if (!other) other = Application->MainForm();
        // The main form cannot be centred on itself, and a hidden form has no useful place on the
        // screen; both cases fall back to the screen area.
        if (other && other != this && other->Widget()->isVisible())
            centreOn(other->Widget()->frameGeometry());
        else
            centreOn(area);
        break;
    }
    default:
        break;  // the window is where Left and Top put it
    }
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::Show() {
    qt::FormWindow* w = windowOf(this);
    // An open form is just brought to the front: OnShow does not fire again and its position
    // stays.
    if (w->isVisible()) {
        w->raise();
        w->activateWindow();
        return;
    }
    TControl::SetVisible(true);
    // OnShow comes before owner, position and state are worked out, so what the handler sets there
    // still takes effect in this showing.
    DoShow();
    // The window belongs to the window of ours it opens from (the show
    // event makes it transient for that one); its kind and layer follow.
    QWidget* owner = Application->MainForm() == this ? nullptr : qt::OwnerWindow(w);
    bool ownerOnTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // Flags are applied again only when ownership or layer has changed since the last showing.
    if ((owner != nullptr) != FOwned || ownerOnTop != FOwnerOnTop) {
        FOwned = owner != nullptr;
        FOwnerOnTop = ownerOnTop;
        ApplyWindowFlags();
    }
    // Placed before mapping with the estimated frame, so that the window opens near its final
    // place.
    ApplyPosition();
    // The frame is known once the window is mapped; the designed outer
    // bounds stand, whatever the mapping reported meanwhile.
    TRect designed = BoundsRect();
    if (FWindowState == wsMaximized) w->showMaximized();
    else if (FWindowState == wsMinimized) w->showMinimized();
    else w->show();
    // A client size set while hidden is the inside: the frame goes around it.
    if (FDesignedClientWidth >= 0) designed.Right = designed.Left + FDesignedClientWidth + FrameWidth();
    // If the frame was estimated as 0 and is now 30 high, a client height of 200 with a menu bar
    // of 20 moves the bottom edge to 250 below the top.
    if (FDesignedClientHeight >= 0)
        designed.Bottom = designed.Top + FDesignedClientHeight + FrameHeight() + w->menuHeight();
    // Held during the final placement, so SetBounds does not drop the designed client sizes and
    // checkFrame does not interfere.
    FSettingClient = true;
    if (FWindowState == wsNormal) {
        SetBounds(designed.Left, designed.Top, designed.Width(), designed.Height());
        // Centred with the final outer size.
        if (FPosition >= poScreenCenter) ApplyPosition();
    } else {
        // A maximized or minimized window keeps the size it has; only the form's normal bounds are
        // recorded.
        UpdateBoundsFromWidget(designed.Left, designed.Top, designed.Width(), designed.Height());
    }
    FSettingClient = false;
    w->raise();
    w->activateWindow();
    // ActiveControl has priority. Without one that can take the focus, the first step along Qt's
    // focus chain is used, unless the window already has a focus widget.
    if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->Widget()->setFocus(Qt::OtherFocusReason);
    else if (!w->focusWidget()) w->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

void TCustomForm::Hide() {
    qt::FormWindow* w = windowOf(this);
    // Cleared even when the window is not on the screen. OnHide, by contrast, fires only if there
    // was a visible window to hide.
    TControl::SetVisible(false);
    if (!w->isVisible()) return;
    w->closingFromForm = true;
    w->hide();
    w->closingFromForm = false;
    DoHide();
}

void TCustomForm::Release() {
    // Deletion waits for the event loop, so a form can release itself from one of its own
    // handlers. The QPointer watches the window, which tells the delayed call whether the form has
    // been destroyed in the meantime.
    QPointer<QWidget> alive = Widget();
    TCustomForm* self = this;
    QTimer::singleShot(0, QApplication::instance(), [alive, self] {
        if (alive) delete self;
    });
}

void TCustomForm::SetModalResult(TModalResult v) {
    FModalResult = v;
    // mrNone does not end a modal form, and outside ShowModal the value is just stored.
    if (v == mrNone || FModalLevel == 0) return;
    for (auto& [f, loop] : modalLoops())
        if (f == this) loop->quit();
}

bool TCustomForm::CloseQuery() {
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TCustomForm::Close() {
    // A modal form is closed through its result. CloseQuery and OnClose are not called here,
    // because ShowModal calls them when its loop ends; otherwise they would run twice.
    if (FModalLevel > 0) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    // Without an OnClose handler the form is hidden, not freed.
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    // Closing the main form ends the application's loop. The chosen action is still carried out
    // afterwards.
    if (Application->MainForm() == this) Application->Terminate();
    if (action == caHide) Hide();
    else if (action == caMinimize) SetWindowState(wsMinimized);
    else if (action == caFree) Release();
}

void TCustomForm::SystemClose() { Close(); }

TModalResult TCustomForm::ShowModal() {
    qt::FormWindow* w = windowOf(this);
    if (w->isVisible()) throw EInvalidOperation("Cannot make a visible window modal");
    qt::EnsureApplication();
    // The form may be destroyed while the loop runs; this pointer turns null then and is tested
    // before members are used again.
    QPointer<QWidget> alive = w;
    FModalResult = mrNone;
    ++FModalLevel;
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    modalLoops().emplace_back(this, &loop);
    // Clean-up shared by the normal and the exception path. The loop's entry goes first, found by
    // address, because it must not outlast the loop even if the form is gone.
    auto leave = [&] {
        auto& v = modalLoops();
        v.erase(std::remove_if(v.begin(), v.end(), [&](auto& e) { return e.second == &loop; }), v.end());
        if (!alive) return;
        --FModalLevel;
        Hide();
        w->setWindowModality(Qt::NonModal);
    };
    try {
        Show();
        for (;;) {
            // A result set during Show, for instance in OnShow, comes before the loop runs, and
            // quit has no effect on a loop that is not running. Testing the result first keeps
            // exec from waiting for nothing.
            if (FModalResult == mrNone) loop.exec();
            if (!alive) return mrCancel;
            // The loop was ended without a result, so it is entered again.
            if (FModalResult == mrNone) continue;
            // The loop ends only when the form agrees to close.
            bool can = true;
            CallGuarded(this, [&] { can = CloseQuery(); });
            TCloseAction action = can ? caHide : caNone;
            if (can && OnClose) CallGuarded(this, [&] { OnClose(this, action); });
            if (action == caNone) {
                // A refusal takes the result back. If a button sets mrOk and OnCloseQuery says no,
                // the result returns to mrNone and the form stays open and modal.
                FModalResult = mrNone;
                continue;
            }
            // Release only schedules the deletion, so the steps after the loop can still use the
            // form.
            if (action == caFree) Release();
            break;
        }
    } catch (...) {
        leave();
        throw;
    }
    leave();
    return FModalResult;
}

bool TCustomForm::DispatchDialogKey(unsigned short Key) {
    if (Key == VK_F1) {
        // Without a help file F1 is reported as not handled, so the caller can pass it on.
        if (FHelpFile.empty()) return false;
#ifdef ZEL_HAVE_SHELLAPI
        win::ShellExecuteA(Handle(), "open", FHelpFile.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
#endif
        return true;
    }
    if (Key != VK_RETURN && Key != VK_ESCAPE) return false;
    // The focused control answers first (a focused button takes Enter).
    TControl* focused = qt::ControlOf(QApplication::focusWidget());
    // The focus may be in another form, whose control must not answer for this one.
    if (focused && focused->GetParentForm() == this && focused->DialogKey(Key)) return true;
    // The focused control has already declined, so it is handed over as the one to skip.
    return walkDialogKey(this, Key, focused);
}

// ---- TForm ----

const TClassInfo& TForm::ClassInfo() {
    static const auto info = describe<TForm, TCustomForm>("TForm").build();
    return info;
}

// ---- TDataModule ----

const TClassInfo& TDataModule::ClassInfo() {
    static const auto info = describe<TDataModule, TComponent>("TDataModule")
        .event("OnCreate", &TDataModule::OnCreate)
        .event("OnDestroy", &TDataModule::OnDestroy)
        .build();
    return info;
}

TDataModule::~TDataModule() {
    Destroying();
    // Guarded, since an exception must not leave a destructor.
    if (OnDestroy) CallGuarded(this, [this] { OnDestroy(this); });
}

void TDataModule::Loaded() {
    TComponent::Loaded();
    // Called when the inherited loading step is done, as for a form.
    if (OnCreate) CallGuarded(this, [this] { OnCreate(this); });
}

// ---- TApplication ----

struct TApplication::Impl {
    // QApplication keeps references to argc and argv for its whole life, so both are stored here.
    // The pointers in argv lead into the strings of args, which must not change afterwards.
    std::vector<std::string> args;
    std::vector<char*> argv;
    int argc = 0;
    QApplication* app = nullptr;
    // A QPointer, so that Handle notices if the window has been destroyed and makes a new one.
    QPointer<QWidget> hidden;
    // Set only while Run is in its loop; Terminate uses it to end that loop.
    QEventLoop* runLoop = nullptr;
};

const TClassInfo& TApplication::ClassInfo() {
    static const auto info = describe<TApplication, TComponent>("TApplication").build();
    return info;
}

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), FImpl(std::make_unique<Impl>()), FIcon(std::make_unique<TIcon>()) {}

// Defined here, where Impl is a complete type, as its unique_ptr requires.
TApplication::~TApplication() = default;

bool TApplication::Initialized() const { return QApplication::instance() != nullptr; }

void TApplication::Initialize() {
    static char name[] = "zeldlgs";
    char* argv[] = {name, nullptr};
    Initialize(1, argv);
}

void TApplication::Initialize(int argc, char** argv) {
    // Comes before the test below, so the classes are registered even when the QApplication was
    // created elsewhere.
    RegisterVclClasses();
    // With an existing QApplication the rest is left out, including the ownership filter, the
    // default icon and the names taken from the arguments.
    if (QApplication::instance()) return;
    FImpl->args.assign(argv, argv + argc);
    if (FImpl->args.empty()) FImpl->args.emplace_back("zeldlgs");
    FImpl->argv.clear();
    // The pointers are taken only after args has its final content, because a growing vector may
    // move its strings.
    for (auto& a : FImpl->args) FImpl->argv.push_back(a.data());
    FImpl->argv.push_back(nullptr);
    // Does not count the closing null pointer.
    FImpl->argc = static_cast<int>(FImpl->args.size());
    // Without a display the windows still work, off screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt chooses its platform in this constructor, so the environment variable above must be set
    // by now.
    FImpl->app = new QApplication(FImpl->argc, FImpl->argv.data());
    // Hiding the last window must not end the program; Terminate does that.
    FImpl->app->setQuitOnLastWindowClosed(false);
    auto* ownership = new qt::WindowOwnership;
    ownership->setParent(FImpl->app);
    // A filter on the application object sees the events of all widgets in the main thread,
    // including windows that are not forms, such as message boxes.
    FImpl->app->installEventFilter(ownership);
    FExeName = QFileInfo(QString::fromLocal8Bit(FImpl->args[0].c_str())).absoluteFilePath().toStdString();
    // A title set before Initialize is kept; otherwise the file name of the program serves.
    if (FTitle.empty()) FTitle = QFileInfo(QString::fromLocal8Bit(FImpl->args[0].c_str())).fileName().toStdString();
    if (FIcon->Empty()) {
        qt::SetImage(*FIcon, qt::DecodeImage(qt::kApplicationIconPng, sizeof qt::kApplicationIconPng));
        qt::AddImage(*FIcon, qt::DecodeImage(qt::kApplicationIcon16Png, sizeof qt::kApplicationIcon16Png));
        qt::AddImage(*FIcon, qt::DecodeImage(qt::kApplicationIcon64Png, sizeof qt::kApplicationIcon64Png));
    }
    // Windows without an icon of their own show the application's.
    QGuiApplication::setWindowIcon(qt::ToQIcon(FIcon.get()));
    // Connected after the icon is filled, so that the images added above reach Qt in one step.
    FIcon->OnChange = [this](TObject*) { QGuiApplication::setWindowIcon(qt::ToQIcon(FIcon.get())); };
}

void TApplication::SetIcon(const TIcon* v) { FIcon->Assign(v); }

win::HWND TApplication::Handle() const {
    qt::EnsureApplication();
    // The window is made on first use and never appears. WA_DontShowOnScreen also makes CanOwn
    // refuse it, so it does not become the owner of other windows.
    if (!FImpl->hidden) {
        FImpl->hidden = new QWidget(nullptr, Qt::Tool);
        FImpl->hidden->setObjectName("Application");
        FImpl->hidden->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return win::qt::HandleOf(FImpl->hidden);
}

void TApplication::ProcessMessages() {
    qt::EnsureApplication();
    QCoreApplication::sendPostedEvents();
    // Handles what is pending and returns without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Run() {
    qt::EnsureApplication();
    if (FMainForm) FMainForm->Show();
    QEventLoop loop;
    // Published so that Terminate can reach the loop. If FTerminated is already set, for instance
    // while the main form was being shown, the loop is not entered at all.
    FImpl->runLoop = &loop;
    while (!FTerminated) loop.exec();
    // The loop is a local variable, so the pointer must not outlive this call.
    FImpl->runLoop = nullptr;
}

void TApplication::Terminate() {
    // The flag is set first and is enough by itself when Run has not started; quit merely wakes a
    // loop that is running.
    FTerminated = true;
    if (FImpl->runLoop) FImpl->runLoop->quit();
}

void TApplication::HandleException(TObject* Sender) {
    try {
        // Throws the current exception again to sort it by type. This needs an exception in
        // progress: called outside a catch block it would end the program.
        throw;
    } catch (const Exception& e) {
        HandleException(Sender, e);
    } catch (const std::exception& e) {
        // Foreign exceptions are wrapped, so OnException and the error box deal with one type
        // only.
        HandleException(Sender, Exception(e.what()));
    } catch (...) {
        HandleException(Sender, Exception("Unknown exception"));
    }
}

void TApplication::HandleException(TObject* Sender, const Exception& E) {
    // A handler replaces the error box entirely, even if it fails itself.
    if (OnException) {
        try {
            OnException(Sender, E);
        } catch (...) {
            // An exception from the handler itself is not handed round again.
        }
        return;
    }
    ShowException(E);
}

void TApplication::ShowException(const Exception& E) {
    qt::EnsureApplication();
    String text = E.Message();
    // Ends the message with a full stop: "File not found" becomes "File not found.". Text that
    // ends in a space, a line break or a full stop is left alone, as is an empty one.
    if (!text.empty() && text.back() > ' ' && text.back() != '.') text += '.';
    QMessageBox box(QMessageBox::Critical, QString(), qt::ToQ(text), QMessageBox::Ok);
    qt::SetWindowCaption(&box, FTitle);
    box.setObjectName("ErrorBox");
    box.setTextFormat(Qt::PlainText);  // a message may quote a file name or any data
    box.setWindowModality(Qt::ApplicationModal);
    // Runs its own event loop and returns when the user has dismissed the box.
    box.exec();
}

// ---- TScreen ----

const TClassInfo& TScreen::ClassInfo() {
    static const auto info = describe<TScreen, TComponent>("TScreen").build();
    return info;
}

int TScreen::Width() const {
    qt::EnsureApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    // Measured on the primary screen alone; 0 if Qt reports none.
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
    qt::EnsureApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

int TScreen::FormCount() const { return static_cast<int>(liveForms().size()); }

TCustomForm* TScreen::Forms(int index) const {
    auto& v = liveForms();
    // Valid indexes run from 0 to FormCount() - 1. They shift when a form is destroyed, so an
    // index should not be kept across that.
    if (index < 0 || index >= static_cast<int>(v.size()))
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return v[static_cast<std::size_t>(index)];
}

TCustomForm* TScreen::ActiveForm() const {
    // This can be null or a window that is no form, such as a message box; both give null below.
    QWidget* a = QApplication::activeWindow();
    for (TCustomForm* f : liveForms())
        if (f->Widget() == a) return f;
    return nullptr;
}

void RegisterFormsClasses() {
    RegisterClass(TForm::ClassInfo());
    RegisterClass(TDataModule::ClassInfo());
}

}  // namespace vcl
