// The PostgreSQL engine: libpq, with every value sent as a parameter of a
// prepared statement (text, bytes in binary) and results read as text.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engines/Engine_p.h"

namespace vcl::dbengine {

namespace {

// Type oids of the built-in types (pg_type.h).
enum : Oid {
    BOOLOID = 16, BYTEAOID = 17, CHAROID = 18, NAMEOID = 19, INT8OID = 20, INT2OID = 21, INT4OID = 23,
    TEXTOID = 25, OIDOID = 26, FLOAT4OID = 700, FLOAT8OID = 701, BPCHAROID = 1042, VARCHAROID = 1043,
    DATEOID = 1082, TIMEOID = 1083, TIMESTAMPOID = 1114, TIMESTAMPTZOID = 1184, NUMERICOID = 1700
};

// Messages from libpq end in a newline, which would break the line when more text follows. Only
// trailing newlines and spaces go: "no such host\n" becomes "no such host".
String Trim(String s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Owns one PGresult and can only be moved, so PQclear runs once for it however the scope is left,
// a throw included. A null pointer is allowed, since libpq returns null when it runs out of
// memory.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* p) : r(p) {}
    ~Result() { if (r) PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // The source is left null, so its destructor has nothing to clear.
    Result(Result&& o) noexcept : r(o.r) { o.r = nullptr; }
    Result& operator=(Result&& o) noexcept {
        // The old result is cleared before the new one is taken over. Without the self test,
        // assigning a Result to itself would free what it is meant to keep.
        if (this != &o) { if (r) PQclear(r); r = o.r; o.r = nullptr; }
        return *this;
    }
};

// Gives the field type that Describe reports for a column. PgStatement::Column decodes values with
// its own switch, so a new type may need a case in both: a date is ftDateTime here but its value
// travels as text, and a boolean travels as the integer 0 or 1. Types not listed, such as uuid,
// become ftString.
TFieldType TypeOf(Oid t) {
    switch (t) {
    case BOOLOID: return ftBoolean;
    case INT2OID: case INT4OID: return ftInteger;
    case INT8OID: case OIDOID: return ftLargeint;
    case FLOAT4OID: case FLOAT8OID: case NUMERICOID: return ftFloat;
    case DATEOID: case TIMEOID: case TIMESTAMPOID: case TIMESTAMPTZOID: return ftDateTime;
    case TEXTOID: return ftMemo;
    case BYTEAOID: return ftBlob;
    default: return ftString;
    }
}

class PgConnection;

// A prepared statement that lives on the server under FName. The cycle is Bind, Step until it
// returns false with Column in between, then Reset. The first Step runs the statement and receives
// the whole result; later ones only move FRow through it. The destructor still uses the
// connection, so the connection object must outlive its statements.
class PgStatement : public Statement {
public:
    PgStatement(PgConnection& c, String name, int nparams) : FConn(c), FName(std::move(name)), FParams(static_cast<std::size_t>(nparams)) {}
    ~PgStatement() override;

    // Indexes count from 0, the message from 1 to match $1. Values are read only by the first Step
    // after a Reset, so a Bind later in the run has no effect on it, and the next Reset discards
    // it.
    void Bind(int index, const TDBValue& v) override {
        if (index < 0 || static_cast<std::size_t>(index) >= FParams.size())
            throw EDatabaseError("Parameter " + IntToStr(index + 1) + " is not in the statement");
        FParams[static_cast<std::size_t>(index)] = v;
    }
    bool Step() override;
    int ColumnCount() const override { return FColumns; }
    void Column(int index, TDBValue& out) override;
    // Clearing FRan is what makes the next Step execute again. The parameters go back to NULL, so
    // the ones with a value must be bound anew for the next run.
    void Reset() override {
        FResult = Result(nullptr);
        FRow = -1;
        FRan = false;
        for (auto& p : FParams) p = TDBValue();
    }
    // Lets Prepare supply the count from the server's description, so ColumnCount answers before
    // the first Step. Step then replaces it with the count of the real result.
    void SetColumnCount(int n) { FColumns = n; }

private:
    PgConnection& FConn;
    String FName;
    std::vector<TDBValue> FParams;
    Result FResult{nullptr};
    // The current row in FResult. It stands at -1 before the first row because Step increments it
    // before comparing.
    int FRow = -1;
    bool FRan = false;
    int FColumns = 0;
    // Type oids of the result columns, filled when the statement runs; Column picks its decoding
    // by them.
    std::vector<Oid> FTypes;
};

// One session with the server, used for one table at a time: Describe stores the table's oid in
// FTableOid and Lock uses it as the lock key, so Describe has to come first.
class PgConnection : public Connection {
public:
    explicit PgConnection(const String& conninfo) {
        // What the messages name: never the password.
        char* err = nullptr;
        // The string is parsed here only to build FWhere; the connection itself is made from the
        // unchanged string below. The parser's error text is freed and not shown, because it can
        // quote pieces of the string.
        PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
        if (!opts) {
            if (err) PQfreemem(err);
            throw EDatabaseError("Cannot connect to PostgreSQL: the connection string is not valid");
        }
        String host, port, db, user;
        // The array ends at a null keyword. Options that were not given have a null value.
        for (PQconninfoOption* o = opts; o->keyword; ++o) {
            if (!o->val) continue;
            String k = o->keyword;
            // A host name wins over hostaddr whichever comes first: hostaddr is taken only while
            // host is empty, and a later host replaces it.
            if (k == "host" || (k == "hostaddr" && host.empty())) host = o->val;
            else if (k == "port") port = o->val;
            else if (k == "dbname") db = o->val;
            else if (k == "user") user = o->val;
        }
        PQconninfoFree(opts);
        // Without a dbname, libpq uses the user name as the database name, so the message does
        // too. For example, "host=db1 port=5433 dbname=shop user=app" gives: PostgreSQL database
        // "shop" on db1:5433 as user "app".
        FWhere = "PostgreSQL database \"" + (db.empty() ? user : db) + "\"";
        if (!host.empty() || !port.empty()) FWhere += " on " + (host.empty() ? String("localhost") : host) + (port.empty() ? "" : ":" + port);
        if (!user.empty()) FWhere += " as user \"" + user + "\"";

        // A bounded wait for an unreachable host unless the string says otherwise.
        const char* keys[] = {"connect_timeout", "client_encoding", "dbname", nullptr};
        const char* vals[] = {"10", "UTF8", conninfo.c_str(), nullptr};
        FConn = PQconnectdbParams(keys, vals, 1);
        // A failed attempt usually still returns a connection object, which holds the message and
        // must be finished. The message is copied first, and the object is released here because
        // the destructor does not run when a constructor throws.
        if (!FConn || PQstatus(FConn) != CONNECTION_OK) {
            String msg = FConn ? Trim(PQerrorMessage(FConn)) : String("out of memory");
            if (FConn) PQfinish(FConn);
            FConn = nullptr;
            throw EDatabaseError("Cannot connect to " + FWhere + ": " + msg);
        }
        // Notices are the server's chatter, not errors: they stay off the console.
        PQsetNoticeProcessor(FConn, [](void*, const char*) {}, nullptr);
        // The server then does not send plain notices at all; the empty processor above drops what
        // still arrives, such as warnings.
        Exec("SET client_min_messages = warning");
    }
    ~PgConnection() override {
        FClosing = true;
        if (FConn) PQfinish(FConn);
    }

    const char* EngineName() const override { return "PostgreSQL"; }
    const String& Where() const override { return FWhere; }
    PGconn* Raw() const { return FConn; }
    bool Closing() const { return FClosing; }

    String Quote(const String& id) const override { return QuoteIdentifier(id); }
    // Parameters are numbered from 0 in the engine and from 1 in PostgreSQL, so Param(0) gives
    // "$1".
    String Param(int n) const override { return String(1, '$').append(std::to_string(n + 1)); }
    // The name goes in as it is: Describe fetches collations already quoted and with their schema,
    // so quoting again would turn schema and name into one identifier.
    String Collate(const String& c) const override { return c.empty() ? String() : " COLLATE " + c; }
    bool NullsOrderClause() const override { return true; }

    // A lost connection is tested first, since the statement's own error would then hide the real
    // cause. The result may be null, in which case the message comes from the connection. The text
    // is copied before the throw, because unwinding frees the caller's result.
    [[noreturn]] void Fail(const PGresult* r, const String& what) const {
        if (PQstatus(FConn) == CONNECTION_BAD)
            throw EDatabaseError("Lost the connection to " + FWhere + ": " + Trim(PQerrorMessage(FConn)));
        String msg;
        if (r) {
            const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
            msg = primary ? primary : Trim(PQresultErrorMessage(r));
            if (detail) msg += " (" + String(detail) + ")";
        } else {
            msg = Trim(PQerrorMessage(FConn));
        }
        throw EDatabaseError((what.empty() ? String() : what + ": ") + msg + " (" + FWhere + ")");
    }

    // Statements that return rows end in PGRES_TUPLES_OK, others in PGRES_COMMAND_OK. libpq
    // reports a null result as a fatal error, so null needs no test of its own.
    static bool Ok(const PGresult* r) {
        auto s = PQresultStatus(r);
        return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
    }

    void Exec(const char* sql) {
        Result r(PQexec(FConn, sql));
        if (!Ok(r.r)) Fail(r.r, String());
    }

    // Parameters go as text without types, so the server infers them; that is why the queries
    // cast, as in $1::oid. The pointers refer into params, which stays alive for the call. NULL
    // cannot be passed this way.
    Result Query(const String& sql, const std::vector<String>& params) {
        std::vector<const char*> vals;
        for (const auto& p : params) vals.push_back(p.c_str());
        Result r(PQexecParams(FConn, sql.c_str(), static_cast<int>(vals.size()), nullptr, vals.data(), nullptr, nullptr, 0));
        if (!Ok(r.r)) Fail(r.r, String());
        return r;
    }

    // The counter gives a name not yet used in this session, "zel_1" first, and it moves on even
    // if the statement fails. Preparing does not tell how many parameters and columns there are,
    // so a second request asks the server to describe the statement.
    std::unique_ptr<Statement> Prepare(const String& sql) override {
        String name = "zel_" + std::to_string(++FCounter);
        Result r(PQprepare(FConn, name.c_str(), sql.c_str(), 0, nullptr));
        if (!Ok(r.r)) Fail(r.r, String());
        Result d(PQdescribePrepared(FConn, name.c_str()));
        if (!Ok(d.r)) Fail(d.r, String());
        auto st = std::make_unique<PgStatement>(*this, name, PQnparams(d.r));
        st->SetColumnCount(PQnfields(d.r));
        return st;
    }

    void Begin() override { Exec("BEGIN"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() noexcept override {
        // A failed transaction also counts as not idle and so is ended here. On a broken
        // connection nothing is sent, as the server rolls back by itself when the session ends.
        // The outcome is ignored because this function must not throw.
        if (FConn && PQstatus(FConn) == CONNECTION_OK && PQtransactionStatus(FConn) != PQTRANS_IDLE) {
            PGresult* r = PQexec(FConn, "ROLLBACK");
            if (r) PQclear(r);
        }
    }

    // Session advisory locks keyed by the table: every TTable on it takes a
    // shared one, an exclusive open the exclusive one.
    void Lock(const Table& t, bool exclusive) override {
        // The try functions answer at once instead of waiting for the other holder. A session lock
        // is not released by COMMIT or ROLLBACK; it goes when the connection closes.
        Result r = Query(exclusive ? "SELECT pg_try_advisory_lock($1::bigint)" : "SELECT pg_try_advisory_lock_shared($1::bigint)",
                         {FTableOid});
        bool got = PQntuples(r.r) == 1 && std::strcmp(PQgetvalue(r.r, 0, 0), "t") == 0;
        if (!got)
            throw EDatabaseError(exclusive ? "Table \"" + t.name + "\" in " + FWhere + " is open by another user; it cannot be opened exclusively"
                                           : "Table \"" + t.name + "\" in " + FWhere + " is opened exclusively by another user");
    }

    Table Describe(const String& tableName) override {
        Table t;
        // Only tables visible through the search path match, so at most one row comes back for a
        // name. Plain views are found too, but they have no indexes and end in the row key error
        // below.
        static const char* const find =
            "SELECT c.oid, c.relname, n.nspname, c.relkind FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relname = $1 AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND pg_catalog.pg_table_is_visible(c.oid)";
        Result r = Query(find, {tableName});
        if (PQntuples(r.r) == 0) {
            // Unquoted names are folded to lower case.
            String lower = LowerCase(tableName);
            if (lower != tableName) r = Query(find, {lower});
        }
        if (PQntuples(r.r) == 0) throw EDatabaseError("Table \"" + tableName + "\" not found in " + FWhere);
        FTableOid = PQgetvalue(r.r, 0, 0);
        t.name = PQgetvalue(r.r, 0, 1);
        // With the schema in the name, later statements reach this same table even if the search
        // path changes.
        t.quoted = Quote(PQgetvalue(r.r, 0, 2)) + "." + Quote(t.name);

        Result cols = Query(
            "SELECT a.attname, a.atttypid, a.attnotnull, a.attgenerated <> '', a.atttypmod, a.attnum "
            "FROM pg_catalog.pg_attribute a WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped "
            "ORDER BY a.attnum",
            {FTableOid});
        // The server's number for each entry of t.columns. Numbers can have gaps, as a dropped
        // column keeps its own: with 1, 2 and 4 left, number 4 is at position 2.
        std::vector<long> attnums;
        for (int i = 0; i < PQntuples(cols.r); ++i) {
            Column c;
            c.name = PQgetvalue(cols.r, i, 0);
            Oid type = static_cast<Oid>(std::strtoul(PQgetvalue(cols.r, i, 1), nullptr, 10));
            c.type = TypeOf(type);
            c.notNull = PQgetvalue(cols.r, i, 2)[0] == 't';
            c.readOnly = PQgetvalue(cols.r, i, 3)[0] == 't';
            long mod = std::strtol(PQgetvalue(cols.r, i, 4), nullptr, 10);
            // For these types the modifier is the declared length plus 4, so varchar(20) arrives
            // as 24 and gives 20. Without a length it is -1 and the size stays as it was.
            if ((type == VARCHAROID || type == BPCHAROID) && mod > 4) c.size = static_cast<int>(mod - 4);
            attnums.push_back(std::strtol(PQgetvalue(cols.r, i, 5), nullptr, 10));
            t.columns.push_back(std::move(c));
        }
        auto columnOf = [&](long attnum) {
            for (std::size_t i = 0; i < attnums.size(); ++i)
                if (attnums[i] == attnum) return static_cast<int>(i);
            return -1;
        };

        // Returns one row for each key column of an index, leaving out INCLUDE columns and
        // skipping partial, expression and invalid indexes. The ordinal counts from 1 but the
        // option and collation vectors from 0, hence the - 1. The sort keeps the rows of an index
        // together, which the loop below relies on.
        Result ix = Query(
            "SELECT ci.relname, i.indisunique, i.indisprimary, k.attnum, "
            "  CASE WHEN coll.oid IS NULL OR coll.oid = 100 THEN '' "
            "       ELSE pg_catalog.quote_ident(ns.nspname) || '.' || pg_catalog.quote_ident(coll.collname) END, "
            "  i.indoption[k.ord::int - 1], "
            "  EXISTS (SELECT 1 FROM pg_catalog.pg_constraint con WHERE con.conindid = i.indexrelid) "
            "FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class ci ON ci.oid = i.indexrelid "
            "CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
            "LEFT JOIN pg_catalog.pg_collation coll ON coll.oid = i.indcollation[k.ord::int - 1] "
            "LEFT JOIN pg_catalog.pg_namespace ns ON ns.oid = coll.collnamespace "
            "WHERE i.indrelid = $1::oid AND i.indisvalid AND i.indpred IS NULL AND i.indexprs IS NULL "
            "  AND k.ord <= i.indnkeyatts "
            "ORDER BY i.indisprimary DESC, ci.relname, k.ord",
            {FTableOid});
        std::vector<Index> indexes;
        for (int i = 0; i < PQntuples(ix.r); ++i) {
            String name = PQgetvalue(ix.r, i, 0);
            // A change of name starts a new index. An index on (a, b) gives two rows: the first
            // creates the entry, the second only adds a part to it.
            if (indexes.empty() || indexes.back().name != name) {
                Index x;
                x.name = name;
                x.unique = PQgetvalue(ix.r, i, 1)[0] == 't';
                x.primary = PQgetvalue(ix.r, i, 2)[0] == 't';
                x.constraint = PQgetvalue(ix.r, i, 6)[0] == 't';
                indexes.push_back(std::move(x));
            }
            Index& x = indexes.back();
            int col = columnOf(std::strtol(PQgetvalue(ix.r, i, 3), nullptr, 10));
            if (col < 0) continue;
            IndexPart p;
            p.column = col;
            p.expr = Quote(t.columns[static_cast<std::size_t>(col)].name);
            p.collation = PQgetvalue(ix.r, i, 4);
            // Bit 1 means descending, bit 2 NULLS FIRST. A plain DESC column has both, so 3 gives
            // desc and nullsFirst; a plain ascending one has 0 and sorts NULL last.
            long opt = std::strtol(PQgetvalue(ix.r, i, 5), nullptr, 10);
            p.desc = (opt & 1) != 0;
            bool nullsFirstAsc = (opt & 2) != 0;  // NULLS FIRST as declared
            p.nullsFirst = nullsFirstAsc;
            p.notNull = t.columns[static_cast<std::size_t>(col)].notNull;
            x.parts.push_back(p);
        }
        // The row key: the primary key, else a unique index on columns that
        // refuse NULL.
        const Index* key = nullptr;
        for (const auto& x : indexes)
            if (x.primary) { key = &x; break; }
        if (!key)
            for (const auto& x : indexes) {
                // A nullable column rules the index out, because a unique index accepts several
                // rows with NULL and could not tell them apart. Of several candidates the first by
                // name is taken, as the query sorts them.
                bool ok = x.unique;
                for (const auto& p : x.parts) ok = ok && p.notNull;
                if (ok) { key = &x; break; }
            }
        if (!key)
            throw EDatabaseError("Table \"" + t.name + "\" in " + FWhere +
                                 " has no usable row key (no primary key, no unique index on NOT NULL columns)");
        // A copy, since key points into the vector whose elements are moved out below. The key's
        // index is thus first in t.indexes, and the name test keeps it from being added twice.
        Index primary = *key;
        t.key = primary.parts;
        t.indexes.push_back(primary);
        for (auto& x : indexes)
            if (x.name != primary.name) t.indexes.push_back(std::move(x));
        return t;
    }

private:
    PGconn* FConn = nullptr;
    String FWhere;
    // The oid as decimal text, as the server sent it, ready to be passed as a parameter.
    String FTableOid;
    long FCounter = 0;
    bool FClosing = false;
};

PgStatement::~PgStatement() {
    PGconn* c = FConn.Raw();
    // Inside a failed transaction the server would refuse the command, so it is sent only when no
    // transaction is open. Otherwise the statement stays prepared until the session ends, and its
    // name is not used again.
    if (c && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE) {
        String sql = "DEALLOCATE " + FConn.Quote(FName);
        PGresult* r = PQexec(c, sql.c_str());
        if (r) PQclear(r);
    }
}

bool PgStatement::Step() {
    if (!FRan) {
        // Set before the run, so a failed statement is not executed again by another Step. After a
        // failure the result is null, which counts as no rows, and Step returns false until Reset.
        FRan = true;
        std::size_t n = FParams.size();
        // Holds the text of numbers while vals points into it. It has its full size from the
        // start, because growing it could move the strings and leave those pointers invalid.
        std::vector<String> text(n);
        std::vector<const char*> vals(n);
        // Zero in formats means text, for which libpq ignores the length and reads up to the
        // terminating zero. Only blobs set both.
        std::vector<int> lens(n), formats(n);
        for (std::size_t i = 0; i < n; ++i) {
            const TDBValue& v = FParams[i];
            switch (v.kind) {
            case TDBValue::vNull: vals[i] = nullptr; break;
            case TDBValue::vInt: text[i] = std::to_string(v.i); vals[i] = text[i].c_str(); break;
            case TDBValue::vFloat: {
                char buf[40];
                // Seventeen significant digits bring a double back unchanged: 0.1 is sent as
                // 0.10000000000000001.
                std::snprintf(buf, sizeof buf, "%.17g", v.f);
                text[i] = buf;
                vals[i] = text[i].c_str();
                break;
            }
            case TDBValue::vText: vals[i] = v.s.c_str(); break;
            case TDBValue::vBlob:
                vals[i] = v.s.data();
                lens[i] = static_cast<int>(v.s.size());
                formats[i] = 1;
                break;
            }
        }
        FResult = Result(PQexecPrepared(FConn.Raw(), FName.c_str(), static_cast<int>(n), vals.data(), lens.data(),
                                        formats.data(), 0));
        if (!PgConnection::Ok(FResult.r)) {
            // Moved out so that the statement does not keep the failed result; the local frees it
            // when Fail throws.
            Result failed = std::move(FResult);
            FConn.Fail(failed.r, String());
        }
        FColumns = PQnfields(FResult.r);
        FTypes.resize(static_cast<std::size_t>(FColumns));
        for (int i = 0; i < FColumns; ++i) FTypes[static_cast<std::size_t>(i)] = PQftype(FResult.r, i);
        FRow = -1;
    }
    // With two rows FRow becomes 0, 1 and then 2, where Step returns false. A statement without
    // rows, such as an UPDATE, returns false on the first call, after it has run.
    ++FRow;
    return FRow < PQntuples(FResult.r);
}

// Valid only after a Step that returned true. Results come as text, so numbers are parsed here.
// The caller may reuse one value for many columns, which is why the numeric cases clear the old
// text.
void PgStatement::Column(int index, TDBValue& out) {
    if (PQgetisnull(FResult.r, FRow, index)) {
        out = TDBValue();
        return;
    }
    const char* s = PQgetvalue(FResult.r, FRow, index);
    int len = PQgetlength(FResult.r, FRow, index);
    switch (FTypes[static_cast<std::size_t>(index)]) {
    case INT2OID: case INT4OID: case INT8OID: case OIDOID:
        out.kind = TDBValue::vInt;
        out.i = std::strtoll(s, nullptr, 10);
        out.s.clear();
        break;
    case FLOAT4OID: case FLOAT8OID: case NUMERICOID:
        out.kind = TDBValue::vFloat;
        out.f = std::strtod(s, nullptr);
        out.s.clear();
        break;
    case BOOLOID:
        out.kind = TDBValue::vInt;
        out.i = s[0] == 't' ? 1 : 0;
        out.s.clear();
        break;
    case BYTEAOID: {
        std::size_t n = 0;
        // Decodes the text form, so \x4142 becomes the two bytes AB. The length comes back in n
        // because the bytes may include zeros. The buffer belongs to libpq and has to be released
        // with PQfreemem.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        if (!bytes) throw EDatabaseError("Out of memory reading a bytea value (" + FConn.Where() + ")");
        out.kind = TDBValue::vBlob;
        out.s.assign(reinterpret_cast<const char*>(bytes), n);
        PQfreemem(bytes);
        break;
    }
    default:
        // Dates, times and the remaining types keep the text the server wrote.
        out.kind = TDBValue::vText;
        out.s.assign(s, static_cast<std::size_t>(len));
        break;
    }
}

}  // namespace

// Returns an open connection or throws EDatabaseError.
std::unique_ptr<Connection> ConnectPostgres(const String& conninfo) { return std::make_unique<PgConnection>(conninfo); }

}  // namespace vcl::dbengine
