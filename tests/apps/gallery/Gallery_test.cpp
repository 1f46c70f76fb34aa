// The gallery: the real program's headless tour, and its window driven
// in-process by the scripted user.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Catalog.h"
#include "GalleryModule.h"
#include "GalleryWindow.h"
#include "PropertyField.h"
#include "TestSession.h"
#include "Tour.h"
#include "vcl/Dialogs.h"
#include "WindowTest.h"

extern char** environ;

namespace {

using vcl::String;

// Runs the gallery program with args, its output in outFile; answers its exit status.
int RunGallery(const std::vector<std::string>& args, const std::string& outFile) {
    std::vector<char*> argv;
    std::string exe = GALLERY_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The position of the first log line at or after from that holds every
// part, or -1.
long Find(const std::vector<String>& lines, std::initializer_list<const char*> parts, long from = 0) {
    for (long i = from; i < static_cast<long>(lines.size()); ++i) {
        bool all = true;
        for (const char* p : parts) all = all && lines[static_cast<size_t>(i)].find(p) != String::npos;
        if (all) return i;
    }
    return -1;
}

std::vector<String> SplitLines(const std::string& text) {
    std::vector<String> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The components of the embedded gallery.zfm.
std::vector<String> RunnableNames() {
    gallery::RegisterGalleryClasses();
    TGalleryModule m(nullptr);
    m.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    std::vector<String> names;
    for (auto* c : m.Runnable()) names.push_back(c->Name());
    return names;
}

}  // namespace

TEST(GalleryProgram, HeadlessTourPhotographsEveryDialogAndLogsEachResult) {
    zeltest::TempDir tmp;
    std::string shots = tmp.file("shots");
    ASSERT_EQ(RunGallery({"--screenshots", shots}, tmp.file("out.txt")), 0) << zeltest::ReadFile(tmp.file("out.txt"));
    std::string out = zeltest::ReadFile(tmp.file("out.txt"));
    EXPECT_NE(out.find("written to " + shots), std::string::npos) << out;

    std::vector<String> names = RunnableNames();
    ASSERT_GE(names.size(), 2u);
    for (const String& name : names) {
        QImage img(QString::fromStdString(shots + "/" + name + ".png"));
        EXPECT_FALSE(img.isNull()) << "no screenshot of " << name;
        EXPECT_GT(img.width(), 100) << name;
        EXPECT_GT(img.height(), 60) << name;
    }
    EXPECT_FALSE(QImage(QString::fromStdString(shots + "/gallery.png")).isNull());

    std::vector<String> log = SplitLines(zeltest::ReadFile(shots + "/events.log"));
    for (const String& name : names) EXPECT_GE(Find(log, {(name + ".Execute returned").c_str()}), 0) << name;
    // The tour answers each dialog rightly, so the right-answer events come
    // in their order, each from its component and into the file's handler.
    long ok = Find(log, {"event OnOk from PasswordDlg: TZELPasswordDlg"});
    long right = Find(log, {"event OnRightPassword from PasswordDlg: TZELPasswordDlg -> PasswordAccepted"}, ok);
    long handler = Find(log, {"handler PasswordAccepted"}, right);
    long result = Find(log, {"PasswordDlg.Execute returned True"}, handler);
    EXPECT_TRUE(ok >= 0 && right > ok && handler > right && result > handler) << zeltest::ReadFile(shots + "/events.log");
    EXPECT_GE(Find(log, {"event OnRightCode from QueryAccess: TZELQueryAccess -> AccessGranted"}), 0);
    EXPECT_GE(Find(log, {"QueryAccess.Execute returned True"}), 0);
}

TEST(GalleryProgram, BadFormFileIsReportedWithItsPlace) {
    zeltest::TempDir tmp;
    zeltest::WriteFile(tmp.file("bad.zfm"), "object Gallery: TGalleryModule\n  object X: TNoSuchClass\n  end\nend\n");
    EXPECT_EQ(RunGallery({tmp.file("bad.zfm")}, tmp.file("out.txt")), 2);
    std::string out = zeltest::ReadFile(tmp.file("out.txt"));
    EXPECT_NE(out.find("bad.zfm"), std::string::npos) << out;
    EXPECT_NE(out.find("TNoSuchClass"), std::string::npos) << out;
}

class Gallery : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gallery::RegisterGalleryClasses();
    }
    vcl::TComponent* Comp(const char* name) { return module.FindComponent(name); }
    const std::vector<String>& log() const { return module.Lines(); }

