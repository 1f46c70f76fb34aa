/*
 * Walks a database table in index order, a page of rows at a time, with queries that start from
 * the last row seen instead of an open result set. Opening turns the names in TTable into a
 * TableCursor: connect, describe, lock, build the column list, select an index. The index must be
 * selected before any move, since it supplies the ORDER BY of the page queries. Moves step inside
 * the page, ask the database at its edges and hand the current row to the dataset through
 * SetRecord. Writes run in a transaction, and a posted record is read back by its row key.
 */
#include "vcl/DBTables.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <tuple>

#include "engines/Engine_p.h"

namespace vcl {

namespace {
// Milliseconds, read when a connection is made: a change reaches tables opened afterwards, not
// those already open.
int g_busyTimeout = 5000;
}  // namespace

int DatabaseBusyTimeout() { return g_busyTimeout; }
void SetDatabaseBusyTimeout(int Milliseconds) { g_busyTimeout = Milliseconds < 0 ? 0 : Milliseconds; }

namespace dbengine {

using Row = std::vector<TDBValue>;

// Rows per page: enough that moving record by record rarely asks the
// database. A page of large records (pictures, long texts) holds fewer: the
// count adapts to the size of the rows last fetched, so a page stays near
// kPageBytes whatever the records hold.
constexpr int kPageRows = 64;
constexpr std::size_t kPageBytes = 4 * 1024 * 1024;

// Resets a statement however the caller leaves, so no read stays open
// (an SQLite read left open holds a lock on the file).
struct ResetGuard {
    Statement& st;
    ~ResetGuard() { st.Reset(); }
};

// The cursor of an open table: its connection, what it knows of the table,
// the selected order, one page of rows and the prepared statements.
struct TableCursor {
    std::unique_ptr<Connection> conn;
    Table table;
    // Points into table.indexes, so that vector must stay unchanged while the cursor lives.
    // SelectIndex also compares this pointer to see whether the order changes.
    const Index* index = nullptr;
    std::vector<IndexPart> order;   // the index's parts, then the row key's
    std::vector<int> orderPos;      // where each order part sits in a row
    std::vector<int> keyPos;        // where each row key part sits in a row
    String select;                  // "SELECT <columns> FROM <table>"
    String fwd, bwd;                // ORDER BY clauses
    // Rows in forward order, whichever way they were fetched. An empty page means there is no
    // current row, and pos has meaning only while the page holds rows.
    std::vector<Row> page;
    std::size_t pos = 0;
    int pageRows = kPageRows;

    // Prepared on first use. Members are destroyed in reverse order, so being declared after conn,
    // the statements go before the connection they belong to.
    std::unique_ptr<Statement> first, last, byKey, count;
    // The key is the NULL pattern of the starting row (see Beyond). The vector names, for each
    // parameter, the order part whose value it takes.
    std::map<std::uint64_t, std::pair<std::unique_ptr<Statement>, std::vector<int>>> after, before;
    // One statement for each number of key values searched for.
    std::map<std::size_t, std::unique_ptr<Statement>> find;

    int ncols() const { return static_cast<int>(table.columns.size()); }

    // Must run before SetIndex, because PosOf reads keyPos. For columns id and name with a rowid
    // key, the row holds id at 0, name at 1 and rowid at 2, so keyPos is {2} while ncols() stays
    // 2.
    void Build() {
        // Columns first, then the row key parts that are no column (rowid).
        select = "SELECT ";
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (i) select += ", ";
            select += conn->Quote(table.columns[i].name);
        }
        int extra = ncols();
        keyPos.clear();
        for (const IndexPart& k : table.key) {
            if (k.column >= 0) {
                keyPos.push_back(k.column);
            } else {
                select += ", " + k.expr;
                keyPos.push_back(extra++);
            }
        }
        select += " FROM " + table.quoted;
        // Rows that may be large start with a page of one, sized from there.
        bool large = std::any_of(table.columns.begin(), table.columns.end(), [](const Column& c) {
            return c.type == ftMemo || c.type == ftBlob || c.type == ftGraphic;
        });
        pageRows = large ? 1 : kPageRows;
    }

    // The select list begins with the columns in table order, so a column's number is also its
    // place in the row. A part without a column is matched to a row key part by its SQL text.
    int PosOf(const IndexPart& p) const {
        if (p.column >= 0) return p.column;
        for (std::size_t i = 0; i < table.key.size(); ++i)
            if (table.key[i].expr == p.expr) return keyPos[i];
        return -1;
    }

    String Term(const IndexPart& p) const { return p.expr + conn->Collate(p.collation); }

    // The backward clause must be the exact mirror of the forward one, NULL placement included.
    // Otherwise a page read backward and then reversed would not line up with pages read forward.
    String OrderClause(bool forward) const {
        String r = " ORDER BY ";
        for (std::size_t i = 0; i < order.size(); ++i) {
            const IndexPart& p = order[i];
            if (i) r += ", ";
            // Going backward flips each part: a descending part gives true != true, so it runs
            // ascending.
            bool desc = p.desc != !forward;
            r += Term(p) + (desc ? " DESC" : "");
            if (conn->NullsOrderClause()) {
                bool nullsFirst = forward ? p.nullsFirst : !p.nullsFirst;
                r += nullsFirst ? " NULLS FIRST" : " NULLS LAST";
            }
        }
        return r;
    }

    // The row key is appended to the index parts so that no two rows tie. With an index on name
    // and a key id, the order is name, id; without id, a page ending inside a run of equal names
    // would make the next one skip the rest of that run.
    void SetIndex(const Index* ix) {
        index = ix;
        order = ix->parts;
        for (const IndexPart& k : table.key) {
            bool present = false;
            for (const IndexPart& p : order)
                if (p.expr == k.expr) present = true;
            // A key part the index already has is not added again: an index on id with the key id
            // stays a single part.
            if (!present) order.push_back(k);
        }
        orderPos.clear();
        for (const IndexPart& p : order) orderPos.push_back(PosOf(p));
        fwd = OrderClause(true);
        bwd = OrderClause(false);
        // These statements have the old order in their SQL and must go. byKey and count do not
        // depend on the order and stay prepared.
        first.reset();
        last.reset();
        after.clear();
        before.clear();
        find.clear();
    }

    String Limit(int n) const { return " LIMIT " + std::to_string(n); }
    // The page size is a parameter, the n-th of the statement.
    String PageLimit(int n) const { return " LIMIT " + conn->Param(n); }

    // Fetches a page and sizes the next one after the rows it got.
    std::vector<Row> FetchPage(Statement& st, int limitParam) {
        // Bound at each run, so one prepared statement serves pages of changing size.
        st.Bind(limitParam, TDBValue::Int(pageRows));
        auto rows = Fetch(st);
        if (!rows.empty()) {
            std::size_t bytes = 0;
            for (const Row& r : rows)
                for (const TDBValue& v : r) bytes += 16 + v.s.size();
            // Each value counts 16 bytes besides its string; the added 1 keeps the divisor above
            // zero.
            std::size_t perRow = bytes / rows.size() + 1;
            // Rows of about 1,000,000 bytes give 4194304 / 1000001 = 4 rows for the next page.
            // Small rows are capped at 64, and a row larger than kPageBytes gives 0, raised to 1
            // so that the cursor still advances.
            pageRows = static_cast<int>(std::clamp<std::size_t>(kPageBytes / perRow, 1, kPageRows));
        }
        return rows;
    }

    // Reads the statement to its end and copies the rows out, so nothing in the result depends on
    // the statement once the guard has reset it.
    std::vector<Row> Fetch(Statement& st) {
        ResetGuard g{st};
        std::vector<Row> rows;
        int n = st.ColumnCount();
        while (st.Step()) {
            Row r(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) st.Column(i, r[static_cast<std::size_t>(i)]);
            rows.push_back(std::move(r));
        }
        return rows;
    }

    // The rows after (or before) a row in the selected order. The row-value
    // comparison is what an index serves best; it is exact when no value of
    // the row is NULL, every part runs the same way, and NULLs (where a
    // column allows them) lie behind the row in the direction of travel.
    // Otherwise the comparison is spelt out part by part.
    std::vector<Row> Beyond(const Row& row, bool forward) {
        // Bit i is set when order part i is NULL in the starting row. The SQL depends on which
        // values are NULL but not on the values themselves, so one statement per pattern and
        // direction is enough: with the order name, id and a NULL name the mask is 1.
        std::uint64_t mask = 0;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (row[static_cast<std::size_t>(orderPos[i])].IsNull()) mask |= std::uint64_t(1) << i;
        auto& cache = forward ? after : before;
        auto it = cache.find(mask);
        if (it == cache.end()) {
            std::vector<int> params;
            String where = BeyondPredicate(row, forward, params);
            // The predicate's parameters are numbered from 0, so their count is the number of the
            // LIMIT parameter that follows them.
            String sql = select + " WHERE " + where + (forward ? fwd : bwd) + PageLimit(static_cast<int>(params.size()));
            it = cache.emplace(mask, std::make_pair(conn->Prepare(sql), params)).first;
        }
        Statement& st = *it->second.first;
        const auto& params = it->second.second;
        // A value may be bound more than once. For two parts spelt out as a > p0 OR (a = p1 AND b
        // > p2), params is {0, 0, 1} and the page limit becomes parameter 3.
        for (std::size_t i = 0; i < params.size(); ++i)
            st.Bind(static_cast<int>(i), row[static_cast<std::size_t>(orderPos[static_cast<std::size_t>(params[i])])]);
        auto rows = FetchPage(st, static_cast<int>(params.size()));
        // The backward query delivers the nearest row first; reversing puts it last, where
        // MovePrior continues.
        if (!forward) std::reverse(rows.begin(), rows.end());
        return rows;
    }

