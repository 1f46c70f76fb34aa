#include "vcl/ComCtrls.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Graphics_p.h"

namespace vcl {

namespace {

[[noreturn]] void badIndex(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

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

void TStatusPanel::SetText(const String& v) {
    FText = v;
    FBar->FPanels->Changed();
}

void TStatusPanel::SetWidth(int v) {
    FWidth = std::max(0, v);
    FBar->FPanels->Changed();
}

void TStatusPanel::SetAlignment(TAlignment v) {
    FAlignment = v;
    FBar->FPanels->Changed();
}

int TStatusPanel::Index() const {
    const auto& items = FBar->FPanels->FItems;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this) return static_cast<int>(i);
    return -1;
}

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

TStatusPanel* TStatusPanels::Items(int Index) const {
    if (Index < 0 || Index >= Count()) badIndex(Index);
    return FItems[static_cast<std::size_t>(Index)].get();
}

TStatusPanel* TStatusPanels::Add() { return Insert(Count()); }

TStatusPanel* TStatusPanels::Insert(int Index) {
    if (Index < 0 || Index > Count()) badIndex(Index);
    auto it = FItems.insert(FItems.begin() + Index, std::make_unique<TStatusPanel>(FBar));
    Changed();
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
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TStatusPanels::Assign(const TPersistent* Source) {
    if (auto* p = dynamic_cast<const TStatusPanels*>(Source)) {
        if (p == this) return;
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
    std::vector<QLabel*> labels;  // one per panel, children of the bar
    QLabel* simple = nullptr;     // SimpleText, shown while SimplePanel
};

const TClassInfo& TStatusBar::ClassInfo() {
    static const auto info = describe<TStatusBar, TWinControl>("TStatusBar")
        .redefault("Align", alBottom)
        .redefault("TabStop", false)
        .prop("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).def(false)
        .prop("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText).stored(&TStatusBar::IsSimpleTextStored)
        .prop("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).def(true)
        .build();
    return info;
}

TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner, qt::NewWidget<QStatusBar>()), FImpl(std::make_unique<Impl>()),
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
    Destroying();
    FPanels.reset();
}

void TStatusBar::SetSimplePanel(bool v) {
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
    if (FSimplePanel) return FSimpleText;
    return FPanels->Items(Index)->Text();
}

void TStatusBar::FontChanged() {
    TWinControl::FontChanged();
    for (QLabel* l : FImpl->labels) l->setFont(Widget()->font());
    if (FImpl->simple) FImpl->simple->setFont(Widget()->font());
}

void TStatusBar::UpdatePanels() {
    if (!FPanels) return;
    auto* bar = static_cast<QStatusBar*>(Widget());
    if (!FImpl->simple) {
        FImpl->simple = new QLabel(bar);
        FImpl->simple->setObjectName(QStringLiteral("SimpleText"));
        bar->addWidget(FImpl->simple, 1);
    }
    auto& labels = FImpl->labels;
    // The last panel stretches, so the labels go in again whenever the set changes.
    if (static_cast<int>(labels.size()) != FPanels->Count()) {
        for (QLabel* l : labels) {
            bar->removeWidget(l);
            delete l;
        }
        labels.clear();
        for (int i = 0; i < FPanels->Count(); ++i) {
            auto* l = new QLabel(bar);
            l->setObjectName(QStringLiteral("Panel%1").arg(i));
            bool last = i + 1 == FPanels->Count();
            bar->addWidget(l, last ? 1 : 0);
            labels.push_back(l);
        }
    }
    for (int i = 0; i < FPanels->Count(); ++i) {
        TStatusPanel* p = FPanels->Items(i);
        QLabel* l = labels[static_cast<std::size_t>(i)];
        l->setText(qt::ToQ(p->Text()));
        l->setAlignment(ToQAlignment(p->Alignment()));
        l->setMinimumWidth(p->Width());
        l->setMaximumWidth(i + 1 < FPanels->Count() ? p->Width() : QWIDGETSIZE_MAX);
        l->setVisible(!FSimplePanel);
    }
    // The simple panel covers the whole bar in place of the panels.
    FImpl->simple->setText(qt::ToQ(FSimpleText));
    FImpl->simple->setVisible(FSimplePanel);
}

// ---- text conversion for the editor ----

namespace {

// UTF-8 when the bytes are valid UTF-8, Latin-1 otherwise (every byte one
// character), so no byte of an 8-bit text is lost.
QString DecodeText(std::string_view bytes, bool* latin1 = nullptr) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString r = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    bool bad = utf8.hasError();
    if (bad) r = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (latin1) *latin1 = bad;
    return r;
}

bool AllLatin1(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Latin-1 for a Latin-1 text that still fits it, UTF-8 otherwise.
String EncodeText(QStringView s, bool latin1) {
    QByteArray b = latin1 && AllLatin1(s) ? s.toLatin1() : s.toUtf8();
    return String(b.constData(), static_cast<std::size_t>(b.size()));
}

// Bytes one character of the document takes in TextBytes (a surrogate
// pair counts 2 + 2, a break between lines 1).
int EncodedLength(QChar c, bool latin1) {
    char16_t u = c.unicode();
    if (u < 0x80 || (latin1 && u < 0x100)) return 1;
    if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator) return 1;  // LF in the text
    if (u < 0x800 || c.isSurrogate()) return 2;
    return 3;
}

long long EncodedLength(QStringView s, bool latin1) {
    long long n = 0;
    for (QChar c : s) n += EncodedLength(c, latin1);
    return n;
}

// CR LF and lone CR become LF: the document's blocks are the lines.
String NormalizeBreaks(std::string_view text) {
    String r;
    r.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            r += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            r += c;
        }
    }
    return r;
}

// Block and line separators as LF.
QString PlainBreaks(QString s) {
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return s;
}

// The editor's widget: Enter follows WantReturns, and Shift+Enter or
// Ctrl+Enter break the line like Enter (never a soft break inside a line).
class RichEditWidget : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    const TRichEdit* edit = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            bool ctrl = e->modifiers() & Qt::ControlModifier;
            if (edit && !edit->WantReturns() && !ctrl) {
                e->ignore();
                return;
            }
            if (!isReadOnly()) {
                textCursor().insertBlock();
                ensureCursorVisible();
            }
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

}  // namespace

struct RichEditAccess {
    static RichEditWidget* widget(const TRichEdit* e) { return static_cast<RichEditWidget*>(e->Widget()); }
    static QTextDocument* doc(const TRichEdit* e) { return widget(e)->document(); }
    // Byte offset in TextBytes of a document position, and back: one pass
    // over the raw text, which is far cheaper than a copy of every line.
    static long long BytesAt(const TRichEdit* e, int pos) {
        QString raw = doc(e)->toRawText();
        pos = std::clamp(pos, 0, static_cast<int>(raw.size()));
        return EncodedLength(QStringView(raw).left(pos), e->FLatin1);
    }
    static int PositionAt(const TRichEdit* e, long long bytes) {
        if (bytes <= 0) return 0;
        QString raw = doc(e)->toRawText();
        const QChar* p = raw.constData();
        qsizetype n = raw.size(), i = 0;
        long long acc = 0;
        while (i < n) {
            // Stop before a character the offset would split.
            bool pair = p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate();
            long long cl = pair ? 4 : EncodedLength(p[i], e->FLatin1);
            if (acc + cl > bytes) break;
            acc += cl;
            i += pair ? 2 : 1;
        }
        return static_cast<int>(i);
    }
    static void Changed(TRichEdit* e) {
        if (e->ComponentState().Contains(csDestroying)) return;
        if (e->FChangeLock > 0 || e->ComponentState().Contains(csLoading)) {
            e->FChangePending = true;
            return;
        }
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
    QTextDocument* d = RichEditAccess::doc(FEdit);
    int n = d->blockCount();
    // An empty last block is the end of the line before it (or of an empty text).
    if (d->lastBlock().length() <= 1) --n;
    return n;
}

String TRichEditStrings::Get(int index) const {
    if (index < 0 || index >= Count()) badIndex(index);
    return EncodeText(RichEditAccess::doc(FEdit)->findBlockByNumber(index).text(), FEdit->FLatin1);
}

void TRichEditStrings::Put(int index, const String& s) {
    if (index < 0 || index >= Count()) badIndex(index);
    QTextBlock b = RichEditAccess::doc(FEdit)->findBlockByNumber(index);
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(DecodeText(NormalizeBreaks(s)));
}

void TRichEditStrings::Insert(int index, const String& s) {
    int n = Count();
    if (index < 0 || index > n) badIndex(index);
    QTextDocument* d = RichEditAccess::doc(FEdit);
    QString line = DecodeText(NormalizeBreaks(s));
    if (index < n) {
        QTextCursor c(d->findBlockByNumber(index));
        c.insertText(line + QLatin1Char('\n'));
        return;
    }
    QTextCursor c(d);
    c.movePosition(QTextCursor::End);
    // Every line ends with a break, the new last one too.
    if (d->lastBlock().length() <= 1) c.insertText(line + QLatin1Char('\n'));
    else c.insertText(QLatin1Char('\n') + line + QLatin1Char('\n'));
}

void TRichEditStrings::Delete(int index) {
    if (index < 0 || index >= Count()) badIndex(index);
    QTextDocument* d = RichEditAccess::doc(FEdit);
    QTextBlock b = d->findBlockByNumber(index);
    QTextCursor c(d);
    if (b.next().isValid()) {
        c.setPosition(b.position());
        c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
    } else if (index > 0) {
        // The last line has no break of its own: take the one before it.
        QTextBlock prev = b.previous();
        c.setPosition(prev.position() + prev.length() - 1);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        c.select(QTextCursor::Document);
    }
    c.removeSelectedText();
}

void TRichEditStrings::Clear() { FEdit->Clear(); }

String TRichEditStrings::Text() const {
    String t = FEdit->TextBytes();
    if (!t.empty() && t.back() != '\n') t += '\n';
    return t;
}

void TRichEditStrings::SetText(const String& text) { FEdit->SetTextBytes(text); }

void TRichEditStrings::Assign(const TPersistent* Source) {
    if (auto* s = dynamic_cast<const TStrings*>(Source)) {
        if (s != this) SetText(s->Text());
        return;
    }
    TStrings::Assign(Source);
}

void TRichEditStrings::BeginUpdate() {
    ++FUpdateCount;
    ++FEdit->FChangeLock;
}

void TRichEditStrings::EndUpdate() {
    if (FUpdateCount == 0) return;
    --FUpdateCount;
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
        .build();
    return info;
}

TRichEdit::TRichEdit(TComponent* AOwner)
    : TWinControl(AOwner, qt::NewWidget<RichEditWidget>()), FLines(std::make_unique<TRichEditStrings>(this)) {
    auto* w = RichEditAccess::widget(this);
    w->edit = this;
    w->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    w->setTabChangesFocus(true);
    w->setUndoRedoEnabled(true);
    QObject::connect(w, &QPlainTextEdit::textChanged, w, [this] {
        CallGuarded(this, [this] { RichEditAccess::Changed(this); });
    });
    // A scroll bar that is always shown is disabled while there is nothing to scroll.
    for (QScrollBar* sb : {w->horizontalScrollBar(), w->verticalScrollBar()}) {
        QObject::connect(sb, &QScrollBar::rangeChanged, sb, [sb](int min, int max) { sb->setEnabled(max > min); });
        sb->setEnabled(sb->maximum() > sb->minimum());
    }
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    ApplyScrollBars();
    ApplySelectionPalette();
    FontChanged();
}

TRichEdit::~TRichEdit() {
    Destroying();
    // No OnChange for the text going away with the widget.
    QObject::disconnect(RichEditAccess::widget(this), &QPlainTextEdit::textChanged, nullptr, nullptr);
}

void TRichEdit::SetWordWrap(bool v) {
    FWordWrap = v;
    RichEditAccess::widget(this)->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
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
    RichEditAccess::widget(this)->setTabChangesFocus(!v);
}

void TRichEdit::SetReadOnly(bool v) {
    FReadOnly = v;
    auto* w = RichEditAccess::widget(this);
    w->setReadOnly(v);
    // Read-only text can still be selected and copied with the keyboard.
    if (v) w->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

String TRichEdit::TextBytes() const {
    return EncodeText(PlainBreaks(RichEditAccess::doc(this)->toRawText()), FLatin1);
}

void TRichEdit::SetTextBytes(const String& text) {
    bool latin1 = false;
    QString q = text.find('\r') == String::npos ? DecodeText(text, &latin1) : DecodeText(NormalizeBreaks(text), &latin1);
    FLatin1 = latin1;
    auto* w = RichEditAccess::widget(this);
    // One document change for the whole text, however long.
    w->setPlainText(q);
    w->document()->setModified(false);
}

void TRichEdit::Clear() {
    FLatin1 = false;
    RichEditAccess::widget(this)->clear();
}

String TRichEdit::GetText() const { return TextBytes(); }

void TRichEdit::DoSetText(const String& v) { SetTextBytes(v); }

int TRichEdit::SelStart() const {
    return static_cast<int>(RichEditAccess::BytesAt(this, RichEditAccess::widget(this)->textCursor().selectionStart()));
}

void TRichEdit::SetSelStart(int v) {
    auto* w = RichEditAccess::widget(this);
    QTextCursor c = w->textCursor();
    c.setPosition(RichEditAccess::PositionAt(this, v));
    w->setTextCursor(c);
}

int TRichEdit::SelLength() const {
    QTextCursor c = RichEditAccess::widget(this)->textCursor();
    return static_cast<int>(RichEditAccess::BytesAt(this, c.selectionEnd()) -
                            RichEditAccess::BytesAt(this, c.selectionStart()));
}

void TRichEdit::SetSelLength(int v) {
    auto* w = RichEditAccess::widget(this);
    QTextCursor c = w->textCursor();
    int start = c.selectionStart();
    long long startBytes = RichEditAccess::BytesAt(this, start);
    c.setPosition(start);
    c.setPosition(RichEditAccess::PositionAt(this, startBytes + std::max(0, v)), QTextCursor::KeepAnchor);
    w->setTextCursor(c);
}

String TRichEdit::SelText() const {
    return EncodeText(PlainBreaks(RichEditAccess::widget(this)->textCursor().selectedText()), FLatin1);
}

void TRichEdit::SetSelText(const String& v) {
    RichEditAccess::widget(this)->textCursor().insertText(DecodeText(NormalizeBreaks(v)));
}

void TRichEdit::SelectAll() { RichEditAccess::widget(this)->selectAll(); }

void TRichEdit::ClearSelection() { RichEditAccess::widget(this)->textCursor().removeSelectedText(); }

bool TRichEdit::Modified() const { return RichEditAccess::doc(this)->isModified(); }

void TRichEdit::SetModified(bool v) { RichEditAccess::doc(this)->setModified(v); }

bool TRichEdit::CanUndo() const { return RichEditAccess::doc(this)->isUndoAvailable(); }

bool TRichEdit::CanRedo() const { return RichEditAccess::doc(this)->isRedoAvailable(); }

void TRichEdit::Undo() { RichEditAccess::widget(this)->undo(); }

void TRichEdit::Redo() { RichEditAccess::widget(this)->redo(); }

void TRichEdit::ClearUndo() { RichEditAccess::doc(this)->clearUndoRedoStacks(); }

void TRichEdit::CopyToClipboard() { RichEditAccess::widget(this)->copy(); }

void TRichEdit::CutToClipboard() { RichEditAccess::widget(this)->cut(); }

void TRichEdit::PasteFromClipboard() { RichEditAccess::widget(this)->paste(); }

void TRichEdit::FontChanged() {
    TWinControl::FontChanged();
    // Tab stops every eight spaces of the editor's font.
    QWidget* w = Widget();
    RichEditAccess::widget(this)->setTabStopDistance(8 * QFontMetricsF(w->font()).horizontalAdvance(QLatin1Char(' ')));
    ApplySelectionPalette();
}

void TRichEdit::ColorChanged() {
    TWinControl::ColorChanged();
    ApplySelectionPalette();
}

void TRichEdit::Loaded() {
    TWinControl::Loaded();
    // The designed text is where the editor starts, not a change of the user's.
    RichEditAccess::doc(this)->setModified(false);
    FChangePending = false;
}

void RegisterComCtrlsClasses() {
    RegisterClass(TStatusBar::ClassInfo());
    RegisterClass(TRichEdit::ClassInfo());
}

}  // namespace vcl
