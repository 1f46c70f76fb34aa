// zeldlgs, the command-line runner, run as a process: the real program for
// what needs no user (help, bad options, --timeout), and this test binary
// once more, in a child process that runs the program's Main with the
// scripted user, for what the user does in the windows.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Runner.h"
#include "TestDatabase.h"
#include "TestSession.h"
#include "ZELTDBPasswordDlg.h"
#include "ZELTPasswordDlg.h"
#include "testing/ScriptedUser.h"
#include "vcl/Controls.h"

extern char** environ;

namespace {

using Json = nlohmann::json;

struct TResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs exe with args, standard input from a file holding input, and the
// extra environment; answers its exit status and what it printed.
TResult Spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& input,
              const std::vector<std::string>& env = {}) {
    zeltest::TempDir dir;
    const std::string in = dir.file("in"), out = dir.file("out"), err = dir.file("err");
    WriteFile(in, input);
    std::vector<std::string> argvStore{exe};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore(env);
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    TResult r;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
}

TResult RunProgram(const std::vector<std::string>& args, const std::string& input = {}) {
    return Spawn(ZELDLGS_EXE, args, input);
}

// ---- the child: the program's Main with the scripted user ----

// Which of the libraries a window does not need are loaded, and whether
// Qt's thread pool runs: "print=0 canberra=0 images=0 pool=0" when none.
std::string LoadedNow() {
    std::string maps = Slurp("/proc/self/maps");
    bool print = maps.find("libQt6PrintSupport") != std::string::npos || maps.find("libcups") != std::string::npos;
    bool canberra = maps.find("libcanberra") != std::string::npos;
    bool images = maps.find("/imageformats/") != std::string::npos;
    bool pool = false;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && Slurp(std::string("/proc/self/task/") + e->d_name + "/comm").find("pooled") !=
                                           std::string::npos)
                pool = true;
        closedir(d);
    }
    return "print=" + std::to_string(print) + " canberra=" + std::to_string(canberra) +
           " images=" + std::to_string(images) + " pool=" + std::to_string(pool);
}

using TScene = std::function<void(vcl::testing::ScriptedUser&)>;

const std::map<std::string, TScene>& Scenes() {
    using vcl::testing::ScriptedUser;
    static const std::map<std::string, TScene> scenes = {
        {"password-right", [](ScriptedUser& u) { u.When("PasswordForm").Type("PASS", "SECRET").Click("BitBtn1"); }},
        {"password-wrong-twice",
         [](ScriptedUser& u) {
             u.When("PasswordForm").Type("PASS", "guess").Click("BitBtn1").Type("PASS", "again").Click("BitBtn1");
         }},
        {"password-wrong-then-cancel",
         [](ScriptedUser& u) { u.When("PasswordForm").Type("PASS", "guess").Click("BitBtn1").Click("BitBtn2"); }},
        {"password-closebox", [](ScriptedUser& u) { u.When("PasswordForm").CloseBox(); }},
        {"access-code", [](ScriptedUser& u) { u.When("InputQuery").Type("Edit", "open sesame").Click("OK"); }},
        {"folder-ok", [](ScriptedUser& u) { u.When("BrowseForFolder").Wait(50).Click("OK"); }},
        {"folder-cancel", [](ScriptedUser& u) { u.When("BrowseForFolder").Click("Cancel"); }},
        {"about-ok", [](ScriptedUser& u) { u.When("ShellAbout").Click("OK"); }},
        {"tip-check-ok", [](ScriptedUser& u) { u.When("TipDialog").Check("CheckBox1", true).Click("BitBtn1"); }},
        {"tip-closebox", [](ScriptedUser& u) { u.When("TipDialog").CloseBox(); }},
        {"text-exit", [](ScriptedUser& u) { u.When("ZELTextViewForm").Click("Exit1"); }},
        {"text-closebox", [](ScriptedUser& u) { u.When("ZELTextViewForm").CloseBox(); }},
        {"askpass-typed", [](ScriptedUser& u) { u.When("PasswordForm").Type("PASS", "hunter2 x").PressKey(vcl::VK_RETURN); }},
        {"askpass-cancel", [](ScriptedUser& u) { u.When("PasswordForm").Type("PASS", "hunter2").Click("BitBtn2"); }},
        {"password-loads",
         [](ScriptedUser& u) {
             // What the open window has made the process load, on standard error.
             u.When("PasswordForm").Do([] { std::fprintf(stderr, "%s\n", LoadedNow().c_str()); }).Click("BitBtn2");
         }},
        {"login-right",
         [](ScriptedUser& u) {
             u.When("PasswordForm").Type("USER", "admin").Type("PASS", "Welcome-2").Click("BitBtn1");
         }},
        {"login-wrong",
         [](ScriptedUser& u) {
             u.When("PasswordForm").Type("USER", "admin").Type("PASS", "welcome-2").Click("BitBtn1");
             u.When("ErrorBox").Click("OK");
         }},
        {"memo-append", [](ScriptedUser& u) { u.When("ZELMemoViewForm").Type("DBMemo1", "!").CloseBox(); }},
        {"image-close", [](ScriptedUser& u) { u.When("ZELImageViewForm").CloseBox(); }},
        {"page-setup-ok", [](ScriptedUser& u) { u.When("PageSetupDialog").Click("OK"); }},
        {"page-setup-cancel", [](ScriptedUser& u) { u.When("PageSetupDialog").Click("Cancel"); }},
        {"none", [](ScriptedUser&) {}},
    };
    return scenes;
}

