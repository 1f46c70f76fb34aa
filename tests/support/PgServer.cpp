/*
 * Builds a throwaway PostgreSQL cluster on demand and hands out connection strings for it. Get
 * does its work once: it finds the binaries, runs Start and, on success, parks the server in
 * Instance and registers the stop at exit. Start's order matters: folder, unprivileged user,
 * watcher, password file, initdb, then pg_ctl, so that from the watcher on a failure at any step
 * still gets the folder removed. Failures travel as text, through g_skip for missing binaries and
 * g_error for a failed start. CreateDatabase needs a server that is already running.
 */
#include "PgServer.h"

#include <fcntl.h>
#include <glob.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace zeltest {

namespace {

std::string g_skip, g_error;

// The newest installed server's bin folder, or empty.
std::string FindBinaries() {
    // The pattern lists one initdb per installed version. The sort compares the number after the
    // 20 characters of "/usr/lib/postgresql/", since as text "16" would come before "9".
    glob_t g{};
    std::string best;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0) {
        std::vector<std::string> found(g.gl_pathv, g.gl_pathv + g.gl_pathc);
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return std::atoi(a.c_str() + 20) < std::atoi(b.c_str() + 20);
        });
        // The order is ascending and a later hit overwrites an earlier one, so the highest version
        // that also has pg_ctl and postgres wins. Cutting 7 characters removes "/initdb" and
        // leaves the bin folder.
        for (const auto& f : found) {
            std::string bin = f.substr(0, f.size() - 7);
            if (access((bin + "/pg_ctl").c_str(), X_OK) == 0 && access((bin + "/postgres").c_str(), X_OK) == 0) best = bin;
        }
    }
    globfree(&g);
    return best;
}

// Runs a program with its output in a log file; the exit status.
int Run(const std::vector<std::string>& argv, const std::string& log) {
    // posix_spawn does no PATH search, so argv[0] has to be a full path. Output is appended, which
    // lets repeated runs share a log, and stderr is joined to stdout after that file is opened.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // -1 stands for a program that could not be spawned or that ended by a signal. Callers compare
    // with 0, so both count as failure.
    if (rc != 0) return -1;
    int status = 0;
    // A signal arriving in this process can interrupt the wait, so it is repeated; otherwise
    // status would be read before the child had ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, so error texts can be put together from logs
// that may not exist yet.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each byte becomes two digits, high half first: 0xAF gives "af". The result is twice as long as
// the count asked for.
std::string RandomHex(int bytes) {
    std::ifstream in("/dev/urandom", std::ios::binary);
    std::string out;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < bytes; ++i) {
        unsigned char c = static_cast<unsigned char>(in.get());
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back. The
// port is released again on close, so another process can take it before the server does; Start
// copes by retrying. 0 means that no port was found.
int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Holds null until a start has succeeded. Being a local static, it is constructed before Get
// registers StopAtExit, and exit runs these in reverse, so the handler still finds the object
// alive.
std::unique_ptr<PgServer>& Instance() {
    static std::unique_ptr<PgServer> s;
    return s;
}

void StopAtExit() {
    if (auto& s = Instance()) s->Stop();
}

}  // namespace

const std::string& PgServer::SkipReason() { return g_skip; }
const std::string& PgServer::StartError() { return g_error; }

PgServer* PgServer::Get() {
    static bool tried = false;
    // The flag is set before the attempt, so a failed start is not repeated: later calls return
    // nullptr at once and the reason stays readable. In that case the local pointer destroys the
    // server object, whose destructor closes the watcher's pipe.
    if (!tried) {
        tried = true;
        std::unique_ptr<PgServer> s(new PgServer());
        s->FBin = FindBinaries();
        if (s->FBin.empty()) {
            g_skip = "the PostgreSQL server binaries (initdb, pg_ctl under /usr/lib/postgresql/*/bin) are not installed";
        } else if (s->Start(g_error)) {
            Instance() = std::move(s);
            std::atexit(StopAtExit);
        }
    }
    return Instance().get();
}

bool PgServer::Start(std::string& error) {
    // mkdtemp replaces the X characters in place and creates the folder for its owner alone, which
    // is why a run as root must hand it over below before another user can work in it.
    char tmpl[] = "/tmp/zel-pg-XXXXXX";
    if (!mkdtemp(tmpl)) { error = "cannot make a temporary folder"; return false; }
    FDir = tmpl;
    FData = FDir + "/data";
    std::string log = FDir + "/server.log";
    std::vector<std::string> as;
    if (geteuid() == 0) {
        // initdb refuses root: the cluster belongs to an unprivileged user.
        for (const char* u : {"postgres", "nobody"}) {
            if (passwd* pw = getpwnam(u)) {
                if (chown(FDir.c_str(), pw->pw_uid, pw->pw_gid) != 0) continue;
                FRunAs = u;
                break;
            }
        }
        if (FRunAs.empty()) { error = "no unprivileged user (postgres, nobody) to run the server as"; return false; }
        as = {"/usr/sbin/runuser", "-u", FRunAs, "--"};
        if (access(as[0].c_str(), X_OK) != 0) as[0] = "/sbin/runuser";
    }
    // Prefixes a command with runuser when the run is root; otherwise the prefix is empty and the
    // command runs unchanged.
    auto cmd = [&](std::vector<std::string> a) {
        std::vector<std::string> full = as;
        full.insert(full.end(), a.begin(), a.end());
        return full;
    };

    // The watcher: when the pipe closes (this process ended, however), it
    // stops the server and removes the folder.
    int fds[2];
    // Close-on-exec keeps the write end out of initdb and the server. If the server inherited it,
    // the pipe would stay open after this process died and the watcher would never wake.
    if (pipe2(fds, O_CLOEXEC) != 0) { error = "cannot make a pipe"; return false; }
    {
        // read blocks until end of file, as nothing is ever written to the pipe. "$@" is the stop
        // command, passed as arguments after the "sh" that fills $0, so its paths need no quoting.
        // The folder is removed even if the stop fails, for instance because no server is running.
        std::string script = "while read _; do :; done; \"$@\" >/dev/null 2>&1; rm -rf \"$ZEL_PG_DIR\"";
        std::vector<std::string> stop = cmd({FBin + "/pg_ctl", "stop", "-D", FData, "-m", "immediate", "-w"});
        std::vector<std::string> argv = {"/bin/sh", "-c", script, "sh"};
        argv.insert(argv.end(), stop.begin(), stop.end());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::string envDir = "ZEL_PG_DIR=" + FDir;
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(envDir.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Duplicating onto descriptor 0 yields a copy without close-on-exec, so the shell keeps
        // the read end as its standard input.
        posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Its own process group: a Ctrl-C meant for the tests does not cut
        // the clean-up short.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, "/bin/sh", &fa, &attr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        // Only the watcher needs the read end. This process holds the write end in FWatcher for as
        // long as the server should live.
        close(fds[0]);
        if (rc != 0) { close(fds[1]); error = "cannot start the watcher"; return false; }
        FWatcher = fds[1];
    }

    FPassword = RandomHex(16);
    std::string pwfile = FDir + "/pw";
    {
        int fd = open(pwfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) { error = "cannot write the password file"; return false; }
        std::string line = FPassword + "\n";
        bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        close(fd);
        if (!ok) { error = "cannot write the password file"; return false; }
        // The file is readable by its owner only, so initdb running as the other user could not
        // read it without this change of owner.
        if (!FRunAs.empty()) {
            passwd* pw = getpwnam(FRunAs.c_str());
            if (!pw || chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid) != 0) { error = "cannot hand over the password file"; return false; }
        }
    }
    // Syncing is skipped because the cluster is thrown away after the run. The C locale makes text
    // sort by byte value, independent of the machine's settings.
    if (Run(cmd({FBin + "/initdb", "-D", FData, "-U", FUser, "--pwfile=" + pwfile, "-A", "scram-sha-256", "-E", "UTF8",
                 "--locale=C", "--no-sync", "--no-instructions"}),
            FDir + "/initdb.log") != 0) {
        error = "initdb failed: " + ReadFile(FDir + "/initdb.log");
        return false;
    }
    std::remove(pwfile.c_str());
    // Each attempt asks for a new port, in case the last one was taken in the meantime. pg_ctl
    // waits up to 30 seconds for the server to accept connections, so a return of true means it
    // can be used at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        FPort = FreePort();
        // pg_ctl takes all server options as one string and splits it at spaces; the folder name
        // from mkdtemp contains none. The settings switched off trade crash safety for speed.
        std::string opts = "-c listen_addresses=127.0.0.1 -p " + std::to_string(FPort) + " -c unix_socket_directories=" +
                           FDir + " -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=50 -c shared_buffers=16MB";
        if (Run(cmd({FBin + "/pg_ctl", "start", "-D", FData, "-l", log, "-w", "-t", "30", "-o", opts}), FDir + "/pg_ctl.log") == 0) {
            FRunning = true;
            return true;
        }
    }
    error = "the server did not start: " + ReadFile(FDir + "/pg_ctl.log") + ReadFile(log);
    return false;
}