    TGalleryModule module{nullptr};
};

TEST_F(Gallery, EveryNotifyEventIsLoggedWithItsSenderAndTheFileHandlerStillRuns) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    gallery::GalleryWindow window(&module);
    window.show();
    // One wrong attempt, then the right password.
    user.When("PasswordForm").Type("PASS", "wrong").PressKey(vcl::VK_RETURN).SetText("PASS", "ZELDLGS").PressKey(vcl::VK_RETURN);
    window.runButton(Comp("PasswordDlg"))->click();

    long first = Find(log(), {"run PasswordDlg: TZELPasswordDlg"});
    long ok1 = Find(log(), {"event OnOk from PasswordDlg: TZELPasswordDlg"}, first);
    long wrong = Find(log(), {"event OnWrongPassword from PasswordDlg: TZELPasswordDlg"}, ok1);
    long ok2 = Find(log(), {"event OnOk"}, wrong + 1);
    long right = Find(log(), {"event OnRightPassword", "-> PasswordAccepted"}, ok2);
    long handler = Find(log(), {"handler PasswordAccepted"}, right);
    long result = Find(log(), {"PasswordDlg.Execute returned True"}, handler);
    EXPECT_TRUE(first >= 0 && ok1 > first && wrong > ok1 && ok2 > wrong && right > ok2 && handler > right &&
                result > handler);
    EXPECT_EQ(Find(log(), {"AfterRetries"}), -1);
    // The log pane shows the same lines.
    EXPECT_TRUE(window.log()->toPlainText().contains("event OnRightPassword from PasswordDlg"));
}

TEST_F(Gallery, EditorsSetTheComponentsPropertiesAndTheSecretStaysMasked) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    gallery::GalleryWindow window(&module);
    window.show();
    vcl::TComponent* dlg = Comp("PasswordDlg");
    auto* password = qobject_cast<QLineEdit*>(window.field(dlg, "Password")->editor());
    auto* retries = qobject_cast<QSpinBox*>(window.field(dlg, "NoOfRetries")->editor());
    ASSERT_TRUE(password && retries);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), "ZELDLGS");
    EXPECT_EQ(retries->value(), 3);

    password->clear();
    QTest::keyClicks(password, "abc");
    retries->setValue(1);
    EXPECT_EQ(vcl::GetStrProp(dlg, "Password"), "ABC");
    EXPECT_EQ(vcl::GetOrdProp(dlg, "NoOfRetries"), 1);

    // With one attempt, a wrong password ends the dialog through the file's handler.
    user.When("PasswordForm").Type("PASS", "abc").PressKey(vcl::VK_RETURN);
    window.runButton(dlg)->click();
    long wrong = Find(log(), {"event OnWrongPassword from PasswordDlg"});
    long after = Find(log(), {"event AfterRetries from PasswordDlg: TZELPasswordDlg -> PasswordLockedOut"}, wrong);
    EXPECT_TRUE(wrong >= 0 && after > wrong);
    EXPECT_GE(Find(log(), {"handler PasswordLockedOut"}, after), 0);

    // The access code is a secret too.
    vcl::TComponent* query = Comp("QueryAccess");
    auto* code = qobject_cast<QLineEdit*>(window.field(query, "AccessCode")->editor());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->echoMode(), QLineEdit::Password);
    EXPECT_EQ(code->text(), "Open Sesame");
}

TEST_F(Gallery, AnExceptionOutOfExecuteIsLoggedAndTheGalleryGoesOn) {
    module.RegisterHandler<void(vcl::TObject*)>("Boom", [](vcl::TObject*) { throw vcl::EInvalidOperation("boom"); });
    module.Load("object Gallery: TGalleryModule\n"
                "  object Q: TZELQueryAccess\n"
                "    AccessCode = 'x'\n"
                "    OnWrongCode = Boom\n"
                "  end\n"
                "end\n",
                "test.zfm");
    EXPECT_EQ(module.HookedEvents(), 2);
    gallery::GalleryWindow window(&module);
    user.When("InputQuery").Click("Cancel");
    window.runButton(Comp("Q"))->click();
    long event = Find(log(), {"event OnWrongCode from Q: TZELQueryAccess -> Boom"});
    long raised = Find(log(), {"Q.Execute raised EInvalidOperation: boom"}, event);
    EXPECT_TRUE(event >= 0 && raised > event);
    EXPECT_TRUE(exceptions.empty());

    // The next run answers rightly.
    user.When("InputQuery").Type("Edit", "X").Click("OK");
    window.runButton(Comp("Q"))->click();
    EXPECT_GE(Find(log(), {"event OnRightCode from Q: TZELQueryAccess"}, raised), 0);
    EXPECT_GE(Find(log(), {"Q.Execute returned True"}, raised), 0);
}

