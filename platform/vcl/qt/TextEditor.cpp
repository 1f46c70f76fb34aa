/*
 * Draws and edits plain text held as UTF-8 bytes, laying out with QTextLayout only the parts of
 * lines that are needed. Text positions are byte offsets into FStore, while screen columns count
 * UTF-16 units of the display text, and ColumnOf and BytesOf translate between them. Long lines
 * are cut into pieces of about 2 KB whose layouts FLayouts keeps, so an edit has to drop the
 * entries it makes stale. Keys, paste, input methods, undo and redo edit through change(), which
 * updates tags, history, caches, caret and scroll bars before it emits signals; setText replaces
 * everything at once. Caret moves end in setSelection, which scrolls the caret into view.
 */
#include "vcl/qt/TextEditor_p.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

#include "vcl/SysUtils.h"

namespace vcl::qt {

namespace {

constexpr int kMargin = 4;                // between the frame and the text
constexpr std::size_t kKeptLayouts = 512;  // laid-out lines kept between paints
// The row width while word wrap is off. It has to exceed what a piece can measure, because rowsIn
// then answers 1 and pieceX measures row 0 alone.
constexpr qreal kNoWrapWidth = 1e7;
// A change up to this size is told to a screen reader with its text; a
// larger one only as "the text changed", so that loading or pasting a large
// file costs no copy of it for a reader that would not speak it anyway.
constexpr TextStore::Pos kToldText = 64 * 1024;

// The size is passed along, so the view needs no terminating NUL and a NUL byte inside the text
// does not end it.
QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// One character of a line as the screen shows it: its bytes and the UTF-16
// units it takes there. A byte that is not UTF-8 shows as \xHH (four
// units), U+2028 and U+2029 as \u2028 and \u2029 (six), so that nothing
// in the text is hidden and no character breaks the line on screen.
struct Shown {
    std::size_t bytes;
    // Has to equal the number of units DisplayText puts out for the character; a difference would
    // shift the caret, selection and mouse hits for the rest of the piece.
    int units;
    char32_t cp;  // U+FFFFFFFF for a byte that is not UTF-8
};

// Above U+10FFFF, so it cannot be mistaken for a decoded character.
constexpr char32_t kStray = 0xFFFFFFFF;

// Needs i < line.size(). The letter é (C3 A9) gives 2 bytes and 1 unit, an emoji of four bytes
// gives 4 bytes and 2 units (a surrogate pair), and a lone FF gives 1 byte and 4 units. A length
// of 0 from DecodeUtf8 is turned into one stray byte, so loops that add bytes to their index keep
// advancing.
Shown ShownAt(std::string_view line, std::size_t i) {
    auto b = static_cast<unsigned char>(line[i]);
    if (b < 0x80) return {1, 1, b};
    char32_t cp;
    std::size_t len = DecodeUtf8(line, i, cp);
    if (len == 0) return {1, 4, kStray};
    if (cp == 0x2028 || cp == 0x2029) return {len, 6, cp};
    return {len, cp >= 0x10000 ? 2 : 1, cp};
}

// The line's text as the screen shows it.
QString DisplayText(std::string_view line) {
    // Plain UTF-8 without the two separators converts in one go.
    bool plain = true;
    for (std::size_t i = 0; i < line.size() && plain;) {
        if (static_cast<unsigned char>(line[i]) < 0x80) {
            ++i;
            continue;
        }
        Shown c = ShownAt(line, i);
        // Ordinary characters take 1 or 2 units; 4 or 6 mean an escape, and the slow path below
        // has to write it.
        plain = c.cp != kStray && c.units < 4;
        i += c.bytes;
    }
    if (plain) return FromUtf8(line);
    QString out;
    out.reserve(static_cast<qsizetype>(line.size()));
    static const char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < line.size();) {
        Shown c = ShownAt(line, i);
        if (c.cp == kStray) {
            // The byte's two hex digits, high half first: E9 has 14 and 9, so it shows as \xE9.
            auto b = static_cast<unsigned char>(line[i]);
            out += QLatin1String("\\x");
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        } else if (c.units == 6) {
            out += c.cp == 0x2028 ? QLatin1String("\\u2028") : QLatin1String("\\u2029");
        } else {
            out += FromUtf8(line.substr(i, c.bytes));
        }
        i += c.bytes;
    }
    return out;
}

// Text from outside (keys, the clipboard) with every kind of line break as LF.
std::string ToUtf8(QString s) {
    // Pairs go first: if the lone CR were changed before them, one CR LF would become two line
    // breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : s)
        if (c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The columns of a line on screen (UTF-16 units of its display text, what
// QTextLayout counts) from its bytes and back.
int ColumnOf(std::string_view line, TextStore::Pos bytes) {
    // For the bytes 61 C3 A9 F0 9F 98 80 (a, é and an emoji), offset 3 is column 2 and offset 7 is
    // column 4. An offset inside a character counts that character whole, and offsets outside the
    // line are clamped to its ends.
    int col = 0;
    const auto n = static_cast<std::size_t>(std::clamp<TextStore::Pos>(bytes, 0, static_cast<TextStore::Pos>(line.size())));
    for (std::size_t i = 0; i < n;) {
        if (static_cast<unsigned char>(line[i]) < 0x80) {
            ++col;
            ++i;
            continue;
        }
        Shown c = ShownAt(line, i);
        col += c.units;
        i += c.bytes;
    }
    return col;
}

// A column inside a character's escape goes to its end, or to its start
// with Down set.
TextStore::Pos BytesOf(std::string_view line, int column, bool Down = false) {
    // Take the bytes 61 FF 62, shown as a\xFFb. Column 3 lies inside the escape, which covers
    // columns 1 to 4: without Down the answer is byte 2, after the stray byte, and with Down it is
    // byte 1, before it. Columns past the end give the line's size.
    std::size_t i = 0;
    for (int col = 0; i < line.size() && col < column;) {
        if (static_cast<unsigned char>(line[i]) < 0x80) {
            ++col;
            ++i;
            continue;
        }
        Shown c = ShownAt(line, i);
        if (Down && col + c.units > column) break;
        col += c.units;
        i += c.bytes;
    }
    return static_cast<TextStore::Pos>(std::min(i, line.size()));
}

}  // namespace

TextEditor::TextEditor(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallTextEditorAccessible();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // The bar knows whole lines only. When the editor itself sets the bar's value, FTop may
        // point at a later row of a wrapped line, and this handler would throw it back to the
        // line's first row; FSettingTop holds it off.
        if (FSettingTop) return;
        FTop = {v, 0};
        viewport()->update();
    });
    textLayoutChanged();
}

TextEditor::~TextEditor() = default;

// ---- the text ----

void TextEditor::setText(std::string utf8, Tags tags) {
    const bool listening = QAccessible::isActive();
    // Decided before the assignment, because the old text has to be copied while FStore still
    // holds it. Both the old and the new text must be within the limit.
    const bool told = listening && FStore.size() <= kToldText && static_cast<Pos>(utf8.size()) <= kToldText;
    const std::string gone = told ? FStore.text() : std::string();
    FStore.assign(std::move(utf8));
    FChars.reset();
    FTags = std::move(tags);
    // One tag belongs to each line break, hence lineCount() - 1 of them: a list that is too short
    // is filled with 0 and one that is too long is cut. An empty FTags means that no line break
    // carries a tag.
    if (!FTags.empty()) FTags.resize(static_cast<std::size_t>(FStore.lineCount() - 1), 0);
    FPos = FAnchor = 0;
    FTop = {};
    FUndo.clear();
    FRedo.clear();
    // Zero steps in an empty history is the saved state, so freshly set text counts as unmodified.
    // The old steps had to go because they hold byte offsets into the text just replaced.
    FClean = 0;
    FMergeTyping = false;
    FGoalX = -1;
    horizontalScrollBar()->setValue(0);
    textLayoutChanged();
    if (listening) accessibleEdited(0, gone, told ? FStore.text() : std::string(), told);
    emit textChanged();
}

void TextEditor::replace(Pos from, Pos to, std::string_view utf8) { change(from, to, utf8, Kind::Replaced); }

// Replaces the selection, or inserts at the caret when there is none. Called with empty text it
// deletes the selection, which is how cut and the delete keys use it. FReadOnly is not looked at
// here: typing, cut, paste and the middle click test it first.
void TextEditor::insertText(std::string_view utf8) {
    change(std::min(FPos, FAnchor), std::max(FPos, FAnchor), utf8, Kind::Inserted);
}

// Puts s in place of the bytes [from, to). The order matters: the removed text, its tags, the
// selection for undo and the piece number are read while FStore still holds the old text; then the
// store changes, then the caches are dropped, and only after that are caret and scroll bars worked
// out, since they lay out lines again. Screen readers and signals come last. With record false the
// undo and redo stacks are left alone, which undo() and redo() depend on.
void TextEditor::change(Pos from, Pos to, std::string_view s, Kind kind, bool record, const Tags& tags) {
    from = std::clamp<Pos>(from, 0, FStore.size());
    // A range given backwards becomes an empty one at from: in a text of 10 bytes, from 8 and to 3
    // turn into an insertion at 8.
    to = std::clamp<Pos>(to, from, FStore.size());
    if (from == to && s.empty()) return;
    // The line breaks inside [from, to) go with their tags, and those of s come in.
    const int firstLine = FStore.lineAt(from), lastLine = FStore.lineAt(to);
    // Tags that are all 0 count as none, so a text without tags does not start to keep a list for
    // them.
    const bool tagged = std::any_of(tags.begin(), tags.end(), [](std::uint8_t t) { return t != 0; });
    if (tagged && FTags.empty()) FTags.assign(static_cast<std::size_t>(FStore.lineCount() - 1), 0);
    Tags goneTags;
    if (!FTags.empty()) goneTags.assign(FTags.begin() + firstLine, FTags.begin() + lastLine);
    if (std::none_of(goneTags.begin(), goneTags.end(), [](std::uint8_t t) { return t != 0; })) goneTags.clear();
    if (record) {
        const auto depth = static_cast<std::ptrdiff_t>(FUndo.size());
        // Typing goes on in the step before it, unless that step is where the
        // text was saved; a line break is a step of its own.
        bool merge = kind == Kind::Typed && FMergeTyping && s != "\n" && !FUndo.empty() && FUndo.back().typed &&
                     FClean != depth && from == to &&
                     FUndo.back().at + static_cast<Pos>(FUndo.back().inserted.size()) == from;
        // Typing a at offset 10 makes a step with at 10 and one byte inserted. A b typed at 11
        // equals 10 + 1, so it joins that step and a single undo takes both away. A caret move in
        // between clears FMergeTyping and so starts a new step.
        if (merge) {
            FUndo.back().inserted += s;
        } else {
            // If the text was saved at 5 steps and undone to 3, this edit drops the redo steps
            // that led back to 5. FClean becomes -1, because otherwise two more edits would reach
            // a depth of 5 and pass for the saved text.
            if (FClean > depth) FClean = -1;  // the saved text was only to be had by redoing
            FUndo.push_back(Edit{from, FStore.text(from, to), std::string(s), FAnchor, FPos, kind == Kind::Typed,
                                 goneTags, tagged ? tags : Tags{}});
        }
        FRedo.clear();
    }
    const Pos delta = static_cast<Pos>(s.size()) - (to - from);
    const bool listening = QAccessible::isActive();
    const bool told = listening && to - from <= kToldText && static_cast<Pos>(s.size()) <= kToldText;
    const std::string gone = told ? FStore.text(from, to) : std::string();
    // An edit inside one line leaves every other line's layout as it was.
    const int line = firstLine;
    const bool oneLine = line == lastLine && s.find('\n') == std::string_view::npos;
    // Keeps FTags at one entry per line break: the entries of removed breaks go, a 0 comes in for
    // each break in s, and given tags overwrite those zeros. Must happen with the line numbers
    // taken before the store changed.
    if (!FTags.empty() && !(oneLine && goneTags.empty())) {
        const auto breaks = static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
        auto at = FTags.erase(FTags.begin() + firstLine, FTags.begin() + lastLine);
        at = FTags.insert(at, breaks, 0);
        if (tagged) std::copy_n(tags.begin(), std::min(breaks, tags.size()), at);
    }
    // An edit changes its own piece and those after it, and may move where
    // the piece before it ends.
    const int piece = oneLine ? pieceAt(line, from - FStore.lineStart(line)) : 0;
    FStore.replace(from, to, s);
    FChars.edited(FStore, from, to, static_cast<Pos>(s.size()));
    // Layouts are filed by line number. When line breaks come or go, the lines after the edit may
    // be numbered anew, so the whole cache is dropped; within one line the other entries keep
    // their meaning.
    if (oneLine) {
        forgetLayouts(line, std::max(0, piece - 1));
    } else {
        FLayouts.clear();
        FPieceX.clear();
    }
    if (kind == Kind::Replaced) {
        // Keeps caret and anchor on the text they stood at. Replacing [10, 15) by 2 bytes makes
        // delta -3: 8 stays, 12 goes to 10, 15 becomes 12 and 20 becomes 17. With a pure insertion
        // right at the caret, the caret ends up behind the new text.
        auto shift = [&](Pos p) { return p < from ? p : p >= to ? p + delta : from; };
        FPos = shift(FPos);
        FAnchor = shift(FAnchor);
    } else {
        FPos = FAnchor = from + static_cast<Pos>(s.size());
    }
    FMergeTyping = kind == Kind::Typed && s != "\n";
    FGoalX = -1;
    updateScrollBars();
    if (kind != Kind::Replaced) ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (listening) accessibleEdited(from, gone, s, told);
    emit textChanged();
    emit selectionChanged();
}

// For a step at 4 that turned cat into horse, undo replaces [4, 9) by cat and redo replaces [4, 7)
// by horse. This only fits the text as it was right after or right before the step, so steps must
// be applied in stack order. Undo also brings back the selection from before the edit, while redo
// leaves the caret after the inserted text.
void TextEditor::apply(const Edit& e, bool forward) {
    const std::string& gone = forward ? e.removed : e.inserted;
    const std::string& put = forward ? e.inserted : e.removed;
    change(e.at, e.at + static_cast<Pos>(gone.size()), put, Kind::Inserted, false,
           forward ? e.insertedTags : e.removedTags);
    if (!forward) setSelection(e.anchorBefore, e.posBefore);
}

void TextEditor::undo() {
    if (FUndo.empty()) return;
    Edit e = std::move(FUndo.back());
    FUndo.pop_back();
    apply(e, false);
    FRedo.push_back(std::move(e));
}

void TextEditor::redo() {
    if (FRedo.empty()) return;
    Edit e = std::move(FRedo.back());
    FRedo.pop_back();
    apply(e, true);
    FUndo.push_back(std::move(e));
}

// Emptying the history must not change what isModified answers: unmodified text is now clean at
// depth 0, and modified text gets -1, which no depth equals.
void TextEditor::clearUndo() {
    const bool modified = isModified();
    FUndo.clear();
    FRedo.clear();
    FClean = modified ? -1 : 0;
}

// FClean is the undo depth at which the text was last saved, or -1 when no depth leads there.
// Saved after 3 steps, the text is modified once one is undone and unmodified again when it is
// redone.
bool TextEditor::isModified() const { return FClean != static_cast<std::ptrdiff_t>(FUndo.size()); }

void TextEditor::setModified(bool v) {
    FClean = v ? -1 : static_cast<std::ptrdiff_t>(FUndo.size());
    FMergeTyping = false;
}

// ---- selection and clipboard ----

void TextEditor::setSelection(Pos anchor, Pos position) {
    // The one place that caret moves, clicks, searches and undo use to set both ends. It also
    // forgets the goal column and ends the run of typing, so text typed after a caret move is
    // undone on its own.
    FAnchor = FStore.characterStart(anchor);
    FPos = FStore.characterStart(position);
    FGoalX = -1;
    FMergeTyping = false;
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (QAccessible::isActive()) accessibleCaretMoved();
    emit selectionChanged();
}

void TextEditor::selectAll() { setSelection(0, FStore.size()); }

std::string TextEditor::selectedText() const { return FStore.text(std::min(FPos, FAnchor), std::max(FPos, FAnchor)); }

void TextEditor::copy() const {
    // Without a selection the clipboard keeps what it holds.
    if (FPos != FAnchor) QApplication::clipboard()->setText(FromUtf8(selectedText()));
}

void TextEditor::cut() {
    if (FReadOnly || FPos == FAnchor) return;
    copy();
    insertText({});
}

void TextEditor::paste() {
    if (FReadOnly) return;
    QString t = QApplication::clipboard()->text();
    if (!t.isEmpty()) insertText(ToUtf8(t));
}

void TextEditor::copyToSelectionClipboard() const {
    QClipboard* c = QApplication::clipboard();
    // Fills the selection clipboard that a middle click pastes from, on platforms that have one.
    // The mouse handlers call it when a selection is finished, not at each step of a drag.
    if (c->supportsSelection() && FPos != FAnchor) c->setText(FromUtf8(selectedText()), QClipboard::Selection);
}

// ---- settings ----

void TextEditor::setReadOnly(bool v) {
    FReadOnly = v;
    setAttribute(Qt::WA_InputMethodEnabled, !v);
    viewport()->update();
}

void TextEditor::setWordWrap(bool v) {
    if (v == FWordWrap) return;
    FWordWrap = v;
    // Wrapped text has no sideways range, so the view goes back to the left edge first. The kept
    // layouts have the old wrap mode and width, and textLayoutChanged drops them before the
    // caret's row is looked up.
    horizontalScrollBar()->setValue(0);
    textLayoutChanged();
    ensureCaretVisible();
}

void TextEditor::setTabStopDistance(qreal v) {
    FTabStop = v;
    textLayoutChanged();
}

// ---- layout ----

void TextEditor::textLayoutChanged() {
    // At least 1, because visibleRows and hit divide by it.
    FRowHeight = std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing())));
    FLayouts.clear();
    FPieceX.clear();
    // Until the lines are laid out, the widest is guessed from the longest
    // line in bytes, measured once.
    std::string_view longest = FStore.line(FStore.longestLine());
    // Only the first 4096 bytes are measured. If they take 30000 pixels in a line of 40960 bytes,
    // the guess is 300000. Layouts that turn out wider raise FWidest later; an empty text gives 0
    // without dividing by the sample's size.
    std::string_view sample = longest.substr(0, std::min<std::size_t>(longest.size(), 4096));
    qreal width = QFontMetricsF(font()).horizontalAdvance(FromUtf8(sample));
    FWidest = sample.empty() ? 0 : width * static_cast<qreal>(longest.size()) / static_cast<qreal>(sample.size());
    updateScrollBars();
    viewport()->update();
}

