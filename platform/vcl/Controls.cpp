/*
 * Binds the component library's controls to Qt widgets. Each control enters its widget in one
 * shared map and puts one shared event filter on it, which finds the control again for keys,
 * double clicks and focus changes. Property setters store the value in the control first and then
 * push it to the widget, if it still exists. Font, colour and size changes travel down the control
 * tree, each container passing them to its children, while a child's own changes can make its
 * parent lay out again. Custom controls paint through a canvas that is bound to the widget's
 * painter during a paint event.
 */
#include "vcl/Controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>
#include <unordered_map>

#include "vcl/Forms.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Graphics_p.h"
#include "win/qt/Handles_p.h"

namespace vcl {

// ---- type information ----

const TTypeInfo& TypeInfoOf(TAlign*) {
    // The pointer argument is not read: its type alone picks the overload. The description is
    // built on the first call and kept, so the reference handed out stays valid.
    static const auto t = EnumTypeInfo("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
    return t;
}
const TTypeInfo& TypeInfoOf(TAlignment*) {
    static const auto t = EnumTypeInfo("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    return t;
}
const TTypeInfo& TypeInfoOf(TKeyPressEvent*) {
    static const auto t = MethodTypeInfo("TKeyPressEvent");
    return t;
}
const TTypeInfo& TypeInfoOf(TKeyEvent*) {
    static const auto t = MethodTypeInfo("TKeyEvent");
    return t;
}

namespace qt {

// Qt shows a tool tip that looks like markup as rich text. Such a hint is escaped first, so that
// "<b>x</b>" appears with its tags as typed; other hints pass through unchanged.
QString PlainToolTip(const String& s) {
    QString q = ToQ(s);
    if (!Qt::mightBeRichText(q)) return q;
    return Qt::convertFromPlainText(q, Qt::WhiteSpacePre);
}

void EnsureApplication() {
    if (!QApplication::instance()) Application->Initialize();
}

// Gives a widget a parent to be born under. While CreatingParent is a window control that is its
// client widget, otherwise a shared holder widget that is never shown on the screen.
QWidget* Nursery() {
    // A control read from a form file is born in its parent's client area.
    if (auto* p = dynamic_cast<TWinControl*>(CreatingParent)) return p->ClientWidget();
    // The QPointer turns null if the holder is destroyed, and the next call then makes a new one
    // instead of returning a dangling pointer.
    static QPointer<QWidget> nursery;
    if (!nursery) {
        nursery = new QWidget;
        nursery->setObjectName("Nursery");
        nursery->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return nursery;
}

// Which control each control's widget belongs to.
std::unordered_map<const QObject*, TControl*>& controlsByWidget() {
    // The control's constructor adds the entry and its destructor erases it, so a pointer found
    // here belongs to a control that has not been torn down.
    static std::unordered_map<const QObject*, TControl*> m;
    return m;
}

// Climbs from the object through its Qt parents to the first one in the map, so an inner part of a
// composite widget leads to the control around it. Returns null when no ancestor, or a null
// object, is registered.
TControl* ControlOf(const QObject* o) {
    const auto& m = controlsByWidget();
    for (; o; o = o->parent()) {
        auto it = m.find(o);
        if (it != m.end()) return it->second;
    }
    return nullptr;
}

// Letters, digits and function keys are mapped by their offset in the range: Key_F5 is four past
// Key_F1 and gives VK_F1 + 4. A key without a mapping gives 0, for which the filter skips
// OnKeyDown, though a character it types can still reach OnKeyPress.
unsigned short VirtualKey(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<unsigned short>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<unsigned short>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<unsigned short>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Insert: return 45;
    default: return 0;
    }
}

}  // namespace qt

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
    TShiftState s;
    if (m & Qt::ShiftModifier) s.Include(ssShift);
    if (m & Qt::AltModifier) s.Include(ssAlt);
    if (m & Qt::ControlModifier) s.Include(ssCtrl);
    return s;
}

// The key event a control's filter is handling, so that the same event
// passed on to the parent widgets (Qt propagates keys a child ignores) is
// not handled again there.
struct KeyInFlight {
    const QEvent* event = nullptr;
    QPointer<QObject> receiver;
    int key = 0;
};
KeyInFlight g_key;
const QEvent* g_replacement = nullptr;

// Strict: an object does not count as its own ancestor, and a null b gives false.
bool isAncestorOf(const QObject* a, const QObject* b) {
    for (b = b ? b->parent() : nullptr; b; b = b->parent())
        if (a == b) return true;
    return false;
}

// Routes the widget's input to the control: dialog keys to the form first,
// then OnKeyDown and OnKeyPress; double clicks; focus changes.
class ControlFilter : public QObject {
public:
    // One filter serves every control's widget.
    static ControlFilter* instance() {
        // The application object owns the filter and deletes it at its end; the QPointer notices,
        // so a later application gets a new filter.
        static QPointer<ControlFilter> filter;
        if (!filter) filter = new ControlFilter(QCoreApplication::instance());
        return filter;
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        // Sorts out the frequent events, such as mouse moves and paints, before the map lookup.
        // Returning false lets the widget handle the event as usual.
        switch (e->type()) {
        case QEvent::KeyPress: case QEvent::MouseButtonDblClick: case QEvent::FocusIn: case QEvent::FocusOut: break;
        default: return false;
        }
        const auto& m = qt::controlsByWidget();
        auto it = m.find(o);
        if (it == m.end()) return false;
        FControl = it->second;
        switch (e->type()) {
        case QEvent::KeyPress: return key(static_cast<QKeyEvent*>(e));
        case QEvent::MouseButtonDblClick: {
            // The lambda keeps its own copy of the pointer: a handler that causes further events
            // re-enters this one shared filter, which then overwrites FControl.
            TControl* c = FControl;
            CallGuarded(c, [c] { if (c->OnDblClick) c->OnDblClick(c); });
            return false;
        }
        case QEvent::FocusIn:
            if (auto* w = dynamic_cast<TWinControl*>(FControl)) {
                if (TCustomForm* f = w->GetParentForm()) {
                    // A form can receive the focus itself, and GetParentForm then returns that
                    // same form, which must not become its own active control.
                    if (f != w) f->SetActiveControl(w);
                }
                CallGuarded(w, [w] { if (w->OnEnter) w->OnEnter(w); });
            }
            return false;
        case QEvent::FocusOut:
            if (auto* w = dynamic_cast<TWinControl*>(FControl))
                CallGuarded(w, [w] { if (w->OnExit) w->OnExit(w); });
            return false;
        default:
            return false;
        }
    }

private:
    // Offers one key press in turn to the form's dialog keys, OnKeyDown and OnKeyPress, and stops
    // at the first that takes it. True keeps the key from the widget; false lets the widget handle
    // it.
    bool key(QKeyEvent* ke) {
        auto* w = dynamic_cast<TWinControl*>(FControl);
        if (!w) return false;
        if (ke == g_replacement) return false;  // a character a handler put in place of the typed one
        // The address alone does not identify an event, since a later one may be created at the
        // same place in memory. So the key must match too, and the first receiver must still exist
        // and lie below this control's widget.
        if (ke == g_key.event && g_key.key == ke->key() && g_key.receiver && isAncestorOf(FControl->Widget(), g_key.receiver))
            return false;  // passed on by a child control that already had it
        g_key.event = ke;
        g_key.receiver = FControl->Widget();
        g_key.key = ke->key();

        bool swallow = false;
        // A handler may destroy the control together with its widget, for example by closing its
        // form. This pointer then turns null, and the result is true so that Qt does not go on to
        // deliver the key to a widget that is gone.
        QPointer<QWidget> alive = FControl->Widget();
        CallGuarded(w, [&] {
            unsigned short vk = qt::VirtualKey(ke->key());
            // The form's default and cancel buttons (and F1) come first.
            if (vk == VK_ESCAPE || vk == VK_F1 || (vk == VK_RETURN && !w->WantsReturns())) {
                // Enter gets here only if the control does not want it: a TRichEdit with
                // WantReturns set keeps Enter for a new line, while Escape and F1 are offered to
                // the form in any case.
                TCustomForm* form = w->GetParentForm();
                if (form && form->DispatchDialogKey(vk)) { swallow = true; return; }
            }
            if (!alive) { swallow = true; return; }
            if (vk) {
                unsigned short k = vk;
                if (w->DoKeyDown(k, ShiftOf(ke->modifiers()))) { swallow = true; return; }
            }
            QString text = ke->text();
            // OnKeyPress takes a single char, so just one-character ASCII text typed without Ctrl
            // or Alt is passed on. An "é" or a Ctrl+C skips the handler and goes to the widget.
            if (text.size() == 1 && text[0].unicode() < 128 && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                char ch = static_cast<char>(text[0].unicode());
                char orig = ch;
                if (w->DoKeyPress(ch)) { swallow = true; return; }
                if (ch != orig && alive) {
                    // The handler replaced the character: deliver the new one instead.
                    QKeyEvent repl(QEvent::KeyPress, 0, ke->modifiers(), QString(QChar(static_cast<uchar>(ch))));
                    // Marks the substitute so that the filter lets it through when sendEvent
                    // brings it back here; otherwise the handler would be called for its own
                    // replacement. If it turns "a" into "A", the widget gets an event with the
                    // text "A" and the typed "a" is swallowed.
                    g_replacement = &repl;
                    QCoreApplication::sendEvent(alive, &repl);
                    g_replacement = nullptr;
                    swallow = true;
                }
            }
        });
        return swallow || !alive;
    }

    explicit ControlFilter(QObject* parent) : QObject(parent) {}
    TControl* FControl = nullptr;
};

}  // namespace

// ---- TControl ----

struct TControl::Impl {
    QPointer<QWidget> widget;
    // A plain pointer, used only as a map key and not dereferenced through this field. It keeps
    // its value after the widget is gone and the QPointer above has turned null, so the destructor
    // can still erase the entry.
    const QObject* key = nullptr;  // the widget's entry in controlsByWidget
    String text;  // for controls whose widget holds no text
};

const TClassInfo& TControl::ClassInfo() {
    static const auto info = describe<TControl, TComponent>("TControl")
        .prop("Left", &TControl::Left, &TControl::SetLeft)
        .prop("Top", &TControl::Top, &TControl::SetTop)
        .prop("Width", &TControl::Width, &TControl::SetWidth)
        .prop("Height", &TControl::Height, &TControl::SetHeight)
        .prop("Align", &TControl::Align, &TControl::SetAlign).def(alNone)
        .prop("Color", &TControl::Color, &TControl::SetColor).type(TColorTypeInfo()).def(clBtnFace)
            .stored(&TControl::IsColorStored)
        .prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).def(true)
        .prop("Font", &TControl::Font, &TControl::SetFont).stored(&TControl::IsFontStored)
        .prop("Hint", &TControl::Hint, &TControl::SetHint).stored(&TControl::IsHintStored)
        .prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).def(false)
        .prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).def(true)
        .prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).def(true)
        .prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).stored(&TControl::IsShowHintStored).def(false)
        .prop("Visible", &TControl::Visible, &TControl::SetVisible).def(true)
        .event("OnClick", &TControl::OnClick)
        .event("OnDblClick", &TControl::OnDblClick)
        .build();
    return info;
}