    // Builds the condition for rows past the given one. params receives one entry per placeholder
    // in the order they appear in the text, which Beyond relies on when it binds.
    String BeyondPredicate(const Row& row, bool forward, std::vector<int>& params) {
        int n = 0;
        auto param = [&](int part) {
            params.push_back(part);
            return conn->Param(n++);
        };
        bool anyNull = false, mixed = false, nullsAhead = false;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const IndexPart& p = order[i];
            if (row[static_cast<std::size_t>(orderPos[i])].IsNull()) anyNull = true;
            if (p.desc != order[0].desc) mixed = true;
            // NULLs sorted first have been passed when going forward and are still to come when
            // going backward.
            bool nullsBehind = forward ? p.nullsFirst : !p.nullsFirst;
            // A comparison with NULL is never true, so rows with a NULL still ahead would be
            // dropped by the row-value form.
            if (!p.notNull && !nullsBehind) nullsAhead = true;
        }
        // "Greater" in the direction of travel.
        auto op = [&](const IndexPart& p) { return (p.desc == forward) ? " < " : " > "; };
        // For the order name, id this gives (name, id) > (p0, p1), or < when the parts run
        // downward in the direction of travel. The first part's operator can stand for the whole
        // row because no part runs the other way.
        if (!anyNull && !mixed && !nullsAhead) {
            String l = "(", r = "(";
            for (std::size_t i = 0; i < order.size(); ++i) {
                if (i) { l += ", "; r += ", "; }
                l += Term(order[i]);
                r += param(static_cast<int>(i));
            }
            return l + ")" + op(order[0]) + r + ")";
        }
        String where;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Equal on the parts before i, beyond on part i.
            const IndexPart& p = order[i];
            bool isNull = row[static_cast<std::size_t>(orderPos[i])].IsNull();
            bool nullsBehind = forward ? p.nullsFirst : !p.nullsFirst;
            if (isNull && !nullsBehind) continue;  // nothing comes after NULL here
            String term;
            for (std::size_t j = 0; j < i; ++j) {
                const IndexPart& q = order[j];
                // Equality with NULL needs IS NULL, since "= NULL" matches nothing. No parameter
                // is used up for such a part.
                if (row[static_cast<std::size_t>(orderPos[j])].IsNull()) term += q.expr + " IS NULL AND ";
                else term += Term(q) + " = " + param(static_cast<int>(j)) + " AND ";
            }
            String beyond;
            if (isNull) {
                // The NULLs are behind, so whatever has a value in this part lies ahead.
                beyond = p.expr + " IS NOT NULL";
            } else {
                beyond = Term(p) + op(p) + param(static_cast<int>(i));
                // NULLs still to come are asked for explicitly: from 5, going forward with NULLs
                // last, the condition is (b > 5 OR b IS NULL).
                if (!nullsBehind && !p.notNull) beyond = "(" + beyond + " OR " + p.expr + " IS NULL)";
            }
            where += (where.empty() ? "(" : " OR (") + term + beyond + ")";
        }
        // No alternative is left when each part is NULL with NULLs at the far end. A false
        // condition then gives an empty page, read by callers as the end of the table.
        return where.empty() ? "0 = 1" : where;
    }

    // An empty result leaves the old page in place; InternalFirst clears it.
    bool LoadFirst() {
        if (!first) first = conn->Prepare(select + fwd + PageLimit(0));
        auto rows = FetchPage(*first, 0);
        if (rows.empty()) return false;
        page = std::move(rows);
        pos = 0;
        return true;
    }

    // Reads from the end with the mirrored order, so the last page is found without passing
    // through the rows before it.
    bool LoadLast() {
        if (!last) last = conn->Prepare(select + bwd + PageLimit(0));
        auto rows = FetchPage(*last, 0);
        if (rows.empty()) return false;
        std::reverse(rows.begin(), rows.end());
        page = std::move(rows);
        pos = page.size() - 1;
        return true;
    }

    // At the end of the table page and pos stay as they are, so the last row remains current. The
    // next page is sought by the values of this row and not by a row count, so rows that others
    // add or delete earlier in the order do not shift it.
    bool MoveNext() {
        if (page.empty()) return false;
        if (pos + 1 < page.size()) { ++pos; return true; }
        auto rows = Beyond(page[pos], true);
        if (rows.empty()) return false;
        page = std::move(rows);
        pos = 0;
        return true;
    }

    // Mirrors MoveNext: the page fetched lies wholly before the current row, and its last row is
    // the neighbour.
    bool MovePrior() {
        if (page.empty()) return false;
        if (pos > 0) { --pos; return true; }
        auto rows = Beyond(page[pos], false);
        if (rows.empty()) return false;
        page = std::move(rows);
        pos = page.size() - 1;
        return true;
    }

    // Values come in the order of table.key, the same order in which KeyWhere numbers its
    // placeholders.
    Row KeyOf(const Row& row) const {
        Row k;
        for (int p : keyPos) k.push_back(row[static_cast<std::size_t>(p)]);
        return k;
    }

    // Numbers its placeholders from n and advances it, so the condition can follow other
    // parameters: after two SET values n is 2, and a key of one part uses parameter 2.
    String KeyWhere(int& n) const {
        String w;
        for (std::size_t i = 0; i < table.key.size(); ++i) {
            if (i) w += " AND ";
            w += table.key[i].expr + " = " + conn->Param(n++);
        }
        return w;
    }

    // Puts the page on the one row with this key; false when it is gone.
    bool Reload(const Row& key) {
        if (!byKey) {
            int n = 0;
            byKey = conn->Prepare(select + " WHERE " + KeyWhere(n));
        }
        for (std::size_t i = 0; i < key.size(); ++i) byKey->Bind(static_cast<int>(i), key[i]);
        auto rows = Fetch(*byKey);
        if (rows.empty()) return false;
        page = std::move(rows);
        // With a single row in the page, the next move in either direction asks the database again
        // and follows the order now selected.
        page.resize(1);
        pos = 0;
        return true;
    }

    // Looks for the first row whose leading order parts equal the values. With fewer values than
    // parts, the forward order picks the row: one name in an index on name and id finds the lowest
    // id if id ascends. Needs at least one value and no more than there are order parts, which
    // FindKey ensures. A miss leaves page and pos alone.
    bool Find(const std::vector<TDBValue>& values) {
        auto& st = find[values.size()];
        if (!st) {
            String w;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i) w += " AND ";
                w += Term(order[i]) + " = " + conn->Param(static_cast<int>(i));
            }
            st = conn->Prepare(select + " WHERE " + w + fwd + Limit(1));
        }
        // The values stay as they are until the guard resets, however this
        // ends. One row at most: it goes straight into the page, whose first
        // row lends its storage, so a lookup allocates nothing when the
        // values fit where the last ones were.
        ResetGuard g{*st};
        for (std::size_t i = 0; i < values.size(); ++i) st->BindKept(static_cast<int>(i), values[i]);
        if (!st->Step()) return false;
        const auto n = static_cast<std::size_t>(st->ColumnCount());
        page.resize(1);
        Row& row = page.front();
        row.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            TDBValue& v = row[i];
            // Reset field by field because clear() leaves the string its buffer, which assigning a
            // new value would give up.
            v.kind = TDBValue::vNull;
            v.i = 0;
            v.f = 0;
            v.s.clear();
            st->Column(static_cast<int>(i), v);
        }
        pos = 0;
        return true;
    }

    // Runs a write inside a transaction; the database is unchanged when it fails.
    template <class F>
    void InTransaction(F&& f) {
        // Outside the try: when Begin fails there is no transaction to roll back.
        conn->Begin();
        try {
            f();
            // Inside the try, so a failed commit is rolled back like a failed write. Rollback
            // cannot throw, and the first error reaches the caller.
            conn->Commit();
        } catch (...) {
            conn->Rollback();
            throw;
        }
    }

    // Makes a write report the row key it ended up with, which the database may have assigned or
    // the write may have changed. The parts come in table.key order, ready for Reload.
    String Returning() const {
        String r = " RETURNING ";
        for (std::size_t i = 0; i < table.key.size(); ++i) r += (i ? ", " : "") + table.key[i].expr;
        return r;
    }
};

