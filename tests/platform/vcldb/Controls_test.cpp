// The data-aware memo and image on real forms, and tables and data sources
// in form files, on both engines.
#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>

#include "DbFixture.h"
#include "vcl/DBCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using zeltest::DbWindowTest;

namespace {

// Encodes in memory: the buffer writes straight into `out`, which holds the finished bytes once
// save returns. A failed save marks the test failed but does not stop it, so the caller still gets
// whatever was written.
std::string Encode(const QImage& img, const char* format) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format)) << format;
    // The length is passed because picture data contains zero bytes; built from the pointer alone,
    // the string would end at the first one.
    return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

// The left half is red and the rest white, so Sample(40, 20) has a red square of 20 by 20 at its
// left.
QImage Sample(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    return img;
}

}  // namespace

// Each test starts in browse state on alice's record. Text travels from the table through the data
// source to the memo, and typing goes back the same way into the table's edit buffer, reaching the
// database on Post.
class DBControlsTest : public DbWindowTest {
protected:
    // A form with a table on users, a data source and a memo on the note.
    void SetUp() override {
        DbWindowTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so this one has to stop
        // by itself before it uses the database.
        if (IsSkipped()) return;
        MakeUsers({"alice", "bob"});
        // Written before the table opens, so the first record read already has the note. Bob gets
        // none, which gives the tests an empty memo to move to.
        db->Exec("UPDATE users SET note = 'hello' WHERE name = 'alice'");
        form = std::make_unique<TForm>(nullptr);
        form->SetName("MemoForm");
        form->SetBounds(0, 0, 320, 240);
        table = new TTable(form.get());
        table->SetDatabaseName(db->DatabaseName());
        table->SetTableName("users");
        // Name order puts alice first and bob second; the tests' Next and Prior calls count on it.
        table->SetIndexFieldNames("name");
        source = new TDataSource(form.get());
        source->SetDataSet(table);
        memo = new TDBMemo(form.get());
        memo->SetName("DBMemo1");
        memo->SetParent(form.get());
        memo->SetBounds(8, 8, 300, 150);
        memo->SetDataSource(source);
        memo->SetDataField("note");
        // Opened last, with the memo already bound, so opening is what fills it with "hello".
        table->Open();
    }
    void TearDown() override {
        // The components go before the base fixture cleans up the database they use. After a
        // skipped SetUp, or a test that dropped the form itself, this does nothing.
        form.reset();
        DbWindowTest::TearDown();
    }
    // Types into the memo inside the form's loop, then runs the check.
    void TypeThen(const String& text, std::function<void()> check) {
        // The steps are queued here and run inside ShowModal below, so `check` is copied into the
        // lambda. The callers' own captures by reference hold because ShowModal does not return
        // until the form closes. The dataset is left as typing left it: a caller must post or
        // cancel.
        user.When("MemoForm").Type("DBMemo1", text).Do([this, check] {
            check();
            form->Close();
        });
        form->ShowModal();
    }

    // Owns the three components below; their plain pointers dangle once it is reset.
    std::unique_ptr<TForm> form;
    TTable* table = nullptr;
    TDataSource* source = nullptr;
    TDBMemo* memo = nullptr;
};
ZEL_DB_SUITE(DBControlsTest);

TEST_P(DBControlsTest, MemoFollowsTheRecordAndTypingStartsEditing) {
    EXPECT_EQ(memo->Text(), "hello");
    table->Next();
    EXPECT_EQ(memo->Text(), "");
    table->Prior();
    EXPECT_EQ(memo->Text(), "hello");
    // Closing empties the memo but keeps its binding, so Open alone brings back the first record's
    // text.
    table->Close();
    EXPECT_EQ(memo->Text(), "");
    table->Open();
    EXPECT_EQ(memo->Text(), "hello");
    TypeThen("Hi ", [&] {
        EXPECT_EQ(table->State(), dsEdit);
        EXPECT_NE(memo->Text().find("Hi "), String::npos);
    });
    // Taken after the form has closed and before Post: closing neither saved nor dropped the edit,
    // and the database must end up with exactly this text.
    String shown = memo->Text();
    table->Post();
    EXPECT_EQ(db->Query("SELECT note FROM users WHERE name = 'alice'"), shown);
    EXPECT_EQ(memo->Text(), shown);
}

