#pragma once
// A PostgreSQL server of the test run's own: a fresh cluster in a temporary
// folder (made by an unprivileged system user when the run is root, since
// initdb refuses root), its socket in that folder, TCP only on 127.0.0.1 at
// a free port, a random password for its one user. Started on first use and
// stopped when the process ends; a watcher process stops it and removes the
// folder also when the test process dies.
#include <string>

namespace zeltest {

class PgServer {
public:
    // The running server, started on the first call; nullptr when the
    // server binaries are not installed (SkipReason says so) or the server
    // would not start (StartError says why).
    static PgServer* Get();
    static const std::string& SkipReason();
    static const std::string& StartError();

    int Port() const { return FPort; }
    const std::string& User() const { return FUser; }
    const std::string& Password() const { return FPassword; }
    // A libpq URI for a database of this server.
    std::string Uri(const std::string& database = "postgres") const;
    // The same in keyword form.
    std::string KeywordString(const std::string& database = "postgres") const;
    // A database created for the caller (dropped first if it exists).
    std::string CreateDatabase(const std::string& name);

    void Stop();
    ~PgServer();

private:
    PgServer() = default;
    bool Start(std::string& error);
    std::string FBin, FDir, FData, FRunAs, FUser = "zeltest", FPassword;
    int FPort = 0;
    int FWatcher = -1;  // write end of the watcher's pipe
    bool FRunning = false;
};

}  // namespace zeltest
