// What a screen reader reads of the editor over AT-SPI: a multi-line text
// named by its label (or its window), with the text, caret, selection and
// the character, word and line at an offset, counted in characters; and
// editable where the editor is not read-only. Offsets are turned into bytes
// through the editor's character index, and only the text asked for is
// converted, so a large file costs a reader no more than a small one.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <cstring>

#include "vcl/SysUtils.h"
#include "vcl/qt/TextEditor_p.h"

namespace vcl::qt {

namespace {

using Pos = TextStore::Pos;

constexpr Pos kBlock = 64 * 1024;  // bytes between two counts of the character index

// The length of the character at b[i]: a well-formed sequence, else one byte.
std::size_t CharLength(std::string_view b, std::size_t i) {
    if (static_cast<unsigned char>(b[i]) < 0x80) return 1;
    char32_t cp;
    const std::size_t len = DecodeUtf8(b, i, cp);
    return len ? len : 1;
}

// The characters of bytes that end where a character starts; runs of
// ASCII go eight bytes at a time.
std::int64_t CountChars(std::string_view b) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < b.size();) {
        std::uint64_t w;
        if (i + 8 <= b.size() && (std::memcpy(&w, b.data() + i, 8), (w & 0x8080808080808080ULL) == 0)) {
            i += 8;
            n += 8;
            continue;
        }
        i += CharLength(b, i);
        ++n;
    }
    return n;
}

// The byte after n characters of b (b's size when it has fewer).
std::size_t SkipChars(std::string_view b, std::int64_t n) {
    std::size_t i = 0;
    for (; i < b.size() && n > 0; --n) i += CharLength(b, i);
    return std::min(i, b.size());
}

// The UTF-16 units of the first n bytes' characters as a reader gets them,
// and the bytes of the first u units.
int UnitsOf(std::string_view b, std::size_t n) {
    int u = 0;
    for (std::size_t i = 0; i < n && i < b.size();) {
        const std::size_t len = CharLength(b, i);
        u += len == 4 ? 2 : 1;  // beyond U+FFFF: a surrogate pair
        i += len;
    }
    return u;
}

std::size_t BytesOfUnits(std::string_view b, int units) {
    std::size_t i = 0;
    for (int u = 0; i < b.size() && u < units;) {
        const std::size_t len = CharLength(b, i);
        u += len == 4 ? 2 : 1;  // beyond U+FFFF: a surrogate pair
        i += len;
    }
    return std::min(i, b.size());
}

// The text as a reader gets it: a byte that is not UTF-8 is U+FFFD, one
// character as it is one in the editor.
QString ReaderText(std::string_view b) {
    if (IsUtf8(b)) return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(b.size()));
    for (std::size_t i = 0; i < b.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(b, i, cp);
        if (len == 0) {
            out += QChar(QChar::ReplacementCharacter);
            ++i;
        } else {
            out += QString::fromUtf8(b.data() + i, static_cast<qsizetype>(len));
            i += len;
        }
    }
    return out;
}

