/*
 * Gives a test its own database behind one interface for two engines. Create opens either a file
 * in a new temporary folder or a new database on the shared PgServer, and stores the connection in
 * FHandle, whose real type FEngine decides. Exec and Bulk pass statements with parameters to Query
 * or to the engine directly, and errors from the statements they run surface as std::runtime_error
 * carrying the SQL and the engine's message. The destructor closes the connection before it
 * deletes the folder.
 */
#include "TestDatabase.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "PgServer.h"

namespace zeltest {

std::string EngineName(Engine e) { return e == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

namespace {

// These casts are unchecked: call each only after FEngine has told which library made the handle.
sqlite3* Lite(void* h) { return static_cast<sqlite3*>(h); }
PGconn* Pg(void* h) { return static_cast<PGconn*>(h); }

}  // namespace

std::unique_ptr<TestDatabase> TestDatabase::Create(Engine e, std::string& Skip) {
    std::unique_ptr<TestDatabase> db(new TestDatabase());
    db->FEngine = e;
    static std::atomic<int> counter{0};
    // Both engines draw on the same counter, so names do not repeat within a process. The third
    // database of process 4711 would be zeltest_4711_3 on PostgreSQL.
    int n = ++counter;
    if (e == Engine::SQLite) {
        // A folder for each database also catches the journal files SQLite puts beside its file,
        // so removing the folder removes them too.
        char tmpl[] = "/tmp/zel-db-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary folder");
        db->FDir = tmpl;
        db->FPath = db->FDir + "/test" + std::to_string(n) + ".db";
        db->FName = db->FPath;
        sqlite3* h = nullptr;
        if (sqlite3_open(db->FPath.c_str(), &h) != SQLITE_OK) throw std::runtime_error("cannot create " + db->FPath);
        db->FHandle = h;
        return db;
    }
    PgServer* s = PgServer::Get();
    if (!s) {
        // Missing binaries let the test be skipped, while an installed server that fails to start
        // is an error and throws.
        if (!PgServer::SkipReason().empty()) { Skip = PgServer::SkipReason(); return nullptr; }
        throw std::runtime_error("the PostgreSQL test server did not start: " + PgServer::StartError());
    }
    std::string name = "zeltest_" + std::to_string(getpid()) + "_" + std::to_string(n);
    db->FName = s->CreateDatabase(name);
    PGconn* c = PQconnectdb(s->KeywordString(name).c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect: " + msg);
    }
    // Keeps notices, such as those about implicitly created objects or skipped drops, out of the
    // test output.
    PQclear(PQexec(c, "SET client_min_messages = warning"));
    db->FHandle = c;
    return db;
}

TestDatabase::~TestDatabase() {
    if (FEngine == Engine::SQLite) {
        sqlite3_close_v2(Lite(FHandle));
        // With an error code, remove_all reports failure without throwing, which a destructor must
        // not do. A PostgreSQL database is not dropped here; it goes when the server's folder is
        // removed.
        std::error_code ec;
        if (!FDir.empty()) std::filesystem::remove_all(FDir, ec);
    } else if (FHandle) {
        PQfinish(Pg(FHandle));
    }
}

std::string TestDatabase::P(int n) const { return (FEngine == Engine::SQLite ? "?" : "$") + std::to_string(n); }

// Runs a single statement, as a prepared call takes no more on PostgreSQL. An empty text comes
// back as "", distinct from the nullopt of NULL or no row.
std::optional<std::string> TestDatabase::Query(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    if (FEngine == Engine::SQLite) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Lite(FHandle), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(Lite(FHandle)));
        // SQLite counts parameters from 1, so params[0] binds to ?1. The length is passed along,
        // which keeps NUL bytes inside a value; SQLITE_TRANSIENT makes SQLite take its own copy.
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i]) sqlite3_bind_text(st, static_cast<int>(i + 1), params[i]->data(), static_cast<int>(params[i]->size()), SQLITE_TRANSIENT);
            else sqlite3_bind_null(st, static_cast<int>(i + 1));
        }
        std::optional<std::string> out;
        // Only the first row is read, but the statement is stepped to its end so that all its
        // effects happen and an error in a later row is still reported.
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            // The pointer is null for a zero-length blob, hence the fallback to "".
            const void* p = sqlite3_column_blob(st, 0);
            out = std::string(static_cast<const char*>(p ? p : ""), static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
        while (rc == SQLITE_ROW) rc = sqlite3_step(st);
        // Taken before the statement is finalized, while the message still belongs to the last
        // step.
        std::string err = sqlite3_errmsg(Lite(FHandle));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + err);
        return out;
    }
    std::vector<const char*> vals;
    // The pointers refer into params, and a null one sends NULL. Text parameters carry no length
    // here, so a value ends at its first NUL on PostgreSQL.
    for (const auto& p : params) vals.push_back(p ? p->c_str() : nullptr);
    PGresult* r = PQexecParams(Pg(FHandle), sql.c_str(), static_cast<int>(vals.size()), nullptr, vals.data(), nullptr, nullptr, 0);
    auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(sql + ": " + msg);
    }
    std::optional<std::string> out;
    if (PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
        out = std::string(PQgetvalue(r, 0, 0), static_cast<std::size_t>(PQgetlength(r, 0, 0)));
    PQclear(r);
    return out;
}

// Without parameters the SQL may hold several statements separated by semicolons, as both direct
// calls accept that. With parameters it goes through Query, one statement at a time, and any value
// returned is dropped.
void TestDatabase::Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    if (FEngine == Engine::SQLite && params.empty()) {
        char* err = nullptr;
        if (sqlite3_exec(Lite(FHandle), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "";
            // SQLite allocated this message, so it must be freed with SQLite's own function, after
            // the copy.
            sqlite3_free(err);
            throw std::runtime_error(sql + ": " + msg);
        }
        return;
    }
    if (FEngine == Engine::PostgreSQL && params.empty()) {
        PGresult* r = PQexec(Pg(FHandle), sql.c_str());
        auto st = PQresultStatus(r);
        std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw std::runtime_error(sql + ": " + msg);
        return;
    }
    Query(sql, params);
}

// One transaction spares a commit for each row, which on SQLite would mean a disk sync every time.
void TestDatabase::Bulk(const std::string& sql, const std::vector<std::vector<std::optional<std::string>>>& rows) {
    Exec("BEGIN");
    if (FEngine == Engine::SQLite) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Lite(FHandle), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(Lite(FHandle)));
        // The statement is compiled once and reused. Resetting it keeps the old bindings, so all
        // rows need the same number of values: a shorter row would reuse the tail of the one
        // before.
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (row[i]) sqlite3_bind_text(st, static_cast<int>(i + 1), row[i]->data(), static_cast<int>(row[i]->size()), SQLITE_TRANSIENT);
                else sqlite3_bind_null(st, static_cast<int>(i + 1));
            }
            // Only a finished statement counts as success, so SQL that returns rows throws here on
            // SQLite.
            if (sqlite3_step(st) != SQLITE_DONE) {
                std::string msg = sqlite3_errmsg(Lite(FHandle));
                sqlite3_finalize(st);
                throw std::runtime_error(sql + ": " + msg);
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    } else {
        for (const auto& row : rows) Query(sql, row);
    }
    Exec("COMMIT");
}

}  // namespace zeltest
