#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <cstdlib>
#include <cstring>
#include <map>

#include "vcl/qt/StdCtrls_p.h"

namespace vcl {

// ---- type information ----

const TTypeInfo& BorderStyleTypeInfo() {
    static const auto t = EnumTypeInfo("TBorderStyle", {"bsNone", "bsSingle"});
    return t;
}
const TTypeInfo& LeftRightTypeInfo() {
    static const auto t = EnumTypeInfo("TLeftRight", {"taLeftJustify", "taRightJustify"});
    return t;
}
const TTypeInfo& TypeInfoOf(TEditCharCase*) {
    static const auto t = EnumTypeInfo("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
    return t;
}
const TTypeInfo& TypeInfoOf(TScrollStyle*) {
    static const auto t = EnumTypeInfo("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    return t;
}
const TTypeInfo& TypeInfoOf(TTextLayout*) {
    static const auto t = EnumTypeInfo("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
    return t;
}
const TTypeInfo& TypeInfoOf(TCheckBoxState*) {
    static const auto t = EnumTypeInfo("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
    return t;
}

namespace qt {

QString StripAccel(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') r += u'&';
            ++i;
            if (i < s.size() && s[i] != u'&') r += s[i];
            continue;
        }
        r += s[i];
    }
    return r;
}

QString EscapeAccel(const QString& s) {
    QString r = s;
    r.replace(u'&', QStringLiteral("&&"));
    return r;
}

}  // namespace qt

namespace {

// Events while a form file is read, or during destruction, are not the
// user's and not the program's: handlers stay quiet then.
bool Quiet(const TComponent* c) {
    TComponentState s = c->ComponentState();
    return s.Contains(csReading) || s.Contains(csDestroying);
}

QString ApplyCase(const QString& s, TEditCharCase c) {
    switch (c) {
    case ecUpperCase: return s.toUpper();
    case ecLowerCase: return s.toLower();
    default: return s;
    }
}

// Converts what the user types or pastes to the edit's character case.
// In a masked edit the text is a secret, so the conversion leaves no copy
// of it behind (see qt::ApplySecretCase).
class CaseValidator : public QValidator {
public:
    CaseValidator(QObject* parent, const TEditCharCase* mode, const char* mask)
        : QValidator(parent), FMode(mode), FMask(mask) {}
    State validate(QString& input, int&) const override {
        if (*FMode == ecNormal) return Acceptable;
        if (*FMask) qt::ApplySecretCase(input, *FMode == ecUpperCase);
        else input = ApplyCase(input, *FMode);
        return Acceptable;
    }

private:
    const TEditCharCase* FMode;
    const char* FMask;
};

class EditWidget : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    bool autoSelect = true;

protected:
    // Qt selects the whole text on keyboard focus; without AutoSelect the
    // cursor just goes to the end.
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        if (!autoSelect && hasSelectedText()) deselect();
    }
};

QLineEdit* EditOf(const TControl* c) { return static_cast<QLineEdit*>(c->Widget()); }

}  // namespace

// ---- TCustomEdit ----

const TClassInfo& TCustomEdit::ClassInfo() {
    static const auto info = describe<TCustomEdit, TWinControl>("TCustomEdit").build();
    return info;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner, qt::NewWidget<EditWidget>()) {
    QLineEdit* le = EditOf(this);
    le->setValidator(new CaseValidator(le, &FCharCase, &FPasswordChar));
    QObject::connect(le, &QLineEdit::textChanged, le, [this] {
        if (Quiet(this)) return;
        CallGuarded(this, [this] { Change(); });
    });
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
}

TCustomEdit::~TCustomEdit() {
    Destroying();
    QObject::disconnect(EditOf(this), &QLineEdit::textChanged, nullptr, nullptr);
    if (FPasswordChar) qt::WipeSecret(EditOf(this));
}

String TCustomEdit::GetText() const {
    return FPasswordChar ? qt::SecretText(EditOf(this)) : qt::FromQ(EditOf(this)->text());
}

void TCustomEdit::DoSetText(const String& v) {
    QLineEdit* le = EditOf(this);
    if (FPasswordChar) {
        QString q = qt::ToQ(v);
        if (FCharCase != ecNormal) qt::ApplySecretCase(q, FCharCase == ecUpperCase);
        if (q == le->text()) {
            qt::WipeQString(q);
            return;
        }
        // What was typed goes before anything replaces it.
        const bool had = !le->text().isEmpty();
        qt::WipeSecret(le);
        if (!q.isEmpty()) le->setText(q);
        else if (had && !Quiet(this)) CallGuarded(this, [this] { Change(); });
        qt::WipeQString(q);
        return;
    }
    QString q = ApplyCase(qt::ToQ(v), FCharCase);
    if (q == le->text()) return;
    le->setText(q);
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomEdit::SetPasswordChar(char v) {
    if (v == FPasswordChar) return;
    FPasswordChar = v;
    qt::SetMaskCharacter(EditOf(this), v);
    if (v) qt::WatchSecret(EditOf(this));
}

void TCustomEdit::SetReadOnly(bool v) {
    FReadOnly = v;
    EditOf(this)->setReadOnly(v);
}

void TCustomEdit::SetMaxLength(int v) {
    if (v < 0) v = 0;
    FMaxLength = v;
    // Qt's own limit (32767) is the widget's default.
    EditOf(this)->setMaxLength(v == 0 ? 32767 : v);
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
    FCharCase = v;
    QLineEdit* le = EditOf(this);
    if (FPasswordChar) {
        if (v == ecNormal || le->text().isEmpty()) return;
        QString q = le->text();
        qt::ApplySecretCase(q, v == ecUpperCase);
        if (q == le->text()) {
            qt::WipeQString(q);
            return;
        }
        qt::WipeSecret(le);
        le->setText(q);
        qt::WipeQString(q);
        return;
    }
    QString q = ApplyCase(le->text(), v);
    if (q != le->text()) le->setText(q);
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
    FBorderStyle = v == bsNone ? bsNone : bsSingle;
    EditOf(this)->setFrame(FBorderStyle == bsSingle);
}

void TCustomEdit::SetAutoSelect(bool v) {
    FAutoSelect = v;
    static_cast<EditWidget*>(Widget())->autoSelect = v;
}

bool TCustomEdit::Modified() const { return EditOf(this)->isModified(); }
void TCustomEdit::SetModified(bool v) { EditOf(this)->setModified(v); }
void TCustomEdit::SelectAll() { EditOf(this)->selectAll(); }
String TCustomEdit::SelText() const { return qt::FromQ(EditOf(this)->selectedText()); }

const TClassInfo& TEdit::ClassInfo() {
    static const auto info = describe<TEdit, TCustomEdit>("TEdit")
        .redefault("Color", clWindow)
        .prop("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).def(true)
        .prop("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).type(BorderStyleTypeInfo()).def(bsSingle)
        .prop("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).def(ecNormal)
        .prop("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).def(0)
        .prop("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).def('\0')
        .prop("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).def(false)
        .prop("Text", &TEdit::Text, &TEdit::SetText).stored(&TEdit::IsTextStored)
        .event("OnChange", &TEdit::OnChange)
        .build();
    return info;
}

namespace qt {
namespace {

// Qt takes a line edit's mask character from its style.
class MaskStyle : public QProxyStyle {
public:
    MaskStyle(QChar mask, QStyle* base) : QProxyStyle(base), FMask(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return FMask.unicode();
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    QChar FMask;
};

}  // namespace

namespace {
// The undo history of a line edit records one command per character typed
// or removed; the property counts at least that many since the last wipe.
constexpr const char* kEditsProperty = "zelSecretEdits";
constexpr const char* kWatchedProperty = "zelSecretWatched";
// The longest selection since the last change.
constexpr const char* kSelectedProperty = "zelSecretSelected";
// Room for typing: a password longer than this regrows the buffer.
constexpr qsizetype kSecretRoom = 256;

// Fills the edit with n harmless characters and removes them again, all
// in place: the undo commands the secret left are overwritten by these,
// and the text buffer keeps room for n characters.
// The history is overwritten from its start onwards, so a history longer
// than the widget's longest text is filled in rounds: each round's insertion
// and removal record a command per character, after the last round's.
void FillAndEmpty(QLineEdit* edit, qsizetype n) {
    constexpr qsizetype kLongest = 32767;  // the widget's own limit
    const int maxLength = edit->maxLength();
    edit->setMaxLength(static_cast<int>(kLongest));
    for (qsizetype done = 0; done < n;) {
        const qsizetype round = std::min(kLongest, n - done);
        edit->insert(QString(round, QChar(u' ')));
        edit->selectAll();
        edit->del();
        done += 2 * round;
    }
    edit->setMaxLength(maxLength);
    edit->setModified(false);
}

// Zeroes a string's whole block, whoever else holds it.
void ZeroBlock(QString& s) {
    auto& d = s.data_ptr();
    if (!d.data() || !d.isMutable()) return;
    char16_t* block = d.data() - d.freeSpaceAtBegin();
    explicit_bzero(block, static_cast<std::size_t>(d.constAllocatedCapacity()) * sizeof(char16_t));
}
}  // namespace

void ApplySecretCase(QString& s, bool upper) {
    const qsizetype n = s.size();
    QString out;
    out.reserve(std::max(n, kSecretRoom));
    out.resize(n);
    const char16_t* from = reinterpret_cast<const char16_t*>(s.constData());
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    bool changed = false;
    for (qsizetype i = 0; i < n; ++i) {
        // Simple case mapping, one code point for one: the length stays.
        if (QChar::isHighSurrogate(from[i]) && i + 1 < n && QChar::isLowSurrogate(from[i + 1])) {
            const char32_t c = QChar::surrogateToUcs4(from[i], from[i + 1]);
            char32_t m = upper ? QChar::toUpper(c) : QChar::toLower(c);
            if (!QChar::requiresSurrogates(m)) m = c;
            to[i] = QChar::highSurrogate(m);
            to[i + 1] = QChar::lowSurrogate(m);
            changed |= m != c;
            ++i;
            continue;
        }
        const char32_t m = upper ? QChar::toUpper(char32_t(from[i])) : QChar::toLower(char32_t(from[i]));
        to[i] = QChar::requiresSurrogates(m) ? from[i] : static_cast<char16_t>(m);
        changed |= to[i] != from[i];
    }
    if (!changed) {
        WipeQString(out);
        return;
    }
    ZeroBlock(s);
    s = std::move(out);
}

void WipeQString(QString& s) {
    auto& d = s.data_ptr();
    if (d.data() && !d.needsDetach()) {
        char16_t* block = d.data() - d.freeSpaceAtBegin();
        explicit_bzero(block, static_cast<std::size_t>(d.constAllocatedCapacity()) * sizeof(char16_t));
    }
    s = QString();
}

void WatchSecret(QLineEdit* edit) {
    if (edit->property(kWatchedProperty).toBool()) return;
    edit->setProperty(kWatchedProperty, true);
    edit->setProperty(kEditsProperty, static_cast<qlonglong>(edit->text().size()));
    // A change removes r characters of the old text and inserts r + d in
    // their place (d, the change in length, may be negative), one command
    // each, plus a separator and a selection: at most 2r + |d| + 2. What it
    // removes is what was selected before it, or one character (a word is
    // selected first), so the longest selection since the last change
    // bounds r. Only lengths are kept here, never the text.
    QObject::connect(edit, &QLineEdit::selectionChanged, edit, [edit] {
        const qlonglong sel = edit->selectionLength();
        if (sel > edit->property(kSelectedProperty).toLongLong()) edit->setProperty(kSelectedProperty, sel);
    });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, last = edit->text().size()](const QString& t) mutable {
        const qlonglong d = std::abs(static_cast<qlonglong>(t.size()) - last);
        const qlonglong r = std::min<qlonglong>(last, std::max<qlonglong>(edit->property(kSelectedProperty).toLongLong(), 1));
        edit->setProperty(kEditsProperty, edit->property(kEditsProperty).toLongLong() + 2 * r + d + 3);
        edit->setProperty(kSelectedProperty, static_cast<qlonglong>(edit->selectionLength()));
        last = t.size();
    });
    if (edit->text().isEmpty()) {
        const bool blocked = edit->blockSignals(true);
        FillAndEmpty(edit, kSecretRoom);
        edit->blockSignals(blocked);
    }
}

void WipeSecret(QLineEdit* edit) {
    const bool blocked = edit->blockSignals(true);
    const qsizetype edits = edit->property(kEditsProperty).toLongLong();
    QString text = edit->text();  // the widget's own buffer, shared
    edit->setText(QString());     // the widget lets go of it; its history is emptied, keeping its room
    WipeQString(text);
    FillAndEmpty(edit, std::max(edits + 2, kSecretRoom));
    edit->setProperty(kEditsProperty, 0);
    edit->setProperty(kSelectedProperty, 0);
    edit->blockSignals(blocked);
}

String SecretText(const QLineEdit* edit) {
    QByteArray b = edit->text().toUtf8();
    String r(b.constData(), static_cast<std::size_t>(b.size()));
    if (!b.isEmpty()) explicit_bzero(b.data(), static_cast<std::size_t>(b.size()));
    return r;
}

void SetMaskCharacter(QLineEdit* edit, char mask) {
    if (mask == '\0') {
        edit->setEchoMode(QLineEdit::Normal);
        return;
    }
    static std::map<unsigned char, QStyle*> styles;
    auto code = static_cast<unsigned char>(mask);
    QStyle*& style = styles[code];
    if (!style) {
        style = new MaskStyle(QChar(code), QStyleFactory::create(QApplication::style()->name()));
        style->setParent(QApplication::instance());
    }
    if (edit->style() != style) edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

}  // namespace qt

// ---- TCustomLabel ----

namespace {

class LabelWidget : public qt::Clickable<QLabel> {
public:
    using Clickable::Clickable;
};

QLabel* LabelOf(const TControl* c) { return static_cast<QLabel*>(c->Widget()); }

}  // namespace

const TClassInfo& TCustomLabel::ClassInfo() {
    static const auto info = describe<TCustomLabel, TGraphicControl>("TCustomLabel").build();
    return info;
}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner, qt::NewWidget<LabelWidget>()) {
    QLabel* l = LabelOf(this);
    l->setTextFormat(Qt::PlainText);
    l->setFocusPolicy(Qt::NoFocus);
    l->setMargin(0);
    l->setIndent(0);
    UpdateAlignment();
    SetParentColor(true);
    // Sized to its text once it has one.
    SetBounds(0, 0, 65, 13);
}

TCustomLabel::~TCustomLabel() {
    Destroying();
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
}

void TCustomLabel::DoSetText(const String& v) {
    FCaption = v;
    UpdateText();
}

// The text Qt shows: with a focus control Qt itself reads the '&' marks and
// binds the access key; without one the marks are removed.
void TCustomLabel::UpdateText() {
    QLabel* l = LabelOf(this);
    QWidget* buddy = FFocusControl ? FFocusControl->Widget() : nullptr;
    QString q = qt::ToQ(FCaption);
    if (FShowAccelChar && !buddy) q = qt::StripAccel(q);
    else if (!FShowAccelChar && buddy) q = qt::EscapeAccel(q);
    l->setBuddy(buddy);
    l->setText(q);
    AdjustSize();
}

void TCustomLabel::UpdateAlignment() {
    Qt::Alignment h = FAlignment == taRightJustify ? Qt::AlignRight : FAlignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    Qt::Alignment v = FLayout == tlCenter ? Qt::AlignVCenter : FLayout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    LabelOf(this)->setAlignment(h | v);
}

void TCustomLabel::AdjustSize() {
    if (!FAutoSize || Quiet(this)) return;
    // Measuring text is costly: only when the text, font or wrapping changed.
    const TFont* f = Font();
    String key = FCaption + '\0' + f->Name() + '\0' + std::to_string(f->Height()) + ',' +
                 std::to_string(f->Style().Bits()) + ',' + (FWordWrap ? std::to_string(Width()) : "-");
    if (key == FSizedFor) return;
    FSizedFor = key;
    QLabel* l = LabelOf(this);
    QString t = l->text();
    int flags = Qt::TextExpandTabs;
    if (l->buddy() && t.contains(u'&')) flags |= Qt::TextShowMnemonic;
    // An empty caption is as high as a line.
    if (t.isEmpty()) t = QStringLiteral(" ");
    QFontMetrics fm(l->font());
    int w, h;
    if (FWordWrap) {
        w = Width();
        h = fm.boundingRect(QRect(0, 0, std::max(w, 1), 1 << 20), flags | Qt::TextWordWrap, t).height();
    } else if (!(flags & Qt::TextShowMnemonic) && !t.contains(u'\t') && !t.contains(u'\n')) {
        // One line of plain text: its advance is its width, cheaper to get.
        w = fm.horizontalAdvance(t);
        h = fm.height();
    } else {
        QRect br = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), flags, t);
        w = br.width();
        h = br.height();
    }
    int x = Left();
    if (FAlignment == taRightJustify) x += Width() - w;
    SetBounds(x, Top(), w, h);
}

void TCustomLabel::FontChanged() {
    TGraphicControl::FontChanged();
    AdjustSize();
}

void TCustomLabel::ColorChanged() {
    TGraphicControl::ColorChanged();
    // An opaque label paints its own colour; in its parent's colour the
    // parent has painted it already.
    LabelOf(this)->setAutoFillBackground(!FTransparent && !ParentColor());
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustSize();
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) {
        FFocusControl = nullptr;
        if (!ComponentState().Contains(csDestroying)) UpdateText();
    }
}

void TCustomLabel::SetAlignment(TAlignment v) {
    FAlignment = v;
    UpdateAlignment();
}

void TCustomLabel::SetAutoSize(bool v) {
    FAutoSize = v;
    AdjustSize();
}

void TCustomLabel::SetFocusControl(TWinControl* v) {
    if (v == FFocusControl) return;
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = v;
    if (v) v->FreeNotification(this);
    UpdateText();
}

void TCustomLabel::SetLayout(TTextLayout v) {
    FLayout = v;
    UpdateAlignment();
}

void TCustomLabel::SetShowAccelChar(bool v) {
    FShowAccelChar = v;
    UpdateText();
}

void TCustomLabel::SetTransparent(bool v) {
    FTransparent = v;
    ColorChanged();
}

void TCustomLabel::SetWordWrap(bool v) {
    FWordWrap = v;
    LabelOf(this)->setWordWrap(v);
    AdjustSize();
}

const TClassInfo& TLabel::ClassInfo() {
    static const auto info = describe<TLabel, TCustomLabel>("TLabel")
        .redefault("ParentColor", true)
        .prop("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).def(taLeftJustify)
        .prop("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).def(true)
        .prop("Caption", &TLabel::Caption, &TLabel::SetCaption).stored(&TLabel::IsCaptionStored)
        .prop("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl)
        .prop("Layout", &TLabel::Layout, &TLabel::SetLayout).def(tlTop)
        .prop("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).def(true)
        .prop("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).def(false)
        .prop("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).def(false)
        .build();
    return info;
}

// ---- TCustomCheckBox ----

namespace {

// Clicks cycle as the class library's check box does: unchecked, grayed
// (when allowed), checked, unchecked; from grayed a click checks.
class CheckBoxWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    bool allowGrayed = false;

protected:
    // The whole control is the button, caption and empty room included.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void nextCheckState() override {
        switch (checkState()) {
        case Qt::Unchecked: setCheckState(allowGrayed ? Qt::PartiallyChecked : Qt::Checked); break;
        case Qt::Checked: setCheckState(Qt::Unchecked); break;
        default: setCheckState(Qt::Checked); break;
        }
    }
};

CheckBoxWidget* CheckOf(const TControl* c) { return static_cast<CheckBoxWidget*>(c->Widget()); }

}  // namespace

const TClassInfo& TCustomCheckBox::ClassInfo() {
    static const auto info = describe<TCustomCheckBox, TWinControl>("TCustomCheckBox").build();
    return info;
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TWinControl(AOwner, qt::NewWidget<CheckBoxWidget>()) {
    CheckBoxWidget* cb = CheckOf(this);
    // clicked comes after the state changed, for mouse, Space and click().
    QObject::connect(cb, &QCheckBox::clicked, cb, [this] {
        CallGuarded(this, [this] { TWinControl::Click(); });
    });
    SetParentColor(true);
    SetBounds(0, 0, 97, 17);
}

TCustomCheckBox::~TCustomCheckBox() {
    Destroying();
    QObject::disconnect(CheckOf(this), &QCheckBox::clicked, nullptr, nullptr);
}

String TCustomCheckBox::GetText() const { return qt::FromQ(CheckOf(this)->text()); }
void TCustomCheckBox::DoSetText(const String& v) { CheckOf(this)->setText(qt::ToQ(v)); }

TCheckBoxState TCustomCheckBox::State() const {
    switch (CheckOf(this)->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TCustomCheckBox::SetState(TCheckBoxState v) {
    CheckOf(this)->setCheckState(v == cbChecked ? Qt::Checked : v == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void TCustomCheckBox::SetAllowGrayed(bool v) {
    FAllowGrayed = v;
    CheckOf(this)->allowGrayed = v;
}

void TCustomCheckBox::SetAlignment(TLeftRight v) {
    FAlignment = v == taLeftJustify ? taLeftJustify : taRightJustify;
    // The caption on the left: the box goes to the right edge.
    CheckOf(this)->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCustomCheckBox::Click() {
    CheckBoxWidget* cb = CheckOf(this);
    // A disabled check box ignores clicks, as it ignores the user.
    if (cb->isEnabled()) cb->click();
}

const TClassInfo& TCheckBox::ClassInfo() {
    static const auto info = describe<TCheckBox, TCustomCheckBox>("TCheckBox")
        .redefault("ParentColor", true)
        .prop("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).type(LeftRightTypeInfo()).def(taRightJustify)
        .prop("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).def(false)
        .prop("Caption", &TCheckBox::Caption, &TCheckBox::SetCaption).stored(&TCheckBox::IsCaptionStored)
        .prop("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).def(false).stored(false)
        .prop("State", &TCheckBox::State, &TCheckBox::SetState).def(cbUnchecked)
        .build();
    return info;
}

// ---- TMemoStrings, TCustomMemo ----

namespace {

QPlainTextEdit* MemoOf(const TControl* c) { return static_cast<QPlainTextEdit*>(c->Widget()); }

QString NormalizeBreaks(String v) {
    NormalizeLineBreaks(v);
    return qt::ToQ(v);
}

[[noreturn]] void BadLineIndex(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

const TClassInfo& TMemoStrings::ClassInfo() {
    static const auto info = describe<TMemoStrings, TStrings>("TMemoStrings").build();
    return info;
}

int TMemoStrings::Count() const {
    const QTextDocument* d = MemoOf(FMemo)->document();
    int n = d->blockCount();
    // An empty last block (length 1: just its end mark) is no line.
    if (d->lastBlock().length() <= 1) --n;
    return n;
}

String TMemoStrings::Get(int index) const {
    if (index < 0 || index >= Count()) BadLineIndex(index);
    return qt::FromQ(MemoOf(FMemo)->document()->findBlockByNumber(index).text());
}

void TMemoStrings::Put(int index, const String& s) {
    if (index < 0 || index >= Count()) BadLineIndex(index);
    QTextCursor c(MemoOf(FMemo)->document()->findBlockByNumber(index));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(NormalizeBreaks(s));
}

void TMemoStrings::Insert(int index, const String& s) {
    int n = Count();
    if (index < 0 || index > n) BadLineIndex(index);
    QTextDocument* d = MemoOf(FMemo)->document();
    QString line = NormalizeBreaks(s);
    if (index < n) {
        QTextCursor c(d->findBlockByNumber(index));
        c.insertText(line + u'\n');
        return;
    }
    // At the end: into the empty last block, or after the last line.
    QTextCursor c(d);
    c.movePosition(QTextCursor::End);
    c.insertText(n == d->blockCount() ? u'\n' + line : line);
}

void TMemoStrings::Delete(int index) {
    if (index < 0 || index >= Count()) BadLineIndex(index);
    QTextDocument* d = MemoOf(FMemo)->document();
    QTextBlock b = d->findBlockByNumber(index);
    QTextCursor c(b);
    if (b.next().isValid()) {
        c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
    } else if (b.previous().isValid()) {
        // The last line goes with the line break before it.
        c.setPosition(b.position() - 1);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
}

void TMemoStrings::Clear() { MemoOf(FMemo)->clear(); }

void TMemoStrings::SetText(String text) { FMemo->DoSetText(text); }

void TMemoStrings::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
        FChanged = false;
        CallGuarded(FMemo, [this] { FMemo->Change(); });
    }
}

namespace {
class MemoWidget : public QPlainTextEdit {};
}  // namespace

const TClassInfo& TCustomMemo::ClassInfo() {
    static const auto info = describe<TCustomMemo, TWinControl>("TCustomMemo").build();
    return info;
}

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomMemo(AOwner, qt::NewWidget<MemoWidget>()) {}

TCustomMemo::TCustomMemo(TComponent* AOwner, QWidget* widget)
    : TWinControl(AOwner, widget), FLines(std::make_unique<TMemoStrings>(this)) {
    QPlainTextEdit* m = MemoOf(this);
    m->setTabChangesFocus(true);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [this] {
        if (Quiet(this)) return;
        if (FLines->FUpdateCount > 0) {
            FLines->FChanged = true;
            return;
        }
        CallGuarded(this, [this] { Change(); });
    });
    SetColor(clWindow);
    SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() {
    Destroying();
    QObject::disconnect(MemoOf(this), &QPlainTextEdit::textChanged, nullptr, nullptr);
}

String TCustomMemo::GetText() const {
    // The raw text keeps every character (plain text would turn no-break
    // spaces into spaces); blocks end with a paragraph separator.
    QString q = MemoOf(this)->document()->toRawText();
    q.replace(QChar::ParagraphSeparator, u'\n');
    return qt::FromQ(q);
}

void TCustomMemo::DoSetText(const String& v) {
    QPlainTextEdit* m = MemoOf(this);
    QString q = NormalizeBreaks(v);
    if (q == qt::ToQ(GetText())) return;
    m->setPlainText(q);
}

void TCustomMemo::Change() {
    if (OnChange) OnChange(this);
}

void TCustomMemo::SetReadOnly(bool v) {
    FReadOnly = v;
    QPlainTextEdit* m = MemoOf(this);
    m->setReadOnly(v);
    // Read-only text keeps a keyboard caret, so the arrow keys move through
    // it and select it (and a screen reader follows the caret), as they do
    // in the desktops' read-only text views.
    if (v) m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TCustomMemo::SetWordWrap(bool v) {
    FWordWrap = v;
    MemoOf(this)->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
    FScrollBars = v;
    QPlainTextEdit* m = MemoOf(this);
    bool h = v == ssHorizontal || v == ssBoth, vert = v == ssVertical || v == ssBoth;
    m->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::SetWantTabs(bool v) {
    FWantTabs = v;
    MemoOf(this)->setTabChangesFocus(!v);
}

void TCustomMemo::SetBorderStyle(TBorderStyle v) {
    FBorderStyle = v == bsNone ? bsNone : bsSingle;
    MemoOf(this)->setFrameShape(FBorderStyle == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

bool TCustomMemo::Modified() const { return MemoOf(this)->document()->isModified(); }
void TCustomMemo::SetModified(bool v) { MemoOf(this)->document()->setModified(v); }

bool TCustomMemo::DoKeyPress(char& Key) {
    bool swallow = TWinControl::DoKeyPress(Key);
    // Enter that no default button took makes no line break either.
    if (Key == '\r' && !FWantReturns) return true;
    return swallow;
}

const TClassInfo& TMemo::ClassInfo() {
    static const auto info = describe<TMemo, TCustomMemo>("TMemo")
        .redefault("Color", clWindow)
        .prop("BorderStyle", &TMemo::BorderStyle, &TMemo::SetBorderStyle).type(BorderStyleTypeInfo()).def(bsSingle)
        .prop("Lines", &TMemo::Lines, &TMemo::SetLines)
        .prop("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).def(false)
        .prop("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).def(ssNone)
        .prop("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).def(true)
        .prop("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).def(false)
        .prop("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).def(true)
        .event("OnChange", &TMemo::OnChange)
        .build();
    return info;
}

// ---- TButton ----

namespace {
QPushButton* ButtonOf(const TControl* c) { return static_cast<QPushButton*>(c->Widget()); }
}  // namespace

const TClassInfo& TButton::ClassInfo() {
    static const auto info = describe<TButton, TWinControl>("TButton")
        .hide("Color")
        .hide("ParentColor")
        .hide("OnDblClick")
        .prop("Cancel", &TButton::Cancel, &TButton::SetCancel).def(false)
        .prop("Caption", &TButton::Caption, &TButton::SetCaption).stored(&TButton::IsCaptionStored)
        .prop("Default", &TButton::Default, &TButton::SetDefault).def(false)
        .prop("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).def(mrNone)
        .build();
    return info;
}

TButton::TButton(TComponent* AOwner) : TButton(AOwner, qt::NewWidget<QPushButton>()) {}

TButton::TButton(TComponent* AOwner, QWidget* widget) : TWinControl(AOwner, widget) {
    QPushButton* b = ButtonOf(this);
    // Enter and Escape are the form's business (DialogKey), not Qt's.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [this] { CallGuarded(this, [this] { Click(); }); });
    SetBounds(0, 0, 75, 25);
}

TButton::~TButton() {
    Destroying();
    QObject::disconnect(ButtonOf(this), &QPushButton::clicked, nullptr, nullptr);
}

String TButton::GetText() const { return qt::FromQ(ButtonOf(this)->text()); }
void TButton::DoSetText(const String& v) { ButtonOf(this)->setText(qt::ToQ(v)); }

void TButton::SetDefault(bool v) {
    FDefault = v;
    // Only the look: without a QDialog around it Qt attaches no key to it.
    ButtonOf(this)->setDefault(v);
}

void TButton::Click() {
    // The form's result first, so OnClick may still take it back.
    if (FModalResult != mrNone)
        if (TCustomForm* f = GetParentForm()) f->SetModalResult(FModalResult);
    TWinControl::Click();
}

bool TButton::DialogKey(unsigned short Key) {
    QWidget* w = Widget();
    if (!w || !w->isEnabled() || !w->isVisible()) return false;
    bool take = (Key == VK_RETURN && (FDefault || Focused())) || (Key == VK_ESCAPE && FCancel);
    if (take) Click();
    return take;
}

void RegisterStdCtrlsClasses() {
    RegisterClass(TEdit::ClassInfo());
    RegisterClass(TLabel::ClassInfo());
    RegisterClass(TCheckBox::ClassInfo());
    RegisterClass(TMemo::ClassInfo());
    RegisterClass(TButton::ClassInfo());
}

}  // namespace vcl
