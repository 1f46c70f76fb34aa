// ShellExecuteA: opening a document or an address through xdg-open, started
// with an argument vector in its own session, so that no shell reads the
// name and the caller neither waits for the handler nor leaves a zombie.
#include "win/ShellAPI.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace win {

namespace {

std::mutex& HookLock() {
    static std::mutex m;
    return m;
}
ShellExecuteHook& Hook() {
    static ShellExecuteHook h;
    return h;
}

HINSTANCE Result(INT code) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code)); }

bool IsDirectory(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameTextAscii(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

// "scheme:..." as in https://, mailto:, file:// — handed to xdg-open as it is.
bool IsAddress(const std::string& s) {
    std::size_t i = 0;
    if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) return false;
    while (i < s.size() && s[i] != ':') {
        char c = s[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '-' || c == '.';
        if (!ok) return false;
        ++i;
    }
    return i > 1 && i < s.size();  // a one-letter "scheme" is not an address
}

// The executable's full path from PATH, as the shell would find it; empty
// when there is none.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string candidate = end > start ? p.substr(start, end - start) : std::string(".");
        candidate += '/';
        candidate += name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

INT ErrnoToResult(int err) {
    switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOMEM: case EAGAIN: return SE_ERR_OOM;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    default: return SE_ERR_NOASSOC;
    }
}

// Starts argv[0] detached: an intermediate child forks the real one and
// exits at once, so the started process belongs to init (or the session's
// subreaper) and we reap only the intermediate one. A close-on-exec pipe
// brings back exec's error, or nothing once exec succeeded. Between fork and
// exec the children only make async-signal-safe calls.
INT SpawnDetached(const std::vector<std::string>& args, const std::string& workDir) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* dir = workDir.empty() ? nullptr : workDir.c_str();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return SE_ERR_OOM;

    pid_t mid = fork();
    if (mid < 0) {
        close(fds[0]);
        close(fds[1]);
        return SE_ERR_OOM;
    }
    if (mid == 0) {
        close(fds[0]);
        pid_t child = fork();
        if (child != 0) {
            if (child < 0) {
                int e = errno;
                (void)!write(fds[1], &e, sizeof e);
            }
            _exit(child < 0 ? 1 : 0);
        }
        setsid();
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        struct sigaction dfl;
        std::memset(&dfl, 0, sizeof dfl);
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &dfl, nullptr);
        sigaction(SIGCHLD, &dfl, nullptr);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) {
            dup2(null, 0);
            if (null > 2) close(null);
        }
        // No descriptor of ours leaks into the handler (and what it starts).
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        int e = 0;
        if (dir && chdir(dir) != 0) e = errno;
        if (e == 0) {
            execve(argv[0], argv.data(), environ);
            e = errno;
        }
        (void)!write(fds[1], &e, sizeof e);
        _exit(127);
    }

    close(fds[1]);
    int status = 0;
    while (waitpid(mid, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    while ((n = read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    if (n == static_cast<ssize_t>(sizeof err)) return ErrnoToResult(err);
    return 42;  // any value above 32 means success
}

HINSTANCE RealShellExecute(LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpDirectory) {
    if (lpOperation && *lpOperation && !SameTextAscii(lpOperation, "open")) return Result(SE_ERR_NOASSOC);
    if (!lpFile || !*lpFile) return Result(ERROR_FILE_NOT_FOUND);

    std::string dir = lpDirectory ? lpDirectory : "";
    if (!dir.empty() && !IsDirectory(dir)) return Result(ERROR_PATH_NOT_FOUND);

    // A local path goes as an absolute one: resolved against the working
    // folder given, and never mistaken for an option of xdg-open. A name
    // that is no file but reads as an address goes as it is.
    std::string target = lpFile;
    std::string local = target;
    if (local[0] != '/') {
        std::string base = dir;
        if (base.empty()) {
            char cwd[MAX_PATH];
            if (!getcwd(cwd, sizeof cwd)) return Result(ERROR_PATH_NOT_FOUND);
            base = cwd;
        }
        local = base + "/" + local;
    }
    if (access(local.c_str(), F_OK) == 0) target = local;
    else if (!IsAddress(target)) return Result(ERROR_FILE_NOT_FOUND);

    std::string handler = FindOnPath("xdg-open");
    if (handler.empty()) return Result(SE_ERR_NOASSOC);
    return Result(SpawnDetached({handler, target}, dir));
}

}  // namespace

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd) {
    ShellExecuteHook hook;
    {
        std::lock_guard<std::mutex> g(HookLock());
        hook = Hook();
    }
    if (hook) return hook(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
    return RealShellExecute(lpOperation, lpFile, lpDirectory);
}

void SetShellExecuteHook(ShellExecuteHook hook) {
    std::lock_guard<std::mutex> g(HookLock());
    Hook() = std::move(hook);
}

}  // namespace win
