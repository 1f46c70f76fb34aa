// Editing on both engines: Edit/Post/Cancel in transactions, inserting and
// deleting, what a failed write leaves, read-only tables and fields, blobs.
#include "DbFixture.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <random>

#include "PgServer.h"

using namespace vcl;
using zeltest::DbTest;

class EditTest : public DbTest {
protected:
    // Counts the UPDATE statements that reach the table.
    void CountUpdates() {
        db->Exec("CREATE TABLE updates (n INTEGER NOT NULL)");
        // One row that starts at 0; the trigger adds to it and Updates reads it.
        db->Exec("INSERT INTO updates VALUES (0)");
        if (Pg()) {
            // PostgreSQL triggers call a function, while SQLite takes the statement in the trigger
            // itself. Both fire once for each updated row, so an UPDATE that matches no row is not
            // counted.
            db->Exec("CREATE FUNCTION count_update() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN UPDATE updates SET n = n + 1; RETURN NEW; END $$");
            db->Exec("CREATE TRIGGER users_updated AFTER UPDATE ON users FOR EACH ROW EXECUTE FUNCTION count_update()");
        } else {
            db->Exec("CREATE TRIGGER users_updated AFTER UPDATE ON users BEGIN UPDATE updates SET n = n + 1; END");
        }
    }
    // The result of Query is dereferenced without a check; CountUpdates must have run first so
    // that there is a row.
    std::string Updates() { return *db->Query("SELECT n FROM updates"); }
};
ZEL_DB_SUITE(EditTest);

TEST_P(EditTest, EditPostAndCancel) {
    MakeUsers({"alice", "bob"});
    CountUpdates();
    auto t = Table("users", "name");
    t->Open();
    // The key is the name, because the table was opened in the order of that field.
    ASSERT_TRUE(t->FindKey({String("bob")}));
    // Cancel: the database and the record are as before.
    t->Edit();
    EXPECT_EQ(t->State(), dsEdit);
    t->FieldByName("password")->SetAsString("changed");
    EXPECT_TRUE(t->Modified());
    // Until Post or Cancel the field returns the pending value, not the one in the database.
    EXPECT_EQ(t->FieldByName("password")->AsString(), "changed");
    t->Cancel();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(t->FieldByName("password")->AsString(), "pw-bob");
    EXPECT_EQ(db->Query("SELECT password FROM users WHERE name = 'bob'"), "pw-bob");
    // An unchanged record writes nothing.
    t->Edit();
    t->Post();
    // Post sends no UPDATE when no field was changed.
    EXPECT_EQ(Updates(), "0");
    // Post writes the changed field of this record only.
    t->Edit();
    t->FieldByName("password")->SetAsString("secret");
    // Clear counts as a change too; the two changed fields still go out in one UPDATE, as the
    // count of 1 below shows.
    t->FieldByName("note")->Clear();
    t->Post();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(Updates(), "1");
    EXPECT_EQ(db->Query("SELECT password FROM users WHERE name = 'bob'"), "secret");
    EXPECT_EQ(db->Query("SELECT password FROM users WHERE name = 'alice'"), "pw-alice");
    EXPECT_EQ(t->FieldByName("name")->AsString(), "bob");
    // Changing the indexed field moves the record in the index order; the
    // cursor stays on it.
    t->Edit();
    // aaron sorts before alice, so the record moves from the last place to the first.
    t->FieldByName("name")->SetAsString("aaron");
    t->Next();  // moving posts first
    EXPECT_EQ(db->Query("SELECT count(*) FROM users WHERE name = 'aaron'"), "1");
    t->First();
    EXPECT_EQ(t->FieldByName("name")->AsString(), "aaron");
    // Writing without Edit is refused.
    EXPECT_DB_ERROR(t->FieldByName("password")->SetAsString("x"), "not in edit or insert mode");
}