// Takes over a widget that must not be null and deletes it in the destructor. The control starts
// with the size the widget has at this moment.
TControl::TControl(TComponent* AOwner, QWidget* widget)
    : TComponent(AOwner), FImpl(std::make_unique<Impl>()), FFont(std::make_unique<TFont>()) {
    FImpl->widget = widget;
    qt::controlsByWidget()[widget] = this;
    FImpl->key = widget;
    widget->installEventFilter(ControlFilter::instance());
    // Closing the widget must not delete it, because the control owns it and may show it again.
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    FWidth = widget->width();
    FHeight = widget->height();
    // Changing the font object directly counts as giving the control its own font and ends
    // ParentFont. FFontUpdating is set while the parent's font is copied in, so that the copy does
    // not end it as well.
    FFont->OnChange = [this](TObject*) {
        if (FFontUpdating) return;
        FParentFont = false;
        FontChanged();
    };
}

TControl::~TControl() {
    Destroying();
    // Done while the control's own fields are still there, because the parent reads its alignment
    // to decide whether the remaining controls must be laid out again.
    if (FParent) FParent->RemoveControl(this);
    qt::controlsByWidget().erase(FImpl->key);
    if (QWidget* w = FImpl->widget) {
        // Child controls' widgets belong to their controls, not to this widget.
        delete w;
    }
}

