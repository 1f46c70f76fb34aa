// Soak: every dialog of the package opened and closed 10,000 times in one
// process (SOAK_CYCLES sets another count). The window is closed as soon as
// it is shown, through its close box. After each close no window of ours is
// open and the handle table, the shell's item lists and the global memory
// blocks are back where they started; resident memory is sampled every
// 1,000 cycles. The summary gives the time per cycle and how much the
// resident memory grew from the first sample to the last, per dialog.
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

#include "BenchSupport.h"
#include "ZELTFolderBrowser.h"
#include "ZELTPSDialog.h"
#include "ZELTPasswordDlg.h"
#include "ZELTQueryAccess.h"
#include "ZELTShellAbout.h"
#include "ZELTTextFileView.h"
#include "ZELTTipTrickDlg.h"
#include "win/ShlObj.h"
#include "win/WinBase.h"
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
    std::size_t handles;
    static State Now() {
        return {win::ShellAllocationsOutstanding(), win::GlobalBlocksOutstanding(), win::qt::HandleCount()};
    }
};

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

    const std::vector<Dialog> dialogs = {
        {"TZELPasswordDlg", [] { TZELPasswordDlg d(nullptr); d.Setpassw("secret"); d.Execute(); }},
        {"TZELQueryAccess", [] { TZELQueryAccess d(nullptr); d.SetAccessCode("1234"); d.Execute(); }},
        {"TZELFolderBrowser", [] { TZELFolderBrowser d(nullptr); d.Execute(); }},
        {"TZELShellAbout", [] { TZELShellAbout d(nullptr); d.Execute(); }},
        {"TZELTipTricks", [] { TZELTipTricks d(nullptr); d.Tips()->Add("A tip"); d.Tips()->Add("Another"); d.Execute(); }},
        {"TZELTextFileView", [] { TZELTextFileView d(nullptr); d.Execute(); }},
        {"TZELPageSetupDialog", [] { TZELPageSetupDialog d(nullptr); d.Execute(); }},
    };

    std::printf("Soak: %d open/close cycles of each dialog\n", cycles);
    std::printf("%-22s %10s %12s %12s %12s %10s\n", "dialog", "ms/cycle", "RSS@1k KiB", "RSS@end KiB", "growth KiB",
                "leftovers");
    bool clean = true;
    for (const Dialog& d : dialogs) {
        // One run first: caches, fonts and styles that live for the process.
        d.run();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const State start = State::Now();
        const int openAtStart = OpenWindows();
        long first = -1, last = -1;
        int leftovers = 0;
        std::vector<long> samples;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 1; i <= cycles; ++i) {
            d.run();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const State now = State::Now();
            if (OpenWindows() != openAtStart || now.items != start.items || now.blocks != start.blocks ||
                now.handles != start.handles) {
                if (leftovers++ < 3)
                    std::fprintf(stderr, "%s cycle %d: windows %d, item lists %ld, global blocks %ld, handles %zu\n",
                                 d.name, i, OpenWindows() - openAtStart, now.items - start.items,
                                 now.blocks - start.blocks, now.handles - start.handles);
            }
            if (i % 1000 == 0 || i == cycles) {
                last = zelbench::StatusKb("VmRSS:");
                if (first < 0) first = last;
                samples.push_back(last);
            }
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / cycles;
        std::printf("%-22s %10.3f %12ld %12ld %12ld %10d\n", d.name, ms, first, last, last - first, leftovers);
        std::printf("%-22s RSS KiB every 1,000 cycles:", "");
        for (long s : samples) std::printf(" %ld", s);
        std::printf("\n");
        std::fflush(stdout);
        if (leftovers) clean = false;
    }
    closer.stop();
    std::printf("every close left nothing behind: %s\n", clean ? "yes" : "NO");
    return clean ? 0 : 1;
}
