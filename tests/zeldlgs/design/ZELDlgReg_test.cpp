// The package's registration: its palette pages, its four editor
// registrations and what each editor shows and does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "TestDatabase.h"
#include "WindowTest.h"
#include "vcl/DB.h"
#include "vcl/DBTables.h"
#include "ZELDlgReg.h"
#include "ZELTDBImageView.h"
#include "ZELTDBMemoView.h"
#include "ZELTDBPasswordDlg.h"
#include "designintf/DesignEditors.h"
#include "win/ShellAPI.h"
#include "zeldlgs.h"

namespace {

using namespace designintf;
using vcl::String;

// Every test starts from an emptied registry, registers the package and then asks what a form
// designer would ask: which palette pages there are, which editor a property gets, what it shows
// and what its Edit does. The small component classes add kinds of properties that the editor
// lookup must cope with. TModule plays the designer, and its root owns what Make creates. Ed and
// Offered go through the framework's own lookup, so a wrong registration shows up as well as a
// wrong editor.
std::vector<String> PageClasses(const char* page) {
    std::vector<String> out;
    if (const TPalettePage* p = FindPalettePage(page))
        for (const vcl::TClassInfo* c : p->Classes) out.push_back(c->Name);
    return out;
}

// Components with the two field-name properties, and each kind of
// DataSource property the data-field editor meets.
class TLogin : public vcl::TComponent {
    VCL_CLASS(TLogin)
public:
    using TComponent::TComponent;
    vcl::TDataSource* DataSource() const { return FSource; }
    void SetDataSource(vcl::TDataSource* v) { FSource = v; }
    vcl::TDataSource* FSource = nullptr;
    String FUser, FPassword, FField;
};
const vcl::TClassInfo& TLogin::ClassInfo() {
    // The description is built once, at the first call, and the same object is returned from then
    // on. DataSource is described by its getter and setter, the names by their members directly.
    static const auto info = vcl::describe<TLogin, vcl::TComponent>("TLogin")
                                 .prop("DataSource", &TLogin::DataSource, &TLogin::SetDataSource)
                                 .prop("DataUserName", &TLogin::FUser)
                                 .prop("DataPassword", &TLogin::FPassword)
                                 .prop("DataField", &TLogin::FField)
                                 .build();
    return info;
}
// The field-name property has no DataSource beside it, so the editor's search for a source by
// property name finds nothing.
class TNoSource : public vcl::TComponent {
    VCL_CLASS(TNoSource)
public:
    using TComponent::TComponent;
    String FUser;
};
const vcl::TClassInfo& TNoSource::ClassInfo() {
    static const auto info =
        vcl::describe<TNoSource, vcl::TComponent>("TNoSource").prop("DataUserName", &TNoSource::FUser).build();
    return info;
}
// Here DataSource exists but is a string. The editor must not take its text for the name of a
// component.
class TTextSource : public vcl::TComponent {
    VCL_CLASS(TTextSource)
public:
    using TComponent::TComponent;
    String FSource, FUser;
};
const vcl::TClassInfo& TTextSource::ClassInfo() {
    static const auto info = vcl::describe<TTextSource, vcl::TComponent>("TTextSource")
                                 .prop("DataSource", &TTextSource::FSource)
                                 .prop("DataUserName", &TTextSource::FUser)
                                 .build();
    return info;
}
// The property is declared as a plain TComponent, so only the object held at run time tells
// whether it is a data source. It can be null, a data source or something else.
class TAnySource : public vcl::TComponent {
    VCL_CLASS(TAnySource)
public:
    using TComponent::TComponent;
    vcl::TComponent* Source() const { return FSource; }
    void SetSource(vcl::TComponent* v) { FSource = v; }
    vcl::TComponent* FSource = nullptr;
    String FUser;
};
const vcl::TClassInfo& TAnySource::ClassInfo() {
    static const auto info = vcl::describe<TAnySource, vcl::TComponent>("TAnySource")
                                 .prop("DataSource", &TAnySource::Source, &TAnySource::SetSource)
                                 .prop("DataUserName", &TAnySource::FUser)
                                 .build();
    return info;
}

class TModule : public TDesigner {
public:
    vcl::TComponent* Root() const override { return &root; }
    // The member is mutable because Root is const but has to hand out a pointer that can be
    // changed through.
    mutable vcl::TDataModule root{nullptr};
};

class Registration : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ZELRegisterClasses();
        // Clearing comes before Register, so that pages left from elsewhere cannot shift the
        // package's pages away from positions 0 and 1, where the tests look for them.
        ClearRegistrations();
        ZELDlgReg::Register();
    }
    void TearDown() override {
        ClearRegistrations();
        WindowTest::TearDown();
    }
    // The component belongs to m.root and is freed together with the fixture, so a test must not
    // keep the pointer in anything that outlives it.
    template <class C>
    C* Make(const char* name) {
        auto* c = new C(&m.root);
        c->SetName(name);
        return c;
    }
    // The property is looked up in the class of the first component, so the selection must not be
    // empty. The editor still gets the whole selection and can read or write all of it.
    std::unique_ptr<TPropertyEditor> Ed(TSelection sel, const char* prop) {
        const vcl::TPropInfo* p = sel.front()->ClassType().FindProp(prop);
        EXPECT_TRUE(p) << prop;
        return CreatePropertyEditor(&m, sel, *p);
    }
    // This lists the names the inspector would show for the selection. An editor that does not fit
    // several components at once is left out by the framework, not by this helper.
    std::vector<String> Offered(TSelection sel) {
        std::vector<String> out;
        GetComponentProperties(sel, &m, [&](std::unique_ptr<TPropertyEditor> e) { out.push_back(e->GetName()); });
        return out;
    }
    static bool Has(const std::vector<String>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }
    TModule m;
};

