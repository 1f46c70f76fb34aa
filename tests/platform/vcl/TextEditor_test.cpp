// The editor widget behind TRichEdit: its chunked text against a plain
// string under random edits, and the keys, mouse, wrapping, scrolling and
// undo a user relies on, as real events to a shown editor.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <random>

#include "WindowTest.h"
#include "vcl/ComCtrls.h"
#include "vcl/qt/TextEditor_p.h"
#include "vcl/qt/TextStore_p.h"

using namespace vcl;

namespace {

TEST(TextStore, AgreesWithAStringUnderRandomEdits) {
    // Edits from a byte to beyond a chunk (16 KiB), with line breaks and
    // multi-byte characters, at random places; every query checked against
    // the same edits on a std::string.
    std::mt19937 rnd(7);
    // The upper bound is included: pick(n) gives 0 to n, so an edit can start at the very end of
    // the text, and pick(0) on an empty text gives 0 instead of dividing by zero.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rnd() % (n + 1)); };
    const std::string pieces[] = {"a", "\n", "line\n", "caf\xC3\xA9 ", "\n\n", "\xE2\x82\xAC\n"};
    // Whole pieces are appended until at least n bytes are there, so the result can overshoot:
    // asked for 1 byte it may return the six of "café ". Asked for 0 it returns an empty string,
    // which makes the edit a pure deletion.
    auto randomText = [&](std::size_t n) {
        std::string s;
        while (s.size() < n) s += pieces[rnd() % std::size(pieces)];
        return s;
    };
    qt::TextStore store;
    std::string ref;
    for (int step = 0; step < 150; ++step) {
        // Steps divisible by seven may remove up to 60000 bytes, several chunks at once; the
        // others at most 40. The min keeps the range inside the text. Nothing aligns from and to
        // with characters, so an edit may cut a multi-byte sequence in two.
        std::size_t from = pick(ref.size()), to = from + pick(std::min<std::size_t>(ref.size() - from, step % 7 ? 40 : 60000));
        // Steps divisible by five may insert some 40000 bytes, more than two chunks; the others
        // insert small texts that mostly stay inside one.
        std::string s = randomText(step % 5 ? pick(30) : pick(40000));
        store.replace(static_cast<qt::TextStore::Pos>(from), static_cast<qt::TextStore::Pos>(to), s);
        ref.replace(from, to - from, s);
        // The second half of the run then edits chunks built by assign() rather than ones left by
        // earlier edits.
        if (step == 75) {
            store.assign(ref);  // a whole new text in between
        }
        ASSERT_EQ(store.size(), static_cast<qt::TextStore::Pos>(ref.size())) << "step " << step;
        // The byte where each line begins. There is a first line even in an empty text, and a
        // break at byte i starts a line at i + 1, so "a\n" gives {0, 2}: two lines, the last one
        // empty.
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 0; i < ref.size(); ++i)
            if (ref[i] == '\n') starts.push_back(i + 1);
        ASSERT_EQ(store.lineCount(), static_cast<int>(starts.size())) << "step " << step;
        for (int k = 0; k < 20; ++k) {
            int line = static_cast<int>(pick(starts.size() - 1));
            // A line ends before its break, which line() does not return; the last line has no
            // break and ends with the text.
            std::size_t end = line + 1 < static_cast<int>(starts.size()) ? starts[line + 1] - 1 : ref.size();
            ASSERT_EQ(store.line(line), std::string_view(ref).substr(starts[line], end - starts[line])) << "step " << step;
            ASSERT_EQ(store.lineStart(line), static_cast<qt::TextStore::Pos>(starts[line]));
            std::size_t p = pick(ref.size());
            int expected = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
            ASSERT_EQ(store.lineAt(static_cast<qt::TextStore::Pos>(p)), expected) << "step " << step << " at " << p;
        }
        // The range is half open and b is never below a; a == b asks for an empty text.
        std::size_t a = pick(ref.size()), b = a + pick(ref.size() - a);
        ASSERT_EQ(store.text(static_cast<qt::TextStore::Pos>(a), static_cast<qt::TextStore::Pos>(b)), ref.substr(a, b - a));
    }
    EXPECT_EQ(store.text(), ref);
    // Offsets inside a character go back to its start.
    store.assign("a\xE2\x82\xAC" "b");
    // The bytes are "a" at 0, the euro sign at 1 to 3 and "b" at 4. The size is 5, which is also
    // the answer for an offset past the end, such as 99.
    EXPECT_EQ(store.characterStart(2), 1);
    EXPECT_EQ(store.characterStart(3), 1);
    EXPECT_EQ(store.characterStart(4), 4);
    EXPECT_EQ(store.characterStart(99), 5);
    // Bytes that are not UTF-8 are characters of their own.
    store.assign("\xC3\xA9\x80\x80x\xE2\x82");
    // Only bytes 0 and 1 form a character. The two continuation bytes at 2 and 3 and the cut-off
    // sequence at 5 and 6 count byte by byte, so p = 1 is the one offset that moves. p = 7 is the
    // end of the text.
    for (int p = 0; p <= 7; ++p) EXPECT_EQ(store.characterStart(p), p == 1 ? 0 : p) << p;
}