constexpr char kArgSep = '\x1f';

TEST(RunnerChild, Run) {
    const char* scene = std::getenv("ZELCLI_SCENE");
    if (!scene) GTEST_SKIP() << "runs only as the child process of the runner's tests";
    int out = open(std::getenv("ZELCLI_OUT"), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(std::getenv("ZELCLI_ERR"), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out, 1);
    dup2(err, 2);
    vcl::testing::ScriptedUser user;
    Scenes().at(scene)(user);
    std::vector<std::string> args{"zeldlgs"};
    std::string all = std::getenv("ZELCLI_ARGS");
    for (std::size_t b = 0, e; b <= all.size(); b = e + 1) {
        e = all.find(kArgSep, b);
        if (e == std::string::npos) e = all.size();
        args.push_back(all.substr(b, e - b));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = zelcli::Main(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}

TResult RunScripted(const std::string& scene, const std::vector<std::string>& args, const std::string& input = {}) {
    zeltest::TempDir dir;
    std::string joined;
    for (const auto& a : args) joined += (joined.empty() ? "" : std::string(1, kArgSep)) + a;
    const std::string out = dir.file("child-out"), err = dir.file("child-err");
    TResult r = Spawn("/proc/self/exe", {"--gtest_filter=RunnerChild.Run"}, input,
                      {"ZELCLI_SCENE=" + scene, "ZELCLI_ARGS=" + joined, "ZELCLI_OUT=" + out, "ZELCLI_ERR=" + err});
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
}

std::vector<std::string> EventNames(const Json& j) {
    std::vector<std::string> names;
    for (const auto& e : j.at("events")) names.push_back(e.at("event").get<std::string>());
    return names;
}

// ---- the program alone ----

TEST(Zeldlgs, VersionAndHelp) {
    TResult v = RunProgram({"--version"});
    EXPECT_EQ(v.Status, 0);
    EXPECT_EQ(v.Out.rfind("zeldlgs ", 0), 0u) << v.Out;

    TResult h = RunProgram({"--help"});
    EXPECT_EQ(h.Status, 0);
    for (const char* sub : {"password", "login", "access", "folder", "page-setup", "about", "tip", "text", "image",
                            "memo", "run", "askpass"})
        EXPECT_NE(h.Out.find(std::string("  ") + sub), std::string::npos) << sub;

    // The property table drives the list: types and the values a new component has.
    TResult p = RunProgram({"password", "--help"});
    EXPECT_EQ(p.Status, 0);
    EXPECT_NE(p.Out.find("--NoOfRetries                an integer from 0 to 255; now 3"), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("--Fonts.Style"), std::string::npos);
    EXPECT_NE(p.Out.find("--FormCaption                a text, or @FILE; now 'Please enter your Password'"),
              std::string::npos);
    EXPECT_NE(p.Out.find("AfterRetries"), std::string::npos);
    EXPECT_EQ(p.Out.find("--Password "), std::string::npos) << "the secret is no option";

    TResult names = RunProgram({"tip", "--list-options"});
    EXPECT_EQ(names.Status, 0);
    EXPECT_NE(names.Out.find("--Tips.Strings=\n"), std::string::npos) << names.Out;
}

// Bash completes subcommands, and property names whatever their letter case,
// from what the program lists.
TEST(Zeldlgs, BashCompletion) {
    std::string exe = ZELDLGS_EXE;
    std::string dir = exe.substr(0, exe.find_last_of('/'));
    auto complete = [&](const std::string& words, int cword) {
        std::string script = "PATH='" + dir + "':$PATH; source '" ZEL_SOURCE_DIR
                             "/apps/zeldlgs/zeldlgs.bash-completion'; COMP_WORDS=(" + words + "); COMP_CWORD=" +
                             std::to_string(cword) + "; _zeldlgs; printf '%s\\n' \"${COMPREPLY[@]}\"";
        return Spawn("/bin/bash", {"-c", script}, "").Out;
    };
    EXPECT_EQ(complete("zeldlgs as", 1), "askpass\n");
    EXPECT_EQ(complete("zeldlgs password --noofr", 2), "--NoOfRetries=\n");
    EXPECT_EQ(complete("zeldlgs tip --Tips.", 2), "--Tips.Strings=\n");
}

TEST(Zeldlgs, BadCommandLinesFailWithWhatWasExpected) {
    zeltest::TempDir dir;
    const std::string badForm = dir.file("bad.zfm");
    WriteFile(badForm, "object M: TDataModule\n  object P: TZELPasswordDlg\n    NoOfRetries = many\n  end\nend\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"frobnicate"}, "unknown subcommand 'frobnicate'"},
        {{"password", "--password-file=/dev/null", "--NoOfRetries=300"}, "NoOfRetries expects an integer from 0 to 255"},
        {{"password", "--noofretries=-1"}, "NoOfRetries expects an integer from 0 to 255"},
        {{"password", "--Nope=1"}, "TZELPasswordDlg has no property Nope"},
        {{"password", "--Fonts.Nope=1"}, "TFont of Fonts has no property Nope"},
        {{"password", "--Position=poSideways"}, "Position expects one of poDesigned,"},
        {{"password", "--NoOfRetries"}, "--NoOfRetries needs a value"},
        {{"password", "--Passwordchar=ab"}, "Passwordchar expects one character"},
        {{"password", "--Password=secret"}, "never taken from the command line"},
        {{"access", "--accesscode=1234"}, "never taken from the command line"},
        {{"password"}, "the Password to compare with is empty"},
        {{"password", "--timeout=soon"}, "--timeout=soon: expects a number of seconds"},
        {{"folder", "--BrowseFlags=[bifStatusText,bifNope]"}, "'bifNope' is not one"},
        {{"folder", "/no/such/folder"}, "no folder /no/such/folder"},
        {{"tip", "--Fonts=Arial"}, "--Fonts is an object"},
        {{"tip", "--Tips=@/no/such/file"}, "/no/such/file"},
        {{"text", "/no/such/file.txt"}, "no file /no/such/file.txt"},
        {{"about", "extra"}, "unexpected operand 'extra'"},
        {{"run"}, "no form file"},
        {{"run", badForm}, "bad.zfm"},
        {{"askpass", "--FormCaption=x"}, "unknown option --FormCaption"},
        {{"askpass", "--json"}, "askpass prints the text typed and nothing else"},
    };
    for (const Case& c : cases) {
        TResult r = RunProgram(c.args, "");
        std::string cmd;
        for (const auto& a : c.args) cmd += a + " ";
        EXPECT_EQ(r.Status, zelcli::exUsage) << cmd << r.Err;
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << cmd << "\n" << r.Err;
        EXPECT_EQ(r.Out, "") << cmd;
    }
    // The form file's error names where it is.
    TResult r = RunProgram({"run", badForm});
    EXPECT_NE(r.Err.find("3"), std::string::npos) << r.Err;
}

TEST(Zeldlgs, TimeoutClosesTheWindowAndExitsFive) {
    TResult r = RunProgram({"password", "--timeout=0.3", "--json"}, "secret\n");
    ASSERT_EQ(r.Status, zelcli::exTimeout) << r.Err;
    Json j = Json::parse(r.Out);
    EXPECT_EQ(j.at("outcome"), "timeout");
    EXPECT_EQ(j.at("status"), 5);
    EXPECT_TRUE(j.at("events").empty());

    TResult a = RunProgram({"askpass", "Passphrase:", "--timeout=0.3"});
    EXPECT_EQ(a.Status, zelcli::exTimeout);
    EXPECT_EQ(a.Out, "");

    // A message box that opens once the window is gone is closed as well.
    TResult t = RunProgram({"text", "--timeout=0.3", "--OpenFileOnExecute=True"});
    EXPECT_EQ(t.Status, zelcli::exTimeout) << t.Err;
}

// ---- with the user ----

TEST(Zeldlgs, PasswordOutcomes) {
    zeltest::TempDir dir;
    const std::string pass = dir.file("pass");
    WriteFile(pass, "secret\nignored second line\n");
    struct Case {
        const char* scene;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"password-right", {"password", "--json"}, "secret\n", 0, {"OnOk", "OnRightPassword"}},
        {"password-right", {"password", "--json", "--password-file=" + pass}, "", 0, {"OnOk", "OnRightPassword"}},
        // The scrambled form: each byte shifted by the dialog's fixed amount.
        {"password-right", {"password", "--json", "--scramble=" + ZELTPasswordDlg::ScrambleText("SECRET")}, "", 0,
         {"OnOk", "OnRightPassword"}},
        {"password-wrong-twice", {"password", "--json", "--NoOfRetries=2"}, "secret", 3,
         {"OnOk", "OnWrongPassword", "OnOk", "OnWrongPassword", "AfterRetries"}},
        {"password-wrong-then-cancel", {"password", "--json"}, "secret", 1, {"OnOk", "OnWrongPassword", "OnCancel"}},
        {"password-closebox", {"password", "--json"}, "secret", 1, {}},
    };
    for (const Case& c : cases) {
        TResult r = RunScripted(c.scene, c.args, c.input);
        ASSERT_EQ(r.Status, c.status) << c.scene << "\n" << r.Err;
        Json j = Json::parse(r.Out);
        EXPECT_EQ(j.at("command"), "password");
        EXPECT_EQ(j.at("status"), c.status);
        EXPECT_EQ(EventNames(j), c.events) << c.scene;
        EXPECT_EQ(j.at("events").empty() ? "" : j.at("events")[0].at("sender").get<std::string>(),
                  c.events.empty() ? "" : "TZELPasswordDlg");
        // The password appears nowhere in what the program says.
        EXPECT_EQ(r.Out.find("ecret"), std::string::npos);
        EXPECT_EQ(r.Err.find("ecret"), std::string::npos);
    }
    // Without --json nothing is printed: the status says it all.
    TResult plain = RunScripted("password-right", {"password"}, "secret\n");
    EXPECT_EQ(plain.Status, 0);
    EXPECT_EQ(plain.Out, "");
}

TEST(Zeldlgs, AccessFolderAboutTipAndText) {
    zeltest::TempDir dir;
    const std::string tips = dir.file("tips.txt");
    WriteFile(tips, "Save often.\nBack up daily.\n");
    const std::string doc = dir.file("doc.txt");
    WriteFile(doc, "hello\n");
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(dir.path().c_str(), real));

    struct Case {
        const char* scene;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out;
        const char* outcome;
    };
    const Case cases[] = {
        {"access-code", {"access"}, "OPEN SESAME\n", 0, "", "right"},
        {"access-code", {"access"}, "closed sesame\n", 3, "", "wrong"},
        {"folder-ok", {"folder", real}, "", 0, std::string(real) + "\n", "ok"},
        {"folder-cancel", {"folder", real}, "", 1, "", "cancelled"},
        {"about-ok", {"about", "--TitleLine=Backup", "--InfoLine=Version 2"}, "", 0, "", "ok"},
        {"tip-check-ok", {"tip", tips, "--SetupCheckbox.Checked=False"}, "", 0, "checked\n", "ok"},
        {"tip-closebox", {"tip", "--SetupCheckbox.Checked"}, "From standard input.\n", 1, "checked\n", "closed"},
        {"text-exit", {"text", doc}, "", 0, "", "ok"},
        {"text-closebox", {"text", doc, "--Readonly"}, "", 1, "", "closed"},
    };
    for (const Case& c : cases) {
        TResult r = RunScripted(c.scene, c.args, c.input);
        EXPECT_EQ(r.Status, c.status) << c.scene << "\n" << r.Err;
        EXPECT_EQ(r.Out, c.out) << c.scene;
        std::vector<std::string> withJson = c.args;
        withJson.push_back("--json");
        TResult j = RunScripted(c.scene, withJson, c.input);
        ASSERT_EQ(j.Status, c.status) << c.scene << "\n" << j.Err;
        Json o = Json::parse(j.Out);
        EXPECT_EQ(o.at("outcome"), c.outcome) << c.scene;
        if (!c.out.empty()) {
            EXPECT_EQ(o.at("result").get<std::string>() + "\n", c.out) << c.scene;
        }
    }
}

// A window loads what it needs when it needs it: the password dialog loads
// neither printing nor sounds (without a sound set) nor the image format
// plugins (its icon is a PNG, which Qt Gui reads itself), and no default
// icon is drawn that would start Qt's thread pool.
TEST(Zeldlgs, ThePasswordWindowLoadsOnlyWhatItNeeds) {
    TResult r = RunScripted("password-loads", {"password"}, "secret\n");
    EXPECT_EQ(r.Status, zelcli::exCancelled) << r.Err;
    EXPECT_NE(r.Err.find("print=0 canberra=0 images=0 pool=0"), std::string::npos) << r.Err;
}

TEST(Zeldlgs, AskpassPrintsOnlyWhatWasTyped) {
    TResult r = RunScripted("askpass-typed", {"askpass", "Enter passphrase for key '/root/.ssh/id_ed25519':"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "hunter2 x\n");
    EXPECT_EQ(r.Err.find("hunter2"), std::string::npos);

    TResult c = RunScripted("askpass-cancel", {"askpass"});
    EXPECT_EQ(c.Status, 1);
    EXPECT_EQ(c.Out, "");
}

// The database subcommands on an SQLite file: a user table for the login,
// a table of notes for the memo and a picture table for the image viewer.
class ZeldlgsDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::string skip;
        db = zeltest::TestDatabase::Create(zeltest::Engine::SQLite, skip);
        ASSERT_TRUE(db) << skip;
        db->Exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, pass TEXT)");
        db->Exec("CREATE UNIQUE INDEX users_name ON users (name)");
        db->Exec("INSERT INTO users (name, pass) VALUES ('admin', ?1)", {ZELTDBPasswordDlg::HashPassword("Welcome-2")});
        db->Exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
        db->Exec("INSERT INTO notes VALUES (7, 'Ship on Monday')");
        db->Exec("CREATE TABLE pictures (id INTEGER PRIMARY KEY, picture BLOB)");
        db->Exec("INSERT INTO pictures (id) VALUES (1)");
    }
    std::vector<std::string> Login(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"login", "--database=" + db->DatabaseName(), "--table=users", "--user-field=name",
                                      "--password-field=pass"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::unique_ptr<zeltest::TestDatabase> db;
};