// ---- pieces of long lines ----

namespace {

constexpr std::size_t kPiece = 2048;  // bytes a piece aims at
constexpr std::size_t kBlankReach = 128;  // how far back a piece's end looks for a blank

// Where piece k (k >= 1) of a line starts: just after a blank shortly
// before k times the piece size, so that words stay whole, else at the
// first character from there. Depends only on the bytes near that place,
// so an edit moves the pieces from its own on only.
std::size_t Boundary(std::string_view text, std::size_t k) {
    // Piece 1 aims at byte 2048. With a blank at byte 2040 it starts at 2041; with none in bytes
    // 1920 to 2047 it starts at 2048, or up to 3 bytes later. Start k thus lies between k * 2048 -
    // 127 and k * 2048 + 3, so starts grow with k and no inner piece is empty.
    const std::size_t nominal = k * kPiece;
    if (nominal >= text.size()) return text.size();
    for (std::size_t i = nominal; i > nominal - kBlankReach; --i)
        if (text[i - 1] == ' ' || text[i - 1] == '\t') return i;
    // Steps over continuation bytes so that no character is cut in two. A UTF-8 character has at
    // most 3 of them; the limit keeps a long run of such bytes in broken text from pushing the
    // start further.
    std::size_t i = nominal;
    for (int n = 0; n < 3 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; ++n) ++i;
    return i;
}

std::int64_t LayoutKey(int line, int piece) { return static_cast<std::int64_t>(line) << 32 | static_cast<std::uint32_t>(piece); }

// Whether a text has a place to wrap other than anywhere: without one,
// wrapping at word boundaries would look for one all over again for every row.
bool HasBreakOpportunity(std::string_view text) {
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up count as a possible break without being decoded, since scripts such
        // as Chinese can wrap between characters without a blank.
        if (b == ' ' || b == '\t' || b == '-' || b == '/' || b == '?' || b == '!' || b >= 0x80) return true;
    }
    return false;
}

}  // namespace

