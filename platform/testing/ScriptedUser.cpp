/*
 * Plays scripted user actions against live Qt windows. The Scene methods merely queue steps as
 * closures; nothing happens until a timer tick in a running event loop binds the current scene to
 * its window. The tick then posts the steps one by one to the event loop and moves on to the next
 * scene. Finish pumps the loop until posted steps have started, then reports scenes left over.
 * Problems are recorded as Google Test failures, not thrown, so a modal loop is not unwound by
 * them.
 */
#include "testing/ScriptedUser.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "vcl/Forms.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Menus_p.h"
#include "win/qt/Handles_p.h"

namespace vcl::testing {

namespace {

// Drops the mnemonic marker, so a button captioned "&OK" is found as "OK".
QString plain(QString s) { return s.remove('&'); }

// An exact, case-sensitive match on either the object name or the title.
bool matches(QWidget* w, const String& name) {
    if (name == "*") return true;
    QString n = qt::ToQ(name);
    return w->objectName() == n || w->windowTitle() == n;
}

bool isOurWindow(QWidget* w) {
    return w->isWindow() && w->isVisible() && w->windowType() != Qt::Desktop &&
           !w->testAttribute(Qt::WA_DontShowOnScreen) && w->objectName() != "Application";
}

QWidget* findWindow(const String& name) {
    // The innermost modal window first, then any visible window.
    if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible() && matches(m, name)) return m;
    // The wildcard stands for a modal window; going on would match the first visible window of any
    // kind.
    if (name == "*") return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isOurWindow(w) && matches(w, name)) return w;
    return nullptr;
}

Qt::Key qtKey(unsigned short vk) {
    // Letters, digits and function keys are consecutive in both numberings, so the offset carries
    // over: 'C' is 'A' + 2 and gives Key_A + 2, which is Key_C.
    if (vk >= 'A' && vk <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
    if (vk >= '0' && vk <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
    if (vk >= VK_F1 && vk < VK_F1 + 24) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    default: return Qt::Key_unknown;
    }
}

// Members of the shift state other than these three are ignored.
Qt::KeyboardModifiers modifiers(TShiftState s) {
    Qt::KeyboardModifiers m;
    if (s.Contains(ssShift)) m |= Qt::ShiftModifier;
    if (s.Contains(ssCtrl)) m |= Qt::ControlModifier;
    if (s.Contains(ssAlt)) m |= Qt::AltModifier;
    return m;
}

}  // namespace

struct Scene::Step {
    String what;
    std::function<void(QWidget* window)> run;
    // Nonzero marks a wait, which tick treats apart: it may outlive its window and it holds back
    // the next scene.
    int waitMs = 0;
};

namespace {

// Object names go before captions, so a widget named like another button's caption wins. The
// caption search takes visible buttons and strips the marker from the button's text, not from the
// name asked for.
QObject* findControl(QWidget* window, const String& name) {
    QString n = qt::ToQ(name);
    if (auto* w = window->findChild<QWidget*>(n)) return w;
    if (auto* a = window->findChild<QAction*>(n)) return a;
    // Menu items' actions belong to their menus, not to the window.
    if (QAction* a = qt::FindMenuAction(window, n)) return a;
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (plain(b->text()) == n && b->isVisible()) return b;
    return nullptr;
}

// Records a failure and returns null when nothing fits or the match is an action, so callers need
// a null check but no message of their own.
QWidget* needWidget(QWidget* window, const String& name) {
    QObject* o = findControl(window, name);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) ADD_FAILURE() << "control '" << name << "' not found in window '" << window->objectName().toStdString() << "'";
    return w;
}

}  // namespace

