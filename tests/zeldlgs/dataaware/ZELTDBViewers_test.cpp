// The database image and memo viewers on both engines: their windows as
// designed, pictures and non-pictures from blob fields, and the memo's
// typing posted (or not) when the window closes.
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "TestDatabase.h"
#include "WindowTest.h"
#include "ZELTDBImageView.h"
#include "ZELTDBMemoView.h"
#include "vcl/DBTables.h"
#include "win/WinUser.h"

using namespace vcl;
using zeltest::Engine;

namespace {

// The viewers are run against real tables, once on SQLite and once on PostgreSQL. A test points a
// viewer at a data source and a field, queues the user's steps with user.When, and calls Execute,
// which shows the window while those steps run. The outcome is then read from the dataset's state
// and events and, for notes, from a SELECT of its own that bypasses the dataset. The last test
// needs no database: it checks the order of the published properties and how they are stored as
// text.
std::string Picture(int w, int h, const char* format) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0x30, 0x80, 0xc0));
    // The temporary painter is destroyed at the end of this statement, so painting on img has
    // ended before it is saved.
    QPainter(&img).fillRect(0, 0, w / 2, h / 2, Qt::yellow);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes.toStdString();
}

// These 31 characters leave room under the table's limit of 60 for the short insertions, which
// make 36 and then 37. The sentence of 49 characters typed in the failing post would fit alone,
// but makes 80 together with this text.
const char* const kNote = "Ship on Monday.\nBring the keys.";

// The engine is the test parameter. Only SetUp looks at it to choose the SQL, so the tests
// themselves read the same for both engines.
class DBViewer : public zeltest::WindowTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterDBClasses();
        std::string skip;
        db = zeltest::TestDatabase::Create(GetParam(), skip);
        // The skip leaves SetUp here and the test body does not run, but TearDown still does. It
        // then resets pointers that are still null, which does nothing.
        if (!db) GTEST_SKIP() << "PostgreSQL cases skipped: " << skip;
        const bool pg = GetParam() == Engine::PostgreSQL;
        const std::string id = pg ? "integer PRIMARY KEY" : "INTEGER PRIMARY KEY";
        db->Exec("CREATE TABLE pictures (id " + id + ", picture " + (pg ? "bytea" : "BLOB") + ")");
        // A note may not grow past 60 characters: a post that breaks it fails.
        db->Exec("CREATE TABLE notes (id " + id + ", body TEXT CHECK (length(body) <= 60))");
        // Hex keeps the zero bytes and quotes of a picture out of the SQL text and its parameters:
        // the byte 0x30 travels as the two characters 30.
        auto hex = [](const std::string& s) { return QByteArray::fromStdString(s).toHex().toStdString(); };
        // SQLite 3.40 has no unhex(): its blobs go in as X'' literals.
        const std::vector<std::pair<std::string, std::string>> rows = {
            {"1", Picture(40, 30, "PNG")}, {"2", Picture(50, 20, "JPEG")}, {"3", "just some bytes, no picture"}};
        for (const auto& [k, bytes] : rows) {
            // The id is passed as text and needs the cast to integer; decode turns the hex text
            // back into the bytes of the picture.
            if (pg) db->Exec("INSERT INTO pictures VALUES (" + db->P(1) + "::integer, decode(" + db->P(2) + ", 'hex'))", {k, hex(bytes)});
            else db->Exec("INSERT INTO pictures VALUES (" + k + ", X'" + hex(bytes) + "')");
        }
        // Record 4 has a NULL picture, unlike record 3, whose bytes are present but form no image.
        // The viewer tells the two apart in its note.
        db->Exec("INSERT INTO pictures (id) VALUES (4)");
        db->Exec("INSERT INTO notes VALUES (1, " + db->P(1) + ")", {kNote});

        pictures = Table("pictures");
        notes = Table("notes");
        pictureSource = std::make_unique<TDataSource>(nullptr);
        pictureSource->SetDataSet(pictures.get());
        noteSource = std::make_unique<TDataSource>(nullptr);
        noteSource->SetDataSet(notes.get());
    }

    void TearDown() override {
        // The data sources go before the tables they point to, and both before the base class
        // cleans up. The database is not reset here: as a member it lives until the fixture is
        // destroyed, so the tables are gone before it.
        pictureSource.reset();
        noteSource.reset();
        pictures.reset();
        notes.reset();
        WindowTest::TearDown();
    }

    // The table comes back closed. A test that needs records opens it itself, which lets the tests
    // of a closed dataset use the same fixture.
    std::unique_ptr<TTable> Table(const std::string& name) {
        auto t = std::make_unique<TTable>(nullptr);
        t->SetName(name);
        t->SetDatabaseName(db->DatabaseName());
        t->SetTableName(name);
        return t;
    }

    // This asks the database and not the dataset, so text that is only in the edit buffer does not
    // show up. Without a row the result is an empty optional, which equals no text.
    std::optional<std::string> Body() { return db->Query("SELECT body FROM notes WHERE id = 1"); }

    std::unique_ptr<zeltest::TestDatabase> db;
    std::unique_ptr<TTable> pictures, notes;
    std::unique_ptr<TDataSource> pictureSource, noteSource;
};

