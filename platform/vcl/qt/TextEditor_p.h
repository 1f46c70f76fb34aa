#pragma once
// The widget behind TRichEdit: a plain-text editor on a scroll area that
// keeps its text in a TextStore and lays out only the lines it shows, so a
// file of a hundred megabytes opens at once and costs about its own size.
// Qt's QPlainTextEdit keeps UTF-16 text and a block per line, several
// times a large file's size. Not installed.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QKeySequence>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QTextLayout>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vcl/qt/TextStore_p.h"

class QLabel;
class QLineEdit;

namespace vcl::qt {

// Character offsets, as a screen reader counts them (code points; a byte
// that is not UTF-8 is a character of its own), of byte offsets and back.
// Keeps the count at the start of blocks of about 64 KiB, built only as
// far as a question reaches and mended around an edit, so that the caret's
// offset in a large text costs a block's scan, not the text's.
class CharIndex {
public:
    using Pos = TextStore::Pos;
    void reset() { FBlocks.clear(); }
    // After the bytes [from, oldTo) became newLength bytes.
    void edited(const TextStore& s, Pos from, Pos oldTo, Pos newLength);
    std::int64_t charOf(const TextStore& s, Pos p);
    Pos byteOf(const TextStore& s, std::int64_t c);

private:
    struct Block {
        Pos byte;
        std::int64_t chars;
    };
    // Blocks from the last one on until one starts beyond p (bytes) or c
    // (characters), or the text ends.
    void extend(const TextStore& s, Pos p, std::int64_t c);
    std::vector<Block> FBlocks;  // each starts a character; the first at 0
};

// Lets a screen reader read and edit every TextEditor (TextEditorAccessible.cpp).
void InstallTextEditorAccessible();

class TextEditor : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Pos = TextStore::Pos;

    explicit TextEditor(QWidget* parent = nullptr);
    ~TextEditor() override;

    // The text, UTF-8 with LF between lines. Bytes that are not UTF-8 are
    // kept as they are and shown as escapes (\xE9), as are U+2028 and U+2029
    // (\u2028), which would otherwise break the line on screen.
    const TextStore& store() const { return FStore; }
    std::string text() const { return FStore.text(); }
    // A byte of its own for each LF, carried along by edits and undo (an LF
    // typed or inserted gets 0): what the text's owner wants to remember of
    // each line break. Empty while every tag is 0.
    using Tags = std::vector<std::uint8_t>;
    const Tags& breakTags() const { return FTags; }
    // A new text: the caret goes to the start, undo starts afresh and the
    // text counts as unmodified.
    void setText(std::string utf8, Tags tags = {});
    // Replaces the bytes [from, to) as one step that can be undone; the
    // caret and anchor keep their places in the text around it.
    void replace(Pos from, Pos to, std::string_view utf8);

    // The caret and the other end of the selection, as byte offsets that
    // are moved to the start of the character they fall in.
    Pos position() const { return FPos; }
    Pos anchor() const { return FAnchor; }
    void setSelection(Pos anchor, Pos position);
    std::string selectedText() const;
    // Replaces the selection, as typing does; the caret goes after the text.
    void insertText(std::string_view utf8);
    void selectAll();

    bool isModified() const;
    void setModified(bool v);
    bool canUndo() const { return !FUndo.empty(); }
    bool canRedo() const { return !FRedo.empty(); }
    void undo();
    void redo();
    void clearUndo();
    void copy() const;
    void cut();
    void paste();

    bool isReadOnly() const { return FReadOnly; }
    void setReadOnly(bool v);
    bool wordWrap() const { return FWordWrap; }
    void setWordWrap(bool v);
    // False: Tab types a tab character.
    void setTabChangesFocus(bool v) { FTabChangesFocus = v; }
    // False: Enter (without Ctrl) is left to the window.
    void setWantReturns(bool v) { FWantReturns = v; }
    void setTabStopDistance(qreal v);
    // The rows a line takes on screen (more than one when it wraps).
    int rowCount(int line) const;

    // The bar at the editor's foot (Ctrl+F, Ctrl+G): find text, Enter for
    // the next match and Shift+Enter for the one before, ignoring the case
    // of a to z; or go to a line by its number. Escape closes it.
    void openFindBar(bool goToLine);
    void closeFindBar();
    bool findBarOpen() const;
    // Selects the next (or previous) match of text from the selection on,
    // going round the text's end; false when there is none.
    bool find(std::string_view text, bool backward);
    // The caret to the start of a line, counted from 1 and kept in range.
    void goToLine(int number);

signals:
    void textChanged();
    // The caret or the selection moved (a change of the text included).
    void selectionChanged();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    friend class TextEditorAccessible;
    // What a screen reader is told of a change and of the caret; cheap
    // while no screen reader listens.
    void accessibleEdited(Pos from, const std::string& removed, std::string_view inserted, bool known);
    void accessibleCaretMoved();
    // The bytes of the row on screen that holds p (without word wrap the
    // line, or the piece of a long one), without the line break; and where
    // a character is in the view.
    std::pair<Pos, Pos> rowSpan(Pos p) const;
    QRect characterRect(Pos p) const;

