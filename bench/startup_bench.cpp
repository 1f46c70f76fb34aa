// From process start to the password window mapped, on one Xvfb server that
// the benchmark starts for all: `zeldlgs password`, a bare Qt program with a
// QDialog and a password QLineEdit, and the dialog tools Debian packages for
// shell scripts (`zenity --password`, `yad --form` with a password field,
// `kdialog --password`; bench/startup_bench_setup.sh installs them). Runs
// are interleaved: each iteration starts every program once, in an order
// that turns round, so machine noise touches all alike. A program's time
// ends at the MapNotify of its first top-level window; it then runs on for a
// second (to paint and settle) and is ended, and its peak resident memory
// over the whole run is read.
//
// Goal: median <= 1.2x the bare Qt program and <= 1.0x the fastest dialog
// tool; peak memory <= the smallest of the dialog tools.

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    Program(std::string key, std::string label, std::vector<std::string> argv, bool tool = false)
        : Key(std::move(key)), Label(std::move(label)), Argv(std::move(argv)), Tool(tool) {}
    std::string Key;   // counter names
    std::string Label;
    std::vector<std::string> Argv;
    bool Tool = false;  // one of the dialog tools
    std::vector<double> Ms;
    std::vector<double> RssMiB;  // peak over the run
    int Failures = 0;
};

// How long a program runs after its window mapped: long enough to paint and
// to load what it loads after its first paint.
constexpr int kSettleMs = 1000;

bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

std::string InPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    for (std::size_t b = 0; b <= p.size();) {
        std::size_t e = p.find(':', b);
        if (e == std::string::npos) e = p.size();
        std::string candidate = p.substr(b, e - b) + "/" + name;
        if (Executable(candidate)) return candidate;
        b = e + 1;
    }
    return {};
}

// ---- the X server ----

class Server {
public:
    // Starts Xvfb on a free display; the display name, or empty.
    std::string Start() {
        std::string xvfb = InPath("Xvfb");
        if (xvfb.empty()) return {};
        int fds[2];
        if (pipe(fds) != 0) return {};
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{xvfb, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&FPid, xvfb.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return {};
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }
    ~Server() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }

private:
    pid_t FPid = 0;
};

// ---- one run ----

// The pid a window claims (_NET_WM_PID), or 0.
long WindowPid(Display* d, Window w) {
    static Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && n == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// Starts the program and waits for its window; false when none came in 20 s.
bool RunOnce(Display* d, Program& p) {
    std::vector<char*> argv;
    for (auto& a : p.Argv) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // Events already queued belong to earlier runs.
    XSync(d, True);
    const auto start = Clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;

    bool mapped = false;
    Clock::time_point at;
    const int xfd = ConnectionNumber(d);
    while (!mapped && Clock::now() - start < std::chrono::seconds(20)) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != MapNotify || e.xmap.override_redirect) continue;
            long owner = WindowPid(d, e.xmap.window);
            if (owner != 0 && owner != pid) continue;
            at = Clock::now();
            mapped = true;
            break;
        }
        if (mapped) break;
        pollfd pf{xfd, POLLIN, 0};
        poll(&pf, 1, 5);
    }
    if (mapped) {
        // Time to paint: the memory of a window that has been drawn.
        // The peak once the program has painted and settled.
        std::this_thread::sleep_until(at + std::chrono::milliseconds(kSettleMs));
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage ru{};
    auto deadline = Clock::now() + std::chrono::seconds(3);
    while (wait4(pid, &status, WNOHANG, &ru) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &ru);
            break;
        }
        usleep(2000);
    }
    if (!mapped) return false;
    p.Ms.push_back(std::chrono::duration<double, std::milli>(at - start).count());
    p.RssMiB.push_back(static_cast<double>(ru.ru_maxrss) / 1024.0);
    if (std::getenv("STARTUP_BENCH_VERBOSE"))
        std::fprintf(stderr, "%s: %.1f ms, peak %.1f MiB\n", p.Key.c_str(), p.Ms.back(), p.RssMiB.back());
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<Program>& Programs() {
    static std::vector<Program> programs;
    return programs;
}

Display* gDisplay = nullptr;

