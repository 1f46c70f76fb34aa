// A masked edit's Caps Lock warning and show-password button.
#include "vcl/PasswordAids.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

#include "vcl/qt/Controls_p.h"
#include "vcl/qt/KeyboardState_p.h"

namespace vcl {

namespace {

// Held down this long, the button shows the text only while it is held.
constexpr qint64 kHoldMs = 400;
// While the edit has the focus, the lock state is read this often (the
// key may be pressed while another window has the keyboard).
constexpr int kPollMs = 300;

// An eye, open or struck through, drawn for each scale so it stays sharp.
QIcon EyeIcon(bool struck) {
    QIcon icon;
    for (qreal scale : {1.0, 2.0}) {
        const int size = 16;
        QPixmap pm(QSize(size, size) * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = QApplication::palette().color(QPalette::ButtonText);
        p.setPen(QPen(ink, 1.3));
        QPainterPath lid;
        lid.moveTo(1.5, 8);
        lid.quadTo(8, 1.5, 14.5, 8);
        lid.quadTo(8, 14.5, 1.5, 8);
        p.drawPath(lid);
        p.setBrush(ink);
        p.drawEllipse(QPointF(8, 8), 2.3, 2.3);
        if (struck) {
            p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
        }
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

class RevealButton final : public QToolButton {
public:
    std::function<void()> Changed;
    bool Revealing() const { return FHeld || isChecked(); }

    explicit RevealButton(QWidget* parent) : QToolButton(parent) {
        setObjectName("ShowPassword");
        setCheckable(true);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);  // the typing stays in the edit
        setAutoRaise(true);
        setIconSize(QSize(16, 16));
        connect(this, &QToolButton::toggled, this, [this] { Update(); });
        Update();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            FHeld = true;
            FPressed.start();
            Update();
        }
        QToolButton::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !FHeld) {
            QToolButton::mouseReleaseEvent(e);
            return;
        }
        FHeld = false;
        if (FPressed.elapsed() >= kHoldMs) {
            // A long press was a look: the text is masked again, nothing toggled.
            setDown(false);
            e->accept();
            Update();
            return;
        }
        QToolButton::mouseReleaseEvent(e);
        Update();
    }

private:
    void Update() {
        const bool on = Revealing();
        setIcon(EyeIcon(on));
        const QString what = isChecked() ? "Hide password" : "Show password";
        setToolTip(what);
        setAccessibleName(what);
        if (Changed) Changed();
    }

    bool FHeld = false;
    QElapsedTimer FPressed;
};

class PasswordAids final : public QObject {
public:
    explicit PasswordAids(QLineEdit* edit) : QObject(edit), FEdit(edit) {
        setObjectName("PasswordAids");
        FButton = new RevealButton(edit);
        FButton->Changed = [this] { ApplyReveal(); };
        FWarning = new QLabel("Caps Lock is on", edit->window(), Qt::ToolTip | Qt::FramelessWindowHint);
        FWarning->setObjectName("CapsLockWarning");
        FWarning->setAccessibleName("Caps Lock is on");
        FWarning->setAttribute(Qt::WA_ShowWithoutActivating);
        FWarning->setForegroundRole(QPalette::ToolTipText);
        FWarning->setBackgroundRole(QPalette::ToolTipBase);
        FWarning->setAutoFillBackground(true);
        FWarning->setMargin(3);
        FWarning->setFrameShape(QFrame::Box);
        FWarning->setIndent(0);
        FWarning->hide();
        FPoll.setInterval(kPollMs);
        connect(&FPoll, &QTimer::timeout, this, [this] { CheckLock(); });
        edit->installEventFilter(this);
        FollowWindow();
        Place();
    }
    ~PasswordAids() override {
        if (FWarning) delete FWarning.data();
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == FWindow) {
            switch (e->type()) {
            case QEvent::Hide:
                // A window shown again starts masked.
                FButton->setChecked(false);
                Warn(false);
                break;
            case QEvent::Move:
            case QEvent::Resize: Place(); break;
            case QEvent::WindowDeactivate: Warn(false); break;
            case QEvent::WindowActivate: CheckLock(); break;
            default: break;
            }
            return false;
        }
        switch (e->type()) {
        case QEvent::Show:
            FollowWindow();
            Place();
            break;
        case QEvent::Resize:
        case QEvent::Move: Place(); break;
        case QEvent::FocusIn:
            FPoll.start();
            CheckLock();
            break;
        case QEvent::FocusOut:
            FPoll.stop();
            Warn(false);
            break;
        case QEvent::Hide:
            FPoll.stop();
            Warn(false);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (e->type() == QEvent::KeyPress) Guess(k);
            if (k->key() == Qt::Key_CapsLock || e->type() == QEvent::KeyPress) QTimer::singleShot(0, this, [this] { CheckLock(); });
            break;
        }
        default: break;
        }
        return false;
    }

private:
    // The window the edit is in now (the form it was read into may be
    // another than the one it shows in).
    void FollowWindow() {
        QWidget* w = FEdit->window();
        if (w == FWindow || w == FEdit) return;
        if (FWindow) FWindow->removeEventFilter(this);
        FWindow = w;
        w->installEventFilter(this);
    }

    TCustomEdit* Edit() const { return dynamic_cast<TCustomEdit*>(qt::ControlOf(FEdit)); }
    bool Masked() const {
        TCustomEdit* e = Edit();
        return e && e->PasswordChar() != '\0';
    }

    // Where the window system does not say, the typed letters do: a capital
    // without Shift, or a small letter with it, means Caps Lock is on.
    void Guess(const QKeyEvent* k) {
        if (k->text().size() != 1) return;
        const QChar c = k->text()[0];
        if (!c.isLetter() || c.isUpper() == c.isLower()) return;
        FGuess = c.isUpper() != ((k->modifiers() & Qt::ShiftModifier) != 0);
    }

    void CheckLock() {
        std::optional<bool> on = qt::CapsLockState();
        if (!on) on = FGuess;
        Warn(on.value_or(false) && FEdit->hasFocus() && FEdit->isVisible() && Masked());
    }

    void Warn(bool on) {
        if (!FWarning) return;
        if (on == FWarning->isVisible()) return;
        if (on) {
            Place();
            FWarning->show();
            FWarning->raise();
        } else {
            FWarning->hide();
        }
    }

    void Place() {
        // The button at the right end, inside the frame; the text stops before it.
        const bool masked = Masked();
        FButton->setVisible(masked);
        const int h = std::max(8, FEdit->height() - 4);
        FButton->setGeometry(FEdit->width() - h - 2, (FEdit->height() - h) / 2, h, h);
        FEdit->setTextMargins(0, 0, masked ? h : 0, 0);
        if (FWarning) {
            FWarning->adjustSize();
            FWarning->move(FEdit->mapToGlobal(QPoint(0, FEdit->height() + 1)));
        }
    }

    void ApplyReveal() {
        if (!Masked()) return;
        FEdit->setEchoMode(FButton->Revealing() ? QLineEdit::Normal : QLineEdit::Password);
    }

    QLineEdit* FEdit;
    QPointer<QWidget> FWindow;
    RevealButton* FButton = nullptr;
    QPointer<QLabel> FWarning;
    QTimer FPoll;
    std::optional<bool> FGuess;
};

}  // namespace

void AddPasswordAids(TCustomEdit* Edit) {
    auto* le = Edit ? qobject_cast<QLineEdit*>(Edit->Widget()) : nullptr;
    if (!le || le->findChild<QObject*>("PasswordAids", Qt::FindDirectChildrenOnly)) return;
    new PasswordAids(le);
}

}  // namespace vcl
