// The database login dialog on an SQLite table of 10,000,000 users with a
// case-insensitive index on the name. A login check is timed from OK
// pressed (the click reaching the dialog) to OnRightPassword, for a
// random user with a plain password, against the same lookup through a raw
// prepared sqlite3 statement plus the same password comparison, in the same
// run; goal: ratio at most 1.2.
//
//   dblogin_bench [--users N] [benchmark options]
//
// The table is built once into $ZEL_BENCH_DATA (default /tmp/zeldlgs-bench)
// and kept for later runs.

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
std::string PasswordOf(long i) { return "pw-" + std::to_string(i * 7919 % 1000003); }

void Check(sqlite3* db, int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    std::fprintf(stderr, "dblogin_bench: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(2);
}

// The users table, built under another name and renamed into place.
void MakeTable() {
    const char* dir = std::getenv("ZEL_BENCH_DATA");
    std::string folder = dir && *dir ? dir : "/tmp/zeldlgs-bench";
    mkdir(folder.c_str(), 0700);
    g_path = folder + "/users-" + std::to_string(g_users) + ".sqlite";
    if (access(g_path.c_str(), F_OK) == 0) return;
    std::fprintf(stderr, "dblogin_bench: building %s (once)...\n", g_path.c_str());
    const std::string part = g_path + ".part";
    unlink(part.c_str());
    sqlite3* db = nullptr;
    Check(db, sqlite3_open(part.c_str(), &db), "open");
    sqlite3_create_function(
        db, "pw", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* c, int, sqlite3_value** v) {
            std::string s = PasswordOf(sqlite3_value_int64(v[0]));
            sqlite3_result_text(c, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr);
    const std::string sql =
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
        "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL, password TEXT NOT NULL);"
        "INSERT INTO users (id, name, password) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
        "WHERE i + 1 < " + std::to_string(g_users) + ") SELECT i, printf('user%08d', i), pw(i) FROM n;"
        "CREATE UNIQUE INDEX users_name ON users (name COLLATE NOCASE);";
    Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), "build");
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

// A left click as the window system delivers it: press, then release.
void Click(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Runs inside the login dialog's open form: each step first types a user
// name and its password into the form's edits (not timed; the text layout
// that costs comes before either side's timed part alike), then times Timed,
// which answers its seconds, or a negative number when the check failed.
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

// From the OK button's click reaching the dialog to OnRightPassword; the
// mouse press and release are delivered to the real button.
void BM_LoginCheck(benchmark::State& state) {
    LoginSetup s;
    Clock::time_point start, right;
    s.dlg.SetOnRightPassword([&](vcl::TObject*) { right = Clock::now(); });
    bool wrapped = false;
    InsideLoginForm(state, s.dlg, [&](TPasswordForm& f, long) {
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
        right = {};
        Click(f.BitBtn1->Widget());
        return Seconds(start, right);
    });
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
        Click(f.BitBtn1->Widget());
        return Seconds(start, right);
    });
}

// The baseline: a raw prepared statement on the same file, the same
// comparison, the same users, inside the same open form.
void BM_RawLookup(benchmark::State& state) {
    LoginSetup s;
    sqlite3* db = nullptr;
    Check(db, sqlite3_open_v2(g_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), "open");
    sqlite3_stmt* st = nullptr;
    Check(db, sqlite3_prepare_v2(db, "SELECT password FROM users WHERE name = ?1 COLLATE NOCASE LIMIT 1", -1, &st, nullptr),
          "prepare");
    InsideLoginForm(state, s.dlg, [&](TPasswordForm&, long i) {
        const std::string name = Typed(i), typed = PasswordOf(i);
        const Clock::time_point start = Clock::now();
        bool right = false;
        sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            vcl::String stored(p, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
            right = ZELTDBPasswordDlg::PasswordMatches(stored, typed);
        }
        sqlite3_reset(st);
        return right ? Seconds(start, Clock::now()) : -1.0;
    });
    sqlite3_finalize(st);
    sqlite3_close(db);
}

BENCHMARK(BM_RawLookup)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0)->Repetitions(5);
BENCHMARK(BM_LoginCheck)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0)->Repetitions(5);
BENCHMARK(BM_LoginClick)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--users") && i + 1 < argc) g_users = std::atol(argv[++i]);
        else args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    zelbench::StartHeadless(n, args.data());
    benchmark::Initialize(&n, args.data());
    MakeTable();
    zelbench::Results results;
    benchmark::RunSpecifiedBenchmarks(&results);
    const double raw = results.Us("BM_RawLookup"), login = results.Us("BM_LoginCheck");
    if (raw > 0 && login > 0) {
        const double ratio = login / raw;
        std::printf("\nlogin check on %ld users: %.2f us from OK pressed to OnRightPassword, raw prepared lookup "
                    "plus the same comparison %.2f us: ratio %.2f (goal <= 1.2) %s\n",
                    g_users, login, raw, ratio, ratio <= 1.2 ? "PASS" : "FAIL");
        std::printf("the whole mouse click on OK, the button's own repaint included: %.2f us\n",
                    results.Us("BM_LoginClick"));
    }
    benchmark::Shutdown();
    return 0;
}