class TextEditorTest : public zeltest::WindowTest {
protected:
    // A shown form holding an editor with the focus.
    struct Window {
        // The editor is created with this form as its owner, so the tests never delete it
        // themselves.
        TForm form{nullptr};
        TRichEdit* edit;
        // The text is set as raw bytes, which lets a test hand over sequences that are not UTF-8.
        // Width and height are the editor's own, the form being a little larger; tests that count
        // rows or click at pixels depend on them.
        explicit Window(const String& text, int width = 300, int height = 150) {
            form.SetName("EditorForm");
            form.SetBounds(50, 50, width + 20, height + 40);
            edit = new TRichEdit(&form);
            edit->SetName("RichEdit1");
            edit->SetParent(&form);
            edit->SetBounds(0, 0, width, height);
            edit->SetScrollBars(ssBoth);
            edit->SetTextBytes(text);
            form.Show();
            // Rows, scroll ranges and clicks need a window that is really on screen, so the focus
            // is set only after this wait. It is an EXPECT because a fatal assertion cannot be
            // used in a constructor.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
            form.Widget()->activateWindow();
            edit->SetFocus();
        }
        ~Window() { form.Hide(); }
        // An unchecked cast: it relies on the widget behind a TRichEdit being a qt::TextEditor.
        qt::TextEditor* editor() const { return static_cast<qt::TextEditor*>(edit->Widget()); }
        void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) const { QTest::keyClick(editor(), k, m); }
        // The offset counts bytes, not characters: after "a" and a euro sign the caret is at 4.
        void caret(int pos) const { edit->SetSelStart(pos); }
        // Where the caret is and what is selected, as "pos" or "anchor-pos".
        String where() const {
            // The anchor comes first, so the direction of a selection shows: selecting backwards
            // from 3 to the start reads "3-0", not "0-3".
            auto* e = editor();
            return e->anchor() == e->position() ? std::to_string(e->position())
                                                : std::to_string(e->anchor()) + "-" + std::to_string(e->position());
        }
    };
};

TEST_F(TextEditorTest, KeysMoveSelectAndEdit) {
    using K = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    const auto none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // One row of the table: a starting text and caret, the keys to press in order, and the text
    // and caret expected after the last of them.
    struct Case {
        const char* what;
        String text;
        int caret;
        K keys;
        String after;  // the text afterwards
        String where;  // the caret, or anchor-caret
    };
    // Expected positions are in bytes. In the short-line case the caret starts in column 5, is
    // held at the end of "x", and returns to column 5 of the third line, which starts at 9: 9 + 5
    // = 14. In the separator cases a final Down must leave the caret alone, since U+2028, U+2029
    // and U+FDD0 start no new line in the store.
    const Case cases[] = {
        {"Right over a two-byte character", "h\xC3\xA9llo", 0, {{Qt::Key_Right, none}, {Qt::Key_Right, none}}, "h\xC3\xA9llo", "3"},
        {"Right over the line break", "ab\ncd", 2, {{Qt::Key_Right, none}}, "ab\ncd", "3"},
        {"Left back over it", "ab\ncd", 3, {{Qt::Key_Left, none}}, "ab\ncd", "2"},
        {"Down then End", "abc\ndef", 0, {{Qt::Key_Down, none}, {Qt::Key_End, none}}, "abc\ndef", "7"},
        {"Down keeps the column over a short line", "abcdef\nx\nabcdef", 5,
         {{Qt::Key_Down, none}, {Qt::Key_Down, none}}, "abcdef\nx\nabcdef", "14"},
        {"Up on the first line stays", "abc", 1, {{Qt::Key_Up, none}}, "abc", "1"},
        {"Ctrl+End goes to the end", "a\nb\nc", 2, {{Qt::Key_End, ctrl}}, "a\nb\nc", "5"},
        {"Shift+End selects to the line's end", "abc\ndef", 0, {{Qt::Key_End, shift}}, "abc\ndef", "0-3"},
        {"Shift+Down selects a line", "abc\ndef", 0, {{Qt::Key_Down, shift}}, "abc\ndef", "0-4"},
        {"Ctrl+Right to the next word", "one two", 0, {{Qt::Key_Right, ctrl}}, "one two", "4"},
        {"Backspace joins two lines", "ab\ncd", 3, {{Qt::Key_Backspace, none}}, "abcd", "2"},
        {"Backspace takes a whole character", "a\xE2\x82\xAC", 4, {{Qt::Key_Backspace, none}}, "a", "1"},
        {"Delete at a line's end joins", "ab\ncd", 2, {{Qt::Key_Delete, none}}, "abcd", "2"},
        {"Ctrl+Backspace takes the word", "one two", 7, {{Qt::Key_Backspace, ctrl}}, "one ", "4"},
        {"Enter breaks the line", "abcd", 2, {{Qt::Key_Return, none}}, "ab\ncd", "3"},
        {"Right over a byte that is not UTF-8", "a\xE9" "b", 0, {{Qt::Key_Right, none}, {Qt::Key_Right, none}}, "a\xE9" "b", "2"},
        {"Left back over it", "a\xE9" "b", 2, {{Qt::Key_Left, none}}, "a\xE9" "b", "1"},
        {"Right over stray continuation bytes", "\xC3\xA9\x80\x80x", 0,
         {{Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}}, "\xC3\xA9\x80\x80x", "4"},
        {"Backspace takes a stray byte alone", "a\x80", 2, {{Qt::Key_Backspace, none}}, "a", "1"},
        {"Right over a line separator, which breaks no line", "a\xE2\x80\xA8" "b", 0,
         {{Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Down, none}}, "a\xE2\x80\xA8" "b", "4"},
        {"nor does a noncharacter", "a\xEF\xB7\x90" "b\xE2\x80\xA9" "c", 0,
         {{Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Down, none}},
         "a\xEF\xB7\x90" "b\xE2\x80\xA9" "c", "8"},
        {"typing replaces the selection", "abc", 0, {{Qt::Key_A, ctrl}, {Qt::Key_Z, none}}, "z", "1"},
        {"Backspace takes the selection", "abc\ndef", 1, {{Qt::Key_Down, shift}, {Qt::Key_Backspace, none}}, "aef", "1"},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, so no undo step, remembered column or selection carries
        // over to the next.
        Window w(c.text);
        w.caret(c.caret);
        for (auto [k, m] : c.keys) w.key(k, m);
        EXPECT_EQ(w.edit->TextBytes(), c.after) << c.what;
        EXPECT_EQ(w.where(), c.where) << c.what;
    }
}