// For 5000 bytes k is 4999 / 2048 = 2, and piece 2 starts near 4096, which makes 3 pieces. The
// comparison covers a last piece that would be empty: with 4097 bytes, no blank near and a
// continuation byte at 4096, Boundary moves on to the end, and the count is 2.
int TextEditor::pieceCount(int line) const {
    const std::string_view text = FStore.line(line);
    if (text.size() <= kPiece) return 1;
    const std::size_t k = (text.size() - 1) / kPiece;
    return static_cast<int>(Boundary(text, k) < text.size() ? k + 1 : k);
}

TextEditor::Pos TextEditor::pieceStart(int line, int piece) const {
    return piece <= 0 ? 0 : static_cast<Pos>(Boundary(FStore.line(line), static_cast<std::size_t>(piece)));
}

// Gives a view, not a copy, so it must not be kept across an edit.
std::string_view TextEditor::pieceText(int line, int piece) const {
    const std::string_view text = FStore.line(line);
    if (text.size() <= kPiece) return text;
    const auto from = static_cast<std::size_t>(pieceStart(line, piece));
    const std::size_t to = piece + 1 < pieceCount(line) ? Boundary(text, static_cast<std::size_t>(piece) + 1) : text.size();
    return text.substr(from, to - from);
}

int TextEditor::pieceAt(int line, Pos off) const {
    const std::string_view text = FStore.line(line);
    if (text.size() <= kPiece) return 0;
    const int count = pieceCount(line);
    // The division is only a first guess, as a piece may start a little before or after its
    // nominal place. If piece 1 starts at 2041, offset 2045 divides to 0 and the second loop moves
    // it to 1. An offset where two pieces meet belongs to the later one, and the line's end to the
    // last.
    int k = std::clamp(static_cast<int>(off / static_cast<Pos>(kPiece)), 0, count - 1);
    while (k > 0 && pieceStart(line, k) > off) --k;
    while (k + 1 < count && pieceStart(line, k + 1) <= off) ++k;
    return k;
}

// Drops the layouts of a line from one piece on. The left edges in FPieceX add up the widths of
// the pieces before them, so they are cut as well: fromPiece 3 keeps the entries 0 to 2. Entry 0
// can stay in any case, being 0.
void TextEditor::forgetLayouts(int line, int fromPiece) {
    for (auto it = FLayouts.begin(); it != FLayouts.end();) {
        const auto key = it->first;
        if (static_cast<int>(key >> 32) == line && static_cast<int>(key & 0xFFFFFFFF) >= fromPiece) it = FLayouts.erase(it);
        else ++it;
    }
    if (auto x = FPieceX.find(line); x != FPieceX.end())
        x->second.resize(std::min<std::size_t>(x->second.size(), static_cast<std::size_t>(std::max(1, fromPiece))));
}

std::unique_ptr<QTextLayout> TextEditor::makeLayout(int line, int piece) const {
    const std::string_view text = pieceText(line, piece);
    auto l = std::make_unique<QTextLayout>(DisplayText(text), font());
    QTextOption option;
    option.setTabStopDistance(FTabStop);
    option.setWrapMode(!FWordWrap                  ? QTextOption::NoWrap
                       : HasBreakOpportunity(text) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                   : QTextOption::WrapAnywhere);
    l->setTextOption(option);
    l->setCacheEnabled(true);
    // What an input method is composing shows at the caret, underlined.
    if (!FPreedit.isEmpty() && line == FStore.lineAt(FPos)) {
        // The composed text is not in FStore. It is laid into the one piece that holds the caret,
        // so that piece's layout has to be forgotten whenever the composed text or the caret's
        // line changes; inputMethodEvent does this.
        const Pos off = FPos - FStore.lineStart(line);
        if (pieceAt(line, off) == piece) {
            const int col = ColumnOf(text, off - pieceStart(line, piece));
            l->setPreeditArea(col, FPreedit);
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            l->setFormats({QTextLayout::FormatRange{col, static_cast<int>(FPreedit.size()), underline}});
        }
    }
    const qreal width = FWordWrap ? textWidth() : kNoWrapWidth;
    int rows = 0;
    l->beginLayout();
    for (QTextLine row = l->createLine(); row.isValid(); row = l->createLine()) {
        row.setLineWidth(width);
        // Rows are set at multiples of FRowHeight rather than by their own height, because hit,
        // caretRect and the painting count on equal rows even where a fallback font is taller.
        row.setPosition(QPointF(0, rows++ * FRowHeight));
    }
    l->endLayout();
    return l;
}

// Lays a piece out at its first use and keeps it. FLayouts owns the result, so the pointer holds
// only until the layouts are forgotten or cleared.
QTextLayout* TextEditor::layout(int line, int piece) const {
    const std::int64_t key = LayoutKey(line, piece);
    auto it = FLayouts.find(key);
    if (it != FLayouts.end()) return it->second.get();
    std::unique_ptr<QTextLayout> l = makeLayout(line, piece);
    // Only lines of a single piece are compared here; pieceX adds up the longer ones. The scroll
    // range is merely marked stale, as this also runs in the middle of painting.
    if (!FWordWrap && pieceCount(line) == 1 && l->lineCount() > 0 && l->lineAt(0).naturalTextWidth() > FWidest) {
        FWidest = l->lineAt(0).naturalTextWidth();
        FRangeStale = true;
    }
    return FLayouts.emplace(key, std::move(l)).first->second.get();
}