// May be called repeatedly, as happens at exit when the destructor follows StopAtExit: both parts
// reset their state. The orderly stop finishes before the pipe closes, so the watcher's immediate
// stop finds nothing left to do.
void PgServer::Stop() {
    if (FRunning) {
        std::vector<std::string> a;
        if (!FRunAs.empty()) a = {"/usr/sbin/runuser", "-u", FRunAs, "--"};
        a.insert(a.end(), {FBin + "/pg_ctl", "stop", "-D", FData, "-m", "fast", "-w"});
        Run(a, "/dev/null");
        FRunning = false;
    }
    // The watcher removes the folder once its pipe closes.
    if (FWatcher >= 0) {
        close(FWatcher);
        FWatcher = -1;
    }
}

PgServer::~PgServer() { Stop(); }

std::string PgServer::Uri(const std::string& database) const {
    return "postgresql://" + FUser + ":" + FPassword + "@127.0.0.1:" + std::to_string(FPort) + "/" + database;
}

// Values are inserted unquoted, so a database name with spaces or quotes would break the string.
std::string PgServer::KeywordString(const std::string& database) const {
    return "host=127.0.0.1 port=" + std::to_string(FPort) + " dbname=" + database + " user=" + FUser +
           " password=" + FPassword;
}

// Connects to the "postgres" database because a server refuses to drop the one a session is using.
// A failure throws with the server's message.
std::string PgServer::CreateDatabase(const std::string& name) {
    PGconn* c = PQconnectdb(KeywordString("postgres").c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect to the test server: " + msg);
    }
    // Silences the notice that DROP ... IF EXISTS sends when there is nothing to drop.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    char* q = PQescapeIdentifier(c, name.c_str(), name.size());
    std::string quoted = q;
    PQfreemem(q);
    // The statements are sent separately because neither may run inside a transaction block, which
    // a single call with both would create. FORCE ends sessions still connected to the old
    // database.
    for (std::string sql : {"DROP DATABASE IF EXISTS " + quoted + " WITH (FORCE)", "CREATE DATABASE " + quoted}) {
        PGresult* r = PQexec(c, sql.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // The text is copied before PQclear frees the result that owns it.
        std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        if (!ok) {
            PQfinish(c);
            throw std::runtime_error(sql + ": " + msg);
        }
    }
    PQfinish(c);
    return Uri(name);
}

}  // namespace zeltest
