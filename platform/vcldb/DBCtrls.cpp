/*
 * Gives a picture control and a text editor that each follow one field of a dataset, and tells
 * screen readers what they show. Each control owns a data link whose callbacks drive it: a data
 * change loads the field into the control, and for the memo an update request writes the text
 * back. In the memo a key that would change the text asks the link to edit first, and the link's
 * answer decides whether the editor may take it. The accessibility factory, installed by the first
 * control built, wraps Qt's reading of these widgets and asks the controls for the field name, the
 * note and whether typing is accepted.
 */
#include "vcl/DBCtrls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>

#include "vcl/DBTables.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Graphics_p.h"

namespace vcl {

namespace {
// Declared ahead because the constructors call it, while its definition needs the accessible
// classes, which in turn use both controls.
void InstallDBAccessible();
}  // namespace

// ---- TDBImage ----

const TClassInfo& TDBImage::ClassInfo() {
    // Built on the first call and shared from then on. The Color default named here has to match
    // the SetColor(clWindow) in the constructor.
    static const auto info = describe<TDBImage, TCustomControl>("TDBImage")
        .redefault("Color", clWindow)
        .prop("Center", &TDBImage::Center, &TDBImage::SetCenter).def(true)
        .prop("DataField", &TDBImage::DataField, &TDBImage::SetDataField)
        .prop("DataSource", &TDBImage::DataSource, &TDBImage::SetDataSource)
        .prop("Proportional", &TDBImage::Proportional, &TDBImage::SetProportional).def(false)
        .prop("ReadOnly", &TDBImage::ReadOnly, &TDBImage::SetReadOnly).def(false)
        .prop("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch).def(false)
        .build();
    return info;
}

TDBImage::TDBImage(TComponent* AOwner)
    : TCustomControl(AOwner), FDataLink(std::make_unique<TFieldDataLink>()), FPicture(std::make_unique<TPicture>()) {
    FDataLink->SetControl(this);
    // The callback captures this, so it must not outlive the control; the destructor clears it.
    FDataLink->OnDataChange = [this](TObject*) { LoadPicture(); };
    SetColor(clWindow);
    SetBounds(0, 0, 105, 105);
    InstallDBAccessible();
}

// The handler is cleared before the source is detached: should detaching report a data change,
// LoadPicture would run on a control that is being torn down.
TDBImage::~TDBImage() {
    Destroying();
    FDataLink->OnDataChange = nullptr;
    FDataLink->SetDataSource(nullptr);
}

TDataSource* TDBImage::DataSource() const { return FDataLink->DataSource(); }

// Registers for the source's free notification, so that Notification can drop the pointer when the
// source dies first. Setting the same source again keeps its registration; null just detaches.
void TDBImage::SetDataSource(TDataSource* v) {
    if (TDataSource* old = FDataLink->DataSource(); old && old != v) old->RemoveFreeNotification(this);
    FDataLink->SetDataSource(v);
    if (v) v->FreeNotification(this);
}

const String& TDBImage::DataField() const { return FDataLink->FieldName(); }
void TDBImage::SetDataField(const String& v) { FDataLink->SetFieldName(v); }
TField* TDBImage::Field() const { return FDataLink->Field(); }
bool TDBImage::ReadOnly() const { return FDataLink->ReadOnly(); }
void TDBImage::SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }

void TDBImage::SetStretch(bool v) { FStretch = v; Invalidate(); }
void TDBImage::SetCenter(bool v) { FCenter = v; Invalidate(); }
void TDBImage::SetProportional(bool v) { FProportional = v; Invalidate(); }

// Without this the link would go on pointing at a source that has been destroyed.
void TDBImage::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

// Ends in one of four states: no field gives a blank control without a note; a value that is empty
// or neither text nor blob gives "No picture"; bytes that do not decode give "Not a picture";
// otherwise the bitmap is shown. The note is cleared first so that one from the previous record
// cannot linger, and the repaint at the end covers every one of these outcomes.
void TDBImage::LoadPicture() {
    TField* f = FDataLink->Field();
    FNote.clear();
    if (!f) {
        FPicture->SetGraphic(nullptr);
    } else {
        const TDBValue& v = f->Value();
        // Points into the field's own value rather than copying it; the copy is made when the
        // bytes are handed to the bitmap.
        const String* bytes = v.kind == TDBValue::vText || v.kind == TDBValue::vBlob ? &v.s : nullptr;
        if (!bytes || bytes->empty()) {
            FPicture->SetGraphic(nullptr);
            FNote = "No picture";
        } else {
            // The format comes from the bytes themselves.
            TBitmap b;
            // A record with undecodable bytes becomes a note instead of an error. The picture is
            // replaced after the load has succeeded, so a half-read bitmap never reaches it.
            // Exceptions of other types pass through, and then neither the note nor the repaint
            // happens.
            try {
                b.LoadFromBytes(TBytes(bytes->begin(), bytes->end()));
                FPicture->SetBitmap(&b);
            } catch (const Exception&) {
                FPicture->SetGraphic(nullptr);
                FNote = "Not a picture";
            }
        }
    }
    Invalidate();
}

// Where the picture lands in client coordinates. Proportional alone shrinks a picture that is too
// large but never enlarges; with Stretch it also enlarges; Stretch alone fills the client area and
// ignores the aspect ratio. Example: a 210x100 picture in a 105x105 client with Proportional and
// Center has the scale min(0.5, 1.05) = 0.5, so it becomes 105x50 at y = (105 - 50) / 2 = 27,
// giving {0, 27, 105, 77}.
TRect TDBImage::PictureRect() const {
    TGraphic* g = FPicture->Graphic();
    if (!g || g->Empty()) return TRect{0, 0, 0, 0};
    double W = ClientWidth(), H = ClientHeight(), pw = g->Width(), ph = g->Height();
    double w = pw, h = ph;
    if (FStretch || (FProportional && (pw > W || ph > H))) {
        if (FProportional) {
            double s = std::min(W / pw, H / ph);
            w = pw * s;
            h = ph * s;
        } else {
            w = W;
            h = H;
        }
    }
    // Adding 0.5 before the cast rounds to the nearest pixel: 49.6 becomes 50, not 49.
    int iw = static_cast<int>(w + 0.5), ih = static_cast<int>(h + 0.5);
    // A centred picture larger than the client gets a negative origin, so its middle stays in
    // view: 205 wide in 105 starts at -50.
    int x = FCenter ? (ClientWidth() - iw) / 2 : 0, y = FCenter ? (ClientHeight() - ih) / 2 : 0;
    return TRect{x, y, x + iw, y + ih};
}

void TDBImage::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    // The background goes first, since the picture may cover just part of the client area.
    c->FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});
    if (TGraphic* g = FPicture->Graphic(); g && !g->Empty()) {
        c->StretchDraw(PictureRect(), g);
    } else if (!FNote.empty()) {
        c->Font()->Assign(Font());
        // The designed black of the viewer's font meets the window colour,
        // which a dark desktop makes dark: the note keeps to a colour that
        // reads on it.
        c->Font()->SetColor(qt::FromQColor(qt::LegibleTextColor(Font()->Color(), Color())));
        int tw = c->TextWidth(FNote), th = c->TextHeight(FNote);
        // A note wider than the control starts at 2 instead of left of the edge, so its beginning
        // stays readable: 150 wide in 105 would otherwise start at -22.
        c->TextOut(std::max(2, (ClientWidth() - tw) / 2), std::max(2, (ClientHeight() - th) / 2), FNote);
    }
    TCustomControl::Paint();
}

