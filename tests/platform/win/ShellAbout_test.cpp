// ShellAboutA: the split of szApp, the system's lines from os-release and
// uname, and the real box driven by the scripted user.
#include <sys/utsname.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "TestSession.h"
#include "WindowTest.h"
#include "vcl/Graphics.h"
#include "vcl/qt/Graphics_p.h"
#include "win/ShellAPI.h"
#include "win/qt/AboutBox_p.h"

using win::shellimpl::OsReleaseName;
using win::shellimpl::SplitAboutApp;

// Checks the about box in two layers: the functions that split the caption and read os-release
// text run on tables of strings, and then the real box is opened and driven by a scripted user.
// The steps are queued before the call because they run while the box is open. The box test works
// out its expected system line with the same os-release function, so it relies on the table test
// for that function's rules.
TEST(ShellAboutTexts, TitleBeforeTheFirstHashFirstLineAfterIt) {
    struct Case {
        const char* app;
        const char* title;
        const char* first;
    };
    // Only the first hash splits, so "A#B#C" gives the title part A and the line "B#C". Without a
    // hash the whole text serves as both, and an empty title part leaves "About" with no blank
    // after it.
    const Case cases[] = {
        {"Notepad#Notepad 2.1", "About Notepad", "Notepad 2.1"},
        {"#", "About", ""},
        {"", "About", ""},
        {"A#B#C", "About A", "B#C"},
        {"#only a line", "About", "only a line"},
        {"No hash at all", "About No hash at all", "No hash at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app);
        auto a = SplitAboutApp(c.app);
        EXPECT_EQ(a.title, c.title);
        EXPECT_EQ(a.firstLine, c.first);
    }
}

TEST(ShellAboutTexts, OperatingSystemFromOsRelease) {
    struct Case {
        const char* text;
        const char* name;
    };
    // PRETTY_NAME wins; otherwise NAME is used, followed by VERSION_ID if there is one, and
    // "Linux" is the last resort. A key must match in full, the later of two equal keys counts,
    // and a line with an unclosed quote is dropped, so the NAME after it is used.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION_ID=39\n", "Fedora 39"},
        {"NAME='Arch Linux'\n", "Arch Linux"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" for \\$5\"\n", "Say \"hi\" for $5"},
        {"  PRETTY_NAME=\"Indented\"  \r\n", "Indented"},
        {"PRETTY_NAME=\"unterminated\nNAME=Plain\n", "Plain"},
        {"PRETTY_NAME=first\nPRETTY_NAME=second\n", "second"},
        {"PRETTY_NAMES=\"not this\"\n# PRETTY_NAME=comment\n", "Linux"},
        {"", "Linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OsReleaseName(c.text), c.name);
    }
}

namespace {

class ShellAbout : public zeltest::WindowTest {
protected:
    static std::string Line(const char* name) {
        QWidget* w = QApplication::activeModalWidget();
        auto* l = w ? w->findChild<QLabel*>(name) : nullptr;
        EXPECT_TRUE(l) << name;
        // The marker keeps a hidden label apart from a visible one with empty text.
        return l && l->isVisible() ? l->text().toStdString() : "<hidden>";
    }
};

}  // namespace

TEST_F(ShellAbout, ShowsTheLinesAndClosesWithOk) {
    // The expected line is built from this machine's own file, with the second path as the
    // fallback, so the test fits whatever system it runs on.
    std::string os = zeltest::ReadFile("/etc/os-release");
    if (os.empty()) os = zeltest::ReadFile("/usr/lib/os-release");
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    user.When("ShellAbout")
        .Do([&] {
            QWidget* w = QApplication::activeModalWidget();
            // A failed ASSERT leaves only this lambda; the OK click is a separate step.
            ASSERT_TRUE(w);
            EXPECT_EQ(w->windowTitle().toStdString(), "About Gallery");
            EXPECT_EQ(Line("FirstLine"), "Gallery 1.0 #2");
            EXPECT_EQ(Line("OSLine"), OsReleaseName(os));
            EXPECT_NE(Line("KernelLine").find(u.release), std::string::npos);
            // Markup is shown as it is written.
            EXPECT_EQ(Line("OtherStuff"), "Licensed to <b>you</b>");
            // The default icon fills its slot: 32 x 32, in device pixels too.
            QPixmap icon = w->findChild<QLabel*>("Icon")->pixmap();
            ASSERT_FALSE(icon.isNull()) << "the default icon";
            // On a screen with a pixel ratio of 2 the pixmap must hold 64 x 64 pixels and still
            // count as 32 x 32.
            EXPECT_EQ(icon.deviceIndependentSize().toSize(), QSize(32, 32));
            EXPECT_EQ(icon.size(), QSize(32, 32) * w->devicePixelRatioF());
        })
        .Click("OK");
    EXPECT_EQ(win::ShellAboutA(nullptr, "Gallery#Gallery 1.0 #2", "Licensed to <b>you</b>", nullptr), win::TRUE);
}

TEST_F(ShellAbout, GivenIconNoFreeTextAndTheCloseBox) {
    vcl::TIcon icon;
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    vcl::qt::SetImage(icon, red);
    user.When("ShellAbout")
        .Do([&] {
            EXPECT_EQ(Line("OtherStuff"), "<hidden>");
            QImage shown = QApplication::activeModalWidget()->findChild<QLabel*>("Icon")->pixmap().toImage();
            ASSERT_FALSE(shown.isNull());
            EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        })
        .CloseBox();
    // The handle is the address of the icon object, which therefore has to outlive the call. The
    // close box gives TRUE just as OK does.
    EXPECT_EQ(win::ShellAboutA(nullptr, nullptr, nullptr, reinterpret_cast<win::HICON>(&icon)), win::TRUE);
}