TEST_F(Registration, TwoPalettePagesInTheirOrders) {
    // The check stops the test before the entries 0 and 1 are read from a list that is too short.
    ASSERT_GE(PalettePages().size(), 2u);
    EXPECT_EQ(PalettePages()[0].Name, "ZEL Dialogs");
    EXPECT_EQ(PalettePages()[1].Name, "ZEL Data-Aware");
    EXPECT_EQ(PageClasses("ZEL Dialogs"),
              (std::vector<String>{"TZELPasswordDlg", "TZELFolderBrowser", "TZELPageSetupDialog", "TZELQueryAccess",
                                   "TZELShellAbout", "TZELTipTricks", "TZELTextFileView"}));
    EXPECT_EQ(PageClasses("ZEL Data-Aware"),
              (std::vector<String>{"TZELDBImageView", "TZELDBMemoView", "TZELDBPasswordDlg"}));
    // Loading the package again changes nothing.
    ZELDlgReg::Register();
    EXPECT_EQ(PalettePages().size(), 2u);
    EXPECT_EQ(PageClasses("ZEL Dialogs").size(), 7u);
}

TEST_F(Registration, EachPseudoPropertyGetsItsEditor) {
    struct Case {
        vcl::TComponent* component;
        const char* prop;
        // The expected editor is compared by the address of its class record, so no editor has to
        // be created for this test.
        const TPropertyEditorClass* editor;
    };
    auto* pw = Make<TZELPasswordDlg>("PasswordDlg1");
    auto* about = Make<TZELShellAbout>("ShellAbout1");
    auto* setup = Make<TZELPageSetupDialog>("PageSetup1");
    const Case cases[] = {
        // The page setup dialog is no TZELDialogComponent but has an About.
        {setup, "About", EditorClass<TZELAboutDialogComponent>()},
        {pw, "DesignExecute", EditorClass<TZELExecDialogProperty>()},
        {pw, "About", EditorClass<TZELAboutDialogComponent>()},
        {about, "DesignExecute", EditorClass<TZELExecDialogProperty>()},
        {about, "About", EditorClass<TZELAboutDialogComponent>()},
        // A string property of another name keeps the standard editor.
        {pw, "FormCaption", EditorClass<TStringProperty>()},
    };
    // The page setup dialog has no DesignExecute at all, which is why the table holds only its
    // About.
    EXPECT_EQ(setup->ClassType().FindProp("DesignExecute"), nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(GetEditorClass(*c.component->ClassType().FindProp(c.prop), c.component->ClassType()), c.editor)
            << c.component->ClassName() << "." << c.prop;
}

TEST_F(Registration, TheDialogEditorsShowFixedTextsThatCannotBeTypedOver) {
    auto* q = Make<TZELQueryAccess>("QueryAccess1");
    auto exec = Ed({q}, "DesignExecute");
    auto about = Ed({q}, "About");
    EXPECT_EQ(exec->GetValue(), "(Execute Test)");
    EXPECT_EQ(about->GetValue(), "(ZEL Dialogs)");
    // The missing paMultiSelect is what keeps DesignExecute out of the inspector when several
    // components are selected; About has it and stays.
    EXPECT_EQ(exec->GetAttributes(), (TPropertyAttributes{paDialog, paReadOnly}));
    EXPECT_EQ(about->GetAttributes(), (TPropertyAttributes{paDialog, paMultiSelect, paReadOnly}));
    // Whatever the property holds.
    q->SetDesignExecute("something");
    q->SetAbout("else");
    EXPECT_EQ(exec->GetValue(), "(Execute Test)");
    EXPECT_EQ(about->GetValue(), "(ZEL Dialogs)");
}

TEST_F(Registration, DesignExecuteRunsTheDialogWithItsCurrentSettingsAndEvents) {
    auto* q = Make<TZELQueryAccess>("QueryAccess1");
    q->SetAccessCode("sesame");
    q->SetQuery("Say the word:");
    int right = 0;
    q->SetOnRightCode([&](vcl::TObject*) { ++right; });
    // The answer is in capitals and the code in small letters, so a right answer also shows that
    // the editor runs the real check of the component.
    user.When("InputQuery").Type("Edit", "SESAME").Click("OK");
    // Edit returns only after the dialog has closed, so the user's steps have to be queued before
    // this line.
    Ed({q}, "DesignExecute")->Edit();
    user.Finish();
    EXPECT_EQ(right, 1);

    // An error out of Execute passes on to the inspector.
    q->SetOnWrongCode([](vcl::TObject*) { throw vcl::EInvalidOperation("handler failed"); });
    user.When("InputQuery").Type("Edit", "no").Click("OK");
    // A new editor is made for each run and reads the component as it is now, including the
    // handler set just above.
    EXPECT_THROW(Ed({q}, "DesignExecute")->Edit(), vcl::EInvalidOperation);
    user.Finish();
}

TEST_F(Registration, AboutRunsThePackagesAboutAction) {
    auto* s = Make<TZELShellAbout>("ShellAbout1");
    std::vector<String> opened;
    // The hook takes the place of the shell, so no browser starts. It returns 42 because
    // ShellExecute reports success with a value above 32. It writes to a local vector and is
    // removed before the test ends.
    win::SetShellExecuteHook([&](win::HWND, win::LPCSTR, win::LPCSTR file, win::LPCSTR, win::LPCSTR, win::INT) {
        opened.push_back(file);
        return reinterpret_cast<win::HINSTANCE>(std::intptr_t(42));
    });
    String shown;
    user.When("MessageBox")
        .Do([&] {
            // Without a message label the text stays empty, and the comparison after the dialog
            // fails instead of the test crashing here.
            if (auto* l = QApplication::activeModalWidget()->findChild<QLabel*>("Message")) shown = l->text().toStdString();
        })
        .Click("OK");
    Ed({s}, "About")->Edit();
    user.Finish();
    win::SetShellExecuteHook(nullptr);
    EXPECT_EQ(shown, ZELDialogs::AboutText());
    // The list must hold exactly one address, so opening the page twice would fail as well.
    EXPECT_EQ(opened, (std::vector<String>{ZELDialogs::HomePageAddress()}));
}

TEST_F(Registration, WithSeveralSelectedAboutIsOfferedAndDesignExecuteIsNot) {
    auto* a = Make<TZELPasswordDlg>("PasswordDlg1");
    auto* b = Make<TZELPasswordDlg>("PasswordDlg2");
    auto* c = Make<TZELShellAbout>("ShellAbout1");
    std::vector<String> one = Offered({a});
    EXPECT_TRUE(Has(one, "About") && Has(one, "DesignExecute"));
    // The first pair is of one class; the second mixes two classes, so that only the properties
    // they share can be offered.
    for (TSelection sel : {TSelection{a, b}, TSelection{a, c}}) {
        std::vector<String> several = Offered(sel);
        EXPECT_TRUE(Has(several, "About"));
        EXPECT_FALSE(Has(several, "DesignExecute"));
        // Sound is the control: it shows that the list was filled and that DesignExecute alone was
        // held back.
        EXPECT_TRUE(Has(several, "Sound"));
    }
    auto about = Ed({a, c}, "About");
    EXPECT_TRUE(about->AllEqual());
    EXPECT_EQ(about->GetValue(), "(ZEL Dialogs)");
}

TEST_F(Registration, TheFieldNamePropertiesAreMatchedWithoutRegardToLetterCase) {
    // TLogin has nothing in common with the package's dialog but the property names, so the
    // editors are shown to be registered by name and not by component class.
    for (const vcl::TClassInfo* cls : {&TLogin::ClassInfo(), &TZELDBPasswordDlg::ClassInfo()})
        for (const char* prop : {"DataUserName", "DataPassword"})
            EXPECT_EQ(GetEditorClass(*cls->FindProp(prop), *cls), EditorClass<TZELDataFieldProperty>())
                << cls->Name << "." << prop;
    // The viewers' DataField keeps the standard editor.
    for (const vcl::TClassInfo* cls : {&TLogin::ClassInfo(), &TZELDBImageView::ClassInfo(), &TZELDBMemoView::ClassInfo()})
        EXPECT_EQ(GetEditorClass(*cls->FindProp("DataField"), *cls), EditorClass<TStringProperty>()) << cls->Name;
    auto* login = Make<TLogin>("Login1");
    auto ed = Ed({login}, "DataUserName");
    EXPECT_EQ(ed->GetAttributes(), (TPropertyAttributes{paValueList, paMultiSelect, paSortList}));
    // The cast relies on the check above, which found this editor class for the same property.
    EXPECT_EQ(static_cast<TZELDataFieldProperty*>(ed.get())->GetDataSourcePropName(), "DataSource");
}

TEST_F(Registration, TheFieldNamesComeFromTheDatasetOfTheFirstComponentsDataSource) {
    std::string skip;
    auto db = zeltest::TestDatabase::Create(zeltest::Engine::SQLite, skip);
    ASSERT_TRUE(db) << skip;
    db->Exec("CREATE TABLE users (uname TEXT PRIMARY KEY, pword TEXT, active INTEGER, created TEXT)");
    db->Exec("CREATE TABLE other (code TEXT)");
    auto* table = Make<vcl::TTable>("Users");
    table->SetDatabaseName(db->DatabaseName());
    table->SetTableName("users");
    // The editor gets its names from the fields of the open table.
    table->Open();
    auto* otherTable = Make<vcl::TTable>("Other");
    otherTable->SetDatabaseName(db->DatabaseName());
    otherTable->SetTableName("other");
    otherTable->Open();
    auto* source = Make<vcl::TDataSource>("DataSource1");
    source->SetDataSet(table);
    auto* otherSource = Make<vcl::TDataSource>("DataSource2");
    otherSource->SetDataSet(otherTable);
    auto* login = Make<TLogin>("Login1");
    // The second login looks at another table, so the two orders of selection give different lists
    // and show whose source was used.
    auto* second = Make<TLogin>("Login2");
    login->SetDataSource(source);
    second->SetDataSource(otherSource);
    // Each call makes a new editor, so the values follow whatever source the component has at that
    // moment.
    auto values = [&](TSelection sel, const char* prop) {
        std::vector<String> v;
        Ed(sel, prop)->GetValues([&](const String& s) { v.push_back(s); });
        return v;
    };
    // In the dataset's field order; the inspector sorts them.
    const std::vector<String> fields{"uname", "pword", "active", "created"};
    EXPECT_EQ(values({login}, "DataUserName"), fields);
    EXPECT_EQ(values({login}, "DataPassword"), fields);
    // With several selected, the first one's source decides.
    EXPECT_EQ(values({login, second}, "DataUserName"), fields);
    EXPECT_EQ(values({second, login}, "DataUserName"), (std::vector<String>{"code"}));
    // What is listed can be typed, and so can anything else.
    Ed({login}, "DataUserName")->SetValue("no such field");
    EXPECT_EQ(login->FUser, "no such field");

    // Every case without a dataset offers nothing.
    auto* noSource = Make<TNoSource>("NoSource1");
    auto* text = Make<TTextSource>("Text1");
    // The text is the exact name of an existing data source, so a lookup by name would give four
    // fields instead of none.
    text->FSource = "DataSource1";
    auto* any = Make<TAnySource>("Any1");
    auto* emptySource = Make<vcl::TDataSource>("DataSource3");
    auto* emptyLogin = Make<TLogin>("Login3");
    emptyLogin->SetDataSource(emptySource);
    auto* bare = Make<TLogin>("Login4");
    // In turn these have no DataSource property, a text in it, a null component, a data source
    // without a dataset, and a null data source. None of them may raise an error.
    for (vcl::TComponent* c : std::initializer_list<vcl::TComponent*>{noSource, text, any, emptyLogin, bare})
        EXPECT_TRUE(values({c}, "DataUserName").empty()) << c->Name();
    any->SetSource(source);
    EXPECT_EQ(values({any}, "DataUserName"), fields) << "a TComponent property holding a data source";

    // Anything else in a DataSource property is an invalid cast.
    any->SetSource(table);
    EXPECT_THROW(values({any}, "DataUserName"), vcl::EInvalidCast);

    // The package's own login dialog, with its own data source property.
    auto* dlg = Make<TZELDBPasswordDlg>("DBPasswordDlg1");
    // Without a data source the dialog offers an empty list; the assignment below is all it needs
    // to offer the fields.
    EXPECT_TRUE(values({dlg}, "DataUserName").empty());
    dlg->SetDataSource(source);
    EXPECT_EQ(values({dlg}, "DataPassword"), fields);
}

TEST_F(Registration, TheStringListEditorAloneOffersNothing) {
    auto* pw = Make<TZELPasswordDlg>("PasswordDlg1");
    // The editor is built by hand because the registry gives FormCaption the standard string
    // editor. FormCaption serves only as a string that can be written.
    TZELDBStringProperty e(&m, {pw}, pw->ClassType().FindProp("FormCaption"));
    EXPECT_EQ(e.GetAttributes(), (TPropertyAttributes{paValueList, paMultiSelect, paSortList}));
    int values = 0;
    e.GetValues([&](const String&) { ++values; });
    // The attributes promise a list, so a caller has to cope with a list that turns out empty.
    EXPECT_EQ(values, 0);
    // It stays editable as text.
    e.SetValue("Typed freely");
    EXPECT_EQ(pw->FormCaption(), "Typed freely");
}

}  // namespace
