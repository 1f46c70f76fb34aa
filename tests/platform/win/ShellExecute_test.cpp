// ShellExecuteA: the seam records the calls; the real path starts a fake
// xdg-open found on PATH that writes down the arguments it received, which
// shows that the name reaches it as one argument, untouched by any shell,
// and that the caller neither waits for it nor keeps it as a child.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSession.h"
#include "win/ShellAPI.h"

namespace {

namespace fs = std::filesystem;
using win::ShellExecuteResult;

// Each test gets a private folder tree in which PATH holds nothing but the fake handler. SetUp
// installs it, a call under test starts it, and HandlerArgs collects what it wrote. TearDown puts
// the environment and the hook back, since both belong to the whole process and would leak into
// later tests.
class ShellExecute : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // An unset PATH is kept apart from an empty one, so that TearDown can restore either state
        // exactly.
        FOldPath = path ? std::optional<std::string>(path) : std::nullopt;
        bin = tmp.file("bin");
        fs::create_directory(bin);
        // The script writes to a ".part" name and renames it at the end, so once this path exists
        // its content is complete. HandlerArgs relies on that.
        out = tmp.file("args");
        // Writes its arguments NUL-terminated, then lingers like a browser would.
        zeltest::WriteFile(bin + "/xdg-open",
                           "#!/bin/sh\n"
                           "printf '%s\\0' \"$@\" > \"$ZEL_FAKE_OUT.part\"\n"
                           "/bin/mv \"$ZEL_FAKE_OUT.part\" \"$ZEL_FAKE_OUT\"\n"
                           "exec /bin/sleep 2 >/dev/null 2>&1\n");
        chmod((bin + "/xdg-open").c_str(), 0755);
        // PATH is replaced, not extended, so an xdg-open installed on the machine cannot be picked
        // up. This is also why the script calls mv and sleep by absolute path.
        setenv("PATH", bin.c_str(), 1);
        setenv("ZEL_FAKE_OUT", out.c_str(), 1);
    }
    void TearDown() override {
        if (FOldPath) setenv("PATH", FOldPath->c_str(), 1);
        else unsetenv("PATH");
        unsetenv("ZEL_FAKE_OUT");
        // Also covers a test that ends early on a failed ASSERT: its hook captures locals by
        // reference and must not outlive the test body.
        win::SetShellExecuteHook(nullptr);
    }

    // The arguments the fake handler received, once it has written them.
    std::vector<std::string> HandlerArgs() {
        // The handler runs on its own, so its output has to be polled for. The deadline keeps a
        // handler that was not started from hanging the test.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> args;
        std::string data = zeltest::ReadFile(out);
        std::size_t start = 0;
        // Each NUL ends one argument: "a\0b\0" gives "a" and "b", and an empty argument survives
        // as an empty string. Bytes after the last NUL would be dropped.
        for (std::size_t i = 0; i < data.size(); ++i)
            if (data[i] == '\0') {
                args.push_back(data.substr(start, i - start));
                start = i + 1;
            }
        // The next call must wait for its own output and not read this one again. Removing a file
        // that does not exist is no error here.
        fs::remove(out);
        return args;
    }

    zeltest::TempDir tmp;
    std::string bin;
    std::string out;

private:
    std::optional<std::string> FOldPath;
};

// Children of this process, zombies included, from /proc.
std::vector<int> ChildProcesses() {
    std::vector<int> kids;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        // Process folders have purely numeric names; everything else in /proc is skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may itself hold spaces or parentheses, so
        // fields are counted from the last one. In "12 (a) b) S 7" the rest is " S 7": state S,
        // parent 7.
        auto close = line.rfind(')');
        // A process may end between the listing and the read, which leaves an empty line.
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid())
            kids.push_back(std::stoi(name));
    }
    return kids;
}