INSTANTIATE_TEST_SUITE_P(Engines, DBViewer, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& i) { return zeltest::EngineName(i.param); });

// The form being shown, found by its window name.
template <class F>
F* Live(const char* name) {
    // The lookup works because the viewer's form is owned by Application. It is meant for the Do
    // steps, while the window is up; a missing name or a form of another class gives null.
    return dynamic_cast<F*>(Application->FindComponent(name));
}

}  // namespace

TEST_P(DBViewer, TheImageWindowShowsWhatTheBlobHolds) {
    TZELDBImageView view(nullptr);
    view.SetDataSource(pictureSource.get());
    view.SetDataField("picture");
    pictures->Open();
    struct Case {
        int width, height;  // of the picture shown, 0 for none
        const char* note;
    };
    // The cases stand in the order of the records from SetUp: PNG, JPEG, the stray bytes and the
    // NULL field. The loop moves the table on by one record for each case, so a new row needs a
    // new case at the same place.
    const Case cases[] = {{40, 30, ""}, {50, 20, ""}, {0, 0, "Not a picture"}, {0, 0, "No picture"}};
    for (const Case& c : cases) {
        const String id = pictures->FieldByName("id")->AsString();
        user.When("ZELImageViewForm")
            .Do([&] {
                auto* f = Live<TZELImageViewForm>("ZELImageViewForm");
                ASSERT_TRUE(f);
                EXPECT_EQ(f->DBImage1->DataSource(), pictureSource.get());
                EXPECT_EQ(f->DBImage1->DataField(), "picture");
                EXPECT_EQ(f->DBImage1->Picture()->Width(), c.width) << "record " << id;
                EXPECT_EQ(f->DBImage1->Picture()->Height(), c.height) << "record " << id;
                EXPECT_EQ(f->DBImage1->Note(), c.note) << "record " << id;
            })
            .Click("SpeedButton1");
        EXPECT_TRUE(view.Execute());
        user.Finish();
        // Showing a record must not put it into edit, or the move to the next one would have
        // something to post.
        EXPECT_EQ(pictures->State(), dsBrowse);
        // After the fourth case this runs into the end of the table; First below goes back to a
        // real record before Edit.
        pictures->Next();
    }
    // The window leaves the dataset as it finds it: nothing posted or cancelled.
    pictures->First();
    pictures->Edit();
    user.When("ZELImageViewForm").CloseBox();
    EXPECT_TRUE(view.Execute());
    user.Finish();
    EXPECT_EQ(pictures->State(), dsEdit);
    // The edit was begun by the test and not by the viewer, so the test ends it.
    pictures->Cancel();
}