TEST_P(EditTest, InsertAndDelete) {
    MakeUsers({"alice", "carol"});
    auto t = Table("users", "name");
    t->Open();
    t->Append();
    EXPECT_EQ(t->State(), dsInsert);
    // A new record starts empty and does not show the values of the record the cursor was on.
    EXPECT_EQ(t->FieldByName("name")->AsString(), "");
    t->FieldByName("name")->SetAsString("bob");
    t->FieldByName("password")->SetAsString("b");
    t->Post();
    // The cursor is on the new record, with the key the database gave it.
    EXPECT_EQ(t->FieldByName("name")->AsString(), "bob");
    // No id was set; the database made it, and Post has to read it back into the record.
    EXPECT_EQ(t->FieldByName("id")->AsString(), *db->Query("SELECT id FROM users WHERE name = 'bob'"));
    // By name the new record lies between alice and carol, so the next one is carol.
    t->Next();
    EXPECT_EQ(t->FieldByName("name")->AsString(), "carol");
    // A new record in which nothing was set writes nothing either.
    t->Append();
    // No row may be added here; the count of 3 further down would show it.
    t->Post();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(t->FieldByName("name")->AsString(), "carol");
    // Cancelling an insert writes nothing.
    t->Insert();
    t->FieldByName("name")->SetAsString("zed");
    t->Cancel();
    // Cancel puts the cursor back on the record it was on before the insert.
    EXPECT_EQ(t->FieldByName("name")->AsString(), "carol");
    EXPECT_EQ(db->Query("SELECT count(*) FROM users"), "3");
    // Delete moves to the next record, or the one before at the end.
    t->First();
    // Deletes alice, and the cursor goes to bob, the next by name.
    t->Delete();
    EXPECT_EQ(t->FieldByName("name")->AsString(), "bob");
    t->Last();
    // Deletes carol. Nothing follows her, so the cursor steps back to bob.
    t->Delete();
    EXPECT_EQ(t->FieldByName("name")->AsString(), "bob");
    t->Delete();
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_EQ(db->Query("SELECT count(*) FROM users"), "0");
    // With no record left, Delete raises an error instead of doing nothing.
    EXPECT_DB_ERROR(t->Delete(), "empty");
}

// A failed Post raises the engine's message, keeps the record in edit state
// with what was typed, and leaves the database unchanged.
TEST_P(EditTest, FailedPostLeavesTheRecordInEditAndTheDatabaseUnchanged) {
    MakeUsers({"alice", "bob"});
    auto t = Table("users", "name");
    t->Open();
    ASSERT_TRUE(t->FindKey({String("bob")}));
    t->Edit();
    t->FieldByName("name")->SetAsString("alice");  // UNIQUE
    t->FieldByName("password")->SetAsString("new");
    try {
        t->Post();
        ADD_FAILURE() << "Post succeeded";
    } catch (const EDatabaseError& e) {
        // The text comes from the engine, so it differs: PostgreSQL speaks of a duplicate key,
        // SQLite of a UNIQUE constraint.
        EXPECT_NE(String(e.Message()).find(Pg() ? "duplicate key" : "UNIQUE"), String::npos) << e.Message();
    }
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_EQ(t->FieldByName("name")->AsString(), "alice");
    // The new password was valid but must not be stored either: the record is written as a whole
    // or not at all.
    EXPECT_EQ(db->Query("SELECT password FROM users WHERE name = 'bob'"), "pw-bob");
    // Put right, the same record posts.
    t->FieldByName("name")->SetAsString("bobby");
    // The state is still dsEdit, so the corrected record posts without a new Edit, and the
    // password typed before the failure goes with it.
    t->Post();
    EXPECT_EQ(db->Query("SELECT password FROM users WHERE name = 'bobby'"), "new");
    // A record deleted behind our back cannot be updated.
    db->Exec("DELETE FROM users WHERE name = 'bobby'");
    t->Edit();
    t->FieldByName("password")->SetAsString("x");
    EXPECT_DB_ERROR(t->Post(), "not found");
    EXPECT_EQ(t->State(), dsEdit);
    t->Cancel();
    // NOT NULL on insert.
    t->Insert();
    t->FieldByName("password")->SetAsString("nameless");
    // The name was left out, and the engine's message mentions the column.
    EXPECT_DB_ERROR(t->Post(), "name");
    EXPECT_EQ(t->State(), dsInsert);
    // Only alice is left: bobby was deleted above and the insert failed.
    EXPECT_EQ(db->Query("SELECT count(*) FROM users"), "1");
}