TEST_F(TextEditorTest, TypedWordsUndoAsOneStepAndReadOnlyRefusesKeys) {
    Window w("");
    QTest::keyClicks(w.editor(), "hello");
    w.key(Qt::Key_Return);
    QTest::keyClicks(w.editor(), "world");
    EXPECT_EQ(w.edit->TextBytes(), "hello\nworld");
    EXPECT_TRUE(w.edit->Modified());
    // The line break ended the first run of typing, so this undo takes "world" alone. The break
    // and "hello" are two further steps, undone by the next two keys.
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.edit->TextBytes(), "hello\n");
    w.key(Qt::Key_Z, Qt::ControlModifier);
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.edit->TextBytes(), "");
    // The flag follows the text's place in the undo history: arriving at the starting state clears
    // it although undo commands have run since.
    EXPECT_FALSE(w.edit->Modified()) << "back where it started";
    // Redo brings back one step, the word without the line break that followed it.
    w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.edit->TextBytes(), "hello");
    // Saved here: typing on is a new step, so undo comes back to the saved text.
    w.edit->SetModified(false);
    QTest::keyClicks(w.editor(), "!");
    w.key(Qt::Key_Z, Qt::ControlModifier);
    // Had the "!" joined the step that typed "hello", this undo would have emptied the text.
    EXPECT_EQ(w.edit->TextBytes(), "hello");
    EXPECT_FALSE(w.edit->Modified());

    w.edit->SetReadOnly(true);
    // The caret goes to the start so that the refused keys have something to act on and the
    // selection below runs over the whole word, 0 to 5.
    w.caret(0);
    QTest::keyClicks(w.editor(), "xy");
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete}) w.key(k);
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.edit->TextBytes(), "hello");
    w.key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(w.where(), "0-5") << "a read-only text can still be selected";
}

