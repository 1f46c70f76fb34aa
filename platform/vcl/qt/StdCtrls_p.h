#pragma once
// Qt glue shared by the standard and extra controls. Not installed.
#include <QLineEdit>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include "vcl/Forms.h"
#include "vcl/qt/Controls_p.h"

namespace vcl::qt {

// A widget that turns a left-button press and release inside it into its
// control's Click, for controls whose Qt class has no clicked signal
// (labels, images, panels, paint boxes). The press is taken, so a click on
// a label does not also reach the panel under it.
template <class Base>
class Clickable : public Base {
public:
    using Base::Base;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        Base::mousePressEvent(e);
        if (e->button() == Qt::LeftButton) FPressed = true;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        bool click = FPressed && e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint());
        if (e->button() == Qt::LeftButton) FPressed = false;
        Base::mouseReleaseEvent(e);
        e->accept();
        // Last: the handler may free the control and this widget with it.
        if (click)
            if (TControl* c = ControlOf(this)) CallGuarded(c, [c] { c->Click(); });
    }

private:
    bool FPressed = false;
};

// Masks what a line edit shows with the given character (a byte, shown as
// its Latin-1 character); 0 shows the text itself. The mask comes from a
// style shared by every edit with the same character.
void SetMaskCharacter(QLineEdit* edit, char mask);

// A masked edit's text is a secret: what the widget holds of it is wiped
// when the edit is cleared or destroyed. WatchSecret makes room in the
// widget's buffer for what the user types (so it is not regrown, leaving
// freed copies of the part typed so far) and counts the edits the undo
// history records; WipeSecret zeroes the text buffer, overwrites that
// history and leaves the edit empty, without signals.
void WatchSecret(QLineEdit* edit);
void WipeSecret(QLineEdit* edit);
// Zeroes a string's whole block when the string is its only holder, and empties it.
void WipeQString(QString& s);
// Converts a masked edit's text to upper or lower case (one code point for
// one) into a new block with room for typing, and zeroes the old block when
// anything changed, even where the edit still holds it: the edit is about
// to take the new text in its place. Unchanged text is left as it is.
void ApplySecretCase(QString& s, bool upper);
// The text of an edit as UTF-8, with no copy of it left behind on the way.
String SecretText(const QLineEdit* edit);

// Caption text for Qt widgets that read '&' as the access-key mark.
// Removes the marks ("&&" stays one '&'): for text drawn without a shortcut.
QString StripAccel(const QString& s);
// Doubles every '&', so the text shows as is.
QString EscapeAccel(const QString& s);

}  // namespace vcl::qt