TEST_P(EditTest, ReadOnlyTableAndField) {
    MakeUsers({"alice"});
    auto t = Table("users");
    // Must be set before Open; the check further down shows that an open table refuses the change.
    t->SetReadOnly(true);
    t->Open();
    EXPECT_FALSE(t->CanModify());
    EXPECT_FALSE(t->FieldByName("name")->CanModify());
    // The message also names the table component, so the user can tell which one refused.
    EXPECT_DB_ERROR(t->Edit(), "read-only", "Table1");
    EXPECT_DB_ERROR(t->Append(), "read-only");
    EXPECT_DB_ERROR(t->Delete(), "read-only");
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_DB_ERROR(t->SetReadOnly(false), "open");
    t->Close();
    t->SetReadOnly(false);
    t->Open();
    TField* name = t->FieldByName("name");
    // The flag of a field bars that field alone; the table still goes into edit state and the
    // password can be posted.
    name->SetReadOnly(true);
    EXPECT_FALSE(name->CanModify());
    t->Edit();
    EXPECT_DB_ERROR(name->SetAsString("x"), "'name'", "cannot be modified");
    t->FieldByName("password")->SetAsString("ok");
    t->Post();
    EXPECT_EQ(db->Query("SELECT password FROM users"), "ok");
}

TEST_P(EditTest, ComputedColumnsAreReadOnly) {
    // twice is worked out by the engine as a * 2, so 21 gives 42.
    db->Exec(Pg() ? "CREATE TABLE t (id integer PRIMARY KEY, a integer, twice integer GENERATED ALWAYS AS (a * 2) STORED)"
                  : "CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, twice INTEGER GENERATED ALWAYS AS (a * 2) STORED)");
    db->Exec("INSERT INTO t (id, a) VALUES (1, 21)");
    auto t = Table("t");
    t->Open();
    EXPECT_EQ(t->FieldByName("twice")->AsInteger(), 42);
    EXPECT_FALSE(t->FieldByName("twice")->CanModify());
    t->Edit();
    // The error comes at the assignment, before anything is sent to the database.
    EXPECT_DB_ERROR(t->FieldByName("twice")->SetAsInteger(1), "twice");
    t->FieldByName("a")->SetAsInteger(5);
    // Both engines refuse a value for a generated column, so Post must leave twice out of the
    // statement.
    t->Post();
    // 5 * 2: the record is read again after the write, or the field would still show 42.
    EXPECT_EQ(t->FieldByName("twice")->AsInteger(), 10);  // read back after the write
}

TEST_P(EditTest, TypedFieldsConvert) {
    // SQLite has no storage class for booleans or dates, so there the declared column type is what
    // tells the field type. The row below holds nothing but its id, so the type cannot come from a
    // value.
    db->Exec(Pg() ? "CREATE TABLE t (id integer PRIMARY KEY, big bigint, f double precision, b boolean, s varchar(10), d timestamp)"
                  : "CREATE TABLE t (id INTEGER PRIMARY KEY, big BIGINT, f DOUBLE, b BOOLEAN, s VARCHAR(10), d DATETIME)");
    db->Exec("INSERT INTO t (id) VALUES (1)");
    auto t = Table("t");
    t->Open();
    EXPECT_EQ(t->FieldByName("big")->DataType(), ftLargeint);
    EXPECT_EQ(t->FieldByName("f")->DataType(), ftFloat);
    EXPECT_EQ(t->FieldByName("b")->DataType(), ftBoolean);
    EXPECT_EQ(t->FieldByName("s")->DataType(), ftString);
    EXPECT_EQ(t->FieldByName("s")->Size(), 10);
    EXPECT_EQ(t->FieldByName("d")->DataType(), ftDateTime);
    // Empty fields read as empty text, 0 and False.
    EXPECT_EQ(t->FieldByName("big")->AsString(), "");
    EXPECT_EQ(t->FieldByName("big")->AsInteger(), 0);
    EXPECT_FALSE(t->FieldByName("b")->AsBoolean());
    t->Edit();
    // Larger than 2147483647, so it does not fit into 32 bits.
    t->FieldByName("big")->SetAsString("9000000000");
    t->FieldByName("f")->SetAsFloat(2.5);
    t->FieldByName("b")->SetAsString("True");
    // The setters convert to the type of the field: the number 7 is kept as the text "7".
    t->FieldByName("s")->SetAsInteger(7);
    t->FieldByName("d")->SetAsString("2024-02-29 12:34:56");
    // A refused value leaves the field as it was; after the Post it still holds 9000000000.
    EXPECT_DB_ERROR(t->FieldByName("big")->SetAsString("12x"), "'12x'", "big");
    EXPECT_DB_ERROR(t->FieldByName("b")->SetAsString("maybe"), "'maybe'", "'b'");
    t->Post();
    // Reopens the table so that the checks below see what the database returns and not what was
    // typed.
    t->Close();
    t->Open();
    EXPECT_EQ(t->FieldByName("big")->AsLargeInt(), 9000000000LL);
    // A value too large for AsInteger raises an error instead of being cut to 32 bits.
    EXPECT_DB_ERROR(t->FieldByName("big")->AsInteger(), "big");
    EXPECT_EQ(t->FieldByName("f")->AsString(), "2.5");
    EXPECT_EQ(t->FieldByName("b")->AsString(), "True");
    EXPECT_TRUE(t->FieldByName("b")->AsBoolean());
    EXPECT_EQ(t->FieldByName("s")->AsString(), "7");
    EXPECT_EQ(t->FieldByName("s")->AsInteger(), 7);
    EXPECT_EQ(t->FieldByName("d")->AsString(), "2024-02-29 12:34:56");
}

