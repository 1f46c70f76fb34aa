// The package's windows stay readable on a light and on a dark desktop:
// every label, edit and editor draws its text with at least 4.5:1 contrast
// (WCAG) against the background it is drawn on.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "TestDatabase.h"
#include "WindowTest.h"
#include "ZELTDBImageView.h"
#include "ZELTDBMemoView.h"
#include "ZELTDBPasswordDlg.h"
#include "ZELTPasswordDlg.h"
#include "ZELTTextFileView.h"
#include "ZELTTipTrickDlg.h"
#include "vcl/DBTables.h"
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
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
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

// Text a control paints itself (no label or editor behind it): the pixel
// that stands out most from the control's background, as rendered.
void ExpectPaintedTextReads(QWidget* w) {
    ASSERT_TRUE(w);
    const QImage img = w->grab().toImage();
    ASSERT_FALSE(img.isNull());
    const QColor back = img.pixelColor(1, 1);
    double best = 1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) best = std::max(best, qt::ContrastRatio(img.pixelColor(x, y), back));
    EXPECT_GE(best, qt::kLegibleContrast) << w->objectName().toStdString() << " on " << back.name().toStdString();
}

// The padlock badge over the application's icon is drawn opaque, on no
// key colour: no magenta shows, and it stands out from the button face
// (3:1, as for a graphic that carries meaning).
void ExpectBadgeStandsOut(TPasswordForm* f) {
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->Image2->Transparent());
    const QImage img = f->Widget()->grab().toImage();
    const QColor face = f->Widget()->palette().color(QPalette::Window);
    const TRect r = f->Image2->BoundsRect();
    double best = 1;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const QColor c = img.pixelColor(x, y);
            EXPECT_NE(c, QColor(Qt::magenta)) << x << "," << y;
            best = std::max(best, qt::ContrastRatio(c, face));
        }
    EXPECT_GE(best, 3.0) << "on " << face.name().toStdString();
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
    user.When("PasswordForm").Type("PASS", "abc").Do([] {
        ExpectReadable(ZELTPasswordDlg::PassForm->Widget());
        ExpectBadgeStandsOut(ZELTPasswordDlg::PassForm);
    }).Click("BitBtn2");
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

// The database windows, on a small SQLite database: a user table for the
// login form, a blob that is no picture (the image window then writes a
// note in its place) and a text column for the memo.
class DBContrast : public Contrast {
protected:
    void SetUp() override {
        Contrast::SetUp();
        RegisterDBClasses();
        std::string skip;
        db = zeltest::TestDatabase::Create(zeltest::Engine::SQLite, skip);
        ASSERT_TRUE(db) << skip;
        db->Exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, password TEXT)");
        db->Exec("INSERT INTO users (name, password) VALUES ('admin', 'Secret')");
        db->Exec("CREATE TABLE items (id INTEGER PRIMARY KEY, picture BLOB, body TEXT)");
        db->Exec("INSERT INTO items VALUES (1, X'6E6F2070696374757265', 'Ship on Monday.')");
    }
    void TearDown() override {
        source.reset();
        table.reset();
        db.reset();
        Contrast::TearDown();
    }
    TDataSource* Source(const char* name) {
        table = std::make_unique<TTable>(nullptr);
        table->SetDatabaseName(db->DatabaseName());
        table->SetTableName(name);
        source = std::make_unique<TDataSource>(nullptr);
        source->SetDataSet(table.get());
        return source.get();
    }

    std::unique_ptr<zeltest::TestDatabase> db;
    std::unique_ptr<TTable> table;
    std::unique_ptr<TDataSource> source;
};

TEST_P(DBContrast, TheDatabaseLoginFormReads) {
    TZELDBPasswordDlg dlg(nullptr);
    dlg.SetDataSource(Source("users"));
    dlg.SetUserName("name");
    dlg.SetPassword("password");
    user.When("PasswordForm")
        .Type("USER", "admin")
        .Type("PASS", "abc")
        .Do([] { ExpectReadable(ZELTDBPasswordDlg::LoginForm->Widget()); })
        .Click("BitBtn2");
    dlg.Execute();
}

TEST_P(DBContrast, TheImageWindowsNoteReads) {
    TZELDBImageView view(nullptr);
    view.SetDataSource(Source("items"));
    view.SetDataField("picture");
    table->Open();
    user.When("ZELImageViewForm")
        .Do([] {
            auto* f = dynamic_cast<TZELImageViewForm*>(Application->FindComponent("ZELImageViewForm"));
            ASSERT_TRUE(f);
            ASSERT_EQ(f->DBImage1->Note(), "Not a picture");
            ExpectPaintedTextReads(f->DBImage1->Widget());
        })
        .CloseBox();
    view.Execute();
}

TEST_P(DBContrast, TheMemoWindowReads) {
    TZELDBMemoView view(nullptr);
    view.SetDataSource(Source("items"));
    view.SetDataField("body");
    table->Open();
    user.When("ZELMemoViewForm")
        .Do([] {
            auto* f = dynamic_cast<TZELMemoViewForm*>(Application->FindComponent("ZELMemoViewForm"));
            ASSERT_TRUE(f);
            ASSERT_EQ(f->DBMemo1->Text(), "Ship on Monday.");
            ExpectReadable(f->Widget());
        })
        .CloseBox();
    view.Execute();
}

INSTANTIATE_TEST_SUITE_P(Palettes, DBContrast, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

INSTANTIATE_TEST_SUITE_P(Palettes, Contrast, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });
