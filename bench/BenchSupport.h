#pragma once
// What the benchmarks share: the headless session, a reporter that keeps
// each run's time for the summary a benchmark prints, and memory measured in
// a fresh process of the benchmark itself.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "vcl/Forms.h"

extern char** environ;

namespace zelbench {

// Offscreen without a display; the platform's notes on what it cannot do
// are dropped, everything else Qt says goes to standard error.
inline void StartHeadless(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (msg.startsWith(QLatin1String("This plugin does not support"))) return;
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
    });
    vcl::Application->Initialize(argc, argv);
}

// The console output, plus the real time of every run in microseconds: by
// run name ("BM_Click/10", "BM_Setup/10/manual_time") and by benchmark
// function, where the median of repetitions wins over a single run.
class Results : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            double us = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
            const std::string& fn = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration) {
                FByRun[r.benchmark_name()] = us;
                FByFunction.emplace(fn, us);
                for (const auto& [name, c] : r.counters) FCounters.emplace(fn + "." + name, c.value);
            } else if (r.aggregate_name == "median") {
                FByFunction[fn] = us;
                for (const auto& [name, c] : r.counters) FCounters[fn + "." + name] = c.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Microseconds of a run or a benchmark function; -1 when it did not run.
    double Us(const std::string& name) const {
        if (auto it = FByRun.find(name); it != FByRun.end()) return it->second;
        if (auto it = FByFunction.find(name); it != FByFunction.end()) return it->second;
        return -1;
    }

    // A counter of a benchmark function (its median over repetitions); -1 when absent.
    double Counter(const std::string& function, const std::string& name) const {
        auto it = FCounters.find(function + "." + name);
        return it == FCounters.end() ? -1 : it->second;
    }

private:
    std::map<std::string, double> FByRun;
    std::map<std::string, double> FByFunction;
    std::map<std::string, double> FCounters;
};

// Calls back once, on the first paint of the widget it watches.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> fn) : FFn(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && FFn) {
            auto fn = std::move(FFn);
            FFn = nullptr;
            QTimer::singleShot(0, fn);
        }
        return false;
    }

private:
    std::function<void()> FFn;
};

// A value of this process's /proc status in KiB ("VmHWM:" is the peak).
inline long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// Runs this benchmark again with the arguments (a probe measures one thing
// in a fresh process) and returns the number it prints, or -1.
inline double RunProbe(const char* self, const std::vector<std::string>& args) {
    std::string out = "/tmp/zelbench_probe_" + std::to_string(getpid());
    std::vector<std::string> copies(args);
    std::vector<char*> argv{const_cast<char*>(self)};
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    double value = -1;
    if (posix_spawn(&pid, self, &fa, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        std::ifstream in(out);
        in >> value;
    }
    posix_spawn_file_actions_destroy(&fa);
    std::remove(out.c_str());
    return value;
}

// Runs the benchmarks the command line selects, reporting to rep; false
// (once Google Benchmark has said why) for an argument it does not know.
inline bool RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& rep) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();
    return true;
}
inline bool RunBenchmarks(std::vector<char*>& args, benchmark::BenchmarkReporter& rep) {
    return RunBenchmarks(static_cast<int>(args.size()), args.data(), rep);
}

// A left click as the window system delivers it: press, then release.
inline void Click(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace zelbench