// Existing text is not cleared first; the keys act on whatever the control holds.
Scene& Scene::Type(const String& control, const String& text) {
    FSteps.push_back(std::make_shared<Step>(Step{"type into " + control, [control, text](QWidget* win) {
        QWidget* w = needWidget(win, control);
        if (!w) return;
        w->setFocus(Qt::OtherFocusReason);
        // Qt Test types Latin-1 by key; any other character arrives as the
        // text of a key event, as an input method would deliver it.
        for (QChar ch : qt::ToQ(text)) {
            // The split is at 0x80, so "é" (0xE9) already goes by the second way.
            if (ch.unicode() < 0x80) QTest::keyClick(w, ch.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }}));
    return *this;
}

Scene& Scene::SetText(const String& control, const String& text) {
    FSteps.push_back(std::make_shared<Step>(Step{"set text of " + control, [control, text](QWidget* win) {
        QWidget* w = needWidget(win, control);
        // Both casts give null for a missing control, which needWidget has reported by then. The
        // last resort accepts a TControl when the widget found is its own, not an inner part of
        // it.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(qt::ToQ(text));
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(qt::ToQ(text));
        else if (TControl* c = w ? qt::ControlOf(w) : nullptr; c && c->Widget() == w) c->SetText(text);
        else if (w) ADD_FAILURE() << "control '" << control << "' holds no text";
    }}));
    return *this;
}

Scene& Scene::Click(const String& control) {
    FSteps.push_back(std::make_shared<Step>(Step{"click " + control, [control](QWidget* win) {
        QObject* o = findControl(win, control);
        // An action has no area of its own to click, so it is triggered directly.
        if (auto* a = qobject_cast<QAction*>(o)) {
            a->trigger();
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        } else {
            ADD_FAILURE() << "control '" << control << "' not found in window '" << win->objectName().toStdString() << "'";
        }
    }}));
    return *this;
}

Scene& Scene::PressKey(unsigned short vk, TShiftState shift) {
    FSteps.push_back(std::make_shared<Step>(Step{"press key " + std::to_string(vk), [vk, shift](QWidget* win) {
        QWidget* target = QApplication::focusWidget();
        // Focus may be nowhere or in another window; the key then goes to the scene's window
        // itself.
        if (!target || target->window() != win) target = win;
        QTest::keyClick(target, qtKey(vk), modifiers(shift));
    }}));
    return *this;
}

Scene& Scene::Focus(const String& control) {
    FSteps.push_back(std::make_shared<Step>(Step{"focus " + control, [control](QWidget* win) {
        if (QWidget* w = needWidget(win, control)) w->setFocus(Qt::OtherFocusReason);
    }}));
    return *this;
}

Scene& Scene::Check(const String& control, bool checked) {
    FSteps.push_back(std::make_shared<Step>(Step{"check " + control, [control, checked](QWidget* win) {
        auto* b = qobject_cast<QAbstractButton*>(needWidget(win, control));
        // Clicks just on a difference, so asking for the state the box already has leaves it
        // alone.
        if (b && b->isChecked() != checked) QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    }}));
    return *this;
}

Scene& Scene::CloseBox() {
    // close() sends a close event, which the window may refuse.
    FSteps.push_back(std::make_shared<Step>(Step{"close box", [](QWidget* win) { win->close(); }}));
    return *this;
}

// fn runs later, from the event loop, so what it captures by reference must live until then.
Scene& Scene::Do(std::function<void()> fn) {
    FSteps.push_back(std::make_shared<Step>(Step{"check", [fn](QWidget*) { fn(); }}));
    return *this;
}

Scene& Scene::Screenshot(const String& path) {
    FSteps.push_back(std::make_shared<Step>(Step{"screenshot", [path](QWidget* win) {
        if (!win->grab().save(qt::ToQ(path), "PNG")) ADD_FAILURE() << "could not save " << path;
    }}));
    return *this;
}

// The step does nothing itself; tick adds ms to the time of the following step. Wait(0) counts as
// an ordinary step.
Scene& Scene::Wait(int ms) {
    auto s = std::make_shared<Step>(Step{"wait", [](QWidget*) {}});
    s->waitMs = ms;
    FSteps.push_back(s);
    return *this;
}

// ---- the user ----

struct ScriptedUser::Impl {
    // Held by pointer, so the Scene& returned by When stays valid while more scenes are added.
    std::vector<std::unique_ptr<Scene>> scenes;
    std::size_t scene = 0;
    std::size_t step = 0;
    // Turns null when the widget is destroyed. Together with bound this tells a window that has
    // gone from one not found yet.
    QPointer<QWidget> window;
    QElapsedTimer clock;
    // Zero means that the search for the scene's window has not begun.
    qint64 sceneStart = 0;
    qint64 nextStepAt = 0;
    QTimer timer;

    void tick() {
        if (scene >= scenes.size()) return;
        Scene& s = *scenes[scene];
        qint64 now = clock.elapsed();
        if (bound && !window) {
            // The window went away under the scene: what is left must be waits.
            for (std::size_t i = step; i < s.FSteps.size(); ++i)
                if (s.FSteps[i]->waitMs == 0)
                    ADD_FAILURE() << "the window '" << s.FWindow << "' closed before '" << s.FSteps[i]->what << "'";
            next();
            return;
        }
        if (!window) {
            // The timeout counts from the first tick that looks for this window, not from the call
            // of When, so earlier scenes do not use it up.
            if (sceneStart == 0) sceneStart = now;
            QWidget* w = findWindow(s.FWindow);
            // Waits until the window is really exposed, not merely created, before sending it
            // input.
            if (!w || !w->windowHandle() || !w->windowHandle()->isExposed()) {
                if (now - sceneStart > s.FTimeoutMs) {
                    ADD_FAILURE() << "window '" << s.FWindow << "' did not appear within " << s.FTimeoutMs << " ms";
                    abandon();
                }
                return;
            }
            window = w;
            bound = true;
            step = 0;
            // Lets the first step go out in this same tick.
            nextStepAt = now;
        }
        if (now < nextStepAt) return;
        // Reached by a scene without steps, or once a closing wait has run its time.
        if (step >= s.FSteps.size()) {
            next();
            return;
        }
        // Shared ownership keeps the step alive for the posted action even if Finish clears the
        // scenes before it runs.
        std::shared_ptr<Scene::Step> st = s.FSteps[step++];
        // Steps are at least 10 ms apart; after Wait(200) the next is due 210 ms from now.
        nextStepAt = now + 10 + st->waitMs;
        QPointer<QWidget> win = window;
        ++pending;
        // Each action runs from the event loop itself, so that one which
        // opens a nested modal loop does not hold up this timer.
        QTimer::singleShot(0, QApplication::instance(), [this, st, win] {
            // Counted down before the step runs, as a step that opens a modal dialog returns only
            // when that closes, and Finish would wait for it meanwhile.
            --pending;
            if (!win) {
                ADD_FAILURE() << "the window closed before '" << st->what << "'";
                return;
            }
            st->run(win);
        });
        // Moves on as soon as the last action is posted. A final click on OK may therefore close
        // the window without a failure, and the next scene can find a dialog which that action
        // opens.
        if (step >= s.FSteps.size() && st->waitMs == 0) next();
    }
    // Actions posted to the event loop that have not started yet.
    int pending = 0;
    bool bound = false;  // the scene's window was found (it may have gone since)

    void next() {
        ++scene;
        bound = false;
        window = nullptr;
        sceneStart = 0;
    }

    void abandon() {
        // The index goes to the end before the windows are closed: CloseAllWindows pumps events
        // and so re-enters tick, which then returns at once.
        scene = scenes.size();
        bound = false;
        window = nullptr;
        CloseAllWindows();
    }
};

ScriptedUser::ScriptedUser() : FImpl(std::make_unique<Impl>()) {
    Application->Initialize();
    FImpl->clock.start();
    FImpl->timer.setInterval(5);
    // The timer is a member of the Impl it calls, so the connection cannot outlive the pointer.
    // Ticks arrive while some event loop runs, be it a modal call or Pump.
    QObject::connect(&FImpl->timer, &QTimer::timeout, [impl = FImpl.get()] { impl->tick(); });
    FImpl->timer.start();
}

// A test that omits Finish still gets its failures; after an explicit call there are no scenes
// left to report.
ScriptedUser::~ScriptedUser() { Finish(); }

// The reference holds until Finish, which destroys the scenes.
Scene& ScriptedUser::When(const String& window, int timeoutMs) {
    FImpl->scenes.push_back(std::unique_ptr<Scene>(new Scene(window, timeoutMs)));
    return *FImpl->scenes.back();
}

// Turns true when the last action is posted, perhaps before it has run, which is why Finish also
// looks at pending.
bool ScriptedUser::Done() const { return FImpl->scene >= FImpl->scenes.size(); }

void ScriptedUser::Finish() {
    // Steps of the last scene may still be queued: let them run.
    QElapsedTimer t;
    // Pumps for two seconds at most. A scene still looking for its window is not waited for, since
    // the modal call that would show it has normally returned.
    t.start();
    while ((FImpl->pending > 0 || (!Done() && FImpl->window)) && t.elapsed() < 2000) Pump(5);
    for (std::size_t i = FImpl->scene; i < FImpl->scenes.size(); ++i)
        ADD_FAILURE() << "the scene for window '" << FImpl->scenes[i]->FWindow << "' did not run";
    // Resetting the index along with the list lets the same user take new scenes after Finish.
    FImpl->scenes.clear();
    FImpl->scene = 0;
    FImpl->window = nullptr;
    FImpl->bound = false;
    FImpl->sceneStart = 0;
}

int OpenTopLevelWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isOurWindow(w)) ++n;
    return n;
}

