// The text viewer opening a 100 MB text file (OpenFileOnExecute), from the
// call to Execute until the editor first paints the text, against loading
// the same file into a bare QPlainTextEdit (QFile::readAll, QString::fromUtf8,
// setPlainText, show) in the same run. Also the peak memory each adds,
// measured in a fresh process per variant. Prints the ratios at the end:
// goal time <= 1.2x the bare load, peak memory <= 3x the file size.
//
// --size=MB sets the file's size (default 100).

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>


#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ZELTTextFileView.h"
#include "vcl/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;

long gSizeMb = 100;
std::string gFile;

// Lines of prose-like text of 20 to 110 characters, with a few non-ASCII
// letters so the file is real UTF-8, until the size is reached.
void WriteSample(const std::string& path, long bytes) {
    static const char* words[] = {"the", "viewer", "opens", "a", "file", "of", "text", "and", "shows", "it",
                                  "caf\xC3\xA9", "na\xC3\xAFve", "lines", "wrap", "at", "the", "window's", "edge"};
    std::string out;
    out.reserve(static_cast<std::size_t>(bytes) + 200);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    while (static_cast<long>(out.size()) < bytes) {
        std::size_t len = 20 + next() % 90, start = out.size();
        while (out.size() - start < len) {
            out += words[next() % (sizeof words / sizeof *words)];
            out += ' ';
        }
        out.back() = '\n';
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
}

QWidget* EditorViewport() {
    return static_cast<QAbstractScrollArea*>(ZELTTextFileView::fvwf->RichEdit1->Widget())->viewport();
}

// Opens the viewer on the file; returns once the editor has painted the text.
double RunViewer() {
    TZELTextFileView viewer(nullptr);
    viewer.SetOpenFileOnExecute(true);
    viewer.SetOpenFilename(gFile);
    Clock::time_point painted;
    zelbench::FirstPaint watch([&] {
        painted = Clock::now();
        ZELTTextFileView::fvwf->Close();
    });
    viewer.SetOnExecute([&](vcl::TObject*) { EditorViewport()->installEventFilter(&watch); });
    auto start = Clock::now();
    viewer.Execute();
    return std::chrono::duration<double>(painted - start).count();
}

double RunBare() {
    Clock::time_point painted;
    auto start = Clock::now();
    {
        QPlainTextEdit edit;
        edit.resize(300, 300);
        QEventLoop loop;
        zelbench::FirstPaint watch([&] {
            painted = Clock::now();
            loop.quit();
        });
        edit.viewport()->installEventFilter(&watch);
        QFile f(QString::fromStdString(gFile));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        edit.setPlainText(QString::fromUtf8(f.readAll()));
        edit.show();
        loop.exec();
    }
    return std::chrono::duration<double>(painted - start).count();
}

void BM_ViewerOpenFileOnExecute(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(RunViewer());
}

void BM_BareQPlainTextEdit(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(RunBare());
}

BENCHMARK(BM_ViewerOpenFileOnExecute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareQPlainTextEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// In a fresh process: the peak resident memory that opening the file adds,
// in KiB, over the peak after the toolkit has shown a first, empty window.
int MemoryProbe(const std::string& kind) {
    {
        QPlainTextEdit warm;
        warm.show();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    long before = zelbench::StatusKb("VmHWM:");
    if (kind == "viewer") RunViewer();
    else RunBare();
    long after = zelbench::StatusKb("VmHWM:");
    std::printf("%ld\n", after - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    zelbench::StartHeadless(argc, argv);
    std::string probe;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--memory-probe=", 15) == 0) probe = argv[i] + 15;
        else if (std::strncmp(argv[i], "--size=", 7) == 0) gSizeMb = std::max(1L, std::atol(argv[i] + 7));
        else rest.push_back(argv[i]);
    }
    gFile = "/tmp/textview_bench_" + std::to_string(gSizeMb) + "mb.txt";
    std::ifstream exists(gFile, std::ios::binary | std::ios::ate);
    if (!exists || exists.tellg() < gSizeMb * 1024 * 1024) WriteSample(gFile, gSizeMb * 1024 * 1024);
    if (!probe.empty()) return MemoryProbe(probe);

    zelbench::Results rep;
    if (!zelbench::RunBenchmarks(rest, rep)) return 1;

    double viewerMs = rep.Us("BM_ViewerOpenFileOnExecute") / 1000, bareMs = rep.Us("BM_BareQPlainTextEdit") / 1000;
    std::string size = "--size=" + std::to_string(gSizeMb);
    double viewerKb = zelbench::RunProbe(argv[0], {"--memory-probe=viewer", size});
    double bareKb = zelbench::RunProbe(argv[0], {"--memory-probe=bare", size});
    double fileKb = gSizeMb * 1024.0;
    std::printf("\nA %ld MB text file, call to the text painted\n", gSizeMb);
    if (viewerMs > 0 && bareMs > 0)
        std::printf("  viewer %.0f ms, bare QPlainTextEdit %.0f ms, ratio %.2f (goal <= 1.2)\n", viewerMs, bareMs,
                    viewerMs / bareMs);
    if (viewerKb > 0 && bareKb > 0)
        std::printf("  peak memory added: viewer %.0f MiB (%.2fx the file, goal <= 3), bare %.0f MiB (%.2fx)\n",
                    viewerKb / 1024, viewerKb / fileKb, bareKb / 1024, bareKb / fileKb);
    std::remove(gFile.c_str());
    return 0;
}