TEST_P(EditTest, BlobsRoundTripByteForByte) {
    MakeUsers({"alice", "bob"});
    std::string all;
    // Each byte value once, among them the zero byte, quotes and bytes that are not valid UTF-8.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // 20 MiB, or 20971520 bytes.
    std::string big(20 * 1024 * 1024, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (auto& c : big) c = static_cast<char>(rng());
    auto t = Table("users", "name");
    t->Open();
    ASSERT_TRUE(t->FindKey({String("alice")}));
    t->Edit();
    t->FieldByName("photo")->SetAsString(all);
    t->Post();
    ASSERT_TRUE(t->FindKey({String("bob")}));
    t->Edit();
    t->FieldByName("photo")->SetAsString(big);
    t->Post();
    t->Close();
    t->Open();
    ASSERT_TRUE(t->FindKey({String("alice")}));
    EXPECT_EQ(t->FieldByName("photo")->AsString(), all);
    ASSERT_TRUE(t->FindKey({String("bob")}));
    // BlobSize and the file methods belong to TBlobField, hence the cast.
    auto* blob = dynamic_cast<TBlobField*>(t->FieldByName("photo"));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->BlobSize(), big.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 20 MiB strings on a
    // mismatch.
    EXPECT_TRUE(blob->AsString() == big);
    EXPECT_EQ(db->Query(Pg() ? "SELECT length(photo) FROM users WHERE name = 'bob'" : "SELECT length(photo) FROM users WHERE name = 'bob'"),
              std::to_string(big.size()));
    // Files in and out.
    char tmpl[] = "/tmp/zel-blob-XXXXXX";
    // mkstemp creates the file and writes its final name into tmpl. Only the name is needed, so
    // the descriptor is closed at once.
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    blob->SaveToFile(tmpl);
    EXPECT_TRUE(ReadWholeFile(tmpl) == big);
    t->Edit();
    // Empties the field first, so the size checked at the end can only come from the file.
    blob->SetAsString("");
    blob->LoadFromFile(tmpl);
    t->Post();
    unlink(tmpl);
    EXPECT_EQ(blob->BlobSize(), big.size());
}

TEST_P(EditTest, TwoTablesOnOneDatabaseSeeEachOthersWrites) {
    MakeUsers({"alice"});
    auto a = Table("users");
    auto b = Table("users");
    a->Open();
    // Both tables are open before the write, so b has to fetch the record again to see the new
    // password.
    b->Open();
    a->Edit();
    a->FieldByName("password")->SetAsString("by a");
    a->Post();
    // Moving to the first record reads it from the database again.
    b->First();
    EXPECT_EQ(b->FieldByName("password")->AsString(), "by a");
}

TEST(SqliteLocks, BusyDatabaseWaitsThenReportsLocked) {
    std::string skip;
    auto db = zeltest::TestDatabase::Create(zeltest::Engine::SQLite, skip);
    db->Exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)");
    db->Exec("INSERT INTO users (name) VALUES ('alice')");
    int old = DatabaseBusyTimeout();
    // The setting holds for the whole process. It is made short so the locked case does not wait
    // long, and the old value is put back at the end.
    SetDatabaseBusyTimeout(100);
    TTable t(nullptr);
    t.SetDatabaseName(db->DatabaseName());
    t.SetTableName("users");
    t.Open();
    // Keeps the database locked on the other connection until the COMMIT below.
    db->Exec("BEGIN EXCLUSIVE");
    t.Edit();
    t.FieldByName("name")->SetAsString("bob");
    EXPECT_DB_ERROR(t.Post(), "locked", db->Path().c_str());
    EXPECT_EQ(t.State(), dsEdit);
    db->Exec("COMMIT");
    // The edit survived the failed Post, so once the lock is gone the same change goes through
    // without a new Edit.
    t.Post();
    EXPECT_EQ(db->Query("SELECT name FROM users"), "bob");
    // An exclusive table keeps other users out until it closes.
    t.Close();
    // Set while the table is closed, so that it takes effect at the next Open.
    t.SetExclusive(true);
    t.Open();
    TTable other(nullptr);
    other.SetDatabaseName(db->DatabaseName());
    other.SetTableName("users");
    EXPECT_DB_ERROR(other.Open(), "locked");
    t.Close();
    // The same table object that was refused can open once the exclusive one has closed.
    other.Open();
    EXPECT_EQ(other.FieldByName("name")->AsString(), "bob");
    SetDatabaseBusyTimeout(old);
}