TEST_P(DBViewer, TheWindowsAreLaidOutAsDesigned) {
    // Neither table is opened in this test: the layout has to be right without any data.
    TZELDBImageView image(nullptr);
    image.SetDataSource(pictureSource.get());
    image.SetDataField("picture");
    user.When("ZELImageViewForm")
        .Do([] {
            auto* f = Live<TZELImageViewForm>("ZELImageViewForm");
            ASSERT_TRUE(f);
            EXPECT_EQ(f->Owner(), Application);
            EXPECT_EQ(f->Caption(), "") << "the component's empty caption";
            EXPECT_EQ(f->Width(), 500);
            EXPECT_EQ(f->Height(), 350);
            EXPECT_EQ(f->Left(), 0);
            EXPECT_EQ(f->Top(), 0);
            EXPECT_EQ(f->BorderStyle(), bsDialog) << "not resizable by the user";
            EXPECT_EQ(f->Font()->Name(), "MS Sans Serif") << "the designed font stays";
            // Rect takes edges and not sizes. The panel ends at 31 and the image begins at 31, so
            // the two meet without a gap or an overlap.
            EXPECT_EQ(f->Panel1->BoundsRect(), Rect(0, 0, f->ClientWidth(), 31));
            EXPECT_EQ(f->DBImage1->BoundsRect(), Rect(0, 31, f->ClientWidth(), f->ClientHeight()));
            EXPECT_EQ(f->SpeedButton1->Parent(), f->Panel1);
            EXPECT_EQ(f->SpeedButton1->BoundsRect(), Rect(8, 4, 33, 29));
            EXPECT_EQ(f->SpeedButton1->Glyph()->Width(), 16);
            EXPECT_EQ(f->SpeedButton1->Glyph()->Height(), 16);
        })
        .CloseBox();
    EXPECT_TRUE(image.Execute());
    user.Finish();

    TZELDBMemoView memo(nullptr);
    memo.SetDataSource(noteSource.get());
    memo.SetDataField("body");
    memo.SetFormCaption("Notes");
    memo.SetFormWidth(720);
    memo.SetFormHeight(420);
    memo.SetPosition(poScreenCenter);
    user.When("ZELMemoViewForm")
        .Do([] {
            auto* f = Live<TZELMemoViewForm>("ZELMemoViewForm");
            ASSERT_TRUE(f);
            EXPECT_EQ(f->Caption(), "Notes");
            EXPECT_EQ(f->Width(), 720);
            EXPECT_EQ(f->Height(), 420);
            // poScreenCenter overrides the left edge: on a screen 1280 wide, a window of 720
            // starts at 280.
            EXPECT_EQ(f->Left(), (Screen->Width() - 720) / 2);
            // The frame takes part of the 720 by 420, so the controls are measured against the
            // client area and not the window size.
            const int w = f->ClientWidth(), h = f->ClientHeight();
            EXPECT_EQ(f->Panel1->BoundsRect(), Rect(0, 0, w, 31)) << "the top panel spans the window";
            // The panel keeps a width of 183 and is measured from the right edge, so it moves
            // along when FormWidth changes.
            EXPECT_EQ(f->Panel2->BoundsRect(), Rect(w - 183, 0, w, 31));
            EXPECT_EQ(f->Panel2->Parent(), f->Panel1);
            EXPECT_EQ(f->DBMemo1->BoundsRect(), Rect(0, 31, w, h)) << "the memo fills the rest";
            EXPECT_EQ(f->SpeedButton1->BoundsRect(), Rect(4, 4, 29, 29));
            EXPECT_EQ(f->SpeedButton1->Glyph()->Width(), 16);
        })
        .Click("SpeedButton1");
    EXPECT_TRUE(memo.Execute());
    user.Finish();
}

TEST_P(DBViewer, TypingIntoTheMemoIsPostedWhenTheWindowCloses) {
    TZELDBMemoView view(nullptr);
    view.SetDataSource(noteSource.get());
    view.SetDataField("body");
    notes->Open();
    int posts = 0;
    // Counting the events shows a second post of the same record, which the text in the database
    // would not.
    notes->AfterPost = [&](TDataSet*) { ++posts; };
    // The text is copied while the form is alive, because it cannot be read from the memo once
    // Execute has returned.
    String shown;
    user.When("ZELMemoViewForm")
        .Do([] { EXPECT_EQ(Live<TZELMemoViewForm>("ZELMemoViewForm")->DBMemo1->Text(), kNote); })
        .Type("DBMemo1", "Now: ")
        .Do([&] { shown = Live<TZELMemoViewForm>("ZELMemoViewForm")->DBMemo1->Text(); })
        .Click("SpeedButton1");
    EXPECT_TRUE(view.Execute());
    user.Finish();
    EXPECT_NE(shown, kNote);
    EXPECT_NE(shown.find("Now: "), String::npos);
    EXPECT_EQ(Body(), shown) << "what the memo showed is in the field";
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(notes->State(), dsBrowse);

    // The title bar closes it the same way.
    user.When("ZELMemoViewForm").Type("DBMemo1", "x").CloseBox();
    EXPECT_TRUE(view.Execute());
    user.Finish();
    // The new window starts with its caret before the first character, so the x lands in front of
    // all the earlier text.
    EXPECT_EQ(Body(), "x" + shown);
    EXPECT_EQ(posts, 2);
}