void BM_StartupToPasswordWindow(benchmark::State& state) {
    auto& programs = Programs();
    if (!gDisplay) {
        state.SkipWithError("no X server (Xvfb) could be started");
        return;
    }
    std::size_t turn = 0;
    for (auto _ : state) {
        double zeldlgs = 0;
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[(k + turn) % programs.size()];
            if (!RunOnce(gDisplay, p)) ++p.Failures;
            else if (p.Key == "zeldlgs") zeldlgs = p.Ms.back();
        }
        ++turn;
        state.SetIterationTime(zeldlgs / 1000.0);
    }
    for (const Program& p : programs) {
        state.counters[p.Key + "_ms"] = Median(p.Ms);
        state.counters[p.Key + "_MiB"] = Median(p.RssMiB);
    }
}
BENCHMARK(BM_StartupToPasswordWindow)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    Server server;
    std::string display = server.Start();
    if (!display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (int i = 0; i < 200 && !gDisplay; ++i) {
            gDisplay = XOpenDisplay(display.c_str());
            if (!gDisplay) usleep(10000);
        }
        if (gDisplay) XSelectInput(gDisplay, DefaultRootWindow(gDisplay), SubstructureNotifyMask);
    }
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::string dir = "/tmp/zelbench-runtime-" + std::to_string(getuid());
        mkdir(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }

    // The password that zeldlgs compares with comes from a file, never the command line.
    char passFile[] = "/tmp/zelbench-password-XXXXXX";
    int fd = mkstemp(passFile);
    if (fd >= 0) {
        (void)!write(fd, "secret\n", 7);
        close(fd);
    }

    auto& programs = Programs();
    std::vector<std::string> missing;
    // STARTUP_BENCH_ZELDLGS measures another build of the program (an older one, say).
    std::string zeldlgs;
#ifdef ZELDLGS_EXE
    zeldlgs = ZELDLGS_EXE;
#endif
    if (const char* other = std::getenv("STARTUP_BENCH_ZELDLGS")) zeldlgs = other;
    if (Executable(zeldlgs))
        programs.emplace_back("zeldlgs", "zeldlgs password",
                              std::vector<std::string>{zeldlgs, "password", std::string("--password-file=") + passFile});
    else
        missing.push_back("zeldlgs (build the apps)");
    programs.emplace_back("qt", "bare Qt QDialog", std::vector<std::string>{STARTUP_QT_EXE});
    struct ToolSpec {
        const char* key;
        const char* label;
        std::vector<std::string> args;
    };
    const ToolSpec tools[] = {
        {"zenity", "zenity --password", {"--password"}},
        {"yad", "yad --form (password field)", {"--form", "--field=Password:H"}},
        {"kdialog", "kdialog --password", {"--password", "Please enter your Password"}},
    };
    for (const ToolSpec& t : tools) {
        std::string exe = InPath(t.key);
        if (exe.empty()) {
            missing.push_back(t.key);
            continue;
        }
        std::vector<std::string> argv{exe};
        argv.insert(argv.end(), t.args.begin(), t.args.end());
        programs.emplace_back(t.key, t.label, argv, true);
    }
    if (!missing.empty()) {
        std::string list;
        for (const auto& m : missing) list += " " + m;
        std::fprintf(stderr, "startup_bench: not measured:%s (bench/startup_bench_setup.sh installs the tools)\n",
                     list.c_str());
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The summary: every figure, then the goals.
    std::printf("\nFrom process start to the password window mapped (Xvfb %s; median of %zu interleaved runs):\n",
                display.c_str(), programs.empty() ? std::size_t(0) : programs.front().Ms.size());
    const Program* zel = nullptr;
    const Program* qt = nullptr;
    double fastestTool = -1, smallestTool = -1;
    std::string fastestName, smallestName;
    for (const Program& p : programs) {
        double ms = Median(p.Ms), mib = Median(p.RssMiB);
        std::printf("  %-30s %7.1f ms  peak %6.1f MiB  (min %.1f ms, max %.1f ms%s)\n", p.Label.c_str(), ms, mib,
                    p.Ms.empty() ? -1.0 : *std::min_element(p.Ms.begin(), p.Ms.end()),
                    p.Ms.empty() ? -1.0 : *std::max_element(p.Ms.begin(), p.Ms.end()),
                    p.Failures ? (", " + std::to_string(p.Failures) + " runs without a window").c_str() : "");
        if (p.Key == "zeldlgs") zel = &p;
        if (p.Key == "qt") qt = &p;
        if (p.Tool && !p.Ms.empty()) {
            if (fastestTool < 0 || ms < fastestTool) fastestTool = ms, fastestName = p.Key;
            if (smallestTool < 0 || mib < smallestTool) smallestTool = mib, smallestName = p.Key;
        }
    }
    if (zel && !zel->Ms.empty()) {
        double ms = Median(zel->Ms), mib = Median(zel->RssMiB);
        if (qt && !qt->Ms.empty())
            std::printf("  zeldlgs / bare Qt:            %.2fx (goal <= 1.2x)\n", ms / Median(qt->Ms));
        if (fastestTool > 0)
            std::printf("  zeldlgs / fastest tool (%s): %.2fx (goal <= 1.0x)\n", fastestName.c_str(), ms / fastestTool);
        if (smallestTool > 0)
            std::printf("  zeldlgs peak / smallest tool (%s): %.2fx (goal <= 1.0x)\n", smallestName.c_str(),
                        mib / smallestTool);
    }
    std::remove(passFile);
    if (gDisplay) XCloseDisplay(gDisplay);
    return 0;
}