// Decides by the form of the name alone. "host=db dbname=app" starts with a known word and '=', so
// it is PostgreSQL; "data/app.db" has '/' after its first word and is a file. The comparison is
// case-sensitive.
bool IsPostgresName(const String& name) {
    if (name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0) return true;
    // A libpq keyword string starts with one of its keywords and '='.
    std::size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || name[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < name.size() && (std::isalnum(static_cast<unsigned char>(name[i])) || name[i] == '_')) ++i;
    String word = name.substr(start, i - start);
    while (i < name.size() && name[i] == ' ') ++i;
    if (i >= name.size() || name[i] != '=') return false;
    static const char* const keywords[] = {"host", "hostaddr", "port", "dbname", "user", "password", "passfile",
        "service", "sslmode", "connect_timeout", "application_name", "options", "target_session_attrs",
        "sslrootcert", "sslcert", "sslkey", "gssencmode", "channel_binding", "client_encoding"};
    for (const char* k : keywords)
        if (word == k) return true;
    return false;
}

// The "sqlite:" prefix, 7 characters, is cut off before the path is used. It also forces a file
// whose name looks like a keyword string: "sqlite:user=1.db" has ':' after the first word and
// opens the file user=1.db. The busy timeout goes to SQLite alone.
std::unique_ptr<Connection> Connect(const String& databaseName, int busyTimeoutMs) {
    if (IsPostgresName(databaseName)) return ConnectPostgres(databaseName);
    String path = databaseName.rfind("sqlite:", 0) == 0 ? databaseName.substr(7) : databaseName;
    return ConnectSqlite(path, busyTimeoutMs);
}

}  // namespace dbengine

