// The tip of the day with a million tips. A Next Tip click is timed from the
// mouse press to the window repainted with the new tip; goal: under 1 ms a
// click, whatever the length of the list. Execute's set-up is timed from the
// call to the window's modal loop running (window built from its
// description, the component's list copied once, the window shown), against
// a bare copy of the same lines as the floor of that one pass.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ZELTTipTrickDlg.h"
#include "zeldlgs.h"

namespace {

using Clock = std::chrono::steady_clock;

// One component per list length, built once: filling a million lines is
// not what is measured.
TZELTipTricks& TipsOf(int count) {
    static std::map<int, std::unique_ptr<TZELTipTricks>> made;
    auto& t = made[count];
    if (!t) {
        t = std::make_unique<TZELTipTricks>(nullptr);
        std::vector<vcl::String> lines;
        lines.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            lines.push_back("Tip number " + std::to_string(i) + ": a line of about the length a real tip has.");
        t->Tips()->SetFromVector(lines);
    }
    return *t;
}

void BM_NextTipClick(benchmark::State& state) {
    TZELTipTricks& tips = TipsOf(static_cast<int>(state.range(0)));
    bool ran = false;
    QTimer::singleShot(0, [&] {
        TTipDialog* w = ZELTTipTrickDlg::Tipform;
        QWidget* next = w->BitBtn4->Widget();
        QApplication::processEvents();  // the first paint is not a click's
        for (auto _ : state) {
            zelbench::Click(next);
            // The label's repaint is part of the click.
            QApplication::processEvents();
        }
        ran = true;
        w->Close();
    });
    tips.Execute();
    if (!ran) state.SkipWithError("the tip window did not open");
}

void BM_ExecuteSetup(benchmark::State& state) {
    TZELTipTricks& tips = TipsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Clock::time_point start = Clock::now(), running;
        // Runs once the window's modal loop has started.
        QTimer::singleShot(0, [&] {
            running = Clock::now();
            ZELTTipTrickDlg::Tipform->Close();
        });
        tips.Execute();
        state.SetIterationTime(std::chrono::duration<double>(running - start).count());
    }
}

void BM_CopyOfTheLines(benchmark::State& state) {
    const TZELTipTricks& tips = TipsOf(static_cast<int>(state.range(0)));
    const auto* list = dynamic_cast<const vcl::TStringList*>(tips.Tips());
    for (auto _ : state) {
        std::vector<vcl::String> copy = list->Lines();
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_NextTipClick)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteSetup)->Arg(10)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOfTheLines)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    zelbench::StartHeadless(argc, argv);
    ZELRegisterClasses();

    zelbench::Results rep;
    if (!zelbench::RunBenchmarks(argc, argv, rep)) return 1;

    auto find = [&](const char* name) { return rep.Us(name); };
    const double click = find("BM_NextTipClick/1000000"), clickSmall = find("BM_NextTipClick/10");
    const double setup = find("BM_ExecuteSetup/1000000/manual_time"), setupSmall = find("BM_ExecuteSetup/10/manual_time");
    const double copy = find("BM_CopyOfTheLines/1000000");
    std::printf("\nTip of the day with 1,000,000 tips\n");
    if (click > 0)
        std::printf("  Next Tip click, press to repainted: %.1f us (10 tips: %.1f us); goal < 1000 us: %s\n", click,
                    clickSmall, click < 1000 ? "met" : "MISSED");
    if (setup > 0)
        std::printf("  Execute until the window runs: %.1f ms (10 tips: %.1f ms); a bare copy of the lines: %.1f ms\n",
                    setup / 1000, setupSmall / 1000, copy / 1000);
    return 0;
}
