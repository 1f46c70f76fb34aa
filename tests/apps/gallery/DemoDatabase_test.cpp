// The gallery's demo database: made once in the user's data folder, whole or
// not at all, and the sign-ins the gallery tells of work on it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Catalog.h"
#include "DemoDatabase.h"
#include "GalleryModule.h"
#include "TestSession.h"
#include "WindowTest.h"
#include "ZELTDBPasswordDlg.h"
#include "vcl/DBTables.h"

namespace {

// XDG_DATA_HOME pointed at a fresh folder while it lives.
class DataHome {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. An
    // unset variable is kept as empty text, since a std::string cannot be built from null.
    DataHome() : FOld(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "") {
        setenv("XDG_DATA_HOME", FDir.path().c_str(), 1);
    }
    // This runs before FDir is destroyed. A variable that was unset comes back empty, which the
    // XDG rules treat alike.
    ~DataHome() { setenv("XDG_DATA_HOME", FOld.c_str(), 1); }
    const zeltest::TempDir& dir() const { return FDir; }

private:
    zeltest::TempDir FDir;
    std::string FOld;
};

class DemoDatabase : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gallery::RegisterGalleryClasses();
    }
};

}  // namespace

TEST_F(DemoDatabase, IsMadeOnFirstUseAndTheToldSignInsWork) {
    // Declared ahead of the module, so the folder outlives the tables opened in it.
    DataHome home;
    EXPECT_EQ(gallery::DemoDatabaseFolder(), home.dir().path() + "/zeldlgs");
    TGalleryModule module(nullptr);
    // Nothing here calls EnsureDemoDatabase first: the tables found active below show that loading
    // the form made the database.
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    const vcl::String path = gallery::DemoDatabasePath();
    auto* users = dynamic_cast<vcl::TTable*>(module.FindComponent("DemoUsers"));
    ASSERT_TRUE(users);
    EXPECT_EQ(users->DatabaseName(), path);
    auto* pictures = dynamic_cast<vcl::TTable*>(module.FindComponent("DemoPictures"));
    ASSERT_TRUE(pictures && pictures->Active());
    EXPECT_FALSE(pictures->FieldByName("picture")->AsString().empty());
    auto* notes = dynamic_cast<vcl::TTable*>(module.FindComponent("DemoNotes"));
    ASSERT_TRUE(notes && notes->Active());
    EXPECT_FALSE(notes->FieldByName("body")->AsString().empty());

    auto* login = dynamic_cast<TZELDBPasswordDlg*>(module.FindComponent("DBLogin"));
    ASSERT_TRUE(login);
    const gallery::TCatalogEntry* entry = gallery::FindEntry("TZELDBPasswordDlg");
    ASSERT_TRUE(entry);
    int rights = 0;
    login->SetOnRightPassword([&](vcl::TObject*) { ++rights; });
    // Each login sets one of these, so the final check proves the list covers both ways of storing
    // a password.
    bool sawHash = false, sawPlain = false;
    for (const gallery::DemoLogin& l : gallery::DemoLogins()) {
        const vcl::String told = vcl::String(l.UserName) + " / " + l.Password;
        EXPECT_NE(vcl::String(entry->Description).find(told), vcl::String::npos) << "the gallery tells " << told;
        // The user's steps are queued first because Execute blocks until the dialog closes.
        user.When("PasswordForm").Type("USER", l.UserName).Type("PASS", l.Password).Click("BitBtn1");
        EXPECT_TRUE(login->Execute());
        user.Finish();
        // FindKey also moves the table to the user's row, which the password is then read from.
        EXPECT_TRUE(users->FindKey({vcl::String(l.UserName)}));
        const vcl::String stored = users->FieldByName("password")->AsString();
        EXPECT_EQ(ZELTDBPasswordDlg::IsPasswordHash(stored), l.Hashed) << l.UserName;
        (l.Hashed ? sawHash : sawPlain) = true;
    }
    // One right answer per demo login; a login added to the list changes this number.
    EXPECT_EQ(rights, 2);
    EXPECT_TRUE(sawHash && sawPlain);
    EXPECT_TRUE(exceptions.empty());

    // Made once: a second gallery finds it there and changes nothing.
    const std::string before = zeltest::ReadFile(path);
    gallery::EnsureDemoDatabase(path);
    EXPECT_EQ(zeltest::ReadFile(path), before);
}

TEST_F(DemoDatabase, AFolderThatCannotBeMadeIsReportedAndNothingIsLeft) {
    DataHome home;
    // A file where the folder should be.
    zeltest::WriteFile(home.dir().file("zeldlgs"), "in the way");
    try {
        gallery::EnsureDemoDatabase(gallery::DemoDatabasePath());
        // Reached when nothing was thrown. An exception of another type passes the catch below and
        // fails the test too.
        ADD_FAILURE() << "no error";
    } catch (const vcl::EInOutError& e) {
        EXPECT_NE(vcl::String(e.Message()).find(home.dir().file("zeldlgs")), vcl::String::npos) << e.Message();
    }
    // The gallery still loads, and says why the demo tables have no database.
    TGalleryModule module(nullptr);
    // Load must not throw here: the failure becomes a line in the module's log.
    module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    bool told = false;
    for (const vcl::String& l : module.Lines()) told = told || l.find("demo database not available") != vcl::String::npos;
    EXPECT_TRUE(told);
    // The obstacle itself must survive, neither replaced nor emptied.
    EXPECT_EQ(zeltest::ReadFile(home.dir().file("zeldlgs")), "in the way");
}