QWidget* TControl::Widget() const { return FImpl->widget; }

void TControl::SetName(const String& NewName) {
    TComponent::SetName(NewName);
    if (QWidget* w = Widget()) w->setObjectName(qt::ToQ(NewName));
}

// Moves the control from its old parent's list to the new one's and its widget along with it. A
// null parent detaches it.
void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent) FParent->RemoveControl(this);
    FParent = AParent;
    QWidget* w = Widget();
    if (AParent) {
        if (w) {
            if (w->parentWidget() != AParent->ClientWidget()) w->setParent(AParent->ClientWidget());
            w->setGeometry(FLeft, FTop, FWidth, FHeight);
            // Qt hides a widget when its parent changes, so the visibility has to be set again
            // after the move.
            w->setVisible(FVisible);
        }
        AParent->InsertControl(this);
        if (FParentFont) ParentFontChanged();
        if (FParentColor) ParentColorChanged();
        if (FParentShowHint) SetParentShowHint(true);
        if (FAlign != alNone) AParent->AlignControls();
    } else if (w && !dynamic_cast<TCustomForm*>(this)) {
        // A widget without a parent would be a top-level window, so a detached control is hidden
        // and parked in the nursery. A form is meant to be such a window and is left alone.
        w->hide();
        w->setParent(qt::Nursery());
    }
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
    // A null value, or a component that is not a window control, leaves the present parent as it
    // is.
    if (auto* p = dynamic_cast<TWinControl*>(Value)) SetParent(p);
}