TEST_F(ShellExecute, OpensWithOneUntouchedArgumentAndNeverWaits) {
    // A file name full of what a shell would act on.
    const std::string odd = "a b; touch pwned $(touch pwned2) `touch pwned3` 'q\".txt";
    zeltest::WriteFile(tmp.file(odd), "x");
    zeltest::WriteFile(tmp.file("mailto:me"), "x");
    const std::string address = "https://example.org/a b;c?q=$(touch pwned4)&r=`id`";

    // An empty dir is passed as a null pointer. The rows also vary the operation: a null one and
    // "OPEN" in capitals must both act like "open". In the last row an existing file wins over
    // reading its name as an address.
    struct Case {
        const char* what;
        const char* op;
        std::string file;
        std::string dir;
        std::string expected;
    } cases[] = {
        {"absolute local path", "open", tmp.file(odd), "", tmp.file(odd)},
        {"relative path in the working folder", nullptr, odd, tmp.path(), tmp.file(odd)},
        {"address, passed as it is", "OPEN", address, "", address},
        {"a file whose name reads as an address", "open", "mailto:me", tmp.path(), tmp.file("mailto:me")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = std::chrono::steady_clock::now();
        win::HINSTANCE h = win::ShellExecuteA(nullptr, c.op, c.file.c_str(), "--ignored parameters",
                                              c.dir.empty() ? nullptr : c.dir.c_str(), win::SW_SHOWNORMAL);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // ShellExecute reports success as any value above 32; smaller values are error codes.
        EXPECT_GT(ShellExecuteResult(h), 32);
        // The fake lingers for 2 seconds, so a caller that waited for it would exceed this limit
        // clearly.
        EXPECT_LT(ms, 1000) << "the caller waited for the handler";
        // Comparing the whole vector also proves that the parameters string was not handed on as a
        // further argument.
        EXPECT_EQ(HandlerArgs(), std::vector<std::string>{c.expected});
        // The handler still runs (it sleeps), yet it is nobody's child here.
        EXPECT_TRUE(ChildProcesses().empty());
    }
    // Each marker is the file an embedded command would create if a shell ran it. Both the test
    // folder and the current folder are checked, because a relative touch lands wherever the shell
    // was started.
    for (const char* marker : {"pwned", "pwned2", "pwned3", "pwned4"}) {
        EXPECT_FALSE(fs::exists(tmp.file(marker))) << marker;
        EXPECT_FALSE(fs::exists(marker)) << marker;
    }
}

TEST_F(ShellExecute, ErrorsAreTheSystemCodes) {
    zeltest::WriteFile(tmp.file("doc.txt"), "x");
    std::string doc = tmp.file("doc.txt");
    // The first row names an existing file, so the refusal can come from the operation alone. In
    // the last row the missing folder decides the code, although "doc.txt" is not found there
    // either.
    struct Case {
        const char* what;
        const char* op;
        const char* file;
        const char* dir;
        int expected;
    } cases[] = {
        {"other operation", "print", doc.c_str(), nullptr, win::SE_ERR_NOASSOC},
        {"no file", "open", nullptr, nullptr, win::ERROR_FILE_NOT_FOUND},
        {"missing local file", "open", "nothing-here.txt", tmp.path().c_str(), win::ERROR_FILE_NOT_FOUND},
        {"missing working folder", "open", "doc.txt", "/nonexistent/folder", win::ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellExecuteResult(win::ShellExecuteA(nullptr, c.op, c.file, nullptr, c.dir, win::SW_SHOWNORMAL)),
                  c.expected)
            << c.what;

    // This folder is not created, so the search finds no handler even though the document exists.
    setenv("PATH", tmp.file("empty").c_str(), 1);
    EXPECT_EQ(ShellExecuteResult(win::ShellExecuteA(nullptr, "open", doc.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL)),
              win::SE_ERR_NOASSOC)
        << "no xdg-open on PATH";
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ShellExecute, SeamRecordsCallsUntilRestored) {
    // The strings are copied, so a record does not depend on the caller's pointers after the call.
    struct Call {
        win::HWND hwnd;
        std::string op, file, params, dir;
        win::INT show;
    };
    std::vector<Call> calls;
    // Makes a null pointer distinguishable from an empty string in the records.
    auto str = [](const char* s) { return s ? std::string(s) : std::string("<null>"); };
    win::SetShellExecuteHook([&](win::HWND h, win::LPCSTR op, win::LPCSTR file, win::LPCSTR params, win::LPCSTR dir,
                                 win::INT show) {
        calls.push_back({h, str(op), str(file), str(params), str(dir), show});
        // An arbitrary value that the caller must get back unchanged.
        return reinterpret_cast<win::HINSTANCE>(std::intptr_t{77});
    });
    win::HINSTANCE h = win::ShellExecuteA(nullptr, "open", "https://example.org/", nullptr, nullptr, win::SW_SHOWNORMAL);
    EXPECT_EQ(ShellExecuteResult(h), 77);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hwnd, nullptr);
    EXPECT_EQ(calls[0].op, "open");
    EXPECT_EQ(calls[0].file, "https://example.org/");
    EXPECT_EQ(calls[0].params, "<null>");
    EXPECT_EQ(calls[0].dir, "<null>");
    EXPECT_EQ(calls[0].show, win::SW_SHOWNORMAL);

    // Nothing reached the real handler; after restoring, the real path answers.
    EXPECT_FALSE(fs::exists(out));
    win::SetShellExecuteHook(nullptr);
    // An unsupported operation is refused without starting a program, so the error code shows that
    // the real path answered, and the unchanged call count shows that the hook is gone.
    EXPECT_EQ(ShellExecuteResult(win::ShellExecuteA(nullptr, "print", "x", nullptr, nullptr, 1)), win::SE_ERR_NOASSOC);
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
