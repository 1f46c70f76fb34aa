// The design-time host with a large module: opening a form file of 5,000
// components (read, surface and inspector filled, the window repainted),
// and selecting one component (the inspector filled and repainted),
// against reading the same form file alone in the same run. Goals: open
// within 200 ms, select within one frame (16 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "BenchSupport.h"
#include "GalleryModule.h"
#include "GalleryWindow.h"
#include "PropertyGrid.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kComponents = 5000;

// A module of n components of the package's classes, each with a few
// settings, as a developer's form file would hold them.
vcl::String ModuleText(int n) {
    vcl::String t = "object Big: TGalleryModule\n";
    for (int i = 0; i < n; ++i) {
        vcl::String k = vcl::IntToStr(i);
        switch (i % 4) {
        case 0:
            t += "  object PasswordDlg" + k + ": TZELPasswordDlg\n    FormCaption = 'Sign in " + k +
                 "'\n    NoOfRetries = 5\n    OnRightPassword = PasswordAccepted\n  end\n";
            break;
        case 1:
            t += "  object QueryAccess" + k + ": TZELQueryAccess\n    Query = 'Code " + k +
                 "'\n    OnRightCode = AccessGranted\n  end\n";
            break;
        case 2:
            t += "  object ShellAbout" + k + ": TZELShellAbout\n    TitleLine = 'About " + k + "'\n  end\n";
            break;
        default:
            t += "  object FolderBrowser" + k + ": TZELFolderBrowser\n    BrowseCaption = 'Folder " + k +
                 "'\n    BrowsePathLabel = True\n  end\n";
        }
    }
    return t + "end\n";
}

struct Host {
    vcl::String path;
    vcl::String text;
    TGalleryModule module{nullptr};
    std::unique_ptr<gallery::GalleryWindow> window;
};

Host& TheHost() {
    static Host* h = [] {
        auto* host = new Host;
        host->text = ModuleText(kComponents);
        host->path = "/tmp/zelbench_designhost_" + std::to_string(getpid()) + ".zfm";
        std::ofstream(host->path, std::ios::binary) << host->text;
        host->window = std::make_unique<gallery::GalleryWindow>(&host->module);
        host->window->resize(1040, 760);
        host->window->show();
        QApplication::processEvents();
        return host;
    }();
    return *h;
}

void BM_ReadFormFileAlone(benchmark::State& state) {
    Host& h = TheHost();
    for (auto _ : state) {
        TGalleryModule m(nullptr);
        Clock::time_point start = Clock::now();
        vcl::ReadComponentFromText(&m, h.text, h.path);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (m.ComponentCount() != kComponents) state.SkipWithError("the form file did not read");
    }
}

void BM_OpenModule(benchmark::State& state) {
    Host& h = TheHost();
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        bool ok = h.window->openFile(h.path);
        QApplication::processEvents();  // laid out and painted
        h.window->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok || h.window->surface()->count() != kComponents) state.SkipWithError("the module did not open");
    }
}

void BM_SelectComponent(benchmark::State& state) {
    Host& h = TheHost();
    if (h.module.ComponentCount() != kComponents) h.window->openFile(h.path);
    int i = 0;
    for (auto _ : state) {
        vcl::TComponent* c = h.module.Components((i++ * 37) % kComponents);
        Clock::time_point start = Clock::now();
        h.window->select({c});
        h.window->inspector()->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK(BM_ReadFormFileAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_OpenModule)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_SelectComponent)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    zelbench::StartHeadless(argc, argv);
    gallery::RegisterGalleryClasses();

    zelbench::Results rep;
    if (!zelbench::RunBenchmarks(argc, argv, rep)) return 1;

    const double read = rep.Us("BM_ReadFormFileAlone"), open = rep.Us("BM_OpenModule");
    const double select = rep.Us("BM_SelectComponent");
    std::printf("\nDesign-time host with a module of %d components\n", kComponents);
    if (read > 0 && open > 0)
        std::printf("  open (read, surface, inspector, painted): %.1f ms, %.1fx reading the form file alone (%.1f ms);"
                    " goal <= 200 ms: %s\n",
                    open / 1000, open / read, read / 1000, open <= 200000 ? "met" : "MISSED");
    if (select > 0)
        std::printf("  select one component (inspector filled, painted): %.2f ms; goal <= 16 ms: %s\n", select / 1000,
                    select <= 16000 ? "met" : "MISSED");
    std::remove(TheHost().path.c_str());
    TheHost().window.reset();
    return 0;
}