void CloseAllWindows() {
    // One window per round, the active modal one first. The limit of ten rounds keeps a window
    // that refuses to close from holding the test forever.
    for (int round = 0; round < 10 && OpenTopLevelWindows() > 0; ++round) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (isOurWindow(t)) { w = t; break; }
        }
        if (!w) break;
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else if (auto* f = dynamic_cast<TCustomForm*>(qt::ControlOf(w))) {
            // A modal form needs a modal result for its loop to end; hiding is enough for the
            // others.
            if (f->Modal()) f->SetModalResult(mrCancel);
            else f->Hide();
        } else {
            w->close();
        }
        // Gives the close time to take effect before the windows are counted again.
        Pump(10);
    }
}

// Pictures the whole window around the control; false when the control is null or has no widget.
// The overload for a handle grabs just that widget.
bool SaveScreenshot(const TControl* control, const String& path) {
    QWidget* w = control ? control->Widget() : nullptr;
    return w && w->window()->grab().save(qt::ToQ(path), "PNG");
}

bool SaveScreenshot(win::HWND window, const String& path) {
    QWidget* w = win::qt::WidgetOf(window);
    return w && w->grab().save(qt::ToQ(path), "PNG");
}

bool SaveWindowScreenshot(const String& window, const String& path) {
    QWidget* w = findWindow(window);
    return w && w->grab().save(qt::ToQ(path), "PNG");
}

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        // processEvents leaves deferred deletions pending, so they are sent explicitly; otherwise
        // widgets released with deleteLater would linger.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

bool WaitUntil(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // pumping, and one that comes true in the last pump still counts.
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        Pump(5);
    }
    return true;
}

}  // namespace vcl::testing