// ---- TDBMemo ----

namespace {

// Text that the control's own key handling never sees (characters outside
// ASCII, input methods) starts editing before the editor takes it.
class MemoEditStarter : public QObject {
public:
    // The link is borrowed from the memo, not owned; the parent owns the filter.
    MemoEditStarter(QObject* parent, TFieldDataLink* link) : QObject(parent), FLink(link) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        bool text = false;
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // ASCII keys are left to DoKeyDown and DoKeyPress. The first UTF-16 unit is enough to
            // decide: é is 233 and counts, a is 97 and does not, and a character outside the basic
            // plane starts with a surrogate, which is far above 128.
            text = !k->text().isEmpty() && k->text()[0].unicode() >= 128;
        } else if (e->type() == QEvent::InputMethod) {
            text = true;
        }
        if (text) {
            bool editing = false;
            // Edit can raise an error, and an exception must not travel through Qt's event
            // dispatch. The flag starts false, so an Edit that did not finish counts as a refusal.
            CallGuarded(nullptr, [&] { editing = FLink->Edit(); });
            // Swallows the event, so the editor never shows text that the dataset would not take.
            if (!editing) return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    TFieldDataLink* FLink;
};

}  // namespace

const TClassInfo& TDBMemo::ClassInfo() {
    // ReadOnly here is the link's setting, chosen by the user of the control; the editor's own
    // read-only flag changes with the editing state and is not published.
    static const auto info = describe<TDBMemo, TCustomMemo>("TDBMemo")
        .redefault("Color", clWindow)
        .prop("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField)
        .prop("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource)
        .prop("ReadOnly", &TDBMemo::ReadOnly, &TDBMemo::SetReadOnly).def(false)
        .prop("ScrollBars", &TDBMemo::ScrollBars, &TDBMemo::SetScrollBars).def(ssNone)
        .prop("WantReturns", &TDBMemo::WantReturns, &TDBMemo::SetWantReturns).def(true)
        .prop("WantTabs", &TDBMemo::WantTabs, &TDBMemo::SetWantTabs).def(false)
        .prop("WordWrap", &TDBMemo::WordWrap, &TDBMemo::SetWordWrap).def(true)
        .event("OnChange", &TDBMemo::OnChange)
        .build();
    return info;
}

TDBMemo::TDBMemo(TComponent* AOwner) : TCustomMemo(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
    FDataLink->OnEditingChange = [this](TObject*) { EditingChange(); };
    FDataLink->OnActiveChange = [this](TObject*) { UpdateReadOnly(); };
    FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
    InstallDBAccessible();
    Widget()->installEventFilter(new MemoEditStarter(Widget(), FDataLink.get()));
    // Sets the starting state: without a source the link is not editing, so the editor begins
    // read-only.
    UpdateReadOnly();
}

// All four handlers go before the source is detached, so that no callback reaches the memo while
// it is being destroyed.
TDBMemo::~TDBMemo() {
    Destroying();
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnActiveChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FDataLink->SetDataSource(nullptr);
}

TDataSource* TDBMemo::DataSource() const { return FDataLink->DataSource(); }

void TDBMemo::SetDataSource(TDataSource* v) {
    if (TDataSource* old = FDataLink->DataSource(); old && old != v) old->RemoveFreeNotification(this);
    FDataLink->SetDataSource(v);
    if (v) v->FreeNotification(this);
    // A different source may differ in whether it is editing or can be modified, so the editor's
    // flag is worked out anew.
    UpdateReadOnly();
}

const String& TDBMemo::DataField() const { return FDataLink->FieldName(); }
void TDBMemo::SetDataField(const String& v) {
    FDataLink->SetFieldName(v);
    UpdateReadOnly();
}
TField* TDBMemo::Field() const { return FDataLink->Field(); }
bool TDBMemo::ReadOnly() const { return FDataLink->ReadOnly(); }

void TDBMemo::SetReadOnly(bool v) {
    FDataLink->SetReadOnly(v);
    UpdateReadOnly();
}

void TDBMemo::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomMemo::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) {
        FDataLink->SetDataSource(nullptr);
        UpdateReadOnly();
    }
}