using dbengine::TableCursor;

// ---- TTable ----

const TClassInfo& TTable::ClassInfo() {
    static const auto info = describe<TTable, TDataSet>("TTable")
        .prop("DatabaseName", &TTable::DatabaseName, &TTable::SetDatabaseName)
        .prop("Exclusive", &TTable::Exclusive, &TTable::SetExclusive).def(false)
        .prop("IndexFieldNames", &TTable::IndexFieldNames, &TTable::SetIndexFieldNames)
        .prop("IndexName", &TTable::IndexName, &TTable::SetIndexName)
        .prop("ReadOnly", &TTable::ReadOnly, &TTable::SetReadOnly).def(false)
        .prop("TableName", &TTable::TableName, &TTable::SetTableName)
        .build();
    return info;
}

TTable::TTable(TComponent* AOwner) : TDataSet(AOwner) {}

TTable::~TTable() {
    Destroying();
    // Closing needs this class's half, so it happens here, without events.
    BeforeClose = nullptr;
    AfterClose = nullptr;
    if (Active()) {
        // An exception leaving a destructor would end the program, so an error while closing is
        // dropped.
        try { Close(); } catch (...) {}
    }
}

String TTable::Description() const {
    String who = Name().empty() ? String("TTable") : Name();
    String what = "table \"" + FTableName + "\"";
    if (FCursor) what += " in " + FCursor->conn->Where();
    return who + " (" + what + ")";
}

String TTable::EngineName() const { return FCursor ? FCursor->conn->EngineName() : String(); }

// The setters compare before they call this, so assigning the present value to an open table is
// accepted.
void TTable::CheckInactive(const char* what) const {
    if (Active()) DatabaseError(String("Cannot change ") + what + " of an open table");
}

void TTable::SetDatabaseName(const String& v) {
    if (v == FDatabaseName) return;
    CheckInactive("DatabaseName");
    FDatabaseName = v;
}

void TTable::SetTableName(const String& v) {
    if (v == FTableName) return;
    CheckInactive("TableName");
    FTableName = v;
}

void TTable::SetReadOnly(bool v) {
    if (v == FReadOnly) return;
    CheckInactive("ReadOnly");
    FReadOnly = v;
}

void TTable::SetExclusive(bool v) {
    if (v == FExclusive) return;
    CheckInactive("Exclusive");
    FExclusive = v;
}

void TTable::SetIndexFieldNames(const String& v) { ChangeIndex(v, FIndexFieldNames, FIndexName); }
void TTable::SetIndexName(const String& v) { ChangeIndex(v, FIndexName, FIndexFieldNames); }

// The two ways of naming the index exclude each other; on an open table the
// new index is selected at once, and a failure keeps the old one.
void TTable::ChangeIndex(const String& v, String& chosen, String& other) {
    if (v == chosen && (v.empty() || other.empty())) return;
    String oldChosen = chosen, oldOther = other;
    chosen = v;
    // An empty name clears only itself; with both names empty, SelectIndex falls back to the
    // table's first index.
    if (!v.empty()) other.clear();
    if (!Active()) return;
    try {
        // Inside the try, so that a refusal here restores both names as well.
        CheckBrowseMode();
        SelectIndex();
    } catch (...) {
        chosen = oldChosen;
        other = oldOther;
        throw;
    }
}

namespace {

// Splits at semicolons, trims spaces and tabs and drops empty parts: " Name ; ;City" gives Name
// and City.
std::vector<String> SplitFieldNames(const String& s) {
    std::vector<String> r;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(';', start);
        if (end == String::npos) end = s.size();
        String part = s.substr(start, end - start);
        auto b = part.find_first_not_of(" \t");
        auto e = part.find_last_not_of(" \t");
        part = b == String::npos ? String() : part.substr(b, e - b + 1);
        if (!part.empty()) r.push_back(part);
        start = end + 1;
    }
    return r;
}

}  // namespace