TEST_F(TextEditorTest, AltKeysGoToTheWindowAndEditingKeysStayInTheEditor) {
    Window w("abc");
    int altX = 0, ctrlA = 0;
    // Declared after the window so that they are destroyed first and leave their parent widget; a
    // parent that went first would try to delete these stack objects.
    QAction alt(w.form.Widget()), selectAll(w.form.Widget());
    alt.setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    selectAll.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QObject::connect(&alt, &QAction::triggered, [&] { ++altX; });
    QObject::connect(&selectAll, &QAction::triggered, [&] { ++ctrlA; });
    // A shortcut works only once its action has been added to a widget, so creating the actions is
    // not enough.
    w.form.Widget()->addActions({&alt, &selectAll});
    w.caret(3);
    w.key(Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(altX, 1) << "a menu accelerator still works in the editor";
    // The accelerator must not be typed as well: the window got the key and the text has no "x".
    EXPECT_EQ(w.edit->TextBytes(), "abc");
    w.key(Qt::Key_A, Qt::ControlModifier);
    // Qt offers a shortcut key to the focused widget before it triggers an action, and the editor
    // takes this one. The window's action would otherwise run and leave the text unselected.
    EXPECT_EQ(ctrlA, 0);
    EXPECT_EQ(w.where(), "0-3") << "Ctrl+A selects the editor's text";
}

TEST_F(TextEditorTest, AnInputMethodComposesAtTheCaretThenCommits) {
    Window w("ab");
    w.caret(1);
    QWidget* vp = w.editor()->viewport();
    // The composition is never part of the text, so comparing pixels is how the test can tell that
    // it is displayed.
    const QImage before = vp->grab().toImage();
    QInputMethodEvent compose(QStringLiteral("ni"), {});
    QApplication::sendEvent(w.editor(), &compose);
    EXPECT_EQ(w.edit->TextBytes(), "ab") << "a composition is not text yet";
    EXPECT_NE(vp->grab().toImage(), before) << "but it is shown";
    QInputMethodEvent commit;
    // An event with a commit string and no composition text: it ends the composition and inserts
    // the character. That takes three bytes at offset 1, so the caret ends at 4.
    commit.setCommitString(QStringLiteral("\u4F60"));
    QApplication::sendEvent(w.editor(), &commit);
    EXPECT_EQ(w.edit->TextBytes(), "a\xE4\xBD\xA0" "b");
    EXPECT_EQ(w.where(), "4");
    const QImage committed = vp->grab().toImage();
    // The same text and caret are set up afresh as the reference; a remainder of the composition
    // in the first picture would make the two differ.
    w.edit->SetTextBytes("a\xE4\xBD\xA0" "b");
    w.caret(4);
    EXPECT_EQ(vp->grab().toImage(), committed) << "nothing of the composition is left on screen";
}

TEST_F(TextEditorTest, WrappedLinesMoveByRow) {
    // A single line of 270 bytes, far wider than the editor, with blanks to wrap at.
    String words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    Window w(words + "\nnext", 200, 150);
    qt::TextEditor* e = w.editor();
    // Three rows or more are needed so that the second, where Down leads, is neither the line's
    // first nor its last. Only then do Home above 0 and End below the line's length prove that the
    // keys work by row.
    ASSERT_GT(e->rowCount(0), 2);
    w.caret(0);
    w.key(Qt::Key_Down);
    EXPECT_EQ(e->store().lineAt(e->position()), 0) << "Down stays in the wrapped line";
    EXPECT_GT(e->position(), 0);
    w.key(Qt::Key_Home);
    const auto rowStart = e->position();
    EXPECT_GT(rowStart, 0) << "Home goes to the row's start";
    w.key(Qt::Key_End);
    EXPECT_LT(e->position(), static_cast<qt::TextStore::Pos>(words.size())) << "End goes to the row's end";
    EXPECT_EQ(e->horizontalScrollBar()->maximum(), 0);
    // The same line becomes a single row, so what did not fit is now reached by scrolling
    // sideways.
    w.edit->SetWordWrap(false);
    EXPECT_EQ(e->rowCount(0), 1);
    EXPECT_GT(e->horizontalScrollBar()->maximum(), 0);
    w.key(Qt::Key_End);
    EXPECT_GT(e->horizontalScrollBar()->value(), 0) << "the view follows the caret";
}

TEST_F(TextEditorTest, ALongLineWithoutBlanksIsOneLineToTheKeys) {
    // Longer than a piece of layout several times, with a two-byte letter
    // across the place where the first piece would end.
    String line(6000, 'a');
    // Two bytes replace two, so the line still has 6000. The letter takes bytes 2047 and 2048, on
    // both sides of offset 2048.
    line.replace(2047, 2, "\xC3\xA9");
    // Letters at 100, 800, 1500 and so on up to 5700 break the uniform run. None of them touches
    // the two-byte letter or the bytes around 3000 that are compared further down.
    for (std::size_t i = 100; i < line.size(); i += 700) line[i] = 'b';
    Window w(line + "\nnext", 300, 150);
    qt::TextEditor* e = w.editor();
    w.caret(2046);
    // The first Right goes from 2046 to 2047, the second over both bytes to 2049. The return trip
    // starts from 2050: Left to 2049, then to 2047.
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Right);
    EXPECT_EQ(w.where(), "2049") << "over the letter in one step";
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Left);
    w.key(Qt::Key_Left);
    EXPECT_EQ(w.where(), "2047");
    // Down row by row reaches the next line only after every row of this one.
    const int rows = e->rowCount(0);
    // At least one row for every 80 bytes, which shows that the line wraps although it has no
    // blank to wrap at.
    EXPECT_GT(rows, 6000 / 80);
    w.caret(0);
    int downs = 0;
    // The limit of 1000 ends the loop if the caret gets stuck, so the count below fails instead of
    // the test hanging.
    while (e->store().lineAt(e->position()) == 0 && downs < 1000) {
        w.key(Qt::Key_Down);
        ++downs;
    }
    // From the first row it takes rows - 1 steps to reach the last and one more to leave the line.
    // A row skipped or visited twice at a join between pieces would change the count.
    EXPECT_EQ(downs, rows);
    for (int i = 0; i < rows; ++i) w.key(Qt::Key_Up);
    EXPECT_EQ(e->store().lineAt(e->position()), 0);
    EXPECT_LT(e->position(), 60) << "back in the first row";
    // Typing in the middle, then the wheel scrolls down rows within the line.
    w.caret(3000);
    QTest::keyClicks(e, "XY");
    EXPECT_EQ(w.edit->TextBytes().substr(2998, 6), "aaXYaa");
    w.key(Qt::Key_Home, Qt::ControlModifier);
    // An angle of -120 is one notch of the wheel towards the user, which scrolls down. The caret
    // stays at the start, so only the click that follows can move it.
    QWheelEvent wheel(QPointF(50, 50), e->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(e->viewport(), &wheel);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_GT(e->position(), 100) << "the click lands rows down into the line";
    EXPECT_EQ(e->store().lineAt(e->position()), 0);
    // Without word wrap the line runs on: End goes to its end and the view follows.
    w.edit->SetWordWrap(false);
    w.caret(0);
    w.key(Qt::Key_End);
    // The 6000 bytes of the line and the two typed above.
    EXPECT_EQ(e->position(), 6002);
    EXPECT_GT(e->horizontalScrollBar()->value(), 0);
    EXPECT_GE(e->horizontalScrollBar()->maximum(), e->horizontalScrollBar()->value());
    w.key(Qt::Key_Left);
    EXPECT_EQ(e->position(), 6001);
    // A click where the line's end is shown lands near it, in its last piece.
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(e->viewport()->width() - 30, 6));
    // Thirty pixels from the right edge is a few letters before the end, so the hit must be within
    // about 50 bytes of 6002. A hit measured from the wrong piece would land far off.
    EXPECT_GT(e->position(), 5950);
    EXPECT_LE(e->position(), 6002);
    // The click left the anchor where it landed, and Home goes to byte 0, so the selected length
    // equals the anchor. The two-byte letter lies inside, so the length counts bytes.
    w.key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(w.edit->SelLength(), static_cast<int>(e->anchor()));
}

