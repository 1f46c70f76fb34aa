// The shell about box component: its table, what reaches the system's box
// from its three texts, and the sound it plays first.
#include <QApplication>
#include <QLabel>

#include "WindowTest.h"
#include "ZELTShellAbout.h"
#include "win/WinUser.h"

using namespace vcl;

namespace {

// Each test scripts the box first and then calls Execute, because Execute shows a modal box and
// returns only once the script has closed it.
class ShellAboutComponent : public zeltest::WindowTest {
protected:
    void TearDown() override {
        // A test's hook captures that test's local variables by reference, so it must be gone
        // before another test can beep.
        win::SetMessageBeepHook(nullptr);
        WindowTest::TearDown();
    }
    // Needs an active modal window, so call it from a scene. A label that exists but is not shown
    // gives "<hidden>"; a missing one gives the same and also fails the test.
    static std::string Text(const char* name) {
        auto* l = QApplication::activeModalWidget()->findChild<QLabel*>(name);
        EXPECT_TRUE(l) << name;
        return l && l->isVisible() ? l->text().toStdString() : "<hidden>";
    }
};

}  // namespace

TEST_F(ShellAboutComponent, PublishesThreeTexts) {
    TZELShellAbout a(nullptr);
    std::vector<String> names;
    for (const TPropInfo& p : a.ClassType().Props) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<String>{"Name", "Tag", "About", "DesignExecute", "Sound", "TitleLine", "InfoLine",
                                          "FirstLine"}));
    EXPECT_EQ(a.TitleLine(), "");
    EXPECT_EQ(a.InfoLine(), "");
    EXPECT_EQ(a.FirstLine(), "");
}

TEST_F(ShellAboutComponent, TextsReachTheBoxAsTheyAre) {
    struct Case {
        const char* name;
        String title, first, info;
        std::string windowTitle, firstLine, otherStuff;
    };
    // Title and first line travel as one string with "#" between them. "A#B" and "first" make
    // "A#B#first", which splits into "About A" and "B#first"; "App" and "v1 #7" split after "App",
    // so the later "#" stays in the first line.
    const std::vector<Case> cases = {
        {"three texts", "Reports", "Reports 3.2", "(c) the reporting team", "About Reports", "Reports 3.2",
         "(c) the reporting team"},
        {"all empty: just the separator", "", "", "", "About", "", "<hidden>"},
        // A "#" in the title is passed on: the box splits at the first one.
        {"a # in the title", "A#B", "first", "", "About A", "B#first", "<hidden>"},
        {"a # in the first line", "App", "v1 #7", "", "About App", "v1 #7", "<hidden>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZELShellAbout a(nullptr);
        a.SetTitleLine(c.title);
        a.SetFirstLine(c.first);
        a.SetInfoLine(c.info);
        user.When("ShellAbout")
            .Do([&] {
                EXPECT_EQ(QApplication::activeModalWidget()->windowTitle().toStdString(), c.windowTitle);
                EXPECT_EQ(Text("FirstLine"), c.firstLine);
                EXPECT_EQ(Text("OtherStuff"), c.otherStuff);
            })
            .Click("OK");
        EXPECT_TRUE(a.Execute());
        user.Finish();
    }
}

TEST_F(ShellAboutComponent, PlaysItsSoundBeforeTheBox) {
    std::vector<String> events;
    win::SetMessageBeepHook([&](win::UINT type) {
        events.push_back("beep " + std::to_string(type));
        return win::TRUE;
    });
    TZELShellAbout a(nullptr);
    a.SetSound(bExclamation);
    user.When("ShellAbout").Do([&] { events.push_back("box"); }).CloseBox();
    EXPECT_TRUE(a.Execute()) << "closed by its close box, still true";
    // One list takes both events, so the comparison checks their order as well; bExclamation
    // arrives as 48, the value of MB_ICONEXCLAMATION.
    EXPECT_EQ(events, (std::vector<String>{"beep 48", "box"}));
}
