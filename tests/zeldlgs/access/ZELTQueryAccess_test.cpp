// The access code query: one question in the standard input box, folding
// of a to z only, Cancel judged as an empty answer, a masked edit.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "WindowTest.h"
#include "ZELTQueryAccess.h"
#include "win/WinUser.h"

using namespace vcl;

namespace {

// Each test sets up the access code component, queues what the user will do in the box with
// user.When, and then calls Execute, which shows the box while the queued steps run in it. The
// result of Execute and the two events are compared with what the answer should give. The
// fixture's log gathers events, beeps and window counts as text, so that one comparison of vectors
// checks their number and their order together. The queue has to be filled before Execute, since
// the box waits for an answer.
class QueryAccess : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterVclClasses();
        RegisterClass(TZELQueryAccess::ClassInfo());
    }
    // Both events go to the log, with the number of windows open at the time.
    void Record(TZELQueryAccess& q) {
        // The handler holds q by reference, so q has to outlive its use. The check of the sender
        // shows that the event names the component itself and not the box.
        q.SetOnRightCode([this, &q](TObject* s) {
            EXPECT_EQ(s, &q);
            log.push_back("right, windows " + std::to_string(vcl::testing::OpenTopLevelWindows()));
        });
        q.SetOnWrongCode([this, &q](TObject* s) {
            EXPECT_EQ(s, &q);
            log.push_back("wrong, windows " + std::to_string(vcl::testing::OpenTopLevelWindows()));
        });
    }
    std::vector<String> log;
};

}  // namespace