TEST_F(TextEditorTest, TheViewFollowsTheCaretAndPagesTurn) {
    String text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
    Window w(text);
    qt::TextEditor* e = w.editor();
    QScrollBar* v = e->verticalScrollBar();
    EXPECT_EQ(v->value(), 0);
    w.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_EQ(e->store().lineAt(e->position()), 1000);
    w.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v->value(), 0);
    w.key(Qt::Key_PageDown);
    const int page = e->store().lineAt(e->position());
    EXPECT_GT(page, 3);
    // These lines are too short to wrap, so a scroll step is one line and the bar's value can be
    // compared with a line number.
    EXPECT_EQ(v->value(), page) << "the page turns with the caret";
    w.key(Qt::Key_PageUp);
    EXPECT_EQ(e->position(), 0);
    // Scrolling alone leaves the caret at 0, so the click has to work out its line from the
    // scrolled view.
    v->setValue(500);
    QWidget* vp = e->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(2, 6));
    EXPECT_EQ(e->store().lineAt(e->position()), 500) << "a click lands in the line shown there";
    // Dragging below the text and holding there keeps scrolling and selecting.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(2, 6));
    const QPointF below(10, vp->height() + 20);
    // A move with the button held, built by hand: no button changed, so the first is NoButton,
    // while the left one is listed as down. The point is 20 pixels below the viewport.
    QMouseEvent drag(QEvent::MouseMove, below, vp->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drag);
    // Read after the move itself, so the lines counted from here come from holding still. The wait
    // runs the event loop in which the scrolling repeats.
    const int first = v->value();
    QTest::qWait(400);
    EXPECT_GT(v->value(), first + 3);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, below.toPoint());
    const int stopped = v->value();
    QTest::qWait(150);
    EXPECT_EQ(v->value(), stopped) << "letting go stops it";
    EXPECT_EQ(e->store().lineAt(e->anchor()), 500);
    // The bar gives the top line of the view, and the caret follows the mouse to the bottom, so it
    // must be further down than that.
    EXPECT_GT(e->store().lineAt(e->position()), stopped) << "the selection runs to the bottom of the view";
}

