// The database login dialog on an SQLite table of 10,000,000 users with a
// case-insensitive index on the name. A login check is timed from OK
// pressed (the click reaching the dialog) to OnRightPassword, for a
// random user with a plain password, against db_bench's raw prepared
// sqlite3 lookup of the user's record plus the same password comparison, in
// the same run; goal: ratio at most 1.2.
//
//   dblogin_bench [--users N] [benchmark options]
//
// The table is db_bench's (made by whichever of the two runs first) and
// stays in the benchmarks' build folder for later runs.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ZELTDBPasswordDlg.h"
#include "vcl/DBTables.h"

namespace {

using Clock = std::chrono::steady_clock;

long g_users = 10'000'000;
std::string g_path;

std::string UserName(long i) {
    char b[32];
    std::snprintf(b, sizeof b, "user%08ld", i);
    return b;
}

// The table is the one db_bench makes, so either benchmark may make it
// first: row r holds the user numbered r * mult modulo the row count and
// the password "pw" + r.
long Multiplier() {
    long mult = 7919;
    while (std::gcd(mult, g_users) != 1) mult += 2;
    return mult;
}

// The row of user number n: n times the inverse of the multiplier.
long RowOf(long n) {
    static const long inverse = [] {
        long long t = 0, nt = 1, r = g_users, nr = Multiplier();
        while (nr) {
            long long q = r / nr;
            t -= q * nt;
            std::swap(t, nt);
            r -= q * nr;
            std::swap(r, nr);
        }
        return static_cast<long>(t < 0 ? t + g_users : t);
    }();
    return static_cast<long>(static_cast<__int128>(n) * inverse % g_users);
}

std::string PasswordOf(long n) { return "pw" + std::to_string(RowOf(n)); }

void Check(sqlite3* db, int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    std::fprintf(stderr, "dblogin_bench: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(2);
}

// Written under another name and renamed into place once whole; the index
// is built after the rows, as db_bench does.
void MakeTable() {
    g_path = std::string(ZEL_BENCH_DIR) + "/db_bench_users_" + std::to_string(g_users) + ".db";
    if (access(g_path.c_str(), F_OK) == 0) return;
    std::fprintf(stderr, "dblogin_bench: generating %ld users in %s ...\n", g_users, g_path.c_str());
    const std::string part = g_path + ".part";
    unlink(part.c_str());
    sqlite3* db = nullptr;
    Check(db, sqlite3_open(part.c_str(), &db), "open");
    Check(db, sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;"
                               "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL, password TEXT NOT NULL);"
                               "BEGIN", nullptr, nullptr, nullptr), "create");
    sqlite3_stmt* st = nullptr;
    Check(db, sqlite3_prepare_v2(db, "INSERT INTO users (name, password) VALUES (?1, ?2)", -1, &st, nullptr), "prepare");
    const long mult = Multiplier();
    for (long r = 0; r < g_users; ++r) {
        const std::string n = UserName(static_cast<long>(static_cast<__int128>(r) * mult % g_users)),
                          pw = "pw" + std::to_string(r);
        sqlite3_bind_text(st, 1, n.c_str(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, pw.c_str(), static_cast<int>(pw.size()), SQLITE_TRANSIENT);
        Check(db, sqlite3_step(st), "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(db, sqlite3_exec(db, "COMMIT; CREATE INDEX users_name ON users (name COLLATE NOCASE);", nullptr, nullptr, nullptr),
          "index");
    sqlite3_close(db);
    if (rename(part.c_str(), g_path.c_str()) != 0) {
        std::perror("dblogin_bench: rename");
        std::exit(2);
    }
}

// The same random users for both sides, typed in another letter case than
// stored, so that the case-insensitive index does the matching.
const std::vector<long>& Picks() {
    static const std::vector<long> picks = [] {
        std::mt19937_64 rng(20261218);
        std::uniform_int_distribution<long> d(0, g_users - 1);
        std::vector<long> v(4096);
        for (long& x : v) x = d(rng);
        return v;
    }();
    return picks;
}

std::string Typed(long i) {
    std::string n = UserName(i);
    n[0] = 'U';
    return n;
}

// Runs inside the login dialog's open form: each step first types a user
// name and its password into the form's edits (not timed), then times
// Timed, which answers its seconds, or a negative number when a check failed.
template <class Timed>
void InsideLoginForm(benchmark::State& state, TZELDBPasswordDlg& dlg, Timed timed) {
    bool ran = false, failed = false;
    QTimer::singleShot(0, [&] {
        TPasswordForm* f = ZELTDBPasswordDlg::LoginForm;
        std::size_t k = 0;
        for (auto _ : state) {
            const long i = Picks()[k++ % Picks().size()];
            f->USER->SetText(Typed(i));
            f->PASS->SetText(PasswordOf(i));
            f->SetModalResult(vcl::mrNone);
            const double seconds = timed(*f, i);
            if (seconds < 0) failed = true;
            state.SetIterationTime(seconds < 0 ? 0 : seconds);
        }
        ran = true;
        f->Close();
    });
    dlg.Execute();
    if (!ran) state.SkipWithError("the login form did not open");
    else if (failed) state.SkipWithError("a login check failed");
}

struct LoginSetup {
    vcl::TTable table{nullptr};
    vcl::TDataSource source{nullptr};
    TZELDBPasswordDlg dlg{nullptr};
    LoginSetup() {
        table.SetDatabaseName(g_path);
        table.SetTableName("users");
        source.SetDataSet(&table);
        dlg.SetDataSource(&source);
        dlg.SetUserName("name");
        dlg.SetPassword("password");
    }
};

double Seconds(Clock::time_point from, Clock::time_point to) {
    return to == Clock::time_point{} ? -1.0 : std::chrono::duration<double>(to - from).count();
}

// The raw side: db_bench's raw lookup (a prepared statement on the same
// file that reads the user's record), then the same comparison.
class RawLookup {
public:
    RawLookup() {
        Check(FDb, sqlite3_open_v2(g_path.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr), "open");
        Check(FDb,
              sqlite3_prepare_v3(FDb, "SELECT id, name, password FROM users WHERE name = ?1 COLLATE NOCASE LIMIT 1",
                                 -1, SQLITE_PREPARE_PERSISTENT, &FSt, nullptr),
              "prepare");
    }
    ~RawLookup() {
        sqlite3_finalize(FSt);
        sqlite3_close(FDb);
    }
    // Seconds of one check, or -1 when the password did not match.
    double Time(const std::string& name, const std::string& typed) {
        const Clock::time_point start = Clock::now();
        bool right = false;
        sqlite3_bind_text(FSt, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(FSt) == SQLITE_ROW) {
            long long id = sqlite3_column_int64(FSt, 0);
            benchmark::DoNotOptimize(id);
            vcl::String found(Text(1)), stored(Text(2));
            benchmark::DoNotOptimize(found);
            right = ZELTDBPasswordDlg::PasswordMatches(stored, typed);
        }
        sqlite3_reset(FSt);
        return right ? Seconds(start, Clock::now()) : -1.0;
    }

private:
    vcl::String Text(int column) const {
        return vcl::String(reinterpret_cast<const char*>(sqlite3_column_text(FSt, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(FSt, column)));
    }
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FSt = nullptr;
};

// Each step checks one random user both ways, in turn first the dialog and
// then the raw lookup, then the other way round, so that neither side
// always finds the pages the other just read, and a change in the machine's
// load meets both alike. The dialog's check runs from the OK button's click
// reaching the dialog to OnRightPassword (the mouse press and release are
// delivered to the real button); its time is the step's, the raw lookup's
// is the counter raw_us.
void BM_LoginAgainstRaw(benchmark::State& state) {
    LoginSetup s;
    RawLookup raw;
    Clock::time_point start, right;
    s.dlg.SetOnRightPassword([&](vcl::TObject*) { right = Clock::now(); });
    bool wrapped = false;
    double rawSeconds = 0;
    long step = 0;
    InsideLoginForm(state, s.dlg, [&](TPasswordForm& f, long i) {
        if (!wrapped) {
            vcl::TNotifyEvent ok = f.BitBtn1->OnClick;
            f.BitBtn1->OnClick = vcl::TNotifyEvent(
                [&start, ok](vcl::TObject* sender) {
                    start = Clock::now();
                    ok(sender);
                },
                ok.HandlerName());
            wrapped = true;
        }
        auto login = [&] {
            right = {};
            zelbench::Click(f.BitBtn1->Widget());
            return Seconds(start, right);
        };
        double dialog = 0, direct = 0;
        if (step++ % 2 == 0) {
            dialog = login();
            direct = raw.Time(Typed(i), PasswordOf(i));
        } else {
            direct = raw.Time(Typed(i), PasswordOf(i));
            dialog = login();
        }
        if (direct < 0) return -1.0;
        rawSeconds += direct;
        return dialog;
    });
    state.counters["raw_us"] = benchmark::Counter(rawSeconds * 1e6, benchmark::Counter::kAvgIterations);
}

// The whole click, from the mouse press on OK (the button repaints itself
// pressed) to OnRightPassword: for the record, not for the ratio.
void BM_LoginClick(benchmark::State& state) {
    LoginSetup s;
    Clock::time_point right;
    s.dlg.SetOnRightPassword([&](vcl::TObject*) { right = Clock::now(); });
    InsideLoginForm(state, s.dlg, [&](TPasswordForm& f, long) {
        right = {};
        const Clock::time_point start = Clock::now();
        zelbench::Click(f.BitBtn1->Widget());
        return Seconds(start, right);
    });
}

BENCHMARK(BM_LoginAgainstRaw)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0)->Repetitions(5);
BENCHMARK(BM_LoginClick)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--users") && i + 1 < argc) g_users = std::atol(argv[++i]);
        else args.push_back(argv[i]);
    }
    zelbench::StartHeadless(static_cast<int>(args.size()), args.data());
    MakeTable();
    zelbench::Results results;
    if (!zelbench::RunBenchmarks(args, results)) return 1;
    const double login = results.Us("BM_LoginAgainstRaw"), raw = results.Counter("BM_LoginAgainstRaw", "raw_us");
    if (raw > 0 && login > 0) {
        const double ratio = login / raw;
        std::printf("\nlogin check on %ld users: %.2f us from OK pressed to OnRightPassword, raw prepared lookup "
                    "plus the same comparison %.2f us: ratio %.2f (goal <= 1.2) %s\n",
                    g_users, login, raw, ratio, ratio <= 1.2 ? "PASS" : "FAIL");
        std::printf("the whole mouse click on OK, the button's own repaint included: %.2f us\n",
                    results.Us("BM_LoginClick"));
    }
    return 0;
}