// The left edge of a piece when the pieces stand side by side, that is without word wrap. Widths
// of 9000 and 8800 give the edges 0, 9000 and 17800. Edges are added as they are asked for, so the
// first look at the far end of a long line measures each piece before it.
qreal TextEditor::pieceX(int line, int piece) const {
    if (piece <= 0) return 0;
    std::vector<qreal>& x = FPieceX[line];
    if (x.empty()) x.push_back(0);
    while (static_cast<int>(x.size()) <= piece) {
        const int k = static_cast<int>(x.size()) - 1;
        // Measured without keeping the layout: a long line has many pieces.
        auto it = FLayouts.find(LayoutKey(line, k));
        // Owns a layout made just for measuring, so that l stays valid until the width has been
        // read.
        std::unique_ptr<QTextLayout> made;
        QTextLayout* l = it != FLayouts.end() ? it->second.get() : (made = makeLayout(line, k)).get();
        x.push_back(x.back() + (l->lineCount() > 0 ? l->lineAt(0).naturalTextWidth() : 0));
        if (x.back() > FWidest) {
            FWidest = x.back();
            FRangeStale = true;
        }
    }
    return x[static_cast<std::size_t>(piece)];
}

int TextEditor::pieceAtX(int line, qreal x) const {
    const int count = pieceCount(line);
    if (count == 1) return 0;
    std::vector<qreal>& cached = FPieceX[line];
    int k = cached.empty() ? 0 : static_cast<int>(cached.size()) - 1;
    // With edges 0, 9000 and 17800 known, x 9500 finds 17800 as the first edge beyond it and so
    // answers piece 1. If x lies past the last known edge, the loop below measures on from there
    // instead.
    if (k > 0 && cached[static_cast<std::size_t>(k)] > x) {
        auto it = std::upper_bound(cached.begin(), cached.end(), x);
        return std::max(0, static_cast<int>(it - cached.begin()) - 1);
    }
    while (k + 1 < count && pieceX(line, k + 1) <= x) ++k;
    return k;
}

// Without word wrap the answer needs no layout, so stepping over many lines costs none.
int TextEditor::rowsIn(int line, int piece) const { return FWordWrap ? std::max(1, layout(line, piece)->lineCount()) : 1; }

// Stops counting once limit is reached, so a huge wrapped line is not laid out whole just to learn
// that it does not fit. The result may exceed limit by the rest of the last piece counted.
int TextEditor::lineRows(int line, int limit) const {
    if (!FWordWrap) return 1;
    int rows = 0;
    for (int k = 0, n = pieceCount(line); k < n && rows < limit; ++k) rows += rowsIn(line, k);
    return rows;
}

int TextEditor::rowCount(int line) const { return lineRows(line, INT_MAX); }

// Counts whole rows: a view 404 high with rows of 20 gives 20. Never below 1, since paging and the
// wheel step by it.
int TextEditor::visibleRows() const { return std::max(1, (viewport()->height() - kMargin) / FRowHeight); }

qreal TextEditor::textWidth() const { return std::max<qreal>(1, viewport()->width() - 2 * kMargin); }

TextEditor::Row TextEditor::rowOf(Pos p) const {
    const int line = FStore.lineAt(p);
    // Without word wrap the piece is always given as 0, so that all positions of a line compare as
    // the same row; positionInRow finds the real piece from x.
    if (!FWordWrap) return {line, 0, 0};
    const Pos off = p - FStore.lineStart(line);
    const int k = pieceAt(line, off);
    const int col = ColumnOf(pieceText(line, k), off - pieceStart(line, k));
    QTextLine row = layout(line, k)->lineForTextPosition(col);
    return {line, k, row.isValid() ? row.lineNumber() : 0};
}

// Measured from the left edge of the text, without margin or scrolling, which callers add. Wrapped
// pieces each begin a new row at 0, so only unwrapped ones add the edge of their piece.
qreal TextEditor::xOf(Pos p) const {
    const int line = FStore.lineAt(p);
    const Pos off = p - FStore.lineStart(line);
    const int k = pieceAt(line, off);
    const int col = ColumnOf(pieceText(line, k), off - pieceStart(line, k));
    QTextLayout* l = layout(line, k);
    QTextLine row = l->lineForTextPosition(col);
    if (!row.isValid()) row = l->lineAt(0);
    const qreal x = row.isValid() ? row.cursorToX(col) : 0;
    return FWordWrap ? x : pieceX(line, k) + x;
}

// Moves a row down (n > 0) or up, across pieces and lines. From row 1 of a piece with 3 rows, n =
// 3 finds room 1, spends 2 steps to reach the next piece's row 0 and goes one further from there.
// It stops at the first and last row of the text, and callers take an unchanged result to mean
// that there was nowhere to go.
TextEditor::Row TextEditor::stepRows(Row r, int n) const {
    const int last = FStore.lineCount() - 1;
    while (n > 0) {
        const int room = rowsIn(r.line, r.piece) - 1 - r.row;
        if (n <= room) {
            r.row += n;
            n = 0;
        } else if (r.piece + 1 < rowPieces(r.line)) {
            n -= room + 1;
            r = {r.line, r.piece + 1, 0};
        } else if (r.line < last) {
            n -= room + 1;
            r = {r.line + 1, 0, 0};
        } else {
            r.row = rowsIn(r.line, r.piece) - 1;
            n = 0;
        }
    }
    while (n < 0) {
        if (-n <= r.row) {
            r.row += n;
            n = 0;
        } else if (r.piece > 0) {
            n += r.row + 1;
            r.piece -= 1;
            r.row = rowsIn(r.line, r.piece) - 1;
        } else if (r.line > 0) {
            n += r.row + 1;
            r.line -= 1;
            r.piece = rowPieces(r.line) - 1;
            r.row = rowsIn(r.line, r.piece) - 1;
        } else {
            r.row = 0;
            n = 0;
        }
    }
    return r;
}

TextEditor::Pos TextEditor::positionInRow(Row r, qreal x) const {
    const Pos start = FStore.lineStart(r.line);
    const int k = FWordWrap ? std::clamp(r.piece, 0, pieceCount(r.line) - 1) : pieceAtX(r.line, x);
    if (!FWordWrap) x -= pieceX(r.line, k);
    QTextLayout* l = layout(r.line, k);
    const Pos from = start + pieceStart(r.line, k);
    if (l->lineCount() == 0) return from;
    QTextLine row = l->lineAt(std::clamp(FWordWrap ? r.row : 0, 0, l->lineCount() - 1));
    int col = row.xToCursor(x);
    // The end of a wrapped row is the start of the next: stay on this one.
    if (row.lineNumber() + 1 < l->lineCount()) col = std::min(col, row.textStart() + row.textLength() - 1);
    // Rounds down: the column may fall inside an escape or between two surrogates, and rounding up
    // from a row's last column could land on the next row.
    return from + BytesOf(pieceText(r.line, k), col, true);
}

TextEditor::Pos TextEditor::hit(QPointF p) const {
    // floor rather than a cast, which rounds toward 0: with rows of 20, y = -10 has to give -1,
    // the row above the view. Dragging above the text scrolls up because of this.
    const int rows = static_cast<int>(std::floor((p.y() - kMargin) / FRowHeight));
    return positionInRow(stepRows(FTop, rows), p.x() - kMargin + horizontalScrollBar()->value());
}

// The walk goes down only, so -1 stands for a row above the view as well as one below it.
int TextEditor::screenRow(Row r) const {
    // Counted from the top over at most a screen (and a row more).
    Row at = FTop;
    for (int i = 0, n = visibleRows() + 1; i <= n; ++i) {
        if (at == r) return i;
        Row next = stepRows(at, 1);
        if (next == at) break;
        at = next;
    }
    return -1;
}

std::pair<TextEditor::Pos, TextEditor::Pos> TextEditor::rowSpan(Pos p) const {
    const int line = FStore.lineAt(p);
    const Pos start = FStore.lineStart(line);
    const int k = pieceAt(line, p - start);
    const std::string_view text = pieceText(line, k);
    const Pos from = start + pieceStart(line, k);
    // Without word wrap, the row is the line; one longer than a piece goes
    // by its pieces, so that a reader asking at every caret move for the
    // line of a text that is one long line gets kilobytes, not all of it.
    if (!FWordWrap) return {from, from + static_cast<Pos>(text.size())};
    QTextLine row = layout(line, k)->lineForTextPosition(ColumnOf(text, p - from));
    if (!row.isValid()) return {from, from + static_cast<Pos>(text.size())};
    return {from + BytesOf(text, row.textStart(), true), from + BytesOf(text, row.textStart() + row.textLength(), true)};
}