TEST_P(DBViewer, AReadonlyMemoStillPutsTheRecordIntoEditAndPostsIt) {
    TZELDBMemoView view(nullptr);
    view.SetDataSource(noteSource.get());
    view.SetDataField("body");
    view.SetReadonly(true);
    notes->Open();
    std::vector<String> events;
    notes->AfterEdit = [&](TDataSet*) { events.push_back("AfterEdit"); };
    notes->AfterPost = [&](TDataSet*) { events.push_back("AfterPost"); };
    notes->AfterCancel = [&](TDataSet*) { events.push_back("AfterCancel"); };
    user.When("ZELMemoViewForm")
        .Type("DBMemo1", "typed")
        .Do([] {
            auto* f = Live<TZELMemoViewForm>("ZELMemoViewForm");
            EXPECT_TRUE(f->DBMemo1->ReadOnly());
            EXPECT_EQ(f->DBMemo1->Text(), kNote) << "the memo refuses typing";
        })
        .Click("SpeedButton1");
    EXPECT_TRUE(view.Execute());
    user.Finish();
    // The exact list shows that the viewer itself starts the edit and ends it with a post, since
    // the refused keys changed nothing. It also rules out a cancel.
    EXPECT_EQ(events, (std::vector<String>{"AfterEdit", "AfterPost"}));
    EXPECT_EQ(Body(), kNote) << "an unchanged post writes nothing";

    // Without automatic editing nothing can be edited: the record is cancelled.
    events.clear();
    view.SetReadonly(false);
    // From here on neither showing the window nor typing may start an edit.
    noteSource->SetAutoEdit(false);
    user.When("ZELMemoViewForm").Type("DBMemo1", "typed").Click("SpeedButton1");
    EXPECT_TRUE(view.Execute());
    user.Finish();
    // AfterCancel is missing too: the record never left dsBrowse, so there was no edit for a
    // cancel to end.
    EXPECT_EQ(events, std::vector<String>{});
    EXPECT_EQ(notes->State(), dsBrowse);
    EXPECT_EQ(Body(), kNote);
}

TEST_P(DBViewer, AClosedDatasetOrNoneShowsNothingAndChangesNothing) {
    TZELDBMemoView memo(nullptr);
    memo.SetDataSource(noteSource.get());
    memo.SetDataField("body");
    TZELDBImageView image(nullptr);
    image.SetDataSource(pictureSource.get());
    image.SetDataField("picture");
    user.When("ZELMemoViewForm")
        .Do([] { EXPECT_EQ(Live<TZELMemoViewForm>("ZELMemoViewForm")->DBMemo1->Text(), ""); })
        .Type("DBMemo1", "lost")
        .Click("SpeedButton1");
    EXPECT_TRUE(memo.Execute());
    user.Finish();
    user.When("ZELImageViewForm")
        .Do([] { EXPECT_TRUE(Live<TZELImageViewForm>("ZELImageViewForm")->DBImage1->Picture()->Width() == 0); })
        .Click("SpeedButton1");
    EXPECT_TRUE(image.Execute());
    user.Finish();
    // Execute does not open a dataset for the viewer; a caller who wants to see data has to open
    // it first.
    EXPECT_FALSE(notes->Active());
    EXPECT_FALSE(pictures->Active());
    EXPECT_EQ(Body(), kNote);

    // A data source without a dataset: nothing to post or cancel.
    noteSource->SetDataSet(nullptr);
    user.When("ZELMemoViewForm").Click("SpeedButton1");
    EXPECT_TRUE(memo.Execute());
    user.Finish();
    EXPECT_TRUE(exceptions.empty());
}

TEST_P(DBViewer, AFailedPostReachesTheCallerWithTheRecordInEdit) {
    TZELDBMemoView view(nullptr);
    view.SetDataSource(noteSource.get());
    view.SetDataField("body");
    notes->Open();
    user.When("ZELMemoViewForm").Type("DBMemo1", "This makes the note longer than the table allows.").Click("SpeedButton1");
    // The error comes out of Execute itself, not out of the window's event loop, so the caller can
    // catch it around the call.
    EXPECT_THROW(view.Execute(), EDatabaseError);
    user.Finish();
    EXPECT_EQ(vcl::testing::OpenTopLevelWindows(), 0) << "the window is freed";
    // The failed post keeps the record in edit, and it is up to the caller to correct it or to
    // cancel, as the test does below.
    EXPECT_EQ(notes->State(), dsEdit);
    EXPECT_EQ(Body(), kNote) << "the database is unchanged";
    notes->Cancel();
}

