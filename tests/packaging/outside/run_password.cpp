// An application of the installed package: asks for a password and answers
// it itself, typing the right password and clicking OK.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "ZELTPasswordDlg.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
    vcl::Application->Initialize(argc, argv);
    TZELPasswordDlg dlg(nullptr);
    dlg.Setpassw("secret");
    bool right = false;
    dlg.SetOnRightPassword([&](vcl::TObject*) { right = true; });

    QTimer user;
    int ticks = 0;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (++ticks > 500) QApplication::exit(2);
        if (!w) return;
        auto* edit = w->findChild<QLineEdit*>("PASS");
        auto* ok = w->findChild<QAbstractButton*>("BitBtn1");
        if (!edit || !ok) return;
        if (edit->text().isEmpty()) {
            edit->setText("SECRET");
        } else if (ok->isEnabled()) {
            user.stop();
            ok->click();
        }
    });
    user.start(10);
    dlg.Execute();
    return right && dlg.Password() == "SECRET" ? 0 : 1;
}