QRect TextEditor::characterRect(Pos p) const {
    const Row r = rowOf(p);
    const int row = screenRow(r);
    if (row < 0) return {};
    const qreal x = xOf(p);
    // The character's own width where the next one follows on the same row.
    const std::string bytes = FStore.text(p, p + 4);
    char32_t cp;
    const Pos next = p + static_cast<Pos>(std::max<std::size_t>(1, bytes.empty() ? 0 : DecodeUtf8(bytes, 0, cp)));
    qreal width = !bytes.empty() && bytes[0] != '\n' && rowOf(next) == r ? xOf(next) - x : 0;
    // The end of a row, a line break, the end of the text and a next character that lies to the
    // left all leave no positive width; an average one stands in.
    if (width <= 0) width = QFontMetricsF(font()).averageCharWidth();
    const int left = kMargin - horizontalScrollBar()->value() + static_cast<int>(x);
    return QRect(left, kMargin + row * FRowHeight, std::max(1, static_cast<int>(std::ceil(width))), FRowHeight);
}

QRect TextEditor::caretRect() const {
    const int row = screenRow(rowOf(FPos));
    if (row < 0) return {};
    const int x = kMargin - horizontalScrollBar()->value() + static_cast<int>(xOf(FPos));
    // Moved from the viewport's coordinates to the widget's own, which an input method query
    // expects. characterRect stays in the viewport's.
    return QRect(x, kMargin + row * FRowHeight, 1, FRowHeight).translated(viewport()->pos());
}

