// Texts that come from data (an exception's message quoting a file name, a
// hint, a status line) look like markup to Qt when they hold tags. They are
// shown as they are written: no image is loaded, no link appears.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextDocument>
#include <QWidget>

#include "WindowTest.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/qt/Controls_p.h"

using namespace vcl;

namespace {

const char* const kMarkup[] = {
    "<img src=\"/tmp/x.png\">",
    "<a href=\"https://example.org/\">click</a>",
    "<b>bold</b> & <i>more</i>",
    "<html><body><h1>Title</h1></body></html>",
    "line one\n<br>line two",
};

// What a rich-text viewer shows for the text Qt was given.
QString Shown(const QString& given) {
    if (!Qt::mightBeRichText(given)) return given;
    QTextDocument doc;
    doc.setHtml(given);
    return doc.toPlainText();
}

struct PlainText : zeltest::WindowTest {};

TEST_F(PlainText, TheErrorBoxShowsAMessageAsWritten) {
    for (const char* markup : kMarkup) {
        const String message = String("Cannot open file \"") + markup + "\"";
        user.When("ErrorBox")
            .Do([&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->textFormat(), Qt::PlainText) << markup;
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << markup;
                EXPECT_EQ(label->text(), qt::ToQ(message + ".")) << markup;
            })
            .PressKey(VK_RETURN);
        Application->ShowException(EInOutError(message));
        user.Finish();
    }
}

TEST_F(PlainText, HintsAndStatusTextsAreNotMarkup) {
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetShowHint(true);
    auto* bar = new TStatusBar(&form);
    bar->SetParent(&form);
    bar->Panels()->Add();
    for (const char* markup : kMarkup) {
        button->SetHint(markup);
        EXPECT_EQ(Shown(button->Widget()->toolTip()), QString::fromUtf8(markup));
        bar->Panels()->Items(0)->SetText(markup);
        bar->SetSimpleText(markup);
        for (QLabel* l : bar->Widget()->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
    // A plain hint stays a plain tool tip.
    button->SetHint("Opens the file");
    EXPECT_EQ(button->Widget()->toolTip(), QStringLiteral("Opens the file"));
}

}  // namespace
