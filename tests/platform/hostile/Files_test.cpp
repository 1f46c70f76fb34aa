// Files that are not what a reader expects: a FIFO (which would make open
// wait for a writer), devices (one of them endless), a folder and a socket.
// The string list and the form reader refuse each at once with the
// platform's file error, naming the file and why, and lose nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "TestSession.h"
#include "vcl/Classes.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

struct Case {
    std::string file, why;
};

// Runs Read on each case. Should a read wait on the FIFO, a writer comes
// after a while and goes at once, so the read ends and the test fails
// rather than hanging.
void ExpectRefused(const std::vector<Case>& cases, const std::string& fifo,
                   const std::function<void(const std::string&)>& Read) {
    for (const Case& c : cases) {
        std::atomic<bool> done{false};
        std::thread unblock([&] {
            for (int i = 0; i < 40 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done) {
                int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (w >= 0) close(w);
            }
        });
        try {
            Read(c.file);
            ADD_FAILURE() << c.file << " was read";
        } catch (const EInOutError& e) {
            EXPECT_NE(e.Message().find(c.file), String::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.why), String::npos) << e.Message();
        }
        done = true;
        unblock.join();
    }
}

TEST(HostileFiles, OnlyRegularFilesAreReadAndNothingWaits) {
    zeltest::TempDir tmp;
    const std::string fifo = tmp.file("fifo"), sock = tmp.file("sock");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int s = zeltest::BindSocket(sock);
    ASSERT_GE(s, 0);
    const std::vector<Case> cases = {{fifo, "FIFO"},         {"/dev/zero", "device"}, {"/dev/null", "device"},
                                     {sock, "socket"},       {tmp.path(), "folder"},
                                     {tmp.file("missing"), "No such file"}};

    TStringList lines;
    lines.Add("kept");
    ExpectRefused(cases, fifo, [&](const std::string& f) { lines.LoadFromFile(f); });
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], "kept");

    TForm root(nullptr);
    root.SetCaption("kept");
    ExpectRefused(cases, fifo, [&](const std::string& f) { ReadComponentResFile(f, &root); });
    EXPECT_EQ(root.Caption(), "kept");
    close(s);

    // A regular file still reads, through a link as well.
    zeltest::WriteFile(tmp.file("a.txt"), "one\ntwo\n");
    ASSERT_EQ(symlink(tmp.file("a.txt").c_str(), tmp.file("link").c_str()), 0);
    lines.LoadFromFile(tmp.file("link"));
    EXPECT_EQ(lines.Count(), 2);
}

}  // namespace
