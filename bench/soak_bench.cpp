// Soak: every dialog of the package opened and closed 10,000 times in one
// process (SOAK_CYCLES sets another count, SOAK_ONLY=TClass runs one). The
// window is closed as soon as it is shown, through its close box. After each
// close no window of ours is open and the widgets, the handle table, the
// shell's item lists and the global memory blocks are back where they
// started; resident memory is sampled every 1,000 cycles. The summary gives
// the time per cycle and how much the resident memory grew from the first
// sample to the last, per dialog, beside what the heap has handed out and
// not taken back (malloc's own count, which a leak grows and the allocator
// keeping freed pages does not). SOAK_TRIM=1 gives freed pages back to the
// system before each sample, so that resident memory shows only what is used.
// Not part of `make test`: it runs for minutes.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "ZELTDBImageView.h"
#include "ZELTDBMemoView.h"
#include "ZELTDBPasswordDlg.h"
#include "ZELTFolderBrowser.h"
#include "ZELTPSDialog.h"
#include "ZELTPasswordDlg.h"
#include "ZELTQueryAccess.h"
#include "ZELTShellAbout.h"
#include "ZELTTextFileView.h"
#include "ZELTTipTrickDlg.h"
#include "win/ShlObj.h"
#include "win/WinBase.h"
#include "vcl/DBTables.h"
#include "win/qt/Handles_p.h"
#include "zeldlgs.h"

namespace {

struct Dialog {
    const char* name;
    std::function<void()> run;  // creates the component, runs Execute, frees it
};

int OpenWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) ++n;
    return n;
}

struct State {
    long items, blocks;
    std::size_t handles, widgets;
    static State Now() {
        return {win::ShellAllocationsOutstanding(), win::GlobalBlocksOutstanding(), win::qt::HandleCount(),
                static_cast<std::size_t>(QApplication::allWidgets().size())};
    }
};