TEST_P(DBControlsTest, NoTypingWithoutAutoEditOrWhileReadOnly) {
    source->SetAutoEdit(false);
    TypeThen("xyz", [&] {
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(memo->Text(), "hello");
    });
    // Automatic editing is back on, so the memo's own read-only setting is the one thing left to
    // block typing.
    source->SetAutoEdit(true);
    memo->SetReadOnly(true);
    TypeThen("xyz", [&] {
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(memo->Text(), "hello");
    });
    // Editing started elsewhere: the memo takes typing once it may.
    memo->SetReadOnly(false);
    source->SetAutoEdit(false);
    table->Edit();
    TypeThen("A", [&] { EXPECT_EQ(memo->Text(), "Ahello"); });
    // Drops the typed "A"; the memo goes back to the stored text without the record being read
    // again by the test.
    table->Cancel();
    EXPECT_EQ(memo->Text(), "hello");
}

// A screen reader hears the memo as editable exactly when typing changes it:
// before the first key puts the record into editing, not while nothing may
// change, and Qt's own editor stays read-only until the dataset edits.
TEST_P(DBControlsTest, MemoReadsEditableExactlyWhenItTakesTyping) {
    // Fetched once and kept through all the cases, so its answers must follow the memo's changing
    // state; the last line checks that a new query still gives this same object.
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(memo->Widget());
    ASSERT_NE(acc, nullptr);
    ASSERT_NE(acc->textInterface(), nullptr) << "the memo lost its text for a reader";
    EXPECT_EQ(acc->textInterface()->text(0, acc->textInterface()->characterCount()), "hello");
    auto* editor = static_cast<QPlainTextEdit*>(memo->Widget());
    // `takes` is the expected answer for three things at once: AcceptsTyping, the editable state a
    // reader sees, and whether a typed key changes the text.
    struct Case {
        const char* what;
        std::function<void()> setUp, tearDown;
        bool takes;
    };
    // The tear-downs undo settings, not dataset state: the loop cancels the edit begun by "editing
    // started elsewhere", and would reopen the table after "closed table".
    const Case cases[] = {
        {"browsing with automatic editing", [] {}, [] {}, true},
        {"without automatic editing", [&] { source->SetAutoEdit(false); }, [&] { source->SetAutoEdit(true); }, false},
        {"editing started elsewhere", [&] { source->SetAutoEdit(false); table->Edit(); },
         [&] { source->SetAutoEdit(true); }, true},
        {"read-only memo", [&] { memo->SetReadOnly(true); }, [&] { memo->SetReadOnly(false); }, false},
        {"read-only field", [&] { table->FieldByName("note")->SetReadOnly(true); },
         [&] { table->FieldByName("note")->SetReadOnly(false); }, false},
        {"closed table", [&] { table->Close(); }, [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!table->Active()) table->Open();
        c.setUp();
        // Read after setUp, since closing the table has already changed the text to empty.
        const String before = memo->Text();
        // True in one case, "editing started elsewhere". While browsing with automatic editing,
        // the memo takes typing although Qt's editor still reports read-only.
        const bool editing = table->State() == dsEdit;
        EXPECT_EQ(memo->AcceptsTyping(), c.takes);
        EXPECT_EQ(acc->state().editable, c.takes);
        EXPECT_EQ(acc->state().readOnly, !c.takes);
        EXPECT_EQ(editor->isReadOnly(), !editing) << "Qt's editor takes typing only while the dataset edits";
        EXPECT_EQ(memo->ReadOnly(), std::string(c.what) == "read-only memo");
        TypeThen("q", [&] { EXPECT_EQ(memo->Text() != before, c.takes); });
        // Comes before tearDown and takes the typed "q" back, so the next case starts from "hello"
        // in browse state.
        if (table->State() == dsEdit) table->Cancel();
        c.tearDown();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(memo->Widget()), acc);
}

// The picture is an image to a reader, named by its label or else its
// field, and described by its note while it shows none.
TEST_P(DBControlsTest, ImageReadsAsANamedPicture) {
    auto* image = new TDBImage(form.get());
    image->SetName("DBImage1");
    image->SetParent(form.get());
    image->SetDataSource(source);
    image->SetDataField("photo");
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(image->Widget());
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->role(), QAccessible::Graphic);
    EXPECT_EQ(acc->text(QAccessible::Name), "photo");
    EXPECT_EQ(acc->text(QAccessible::Description), "No picture");
    // The description follows the field's value while it is being edited; nothing is posted here.
    table->Edit();
    table->FieldByName("photo")->SetAsString(Encode(Sample(4, 4), "PNG"));
    EXPECT_EQ(acc->text(QAccessible::Description), "");
    table->FieldByName("photo")->SetAsString("no picture at all");
    EXPECT_EQ(acc->text(QAccessible::Description), "Not a picture");
    table->Cancel();
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption("Photo:");
    label->SetFocusControl(image);
    EXPECT_EQ(acc->text(QAccessible::Name), "Photo:");
    // The label is still attached, so this shows the order of names: an explicit one wins over the
    // label, and the label over the field.
    image->SetAccessibleName("Portrait");
    EXPECT_EQ(acc->text(QAccessible::Name), "Portrait");
}