TEST_F(QueryAccess, StartsWithItsTextsAndStoresEverything) {
    TDataModule root(nullptr);
    root.SetName("Module1");
    auto* q = new TZELQueryAccess(&root);
    q->SetName("Query1");
    EXPECT_EQ(q->Query(), "Please enter the Access Code :");
    EXPECT_EQ(q->Caption(), "Access Code required");
    // The whole text is compared, so it also fixes what is left out: Sound is missing while it has
    // its initial value, but the empty AccessCode is written.
    EXPECT_EQ(WriteComponentToText(&root),
              "object Module1: TDataModule\n"
              "  object Query1: TZELQueryAccess\n"
              "    AccessCode = ''\n"
              "    Query = 'Please enter the Access Code :'\n"
              "    Caption = 'Access Code required'\n"
              "  end\n"
              "end\n");
    q->SetAccessCode("Open Sesame");
    q->SetSound(bExclamation);
    q->SetQuery("");
    TDataModule copy(nullptr);
    ReadComponentFromText(&copy, WriteComponentToText(&root));
    auto* back = dynamic_cast<TZELQueryAccess*>(copy.FindComponent("Query1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->AccessCode(), "Open Sesame");
    EXPECT_EQ(back->Sound(), bExclamation);
    EXPECT_EQ(back->Query(), "") << "an empty prompt is written, not replaced by the initial one";
    EXPECT_EQ(back->Caption(), "Access Code required");
}

TEST_F(QueryAccess, AnswersAreFoldedOnlyForAToZ) {
    struct Case {
        const char* what;
        String code;
        std::function<void(vcl::testing::Scene&)> act;
        bool right;
    };
    // The fold works on bytes: "CAF" becomes "caf", but C3 89 and C3 A9 stay different, so the
    // capital accented letter is wrong and the small one right. With an empty code Cancel is right
    // whatever was typed, because the typed text is dropped and empty equals empty.
    const Case cases[] = {
        {"other case of a-z", "Open Sesame", [](auto& s) { s.Type("Edit", "oPEN sESAME").Click("OK"); }, true},
        {"a leading space", "abc", [](auto& s) { s.Type("Edit", " abc").Click("OK"); }, false},
        {"a trailing space", "abc", [](auto& s) { s.Type("Edit", "abc ").Click("OK"); }, false},
        {"digits and signs exactly", "a1-b", [](auto& s) { s.Type("Edit", "A1-B").PressKey(VK_RETURN); }, true},
        // Typed keys are ASCII only: accented text is put into the edit.
        {"an accented letter in another case", "caf\xC3\xA9",
         [](auto& s) { s.SetText("Edit", "CAF\xC3\x89").Click("OK"); }, false},
        {"an accented letter in the same case", "caf\xC3\xA9",
         [](auto& s) { s.SetText("Edit", "CAF\xC3\xA9").Click("OK"); }, true},
        {"cancel with a code", "secret", [](auto& s) { s.Type("Edit", "secret").Click("Cancel"); }, false},
        {"close box with a code", "secret", [](auto& s) { s.Type("Edit", "secret").CloseBox(); }, false},
        {"cancel without a code", "", [](auto& s) { s.Type("Edit", "typed").Click("Cancel"); }, true},
        {"OK on an empty edit without a code", "", [](auto& s) { s.Click("OK"); }, true},
    };
    for (const Case& c : cases) {
        // All cases share the fixture's log, so entries of the case before would break the check
        // for exactly one event.
        log.clear();
        TZELQueryAccess q(nullptr);
        q.SetAccessCode(c.code);
        Record(q);
        c.act(user.When("Access Code required"));
        EXPECT_EQ(q.Execute(), c.right) << c.what;
        user.Finish();
        // Exactly one event, after the box has gone.
        EXPECT_EQ(log, (std::vector<String>{c.right ? "right, windows 0" : "wrong, windows 0"})) << c.what;
    }
}

TEST_F(QueryAccess, TheBoxMasksTheCodeAndShowsTheTexts) {
    TZELQueryAccess q(nullptr);
    q.SetAccessCode("1234");
    q.SetCaption("Door");
    q.SetQuery("Code please:");
    // The box is found by its window name here, since its caption is now "Door"; the cases above
    // find it by the default caption.
    user.When("InputQuery")
        .Type("Edit", "1234")
        .Do([] {
            QWidget* box = QApplication::activeModalWidget();
            // A failed ASSERT_TRUE leaves this lambda only, not the test around it.
            ASSERT_TRUE(box);
            EXPECT_EQ(box->windowTitle(), "Door");
            auto* prompt = box->findChild<QLabel*>("Prompt");
            ASSERT_TRUE(prompt);
            EXPECT_EQ(prompt->text(), "Code please:");
            auto* edit = box->findChild<QLineEdit*>("Edit");
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->text(), "1234");
            EXPECT_EQ(edit->displayText(), "****") << "the code is not shown as typed";
        })
        .Click("OK");
    EXPECT_TRUE(q.Execute()) << "no events assigned: the result alone tells";
}

TEST_F(QueryAccess, TheSoundPlaysBeforeTheBoxIsShown) {
    TZELQueryAccess q(nullptr);
    q.SetSound(bQuestion);
    // The hook stands in for the system's beep and holds the fixture, so it is taken out again
    // right after Execute. bQuestion arrives as 32, the value of MB_ICONQUESTION.
    win::SetMessageBeepHook([this](win::UINT t) {
        log.push_back("beep " + std::to_string(t) + ", windows " + std::to_string(vcl::testing::OpenTopLevelWindows()));
        return win::TRUE;
    });
    user.When("InputQuery").Do([this] { log.push_back("box"); }).Click("Cancel");
    q.Execute();
    win::SetMessageBeepHook(nullptr);
    EXPECT_EQ(log, (std::vector<String>{"beep 32, windows 0", "box"}));
}

TEST_F(QueryAccess, AnExceptionFromAHandlerLeavesExecute) {
    TZELQueryAccess q(nullptr);
    // No access code is set, so OK on the empty edit is a right answer and reaches this handler.
    q.SetOnRightCode([](TObject*) { throw EInvalidOperation("handler failed"); });
    user.When("InputQuery").Click("OK");
    EXPECT_THROW(q.Execute(), EInvalidOperation);
}
