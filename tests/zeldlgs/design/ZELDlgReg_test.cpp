// The package's registration: its palette pages, its four editor
// registrations and what each editor shows and does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "WindowTest.h"
#include "ZELDlgReg.h"
#include "designintf/DesignEditors.h"
#include "win/ShellAPI.h"
#include "zeldlgs.h"

namespace {

using namespace designintf;
using vcl::String;

std::vector<String> PageClasses(const char* page) {
    std::vector<String> out;
    if (const TPalettePage* p = FindPalettePage(page))
        for (const vcl::TClassInfo* c : p->Classes) out.push_back(c->Name);
    return out;
}

class TModule : public TDesigner {
public:
    vcl::TComponent* Root() const override { return &root; }
    mutable vcl::TDataModule root{nullptr};
};

class Registration : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ZELRegisterClasses();
        ClearRegistrations();
        ZELDlgReg::Register();
    }
    void TearDown() override {
        ClearRegistrations();
        WindowTest::TearDown();
    }
    template <class C>
    C* Make(const char* name) {
        auto* c = new C(&m.root);
        c->SetName(name);
        return c;
    }
    std::unique_ptr<TPropertyEditor> Ed(TSelection sel, const char* prop) {
        const vcl::TPropInfo* p = sel.front()->ClassType().FindProp(prop);
        EXPECT_TRUE(p) << prop;
        return CreatePropertyEditor(&m, sel, *p);
    }
    std::vector<String> Offered(TSelection sel) {
        std::vector<String> out;
        GetComponentProperties(sel, &m, [&](std::unique_ptr<TPropertyEditor> e) { out.push_back(e->GetName()); });
        return out;
    }
    static bool Has(const std::vector<String>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }
    TModule m;
};

TEST_F(Registration, TwoPalettePagesInTheirOrders) {
    ASSERT_GE(PalettePages().size(), 2u);
    EXPECT_EQ(PalettePages()[0].Name, "ZEL Dialogs");
    EXPECT_EQ(PalettePages()[1].Name, "ZEL Data-Aware");
    EXPECT_EQ(PageClasses("ZEL Dialogs"), (std::vector<String>{"TZELPasswordDlg", "TZELFolderBrowser", "TZELQueryAccess",
                                                               "TZELShellAbout", "TZELTipTricks", "TZELTextFileView"}));
    EXPECT_EQ(PageClasses("ZEL Data-Aware"), (std::vector<String>{}));
    // Loading the package again changes nothing.
    ZELDlgReg::Register();
    EXPECT_EQ(PalettePages().size(), 2u);
    EXPECT_EQ(PageClasses("ZEL Dialogs").size(), 6u);
}

TEST_F(Registration, EachPseudoPropertyGetsItsEditor) {
    struct Case {
        vcl::TComponent* component;
        const char* prop;
        const TPropertyEditorClass* editor;
    };
    auto* pw = Make<TZELPasswordDlg>("PasswordDlg1");
    auto* about = Make<TZELShellAbout>("ShellAbout1");
    const Case cases[] = {
        {pw, "DesignExecute", EditorClass<TZELExecDialogProperty>()},
        {pw, "About", EditorClass<TZELAboutDialogComponent>()},
        {about, "DesignExecute", EditorClass<TZELExecDialogProperty>()},
        {about, "About", EditorClass<TZELAboutDialogComponent>()},
        // A string property of another name keeps the standard editor.
        {pw, "FormCaption", EditorClass<TStringProperty>()},
    };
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
    user.When("InputQuery").Type("Edit", "SESAME").Click("OK");
    Ed({q}, "DesignExecute")->Edit();
    user.Finish();
    EXPECT_EQ(right, 1);

    // An error out of Execute passes on to the inspector.
    q->SetOnWrongCode([](vcl::TObject*) { throw vcl::EInvalidOperation("handler failed"); });
    user.When("InputQuery").Type("Edit", "no").Click("OK");
    EXPECT_THROW(Ed({q}, "DesignExecute")->Edit(), vcl::EInvalidOperation);
    user.Finish();
}

TEST_F(Registration, AboutRunsThePackagesAboutAction) {
    auto* s = Make<TZELShellAbout>("ShellAbout1");
    std::vector<String> opened;
    win::SetShellExecuteHook([&](win::HWND, win::LPCSTR, win::LPCSTR file, win::LPCSTR, win::LPCSTR, win::INT) {
        opened.push_back(file);
        return reinterpret_cast<win::HINSTANCE>(std::intptr_t(42));
    });
    String shown;
    user.When("MessageBox")
        .Do([&] {
            if (auto* l = QApplication::activeModalWidget()->findChild<QLabel*>("Message")) shown = l->text().toStdString();
        })
        .Click("OK");
    Ed({s}, "About")->Edit();
    user.Finish();
    win::SetShellExecuteHook(nullptr);
    EXPECT_EQ(shown, ZELDialogs::AboutText());
    EXPECT_EQ(opened, (std::vector<String>{ZELDialogs::HomePageAddress()}));
}

TEST_F(Registration, WithSeveralSelectedAboutIsOfferedAndDesignExecuteIsNot) {
    auto* a = Make<TZELPasswordDlg>("PasswordDlg1");
    auto* b = Make<TZELPasswordDlg>("PasswordDlg2");
    auto* c = Make<TZELShellAbout>("ShellAbout1");
    std::vector<String> one = Offered({a});
    EXPECT_TRUE(Has(one, "About") && Has(one, "DesignExecute"));
    for (TSelection sel : {TSelection{a, b}, TSelection{a, c}}) {
        std::vector<String> several = Offered(sel);
        EXPECT_TRUE(Has(several, "About"));
        EXPECT_FALSE(Has(several, "DesignExecute"));
        EXPECT_TRUE(Has(several, "Sound"));
    }
}

TEST_F(Registration, TheStringListEditorAloneOffersNothing) {
    auto* pw = Make<TZELPasswordDlg>("PasswordDlg1");
    TZELDBStringProperty e(&m, {pw}, pw->ClassType().FindProp("FormCaption"));
    EXPECT_EQ(e.GetAttributes(), (TPropertyAttributes{paValueList, paMultiSelect, paSortList}));
    int values = 0;
    e.GetValues([&](const String&) { ++values; });
    EXPECT_EQ(values, 0);
    // It stays editable as text.
    e.SetValue("Typed freely");
    EXPECT_EQ(pw->FormCaption(), "Typed freely");
}

}  // namespace