TEST_F(TextEditorTest, MouseSelectsWordsLinesAndRanges) {
    Window w("alpha beta gamma\nsecond line");
    qt::TextEditor* e = w.editor();
    QWidget* vp = e->viewport();
    const int row = QFontMetrics(e->font()).lineSpacing();
    // The text begins about 4 pixels in, and the width of "alpha b" leads to a point inside the
    // second word, not at its edge.
    const int beta = 4 + QFontMetrics(e->font()).horizontalAdvance("alpha b");
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(beta, 4 + row / 2));
    EXPECT_EQ(w.edit->SelText(), "beta");
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(2, 4 + row + row / 2));
    // The first line has 16 bytes and its break one more, so the second starts at 17.
    EXPECT_EQ(w.where(), "17") << "a click at the left of the second row";
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(vp->width() - 2, 4 + row + row / 2));
    EXPECT_EQ(w.edit->SelText(), "second line") << "Shift+click extends to the row's end";
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(2, 4 + row / 2));
    QMouseEvent drag(QEvent::MouseMove, QPointF(beta, 4 + row / 2), vp->mapToGlobal(QPointF(beta, 4 + row / 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drag);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(beta, 4 + row / 2));
    // Only the beginning is compared, as the drag ends close to the edge of a letter, and whether
    // that letter is included depends on the font.
    EXPECT_EQ(w.edit->SelText().substr(0, 6), "alpha ") << "dragging selects";

    // The context menu offers what can be done now.
    w.edit->SetSelStart(0);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), vp->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(vp, &menuEvent);
    auto* menu = e->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    // Keyed by the text without its accelerator mark. at() throws for a missing entry, so an item
    // that is not in the menu fails the test instead of reading as disabled.
    std::map<QString, bool> enabled;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) enabled[a->text().remove('&')] = a->isEnabled();
    EXPECT_FALSE(enabled.at("Copy")) << "nothing selected";
    EXPECT_TRUE(enabled.at("Select All"));
    // An open popup would keep taking mouse and keyboard input, so it is closed before the window
    // goes away.
    menu->close();
}

TEST_F(TextEditorTest, RandomKeysAndClicksKeepTheTextWholeAndUndoAll) {
    // Whatever a user does, the caret stays on a character boundary inside
    // the text, and undoing every step gives back the text it started with.
    String start;
    for (int i = 0; i < 60; ++i) start += "line " + std::to_string(i) + (i % 3 ? " caf\xC3\xA9\n" : " \xE2\x82\xAC word word\n");
    // Small enough that the longer lines can wrap and the text has to scroll, so clicks and page
    // keys meet rows as well as lines.
    Window w(start, 200, 120);
    qt::TextEditor* e = w.editor();
    QWidget* vp = e->viewport();
    // A fixed seed repeats the same run, so the step number in a failure message leads back to the
    // same action.
    std::mt19937 rnd(11);
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                          Qt::ControlModifier | Qt::ShiftModifier};
    const char* typed[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", " ", "\t"};
    for (int step = 0; step < 600; ++step) {
        // Of ten draws two type a character, one clicks, one uses the clipboard or, one time in
        // eight, toggles word wrap, and the other six press a movement or editing key.
        switch (rnd() % 10) {
        case 0: case 1: {
            QString t = QString::fromUtf8(typed[rnd() % std::size(typed)]);
            // The text is carried by the event itself, since an emoji or an accented letter has no
            // key code of its own to click.
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, t, Qt::NoModifier);
            break;
        }
        case 2:
            QTest::mouseClick(vp, Qt::LeftButton, rnd() % 2 ? Qt::ShiftModifier : Qt::NoModifier,
                              QPoint(static_cast<int>(rnd() % 200), static_cast<int>(rnd() % 120)));
            break;
        case 3:
            if (rnd() % 8 == 0) w.edit->SetWordWrap(!w.edit->WordWrap());
            else if (rnd() % 2) w.edit->CutToClipboard();
            else w.edit->PasteFromClipboard();
            break;
        default:
            w.key(keys[rnd() % std::size(keys)], mods[rnd() % std::size(mods)]);
        }
        const auto size = e->store().size();
        ASSERT_GE(e->position(), 0) << "step " << step;
        ASSERT_LE(e->position(), size) << "step " << step;
        ASSERT_LE(e->anchor(), size) << "step " << step;
        // characterStart() moves an offset inside a character back to its start, so getting the
        // same offset back means it is a boundary. The end of the text passes too.
        ASSERT_EQ(e->store().characterStart(e->position()), e->position()) << "step " << step;
        ASSERT_EQ(e->store().characterStart(e->anchor()), e->anchor()) << "step " << step;
    }
    const String end = w.edit->TextBytes();
    // The starting text and the typed pieces are valid UTF-8, so a broken sequence here would mean
    // that an edit cut a character.
    ASSERT_TRUE(vcl::IsUtf8(end));
    int steps = 0;
    // The number of undo steps is not known beforehand, as typing may be merged, so they are
    // counted and the same number is redone below.
    while (w.edit->CanUndo()) {
        w.edit->Undo();
        ++steps;
    }
    EXPECT_EQ(w.edit->TextBytes(), start);
    EXPECT_FALSE(w.edit->Modified());
    for (int i = 0; i < steps; ++i) w.edit->Redo();
    EXPECT_EQ(w.edit->TextBytes(), end);
}