// IndexName goes first, then IndexFieldNames, then the first index of the table, so the table
// needs at least one. A name that cannot be resolved raises its error before the cursor is
// touched, and the old order stays in use.
void TTable::SelectIndex() {
    TableCursor& c = *FCursor;
    const dbengine::Table& t = c.table;
    const dbengine::Index* chosen = &t.indexes.front();
    if (!FIndexName.empty()) {
        chosen = nullptr;
        for (const auto& ix : t.indexes)
            if (SameText(ix.name, FIndexName)) chosen = &ix;
        if (!chosen) DatabaseError("Table \"" + t.name + "\" has no index named \"" + FIndexName + "\"");
    } else if (!FIndexFieldNames.empty()) {
        std::vector<String> names = SplitFieldNames(FIndexFieldNames);
        std::vector<int> cols;
        for (const String& n : names) {
            int found = -1;
            for (std::size_t i = 0; i < t.columns.size(); ++i)
                if (SameText(t.columns[i].name, n)) found = static_cast<int>(i);
            if (found < 0) DatabaseError("Field \"" + n + "\" not found in table \"" + t.name + "\"");
            cols.push_back(found);
        }
        // Of the indexes that lead with these fields: the one with the
        // fewest others; then one made by CREATE INDEX (whose collation
        // the application chose) before one a constraint made; then the
        // primary key; then by name.
        auto rank = [](const dbengine::Index& ix) {
            // Tuples compare from left to right and false sorts before true, hence the negated
            // primary. For the field Name, an index on name alone (1 part) beats one on name and
            // city (2 parts) before the other criteria are looked at.
            return std::make_tuple(ix.parts.size(), ix.constraint, !ix.primary, ix.name);
        };
        chosen = nullptr;
        for (const auto& ix : t.indexes) {
            // The fields must lead the index in the order given: "City;Name" does not match an
            // index on name, city.
            if (ix.parts.size() < cols.size()) continue;
            bool match = true;
            for (std::size_t i = 0; i < cols.size(); ++i)
                if (ix.parts[i].column != cols[i]) match = false;
            if (match && (!chosen || rank(ix) < rank(*chosen))) chosen = &ix;
        }
        if (!chosen)
            DatabaseError("Table \"" + t.name + "\" has no index on field" + (names.size() > 1 ? "s" : "") + " \"" +
                          FIndexFieldNames + "\"");
    }
    // Same index: the page and the prepared statements remain valid and are kept.
    if (chosen == c.index) return;
    c.SetIndex(chosen);
    // The current record stays current in the new order.
    if (!c.page.empty()) {
        // The key is copied out first, because Reload replaces the page. If the row has gone
        // meanwhile, the page is emptied and moves return false until a new position is loaded.
        // While opening, the page is still empty and this is skipped.
        dbengine::Row key = c.KeyOf(c.page[c.pos]);
        if (!c.Reload(key)) c.page.clear();
    }
}

// Empty while the table is closed. A part that is no column, such as rowid, is given by its SQL
// text.
std::vector<String> TTable::IndexFields() const {
    std::vector<String> r;
    if (!FCursor || !FCursor->index) return r;
    for (const auto& p : FCursor->index->parts)
        r.push_back(p.column >= 0 ? FCursor->table.columns[static_cast<std::size_t>(p.column)].name : p.expr);
    return r;
}

// The cursor is built in a local variable, so a failure to connect, describe or lock leaves
// FCursor empty and releases the connection.
void TTable::InternalOpen() {
    if (FDatabaseName.empty()) DatabaseError("No DatabaseName given");
    if (FTableName.empty()) DatabaseError("No TableName given");
    auto cursor = std::make_unique<TableCursor>();
    cursor->conn = dbengine::Connect(FDatabaseName, g_busyTimeout);
    cursor->table = cursor->conn->Describe(FTableName);
    // Re-reading, updating and deleting all find their row by the key; without one, their WHERE
    // clause would be empty.
    if (cursor->table.key.empty())
        throw EDatabaseError("Table \"" + cursor->table.name + "\" in " + cursor->conn->Where() +
                             " has no usable row key (no primary key, no rowid)");
    cursor->conn->Lock(cursor->table, FExclusive);
    cursor->Build();
    // Handed over before the index is selected, since SelectIndex works on FCursor; the catch
    // takes it back on failure.
    FCursor = std::move(cursor);
    try {
        SelectIndex();
    } catch (...) {
        FCursor.reset();
        throw;
    }
    // Fields are added in column order, so a field's position equals its column number, as
    // SetRecord and InternalPost expect.
    for (const auto& col : FCursor->table.columns) AddField(col.name, col.type, col.size, col.notNull, col.readOnly);
}

void TTable::InternalClose() { FCursor.reset(); }