// Stores the clamped bounds, moves the widget and, only if something changed, lays out the parent
// and then the control's own children. The parent's layout calls back into this method; its
// FAligning flag keeps the two from calling each other without end.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ALeft = qt::ClampCoord(ALeft);
    ATop = qt::ClampCoord(ATop);
    AWidth = qt::ClampExtent(AWidth);
    AHeight = qt::ClampExtent(AHeight);
    bool changed = ALeft != FLeft || ATop != FTop || AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    if (QWidget* w = Widget(); w && !w->isWindow()) w->setGeometry(FLeft, FTop, FWidth, FHeight);
    if (!changed) return;
    if (FParent && FAlign != alNone && !FParent->FAligning) FParent->AlignControls();
    if (auto* self = dynamic_cast<TWinControl*>(this)) self->AlignControls();
}

// Takes over a position the widget already has. It only stores the numbers: it moves no widget and
// starts no layout.
void TControl::UpdateBoundsFromWidget(int l, int t, int w, int h) {
    FLeft = l;
    FTop = t;
    FWidth = w;
    FHeight = h;
}

void TControl::SetAlign(TAlign v) {
    if (v == FAlign) return;
    FAlign = v;
    if (FParent) FParent->AlignControls();
}

void TControl::SetVisible(bool v) {
    FVisible = v;
    QWidget* w = Widget();
    if (w && !w->isWindow() && FParent) w->setVisible(v);
    // Hidden controls take up no room in the layout, so showing or hiding an aligned one moves its
    // neighbours.
    if (FParent && FAlign != alNone) FParent->AlignControls();
}

bool TControl::Showing() const {
    QWidget* w = Widget();
    return w && w->isVisible() && FVisible;
}

void TControl::SetEnabled(bool v) {
    FEnabled = v;
    if (QWidget* w = Widget()) w->setEnabled(v);
}

String TControl::GetText() const { return FImpl->text; }

void TControl::DoSetText(const String& v) { FImpl->text = v; }

void TControl::SetText(const String& v) {
    DoSetText(v);
    if (!TextNamesControl()) return;
    // Short one-line texts also become the name that screen readers announce: 256 bytes still
    // qualify, 257 do not. A control whose text is content, such as TRichEdit, opts out through
    // TextNamesControl.
    if (QWidget* w = Widget(); w && v.size() <= 256 && v.find('\n') == String::npos) w->setAccessibleName(qt::ToQ(v));
}