TEST_F(ZeldlgsDatabase, LoginPrintsWhoSignedIn) {
    TResult right = RunScripted("login-right", Login({"--json"}));
    ASSERT_EQ(right.Status, 0) << right.Err;
    Json j = Json::parse(right.Out);
    EXPECT_EQ(j.at("result"), "admin");
    EXPECT_EQ(EventNames(j), (std::vector<std::string>{"OnOk", "OnRightPassword"}));
    TResult plain = RunScripted("login-right", Login());
    EXPECT_EQ(plain.Out, "admin\n");

    // A wrong password is the dialog's own message in its error box, not an error of the run.
    TResult wrong = RunScripted("login-wrong", Login({"--NoOfRetries=1"}));
    EXPECT_EQ(wrong.Status, zelcli::exExhausted) << wrong.Err;
    EXPECT_EQ(wrong.Out, "");
}

TEST_F(ZeldlgsDatabase, MemoPostsWhatWasTypedAndImageShowsTheRecord) {
    TResult memo = RunScripted("memo-append", {"memo", "--database=" + db->DatabaseName(), "--table=notes", "--field=body",
                                               "--key=7"});
    EXPECT_EQ(memo.Status, 0) << memo.Err;
    // Typed where the caret starts: before the text.
    EXPECT_EQ(db->Query("SELECT body FROM notes WHERE id = 7").value_or(""), "!Ship on Monday");
    TResult image = RunScripted("image-close", {"image", "--database=" + db->DatabaseName(), "--table=pictures",
                                                "--field=picture", "--key=1"});
    EXPECT_EQ(image.Status, 0) << image.Err;
}

