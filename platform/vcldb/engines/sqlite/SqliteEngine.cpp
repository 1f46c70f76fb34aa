// The SQLite engine: the SQLite 3 C API on a database file that must exist.
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "engines/Engine_p.h"

namespace vcl::dbengine {

namespace {

class SqliteConnection;

// Turns an SQLite error into an EDatabaseError. Codes may be extended ones, whose low byte is the
// primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY. The message belongs
// to the latest call on the connection, so no other call should come between the failure and this
// one.
[[noreturn]] void Fail(sqlite3* db, int rc, const String& where, const String& what) {
    String msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB) throw EDatabaseError(where + " is not an SQLite database (" + msg + ")");
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw EDatabaseError(where + " is locked by another user (" + msg + ")" + (what.empty() ? "" : ": " + what));
    throw EDatabaseError((what.empty() ? String() : what + ": ") + msg + " (" + where + ")");
}

// Owns a compiled statement and finalizes it. FWhere refers to the connection's own string, so the
// statement must not be used once the connection object is gone.
class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* st, const String& where) : FDb(db), FSt(st), FWhere(where) {}
    ~SqliteStatement() override { sqlite3_finalize(FSt); }

    // SQLite makes its own copy of text and bytes, so the caller may change or free the value at
    // once. BindKept passes the pointer without a copy, so there the value must stay alive and
    // unchanged until Reset.
    void Bind(int index, const TDBValue& v) override { BindWith(index, v, SQLITE_TRANSIENT); }
    // Reset clears the bindings, so no pointer to the value outlives it.
    void BindKept(int index, const TDBValue& v) override { BindWith(index, v, SQLITE_STATIC); }

    bool Step() override {
        int rc = sqlite3_step(FSt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Ends the failed run so the statement can be used again. The reset reports the same error
        // once more, so Fail still reads the step's message. After a false return too, call Reset
        // before stepping again, since sqlite3_step would otherwise start the statement over.
        sqlite3_reset(FSt);
        Fail(FDb, rc, FWhere, String());
    }

    int ColumnCount() const override { return sqlite3_column_count(FSt); }

    void Column(int index, TDBValue& out) override {
        // SQLite stores a type with each value, so the kind follows the row at hand and not the
        // declared column type; one column can give integers in one row and text in the next.
        switch (sqlite3_column_type(FSt, index)) {
        case SQLITE_NULL: out.kind = TDBValue::vNull; out.s.clear(); break;
        case SQLITE_INTEGER: out.kind = TDBValue::vInt; out.i = sqlite3_column_int64(FSt, index); out.s.clear(); break;
        case SQLITE_FLOAT: out.kind = TDBValue::vFloat; out.f = sqlite3_column_double(FSt, index); out.s.clear(); break;
        case SQLITE_TEXT: {
            // The text is fetched before its length, because sqlite3_column_text may convert the
            // value and the byte count must be that of the converted text.
            auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FSt, index));
            out.kind = TDBValue::vText;
            out.s.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(FSt, index)));
            break;
        }
        default: {
            auto* p = static_cast<const char*>(sqlite3_column_blob(FSt, index));
            out.kind = TDBValue::vBlob;
            // SQLite returns a null pointer for a blob of length zero, and assign must not be
            // given one.
            out.s.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(FSt, index)));
            break;
        }
        }
    }

    void Reset() override {
        sqlite3_reset(FSt);
        // sqlite3_reset alone keeps the bound values. Clearing them makes the parameters NULL and
        // drops the pointers that BindKept handed over.
        sqlite3_clear_bindings(FSt);
    }

private:
    void BindWith(int index, const TDBValue& v, sqlite3_destructor_type keep) {
        // SQLite numbers parameters from 1. An index out of range comes back as an error code and
        // ends in Fail, as does binding to a statement that is still returning rows, so Reset
        // comes first.
        int i = index + 1, rc;
        switch (v.kind) {
        case TDBValue::vNull: rc = sqlite3_bind_null(FSt, i); break;
        case TDBValue::vInt: rc = sqlite3_bind_int64(FSt, i, v.i); break;
        case TDBValue::vFloat: rc = sqlite3_bind_double(FSt, i, v.f); break;
        case TDBValue::vText: rc = sqlite3_bind_text64(FSt, i, v.s.data(), v.s.size(), keep, SQLITE_UTF8); break;
        default: rc = sqlite3_bind_blob64(FSt, i, v.s.data(), v.s.size(), keep); break;
        }
        if (rc != SQLITE_OK) Fail(FDb, rc, FWhere, "cannot bind a value");
    }

    sqlite3* FDb;
    sqlite3_stmt* FSt;
    const String& FWhere;
};

