// Tables on both engines: opening, moving, paging in index order, key
// lookups through the index's collation, and the errors that name what and where.
#include "DbFixture.h"

#include <algorithm>

using namespace vcl;
using zeltest::DbTest;

namespace {

std::vector<std::string> Walk(TTable& t, bool forward, const char* field = "id") {
    std::vector<std::string> seen;
    if (forward) {
        for (t.First(); !t.Eof(); t.Next()) seen.push_back(t.FieldByName(field)->AsString());
    } else {
        for (t.Last(); !t.Bof(); t.Prior()) seen.push_back(t.FieldByName(field)->AsString());
        std::reverse(seen.begin(), seen.end());
    }
    return seen;
}

}  // namespace

class TableTest : public DbTest {};
ZEL_DB_SUITE(TableTest);

TEST_P(TableTest, OpensWithoutReadingAndMovesAtBothEnds) {
    MakeUsers({"carol", "alice", "bob"});
    auto t = Table("users", "name");
    // A closed table knows its field names too (a designer lists them).
    TStringList names;
    t->GetFieldNames(names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"id", "name", "password", "photo", "note"}));
    EXPECT_FALSE(t->Active());
    t->Open();
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(t->EngineName(), Pg() ? "PostgreSQL" : "SQLite");
    t->GetFieldNames(names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"id", "name", "password", "photo", "note"}));
    // Index order: alice, bob, carol.
    EXPECT_TRUE(t->Bof());
    EXPECT_FALSE(t->Eof());
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "alice");
    t->Prior();
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->FieldByName("name")->AsString(), "alice");
    t->Next();
    EXPECT_FALSE(t->Bof());
    EXPECT_EQ(t->FieldByName("name")->AsString(), "bob");
    EXPECT_EQ(t->MoveBy(5), 1);
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->FieldByName("name")->AsString(), "carol");
    t->Next();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->MoveBy(-2), -2);
    EXPECT_EQ(t->FieldByName("name")->AsString(), "alice");
    t->Last();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->FieldByName("name")->AsString(), "carol");
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(t->FieldByName("id")->DataType(), ftInteger);
    EXPECT_NE(dynamic_cast<TMemoField*>(t->FieldByName("note")), nullptr);
    EXPECT_NE(dynamic_cast<TBlobField*>(t->FieldByName("photo")), nullptr);
    EXPECT_EQ(t->FieldByName("note")->AsString(), "");  // NULL reads as empty text
    EXPECT_TRUE(t->FieldByName("note")->IsNull());
    t->Close();
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(t->FieldCount(), 0);
    EXPECT_EQ(t->FindField("name"), nullptr);
}

TEST_P(TableTest, EmptyTable) {
    MakeUsers({});
    auto t = Table("users");
    t->Open();
    EXPECT_TRUE(t->Bof());
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(t->IsEmpty());
    t->Next();
    t->Prior();
    t->Last();
    t->First();
    EXPECT_TRUE(t->Bof() && t->Eof());
    EXPECT_EQ(t->FieldByName("name")->AsString(), "");
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_FALSE(t->FindKey({0LL}));
    // Editing an empty table starts a new record.
    t->Edit();
    EXPECT_EQ(t->State(), dsInsert);
    t->FieldByName("name")->SetAsString("first");
    t->Post();
    EXPECT_FALSE(t->IsEmpty());
    EXPECT_EQ(db->Query("SELECT name FROM users"), "first");
}

// Pages hold a few dozen rows: walking hundreds of rows both ways crosses
// many page boundaries, and an index with duplicates and NULLs needs the
// row key to order ties and the NULLs where the engine puts them.
TEST_P(TableTest, PagingFollowsTheIndexOrderAcrossPages) {
    db->Exec("CREATE TABLE t (id " + Serial() + ", grp INTEGER, label VARCHAR(20))");
    db->Exec("CREATE INDEX t_grp ON t (grp)");
    db->Exec("CREATE INDEX t_grp_desc ON t (grp DESC, label)");
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (int i = 0; i < 400; ++i) {
        std::optional<std::string> grp;
        if (i % 7 != 0) grp = std::to_string((i * 37) % 23);
        rows.push_back({grp, "l" + std::to_string(i % 5)});
    }
    db->Bulk("INSERT INTO t (grp, label) VALUES (" + db->P(1) + ", " + db->P(2) + ")", rows);

    struct Case { const char* index; const char* order; };
    for (Case c : {Case{"", "id"}, Case{"grp", "grp, id"}, Case{"grp;label", "grp DESC, label, id"}}) {
        SCOPED_TRACE(c.index);
        std::vector<std::string> expected;
        // The engine's own order of the same index.
        std::string ids = *db->Query(std::string("SELECT ") + (Pg() ? "string_agg(id::text, ',' ORDER BY " + std::string(c.order) + ")"
                                                                      : "group_concat(id, ',') FROM (SELECT id FROM t ORDER BY " + std::string(c.order) + ")") +
                                     (Pg() ? " FROM t" : ""));
        std::size_t start = 0;
        while (start <= ids.size()) {
            auto end = ids.find(',', start);
            if (end == std::string::npos) end = ids.size();
            expected.push_back(ids.substr(start, end - start));
            start = end + 1;
        }
        auto t = Table("t", c.index);
        t->Open();
        EXPECT_EQ(Walk(*t, true), expected);
        EXPECT_EQ(Walk(*t, false), expected);
        // Back and forth across a page boundary.
        t->First();
        t->MoveBy(70);
        std::string here = t->FieldByName("id")->AsString();
        t->MoveBy(-10);
        t->MoveBy(10);
        EXPECT_EQ(t->FieldByName("id")->AsString(), here);
        EXPECT_EQ(here, expected[70]);
    }
}