TEST_F(ZeldlgsDatabase, BadDatabaseArguments) {
    const std::string name = db->DatabaseName();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"login", "--table=users"}, 2, "no --database"},
        {{"login", "--database=postgresql://admin:hunter2@localhost/app", "--table=users"}, 2,
         "a password is never taken from the command line"},
        {{"login", "--database=host=localhost password=hunter2 dbname=app", "--table=users"}, 2,
         "a password is never taken from the command line"},
        {{"memo", "--database=" + name, "--table=notes", "--field=body", "--key=8"}, 2, "no record whose id is 8"},
        {{"memo", "--database=" + name, "--table=notes", "--field=body", "--key=seven"}, 2, "holds integers"},
        {{"memo", "--database=" + name, "--table=notes", "--field=title"}, 2, "has no field title"},
        {{"image", "--database=/no/such/file.db", "--table=pictures", "--field=picture"}, 4, "/no/such/file.db"},
    };
    for (const Case& c : cases) {
        TResult r = RunProgram(c.args);
        EXPECT_EQ(r.Status, c.status) << c.args[1] << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("hunter2"), std::string::npos);
    }
}

TEST(Zeldlgs, PageSetupPrintsPaperOrientationAndMargins) {
    TResult ok = RunScripted("page-setup-ok", {"page-setup", "--Measurements=pmMillimeters"});
    ASSERT_EQ(ok.Status, 0) << ok.Err;
    std::istringstream line(ok.Out);
    std::string paper, orientation, margins;
    line >> paper >> orientation >> margins;
    EXPECT_FALSE(paper.empty()) << ok.Out;
    EXPECT_EQ(orientation, "portrait") << ok.Out;
    EXPECT_EQ(margins, "10.00,10.00,10.00,10.00mm") << ok.Out;

    TResult cancel = RunScripted("page-setup-cancel", {"page-setup"});
    EXPECT_EQ(cancel.Status, 1);
    EXPECT_EQ(cancel.Out, "");
}