// The memo shows text with LF breaks and UTF-8; posting a record it did not
// change writes the field's bytes back exactly as they were.
TEST_P(DBControlsTest, UnchangedTextKeepsItsBytes) {
    // PostgreSQL refuses text that is not valid in its encoding, so it gets a proper UTF-8 letter.
    // SQLite stores the invalid bytes ff fe, which a round trip through decoded text would lose.
    const std::string stored = Pg() ? "line one\r\nline two\r\n\xc3\xa9" : "line one\r\nline two\r\n\xff\xfe";
    db->Exec("UPDATE users SET note = " + db->P(1) + " WHERE name = 'bob'", {stored});
    // The update went past the open table, so it is reopened to read bob's new note.
    table->Close();
    table->Open();
    ASSERT_TRUE(table->FindKey({String("bob")}));
    // Each line is eight characters and one LF, so 18 covers both and shows the CRs gone; what
    // follows differs by engine and is not compared.
    EXPECT_EQ(memo->Text().substr(0, 18), "line one\nline two\n");
    table->Edit();
    table->Post();
    EXPECT_EQ(db->Query("SELECT note FROM users WHERE name = 'bob'"), stored);
    EXPECT_EQ(table->FieldByName("note")->AsString(), stored);
}

TEST_P(DBControlsTest, ImageShowsPicturesOfEveryFormatAndNotesTheRest) {
    auto* image = new TDBImage(form.get());
    image->SetParent(form.get());
    image->SetBounds(0, 0, 100, 100);
    image->SetDataSource(source);
    image->SetDataField("photo");
    EXPECT_EQ(image->Note(), "No picture");
    struct Case { const char* format; std::string bytes; const char* note; int w, h; };
    QImage sample = Sample(40, 20);
    // Qt reads GIF but does not write it: a 1 by 1 GIF by hand.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\xff\xff\xff"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35);
    // The cut-off PNG ends inside its header: signature and header chunk take 8 + 25 = 33 bytes,
    // and 30 are kept. Cases without a picture follow ones with, so a leftover size would show up
    // against the expected 0 by 0.
    Case cases[] = {
        {"PNG", Encode(sample, "PNG"), "", 40, 20},
        {"JPEG", Encode(sample, "JPEG"), "", 40, 20},
        {"BMP", Encode(sample, "BMP"), "", 40, 20},
        {"GIF", gif, "", 1, 1},
        {"text", "this is no picture", "Not a picture", 0, 0},
        {"a cut-off PNG", Encode(sample, "PNG").substr(0, 30), "Not a picture", 0, 0},
        {"empty", "", "No picture", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        table->Edit();
        table->FieldByName("photo")->SetAsString(c.bytes);
        // Checked before Post, so the image must follow the edited value and not wait for the
        // record to be saved.
        EXPECT_EQ(image->Note(), c.note);
        EXPECT_EQ(image->Picture()->Width(), c.w);
        EXPECT_EQ(image->Picture()->Height(), c.h);
        image->Widget()->grab();  // paints without a crash either way
        table->Post();
    }
    // The field name says nothing about the format: a memo field with PNG bytes shows.
    image->SetDataField("note");
    table->Edit();
    table->FieldByName("note")->SetAsString(Encode(sample, "PNG"));
    EXPECT_EQ(image->Note(), "");
    EXPECT_EQ(image->Picture()->Width(), 40);
    // The picture bytes in the text field are dropped here and never reach the database.
    table->Cancel();
    EXPECT_DB_ERROR(image->SetDataField("nosuchfield"), "nosuchfield");
}

TEST_P(DBControlsTest, ImagePlacement) {
    auto* image = new TDBImage(form.get());
    image->SetBounds(0, 0, 100, 100);
    image->SetDataSource(source);
    image->SetDataField("photo");
    struct Case { int w, h; bool stretch, center, proportional; TRect rect; };
    // Rectangles are left, top, right, bottom in a control of 100 by 100. Centring 40 by 20 leaves
    // (100 - 40) / 2 = 30 at the left and (100 - 20) / 2 = 40 on top; a width of 200 gives -50.
    // Fitting 200 by 100 scales by one half to 100 by 50, so the top is 25.
    Case cases[] = {
        {40, 20, false, true, false, {30, 40, 70, 60}},       // centred as is
        {40, 20, false, false, false, {0, 0, 40, 20}},        // top left
        {40, 20, true, false, false, {0, 0, 100, 100}},       // stretched over the control
        {40, 20, true, true, true, {0, 25, 100, 75}},         // grown, keeping its shape
        {40, 20, false, true, true, {30, 40, 70, 60}},        // small enough: as is
        {200, 100, false, true, false, {-50, 0, 150, 100}},   // larger, centred and cut
        {200, 100, false, true, true, {0, 25, 100, 75}},      // larger, shrunk to fit
    };
    for (const Case& c : cases) {
        table->Edit();
        table->FieldByName("photo")->SetAsString(Encode(Sample(c.w, c.h), "PNG"));
        image->SetStretch(c.stretch);
        image->SetCenter(c.center);
        image->SetProportional(c.proportional);
        TRect r = image->PictureRect();
        EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}),
                  (std::vector<int>{c.rect.Left, c.rect.Top, c.rect.Right, c.rect.Bottom}))
            << c.w << "x" << c.h << " stretch " << c.stretch << " center " << c.center << " proportional " << c.proportional;
        table->Cancel();
    }
}