void TControl::SetAccessibleName(const String& v) {
    if (QWidget* w = Widget()) w->setAccessibleName(qt::ToQ(v));
}

void TControl::SetAccessibleDescription(const String& v) {
    if (QWidget* w = Widget()) w->setAccessibleDescription(qt::ToQ(v));
}

void TControl::SetFont(const TFont* f) { FFont->Assign(f); }

void TControl::SetParentFont(bool v) {
    FParentFont = v;
    if (v && FParent) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParent || !FParentFont) return;
    FFontUpdating = true;
    FFont->Assign(FParent->Font());
    // Cleared before FontChanged, so that a later change to the font object is again seen as the
    // control's own.
    FFontUpdating = false;
    FontChanged();
}

void TControl::FontChanged() {
    QWidget* w = Widget();
    if (!w) return;
    if (FParentFont && FParent) {
        // The widget inherits its parent's font and text colour from Qt,
        // unless its own background asks for another text colour.
        if (w->testAttribute(Qt::WA_SetFont)) w->setFont(QFont());
    } else {
        QFont f = qt::ToQFont(*FFont);
        if (w->testAttribute(Qt::WA_SetFont) || !(w->font() == f)) w->setFont(f);
    }
    UpdateTextColor();
}

TColor TControl::BackgroundColor() const {
    // The colour of the nearest control that paints its own background:
    // a transparent label shows its parent's.
    for (const TControl* c = this; c; c = c->FParent) {
        QWidget* w = c->Widget();
        if (w && (w->isWindow() || w->autoFillBackground() || w->backgroundRole() != QPalette::Window) && c->FColor != clNone)
            return c->FColor;
    }
    return clBtnFace;
}

void TControl::UpdateTextColor() {
    QWidget* w = Widget();
    if (!w) return;
    QColor c = qt::LegibleTextColor(FFont->Color(), BackgroundColor());
    const QPalette& cur = w->palette();
    // Setting a palette makes Qt notify the widget and its children, so nothing is set while all
    // three text roles already have the colour.
    if (cur.color(QPalette::WindowText) == c && cur.color(QPalette::Text) == c && cur.color(QPalette::ButtonText) == c)
        return;
    QPalette pal = cur;
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    w->setPalette(pal);
}

void TControl::SetColor(TColor v) {
    // Setting the colour the control already shows still has an effect while ParentColor is on: it
    // makes the colour the control's own, and later changes of the parent's no longer reach it.
    if (v == FColor && !FParentColor) return;
    FColor = v;
    FParentColor = false;
    ColorChanged();
}

void TControl::SetParentColor(bool v) {
    FParentColor = v;
    if (v) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!FParent || !FParentColor) return;
    FColor = FParent->Color();
    ColorChanged();
}

void TControl::ColorChanged() {
    QWidget* w = Widget();
    if (!w) return;
    // The colour paints the widget's own background role (Base for edits,
    // Button for buttons, Window for the rest); nothing changes while it
    // already has that colour.
    QPalette::ColorRole role = w->backgroundRole();
    QColor c = qt::ToQColor(FColor);
    if (w->palette().color(role) == c) return;
    QPalette pal = w->palette();
    pal.setColor(role, c);
    if (role == QPalette::Window) pal.setColor(QPalette::Button, c);
    w->setPalette(pal);
    // Must come before UpdateTextColor, whose search for the background reads this flag. With
    // clNone the widget stops filling, and the text is matched to the nearest ancestor that paints
    // a background.
    if (role == QPalette::Window) w->setAutoFillBackground(FColor != clNone);
    UpdateTextColor();
}

void TControl::SetHint(const String& v) {
    FHint = v;
    // The hint is kept in FHint even while ShowHint is off; the widget then gets an empty tool
    // tip, and SetShowHint puts the text back.
    if (QWidget* w = Widget()) w->setToolTip(FShowHint ? qt::PlainToolTip(v) : QString());
}

void TControl::SetShowHint(bool v) {
    FShowHint = v;
    FParentShowHint = false;
    if (QWidget* w = Widget()) w->setToolTip(v ? qt::PlainToolTip(FHint) : QString());
}