// The editor takes typing only while the link edits; a key that would change
// the text first asks the link to start editing.
void TDBMemo::UpdateReadOnly() {
    // The call is qualified on purpose: the memo's own SetReadOnly would write to the link and
    // come back here without end.
    TCustomMemo::SetReadOnly(!FDataLink->Editing() || !FDataLink->CanModify());
    const bool typing = AcceptsTyping();
    // Screen readers are told when the answer of AcceptsTyping changes, not when the editor's flag
    // does. With AutoEdit, going from browsing to editing makes the editor writable but the answer
    // stays true, so nothing is announced.
    if (typing == FAcceptsTyping) return;
    FAcceptsTyping = typing;
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // In this event a set flag means that the state has changed, not that it now holds; the
        // reader then asks state() for the new values.
        changed.editable = changed.readOnly = true;
        QAccessibleStateChangeEvent e(Widget(), changed);
        QAccessible::updateAccessibility(&e);
    }
}

// Wider than the editor's own flag: it is also true while the dataset is browsing under AutoEdit,
// because the first key then starts the edit.
bool TDBMemo::AcceptsTyping() const {
    if (!FDataLink->CanModify()) return false;
    if (FDataLink->Editing()) return true;
    const TDataSource* ds = FDataLink->DataSource();
    return ds && ds->AutoEdit() && ds->State() == dsBrowse;
}

