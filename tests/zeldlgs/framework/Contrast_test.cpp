// The package's windows stay readable on a light and on a dark desktop:
// every label, edit and editor draws its text with at least 4.5:1 contrast
// (WCAG) against the background it is drawn on.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include "WindowTest.h"
#include "ZELTPasswordDlg.h"
#include "ZELTTextFileView.h"
#include "ZELTTipTrickDlg.h"
#include "vcl/qt/Graphics_p.h"

using namespace vcl;

namespace {

// A dark desktop palette, as a dark theme gives it.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Highlight, QColor(0x3d, 0x6e, 0xb4));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return p;
}

// The colour a widget's background shows: its own when it paints one,
// else its parent's.
QColor Background(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w))
            return w->palette().color(QPalette::Base);
        if (w->isWindow() || w->autoFillBackground()) return w->palette().color(w->backgroundRole());
    }
    return QApplication::palette().color(QPalette::Window);
}

// Every visible label, edit and editor of the window.
void ExpectReadable(QWidget* window) {
    ASSERT_TRUE(window);
    int seen = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QColor text;
        if (qobject_cast<QLabel*>(w)) {
            if (static_cast<QLabel*>(w)->text().isEmpty()) continue;  // a picture
            text = w->palette().color(QPalette::WindowText);
        } else if (qobject_cast<QLineEdit*>(w) || (qobject_cast<QAbstractScrollArea*>(w) && w->objectName().startsWith("RichEdit"))) {
            text = w->palette().color(QPalette::Text);
        } else {
            continue;
        }
        ++seen;
        QColor back = Background(w);
        EXPECT_GE(qt::ContrastRatio(text, back), qt::kLegibleContrast)
            << w->objectName().toStdString() << ": " << text.name().toStdString() << " on " << back.name().toStdString();
    }
    EXPECT_GT(seen, 0);
}

class Contrast : public zeltest::WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        FSaved = QApplication::palette();
        if (GetParam()) QApplication::setPalette(DarkPalette());
    }
    void TearDown() override {
        QApplication::setPalette(FSaved);
        WindowTest::TearDown();
    }

private:
    QPalette FSaved;
};

}  // namespace

TEST_P(Contrast, ThePasswordFormReads) {
    TZELPasswordDlg dlg(nullptr);
    user.When("PasswordForm").Type("PASS", "abc").Do([] { ExpectReadable(ZELTPasswordDlg::PassForm->Widget()); }).Click("BitBtn2");
    dlg.Execute();
}

TEST_P(Contrast, TheTipWindowReadsOnItsWhitePanel) {
    TZELTipTricks tips(nullptr);
    tips.Tips()->Add("Press F1 for help.");
    user.When("TipDialog").Do([] { ExpectReadable(ZELTTipTrickDlg::Tipform->Widget()); }).CloseBox();
    tips.Execute();
}

TEST_P(Contrast, TheTextViewersEditorReadsOnItsWhiteBackground) {
    TZELTextFileView view(nullptr);
    user.When("ZELTextViewForm").Do([] { ExpectReadable(QApplication::activeModalWidget()); }).CloseBox();
    view.Execute();
}

INSTANTIATE_TEST_SUITE_P(Palettes, Contrast, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });
