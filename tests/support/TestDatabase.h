#pragma once
// A fresh database for one test, on SQLite or on the run's own PostgreSQL
// server, with raw SQL for setting up tables and checking what was written.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zeltest {

enum class Engine { SQLite, PostgreSQL };
std::string EngineName(Engine e);

class TestDatabase {
public:
    // A new empty database; nullptr with Skip set when the engine's server
    // is not installed. Throws when it cannot be made.
    static std::unique_ptr<TestDatabase> Create(Engine e, std::string& Skip);
    ~TestDatabase();

    Engine engine() const { return FEngine; }
    // What TTable::DatabaseName takes.
    const std::string& DatabaseName() const { return FName; }
    // The SQLite file (empty for PostgreSQL).
    const std::string& Path() const { return FPath; }

    // Runs SQL with text parameters (?1 on SQLite, $1 on PostgreSQL; the
    // helper P(n) spells it); std::nullopt binds NULL. Throws std::runtime_error.
    void Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // The first column of the first row as text (nullopt for NULL or no row).
    std::optional<std::string> Query(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    std::string P(int n) const;
    // Inserts many rows in one transaction: the statement is run once per row.
    void Bulk(const std::string& sql, const std::vector<std::vector<std::optional<std::string>>>& rows);

private:
    TestDatabase() = default;
    Engine FEngine = Engine::SQLite;
    std::string FName, FPath, FDir;
    void* FHandle = nullptr;  // sqlite3* or PGconn*
};

}  // namespace zeltest
