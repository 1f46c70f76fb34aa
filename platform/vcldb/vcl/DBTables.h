#pragma once
// Tables: a navigational cursor over one table of an SQLite or PostgreSQL
// database, in the order of the selected index.
//
// DatabaseName chooses the engine:
//   /path/to/file.db, file.db, sqlite:PATH     an SQLite database file (must exist)
//   postgresql://user@host:port/dbname?...     a PostgreSQL database (libpq URI)
//   host=... port=... dbname=... user=...      a PostgreSQL database (libpq keywords)
//
// Open reads the table's columns and indexes and fetches the first few
// records, never the whole table: rows come in pages in index order, each
// page sought from the last row's key, so a table of any size opens in
// constant time and memory.

#include <initializer_list>
#include <memory>

#include "vcl/DB.h"

namespace vcl {

namespace dbengine {
class Connection;
struct TableCursor;
}  // namespace dbengine

class TTable : public TDataSet {
    VCL_CLASS(TTable)
public:
    explicit TTable(TComponent* AOwner);
    ~TTable() override;

    const String& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const String& v);
    const String& TableName() const { return FTableName; }
    void SetTableName(const String& v);
    // Selects the index whose leading fields are these (separated by ';').
    // Raises EDatabaseError naming the table and the field when the table
    // has no such index (checked at once while open, else at Open).
    const String& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const String& v);
    // Selects an index by its name; clears IndexFieldNames (and back).
    const String& IndexName() const { return FIndexName; }
    void SetIndexName(const String& v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    // Keeps other users out while open: on SQLite an exclusive lock on the
    // database file; on PostgreSQL an advisory lock that every TTable on the
    // same table respects.
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool v);

    // Seeks through the selected index to the first record whose leading
    // index fields equal the values, compared with the index's own
    // collation. True and on that record when found; otherwise false and
    // the cursor stays where it was.
    bool FindKey(std::initializer_list<TVarRec> KeyValues);
    bool FindKey(const std::vector<TVarRec>& KeyValues);

    // The fields of the selected index, in order (after Open).
    std::vector<String> IndexFields() const;
    // The engine behind the open table: "SQLite" or "PostgreSQL".
    String EngineName() const;

    String Description() const override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst() override;
    bool InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    int InternalRecordCount() const override;
    void InternalPost(bool Inserting, const std::vector<TDBValue>& Record,
                      const std::vector<bool>& Changed) override;
    bool InternalDelete() override;
    bool InternalCanModify() const override { return !FReadOnly; }
    std::vector<String> InternalFieldNames() const override;

private:
    void CheckInactive(const char* what) const;
    void SelectIndex();
    void ChangeIndex(const String& v, String& chosen, String& other);
    String FDatabaseName;
    String FTableName;
    String FIndexFieldNames;
    String FIndexName;
    bool FReadOnly = false;
    bool FExclusive = false;
    std::unique_ptr<dbengine::TableCursor> FCursor;
};

// How long an SQLite table waits for a lock that another connection holds
// before it reports the database as locked (milliseconds; 5000 at start).
int DatabaseBusyTimeout();
void SetDatabaseBusyTimeout(int Milliseconds);

}  // namespace vcl