TEST_P(DBControlsTest, FormFilesHoldTablesAndDataSources) {
    // The reader has to find the classes by the names in the text, so they are registered before
    // anything is read.
    RegisterDBClasses();
    ASSERT_NE(FindClass("TTable"), nullptr);
    ASSERT_NE(FindClass("TDataSource"), nullptr);
    // This test builds its own forms; from here on the fixture's table, source and memo pointers
    // must not be used.
    form.reset();
    // Components stand before those that refer to them: Users, then UsersSource, then DBMemo1.
    String text = "object DbForm: TForm\n"
                  "  object Users: TTable\n"
                  "    DatabaseName = " + QuoteFormString(db->DatabaseName()) + "\n"
                  "    TableName = 'users'\n"
                  "    IndexFieldNames = 'name'\n"
                  "    Active = True\n"
                  "  end\n"
                  "  object UsersSource: TDataSource\n"
                  "    DataSet = Users\n"
                  "    AutoEdit = False\n"
                  "  end\n"
                  "  object DBMemo1: TDBMemo\n"
                  "    DataSource = UsersSource\n"
                  "    DataField = 'note'\n"
                  "  end\n"
                  "end\n";
    {
        TForm f(nullptr);
        ReadComponentFromText(&f, text, "DbForm.zfm");
        auto* t = dynamic_cast<TTable*>(f.FindComponent("Users"));
        auto* s = dynamic_cast<TDataSource*>(f.FindComponent("UsersSource"));
        auto* m = dynamic_cast<TDBMemo*>(f.FindComponent("DBMemo1"));
        ASSERT_TRUE(t && s && m);
        EXPECT_TRUE(t->Active());
        EXPECT_EQ(s->DataSet(), t);
        EXPECT_FALSE(s->AutoEdit());
        // The text proves the whole chain: the table opened on alice in name order, and both
        // references were resolved.
        EXPECT_EQ(m->Text(), "hello");
        // Written back, the same settings.
        String written = WriteComponentToText(&f);
        for (const char* line : {"TableName = 'users'", "IndexFieldNames = 'name'", "Active = True", "DataSet = Users",
                                 "AutoEdit = False", "DataSource = UsersSource", "DataField = 'note'"})
            EXPECT_NE(written.find(line), String::npos) << line << " missing in\n" << written;
        // The form text never set this property, so writing must not add it.
        EXPECT_EQ(written.find("Exclusive"), String::npos);
    }
    // A table that cannot open says so while the file is read.
    TForm f(nullptr);
    String bad = text;
    // The quotes are part of the search, 7 characters with them, so the component names Users and
    // UsersSource stay as they are.
    bad.replace(bad.find("'users'"), 7, "'nosuchtable'");
    EXPECT_DB_ERROR(ReadComponentFromText(&f, bad, "DbForm.zfm"), "nosuchtable");
}