void TDBMemo::DataChange() {
    // Setting the text can run Change, which would report the loaded value to the link as the
    // user's edit. The flag holds that back, and it must be cleared on an exception too, or later
    // typing would go unreported.
    FLoading = true;
    TField* f = FDataLink->Field();
    try {
        SetText(f ? f->AsString() : String());
    } catch (...) {
        FLoading = false;
        throw;
    }
    SetModified(false);
    FLoading = false;
}

void TDBMemo::EditingChange() { UpdateReadOnly(); }

// The way back from DataChange: the link asks for the text and it goes into the field. Without a
// field nothing is written.
void TDBMemo::UpdateData() {
    if (TField* f = FDataLink->Field()) f->SetAsString(Text());
}

void TDBMemo::Change() {
    if (!FLoading) FDataLink->Modified();
    TCustomMemo::Change();
}

// Handles the editing keys that have to be caught on key down. Edit is asked before the base class
// acts, so that EditingChange can make the editor writable in time for this same key. A refusal
// returns true, which ends the key here. Ctrl+C and the arrow keys are not in the list and never
// start an edit.
bool TDBMemo::DoKeyDown(unsigned short& Key, TShiftState Shift) {
    bool edits = Key == VK_DELETE || Key == VK_BACK || (Key == VK_RETURN && WantReturns()) ||
                 (Key == 45 && Shift.Contains(ssShift)) ||
                 (Shift.Contains(ssCtrl) && (Key == 'V' || Key == 'X'));
    if (edits && !FDataLink->Edit()) return true;
    return TCustomMemo::DoKeyDown(Key, Shift);
}

bool TDBMemo::DoKeyPress(char& Key) {
    // Unsigned, because where char is signed a byte from 128 up would be negative and fail the k
    // >= 32 test.
    unsigned char k = static_cast<unsigned char>(Key);
    if (k == 27) {
        // Escape forgets what was typed and shows the field again.
        FDataLink->Reset();
        return TCustomMemo::DoKeyPress(Key);
    }
    // Tab and Return characters need care: Tab edits only with WantTabs, as it otherwise moves the
    // focus; other control characters pass without starting an edit.
    bool edits = k >= 32 || k == 8 || k == '\r' || k == '\n' || (k == '\t' && WantTabs());
    if (edits && !FDataLink->Edit()) return true;
    return TCustomMemo::DoKeyPress(Key);
}

// ---- what a screen reader hears ----

namespace {

// The picture is an image, named by its label (or a name given to it) or
// else its field, and described by its note while it shows none.
class DBImageAccessible final : public QAccessibleWidget {
public:
    explicit DBImageAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        // Qt's answer wins when there is one; the field name and the note are fallbacks.
        if (!s.isEmpty()) return s;
        const auto* image = dynamic_cast<const TDBImage*>(qt::ControlOf(widget()));
        if (!image) return s;
        if (t == QAccessible::Name) return qt::ToQ(image->DataField());
        if (t == QAccessible::Description) return qt::ToQ(image->Note());
        return s;
    }
};