void TControl::SetParentShowHint(bool v) {
    FParentShowHint = v;
    if (v && FParent && FShowHint != FParent->ShowHint()) {
        // Written directly, because SetShowHint would switch ParentShowHint off.
        FShowHint = FParent->ShowHint();
        if (QWidget* w = Widget()) w->setToolTip(FShowHint ? qt::PlainToolTip(FHint) : QString());
    }
}

void TControl::Invalidate() {
    ++FInvalidateCount;
    if (QWidget* w = Widget()) w->update();
}

// Paints at once, where Invalidate only asks Qt for a paint later and lets several requests merge.
// Both add to the same counter.
void TControl::Repaint() {
    ++FInvalidateCount;
    if (QWidget* w = Widget()) w->repaint();
}

void TControl::BringToFront() {
    if (QWidget* w = Widget()) w->raise();
}

void TControl::SendToBack() {
    if (QWidget* w = Widget()) w->lower();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

TPoint TControl::ClientToScreen(TPoint p) const {
    QWidget* w = Widget();
    if (!w) return p;
    QPoint g = w->mapToGlobal(QPoint(p.X, p.Y));
    return TPoint{g.x(), g.y()};
}

// Climbs to the top of the parent chain. A form without a parent returns itself, and the result is
// null if the topmost control is not a form, as with a detached panel.
TCustomForm* TControl::GetParentForm() const {
    const TControl* c = this;
    while (c->FParent) c = c->FParent;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (FParentFont) ParentFontChanged();
    if (FParentColor) ParentColorChanged();
}

// ---- TWinControl ----

const TClassInfo& TWinControl::ClassInfo() {
    static const auto info = describe<TWinControl, TControl>("TWinControl")
        .prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).def(-1)
        .prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).def(true)
        .event("OnEnter", &TWinControl::OnEnter)
        .event("OnExit", &TWinControl::OnExit)
        .event("OnKeyDown", &TWinControl::OnKeyDown)
        .event("OnKeyPress", &TWinControl::OnKeyPress)
        .build();
    return info;
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {
    widget->setFocusPolicy(Qt::StrongFocus);
}

TWinControl::~TWinControl() {
    // The children must go while this widget and list still exist. Each child's destructor calls
    // RemoveControl, which shortens the list; that is what ends the loop.
    Destroying();
    // Child controls go with their parent, each removing itself.
    while (!FControls.empty()) delete FControls.back();
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FControls[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* c) {
    FControls.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        // The list position decides the tab order, so a value from an earlier parent is dropped.
        w->FTabOrder = -1;
        // The new control goes last in the Tab key's order.
        for (auto it = FControls.rbegin() + 1; it != FControls.rend(); ++it)
            if (auto* prev = dynamic_cast<TWinControl*>(*it); prev && prev->Widget() && w->Widget()) {
                QWidget::setTabOrder(prev->Widget(), w->Widget());
                break;
            }
    }
}

void TWinControl::RemoveControl(TControl* c) {
    // From the back: controls mostly go newest first.
    auto it = std::find(FControls.rbegin(), FControls.rend(), c);
    // A reverse iterator's base lies one element past the one it refers to. In A, B, C with B
    // found, it.base() is C and std::next(it).base() is B, the one to erase.
    if (it != FControls.rend()) FControls.erase(std::next(it).base());
    // Only an aligned control leaves room that the others take up.
    if (c->Align() != alNone && !ComponentState().Contains(csDestroying)) AlignControls();
}

void TWinControl::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
}

