/*
 * Puts a status bar and a plain-text editor with the VCL interface on top of Qt widgets. Status
 * panels hold plain data and report edits to their collection, which redraws the bar through
 * UpdatePanels unless a BeginUpdate is open. The editor keeps no text of its own on the VCL side:
 * TRichEdit and its Lines object both read and write the store inside the Qt widget. Widget
 * signals come back through RichEditAccess::Changed, which decides whether OnChange is raised now,
 * held back or dropped. Both destructors call Destroying before anything is torn down.
 */
#include "vcl/ComCtrls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStatusBar>

#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Graphics_p.h"
#include "vcl/qt/TextEditor_p.h"

namespace vcl {

namespace {

// Shared by the panel list and the editor's lines, so a bad index raises the same message with the
// offending number in it.
[[noreturn]] void badIndex(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Left alignment is the default branch, so a value outside the enumeration also ends up there. The
// vertical part is centred in each case.
Qt::Alignment ToQAlignment(TAlignment a) {
    switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// ---- TStatusPanel, TStatusPanels ----

const TClassInfo& TStatusPanel::ClassInfo() {
    static const auto info = describe<TStatusPanel, TPersistent>("TStatusPanel")
        .prop("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).def(taLeftJustify)
        .prop("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
        .prop("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth)
        .build();
    return info;
}

// Setters go through the collection's Changed rather than to the bar, so that an open BeginUpdate
// also holds back edits made to a single panel.
void TStatusPanel::SetText(const String& v) {
    FText = v;
    FBar->FPanels->Changed();
}

void TStatusPanel::SetWidth(int v) {
    // A negative width becomes 0: -5 is stored as 0. UpdatePanels hands the value straight to the
    // label's width limits.
    FWidth = std::max(0, v);
    FBar->FPanels->Changed();
}

void TStatusPanel::SetAlignment(TAlignment v) {
    FAlignment = v;
    FBar->FPanels->Changed();
}

// Searches by address, since a panel does not store its position, which shifts with each insert or
// delete before it. Gives -1 when the panel is not in the list.
int TStatusPanel::Index() const {
    const auto& items = FBar->FPanels->FItems;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this) return static_cast<int>(i);
    return -1;
}

// Writes the fields directly instead of calling the three setters, so the bar is refreshed once
// and not three times. FBar is left alone: a panel copied from another bar still belongs to this
// one.
void TStatusPanel::Assign(const TPersistent* Source) {
    if (auto* p = dynamic_cast<const TStatusPanel*>(Source)) {
        FText = p->FText;
        FWidth = p->FWidth;
        FAlignment = p->FAlignment;
        FBar->FPanels->Changed();
        return;
    }
    TPersistent::Assign(Source);
}

const TClassInfo& TStatusPanels::ClassInfo() {
    static const auto info = describe<TStatusPanels, TPersistent>("TStatusPanels").build();
    return info;
}

TStatusPanels::~TStatusPanels() = default;

// The collection keeps ownership. The pointer stays good while other panels come and go, because
// the vector holds pointers to the panels, but it dangles once this panel is deleted or the list
// is cleared.
TStatusPanel* TStatusPanels::Items(int Index) const {
    if (Index < 0 || Index >= Count()) badIndex(Index);
    return FItems[static_cast<std::size_t>(Index)].get();
}

TStatusPanel* TStatusPanels::Add() { return Insert(Count()); }

TStatusPanel* TStatusPanels::Insert(int Index) {
    // Unlike Items and Delete, Index may equal Count here, which appends; Add relies on that.
    if (Index < 0 || Index > Count()) badIndex(Index);
    auto it = FItems.insert(FItems.begin() + Index, std::make_unique<TStatusPanel>(FBar));
    Changed();
    // The iterator still holds after Changed, as refreshing the bar reads FItems without altering
    // it.
    return it->get();
}

void TStatusPanels::Delete(int Index) {
    if (Index < 0 || Index >= Count()) badIndex(Index);
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TStatusPanels::Clear() {
    FItems.clear();
    Changed();
}

void TStatusPanels::BeginUpdate() { ++FUpdateCount; }

void TStatusPanels::EndUpdate() {
    // An EndUpdate without a BeginUpdate is ignored instead of driving the count below zero. With
    // nested pairs, the outermost one refreshes the bar, whether or not anything was edited in
    // between.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TStatusPanels::Assign(const TPersistent* Source) {
    if (auto* p = dynamic_cast<const TStatusPanels*>(Source)) {
        // Without this test, assigning a list to itself would clear the source before it is
        // copied.
        if (p == this) return;
        // The copy runs as one update: for three source panels, the clear, the three Adds and the
        // three Assigns end in a single refresh.
        BeginUpdate();
        FItems.clear();
        for (const auto& item : p->FItems) Add()->Assign(item.get());
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TStatusPanels::Changed() {
    if (FUpdateCount == 0) FBar->UpdatePanels();
}

// ---- TStatusBar ----

struct TStatusBar::Impl {
    // Plain pointers: Qt's parent ownership frees the labels with the bar, and UpdatePanels
    // deletes them earlier when the panel count changes.
    std::vector<QLabel*> labels;  // one per panel, children of the bar
    QLabel* simple = nullptr;     // SimpleText, shown while SimplePanel
};

const TClassInfo& TStatusBar::ClassInfo() {
    // The redefined defaults match what the constructor sets, so a bar left at the bottom without
    // a tab stop writes neither property to a form file.
    static const auto info = describe<TStatusBar, TWinControl>("TStatusBar")
        .redefault("Align", alBottom)
        .redefault("TabStop", false)
        .prop("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).def(false)
        .prop("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText).stored(&TStatusBar::IsSimpleTextStored)
        .prop("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).def(true)
        .build();
    return info;
}

namespace {

// A screen reader hears the status bar's panels; the size grip at its end
// is a handle for the mouse, with no role a reader knows, and is left out.
class StatusBarAccessible final : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StatusBar) {}
    // The count, child and indexOfChild all work on the same filtered list, so their indexes
    // agree. If the widget has a label, the grip and another label, the count is 2 and index 1 is
    // the second label.
    int childCount() const override { return static_cast<int>(heard().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> c = heard();
        return index >= 0 && index < c.size() ? c[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The cast is there for the search's parameter type; the pointer is compared, not written
        // through. An interface not in the list, the grip included, gives -1.
        return static_cast<int>(heard().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* c = QAccessibleWidget::childAt(x, y);
        return c && IsGrip(c) ? nullptr : c;
    }

private:
    static bool IsGrip(const QAccessibleInterface* c) { return qobject_cast<QSizeGrip*>(c->object()) != nullptr; }
    QList<QAccessibleInterface*> heard() const {
        QList<QAccessibleInterface*> out;
        // The calls name the base class on purpose. An unqualified childCount or child would reach
        // the overrides above, which call heard again without end.
        for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i)
            if (QAccessibleInterface* c = QAccessibleWidget::child(i); c && !IsGrip(c)) out.append(c);
        return out;
    }
};

// Qt offers a factory many objects and class names; nullptr means "not mine" and leaves the object
// to other factories. The second test accepts the widget that a TStatusBar itself stands on, so a
// QStatusBar made elsewhere keeps Qt's standard reading.
QAccessibleInterface* StatusBarAccessibleFactory(const QString& classname, QObject* object) {
    if (classname != QLatin1String("QStatusBar") || !object || !object->isWidgetType()) return nullptr;
    if (TControl* c = qt::ControlOf(object); !dynamic_cast<TStatusBar*>(c) || c->Widget() != object) return nullptr;
    return new StatusBarAccessible(static_cast<QWidget*>(object));
}

// The factory comes before the bar's widget, whose making may already ask
// for its reading.
QStatusBar* NewStatusBarWidget() {
    qt::EnsureApplication();
    // installFactory returns nothing, so the comma expression supplies the value for the static.
    // Its initialiser runs once per process, however many bars are created.
    static const bool installed = (QAccessible::installFactory(StatusBarAccessibleFactory), true);
    (void)installed;
    return qt::NewWidget<QStatusBar>();
}

}  // namespace

// The widget is made in the base initialiser, so it exists before the panel list and before any
// call in the body. The closing UpdatePanels creates the SimpleText label even though there are no
// panels yet.
TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner, NewStatusBarWidget()), FImpl(std::make_unique<Impl>()),
      FPanels(std::make_unique<TStatusPanels>(this)) {
    auto* bar = static_cast<QStatusBar*>(Widget());
    bar->setSizeGripEnabled(true);
    bar->setFocusPolicy(Qt::NoFocus);
    SetTabStop(false);
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
    UpdatePanels();
}

TStatusBar::~TStatusBar() {
    // Comes first so that components that asked for notification hear of it while the bar is still
    // whole.
    Destroying();
    // Leaves FPanels null, which turns an UpdatePanels call during the rest of the teardown into a
    // no-op.
    FPanels.reset();
}

void TStatusBar::SetSimplePanel(bool v) {
    // The panels and SimpleText are both kept whichever is shown, so switching back and forth
    // loses nothing.
    FSimplePanel = v;
    UpdatePanels();
}

void TStatusBar::SetSimpleText(const String& v) {
    FSimpleText = v;
    UpdatePanels();
}

void TStatusBar::SetSizeGrip(bool v) {
    FSizeGrip = v;
    static_cast<QStatusBar*>(Widget())->setSizeGripEnabled(v);
}

String TStatusBar::PanelText(int Index) const {
    // In simple mode Index is not looked at. With two panels, index 2 gives SimpleText here, but
    // raises EListError when the panels are shown.
    if (FSimplePanel) return FSimpleText;
    return FPanels->Items(Index)->Text();
}

void TStatusBar::FontChanged() {
    TWinControl::FontChanged();
    // The base call has to come first, as it is the bar's updated font that is copied. Hidden
    // labels get it too, so a later switch of SimplePanel shows the right font.
    for (QLabel* l : FImpl->labels) l->setFont(Widget()->font());
    if (FImpl->simple) FImpl->simple->setFont(Widget()->font());
}

// Brings the labels in line with the panel data. It can be called at any time and as often as
// needed: labels are rebuilt when the count differs, and otherwise only rewritten.
void TStatusBar::UpdatePanels() {
    // The panel list is null before the constructor has made it and after the destructor has
    // dropped it.
    if (!FPanels) return;
    auto* bar = static_cast<QStatusBar*>(Widget());
    // Made once and then kept. It goes in ahead of the panel labels, with a stretch of 1 so that
    // it can fill the bar.
    if (!FImpl->simple) {
        FImpl->simple = new QLabel(bar);
        FImpl->simple->setTextFormat(Qt::PlainText);  // a status text (a path, a name) is never markup
        FImpl->simple->setObjectName(QStringLiteral("SimpleText"));
        bar->addWidget(FImpl->simple, 1);
    }
    auto& labels = FImpl->labels;
    // The last panel stretches, so the labels go in again whenever the set changes.
    if (static_cast<int>(labels.size()) != FPanels->Count()) {
        // removeWidget takes the label out of the bar's layout but does not free it, hence the
        // delete.
        for (QLabel* l : labels) {
            bar->removeWidget(l);
            delete l;
        }
        labels.clear();
        for (int i = 0; i < FPanels->Count(); ++i) {
            auto* l = new QLabel(bar);
            l->setTextFormat(Qt::PlainText);
            l->setObjectName(QStringLiteral("Panel%1").arg(i));
            bool last = i + 1 == FPanels->Count();
            bar->addWidget(l, last ? 1 : 0);
            labels.push_back(l);
        }
    }
    // Labels belong to positions, not to particular panels. After one insert and one delete in the
    // same update the count is unchanged, and this pass alone moves the texts to their new places.
    for (int i = 0; i < FPanels->Count(); ++i) {
        TStatusPanel* p = FPanels->Items(i);
        QLabel* l = labels[static_cast<std::size_t>(i)];
        l->setText(qt::ToQ(p->Text()));
        l->setAlignment(ToQAlignment(p->Alignment()));
        l->setMinimumWidth(p->Width());
        // Minimum and maximum together fix the width of each panel but the last. Widths 50, 80 and
        // 100 give 50 to 50, 80 to 80, and 100 to unlimited, so the last panel takes the spare
        // room.
        l->setMaximumWidth(i + 1 < FPanels->Count() ? p->Width() : QWIDGETSIZE_MAX);
        l->setVisible(!FSimplePanel);
    }
    // The simple panel covers the whole bar in place of the panels.
    FImpl->simple->setText(qt::ToQ(FSimpleText));
    FImpl->simple->setVisible(FSimplePanel);
}

// ---- text conversion for the editor ----

namespace {

using Pos = qt::TextStore::Pos;

// The editor holds its text as bytes with LF line breaks: UTF-8 shows as
// characters, any other byte as an escape, and every byte is given back as
// it came in.
String ToEditor(String bytes) {
    // Works on the by-value parameter, so the caller's string keeps its own line breaks.
    NormalizeLineBreaks(bytes);
    return bytes;
}

}  // namespace

struct RichEditAccess {
    // The cast rests on the TRichEdit constructor, which always creates a TextEditor as the
    // control's widget.
    static qt::TextEditor* widget(const TRichEdit* e) { return static_cast<qt::TextEditor*>(e->Widget()); }
    static const qt::TextStore& store(const TRichEdit* e) { return widget(e)->store(); }
    static void Changed(TRichEdit* e) {
        // Decides the fate of a text change: dropped during destruction, remembered as pending
        // under an update lock or while loading, otherwise reported at once. Several changes under
        // a lock collapse into one pending flag.
        if (e->ComponentState().Contains(csDestroying)) return;
        if (e->FChangeLock > 0 || e->ComponentState().Contains(csLoading)) {
            e->FChangePending = true;
            return;
        }
        // Cleared before the handler runs, so that a change the handler itself leaves pending is
        // not wiped out afterwards.
        e->FChangePending = false;
        if (e->OnChange) e->OnChange(e);
    }
};

// ---- TRichEditStrings ----

const TClassInfo& TRichEditStrings::ClassInfo() {
    static const auto info = describe<TRichEditStrings, TStrings>("TRichEditStrings").build();
    return info;
}

int TRichEditStrings::Count() const {
    // The store counts the piece after the final break as a line, the list does not. "a\nb" and
    // "a\nb\n" both count 2, "a\n\n" counts 2 with an empty second line, and an empty text counts
    // 0.
    const qt::TextStore& t = RichEditAccess::store(FEdit);
    // An empty last line is the end of the line before it (or of an empty text).
    return t.lineCount() - (t.line(t.lineCount() - 1).empty() ? 1 : 0);
}

String TRichEditStrings::Get(int index) const {
    if (index < 0 || index >= Count()) badIndex(index);
    return String(RichEditAccess::store(FEdit).line(index));
}

void TRichEditStrings::Put(int index, const String& s) {
    if (index < 0 || index >= Count()) badIndex(index);
    const qt::TextStore& t = RichEditAccess::store(FEdit);
    // Replaces the line's content and leaves its break in place. If s contains line breaks itself,
    // the one line turns into several.
    RichEditAccess::widget(FEdit)->replace(t.lineStart(index), t.lineEnd(index), ToEditor(s));
}

void TRichEditStrings::Insert(int index, const String& s) {
    const int n = Count();
    if (index < 0 || index > n) badIndex(index);
    const qt::TextStore& t = RichEditAccess::store(FEdit);
    String line = ToEditor(s);
    auto* w = RichEditAccess::widget(FEdit);
    // Before an existing line, the new text brings its own break and pushes that line down.
    if (index < n) {
        w->replace(t.lineStart(index), t.lineStart(index), line + '\n');
        return;
    }
    // Every line ends with a break, the new last one too.
    const bool ended = t.line(t.lineCount() - 1).empty();
    // Appending "b" to "a\n" gives "a\nb\n". Appending it to "a" first needs a break to end that
    // line, and gives the same result. An empty text counts as ended, so it becomes "b\n" without
    // a blank line in front.
    w->replace(t.size(), t.size(), ended ? line + '\n' : '\n' + line + '\n');
}

void TRichEditStrings::Delete(int index) {
    if (index < 0 || index >= Count()) badIndex(index);
    const qt::TextStore& t = RichEditAccess::store(FEdit);
    auto* w = RichEditAccess::widget(FEdit);
    // Removes the line with the break after it: deleting index 1 of "a\nb\nc" leaves "a\nc".
    // Deleting index 2 there has no following line, so the cut starts at the end of "b" and leaves
    // "a\nb". A sole line without a break empties the text.
    if (index + 1 < t.lineCount()) w->replace(t.lineStart(index), t.lineStart(index + 1), {});
    // The last line has no break of its own: take the one before it.
    else if (index > 0) w->replace(t.lineEnd(index - 1), t.size(), {});
    else w->replace(0, t.size(), {});
}

void TRichEditStrings::Clear() { FEdit->Clear(); }

String TRichEditStrings::Text() const {
    String t = FEdit->TextBytes();
    // The list form ends every line with a break, as TStrings promises, so "a\nb" reads as
    // "a\nb\n" here while TRichEdit::TextBytes returns it without the extra one. An empty text
    // stays empty.
    if (!t.empty() && t.back() != '\n') t += '\n';
    return t;
}

void TRichEditStrings::SetText(String text) { FEdit->SetTextBytes(std::move(text)); }

void TRichEditStrings::Assign(const TPersistent* Source) {
    if (auto* s = dynamic_cast<const TStrings*>(Source)) {
        // Replaces the whole text in one step rather than line by line. Assigning the lines to
        // themselves is skipped, since going through Text could add a final break.
        if (s != this) SetText(s->Text());
        return;
    }
    TStrings::Assign(Source);
}

void TRichEditStrings::BeginUpdate() {
    // Two counts are kept: this object's own, and the lock on the editor that Changed tests. The
    // first lets EndUpdate ignore an unmatched call without releasing a lock it did not take.
    ++FUpdateCount;
    ++FEdit->FChangeLock;
}

void TRichEditStrings::EndUpdate() {
    if (FUpdateCount == 0) return;
    --FUpdateCount;
    // A pending change is reported once, when the last lock goes. If the editor is still loading
    // at that point, Changed sets it pending again.
    if (--FEdit->FChangeLock == 0 && FEdit->FChangePending) RichEditAccess::Changed(FEdit);
}

// ---- TRichEdit ----

const TClassInfo& TRichEdit::ClassInfo() {
    static const auto info = describe<TRichEdit, TWinControl>("TRichEdit")
        .redefault("Color", clWindow)
        .prop("HideScrollBars", &TRichEdit::HideScrollBars, &TRichEdit::SetHideScrollBars).def(true)
        .prop("HideSelection", &TRichEdit::HideSelection, &TRichEdit::SetHideSelection).def(true)
        .prop("Lines", &TRichEdit::Lines, &TRichEdit::SetLines)
        .prop("PlainText", &TRichEdit::PlainText, &TRichEdit::SetPlainText).def(false)
        .prop("ReadOnly", &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly).def(false)
        .prop("ScrollBars", &TRichEdit::ScrollBars, &TRichEdit::SetScrollBars).def(ssNone)
        .prop("WantReturns", &TRichEdit::WantReturns, &TRichEdit::SetWantReturns).def(true)
        .prop("WantTabs", &TRichEdit::WantTabs, &TRichEdit::SetWantTabs).def(false)
        .prop("WordWrap", &TRichEdit::WordWrap, &TRichEdit::SetWordWrap).def(true)
        .event("OnChange", &TRichEdit::OnChange)
        .event("OnSelectionChange", &TRichEdit::OnSelectionChange)
        .build();
    return info;
}

TRichEdit::TRichEdit(TComponent* AOwner)
    : TWinControl(AOwner, qt::NewWidget<qt::TextEditor>()), FLines(std::make_unique<TRichEditStrings>(this)) {
    auto* w = RichEditAccess::widget(this);
    // The widget is also the connection's context object, so the connection cannot outlive it. The
    // lambda holds a bare pointer to this control, which is why the destructor cuts the connection
    // itself.
    QObject::connect(w, &qt::TextEditor::textChanged, w, [this] {
        CallGuarded(this, [this] { RichEditAccess::Changed(this); });
    });
    QObject::connect(w, &qt::TextEditor::selectionChanged, w, [this] {
        // Selection changes are not deferred: OnSelectionChange also fires inside BeginUpdate and
        // while loading, where OnChange is held back.
        if (OnSelectionChange && !ComponentState().Contains(csDestroying))
            CallGuarded(this, [this] { OnSelectionChange(this); });
    });
    // A scroll bar that is always shown is disabled while there is nothing to scroll.
    for (QScrollBar* sb : {w->horizontalScrollBar(), w->verticalScrollBar()}) {
        QObject::connect(sb, &QScrollBar::rangeChanged, sb, [sb](int min, int max) { sb->setEnabled(max > min); });
        // rangeChanged reports later changes only, so the starting state has to be set by hand.
        sb->setEnabled(sb->maximum() > sb->minimum());
    }
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    ApplyScrollBars();
    ApplySelectionPalette();
    FontChanged();
}

TRichEdit::~TRichEdit() {
    // Sets csDestroying, which the signal handlers test, before the disconnects. The widget
    // outlives this destructor body, and a late signal would otherwise reach a control whose
    // TRichEdit part is gone.
    Destroying();
    // No OnChange for the text going away with the widget.
    QObject::disconnect(RichEditAccess::widget(this), &qt::TextEditor::textChanged, nullptr, nullptr);
    QObject::disconnect(RichEditAccess::widget(this), &qt::TextEditor::selectionChanged, nullptr, nullptr);
}

void TRichEdit::SetWordWrap(bool v) {
    FWordWrap = v;
    RichEditAccess::widget(this)->setWordWrap(v);
}

void TRichEdit::SetScrollBars(TScrollStyle v) {
    FScrollBars = v;
    ApplyScrollBars();
}

void TRichEdit::SetHideScrollBars(bool v) {
    FHideScrollBars = v;
    ApplyScrollBars();
}

void TRichEdit::ApplyScrollBars() {
    // ScrollBars says which directions may have a bar, HideScrollBars when it shows. With
    // ssVertical there is never a horizontal bar; the vertical one appears as needed if
    // HideScrollBars is true, and otherwise stays visible, greyed out when there is nothing to
    // scroll.
    auto policy = [this](bool offered) {
        if (!offered) return Qt::ScrollBarAlwaysOff;
        return FHideScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    };
    auto* w = RichEditAccess::widget(this);
    w->setHorizontalScrollBarPolicy(policy(FScrollBars == ssHorizontal || FScrollBars == ssBoth));
    w->setVerticalScrollBarPolicy(policy(FScrollBars == ssVertical || FScrollBars == ssBoth));
}

void TRichEdit::SetHideSelection(bool v) {
    FHideSelection = v;
    ApplySelectionPalette();
}

void TRichEdit::ApplySelectionPalette() {
    // Without the focus the editor paints its selection in the inactive colours.
    QWidget* w = Widget();
    QPalette pal = w->palette();
    // Hiding paints the unfocused selection in the ordinary text and background colours, so it
    // blends in while the selection itself remains. Otherwise the focused colours are copied, and
    // the selection looks the same with or without focus. These are copies, so this has to run
    // again after the palette changes.
    if (FHideSelection) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Base));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::Text));
    } else {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
    }
    w->setPalette(pal);
}

void TRichEdit::SetWantTabs(bool v) {
    FWantTabs = v;
    // Qt's setting is the opposite one: it says that Tab leaves the editor, hence the negation.
    RichEditAccess::widget(this)->setTabChangesFocus(!v);
}

void TRichEdit::SetWantReturns(bool v) {
    FWantReturns = v;
    RichEditAccess::widget(this)->setWantReturns(v);
}

void TRichEdit::SetReadOnly(bool v) {
    FReadOnly = v;
    RichEditAccess::widget(this)->setReadOnly(v);
}

String TRichEdit::TextBytes() const { return RichEditAccess::widget(this)->text(); }

// Line breaks are normalised to LF first, so the bytes read back may differ from those set where
// the text had CR LF or CR.
void TRichEdit::SetTextBytes(String text) { RichEditAccess::widget(this)->setText(ToEditor(std::move(text))); }

void TRichEdit::SetTextBytes(String text, std::vector<std::uint8_t> BreakTags) {
    // The text goes in as given, without the normalising done by the overload above, together with
    // the tags that describe its breaks.
    RichEditAccess::widget(this)->setText(std::move(text), std::move(BreakTags));
}

const std::vector<std::uint8_t>& TRichEdit::BreakTags() const { return RichEditAccess::widget(this)->breakTags(); }

void TRichEdit::Clear() { SetTextBytes(String()); }

String TRichEdit::GetText() const { return TextBytes(); }

void TRichEdit::DoSetText(const String& v) { SetTextBytes(v); }

// Line and column both count from 0, and the column counts characters, not bytes. With the caret
// behind "aéb", the four bytes before it give column 3.
TPoint TRichEdit::CaretPos() const {
    auto* w = RichEditAccess::widget(this);
    const qt::TextStore& t = w->store();
    const int line = t.lineAt(w->position());
    const std::string_view text = t.line(line).substr(0, static_cast<std::size_t>(w->position() - t.lineStart(line)));
    int column = 0;
    for (std::size_t i = 0; i < text.size(); ++column) {
        char32_t cp;
        // ASCII bytes skip the decoder. The minimum step of 1 keeps the loop moving when a byte
        // does not decode; such a byte counts as one column.
        i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : std::max<std::size_t>(1, DecodeUtf8(text, i, cp));
    }
    return TPoint{column, line};
}

int TRichEdit::SelStart() const {
    auto* w = RichEditAccess::widget(this);
    // The caret may stand on either side of the anchor, so the lower one is the start: caret 4 and
    // anchor 9 give a start of 4 and a length of 5. Both are byte offsets, unlike the column in
    // CaretPos.
    return static_cast<int>(std::min(w->position(), w->anchor()));
}

void TRichEdit::SetSelStart(int v) {
    const Pos p = std::max(0, v);
    // Collapses the selection, so SelStart has to be set before SelLength. A negative value
    // becomes 0.
    RichEditAccess::widget(this)->setSelection(p, p);
}

int TRichEdit::SelLength() const {
    auto* w = RichEditAccess::widget(this);
    return static_cast<int>(std::max(w->position(), w->anchor()) - std::min(w->position(), w->anchor()));
}

void TRichEdit::SetSelLength(int v) {
    auto* w = RichEditAccess::widget(this);
    // Keeps the lower end of the current selection and moves the other end. A negative length
    // collapses it to the start.
    const Pos start = std::min(w->position(), w->anchor());
    w->setSelection(start, start + std::max(0, v));
}

String TRichEdit::SelText() const { return RichEditAccess::widget(this)->selectedText(); }

void TRichEdit::SetSelText(const String& v) { RichEditAccess::widget(this)->insertText(ToEditor(v)); }

void TRichEdit::SelectAll() { RichEditAccess::widget(this)->selectAll(); }

// Inserting nothing in place of the selection removes it.
void TRichEdit::ClearSelection() { RichEditAccess::widget(this)->insertText({}); }

bool TRichEdit::Modified() const { return RichEditAccess::widget(this)->isModified(); }

void TRichEdit::SetModified(bool v) { RichEditAccess::widget(this)->setModified(v); }

bool TRichEdit::CanUndo() const { return RichEditAccess::widget(this)->canUndo(); }

bool TRichEdit::CanRedo() const { return RichEditAccess::widget(this)->canRedo(); }

void TRichEdit::Undo() { RichEditAccess::widget(this)->undo(); }

void TRichEdit::Redo() { RichEditAccess::widget(this)->redo(); }

void TRichEdit::ClearUndo() { RichEditAccess::widget(this)->clearUndo(); }

void TRichEdit::CopyToClipboard() { RichEditAccess::widget(this)->copy(); }

void TRichEdit::CutToClipboard() { RichEditAccess::widget(this)->cut(); }

void TRichEdit::PasteFromClipboard() { RichEditAccess::widget(this)->paste(); }

void TRichEdit::FontChanged() {
    TWinControl::FontChanged();
    // Tab stops every eight spaces of the editor's font.
    QWidget* w = Widget();
    // The fractional metrics matter because the width is multiplied: a space of 4.5 pixels gives
    // 36, where a width cut to 4 would give 32 and drift from eight typed spaces.
    RichEditAccess::widget(this)->setTabStopDistance(8 * QFontMetricsF(w->font()).horizontalAdvance(QLatin1Char(' ')));
    ApplySelectionPalette();
}

void TRichEdit::ColorChanged() {
    TWinControl::ColorChanged();
    // A hidden selection is painted in a copy of the background colour, which would show as a
    // patch of the old colour if it were not taken again.
    ApplySelectionPalette();
}

void TRichEdit::Loaded() {
    TWinControl::Loaded();
    // The designed text is where the editor starts, not a change of the user's.
    RichEditAccess::widget(this)->setModified(false);
    // Text set while csLoading was on left a change pending. Without this, the first later
    // EndUpdate would raise OnChange for the text from the form file.
    FChangePending = false;
}

// Lets the two controls be found by class name. Panels, panel lists and editor lines are not
// registered, as their controls create them.
void RegisterComCtrlsClasses() {
    RegisterClass(TStatusBar::ClassInfo());
    RegisterClass(TRichEdit::ClassInfo());
}

}  // namespace vcl