void TextEditor::updateScrollBars() {
    FRangeStale = false;
    const int lines = FStore.lineCount(), fit = visibleRows();
    int maxTop = 0;
    if (!FWordWrap) {
        maxTop = std::max(0, lines - fit);
    } else {
        // The last screen: as many whole lines from the end as fit.
        int rows = 0, i = lines - 1;
        for (; i >= 0; --i) {
            // One row more than the room left is enough to know that a line does not fit: with fit
            // 30 and 12 rows taken, counting may stop at 19. If even the last line is too tall, i
            // + 1 equals lines and the clamp below brings the top back to that line.
            const int r = lineRows(i, fit - rows + 1);
            if (rows + r > fit) break;
            rows += r;
        }
        maxTop = std::clamp(i + 1, 0, lines - 1);
    }
    // After an edit or a resize the old top may no longer exist. Line, piece and row are limited
    // in that order, as each limit depends on the one before.
    if (FTop.line > maxTop) FTop = {maxTop, 0, 0};
    FTop.piece = std::min(FTop.piece, rowPieces(FTop.line) - 1);
    FTop.row = std::min(FTop.row, rowsIn(FTop.line, FTop.piece) - 1);
    QScrollBar* v = verticalScrollBar();
    FSettingTop = true;
    v->setRange(0, maxTop);
    v->setPageStep(fit);
    v->setSingleStep(1);
    v->setValue(FTop.line);
    FSettingTop = false;
    QScrollBar* h = horizontalScrollBar();
    const int wide = static_cast<int>(std::ceil(FWidest)) + 2 * kMargin + 1;
    h->setRange(0, FWordWrap ? 0 : std::max(0, wide - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(std::max(1, static_cast<int>(QFontMetricsF(font()).averageCharWidth() * 2)));
}

void TextEditor::setTop(Row r) {
    FTop = r;
    FSettingTop = true;
    verticalScrollBar()->setValue(r.line);
    FSettingTop = false;
    viewport()->update();
}

void TextEditor::ensureCaretVisible() {
    const Row caret = rowOf(FPos);
    Row top = FTop;
    if (caret < top) {
        top = caret;
    } else {
        // The highest top row that still shows the caret, on the last whole row. With 20 rows and
        // the caret on row 50 that is 31: a top of 25 moves to 31, one of 40 stays, and a caret
        // above the top becomes the top itself.
        Row first = stepRows(caret, -(visibleRows() - 1));
        if (first > top) top = first;
    }
    setTop(top);
    if (FWordWrap) return;
    const int x = static_cast<int>(xOf(FPos));
    // xOf may just have found a wider line. The range has to grow first, or the bar would cut the
    // value set below.
    if (FRangeStale) updateScrollBars();
    QScrollBar* h = horizontalScrollBar();
    const int w = static_cast<int>(textWidth());
    // Leaves a quarter of the view beyond the caret, so that not every further step scrolls. In a
    // view 800 wide at 0, a caret at 1000 scrolls to 400 and then shows at 600.
    if (x < h->value()) h->setValue(std::max(0, x - w / 4));
    else if (x >= h->value() + w) h->setValue(x - w + w / 4);
}

// ---- caret movement ----

TextEditor::Pos TextEditor::moved(Motion m) const {
    const int line = FStore.lineAt(FPos);
    const Pos start = FStore.lineStart(line);
    const std::string_view text = FStore.line(line);
    const Pos end = start + static_cast<Pos>(text.size());
    // Within the piece of the line that holds the caret.
    int piece = pieceAt(line, FPos - start);
    int col = ColumnOf(pieceText(line, piece), FPos - start - pieceStart(line, piece));
    // Takes piece by reference on purpose: the backward motions step it down before they call
    // this.
    auto inPiece = [&](int c, bool down = false) {
        return start + pieceStart(line, piece) + BytesOf(pieceText(line, piece), c, down);
    };
    switch (m) {
    case Motion::NextChar:
    case Motion::NextWord:
        if (FPos >= end) return std::min(FPos + 1, FStore.size());  // over the line break
        // QTextLayout moves through an escape unit by unit. Going forward, BytesOf rounds up to
        // the escape's end, and going backward (with down set) to its start, so \xFF is passed in
        // one step either way: from column 1 the layout gives 2, which becomes the byte after it.
        return inPiece(layout(line, piece)->nextCursorPosition(
            col, m == Motion::NextWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters));
    case Motion::PreviousChar:
    case Motion::PreviousWord:
        if (FPos <= start) return std::max<Pos>(FPos - 1, 0);
        if (col == 0) {  // back into the piece before
            --piece;
            const std::string_view before = pieceText(line, piece);
            col = ColumnOf(before, static_cast<Pos>(before.size()));
        }
        return inPiece(layout(line, piece)->previousCursorPosition(
                           col, m == Motion::PreviousWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters),
                       true);
    case Motion::StartOfLine: return start;
    case Motion::EndOfLine: return end;
    case Motion::StartOfText: return 0;
    case Motion::EndOfText: return FStore.size();
    case Motion::StartOfRow:
    case Motion::EndOfRow: {
        if (!FWordWrap) return m == Motion::StartOfRow ? start : end;
        QTextLayout* l = layout(line, piece);
        QTextLine row = l->lineForTextPosition(col);
        if (!row.isValid()) return m == Motion::StartOfRow ? start : end;
        if (m == Motion::StartOfRow) return inPiece(row.textStart(), true);
        int last = row.textStart() + row.textLength();
        // A row that wrapped at a space ends before it.
        if (row.lineNumber() + 1 < l->lineCount() && l->text().at(last - 1).isSpace()) --last;
        return inPiece(last);
    }
    case Motion::NextLine:
    case Motion::PreviousLine:
    case Motion::NextPage:
    case Motion::PreviousPage: {
        const int n = m == Motion::NextLine       ? 1
                      : m == Motion::PreviousLine ? -1
                      : m == Motion::NextPage     ? visibleRows()
                                                  : -visibleRows();
        const Row from = rowOf(FPos), to = stepRows(from, n);
        if (to == from) {
            // Paging past either end goes to it; a line step stays put.
            if (m == Motion::NextPage) return FStore.size();
            if (m == Motion::PreviousPage) return 0;
            return FPos;
        }
        // Relies on move() having set FGoalX, which is -1 outside a run of vertical moves.
        return positionInRow(to, FGoalX);
    }
    }
    return FPos;
}

void TextEditor::move(Motion m, bool select) {
    const bool vertical =
        m == Motion::NextLine || m == Motion::PreviousLine || m == Motion::NextPage || m == Motion::PreviousPage;
    if (vertical && FGoalX < 0) FGoalX = xOf(FPos);
    const Pos p = moved(m);
    // setCaret resets FGoalX through setSelection, so the goal is kept here and put back
    // afterwards. Going down from x 300 over a line only 50 wide, the caret returns to 300 on the
    // line after it.
    const qreal goal = vertical ? FGoalX : -1;
    // A page turns the view with the caret.
    if (m == Motion::NextPage || m == Motion::PreviousPage)
        setTop(stepRows(FTop, m == Motion::NextPage ? visibleRows() : -visibleRows()));
    // The view was already turned by a page above, so the caret keeps its height on screen where
    // possible; the scrolling in setSelection then only corrects the rest.
    setCaret(p, select);
    FGoalX = goal;
}

void TextEditor::setCaret(Pos p, bool select) { setSelection(select ? FAnchor : p, p); }

void TextEditor::selectWordAt(Pos p) {
    const int line = FStore.lineAt(p);
    const int piece = pieceAt(line, p - FStore.lineStart(line));
    const Pos start = FStore.lineStart(line) + pieceStart(line, piece);
    const std::string_view text = pieceText(line, piece);
    const QString q = DisplayText(text);
    const int col = ColumnOf(text, p - start);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, q);
    words.setPosition(col);
    // In foo bar with the click at column 5, the next boundary is 7 and the one before is 4, which
    // selects bar. Asking for a boundary moves the finder, so its position is set again in
    // between. The search stays within one piece.
    int to = words.toNextBoundary();
    words.setPosition(col);
    int from = words.isAtBoundary() ? col : words.toPreviousBoundary();
    if (to < 0) to = static_cast<int>(q.size());
    from = std::max(from, 0);
    setSelection(start + BytesOf(text, from, true), start + BytesOf(text, to));
}

void TextEditor::selectLineAt(Pos p) {
    const int line = FStore.lineAt(p);
    setSelection(FStore.lineStart(line), FStore.lineEnd(line));
}

// ---- editing keys ----

void TextEditor::typeText(const QString& t) {
    if (FReadOnly) return;
    change(std::min(FPos, FAnchor), std::max(FPos, FAnchor), ToUtf8(t), Kind::Typed);
}

void TextEditor::deleteBack(bool word) {
    if (FPos != FAnchor) return insertText({});
    // A character at a time (a combining mark goes alone), or back to a word's start.
    const Pos from = word ? moved(Motion::PreviousWord) : FStore.characterStart(FPos - 1);
    if (from < FPos) change(from, FPos, {}, Kind::Inserted);
}

void TextEditor::deleteForward(bool word) {
    if (FPos != FAnchor) return insertText({});
    // Goes by the layout's cursor positions, so a letter goes together with its combining marks,
    // where Backspace takes a mark alone.
    const Pos to = moved(word ? Motion::NextWord : Motion::NextChar);
    if (to > FPos) change(FPos, to, {}, Kind::Inserted);
}

std::span<const TextEditor::KeyMotion> TextEditor::motions() {
    using K = QKeySequence;
    // Used both to claim keys from the window's shortcuts and to act on them, so the two cannot
    // drift apart. Keys for the start and end of a line go by the row on screen, and those for a
    // block by the whole line.
    static const KeyMotion table[] = {
        {K::MoveToNextChar, Motion::NextChar, false},         {K::SelectNextChar, Motion::NextChar, true},
        {K::MoveToPreviousChar, Motion::PreviousChar, false}, {K::SelectPreviousChar, Motion::PreviousChar, true},
        {K::MoveToNextWord, Motion::NextWord, false},         {K::SelectNextWord, Motion::NextWord, true},
        {K::MoveToPreviousWord, Motion::PreviousWord, false}, {K::SelectPreviousWord, Motion::PreviousWord, true},
        {K::MoveToNextLine, Motion::NextLine, false},         {K::SelectNextLine, Motion::NextLine, true},
        {K::MoveToPreviousLine, Motion::PreviousLine, false}, {K::SelectPreviousLine, Motion::PreviousLine, true},
        {K::MoveToNextPage, Motion::NextPage, false},         {K::SelectNextPage, Motion::NextPage, true},
        {K::MoveToPreviousPage, Motion::PreviousPage, false}, {K::SelectPreviousPage, Motion::PreviousPage, true},
        {K::MoveToStartOfLine, Motion::StartOfRow, false},    {K::SelectStartOfLine, Motion::StartOfRow, true},
        {K::MoveToEndOfLine, Motion::EndOfRow, false},        {K::SelectEndOfLine, Motion::EndOfRow, true},
        {K::MoveToStartOfBlock, Motion::StartOfLine, false},  {K::SelectStartOfBlock, Motion::StartOfLine, true},
        {K::MoveToEndOfBlock, Motion::EndOfLine, false},      {K::SelectEndOfBlock, Motion::EndOfLine, true},
        {K::MoveToStartOfDocument, Motion::StartOfText, false}, {K::SelectStartOfDocument, Motion::StartOfText, true},
        {K::MoveToEndOfDocument, Motion::EndOfText, false},   {K::SelectEndOfDocument, Motion::EndOfText, true},
    };
    return table;
}

namespace {

// Keys that keyPressEvent handles outside the motion table. One added there belongs here too, or a
// window shortcut on the same key would win.
const QKeySequence::StandardKey kEditKeys[] = {
    QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
    QKeySequence::Redo, QKeySequence::Delete, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
};

bool IsReturn(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

bool IsTypedText(const QKeyEvent* e) {
    const QString t = e->text();
    // Tab, Enter, Backspace and most Ctrl combinations carry control characters as their text;
    // isPrint turns them away.
    if (t.isEmpty() || !t.at(0).isPrint()) return false;
    // Ctrl with a key is a command; Ctrl+Alt (AltGr on some keyboards) types.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    return mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

// Text that comes before the window's shortcuts: not with Alt, which
// leaves the menu bar its accelerators.
bool TakesTextBeforeShortcuts(const QKeyEvent* e) {
    return IsTypedText(e) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

bool TextEditor::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        // QWidget::event would use Tab to move the focus before keyPressEvent saw it, so it is
        // handed over here. Ctrl+Tab and Alt+Tab keep their usual meaning.
        if (tab && !FTabChangesFocus && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    } else if (e->type() == QEvent::ShortcutOverride) {
        // The editor's own keys come before any shortcut of the window.
        auto* k = static_cast<QKeyEvent*>(e);
        bool ours = TakesTextBeforeShortcuts(k) || k->key() == Qt::Key_Backspace ||
                    (k->key() == Qt::Key_Escape && findBarOpen());
        for (const KeyMotion& m : motions()) ours = ours || k->matches(m.key);
        for (auto key : kEditKeys) ours = ours || k->matches(key);
        if (ours) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of triggering a shortcut.
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TextEditor::keyPressEvent(QKeyEvent* e) {
    e->accept();
    for (const KeyMotion& m : motions()) {
        if (e->matches(m.key)) return move(m.motion, m.select);
    }
    if (IsReturn(e)) {
        // Without FWantReturns the key goes on to the parent, for example to a dialog's default
        // button; Ctrl+Enter still breaks the line.
        if (!FWantReturns && !(e->modifiers() & Qt::ControlModifier)) return e->ignore();
        return typeText(QStringLiteral("\n"));
    }
    if (e->matches(QKeySequence::Find)) return openFindBar(false);
    if (e->key() == Qt::Key_G && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) return openFindBar(true);
    if (e->key() == Qt::Key_Escape && findBarOpen()) return closeFindBar();
    if (e->matches(QKeySequence::SelectAll)) return selectAll();
    if (e->matches(QKeySequence::Copy)) return copy();
    if (!FReadOnly) {
        if (e->matches(QKeySequence::Undo)) return undo();
        if (e->matches(QKeySequence::Redo)) return redo();
        if (e->matches(QKeySequence::Cut)) return cut();
        if (e->matches(QKeySequence::Paste)) return paste();
        if (e->matches(QKeySequence::Delete)) return deleteForward(false);
        if (e->matches(QKeySequence::DeleteEndOfWord)) return deleteForward(true);
        if (e->matches(QKeySequence::DeleteStartOfWord)) return deleteBack(true);
        if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) return deleteBack(false);
        if (e->key() == Qt::Key_Tab && !FTabChangesFocus) return typeText(QStringLiteral("\t"));
        // Comes after the commands, so that a key which is also a command is not typed. Whatever
        // is left is ignored and passes to the parent.
        if (IsTypedText(e)) return typeText(e->text());
    }
    e->ignore();
}

void TextEditor::inputMethodEvent(QInputMethodEvent* e) {
    e->accept();
    if (FReadOnly) return;
    // Done twice because a commit can move the caret to another line: here for the line that shows
    // the old composed text, and again below for the line that will show the new one.
    forgetLayouts(FStore.lineAt(FPos), 0);
    if (!e->commitString().isEmpty()) typeText(e->commitString());
    FPreedit = e->preeditString();
    FPreeditCursor = static_cast<int>(FPreedit.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor) FPreeditCursor = a.start;
    forgetLayouts(FStore.lineAt(FPos), 0);
    viewport()->update();
}

QVariant TextEditor::inputMethodQuery(Qt::InputMethodQuery q) const {
    // The piece of the line around the caret: a long line is not handed over whole.
    const int line = FStore.lineAt(FPos);
    const int piece = pieceAt(line, FPos - FStore.lineStart(line));
    const std::string_view text = pieceText(line, piece);
    const Pos start = FStore.lineStart(line) + pieceStart(line, piece);
    switch (q) {
    case Qt::ImEnabled: return !FReadOnly;
    case Qt::ImCursorRectangle: return caretRect();
    case Qt::ImSurroundingText: return DisplayText(text);
    case Qt::ImCursorPosition: return ColumnOf(text, FPos - start);
    case Qt::ImAnchorPosition:
        // Columns refer to the surrounding text given above, which is one piece. An anchor before
        // that piece is reported as 0 and one after it as the piece's end.
        return ColumnOf(text, std::clamp(FAnchor, start, start + static_cast<Pos>(text.size())) - start);
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    default: return QAbstractScrollArea::inputMethodQuery(q);
    }
}

// ---- mouse ----

void TextEditor::mousePressEvent(QMouseEvent* e) {
    // Composed text is committed where it was being typed. It comes before hit(), because the
    // commit changes the text that the click is measured against.
    if (!FPreedit.isEmpty()) QGuiApplication::inputMethod()->commit();
    const Pos p = hit(e->position());
    if (e->button() == Qt::MiddleButton) {
        QClipboard* c = QApplication::clipboard();
        if (c->supportsSelection() && !FReadOnly) {
            // Drops the selection first, so the pasted text goes in at the click and does not
            // replace what was selected.
            setCaret(p, false);
            insertText(ToUtf8(c->text(QClipboard::Selection)));
        }
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    // Qt reports the third click as a plain press. It counts as a triple click while the timer
    // from the double click runs and the mouse has hardly moved.
    if (FTripleClick.isActive() &&
        (e->position().toPoint() - FDoubleClickAt).manhattanLength() < QApplication::startDragDistance()) {
        FTripleClick.stop();
        selectLineAt(p);
        copyToSelectionClipboard();
        return;
    }
    setCaret(p, e->modifiers() & Qt::ShiftModifier);
    FDragging = true;
}

void TextEditor::mouseMoveEvent(QMouseEvent* e) {
    if (!FDragging || !(e->buttons() & Qt::LeftButton)) return;
    // Kept for the timer: a mouse held still outside the view sends no more move events.
    FDragPoint = e->position();
    setCaret(hit(FDragPoint), true);
    // Held above or below the text, the selection goes on growing.
    const bool outside = FDragPoint.y() < 0 || FDragPoint.y() >= viewport()->height();
    if (outside && !FAutoScroll.isActive()) FAutoScroll.start(50, this);
    else if (!outside) FAutoScroll.stop();
}

void TextEditor::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !FDragging) return;
    FDragging = false;
    FAutoScroll.stop();
    copyToSelectionClipboard();
}

void TextEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // Stays off until the next press, so moving the mouse before the release does not cut down the
    // word just selected.
    FDragging = false;
    selectWordAt(hit(e->position()));
    copyToSelectionClipboard();
    FDoubleClickAt = e->position().toPoint();
    FTripleClick.start(QApplication::doubleClickInterval(), this);
}

void TextEditor::contextMenuEvent(QContextMenuEvent* e) {
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to free itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool selected = FPos != FAnchor, editable = !FReadOnly;
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto run) {
        QAction* a = menu->addAction(text, this, run);
        a->setShortcut(key);
        a->setEnabled(enabled);
    };
    if (editable) {
        add(tr("&Undo"), QKeySequence::Undo, canUndo(), [this] { undo(); });
        add(tr("&Redo"), QKeySequence::Redo, canRedo(), [this] { redo(); });
        menu->addSeparator();
        add(tr("Cu&t"), QKeySequence::Cut, selected, [this] { cut(); });
    }
    add(tr("&Copy"), QKeySequence::Copy, selected, [this] { copy(); });
    if (editable) {
        add(tr("&Paste"), QKeySequence::Paste, !QApplication::clipboard()->text().isEmpty(), [this] { paste(); });
        add(tr("Delete"), QKeySequence::Delete, selected, [this] { insertText({}); });
    }
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, FStore.size() > 0, [this] { selectAll(); });
    menu->popup(e->globalPos());
}

// ---- painting and the rest ----

void TextEditor::paintEvent(QPaintEvent* e) {
    // Emptied only before anything is drawn, since drawing works with pointers into the cache.
    // What is in view is laid out again during this paint.
    if (FLayouts.size() > kKeptLayouts) FLayouts.clear();
    QPainter p(viewport());
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    p.setPen(pal.color(group, QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(pal.brush(group, QPalette::Highlight));
    selected.setForeground(pal.brush(group, QPalette::HighlightedText));
    const Pos selFrom = std::min(FPos, FAnchor), selTo = std::max(FPos, FAnchor);
    const qreal x0 = kMargin - horizontalScrollBar()->value();
    const qreal breakWidth = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    const int width = viewport()->width(), height = viewport()->height();
    // One piece of a line, its left edge at x.
    auto drawPiece = [&](int line, int piece, qreal x, qreal y) {
        QTextLayout* l = layout(line, piece);
        const Pos lineStart = FStore.lineStart(line);
        const Pos start = lineStart + pieceStart(line, piece);
        const std::string_view text = pieceText(line, piece);
        const Pos end = start + static_cast<Pos>(text.size());
        const bool lastPiece = piece + 1 == pieceCount(line);
        QList<QTextLayout::FormatRange> marks;
        // Cuts the selection down to this piece: for plain ASCII in bytes 2048 to 4096, a
        // selection of 2000 to 2100 marks the columns 0 to 52.
        if (selFrom < selTo && selFrom < end && selTo > start) {
            const int a = ColumnOf(text, std::max(selFrom, start) - start);
            const int b = ColumnOf(text, std::min(selTo, end) - start);
            marks.append({a, b - a, selected});
        }
        l->draw(&p, QPointF(x, y), marks, e->rect());
        if (lastPiece && selFrom <= end && selTo > end && l->lineCount() > 0) {
            // The selected line break: a space's width after the line.
            QTextLine last = l->lineAt(l->lineCount() - 1);
            const qreal bx = x + last.cursorToX(last.textStart() + last.textLength());
            p.fillRect(QRectF(bx, y + last.y(), breakWidth, FRowHeight), selected.background());
        }
        // Where two pieces meet, the offset is both the end of one and the start of the next;
        // asking pieceAt keeps the caret from being drawn twice.
        if (FCaretShown && FPos >= start && FPos <= end && pieceAt(line, FPos - lineStart) == piece) {
            const int preedit = FPreedit.isEmpty() ? 0 : FPreeditCursor;
            l->drawCursor(&p, QPointF(x, y), ColumnOf(text, FPos - start) + preedit, 1);
        }
    };
    // Starts above the view when the top row is not its piece's first: row 3 with rows of 20 gives
    // 4 - 60 = -56.
    qreal y = kMargin - FTop.row * FRowHeight;
    for (int line = FTop.line, first = FTop.piece; line < FStore.lineCount() && y < height; ++line, first = 0) {
        if (FWordWrap) {
            for (int k = first, n = pieceCount(line); k < n && y < height; ++k) {
                drawPiece(line, k, x0, y);
                y += rowsIn(line, k) * FRowHeight;
            }
            continue;
        }
        // Side by side: only the pieces that reach into the view.
        for (int k = pieceAtX(line, -x0), n = pieceCount(line); k < n; ++k) {
            const qreal x = x0 + pieceX(line, k);
            if (x >= width) break;
            drawPiece(line, k, x, y);
        }
        y += FRowHeight;
    }
    // A line wider than any seen before widens the scroll range.
    if (FRangeStale) QMetaObject::invokeMethod(this, [this] { updateScrollBars(); }, Qt::QueuedConnection);
}

void TextEditor::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Comes first, because the find bar takes height from the viewport and the scroll ranges below
    // depend on that.
    placeFindBar();
    // Wrapped rows depend on the view's width. Unwrapped layouts do not, and stay.
    if (FWordWrap) FLayouts.clear();
    updateScrollBars();
}

void TextEditor::wheelEvent(QWheelEvent* e) {
    // With word wrap a line may be taller than the view, which a scroll
    // bar of lines cannot reach into: the wheel turns rows.
    const int notches = e->angleDelta().y();
    if (!FWordWrap || notches == 0 || e->modifiers() != Qt::NoModifier) return QAbstractScrollArea::wheelEvent(e);
    e->accept();
    const int rows = -notches * QApplication::wheelScrollLines() / 120;
    Row top = stepRows(FTop, rows);
    const int lastLine = FStore.lineCount() - 1;
    const int lastPiece = rowPieces(lastLine) - 1;
    const Row end{lastLine, lastPiece, rowsIn(lastLine, lastPiece) - 1};
    const Row lowest = stepRows(end, -(visibleRows() - 1));
    // Going down stops at the last full screen. If the view already stood beyond it, say 2 rows
    // past lowest, it stays there instead of jumping back up, and going up from there moves
    // normally.
    if (top > lowest) top = std::max(lowest, std::min(FTop, top));
    setTop(top);
}

void TextEditor::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) textLayoutChanged();
    else if (e->type() == QEvent::PaletteChange) viewport()->update();
}