// Uses a connection of its own that closes on return, so the names can be read without opening the
// table.
std::vector<String> TTable::InternalFieldNames() const {
    if (FDatabaseName.empty()) DatabaseError("No DatabaseName given");
    if (FTableName.empty()) DatabaseError("No TableName given");
    auto conn = dbengine::Connect(FDatabaseName, g_busyTimeout);
    std::vector<String> names;
    for (const auto& c : conn->Describe(FTableName).columns) names.push_back(c.name);
    return names;
}

// An empty table clears the page, so later moves cannot start from a row that is no longer there.
// SetRecord gets ncols() values, which leaves out key values appended after the columns.
bool TTable::InternalFirst() {
    if (!FCursor->LoadFirst()) { FCursor->page.clear(); return false; }
    SetRecord(FCursor->page[FCursor->pos].data(), static_cast<std::size_t>(FCursor->ncols()));
    return true;
}

bool TTable::InternalLast() {
    if (!FCursor->LoadLast()) { FCursor->page.clear(); return false; }
    SetRecord(FCursor->page[FCursor->pos].data(), static_cast<std::size_t>(FCursor->ncols()));
    return true;
}

// False means the end was reached, with the page and the record unchanged.
bool TTable::InternalNext() {
    if (!FCursor->MoveNext()) return false;
    SetRecord(FCursor->page[FCursor->pos].data(), static_cast<std::size_t>(FCursor->ncols()));
    return true;
}

bool TTable::InternalPrior() {
    if (!FCursor->MovePrior()) return false;
    SetRecord(FCursor->page[FCursor->pos].data(), static_cast<std::size_t>(FCursor->ncols()));
    return true;
}

// Counts in the database at each call, so the cost may grow with the table.
int TTable::InternalRecordCount() const {
    TableCursor& c = *FCursor;
    if (!c.count) c.count = c.conn->Prepare("SELECT count(*) FROM " + c.table.quoted);
    auto rows = c.Fetch(*c.count);
    return rows.empty() ? 0 : static_cast<int>(rows[0][0].i);
}

namespace {

// A key value as the column wants it.
TDBValue KeyValue(const TVarRec& v, const dbengine::Column& col, const TDataSet& ds) {
    // DatabaseError throws; the return type only lets callers write "return bad(s)".
    auto bad = [&](const String& text) -> TDBValue {
        ds.DatabaseError("'" + text + "' is not a valid key value for field '" + col.name + "'");
    };
    switch (col.type) {
    case ftInteger: case ftLargeint: case ftBoolean:
        if (auto* i = std::get_if<long long>(&v)) return TDBValue::Int(*i);
        // Kept as a float: cutting 2.5 down to 2 would find a record that was not asked for.
        if (auto* d = std::get_if<double>(&v)) return TDBValue::Float(*d);
        {
            const String& s = std::get<String>(v);
            try {
                std::size_t used = 0;
                long long n = std::stoll(s, &used);
                // stoll stops at the first character it cannot use: "12a" uses 2 of 3 characters
                // and is refused. Empty text and numbers out of range throw and end in the same
                // message.
                if (used != s.size()) return bad(s);
                return TDBValue::Int(n);
            } catch (const std::exception&) {
                return bad(s);
            }
        }
    case ftFloat:
        if (auto* i = std::get_if<long long>(&v)) return TDBValue::Float(static_cast<double>(*i));
        if (auto* d = std::get_if<double>(&v)) return TDBValue::Float(*d);
        {
            const String& s = std::get<String>(v);
            try {
                std::size_t used = 0;
                double n = std::stod(s, &used);
                if (used != s.size()) return bad(s);
                return TDBValue::Float(n);
            } catch (const std::exception&) {
                return bad(s);
            }
        }
    default: {
        String s;
        if (auto* i = std::get_if<long long>(&v)) s = IntToStr(*i);
        else if (auto* d = std::get_if<double>(&v)) s = Format("%g", {*d});
        else s = std::get<String>(v);
        return col.type == ftBlob || col.type == ftGraphic ? TDBValue::Blob(std::move(s)) : TDBValue::Text(std::move(s));
    }
    }
}

}  // namespace

bool TTable::FindKey(std::initializer_list<TVarRec> KeyValues) {
    return FindKey(std::vector<TVarRec>(KeyValues));
}