TEST_F(Gallery, TourDrivesAWindowThatAHandlerOpens) {
    module.RegisterHandler<void(vcl::TObject*)>("Greet", [](vcl::TObject*) { vcl::ShowMessage("Welcome in"); });
    module.Load("object Gallery: TGalleryModule\n"
                "  object PasswordDlg: TZELPasswordDlg\n"
                "    Password = 'pw'\n"
                "    OnRightPassword = Greet\n"
                "  end\n"
                "end\n",
                "test.zfm");
    gallery::GalleryWindow window(&module);
    zeltest::TempDir tmp;
    gallery::TourReport report;
    bool ok = gallery::RunTour(window, module, QString::fromStdString(tmp.path()), report);
    EXPECT_TRUE(ok) << (report.Problems.empty() ? "" : report.Problems.front());
    EXPECT_FALSE(QImage(QString::fromStdString(tmp.file("PasswordDlg.png"))).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(tmp.file("PasswordDlg-2.png"))).isNull()) << "the message box";
    long right = Find(log(), {"event OnRightPassword from PasswordDlg", "-> Greet"});
    EXPECT_GE(Find(log(), {"PasswordDlg.Execute returned True"}, right), 0);
    EXPECT_TRUE(zeltest::ReadFile(tmp.file("events.log")).find("-> Greet") != std::string::npos);
}

TEST_F(Gallery, PropertyPathsReachIntoSubObjects) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    vcl::TComponent* dlg = Comp("PasswordDlg");
    gallery::TPropTarget t = gallery::ResolveProperty(dlg, "Fonts.Name");
    EXPECT_EQ(t.Object, vcl::GetObjectProp(dlg, "Fonts"));
    EXPECT_EQ(t.Prop->Name, "Name");
    for (const char* bad : {"NoSuchProperty", "Fonts.NoSuch", "EditCaption.Name"})
        EXPECT_THROW(gallery::ResolveProperty(dlg, bad), vcl::EPropertyError) << bad;
}

TEST_F(Gallery, EveryComponentOfTheFileHasACatalogueRowWhosePropertiesExist) {
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    for (vcl::TComponent* c : module.Runnable()) {
        const gallery::TCatalogEntry* e = gallery::FindEntry(c->ClassName());
        ASSERT_TRUE(e) << c->ClassName() << " has no row in Catalog.cpp";
        for (const char* field : e->Properties)
            EXPECT_NO_THROW(gallery::ResolveProperty(c, field[0] == '*' ? field + 1 : field)) << c->Name() << "." << field;
        if (e->Answer) {
            gallery::TPropTarget t = gallery::ResolveProperty(c, e->Answer);
            EXPECT_EQ(t.Prop->Kind(), vcl::tkString) << c->Name() << "." << e->Answer;
        }
        EXPECT_TRUE(vcl::HasResource(vcl::UpperCase(c->ClassName()) + ".png")) << c->ClassName();
    }
}

TEST(GalleryImages, EveryPaletteImageIs24By24With256ColoursAtMost) {
    gallery::RegisterGalleryClasses();
    for (const char* cls : {"TZELPasswordDlg", "TZELFolderBrowser", "TZELPageSetupDialog", "TZELQueryAccess",
                            "TZELShellAbout", "TZELTipTricks", "TZELTextFileView", "TZELDBImageView",
                            "TZELDBMemoView", "TZELDBPasswordDlg"}) {
        String name = vcl::UpperCase(cls) + ".png";
        ASSERT_TRUE(vcl::HasResource(name)) << name;
        std::string_view data = vcl::FindResource(name);
        QImage img = QImage::fromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), "PNG");
        EXPECT_EQ(img.size(), QSize(24, 24)) << name;
        EXPECT_EQ(img.format(), QImage::Format_Indexed8) << name;
        EXPECT_LE(img.colorCount(), 256) << name;
    }
}