std::string FromReader(const QString& t) {
    QString s = t;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace

// ---- the character index ----

void CharIndex::extend(const TextStore& s, Pos p, std::int64_t c) {
    if (FBlocks.empty()) FBlocks.push_back({0, 0});
    for (;;) {
        const Block last = FBlocks.back();
        if (last.byte > p || last.chars > c || last.byte + kBlock >= s.size()) return;
        const Pos next = s.characterStart(last.byte + kBlock);
        FBlocks.push_back({next, last.chars + CountChars(s.text(last.byte, next))});
    }
}

std::int64_t CharIndex::charOf(const TextStore& s, Pos p) {
    p = s.characterStart(p);
    extend(s, p, INT64_MAX);
    auto it = std::upper_bound(FBlocks.begin(), FBlocks.end(), p, [](Pos v, const Block& b) { return v < b.byte; }) - 1;
    return it->chars + CountChars(s.text(it->byte, p));
}

CharIndex::Pos CharIndex::byteOf(const TextStore& s, std::int64_t c) {
    if (c <= 0) return 0;
    extend(s, s.size(), c);
    auto it = std::upper_bound(FBlocks.begin(), FBlocks.end(), c, [](std::int64_t v, const Block& b) { return v < b.chars; }) - 1;
    const Pos end = it + 1 != FBlocks.end() ? (it + 1)->byte : s.size();
    return it->byte + static_cast<Pos>(SkipChars(s.text(it->byte, end), c - it->chars));
}

void CharIndex::edited(const TextStore& s, Pos from, Pos oldTo, Pos newLength) {
    if (FBlocks.empty()) return;
    // Whether a byte starts a character depends on the three bytes on either
    // side of it: block starts further than that from the edit stay starts.
    auto byByte = [](const Block& b, Pos v) { return b.byte < v; };
    const std::size_t i = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, std::lower_bound(FBlocks.begin(), FBlocks.end(), from - 3, byByte) - FBlocks.begin() - 1));
    const std::size_t j = static_cast<std::size_t>(
        std::lower_bound(FBlocks.begin(), FBlocks.end(), oldTo + 5, byByte) - FBlocks.begin());
    if (j >= FBlocks.size()) {
        FBlocks.resize(i + 1);  // the rest is counted again when asked for
        return;
    }
    const Pos delta = newLength - (oldTo - from);
    const Pos end = FBlocks[j].byte + delta;
    std::vector<Block> between;
    Pos at = FBlocks[i].byte;
    std::int64_t chars = FBlocks[i].chars;
    while (end - at > kBlock) {
        const Pos next = s.characterStart(at + kBlock);
        chars += CountChars(s.text(at, next));
        between.push_back({next, chars});
        at = next;
    }
    chars += CountChars(s.text(at, end));
    const std::int64_t shift = chars - FBlocks[j].chars;
    for (std::size_t k = j; k < FBlocks.size(); ++k) {
        FBlocks[k].byte += delta;
        FBlocks[k].chars += shift;
    }
    FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(i) + 1, FBlocks.begin() + static_cast<std::ptrdiff_t>(j));
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(i) + 1, between.begin(), between.end());
}

// ---- the interface ----

class TextEditorAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
public:
    explicit TextEditorAccessible(TextEditor* e) : QAccessibleWidget(e, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface && !editor()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        s.editable = !editor()->isReadOnly();
        s.readOnly = editor()->isReadOnly();
        return s;
    }

    // Named by the label whose buddy it is, else by its window (a text
    // viewer's editor is the window's text).
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty() && !widget()->isWindow()) {
            if (QAccessibleInterface* w = QAccessible::queryAccessibleInterface(widget()->window()))
                s = w->text(QAccessible::Name);
        }
        return s;
    }

    // The scroll bars (in the boxes the scroll area keeps them in, whose
    // parent this is) and the find bar; the viewport only paints the text,
    // which is this node's own.
    QList<QWidget*> parts() const {
        TextEditor* e = editor();
        QList<QWidget*> out;
        for (QWidget* bar : {static_cast<QWidget*>(e->verticalScrollBar()), static_cast<QWidget*>(e->horizontalScrollBar())}) {
            QWidget* box = bar->parentWidget();
            out << (box && box->parentWidget() == e ? box : bar);
        }
        if (e->FFindBar) out << e->FFindBar;
        return out;
    }
    int childCount() const override { return static_cast<int>(parts().size()); }
    QAccessibleInterface* child(int i) const override {
        const QList<QWidget*> p = parts();
        return i >= 0 && i < p.size() ? QAccessible::queryAccessibleInterface(p[i]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return c ? static_cast<int>(parts().indexOf(qobject_cast<QWidget*>(c->object()))) : -1;
    }

    // -- text
    void selection(int n, int* start, int* end) const override {
        *start = *end = 0;
        TextEditor* e = editor();
        if (n != 0 || e->position() == e->anchor()) return;
        *start = chars(std::min(e->position(), e->anchor()));
        *end = chars(std::max(e->position(), e->anchor()));
    }
    int selectionCount() const override { return editor()->position() != editor()->anchor() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int n) override {
        if (n == 0) editor()->setSelection(editor()->position(), editor()->position());
    }
    void setSelection(int n, int start, int end) override {
        if (n == 0) editor()->setSelection(byte(start), byte(end));
    }
    int cursorPosition() const override { return chars(editor()->position()); }
    void setCursorPosition(int c) override {
        const Pos p = byte(c);
        editor()->setSelection(p, p);
    }
    QString text(int start, int end) const override {
        if (end < 0) end = INT_MAX;  // to the end
        const Pos a = byte(start);
        return ReaderText(store().text(a, std::max(a, byte(end))));
    }
    int characterCount() const override { return chars(store().size()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType t, int* start, int* end) const override {
        *start = *end = -1;
        const Pos p = at(offset);
        if (p < 0) return {};
        auto [a, b] = segment(p, t);
        return tell(a, b, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType t, int* start, int* end) const override {
        *start = *end = -1;
        const Pos p = at(offset);
        if (p <= 0) return {};
        const Pos a = segment(p, t).first;
        if (a == 0) return {};
        auto [c, d] = segment(store().characterStart(a - 1), t);
        return tell(c, d, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType t, int* start, int* end) const override {
        *start = *end = -1;
        const Pos p = at(offset);
        if (p < 0) return {};
        const Pos b = segment(p, t).second;
        if (b >= store().size()) return {};
        auto [c, d] = segment(b, t);
        return tell(c, d, start, end);
    }

    QRect characterRect(int offset) const override {
        TextEditor* e = editor();
        const QRect r = e->characterRect(byte(offset));
        return r.isNull() ? QRect() : QRect(e->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        TextEditor* e = editor();
        const QPoint v = e->viewport()->mapFromGlobal(point);
        return e->viewport()->rect().contains(v) ? chars(e->hit(v)) : -1;
    }
    void scrollToSubstring(int start, int) override {
        TextEditor* e = editor();
        const TextEditor::Row r = e->rowOf(byte(start));
        if (e->screenRow(r) < 0) e->setTop(r);
    }
    // No attributes; they hold for the line.
    QString attributes(int offset, int* start, int* end) const override {
        const Pos p = byte(offset);
        auto [a, b] = segment(p, QAccessible::ParagraphBoundary);
        tell(a, b, start, end, false);
        return {};
    }

    // -- editing
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (editor()->isReadOnly()) return;
        const Pos a = byte(start);
        editor()->replace(a, std::max(a, byte(end)), FromReader(text));
    }

private:
    TextEditor* editor() const { return static_cast<TextEditor*>(widget()); }
    const TextStore& store() const { return editor()->FStore; }
    int chars(Pos p) const {
        return static_cast<int>(std::min<std::int64_t>(INT_MAX, editor()->FChars.charOf(store(), p)));
    }
    Pos byte(int c) const { return editor()->FChars.byteOf(store(), c); }
    // An offset as the bridge passes it: -1 the end, -2 the caret; else
    // the byte where the character starts, -1 when beyond the text.
    Pos at(int offset) const {
        if (offset == -1) return store().size();
        if (offset == -2) return editor()->position();
        if (offset < 0) return -1;
        const Pos p = byte(offset);
        return p == store().size() && offset > characterCount() ? -1 : p;
    }

    QString tell(Pos a, Pos b, int* start, int* end, bool wanted = true) const {
        const std::string bytes = store().text(a, b);
        *start = chars(a);
        *end = static_cast<int>(std::min<std::int64_t>(INT_MAX, *start + CountChars(bytes)));
        return wanted ? ReaderText(bytes) : QString();
    }

    // The bytes [from, to) of the character, word, sentence, row or line
    // around p; a line (and the last row of one) ends after its line break.
    std::pair<Pos, Pos> segment(Pos p, QAccessible::TextBoundaryType t) const {
        const TextStore& s = store();
        TextEditor* e = editor();
        const int line = s.lineAt(p);
        const bool broken = line + 1 < s.lineCount();
        switch (t) {
        case QAccessible::CharBoundary: {
            if (p >= s.size()) return {p, p};
            const std::string bytes = s.text(p, p + 4);
            return {p, p + static_cast<Pos>(CharLength(bytes, 0))};
        }
        case QAccessible::LineBoundary: {
            auto [a, b] = e->rowSpan(p);
            if (b >= s.lineEnd(line) && broken) b = s.lineEnd(line) + 1;
            return {a, b};
        }
        case QAccessible::ParagraphBoundary:
            return {s.lineStart(line), s.lineEnd(line) + (broken ? 1 : 0)};
        case QAccessible::NoBoundary:
            return {0, s.size()};
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary:
            break;
        }
        // Words and sentences within the piece of the line that holds p:
        // pieces end at blanks, so words stay whole.
        const Pos lineStart = s.lineStart(line);
        if (p == s.lineEnd(line)) return {p, broken ? p + 1 : p};  // the line break on its own
        const int k = e->pieceAt(line, p - lineStart);
        const Pos from = lineStart + e->pieceStart(line, k);
        const std::string_view bytes = e->pieceText(line, k);
        const QString q = ReaderText(bytes);
        const int u = UnitsOf(bytes, static_cast<std::size_t>(p - from));
        QTextBoundaryFinder f(t == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, q);
        f.setPosition(u);
        int a = f.isAtBoundary() ? u : f.toPreviousBoundary();
        f.setPosition(u);
        int b = f.toNextBoundary();
        if (a < 0) a = 0;
        if (b < 0) b = static_cast<int>(q.size());
        return {from + static_cast<Pos>(BytesOfUnits(bytes, a)), from + static_cast<Pos>(BytesOfUnits(bytes, b))};
    }
};

namespace {

QAccessibleInterface* TextEditorFactory(const QString& classname, QObject* object) {
    if (classname == QLatin1String(TextEditor::staticMetaObject.className()) && object && object->isWidgetType())
        return new TextEditorAccessible(static_cast<TextEditor*>(object));
    return nullptr;
}

}  // namespace

void InstallTextEditorAccessible() {
    static const bool installed = (QAccessible::installFactory(TextEditorFactory), true);
    (void)installed;
}

// ---- what the editor tells a reader ----

void TextEditor::accessibleEdited(Pos from, const std::string& removed, std::string_view inserted, bool known) {
    if (!known) {
        QAccessibleEvent e(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&e);
    } else if (!removed.empty() || !inserted.empty()) {
        const int at = static_cast<int>(std::min<std::int64_t>(INT_MAX, FChars.charOf(FStore, from)));
        if (removed.empty()) {
            QAccessibleTextInsertEvent e(this, at, ReaderText(inserted));
            QAccessible::updateAccessibility(&e);
        } else if (inserted.empty()) {
            QAccessibleTextRemoveEvent e(this, at, ReaderText(removed));
            QAccessible::updateAccessibility(&e);
        } else {
            QAccessibleTextUpdateEvent e(this, at, ReaderText(removed), ReaderText(inserted));
            QAccessible::updateAccessibility(&e);
        }
    }
    accessibleCaretMoved();
}

void TextEditor::accessibleCaretMoved() {
    auto chars = [this](Pos p) { return static_cast<int>(std::min<std::int64_t>(INT_MAX, FChars.charOf(FStore, p))); };
    const int caret = chars(FPos);
    QAccessibleTextCursorEvent moved(this, caret);
    QAccessible::updateAccessibility(&moved);
    const bool selected = FPos != FAnchor;
    if (selected || FToldSelection) {
        QAccessibleTextSelectionEvent s(this, selected ? chars(std::min(FPos, FAnchor)) : caret,
                                        selected ? chars(std::max(FPos, FAnchor)) : caret);
        s.setCursorPosition(caret);
        QAccessible::updateAccessibility(&s);
    }
    FToldSelection = selected;
}

}  // namespace vcl::qt
