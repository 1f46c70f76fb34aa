#include "TestSession.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QString>
#include <QtGlobal>

#if __has_include("vcl/Forms.h")
#include "vcl/Forms.h"
#define ZEL_HAVE_FORMS 1
#endif

namespace zeltest {

namespace {
// The data folder of the programs under test: a private one, so that
// nothing a test runs writes into the user's own.
std::string g_dataHome;
}  // namespace

void PrepareSession() {
    char data[] = "/tmp/zeltest-data-XXXXXX";
    if (mkdtemp(data)) {
        g_dataHome = data;
        setenv("XDG_DATA_HOME", data, 1);
    }
    // Without a display the tests run offscreen; a test run under xvfb-run
    // keeps the X11 platform.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR") || access(std::getenv("XDG_RUNTIME_DIR"), W_OK) != 0) {
        std::string dir = "/tmp/zeltest-runtime-" + std::to_string(getuid());
        mkdir(dir.c_str(), 0700);
        chmod(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
}

namespace {
// The offscreen platform says what it cannot do on every window; that is
// noise here, everything else Qt says goes to the handler that was there.
QtMessageHandler g_previousHandler = nullptr;

void quietPlatformNotes(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.startsWith("This plugin does not support")) return;
    if (g_previousHandler) g_previousHandler(type, ctx, msg);
    else fprintf(stderr, "%s\n", qPrintable(msg));
}
}  // namespace

void StartSession(int& argc, char** argv) {
    g_previousHandler = qInstallMessageHandler(quietPlatformNotes);
#ifdef ZEL_HAVE_FORMS
    vcl::Application->Initialize(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
}

void EndSession() {
    if (g_dataHome.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(g_dataHome, ec);
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zeltest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    FPath = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

FileSizeLimit::FileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    FHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = FSaved;
    small.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FHandler);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int BindSocket(const std::string& path) {
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(s);
        s = -1;
    }
    return s;
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

}  // namespace zeltest