// The first argument must already be in upper case, as must the part looked for.
bool Contains(const String& upper, const char* part) { return upper.find(part) != String::npos; }

// The field type of a declared column type, by SQLite's affinity rules with
// the common names told apart.
TFieldType TypeOf(const String& declared, int& size) {
    String t = UpperCase(declared);
    size = 0;
    // The number after the bracket is kept for whatever type follows: VARCHAR(40) gives 40, and
    // DECIMAL(10,2) gives 10 because atoi stops at the comma.
    if (auto p = t.find('('); p != String::npos) size = std::atoi(t.c_str() + p + 1);
    if (Contains(t, "BOOL")) return ftBoolean;
    // The order of the tests decides. BIGINT also contains INT and would become ftInteger if this
    // came later. As in SQLite's own rules, INT anywhere in the name is enough, so POINT counts as
    // an integer.
    if (Contains(t, "BIGINT") || Contains(t, "INT8")) return ftLargeint;
    if (Contains(t, "INT")) return ftInteger;
    if (Contains(t, "DATE") || Contains(t, "TIME")) return ftDateTime;
    if (Contains(t, "CHAR") && !Contains(t, "TEXT") && !Contains(t, "CLOB")) return ftString;
    if (Contains(t, "CLOB") || Contains(t, "TEXT")) return ftMemo;
    if (Contains(t, "GRAPHIC") || Contains(t, "IMAGE") || Contains(t, "PICTURE")) return ftGraphic;
    // A column declared without a type has blob affinity in SQLite.
    if (t.empty() || Contains(t, "BLOB") || Contains(t, "BINARY")) return ftBlob;
    if (Contains(t, "REAL") || Contains(t, "FLOA") || Contains(t, "DOUB") || Contains(t, "NUMERIC") || Contains(t, "DECIMAL"))
        return ftFloat;
    return ftString;
}

class SqliteConnection : public Connection {
public:
    SqliteConnection(const String& path, int busyTimeoutMs) : FWhere("SQLite database \"" + path + "\"") {
        struct stat sb {};
        if (path.empty()) throw EDatabaseError("No database file given");
        // SQLite's own message for a missing file or a folder is vague, so both are tested before
        // opening.
        if (::stat(path.c_str(), &sb) != 0)
            throw EDatabaseError("Cannot open " + FWhere + ": file not found");
        if (S_ISDIR(sb.st_mode)) throw EDatabaseError("Cannot open " + FWhere + ": it is a folder");
        // Without the CREATE flag a missing file is not created. NOMUTEX means that two threads
        // must not use the connection at the same time. SQLite reads the file only when the first
        // statement needs it, so a file of another kind is reported by a later call, through Fail.
        int rc = sqlite3_open_v2(path.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and must be
            // closed. The message is copied first, and the closing is done here because the
            // destructor does not run after a throw.
            String msg = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
            sqlite3_close(FDb);
            FDb = nullptr;
            throw EDatabaseError("Cannot open " + FWhere + ": " + msg);
        }
        sqlite3_extended_result_codes(FDb, 1);
        sqlite3_busy_timeout(FDb, busyTimeoutMs);
    }
    // Unlike sqlite3_close, this accepts statements that are not yet finalized; the handle is then
    // freed with the last of them.
    ~SqliteConnection() override { sqlite3_close_v2(FDb); }

    const char* EngineName() const override { return "SQLite"; }
    const String& Where() const override { return FWhere; }

    String Quote(const String& id) const override { return QuoteIdentifier(id); }
    String Param(int n) const override { return String(1, '?').append(std::to_string(n + 1)); }
    String Collate(const String& c) const override { return c.empty() ? String() : " COLLATE " + Quote(c); }
    bool NullsOrderClause() const override { return false; }