// The memo's editor stays read-only for Qt until the dataset edits, while a
// key already starts that: a reader hears it editable exactly when it takes
// typing. Everything else but its name is Qt's own reading of the editor,
// which this wraps.
class DBMemoAccessible final : public QAccessibleInterface {
public:
    // Asking for the id also enters Qt's reading in the accessibility cache, which is why the
    // destructor has to take it out again.
    explicit DBMemoAccessible(QAccessibleInterface* qtOwn) : FInner(qtOwn), FInnerId(QAccessible::uniqueId(qtOwn)) {}
    ~DBMemoAccessible() override {
        // Qt's reading sits in the accessibility cache under an id of its
        // own; it goes with this one while the application runs (at exit
        // the cache deletes all it holds).
        if (QCoreApplication::instance() && QAccessible::accessibleInterface(FInnerId) == FInner)
            QAccessible::deleteAccessibleInterface(FInnerId);
    }
    bool isValid() const override { return FInner->isValid(); }
    QObject* object() const override { return FInner->object(); }
    QWindow* window() const override { return FInner->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
        return FInner->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return FInner->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return FInner->childAt(x, y); }
    QAccessibleInterface* parent() const override { return FInner->parent(); }
    QAccessibleInterface* child(int index) const override { return FInner->child(index); }
    int childCount() const override { return FInner->childCount(); }
    int indexOfChild(const QAccessibleInterface* c) const override { return FInner->indexOfChild(c); }
    // Named like the picture: by its label (or a name given to it), else its field.
    QString text(QAccessible::Text t) const override {
        QString s = FInner->text(t);
        // Just an empty name falls back to the field; other kinds of text are returned as Qt gives
        // them, empty or not.
        if (t != QAccessible::Name || !s.isEmpty()) return s;
        const auto* memo = dynamic_cast<const TDBMemo*>(qt::ControlOf(FInner->object()));
        return memo ? qt::ToQ(memo->DataField()) : s;
    }
    void setText(QAccessible::Text t, const QString& text) override { FInner->setText(t, text); }
    QRect rect() const override { return FInner->rect(); }
    QAccessible::Role role() const override { return FInner->role(); }
    QAccessible::State state() const override {
        QAccessible::State s = FInner->state();
        const auto* memo = dynamic_cast<const TDBMemo*>(qt::ControlOf(FInner->object()));
        // An object that leads to no memo is reported as read-only.
        const bool typing = memo && memo->AcceptsTyping();
        s.editable = typing;
        s.readOnly = !typing;
        return s;
    }
    QColor foregroundColor() const override { return FInner->foregroundColor(); }
    QColor backgroundColor() const override { return FInner->backgroundColor(); }
    // Hands out Qt's own text interfaces, so a reader works on the editor's content directly and
    // not through this wrapper.
    void* interface_cast(QAccessible::InterfaceType t) override { return FInner->interface_cast(t); }

private:
    QAccessibleInterface* FInner;
    QAccessible::Id FInnerId;
};

bool gAskingQt = false;  // while the memo factory asks for Qt's own reading

// Qt calls this with a class name and an object; null means that the factory has nothing to offer
// and Qt looks further.
QAccessibleInterface* DBAccessibleFactory(const QString& classname, QObject* object) {
    if (gAskingQt || !object || !object->isWidgetType()) return nullptr;
    TControl* c = qt::ControlOf(object);
    // Requires the control's main widget, so a child widget inside it is not taken for the control
    // itself.
    if (!c || c->Widget() != object) return nullptr;
    if (dynamic_cast<TDBImage*>(c)) return new DBImageAccessible(static_cast<QWidget*>(object));
    if (dynamic_cast<TDBMemo*>(c) && classname == QLatin1String("QPlainTextEdit")) {
        // The query runs through the installed factories again, this one included. While the flag
        // is set it answers null, so Qt reaches its own reading; without it the two would call
        // each other endlessly.
        gAskingQt = true;
        QAccessibleInterface* qtOwn = QAccessible::queryAccessibleInterface(object);
        gAskingQt = false;
        return qtOwn ? new DBMemoAccessible(qtOwn) : nullptr;
    }
    return nullptr;
}

void InstallDBAccessible() {
    // The static's initializer runs once, so the factory is installed a single time however many
    // controls are built.
    static const bool installed = (QAccessible::installFactory(DBAccessibleFactory), true);
    (void)installed;
}

}  // namespace

// ---- registration ----

void RegisterDBClasses() {
    // Further calls do nothing. The flag is set before the work, and the base classes are
    // registered ahead of the data controls.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterVclClasses();
    RegisterClass(TDataSource::ClassInfo());
    RegisterClass(TTable::ClassInfo());
    RegisterClass(TDBImage::ClassInfo());
    RegisterClass(TDBMemo::ClassInfo());
}

}  // namespace vcl