TEST(PostgresConnection, RefusedAuthenticationAndExclusive) {
    zeltest::PgServer* s = zeltest::PgServer::Get();
    if (!s) {
        // The test is skipped only when a reason is given; a server that should have started but
        // did not is a failure.
        if (!zeltest::PgServer::SkipReason().empty()) GTEST_SKIP() << zeltest::PgServer::SkipReason();
        FAIL() << zeltest::PgServer::StartError();
    }
    TTable t(nullptr);
    t.SetTableName("users");
    // Nothing listens on port 1.
    t.SetDatabaseName("postgresql://zeltest@127.0.0.1:1/postgres");
    EXPECT_DB_ERROR(t.Open(), "Cannot connect", "127.0.0.1");
    // A wrong password is reported without echoing it.
    const std::string wrong = "not-the-password-4711";
    // Uses the keyword form of a connection string where the case before used a URI; libpq takes
    // both.
    t.SetDatabaseName("host=127.0.0.1 port=" + std::to_string(s->Port()) + " dbname=postgres user=zeltest password=" + wrong);
    try {
        t.Open();
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(String(e.Message()).find("authentication failed"), String::npos) << e.Message();
        // Checks for the absence of the password, since the message may end up on screen or in a
        // log.
        EXPECT_EQ(String(e.Message()).find(wrong), String::npos) << e.Message();
    }
    std::string uri = s->CreateDatabase("zeltest_exclusive");
    // The table is made over a plain libpq connection, which is closed before the tables open, so
    // it cannot get in the way of the exclusive open.
    PGconn* c = PQconnectdb(s->KeywordString("zeltest_exclusive").c_str());
    PQclear(PQexec(c, "CREATE TABLE users (id integer PRIMARY KEY, name text)"));
    PQclear(PQexec(c, "INSERT INTO users VALUES (1, 'alice')"));
    PQfinish(c);
    TTable a(nullptr), b(nullptr);
    for (TTable* x : {&a, &b}) {
        x->SetDatabaseName(uri);
        x->SetTableName("users");
    }
    a.SetExclusive(true);
    a.Open();
    // An ordinary open is refused while another table holds this one exclusively.
    EXPECT_DB_ERROR(b.Open(), "exclusively");
    a.Close();
    b.Open();
    // The table is already closed here; closing it again does nothing.
    a.Close();
    // The other direction: an exclusive open is refused while an ordinary one is in place, with a
    // message of its own.
    EXPECT_DB_ERROR(a.Open(), "another user");
    // No index fields were set, so the key is matched against the primary key, id.
    EXPECT_TRUE(b.FindKey({1LL}));

    // A connection lost in the middle of an edit: Post says so and the
    // record stays in edit state; reopening connects again.
    b.Edit();
    b.FieldByName("name")->SetAsString("changed");
    c = PQconnectdb(s->KeywordString("zeltest_exclusive").c_str());
    // Ends the other connections to this database; the condition on pid spares the one that runs
    // the query.
    PQclear(PQexec(c, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                      "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    EXPECT_DB_ERROR(b.Post(), "connection");
    EXPECT_EQ(b.State(), dsEdit);
    // Close gives up the pending edit although the connection is gone, and Open makes a new
    // connection.
    b.Close();
    b.Open();
    // The change never reached the database, so the old name is back.
    EXPECT_EQ(b.FieldByName("name")->AsString(), "alice");
    PQfinish(c);
}