// Creates the window handle on first use and gives it a procedure that answers text and close
// messages from the control. Later calls return the same handle without installing the procedure
// again; HandleAllocated asks without creating one.
win::HWND TWinControl::Handle() const {
    QWidget* w = Widget();
    if (!w) return nullptr;
    bool fresh = !win::qt::FindHandle(w);
    win::HWND h = win::qt::HandleOf(w);
    if (fresh) {
        auto* self = const_cast<TWinControl*>(this);
        win::qt::SetWindowProc(h, [self](win::HWND hw, win::UINT msg, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
            switch (msg) {
            case win::WM_SETTEXT:
                self->SetText(lp ? reinterpret_cast<const char*>(lp) : "");
                return win::TRUE;
            case win::WM_GETTEXTLENGTH:
                return static_cast<win::LRESULT>(self->GetText().size());
            case win::WM_GETTEXT: {
                String t = self->GetText();
                auto* buf = reinterpret_cast<char*>(lp);
                if (!buf || wp == 0) return 0;
                // The buffer size includes the terminating zero. For "hello" and a size of 4, n is
                // 3: "hel" and a zero are written, and 3 is returned.
                std::size_t n = std::min<std::size_t>(t.size(), wp - 1);
                std::copy_n(t.data(), n, buf);
                buf[n] = '\0';
                return static_cast<win::LRESULT>(n);
            }
            case win::WM_CLOSE:
                if (auto* f = dynamic_cast<TCustomForm*>(self)) {
                    f->SystemClose();
                    return 0;
                }
                return win::DefWindowProcA(hw, msg, wp, lp);
            default:
                return win::DefWindowProcA(hw, msg, wp, lp);
            }
        });
    }
    return h;
}

bool TWinControl::HandleAllocated() const { return Widget() && win::qt::FindHandle(Widget()); }

// Computed from the parent's list as the number of window controls before this one; graphic
// controls are not counted. Without a parent only the stored value is left, reported as -1 if
// negative and otherwise as 0.
int TWinControl::TabOrder() const {
    if (!Parent()) return FTabOrder < 0 ? -1 : 0;
    int i = 0;
    for (TControl* c : Parent()->FControls) {
        if (c == this) return i;
        if (dynamic_cast<TWinControl*>(c)) ++i;
    }
    return -1;
}

void TWinControl::SetTabOrder(int v) {
    FTabOrder = v;
    TWinControl* p = Parent();
    if (!p) return;
    // The parent's list keeps win controls in tab order; others keep their place.
    auto& list = p->FControls;
    std::vector<TControl*> wins;
    for (TControl* c : list)
        if (c != this && dynamic_cast<TWinControl*>(c)) wins.push_back(c);
    // A negative order puts the control last, and one past the end is cut to the end.
    std::size_t pos = v < 0 ? wins.size() : std::min<std::size_t>(static_cast<std::size_t>(v), wins.size());
    wins.insert(wins.begin() + static_cast<long>(pos), this);
    std::size_t k = 0;
    // Refills only the slots that held window controls. With the list A, L, B, C, where L is not a
    // window control, SetTabOrder(0) on C makes wins C, A, B and the list C, L, A, B.
    for (TControl*& c : list)
        if (dynamic_cast<TWinControl*>(c)) c = wins[k++];
    p->UpdateTabChain();
}

void TWinControl::SetTabStop(bool v) {
    FTabStop = v;
    // Without a tab stop the control can still take the focus by a mouse click; only the Tab key
    // passes it by.
    if (QWidget* w = Widget()) w->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

// Qt links tab order in pairs, so the chain is laid from front to back: for A, B, C first A to B,
// then B to C.
void TWinControl::UpdateTabChain() {
    QWidget* prev = nullptr;
    for (TControl* c : FControls) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w || !w->Widget()) continue;
        if (prev) QWidget::setTabOrder(prev, w->Widget());
        prev = w->Widget();
    }
}

bool TWinControl::Focused() const {
    QWidget* w = Widget();
    return w && w->hasFocus();
}

// One hidden or disabled control anywhere up the parent chain is enough to refuse the focus, and
// the form must be visible on top of that.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    TCustomForm* f = GetParentForm();
    return f && f->Widget() && f->Widget()->isVisible();
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (TCustomForm* f = GetParentForm(); f && f != this) f->SetActiveControl(this);
    if (QWidget* w = Widget()) {
        w->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }
}

bool TWinControl::DoKeyDown(unsigned short& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    // The handler gets the key by reference and swallows it by setting it to 0. DoKeyPress follows
    // the same rule.
    return Key == 0;
}

bool TWinControl::DoKeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
    return Key == 0;
}

QWidget* TWinControl::ClientWidget() const { return Widget(); }

void TWinControl::FontChanged() {
    TControl::FontChanged();
    // Children that use the parent's font copy it now, and each container among them repeats this
    // for its own, so a change reaches the whole subtree.
    for (TControl* c : FControls)
        if (c->ParentFont()) c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    // Controls that show this background keep their text legible on it.
    for (TControl* c : FControls) {
        if (c->ParentColor()) c->ParentColorChanged();
        else c->UpdateTextColor();
    }
}