void TextEditor::scrollContentsBy(int, int) { viewport()->update(); }

void TextEditor::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    restartBlink();
    viewport()->update();
}

void TextEditor::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    FBlink.stop();
    FCaretShown = false;
    viewport()->update();
}

void TextEditor::restartBlink() {
    // Called after each edit and caret move, so the caret is visible at once and begins a new
    // blink period. cursorFlashTime is the time for on and off together, hence the half; at 0 or
    // less the caret stays on.
    FCaretShown = hasFocus();
    const int flash = QApplication::cursorFlashTime();
    if (FCaretShown && flash > 0) FBlink.start(flash / 2, this);
    else FBlink.stop();
}

void TextEditor::timerEvent(QTimerEvent* e) {
    if (e->timerId() == FBlink.timerId()) {
        FCaretShown = !FCaretShown;
        viewport()->update();
    } else if (e->timerId() == FAutoScroll.timerId()) {
        // The view has moved on under the mouse, so the caret goes a row further.
        if (FDragging) setCaret(hit(FDragPoint), true);
        else FAutoScroll.stop();
    } else if (e->timerId() == FTripleClick.timerId()) {
        // A basic timer repeats until stopped; its first tick ends the time allowed for a third
        // click.
        FTripleClick.stop();
    } else {
        QAbstractScrollArea::timerEvent(e);
    }
}

}  // namespace vcl::qt