// ---- what a screen reader reads ----

// Where each character starts, by the store's own rule: the reference the
// character offsets are checked against.
std::vector<qt::TextStore::Pos> CharacterStarts(const qt::TextStore& s) {
    std::vector<qt::TextStore::Pos> starts;
    // The end of the text is not listed, so the vector's size is the number of characters: "a" and
    // a euro sign give {0, 1}.
    for (qt::TextStore::Pos p = 0; p < s.size(); ++p)
        if (s.characterStart(p) == p) starts.push_back(p);
    return starts;
}

TEST(CharIndex, AgreesWithCountedCharactersUnderEdits) {
    // Several blocks of the index, with multi-byte characters, stray bytes
    // and edits that join or split sequences at the edit's edges.
    std::mt19937 rnd(11);
    // Some pieces are parts of a character: the two-byte beginning followed by the last byte makes
    // one euro sign, while apart the same bytes are three characters. An edit can therefore change
    // the count just outside its own range.
    const std::string pieces[] = {"a", "\n", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x80", "\xE2\x82", "\xAC", "word "};
    auto randomText = [&](std::size_t n) {
        std::string t;
        while (t.size() < n) t += pieces[rnd() % std::size(pieces)];
        return t;
    };
    qt::TextStore store;
    store.assign(randomText(90000));
    qt::CharIndex index;
    for (int step = 0; step < 14; ++step) {
        const auto starts = CharacterStarts(store);
        for (int k = 0; k < 12; ++k) {
            // c may equal the number of characters, which stands for the end of the text. For "a"
            // and a euro sign, character 2 pairs with byte 4.
            const auto c = static_cast<std::int64_t>(rnd() % (starts.size() + 1));
            const qt::TextStore::Pos p = c < static_cast<std::int64_t>(starts.size()) ? starts[c] : store.size();
            ASSERT_EQ(index.charOf(store, p), c) << "step " << step << " byte " << p;
            ASSERT_EQ(index.byteOf(store, c), p) << "step " << step << " character " << c;
        }
        // A character number past the end is held at the text's size.
        ASSERT_EQ(index.byteOf(store, static_cast<std::int64_t>(starts.size()) + 5), store.size());
        const auto from = static_cast<qt::TextStore::Pos>(rnd() % (store.size() + 1));
        // Steps divisible by six may remove 40000 bytes, taking out whole blocks; the others
        // remove at most seven, mostly inside one.
        const auto to = std::min<qt::TextStore::Pos>(store.size(), from + (step % 6 == 0 ? 40000 : rnd() % 8));
        const std::string s = randomText(step % 5 == 0 ? 40000 : rnd() % 6);
        store.replace(from, to, s);
        // The index learns of a change only through this call, so it must follow each replace()
        // before the next query. from and to are offsets in the text before the edit, and the last
        // argument is the length of what took their place, while the store already holds the new
        // text.
        index.edited(store, from, to, static_cast<qt::TextStore::Pos>(s.size()));
    }
}

TEST_F(TextEditorTest, ReaderOffsetsCountCharactersOverMultiByteTextAndLongLines) {
    // A long line of many index blocks and layout pieces, then a line of
    // two-byte, four-byte and stray bytes.
    String longLine;
    // Each word takes seven bytes but six characters, so over 9000 words the two counts drift
    // apart: 63000 bytes against 54000 characters. An offset taken for the wrong unit would be far
    // off.
    for (int i = 0; i < 9000; ++i) longLine += "w\xC3\xB6rd" + std::to_string(i % 10) + " ";
    const String tail = "x\xF0\x9F\x98\x80y \xE9z";
    Window w(longLine + "\n" + tail, 300, 150);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w.editor());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().multiLine);
    QAccessibleTextInterface* t = iface->textInterface();
    ASSERT_NE(t, nullptr);
    const int longChars = 9000 * 6;  // w ö r d digit blank
    const int tailAt = longChars + 1;
    // The tail has nine bytes but six characters: x, the emoji, y, the blank, the stray byte and
    // z. The one added in tailAt is the line break.
    EXPECT_EQ(t->characterCount(), tailAt + 6);
    EXPECT_EQ(t->text(tailAt, tailAt + 6), QStringLiteral("x\U0001F600y \uFFFDz")) << "a stray byte is one character";
    EXPECT_EQ(t->text(6, 12), QStringLiteral("w\u00F6rd1 "));

    int a = 0, b = 0;
    EXPECT_EQ(t->textAtOffset(tailAt + 1, QAccessible::CharBoundary, &a, &b), QStringLiteral("\U0001F600"));
    // The emoji takes two units in a QString, yet the offsets advance by one.
    EXPECT_EQ(std::pair(a, b), std::pair(tailAt + 1, tailAt + 2));
    EXPECT_EQ(t->textAtOffset(longChars - 4, QAccessible::WordBoundary, &a, &b), QStringLiteral("w\u00F6rd9"));
    // The offset is on the "r" of the last word. The word begins six characters before the end of
    // the line and stops before its trailing blank.
    EXPECT_EQ(std::pair(a, b), std::pair(longChars - 6, longChars - 1));
    EXPECT_EQ(t->textAtOffset(tailAt + 3, QAccessible::LineBoundary, &a, &b), QStringLiteral("x\U0001F600y \uFFFDz"));
    EXPECT_EQ(std::pair(a, b), std::pair(tailAt, tailAt + 6));
    EXPECT_EQ(t->textBeforeOffset(tailAt, QAccessible::ParagraphBoundary, &a, &b).size(), longChars + 1) << "the line and its break";
    EXPECT_EQ(std::pair(a, b), std::pair(0, tailAt));
    EXPECT_EQ(t->textAfterOffset(tailAt, QAccessible::CharBoundary, &a, &b), QStringLiteral("\U0001F600"));
    // With word wrap a line is a row on screen: shorter than the text line.
    t->textAtOffset(30000, QAccessible::LineBoundary, &a, &b);
    // The range is half open and must contain the offset asked for. The exact ends depend on the
    // font, so only limits are checked.
    EXPECT_LE(a, 30000);
    EXPECT_GT(b, 30000);
    EXPECT_LT(b - a, 200);
    // Without it, a long line goes by pieces of a few kilobytes.
    w.edit->SetWordWrap(false);
    t->textAtOffset(30000, QAccessible::LineBoundary, &a, &b);
    EXPECT_LE(a, 30000);
    EXPECT_GT(b, 30000);
    EXPECT_LT(b - a, 4000);
    EXPECT_EQ(t->textAtOffset(tailAt + 3, QAccessible::LineBoundary, &a, &b), QStringLiteral("x\U0001F600y \uFFFDz"));
    w.edit->SetWordWrap(true);

    // The caret, both ways, in characters.
    w.caret(static_cast<int>(longLine.size() + 1 + 5));  // the byte after x and the emoji
    // The caret stands five bytes into the tail, one for x and four for the emoji, which is two
    // characters. The other way, character 5 is the z at byte 1 + 4 + 1 + 1 + 1 = 8.
    EXPECT_EQ(t->cursorPosition(), tailAt + 2);
    t->setCursorPosition(tailAt + 5);
    EXPECT_EQ(w.editor()->position(), static_cast<qt::TextStore::Pos>(longLine.size() + 1 + 8));
    t->setSelection(0, 1, 3);
    // Characters 1 to 3 are the two-byte "ö" and "r", bytes 1 to 4; reading the selection back
    // gives characters again.
    EXPECT_EQ(w.where(), "1-4");
    t->selection(0, &a, &b);
    EXPECT_EQ(std::pair(a, b), std::pair(1, 3));
}