// Gives aligned, visible controls their places by cutting strips off the client area. The flag
// turns away the nested calls that SetBounds would otherwise make for each control placed here.
void TWinControl::AlignControls() {
    if (FAligning) return;
    FAligning = true;
    QWidget* cw = ClientWidget();
    int l = 0, t = 0;
    int r = cw ? cw->width() : ClientWidth();
    int b = cw ? cw->height() : ClientHeight();
    // A form's widget may not have its final size yet, so the control's own client size counts for
    // a window.
    if (cw && cw->isWindow()) {
        r = ClientWidth();
        b = ClientHeight();
    }
    TRect area{l, t, r, b};
    AdjustClientRect(area);
    // The edges move by each aligned control's size: summed in 64 bits and
    // clamped by SetBounds, so many large controls cannot overflow them.
    long long L = area.Left, T = area.Top, R = area.Right, B = area.Bottom;
    auto place = [](TControl* c, long long x, long long y, long long w, long long h) {
        c->SetBounds(qt::ClampCoord(x), qt::ClampCoord(y), qt::ClampExtent(w), qt::ClampExtent(h));
    };
    // In the class library's order: top, bottom, left, right, then client;
    // within one alignment, controls keep their list order.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        // In an area of 200 by 100, a top control 20 high gets 0, 0, 200, 20 and moves T to 20. A
        // left one 50 wide gets 0, 20, 50, 80 and moves L to 50. The client control gets the rest:
        // 50, 20, 150, 80.
        for (TControl* c : FControls) {
            if (c->Align() != a || !c->Visible()) continue;
            switch (a) {
            case alTop: place(c, L, T, R - L, c->Height()); T += c->Height(); break;
            case alBottom: place(c, L, B - c->Height(), R - L, c->Height()); B -= c->Height(); break;
            case alLeft: place(c, L, T, c->Width(), B - T); L += c->Width(); break;
            case alRight: place(c, R - c->Width(), T, c->Width(), B - T); R -= c->Width(); break;
            case alClient: place(c, L, T, R - L, B - T); break;
            default: break;
            }
        }
    }
    FAligning = false;
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const {
    // Reports only the controls owned by Root; a child that belongs to another owner is passed
    // over.
    for (TControl* c : FControls)
        if (c->Owner() == Root) proc(c);
}

// ---- TGraphicControl, TCustomControl ----

const TClassInfo& TGraphicControl::ClassInfo() {
    static const auto info = describe<TGraphicControl, TControl>("TGraphicControl").build();
    return info;
}

namespace {
// A widget that paints through its control's canvas.
class PaintWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter&)> paint;

protected:
    void paintEvent(QPaintEvent*) override {
        // The painter lives only for this call, so nothing may keep using it after the event.
        QPainter p(this);
        if (paint) paint(p);
    }
};
}  // namespace

struct PaintAccess {
    static void paint(TCustomControl* c, QPainter& p) {
        // The canvas is tied to the painter just around Paint and released before paintEvent
        // destroys the painter.
        qt::BindCanvas(*c->FCanvas, &p);
        CallGuarded(c, [c] { c->Paint(); });
        qt::UnbindCanvas(*c->FCanvas);
    }
};

const TClassInfo& TCustomControl::ClassInfo() {
    static const auto info = describe<TCustomControl, TWinControl>("TCustomControl")
        .event("OnPaint", &TCustomControl::OnPaint)
        .build();
    return info;
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner, qt::NewWidget<PaintWidget>()), FCanvas(std::make_unique<TCanvas>()) {
    // The cast holds because the constructor has just created a PaintWidget itself. This hook
    // leads the widget's paint events to the virtual Paint, which by default calls OnPaint.
    static_cast<PaintWidget*>(Widget())->paint = [this](QPainter& p) { PaintAccess::paint(this, p); };
}

void TCustomControl::Paint() {
    if (OnPaint) OnPaint(this);
}

void RegisterControlsClasses() { RegisterClass(TCustomControl::ClassInfo()); }

}  // namespace vcl