// A SQLite file with a user table, a note and a picture for the data-aware
// dialogs; removed at the end.
struct Database {
    std::string dir, path;
    Database() {
        char tmpl[] = "/tmp/zelsoak-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        path = dir + "/soak.db";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE users (id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, password VARCHAR(200));"
                     "CREATE UNIQUE INDEX users_name ON users (name COLLATE NOCASE);"
                     "INSERT INTO users (name, password) VALUES ('admin', 'Secret');"
                     "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                     "INSERT INTO notes VALUES (1, 'Ship on Monday.');"
                     "CREATE TABLE pictures (id INTEGER PRIMARY KEY, picture BLOB);"
                     "INSERT INTO pictures VALUES (1, X'00');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~Database() {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
};

std::unique_ptr<vcl::TTable> OpenTable(const Database& db, const char* name) {
    auto t = std::make_unique<vcl::TTable>(nullptr);
    t->SetDatabaseName(db.path);
    t->SetTableName(name);
    t->Open();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    zelbench::StartHeadless(argc, argv);
    ZELRegisterClasses();
    int cycles = 10000;
    if (const char* c = std::getenv("SOAK_CYCLES")) cycles = std::max(1, std::atoi(c));

    // Closes whatever modal window is in front, as a user's close box would.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) w->close();
    });
    closer.start();

    vcl::RegisterDBClasses();
    Database db;
    auto users = OpenTable(db, "users"), notes = OpenTable(db, "notes"), pictures = OpenTable(db, "pictures");
    vcl::TDataSource userSource(nullptr), noteSource(nullptr), pictureSource(nullptr);
    userSource.SetDataSet(users.get());
    noteSource.SetDataSet(notes.get());
    pictureSource.SetDataSet(pictures.get());

    const std::vector<Dialog> dialogs = {
        {"TZELPasswordDlg", [] { TZELPasswordDlg d(nullptr); d.Setpassw("secret"); d.Execute(); }},
        {"TZELQueryAccess", [] { TZELQueryAccess d(nullptr); d.SetAccessCode("1234"); d.Execute(); }},
        {"TZELFolderBrowser", [] { TZELFolderBrowser d(nullptr); d.Execute(); }},
        {"TZELShellAbout", [] { TZELShellAbout d(nullptr); d.Execute(); }},
        {"TZELTipTricks", [] { TZELTipTricks d(nullptr); d.Tips()->Add("A tip"); d.Tips()->Add("Another"); d.Execute(); }},
        {"TZELTextFileView", [] { TZELTextFileView d(nullptr); d.Execute(); }},
        {"TZELPageSetupDialog", [] { TZELPageSetupDialog d(nullptr); d.Execute(); }},
        {"TZELDBPasswordDlg", [&] {
             TZELDBPasswordDlg d(nullptr);
             d.SetDataSource(&userSource);
             d.SetUserName("name");
             d.SetPassword("password");
             d.Execute();
         }},
        {"TZELDBMemoView", [&] {
             TZELDBMemoView d(nullptr);
             d.SetDataSource(&noteSource);
             d.SetDataField("body");
             d.Execute();
         }},
        {"TZELDBImageView", [&] {
             TZELDBImageView d(nullptr);
             d.SetDataSource(&pictureSource);
             d.SetDataField("picture");
             d.Execute();
         }},
    };

    std::printf("Soak: %d open/close cycles of each dialog\n", cycles);
    std::printf("%-22s %10s %12s %12s %12s %10s\n", "dialog", "ms/cycle", "RSS@1k KiB", "RSS@end KiB", "growth KiB",
                "leftovers");
    bool clean = true;
    const char* only = std::getenv("SOAK_ONLY");  // one dialog by class name
    const bool trim = std::getenv("SOAK_TRIM") && std::string(std::getenv("SOAK_TRIM")) == "1";
    // Bytes in use through malloc, in KiB: small blocks and mapped ones.
    auto heapKb = [] {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
    };
    for (const Dialog& d : dialogs) {
        if (only && std::string(only) != d.name) continue;
        // One run first: caches, fonts and styles that live for the process.
        d.run();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const State start = State::Now();
        const int openAtStart = OpenWindows();
        long first = -1, last = -1, heapFirst = -1, heapLast = -1;
        int leftovers = 0;
        std::vector<long> samples;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 1; i <= cycles; ++i) {
            d.run();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const State now = State::Now();
            if (OpenWindows() != openAtStart || now.items != start.items || now.blocks != start.blocks ||
                now.handles != start.handles || now.widgets != start.widgets) {
                if (leftovers++ < 3)
                    std::fprintf(stderr,
                                 "%s cycle %d: windows %d, item lists %ld, global blocks %ld, handles %ld, widgets %ld\n",
                                 d.name, i, OpenWindows() - openAtStart, now.items - start.items,
                                 now.blocks - start.blocks, static_cast<long>(now.handles - start.handles),
                                 static_cast<long>(now.widgets - start.widgets));
            }
            if (i % 1000 == 0 || i == cycles) {
                if (trim) malloc_trim(0);
                last = zelbench::StatusKb("VmRSS:");
                heapLast = heapKb();
                if (first < 0) first = last, heapFirst = heapLast;
                samples.push_back(last);
            }
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / cycles;
        std::printf("%-22s %10.3f %12ld %12ld %12ld %10d\n", d.name, ms, first, last, last - first, leftovers);
        std::printf("%-22s RSS KiB every 1,000 cycles:", "");
        for (long s : samples) std::printf(" %ld", s);
        std::printf("\n%-22s heap in use %ld KiB at 1k, %ld KiB at the end (growth %ld KiB)\n", "", heapFirst,
                    heapLast, heapLast - heapFirst);
        std::fflush(stdout);
        if (leftovers) clean = false;
    }
    closer.stop();
    std::printf("every close left nothing behind: %s\n", clean ? "yes" : "NO");
    return clean ? 0 : 1;
}