// Pages of large records hold fewer of them; walking still sees every one.
TEST_P(TableTest, PagesOfLargeRecordsStaySmall) {
    db->Exec("CREATE TABLE pics (id " + Serial() + ", data " + Blob() + ")");
    const int n = 12;
    for (int i = 0; i < n; ++i)
        db->Exec("INSERT INTO pics (data) VALUES (" + std::string(Pg() ? "decode(repeat('ab', 750000 + $1::int), 'hex')"
                                                                       : "zeroblob(750000 + ?1)") + ")",
                 {std::to_string(i)});
    auto t = Table("pics");
    t->Open();
    std::vector<std::string> sizes;
    for (t->First(); !t->Eof(); t->Next()) sizes.push_back(std::to_string(t->FieldByName("data")->AsString().size()));
    ASSERT_EQ(sizes.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(sizes[static_cast<std::size_t>(i)], std::to_string(750000 + i));
    EXPECT_EQ(Walk(*t, false).size(), std::size_t(n));
}

TEST_P(TableTest, FindKeyUsesTheIndexCollation) {
    db->Exec("CREATE TABLE users (id " + Serial() + ", name VARCHAR(60) NOT NULL, login VARCHAR(60) NOT NULL, password VARCHAR(60))");
    if (Pg()) {
        db->Exec("CREATE COLLATION ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false)");
        db->Exec("CREATE INDEX users_name_ci ON users (name COLLATE ci)");
    } else {
        db->Exec("CREATE INDEX users_name_ci ON users (name COLLATE NOCASE)");
    }
    db->Exec("CREATE INDEX users_login ON users (login)");
    db->Bulk("INSERT INTO users (name, login, password) VALUES (" + db->P(1) + ", " + db->P(2) + ", " + db->P(3) + ")",
             {{"Alice", "Alice", "a"}, {"bob", "bob", "b"}, {"Carol", "Carol", "c"}, {"dave", "dave", "d"}});

    auto t = Table("users", "name");
    t->Open();
    struct Case { const char* key; const char* found; };
    for (Case c : {Case{"alice", "a"}, Case{"ALICE", "a"}, Case{"Bob", "b"}, Case{"carol", "c"}, Case{"eve", nullptr},
                   Case{"alic", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.key);
        t->Last();
        bool found = t->FindKey({String(c.key)});
        EXPECT_EQ(found, c.found != nullptr);
        // Not found: the cursor stays where it was.
        EXPECT_EQ(t->FieldByName("password")->AsString(), c.found ? c.found : "d");
    }
    // After a lookup the cursor goes on in index order.
    ASSERT_TRUE(t->FindKey({String("BOB")}));
    EXPECT_FALSE(t->Bof());
    t->Next();
    EXPECT_EQ(t->FieldByName("name")->AsString(), "Carol");

    // A plain index matches exactly.
    t->SetIndexFieldNames("login");
    EXPECT_EQ(t->FieldByName("name")->AsString(), "Carol");  // still on the same record
    EXPECT_FALSE(t->FindKey({String("alice")}));
    EXPECT_TRUE(t->FindKey({String("Alice")}));
    EXPECT_EQ(t->FieldByName("password")->AsString(), "a");
    // The row key's order, by the primary key's field.
    t->SetIndexFieldNames("id");
    EXPECT_TRUE(t->FindKey({4LL}));
    EXPECT_EQ(t->FieldByName("name")->AsString(), "dave");
    EXPECT_TRUE(t->FindKey({String("2")}));
    EXPECT_EQ(t->FieldByName("name")->AsString(), "bob");
    EXPECT_DB_ERROR(t->FindKey({String("two")}), "'two'", "id");
}

// User names that look like SQL are only names, as values and as identifiers.
TEST_P(TableTest, NamesThatLookLikeSqlAreJustNames) {
    const std::string evil1 = "' OR 1=1 --", evil2 = "x\"; DROP TABLE users; --";
    MakeUsers({"alice", evil1, evil2});
    auto t = Table("users", "name");
    t->Open();
    for (const std::string& n : {evil1, evil2}) {
        ASSERT_TRUE(t->FindKey({n}));
        EXPECT_EQ(t->FieldByName("name")->AsString(), n);
        EXPECT_EQ(t->FieldByName("password")->AsString(), "pw-" + n);
    }
    db->Exec("DELETE FROM users WHERE name = " + db->P(1), {evil1});
    t->Close();
    t->Open();
    EXPECT_FALSE(t->FindKey({evil1}));
    // As a table name: not found, and nothing dropped.
    auto bad = Table(evil2);
    EXPECT_DB_ERROR(bad->Open(), "not found", evil2.c_str());
    EXPECT_EQ(db->Query("SELECT count(*) FROM users"), "2");
    // As index fields (';' separates them): no such field.
    auto bad2 = Table("users", evil2);
    EXPECT_DB_ERROR(bad2->Open(), "not found", "x\"");
}

TEST_P(TableTest, ErrorsNameWhatAndWhere) {
    MakeUsers({"alice"});
    auto t = Table("users", "password");
    EXPECT_DB_ERROR(t->Open(), "users", "no index", "password");
    EXPECT_FALSE(t->Active());
    t->SetIndexFieldNames("nosuchfield");
    EXPECT_DB_ERROR(t->Open(), "nosuchfield", "users");
    t->SetIndexFieldNames("name");
    t->Open();
    EXPECT_DB_ERROR(t->FieldByName("pw"), "'pw'", "Table1", "users");
    EXPECT_EQ(t->FindField("pw"), nullptr);
    // A failed change of index keeps the old one.
    EXPECT_DB_ERROR(t->SetIndexFieldNames("note"), "no index", "note");
    EXPECT_EQ(t->IndexFieldNames(), "name");
    EXPECT_TRUE(t->FindKey({String("ALICE")}));
    EXPECT_DB_ERROR(t->SetIndexName("nosuchindex"), "nosuchindex");
    t->SetIndexName("users_name_ci");
    EXPECT_EQ(t->IndexFieldNames(), "");
    EXPECT_EQ(t->IndexFields(), (std::vector<String>{"name"}));

    auto missing = Table("nosuchtable");
    EXPECT_DB_ERROR(missing->Open(), "nosuchtable", "not found");

    // A table whose rows have no key cannot be paged or edited.
    if (Pg()) db->Exec("CREATE TABLE nokey (a integer, b text)");
    else db->Exec("CREATE VIEW nokey AS SELECT name FROM users");
    auto nokey = Table("nokey");
    EXPECT_DB_ERROR(nokey->Open(), "nokey", "key");
}

// Names as each engine reads them: SQLite's are case-blind, PostgreSQL
// folds unquoted names to lower case and keeps quoted ones. A PostgreSQL
// table without a primary key is keyed by a unique index on NOT NULL columns.
TEST_P(TableTest, TableNamesAndKeysAsTheEngineHasThem) {
    db->Exec("CREATE TABLE \"Codes\" (code VARCHAR(10) NOT NULL UNIQUE, label VARCHAR(20))");
    db->Exec("INSERT INTO \"Codes\" (code, label) VALUES ('b', 'bee'), ('a', 'ay')");
    db->Exec("CREATE TABLE plain (id INTEGER PRIMARY KEY, v INTEGER)");
    auto t = Table("Codes", "code");
    t->Open();
    EXPECT_EQ(t->FieldByName("label")->AsString(), "ay");
    t->Edit();
    t->FieldByName("label")->SetAsString("A");
    t->Post();
    EXPECT_EQ(db->Query("SELECT label FROM \"Codes\" WHERE code = 'a'"), "A");
    auto upper = Table("PLAIN");
    upper->Open();
    EXPECT_TRUE(upper->IsEmpty());
    if (Pg()) {
        auto lower = Table("codes");
        EXPECT_DB_ERROR(lower->Open(), "codes", "not found");
    } else {
        auto lower = Table("codes");
        lower->Open();
        EXPECT_EQ(lower->RecordCount(), 2);
    }
}

TEST(SqliteErrors, FileNotFoundAndNotADatabase) {
    TTable t(nullptr);
    t.SetTableName("users");
    t.SetDatabaseName("/nonexistent/folder/users.db");
    EXPECT_DB_ERROR(t.Open(), "/nonexistent/folder/users.db", "file not found");
    t.SetDatabaseName("sqlite:/nonexistent/x.db");
    EXPECT_DB_ERROR(t.Open(), "/nonexistent/x.db", "file not found");
    char tmpl[] = "/tmp/zel-notdb-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    std::string junk(4096, 'x');
    ASSERT_EQ(write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    close(fd);
    t.SetDatabaseName(tmpl);
    EXPECT_DB_ERROR(t.Open(), tmpl, "not an SQLite database");
    unlink(tmpl);
    t.SetDatabaseName("");
    EXPECT_DB_ERROR(t.Open(), "DatabaseName");
}