TEST_P(DBViewer, ADataSourceFreedElsewhereLeavesNoViewerBehind) {
    // The data source belongs to a second module, so freeing that module later takes the data
    // source away while both viewers still point to it.
    auto other = std::make_unique<TDataModule>(nullptr);
    auto* remote = new TDataSource(other.get());
    remote->SetDataSet(notes.get());
    TZELDBMemoView memo(nullptr);
    TZELDBImageView image(nullptr);
    int beeps = 0;
    // The hook counts into a local variable, so it has to be removed before the test ends. That is
    // done as soon as the last window that can beep has closed.
    win::SetMessageBeepHook([&](win::UINT) {
        ++beeps;
        return win::BOOL(1);
    });
    memo.SetSound(bQuestion);
    image.SetSound(bQuestion);
    EXPECT_FALSE(memo.Execute()) << "no data source: no window";
    EXPECT_FALSE(image.Execute());
    EXPECT_EQ(vcl::testing::OpenTopLevelWindows(), 0);
    EXPECT_EQ(beeps, 0) << "no window, no sound";
    image.SetDataSource(remote);
    user.When("ZELImageViewForm").Click("SpeedButton1");
    EXPECT_TRUE(image.Execute());
    user.Finish();
    EXPECT_EQ(beeps, 1) << "Sound plays as the window is shown";
    win::SetMessageBeepHook(nullptr);
    memo.SetDataSource(remote);
    // The notes table is still closed, so the name is kept without being checked against its
    // fields.
    memo.SetDataField("body");
    image.SetDataSource(remote);
    image.SetDataField("body");
    // Freeing the module frees the data source with it, and each viewer has to drop its pointer at
    // that moment.
    other.reset();
    EXPECT_EQ(memo.GetDataSource(), nullptr);
    EXPECT_EQ(image.GetDataSource(), nullptr);
    // Only the pointer is cleared. The field name stays, so a new data source is enough to make
    // the viewer work again.
    EXPECT_EQ(memo.GetDataField(), "body");
    EXPECT_FALSE(memo.Execute());
    EXPECT_FALSE(image.Execute());

    // A field the open dataset lacks is reported when the name meets it.
    notes->Open();
    // The kept name "body" is a column of the open table, so this assignment passes; "title" is
    // not, and fails at once instead of at the next Execute.
    memo.SetDataSource(noteSource.get());
    EXPECT_THROW(memo.SetDataField("title"), EDatabaseError);
}

TEST(DBViewerProperties, PublishedInOrderAndStoredInFormFiles) {
    // Reading form text creates components by their class names, so the classes are registered
    // before the round trip below.
    RegisterDBClasses();
    RegisterClass(TZELDBImageView::ClassInfo());
    RegisterClass(TZELDBMemoView::ClassInfo());
    // The list comes from the class description and includes the inherited properties first. Its
    // order matters because the form text follows it.
    auto names = [](const TComponent& c) {
        std::vector<String> out;
        for (const TPropInfo& p : c.ClassType().Props) out.push_back(p.Name);
        return out;
    };
    const std::vector<String> inherited{"Name",       "Tag",      "About",      "DesignExecute", "Sound",
                                        "FormCaption", "FormWidth", "FormHeight", "Position",      "FormTop",
                                        "FormLeft",    "HelpContext", "Helpfile", "BorderStyle"};
    TZELDBImageView image(nullptr);
    TZELDBMemoView memo(nullptr);
    auto expected = inherited;
    expected.insert(expected.end(), {"DataField", "DataSource"});
    EXPECT_EQ(names(image), expected);
    expected = inherited;
    expected.insert(expected.end(), {"Readonly", "DataField", "DataSource"});
    EXPECT_EQ(names(memo), expected);
    EXPECT_EQ(memo.FormCaption(), "");
    EXPECT_EQ(memo.FormWidth(), 500);
    EXPECT_EQ(memo.FormHeight(), 350);
    EXPECT_EQ(memo.Position(), poDesigned);
    EXPECT_FALSE(memo.Readonly());

    TDataModule root(nullptr);
    root.SetName("Module1");
    auto* source = new TDataSource(&root);
    source->SetName("Notes");
    auto* m = new TZELDBMemoView(&root);
    m->SetName("Memo");
    m->SetDataSource(source);
    String text = WriteComponentToText(&root);
    // The four spaces are the indent of a property whose object sits directly inside the root
    // object.
    EXPECT_NE(text.find("    DataField = ''\n"), String::npos) << "no declared default: always written\n" << text;
    EXPECT_EQ(text.find("Readonly"), String::npos) << "False is the declared default";
    m->SetReadonly(true);
    m->SetDataField("body");
    TDataModule copy(nullptr);
    ReadComponentFromText(&copy, WriteComponentToText(&root));
    auto* back = dynamic_cast<TZELDBMemoView*>(copy.FindComponent("Memo"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Readonly());
    EXPECT_EQ(back->GetDataField(), "body");
    // The reference is stored by name and looked up among the components of the copy, so it must
    // lead to the copy's own "Notes" and not to the original.
    EXPECT_EQ(back->GetDataSource(), copy.FindComponent("Notes"));
    delete copy.FindComponent("Notes");
    EXPECT_EQ(back->GetDataSource(), nullptr);
}