    // A place on screen: a row of a piece of a line. A long line is laid
    // out in pieces of a few kilobytes, so that showing it or typing into it
    // costs what its visible part costs: with word wrap each piece starts a
    // row of its own, without it the pieces run on side by side.
    struct Row {
        int line = 0;
        int piece = 0;
        int row = 0;
        auto operator<=>(const Row&) const = default;
    };
    int pieceCount(int line) const;
    // The piece holding byte offset off of the line (a piece's first byte
    // is its own; the line's end is the last piece's).
    int pieceAt(int line, Pos off) const;
    Pos pieceStart(int line, int piece) const;
    std::string_view pieceText(int line, int piece) const;
    // Pieces that take rows of their own: all with word wrap, else one.
    int rowPieces(int line) const { return FWordWrap ? pieceCount(line) : 1; }
    int rowsIn(int line, int piece) const;
    // The rows of a line, counted up to limit at most.
    int lineRows(int line, int limit) const;
    // Without word wrap: where the piece starts across the line.
    qreal pieceX(int line, int piece) const;
    int pieceAtX(int line, qreal x) const;
    void forgetLayouts(int line, int fromPiece);
    enum class Motion {
        NextChar, PreviousChar, NextWord, PreviousWord, NextLine, PreviousLine, NextPage, PreviousPage,
        StartOfRow, EndOfRow, StartOfLine, EndOfLine, StartOfText, EndOfText
    };
    // The caret's keys, by the platform's bindings.
    struct KeyMotion {
        QKeySequence::StandardKey key;
        Motion motion;
        bool select;
    };
    static std::span<const KeyMotion> motions();
    struct Edit {
        Pos at;
        std::string removed, inserted;
        Pos anchorBefore, posBefore;
        bool typed;
        Tags removedTags = {}, insertedTags = {};  // empty: all 0
    };
    // How a change moves the caret: typed text joins the step before it and
    // puts the caret after it, as inserted text does; a replacement keeps
    // caret and anchor where they were in the text around it.
    enum class Kind { Typed, Inserted, Replaced };

    QTextLayout* layout(int line, int piece) const;
    std::unique_ptr<QTextLayout> makeLayout(int line, int piece) const;
    Row rowOf(Pos p) const;
    qreal xOf(Pos p) const;
    Pos hit(QPointF viewportPoint) const;
    Pos positionInRow(Row r, qreal x) const;
    Row stepRows(Row r, int n) const;
    // The row's place from the top of the view, or -1 when not on screen.
    int screenRow(Row r) const;
    QRect caretRect() const;
    Pos moved(Motion m) const;
    void move(Motion m, bool select);
    void setCaret(Pos p, bool select);
    // The one path of every change; records it for undo unless it is an
    // undo or redo itself.
    void change(Pos from, Pos to, std::string_view s, Kind kind, bool record = true, const Tags& tags = {});
    void apply(const Edit& e, bool forward);
    void typeText(const QString& t);
    void deleteBack(bool word);
    void deleteForward(bool word);
    void selectWordAt(Pos p);
    void selectLineAt(Pos p);
    void copyToSelectionClipboard() const;
    void placeFindBar();
    void runFindBar(bool backward);

    void textLayoutChanged();
    void updateScrollBars();
    void ensureCaretVisible();
    void setTop(Row r);
    void restartBlink();
    int visibleRows() const;
    qreal textWidth() const;

    TextStore FStore;
    mutable CharIndex FChars;
    Tags FTags;
    Pos FPos = 0, FAnchor = 0;
    qreal FGoalX = -1;  // where Up and Down aim, kept while they repeat
    Row FTop;
    bool FReadOnly = false;
    bool FWordWrap = true;
    bool FTabChangesFocus = true;
    bool FWantReturns = true;
    qreal FTabStop = 80;
    int FRowHeight = 16;
    mutable qreal FWidest = 0;
    mutable std::unordered_map<std::int64_t, std::unique_ptr<QTextLayout>> FLayouts;  // by line and piece
    mutable std::unordered_map<int, std::vector<qreal>> FPieceX;  // without word wrap: where each piece starts
    mutable bool FRangeStale = false;
    bool FSettingTop = false;

    std::vector<Edit> FUndo, FRedo;
    std::ptrdiff_t FClean = 0;  // the undo depth of the unmodified text; -1 when gone
    bool FMergeTyping = false;

    QWidget* FFindBar = nullptr;
    QLineEdit* FFindText = nullptr;
    QLabel* FFindLabel = nullptr;
    QLabel* FFindInfo = nullptr;
    bool FGoToMode = false;

    bool FToldSelection = false;  // a screen reader was last told of a selection

    QString FPreedit;  // what an input method is composing, not yet in the text
    int FPreeditCursor = 0;

    QBasicTimer FBlink;
    bool FCaretShown = false;
    bool FDragging = false;
    QPointF FDragPoint;     // where the mouse is while it selects
    QBasicTimer FAutoScroll;
    QBasicTimer FTripleClick;
    QPoint FDoubleClickAt;
};

}  // namespace vcl::qt