TEST_F(TextEditorTest, ReaderHearsItNamedByItsLabelOrWindowAndEditableUnlessReadOnly) {
    Window w("h\xC3\xA9llo");
    w.form.SetCaption("Notes");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w.editor());
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Notes")) << "no label: the window's name";
    auto* label = new TLabel(&w.form);
    label->SetParent(&w.form);
    label->SetCaption("&Comment");
    label->SetFocusControl(w.edit);
    // The label's name replaces the window's as soon as it points at the editor, and the "&" that
    // marks its accelerator is not read out.
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Comment"));
    ASSERT_NE(iface->editableTextInterface(), nullptr);
    iface->editableTextInterface()->insertText(5, QStringLiteral("!"));
    EXPECT_EQ(w.edit->TextBytes(), "h\xC3\xA9llo!") << "offset 5 is after the fifth character, byte 6";
    // Every child reached from the editor has it as its parent; the find
    // bar's entry is named by its label.
    w.key(Qt::Key_F, Qt::ControlModifier);
    // The open bar gives the editor more children to walk through and must exist before its entry
    // can be looked up by name.
    ASSERT_TRUE(w.editor()->findBarOpen());
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* c = iface->child(i);
        ASSERT_NE(c, nullptr);
        // Parent, child and index have to agree, because a reader moves up and down the tree by
        // these calls and would otherwise get lost.
        EXPECT_EQ(c->parent(), iface) << i;
        EXPECT_EQ(iface->indexOfChild(c), i);
    }
    auto* find = w.editor()->findChild<QWidget*>("FindText");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find)->text(QAccessible::Name), QStringLiteral("Find:"));
    w.key(Qt::Key_Escape);

    w.edit->SetReadOnly(true);
    // The interface is asked for again after the change: a null answer is how a reader learns that
    // the text cannot be edited, together with the two states below.
    EXPECT_EQ(iface->editableTextInterface(), nullptr);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_FALSE(iface->state().editable);
}

}  // namespace
