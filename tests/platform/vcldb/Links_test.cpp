// Data sources and data links on both engines: what a link hears and in
// which order, automatic editing, and sources or datasets freed while linked.
#include "DbFixture.h"

using namespace vcl;
using zeltest::DbTest;

namespace {

using Log = std::vector<std::string>;

// Holds the log by reference, so the log has to outlive the link; the tests declare it first.
// Dataset and source handlers can push into the same vector, which makes one list show how the
// different callbacks interleave.
class RecordingLink : public TDataLink {
public:
    explicit RecordingLink(Log& log) : FLog(log) {}

protected:
    // Active() is read inside the callback, so the entry also proves that the link's state had
    // already switched when it was told.
    void ActiveChanged() override { FLog.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { FLog.push_back("changed"); }
    void DataSetScrolled(int d) override { FLog.push_back("scrolled " + std::to_string(d)); }
    // A null field stands for the whole record and logs plain "record"; a change to one field
    // logs, for example, "record password".
    void RecordChanged(TField* f) override { FLog.push_back(f ? "record " + f->FieldName() : "record"); }
    void EditingChanged() override { FLog.push_back(Editing() ? "editing" : "browsing"); }
    void UpdateData() override { FLog.push_back("update data"); }

private:
    Log& FLog;
};

void Record(TDataSet& t, Log& log) {
    // Each handler keeps a reference to the log and a copy of the pointer to its text. The texts
    // are string literals, so those pointers stay valid after this function returns.
    auto on = [&log](const char* what) { return [&log, what](TDataSet*) { log.push_back(what); }; };
    t.BeforeOpen = on("BeforeOpen");
    t.AfterOpen = on("AfterOpen");
    t.BeforeClose = on("BeforeClose");
    t.AfterClose = on("AfterClose");
    t.BeforeEdit = on("BeforeEdit");
    t.AfterEdit = on("AfterEdit");
    t.BeforePost = on("BeforePost");
    t.AfterPost = on("AfterPost");
    t.BeforeCancel = on("BeforeCancel");
    t.AfterCancel = on("AfterCancel");
    t.BeforeScroll = on("BeforeScroll");
    t.AfterScroll = on("AfterScroll");
    t.BeforeInsert = on("BeforeInsert");
    t.AfterInsert = on("AfterInsert");
    t.BeforeDelete = on("BeforeDelete");
    t.AfterDelete = on("AfterDelete");
}

}  // namespace

class LinkTest : public DbTest {};
ZEL_DB_SUITE(LinkTest);

TEST_P(LinkTest, NotificationsInTheirOrder) {
    MakeUsers({"alice", "bob"});
    auto t = Table("users", "name");
    TDataSource ds(nullptr);
    Log log;
    RecordingLink link(log);
    Record(*t, log);
    // The null pointer is never read; it only tells TypeInfoOf which enum's names to look up.
    ds.OnStateChange = [&](TObject*) { log.push_back("state " + TypeInfoOf(static_cast<TDataSetState*>(nullptr)).EnumName(ds.State())); };
    ds.OnDataChange = [&](TObject*, TField* f) { log.push_back(f ? "data " + f->FieldName() : "data"); };
    ds.SetDataSet(t.get());
    link.SetDataSource(&ds);
    // The handlers were set before connecting, so this shows that linking to a closed dataset
    // notifies nobody.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(link.Active());

    struct Step { const char* what; std::function<void()> run; Log expected; };
    // The steps share one cursor and must run in this order. With alice and bob sorted by name,
    // Open stands on alice and the first Next on bob; the second Next cannot move, so only the two
    // scroll events appear. First returns to alice, whose password is then edited, and FindKey
    // goes to bob so that Prior has a row to move to while the source is disabled.
    Step steps[] = {
        {"Open", [&] { t->Open(); }, {"BeforeOpen", "active", "state dsBrowse", "AfterOpen", "AfterScroll"}},
        {"Next", [&] { t->Next(); }, {"BeforeScroll", "scrolled 1", "data", "AfterScroll"}},
        {"Next at the end", [&] { t->Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"First", [&] { t->First(); }, {"BeforeScroll", "changed", "data", "AfterScroll"}},
        {"Edit", [&] { t->Edit(); }, {"BeforeEdit", "editing", "state dsEdit", "record", "data", "AfterEdit"}},
        {"set a field", [&] { t->FieldByName("password")->SetAsString("x"); }, {"record password", "data password"}},
        {"Post", [&] { t->Post(); },
         {"update data", "BeforePost", "browsing", "state dsBrowse", "changed", "data", "AfterPost"}},
        {"Edit and Cancel", [&] { t->Edit(); t->Cancel(); },
         {"BeforeEdit", "editing", "state dsEdit", "record", "data", "AfterEdit",
          "BeforeCancel", "browsing", "state dsBrowse", "changed", "data", "AfterCancel"}},
        {"FindKey", [&] { ASSERT_TRUE(t->FindKey({String("bob")})); }, {"BeforeScroll", "changed", "data", "AfterScroll"}},
        {"disable the source", [&] { ds.SetEnabled(false); }, {"inactive", "state dsInactive"}},
        {"Next while disabled", [&] { t->Prior(); }, {"BeforeScroll", "AfterScroll"}},
        {"enable the source", [&] { ds.SetEnabled(true); }, {"active", "state dsBrowse"}},
        {"Close", [&] { t->Close(); }, {"BeforeClose", "inactive", "state dsInactive", "AfterClose"}},
    };
    for (auto& s : steps) {
        // Cleared before each step so that a step is compared only with its own events.
        log.clear();
        s.run();
        EXPECT_EQ(log, s.expected) << s.what;
    }
    // The posted "x" reached alice's row, and the later Edit and Cancel left it alone.
    EXPECT_EQ(db->Query("SELECT password FROM users WHERE name = 'alice'"), "x");
}

TEST_P(LinkTest, FieldLinkEditsOnlyWhereAllowed) {
    MakeUsers({"alice"});
    auto t = Table("users");
    TDataSource ds(nullptr);
    ds.SetDataSet(t.get());
    TFieldDataLink link;
    int changes = 0;
    link.OnDataChange = [&](TObject*) { ++changes; };
    link.SetDataSource(&ds);
    // The name is given while the table is closed; the link finds its field when the dataset
    // opens.
    link.SetFieldName("password");
    EXPECT_EQ(link.Field(), nullptr);  // the dataset is closed
    t->Open();
    ASSERT_NE(link.Field(), nullptr);
    EXPECT_EQ(link.Field()->AsString(), "pw-alice");
    EXPECT_GT(changes, 0);

    // Three separate switches can each refuse an edit: the source's AutoEdit, the link's read-only
    // flag and the field's own. Each is put back before the next is tried, so every refusal has a
    // single cause, and the dataset stays in dsBrowse.
    ds.SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(t->State(), dsBrowse);
    ds.SetAutoEdit(true);
    link.SetReadOnly(true);
    EXPECT_FALSE(link.CanModify());
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(t->State(), dsBrowse);
    link.SetReadOnly(false);
    link.Field()->SetReadOnly(true);
    EXPECT_FALSE(link.Edit());
    link.Field()->SetReadOnly(false);
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_TRUE(link.Editing());
    // A control's pending edit is written when the dataset posts.
    link.OnUpdateData = [&](TObject*) { link.Field()->SetAsString("typed"); };
    // Marks the link as having an edit to hand over. Post asks links for their data before
    // BeforePost, so "typed" goes into the record being posted.
    link.Modified();
    t->Post();
    EXPECT_EQ(db->Query("SELECT password FROM users"), "typed");
    // A read-only table: nothing to edit.
    t->Close();
    // Set between Close and Open, so the reopened table starts out read-only although link, field
    // and AutoEdit all permit editing.
    t->SetReadOnly(true);
    t->Open();
    EXPECT_FALSE(link.Edit());
    // A field the dataset does not have is an error once it is open.
    EXPECT_DB_ERROR(link.SetFieldName("nosuchfield"), "nosuchfield");
}

TEST_P(LinkTest, SourceOrDatasetFreedWhileLinked) {
    MakeUsers({"alice"});
    auto t = Table("users");
    Log log;
    RecordingLink link(log);
    {
        TDataSource ds(nullptr);
        ds.SetDataSet(t.get());
        link.SetDataSource(&ds);
        t->Open();
        EXPECT_TRUE(link.Active());
        // Drops what opening logged, leaving only what the source's destruction at the end of this
        // block sends.
        log.clear();
    }
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(log, Log{"inactive"});
    t->Next();  // the dataset no longer knows the source

    TDataSource ds2(nullptr);
    ds2.SetDataSet(t.get());
    // The table is already open, so the link becomes active just by connecting, with no Open to
    // announce it.
    link.SetDataSource(&ds2);
    EXPECT_TRUE(link.Active());
    // The reverse case: the dataset goes first, and the surviving source must forget its pointer
    // and report dsInactive.
    t.reset();
    EXPECT_EQ(ds2.DataSet(), nullptr);
    EXPECT_EQ(ds2.State(), dsInactive);
    EXPECT_FALSE(link.Active());
}