    std::unique_ptr<Statement> Prepare(const String& sql) override {
        sqlite3_stmt* st = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and run many times.
        int rc = sqlite3_prepare_v3(FDb, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) Fail(FDb, rc, FWhere, String());
        return std::make_unique<SqliteStatement>(FDb, st, FWhere);
    }

    void Exec(const String& sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &err);
        // This text is only freed: Fail reads the same message from the connection.
        if (err) sqlite3_free(err);
        if (rc != SQLITE_OK) Fail(FDb, rc, FWhere, String());
    }

    // A write takes the lock at once, so a busy database waits here (up to
    // the busy time) instead of failing halfway.
    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() noexcept override {
        // Outside a transaction ROLLBACK is an error, and SQLite may already have rolled back by
        // itself, for example when the disk is full. The call bypasses Exec because that throws.
        if (!sqlite3_get_autocommit(FDb)) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    void Lock(const Table&, bool exclusive) override {
        if (!exclusive) return;
        // The connection keeps every lock it takes from now on; taking the
        // write lock once holds it until the table closes.
        Exec("PRAGMA locking_mode = EXCLUSIVE");
        // An empty transaction is enough to take the lock, and in exclusive mode the COMMIT does
        // not release it. The lock covers the whole database file, not just this table. If another
        // connection is in the way, this waits for the busy time and then fails.
        Exec("BEGIN EXCLUSIVE");
        Exec("COMMIT");
    }

    Table Describe(const String& tableName) override {
        Table t;
        // The table as the schema spells it (names are case-blind in SQLite).
        bool withoutRowid = false;
        {
            // The name is matched without regard to case, and t.name then takes the schema's
            // spelling. The wr column is 1 for a WITHOUT ROWID table, which decides the kind of
            // key below.
            auto st = Prepare("SELECT name, type, wr FROM pragma_table_list WHERE schema = 'main' AND name = ?1 COLLATE NOCASE");
            st->Bind(0, TDBValue::Text(tableName));
            if (!st->Step()) throw EDatabaseError("Table \"" + tableName + "\" not found in " + FWhere);
            TDBValue v;
            st->Column(0, v);
            t.name = v.s;
            st->Column(1, v);
            if (v.s != "table")
                throw EDatabaseError("Table \"" + tableName + "\" in " + FWhere + " is a " + v.s +
                                     ": its rows have no usable key (no primary key, no rowid)");
            st->Column(2, v);
            withoutRowid = v.i != 0;
        }
        t.quoted = Quote(t.name);
        std::vector<std::pair<int, int>> pk;  // (position in key, column)
        bool rowidAlias = false;
        {
            auto st = Prepare("SELECT name, type, \"notnull\", pk, hidden FROM pragma_table_xinfo(?1)");
            st->Bind(0, TDBValue::Text(t.name));
            TDBValue v;
            while (st->Step()) {
                Column c;
                st->Column(4, v);
                long long hidden = v.i;
                if (hidden == 1) continue;  // a virtual table's hidden column
                st->Column(0, v);
                c.name = v.s;
                st->Column(1, v);
                String declared = v.kind == TDBValue::vText ? v.s : String();
                c.type = TypeOf(declared, c.size);
                st->Column(2, v);
                c.notNull = v.i != 0;
                c.readOnly = hidden == 2 || hidden == 3;  // generated columns
                st->Column(3, v);
                // pk is the position in the primary key counted from 1, or 0 for a column outside
                // it.
                if (v.i > 0) {
                    pk.emplace_back(static_cast<int>(v.i), static_cast<int>(t.columns.size()));
                    // A sole primary key column declared exactly INTEGER is another name for the
                    // rowid; INT or BIGINT is not.
                    if (SameText(declared, "INTEGER")) rowidAlias = true;
                }
                t.columns.push_back(std::move(c));
            }
        }
        // Puts the columns in key order. With columns a, b and PRIMARY KEY (b, a) the pairs are
        // (2,0) and (1,1); sorted, b comes first.
        std::sort(pk.begin(), pk.end());
        if (pk.size() != 1) rowidAlias = false;
        auto columnPart = [&](int col) {
            IndexPart p;
            p.column = col;
            p.expr = Quote(t.columns[static_cast<std::size_t>(col)].name);
            p.notNull = t.columns[static_cast<std::size_t>(col)].notNull;
            // NULL sorts lowest: first going up, last going down.
            p.nullsFirst = true;
            return p;
        };
        Index primary;
        primary.name = "PRIMARY";
        primary.unique = primary.primary = primary.constraint = true;
        if (withoutRowid) {
            for (auto& [pos, col] : pk) {
                IndexPart p = columnPart(col);
                // SQLite refuses NULL in the key of a WITHOUT ROWID table, even if the column does
                // not say NOT NULL.
                p.notNull = true;
                t.key.push_back(p);
            }
        } else {
            // The rowid is the key here even if another primary key is declared, because an
            // ordinary table accepts NULL in such a key. That primary key still appears below as
            // an index of its own.
            IndexPart r;
            // Needs the finished column list, since a column can hide the rowid's name.
            r.expr = RowidName(t);
            r.notNull = true;
            if (rowidAlias) {
                r.column = pk[0].second;
                t.columns[static_cast<std::size_t>(r.column)].notNull = true;
            }
            t.key.push_back(r);
        }
        // The key is also the first index of the table, under the name PRIMARY, before the ones
        // the schema lists.
        primary.parts = t.key;
        t.indexes.push_back(primary);

        auto list = Prepare("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1)");
        list->Bind(0, TDBValue::Text(t.name));
        std::vector<Index> found;
        TDBValue v;
        while (list->Step()) {
            Index ix;
            list->Column(0, v);
            ix.name = v.s;
            list->Column(1, v);
            ix.unique = v.i != 0;
            list->Column(2, v);
            ix.primary = v.s == "pk";
            // The origin is c for CREATE INDEX, u for a UNIQUE constraint and pk for the primary
            // key, so the last two count as constraints.
            ix.constraint = v.s != "c";
            list->Column(3, v);
            if (v.i != 0) continue;  // a partial index does not hold every row
            found.push_back(std::move(ix));
        }
        for (Index& ix : found) {
            // key = 1 leaves out the columns SQLite appends to an index to find the row.
            auto st = Prepare("SELECT cid, \"desc\", coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno");
            st->Bind(0, TDBValue::Text(ix.name));
            bool usable = true;
            while (st->Step()) {
                st->Column(0, v);
                long long cid = v.i;
                // One such part drops the whole index, because the remaining columns alone would
                // not describe its order.
                if (cid < 0) { usable = false; break; }  // an expression
                // cid counts the table's columns as table_xinfo lists them.
                IndexPart p = columnPart(static_cast<int>(cid));
                st->Column(1, v);
                p.desc = v.i != 0;
                // Replaces the value from columnPart, which assumes an ascending part: in a
                // descending one the NULLs come last.
                p.nullsFirst = !p.desc;
                st->Column(2, v);
                String coll = v.kind == TDBValue::vText ? v.s : String();
                p.collation = coll;
                ix.parts.push_back(p);
            }
            if (usable && !ix.parts.empty()) t.indexes.push_back(std::move(ix));
        }
        return t;
    }

private:
    String RowidName(const Table& t) const {
        // A column with one of these names hides the rowid under that name, so the first free one
        // is used. Case does not matter: a table with a column RowID gives _rowid_.
        for (const char* n : {"rowid", "_rowid_", "oid"}) {
            bool clash = false;
            for (const auto& c : t.columns)
                if (SameText(c.name, n)) clash = true;
            if (!clash) return n;
        }
        throw EDatabaseError("Table \"" + t.name + "\" in " + FWhere +
                             " has columns named rowid, _rowid_ and oid, which hide its row key");
    }

    sqlite3* FDb = nullptr;
    // The statements hold references to this string for their messages.
    String FWhere;
};

}  // namespace

// Returns an open connection or throws EDatabaseError. The timeout is how long a locked database
// is waited for.
std::unique_ptr<Connection> ConnectSqlite(const String& path, int busyTimeoutMs) {
    return std::make_unique<SqliteConnection>(path, busyTimeoutMs);
}

}  // namespace vcl::dbengine