namespace vcl::qt {

// ---- the find bar ----

namespace {

// Changes ASCII letters only, so byte counts stay the same and a match found in folded text has
// the same offsets in the real one. É and é remain different.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Where needle starts in hay at or after from (npos when nowhere), a to z
// matching either case.
std::size_t FindFolded(std::string_view hay, std::string_view needle, std::size_t from) {
    if (needle.empty() || from > hay.size()) return std::string_view::npos;
    auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(), needle.end(),
                          [](char a, char b) { return Fold(a) == Fold(b); });
    return it == hay.end() ? std::string_view::npos : static_cast<std::size_t>(it - hay.begin());
}

// The last start of needle in hay that ends at or before end.
std::size_t FindFoldedBack(std::string_view hay, std::string_view needle, std::size_t end) {
    end = std::min(end, hay.size());
    if (needle.empty() || needle.size() > end) return std::string_view::npos;
    // Tries the last possible start first: with end 10 and a needle of 3 bytes, i runs from 7 down
    // to 0. Decreasing inside the condition lets the unsigned index stop after 0.
    for (std::size_t i = end - needle.size() + 1; i-- > 0;) {
        bool same = true;
        for (std::size_t k = 0; k < needle.size() && same; ++k) same = Fold(hay[i + k]) == Fold(needle[k]);
        if (same) return i;
    }
    return std::string_view::npos;
}

}  // namespace

bool TextEditor::find(std::string_view text, bool backward) {
    // Each line is searched by itself, so a text with a line break in it could not match.
    if (text.empty() || text.find('\n') != std::string_view::npos) return false;
    const int lines = FStore.lineCount();
    const Pos selFrom = std::min(FPos, FAnchor), selTo = std::max(FPos, FAnchor);
    // Starting beyond the selection makes a repeated search go on to the next match. The last step
    // comes back to the starting line and takes it whole, so a sole match that is already selected
    // is found again.
    const int firstLine = FStore.lineAt(backward ? selFrom : selTo);
    // Line by line from the selection, round the end of the text and back
    // to the line it started in.
    for (int step = 0; step <= lines; ++step) {
        const int line = backward ? ((firstLine - step) % lines + lines) % lines : (firstLine + step) % lines;
        const std::string_view l = FStore.line(line);
        const Pos start = FStore.lineStart(line);
        std::size_t at;
        if (!backward) {
            const std::size_t from = step == 0 ? static_cast<std::size_t>(selTo - start) : 0;
            at = FindFolded(l, text, from);
            if (step == lines && at != std::string_view::npos && start + static_cast<Pos>(at) >= selTo) at = std::string_view::npos;
        } else {
            const std::size_t end = step == 0 ? static_cast<std::size_t>(selFrom - start) : l.size();
            at = FindFoldedBack(l, text, end);
        }
        if (at == std::string_view::npos) continue;
        const Pos found = start + static_cast<Pos>(at);
        setSelection(found, found + static_cast<Pos>(text.size()));
        return true;
    }
    return false;
}

void TextEditor::goToLine(int number) {
    // Numbers count from 1; 0 or less goes to the first line, and a number too large to the last.
    const int line = std::clamp(number, 1, FStore.lineCount()) - 1;
    const Pos p = FStore.lineStart(line);
    setSelection(p, p);
}

bool TextEditor::findBarOpen() const { return FFindBar && FFindBar->isVisible(); }

void TextEditor::openFindBar(bool goToLine) {
    if (!FFindBar) {
        FFindBar = new QFrame(this);
        FFindBar->setObjectName(QStringLiteral("FindBar"));
        static_cast<QFrame*>(FFindBar)->setFrameShape(QFrame::StyledPanel);
        FFindBar->setAutoFillBackground(true);
        FFindBar->setBackgroundRole(QPalette::Window);
        auto* row = new QHBoxLayout(FFindBar);
        row->setContentsMargins(4, 2, 4, 2);
        FFindLabel = new QLabel(FFindBar);
        FFindText = new QLineEdit(FFindBar);
        FFindText->setObjectName(QStringLiteral("FindText"));
        FFindInfo = new QLabel(FFindBar);
        FFindInfo->setObjectName(QStringLiteral("FindInfo"));
        FFindLabel->setBuddy(FFindText);  // names the entry for a screen reader
        row->addWidget(FFindLabel);
        row->addWidget(FFindText, 1);
        row->addWidget(FFindInfo);
        // Lets eventFilter see Enter and Escape before the entry does.
        FFindText->installEventFilter(this);
    }
    FGoToMode = goToLine;
    FFindLabel->setText(goToLine ? tr("Go to line:") : tr("Find:"));
    FFindInfo->clear();
    if (goToLine) {
        FFindText->setText(QString::number(FStore.lineAt(FPos) + 1));
    } else if (FPos != FAnchor) {
        const std::string chosen = selectedText();
        // A selection of several lines is not offered, as find() refuses line breaks; the entry
        // then keeps its earlier text.
        if (chosen.find('\n') == std::string::npos) FFindText->setText(FromUtf8(chosen));
    }
    // Shown first, because placeFindBar reserves room only for a visible bar.
    FFindBar->show();
    placeFindBar();
    FFindText->selectAll();
    FFindText->setFocus();
}

void TextEditor::closeFindBar() {
    if (!FFindBar) return;
    FFindBar->hide();
    placeFindBar();
    setFocus();
}

void TextEditor::placeFindBar() {
    const bool shown = FFindBar && FFindBar->isVisible();
    const int h = shown ? FFindBar->sizeHint().height() : 0;
    // The margin is set before the viewport's geometry is read, so the area is already the smaller
    // one and the bar fits directly under it. With no bar the height is 0, which gives the room
    // back.
    setViewportMargins(0, 0, 0, h);
    if (!shown) return;
    const QRect area = viewport()->geometry();
    FFindBar->setGeometry(area.left(), area.bottom() + 1, area.width(), h);
}

void TextEditor::runFindBar(bool backward) {
    const QString entered = FFindText->text();
    if (FGoToMode) {
        bool ok = false;
        const int number = entered.trimmed().toInt(&ok);
        if (!ok || number < 1 || number > FStore.lineCount()) {
            FFindInfo->setText(tr("Enter a line number from 1 to %1").arg(FStore.lineCount()));
            return;
        }
        goToLine(number);
        closeFindBar();
        return;
    }
    const QByteArray wanted = entered.toUtf8();
    // Only a view into wanted, which has to live until the search is done.
    const std::string_view text(wanted.constData(), static_cast<std::size_t>(wanted.size()));
    const Pos before = std::min(FPos, FAnchor);
    if (!find(text, backward)) {
        FFindInfo->setText(entered.isEmpty() ? QString() : tr("Not found"));
        return;
    }
    const Pos now = std::min(FPos, FAnchor);
    // A forward match that starts before the old selection, such as 40 after 500, can only have
    // come round the end; backward it is the other way about. Finding the same match again counts
    // as neither.
    const bool wrapped = backward ? now > before : now < before;
    FFindInfo->setText(wrapped ? tr("Went round the end") : QString());
}

bool TextEditor::eventFilter(QObject* o, QEvent* e) {
    if (o == FFindText && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter searches forward and Shift+Enter backward; returning true keeps the key from
            // the entry itself.
            runFindBar(k->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            closeFindBar();
            return true;
        }
    }
    if (o == FFindText && e->type() == QEvent::ShortcutOverride) {
        // Enter and Escape are the bar's, not the window's default and cancel buttons.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(o, e);
}

}  // namespace vcl::qt
