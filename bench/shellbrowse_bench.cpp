// Opening the folder browser with its first selection inside a folder of
// 100,000 subfolders, until the window is shown with the selection painted
// in view, against Qt's own non-native directory chooser (QFileDialog in
// Directory mode, ShowDirsOnly, DontUseNativeDialog) opened on the same
// folder with the same entry selected, in the same run. Prints the ratio of
// the medians at the end: goal <= 1.0.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "ZELTFolderBrowser.h"
#include "vcl/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFolders = 100000;
const char* const kTarget = "sub050000";
constexpr int kGiveUpMs = 30000;

// The big folder, in memory where the machine offers it.
struct BigFolder {
    std::string top, big;
    BigFolder() {
        char tmpl[] = "/dev/shm/zelbench-XXXXXX";
        char disk[] = "/tmp/zelbench-XXXXXX";
        const char* made = access("/dev/shm", W_OK) == 0 ? mkdtemp(tmpl) : nullptr;
        if (!made) made = mkdtemp(disk);
        if (!made) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        top = made;
        big = top + "/big";
        mkdir(big.c_str(), 0755);
        for (int i = 0; i < kFolders; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/sub%06d", i);
            if (mkdir((big + name).c_str(), 0755) != 0) {
                std::perror("mkdir");
                std::exit(1);
            }
        }
    }
    ~BigFolder() {
        std::error_code ec;
        std::filesystem::remove_all(top, ec);
    }
};

BigFolder* gFolder = nullptr;

// Watches every paint while a dialog runs: the first paint of the view
// after which shown() holds ends the measurement, and the dialog is closed.
class PaintWatch : public QObject {
public:
    PaintWatch(std::function<bool()> shown, std::function<void()> close)
        : FShown(std::move(shown)), FClose(std::move(close)) {
        qApp->installEventFilter(this);
        FLimit.start();
        FGiveUp.setInterval(50);
        QObject::connect(&FGiveUp, &QTimer::timeout, [this] {
            if (FLimit.elapsed() < kGiveUpMs || FDone) return;
            FDone = true;
            FTimedOut = true;
            FClose();
        });
        FGiveUp.start();
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !FDone && !FPending) {
            FPending = true;
            // After this paint has run: is the selection on the screen now?
            QTimer::singleShot(0, [this] {
                FPending = false;
                if (FDone || !FShown()) return;
                FDone = true;
                At = Clock::now();
                FClose();
            });
        }
        return false;
    }
    Clock::time_point At;
    bool TimedOut() const { return FTimedOut; }

private:
    std::function<bool()> FShown;
    std::function<void()> FClose;
    QTimer FGiveUp;
    QElapsedTimer FLimit;
    bool FDone = false, FPending = false, FTimedOut = false;
};

bool Exposed(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// Whether the view's selected (or current) row is the target and lies in the viewport.
bool TargetInView(QAbstractItemView* view) {
    if (!view || !view->isVisible() || !view->selectionModel()) return false;
    QModelIndexList rows = view->selectionModel()->selectedIndexes();
    rows << view->currentIndex();
    for (const QModelIndex& i : rows) {
        if (!i.isValid() || i.data().toString() != kTarget) continue;
        if (view->visualRect(i).intersects(view->viewport()->rect())) return true;
    }
    return false;
}

void BM_FolderBrowser(benchmark::State& state) {
    for (auto _ : state) {
        TZELFolderBrowser browser(nullptr);
        browser.SetBrowseReturnPath(gFolder->big + "/" + kTarget);
        auto window = [] { return QApplication::activeModalWidget(); };
        PaintWatch watch(
            [&] {
                QWidget* w = window();
                return Exposed(w) && TargetInView(w->findChild<QTreeView*>("FolderTree"));
            },
            [&] {
                if (auto* d = qobject_cast<QDialog*>(window())) d->reject();
            });
        auto start = Clock::now();
        browser.Execute();
        if (watch.TimedOut()) {
            state.SkipWithError("the selection never showed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(watch.At - start).count());
    }
}

void BM_QtFileDialog(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        QFileDialog dialog(nullptr, "Choose a folder");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(QString::fromStdString(gFolder->big));
        dialog.selectFile(QString::fromStdString(gFolder->big + "/" + kTarget));
        dialog.setWindowModality(Qt::ApplicationModal);
        PaintWatch watch(
            [&] {
                return Exposed(&dialog) && (TargetInView(dialog.findChild<QListView*>("listView")) ||
                                            TargetInView(dialog.findChild<QTreeView*>("treeView")));
            },
            [&] { dialog.reject(); });
        dialog.exec();
        if (watch.TimedOut()) {
            state.SkipWithError("the selection never showed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(watch.At - start).count());
    }
}

// The median of several repetitions: one busy moment of the machine should
// not decide the ratio.
BENCHMARK(BM_FolderBrowser)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QtFileDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// Once more, with the window left open until the whole folder is shown: the
// longest wait of the event loop meanwhile (a 5 ms timer's largest gap) and
// the time until every entry is in the tree.
void FillWhileAnswering() {
    TZELFolderBrowser browser(nullptr);
    browser.SetBrowseReturnPath(gFolder->big + "/" + kTarget);
    qint64 longest = 0;
    double filledMs = -1;
    QElapsedTimer sinceTick, total;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
        QWidget* w = QApplication::activeModalWidget();
        auto* tree = w ? w->findChild<QTreeView*>("FolderTree") : nullptr;
        QModelIndex cur = tree ? tree->currentIndex() : QModelIndex();
        if (cur.isValid() && tree->model()->rowCount(cur.parent()) == kFolders) {
            filledMs = double(total.elapsed());
            ticker.stop();
            static_cast<QDialog*>(w)->reject();
        } else if (total.elapsed() > kGiveUpMs && w) {
            ticker.stop();
            static_cast<QDialog*>(w)->reject();
        }
    });
    browser.SetOnPathChanged([&](vcl::TObject*) {
        if (ticker.isActive()) return;
        total.start();
        sinceTick.start();
        ticker.start();
    });
    browser.Execute();
    if (filledMs < 0) std::printf("  the folder did not fill within %d s\n", kGiveUpMs / 1000);
    else
        std::printf("  all %d entries shown after %.0f ms; the event loop waited at most %lld ms meanwhile\n",
                    kFolders, filledMs, static_cast<long long>(longest));
}

}  // namespace

int main(int argc, char** argv) {
    zelbench::StartHeadless(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    auto made = Clock::now();
    BigFolder folder;
    gFolder = &folder;
    std::printf("%d subfolders made in %s in %.1f s\n", kFolders, folder.big.c_str(),
                std::chrono::duration<double>(Clock::now() - made).count());

    zelbench::Results rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();

    double ours = rep.Us("BM_FolderBrowser") / 1000, qt = rep.Us("BM_QtFileDialog") / 1000;
    std::printf("\nBrowsing with the selection inside a folder of %d subfolders, call to the selection painted\n",
                kFolders);
    if (ours > 0 && qt > 0)
        std::printf("  folder browser %.1f ms, QFileDialog %.1f ms, ratio %.2f (goal <= 1.0)\n", ours, qt, ours / qt);
    else
        std::printf("  folder browser %.1f ms, QFileDialog %.1f ms (a run did not finish)\n", ours, qt);
    FillWhileAnswering();
    gFolder = nullptr;
    return 0;
}