TEST(Zeldlgs, RunsAComponentOfAFormFile) {
    zeltest::TempDir dir;
    const std::string form = dir.file("module.zfm");
    // Handler names need no code of the runner's: the events are reported.
    WriteFile(form, "object Module1: TDataModule\n"
                    "  object About1: TZELShellAbout\n"
                    "    TitleLine = 'About'\n"
                    "  end\n"
                    "  object Password1: TZELPasswordDlg\n"
                    "    Scramble = " + vcl::QuoteFormString(ZELTPasswordDlg::ScrambleText("SECRET")) + "\n"
                    "    OnRightPassword = Password1Right\n"
                    "    AfterRetries = Password1LockedOut\n"
                    "  end\n"
                    "end\n");
    TResult right = RunScripted("password-right", {"run", form, "Password1", "--json"});
    ASSERT_EQ(right.Status, 0) << right.Err;
    Json j = Json::parse(right.Out);
    EXPECT_EQ(j.at("name"), "Password1");
    EXPECT_EQ(j.at("outcome"), "right");
    EXPECT_EQ(j.at("events")[1].at("sender"), "Password1: TZELPasswordDlg");

    // Options apply after the file's settings.
    TResult locked = RunScripted("password-wrong-twice", {"run", form, "password1", "--NoOfRetries=1"});
    EXPECT_EQ(locked.Status, zelcli::exExhausted) << locked.Err;

    TResult first = RunScripted("about-ok", {"run", form});
    EXPECT_EQ(first.Status, 0) << first.Err;

    TResult missing = RunScripted("none", {"run", form, "Nobody"});
    EXPECT_EQ(missing.Status, zelcli::exUsage);
    EXPECT_NE(missing.Err.find("it has About1, Password1"), std::string::npos) << missing.Err;
    TResult secret = RunScripted("none", {"run", form, "Password1", "--Password=x"});
    EXPECT_EQ(secret.Status, zelcli::exUsage);
}

}  // namespace
