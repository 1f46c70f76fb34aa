#pragma once
// The one engine interface inside the database part: a connection to an
// SQLite or PostgreSQL database, what it knows of a table, and prepared
// statements whose values are always bound as parameters. Not installed.

#include <memory>
#include <vector>

#include "vcl/DB.h"

namespace vcl::dbengine {

struct Column {
    String name;
    TFieldType type = ftString;
    int size = 0;
    bool notNull = false;
    bool readOnly = false;  // computed by the database
};

// One key part of an index, in the index's own order.
struct IndexPart {
    int column = -1;        // into Table::columns; -1 for the row key (rowid)
    String expr;            // the quoted column (or rowid)
    String collation;       // empty: the column's own
    bool desc = false;
    bool nullsFirst = false;  // in this part's order (ascending or descending)
    bool notNull = false;
};

struct Index {
    String name;
    bool unique = false;
    bool primary = false;
    bool constraint = false;  // made by a UNIQUE or PRIMARY KEY constraint, not CREATE INDEX
    std::vector<IndexPart> parts;
};

struct Table {
    String name;     // as the database spells it
    String quoted;   // ready for SQL
    std::vector<Column> columns;
    // The row key: the parts that find one row (rowid, or the primary key).
    std::vector<IndexPart> key;
    // The primary order (the row key's own index) first.
    std::vector<Index> indexes;
};

class Statement {
public:
    virtual ~Statement() = default;
    // Parameters count from 0.
    virtual void Bind(int index, const TDBValue& v) = 0;
    // As Bind, for a value the caller keeps unchanged until the next Reset:
    // an engine may then read it in place instead of copying it.
    virtual void BindKept(int index, const TDBValue& v) { Bind(index, v); }
    // Runs the statement on the first call; true while a row is there.
    virtual bool Step() = 0;
    virtual int ColumnCount() const = 0;
    virtual void Column(int index, TDBValue& out) = 0;
    // Ready to run again, with new bindings.
    virtual void Reset() = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual const char* EngineName() const = 0;
    // "database \"...\"" for messages, never with a password.
    virtual const String& Where() const = 0;
    virtual Table Describe(const String& tableName) = 0;
    virtual String Quote(const String& identifier) const = 0;
    // The placeholder of parameter n (from 0).
    virtual String Param(int n) const = 0;
    virtual String Collate(const String& collation) const = 0;
    // Whether ORDER BY takes NULLS FIRST/LAST (else nulls order as the engine's default).
    virtual bool NullsOrderClause() const = 0;
    virtual std::unique_ptr<Statement> Prepare(const String& sql) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;
    // Keeps other users out of the table while the connection lives;
    // Shared is what every other open asks for.
    virtual void Lock(const Table& t, bool exclusive) = 0;
};

// An SQL identifier in double quotes, inner quotes doubled (both engines' rule).
inline String QuoteIdentifier(const String& id) {
    String r;
    r.reserve(id.size() + 2);
    r.push_back('"');
    for (char c : id) {
        if (c == '"') r.push_back('"');
        r.push_back(c);
    }
    r.push_back('"');
    return r;
}

// DatabaseName chooses the engine (see DBTables.h).
std::unique_ptr<Connection> Connect(const String& databaseName, int busyTimeoutMs);
bool IsPostgresName(const String& databaseName);

std::unique_ptr<Connection> ConnectSqlite(const String& path, int busyTimeoutMs);
std::unique_ptr<Connection> ConnectPostgres(const String& conninfo);

}  // namespace vcl::dbengine