bool TTable::FindKey(const std::vector<TVarRec>& KeyValues) {
    CheckActive();
    CheckBrowseMode();
    TableCursor& c = *FCursor;
    if (KeyValues.empty()) DatabaseError("FindKey needs at least one key value");
    // Measured against the index's own parts, not c.order, which may have row key parts appended.
    if (KeyValues.size() > c.index->parts.size())
        DatabaseError("FindKey got " + IntToStr(static_cast<long long>(KeyValues.size())) +
                      " values for an index of " + IntToStr(static_cast<long long>(c.index->parts.size())) + " fields");
    // Describes an index part that is no table column, so its key value is converted as an
    // integer.
    static const dbengine::Column rowid{"rowid", ftLargeint, 0, true, true};
    std::vector<TDBValue> values;
    values.reserve(KeyValues.size());
    for (std::size_t i = 0; i < KeyValues.size(); ++i) {
        const dbengine::IndexPart& p = c.order[i];
        const dbengine::Column& col = p.column >= 0 ? c.table.columns[static_cast<std::size_t>(p.column)] : rowid;
        values.push_back(KeyValue(KeyValues[i], col, *this));
    }
    // The values are converted before this event, so a bad one raises its error without any scroll
    // event. Once the search is made AfterScroll follows, found or not; a miss leaves the current
    // record as it was.
    Fire(BeforeScroll);
    bool found = c.Find(values);
    if (found) {
        SetRecord(c.page[c.pos].data(), static_cast<std::size_t>(c.ncols()));
        Resync();
    }
    Fire(AfterScroll);
    return found;
}

void TTable::InternalPost(bool Inserting, const std::vector<TDBValue>& Record, const std::vector<bool>& Changed) {
    TableCursor& c = *FCursor;
    auto& conn = *c.conn;
    dbengine::Row newKey;
    std::vector<int> cols;
    // Only changed columns are written. An insert thus leaves the others to their defaults, and an
    // update does not overwrite what someone else stored in other columns.
    for (std::size_t i = 0; i < Changed.size(); ++i)
        if (Changed[i]) cols.push_back(static_cast<int>(i));
    c.InTransaction([&] {
        String sql;
        int n = 0;
        if (Inserting) {
            // The dataset posts only records with a field set.
            String names, params;
            for (std::size_t i = 0; i < cols.size(); ++i) {
                if (i) { names += ", "; params += ", "; }
                names += conn.Quote(c.table.columns[static_cast<std::size_t>(cols[i])].name);
                params += conn.Param(n++);
            }
            sql = "INSERT INTO " + c.table.quoted + " (" + names + ") VALUES (" + params + ")";
        } else {
            String set;
            for (std::size_t i = 0; i < cols.size(); ++i) {
                if (i) set += ", ";
                set += conn.Quote(c.table.columns[static_cast<std::size_t>(cols[i])].name) + " = " + conn.Param(n++);
            }
            sql = "UPDATE " + c.table.quoted + " SET " + set + " WHERE " + c.KeyWhere(n);
        }
        sql += c.Returning();
        auto st = conn.Prepare(sql);
        // Binding follows the numbering above: the changed values first, then the key.
        int b = 0;
        for (int col : cols) st->Bind(b++, Record[static_cast<std::size_t>(col)]);
        // The key comes from the page, not from Record, so an edit that changes the key still
        // finds the row under its old one.
        if (!Inserting)
            for (const TDBValue& k : c.KeyOf(c.page[c.pos])) st->Bind(b++, k);
        auto rows = c.Fetch(*st);
        // Thrown inside the transaction, which is then rolled back.
        if (rows.empty())
            DatabaseError("The record was not found: another user deleted it or changed its key");
        // Needed after the commit: the record is read back outside the transaction, so an error
        // there leaves the write in place.
        newKey = rows[0];
    });
    // The written record as the database now holds it (defaults, triggers).
    if (!c.Reload(newKey)) DatabaseError("The record just written cannot be read back");
    SetRecord(c.page[c.pos].data(), static_cast<std::size_t>(c.ncols()));
}

// False means no row is left on either side. Deleting a row that is already gone is no error, as
// the number of rows affected is not looked at.
bool TTable::InternalDelete() {
    TableCursor& c = *FCursor;
    // A copy, because its values are still needed to find the neighbours once the row is deleted.
    // Of A, B, C, deleting B makes C current, and deleting C then makes A current.
    dbengine::Row row = c.page[c.pos];
    c.InTransaction([&] {
        int n = 0;
        auto st = c.conn->Prepare("DELETE FROM " + c.table.quoted + " WHERE " + c.KeyWhere(n));
        int b = 0;
        for (const TDBValue& k : c.KeyOf(row)) st->Bind(b++, k);
        c.Fetch(*st);
    });
    // The next record takes its place, else the one before.
    auto rows = c.Beyond(row, true);
    if (rows.empty()) {
        rows = c.Beyond(row, false);
        if (rows.empty()) { c.page.clear(); return false; }
        c.page = std::move(rows);
        c.pos = c.page.size() - 1;
    } else {
        c.page = std::move(rows);
        c.pos = 0;
    }
    SetRecord(c.page[c.pos].data(), static_cast<std::size_t>(c.ncols()));
    return true;
}

}  // namespace vcl
