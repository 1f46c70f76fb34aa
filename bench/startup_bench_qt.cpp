// The start-up benchmark's baseline: a bare Qt program that opens a QDialog
// with a prompt, a password QLineEdit and OK and Cancel, and nothing else.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Please enter your Password");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Please enter your Password", &dialog));
    auto* edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(350, 150);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
