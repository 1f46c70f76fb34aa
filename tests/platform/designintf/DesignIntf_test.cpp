// The design-time interface: palette pages, the editor lookup, and the
// standard editors the object inspector drives.
#include <gtest/gtest.h>

#include <QApplication>

#include "WindowTest.h"
#include "designintf/DesignEditors.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace designintf;
using vcl::String;

// The type info below names these values by position, so the order here and the order of its names
// must stay the same.
enum TShade : std::uint8_t { shLight, shDark, shGrey };
using TShades = vcl::Set<TShade>;
// The pointer parameter only selects the overload and is never read, which is why the set's
// version below can pass a null one. The static makes the description once and lets it be returned
// by reference.
const vcl::TTypeInfo& TypeInfoOf(TShade*) {
    static const auto t = vcl::EnumTypeInfo("TShade", {"shLight", "shDark", "shGrey"});
    return t;
}
// A set is described through its element type, which is where the names in a text such as
// "[shDark,shGrey]" come from.
const vcl::TTypeInfo& TypeInfoOf(TShades*) {
    static const auto t = vcl::SetTypeInfo("TShades", TypeInfoOf(static_cast<TShade*>(nullptr)));
    return t;
}
// An empty tag that makes this five-character string a type of its own, so that it can have its
// own TypeInfoOf overload.
struct TTagTag {};
using TTag5 = vcl::ShortString<5, TTagTag>;
// The 5 repeats the length in the ShortString type and must change with it. The editor reports it
// as its edit limit and refuses "abcdef", which has six characters.
const vcl::TTypeInfo& TypeInfoOf(TTag5*) {
    static const auto t = vcl::StringTypeInfo("TTag5", 5);
    return t;
}

// Another class with a Title, so that two classes can be selected together.
class TTitled : public vcl::TComponent {
    VCL_CLASS(TTitled)
public:
    using TComponent::TComponent;
    String FTitle;
    int FCount = 0;  // an int, not TGadget's Count of the same type
};
// The static matters for identity as well as cost: palette pages and editor lookups are checked by
// comparing addresses of class infos, so each call has to return the same object.
const vcl::TClassInfo& TTitled::ClassInfo() {
    // Title comes before Count here and after it in TGadget. With both classes selected, the order
    // of the common properties then shows whose order was followed.
    static const auto info = vcl::describe<TTitled, vcl::TComponent>("TTitled")
                                 .prop("Title", &TTitled::FTitle)
                                 .prop("Count", &TTitled::FCount)
                                 .build();
    return info;
}

// A component with one property of every kind the inspector edits.
class TGadget : public vcl::TComponent {
    VCL_CLASS(TGadget)
public:
    explicit TGadget(vcl::TComponent* AOwner) : TComponent(AOwner), FFont(new vcl::TFont), FLines(new vcl::TStringList) {}
    int Count() const { return FCount; }
    // The check comes before the assignment, so a refused 13 leaves the old count in place. The
    // title "picky" turns the refusal on for one chosen gadget while others still accept 13.
    void SetCount(int v) {
        if (v == 13 && FTitle == "picky") throw vcl::ERangeError("13 is unlucky");
        FCount = v;
    }
    vcl::TFont* Font() const { return FFont.get(); }
    // Copies the contents into the gadget's own font. The gadget keeps ownership of its object and
    // the caller keeps the one passed in; SetLines works the same way.
    void SetFont(const vcl::TFont* f) { FFont->Assign(f); }
    vcl::TStrings* Lines() const { return FLines.get(); }
    void SetLines(const vcl::TStrings* l) { FLines->Assign(l); }
    vcl::TComponent* Buddy() const { return FBuddy; }
    // Stores a plain reference to a component that somebody else owns, unlike the font and the
    // lines.
    void SetBuddy(vcl::TComponent* c) { FBuddy = c; }
    // Declared with a narrower class than Buddy, so the tests can tell a reference that takes any
    // component from one that must refuse a gadget.
    TTitled* Twin() const { return FTwin; }
    void SetTwin(TTitled* c) { FTwin = c; }

    // The initial values of Count, Shade, Enabled and Color repeat the def() values in ClassInfo.
    // Change both together: the tests expect an untouched gadget to show these four as not
    // differing from their default.
    int FCount = 3;
    String FTitle;
    TTag5 FTag;
    TShade FShade = shLight;
    TShades FShades;
    bool FEnabled = true;
    char FLetter = 'a';
    vcl::TColor FColor = vcl::clBtnFace;
    std::unique_ptr<vcl::TFont> FFont;
    std::unique_ptr<vcl::TStringList> FLines;
    vcl::TComponent* FBuddy = nullptr;
    TTitled* FTwin = nullptr;
    vcl::TNotifyEvent FOnPing;
};
const vcl::TClassInfo& TGadget::ClassInfo() {
    // The order of these calls is the order in which the inspector's list is expected to show the
    // properties. Color also names its type info explicitly, so that it is edited as a colour,
    // with names such as clBtnFace.
    static const auto info = vcl::describe<TGadget, vcl::TComponent>("TGadget")
                                 .prop("Count", &TGadget::Count, &TGadget::SetCount).def(3)
                                 .prop("Title", &TGadget::FTitle)
                                 .prop("Tag5", &TGadget::FTag)
                                 .prop("Shade", &TGadget::FShade).def(shLight)
                                 .prop("Shades", &TGadget::FShades)
                                 .prop("Enabled", &TGadget::FEnabled).def(true)
                                 .prop("Letter", &TGadget::FLetter)
                                 .prop("Color", &TGadget::FColor).type(vcl::TColorTypeInfo()).def(vcl::clBtnFace)
                                 .prop("Font", &TGadget::Font, &TGadget::SetFont)
                                 .prop("Lines", &TGadget::Lines, &TGadget::SetLines)
                                 .prop("Buddy", &TGadget::Buddy, &TGadget::SetBuddy)
                                 .prop("Twin", &TGadget::Twin, &TGadget::SetTwin)
                                 .event("OnPing", &TGadget::FOnPing)
                                 .build();
    return info;
}
// Adds one property of its own, so that the lookup tests have something declared nearer to the
// component's class than Title is.
class TBigGadget : public TGadget {
    VCL_CLASS(TBigGadget)
public:
    using TGadget::TGadget;
    String FExtra;
};
const vcl::TClassInfo& TBigGadget::ClassInfo() {
    static const auto info = vcl::describe<TBigGadget, TGadget>("TBigGadget").prop("Extra", &TBigGadget::FExtra).build();
    return info;
}
// Adds no property. It puts one more step between the component's class and the classes declaring
// its properties: Extra is one step up, Title two.
class THugeGadget : public TBigGadget {
    VCL_CLASS(THugeGadget)
public:
    using TBigGadget::TBigGadget;
};
const vcl::TClassInfo& THugeGadget::ClassInfo() {
    static const auto info = vcl::describe<THugeGadget, TBigGadget>("THugeGadget").build();
    return info;
}
// Three editors that behave alike and differ only in their class, so a lookup result can be
// recognised by comparing it with EditorClass of each.
class TEditorA : public TStringProperty { using TStringProperty::TStringProperty; };
class TEditorB : public TStringProperty { using TStringProperty::TStringProperty; };
class TEditorC : public TStringProperty { using TStringProperty::TStringProperty; };

class TModule : public TDesigner {
public:
    TModule() : root(nullptr) { root.SetName("Module1"); }
    // Root is const but hands out a pointer through which the module can be changed, hence the
    // mutable member.
    vcl::TComponent* Root() const override { return &root; }
    // The list is independent of what is registered on the root. Module1Pong is offered although
    // SetUp registers a handler for Module1Ping alone.
    std::vector<String> HandlerNames() const override { return {"Module1Ping", "Module1Pong"}; }
    void Modified() override { ++modified; }
    mutable vcl::TDataModule root;
    int modified = 0;
};

class DesignIntf : public zeltest::WindowTest {
protected:
    // Registrations are shared by the whole process, so they are cleared before and after each
    // test; otherwise an editor registered by one test would be found by the next. The gadgets get
    // the module's root as owner, which is what makes them candidates for component references.
    void SetUp() override {
        WindowTest::SetUp();
        ClearRegistrations();
        a = new TGadget(&m.root);
        a->SetName("Gadget1");
        b = new TGadget(&m.root);
        b->SetName("Gadget2");
        // A handler must be registered under its name before an event property can be set to that
        // name. The count lets a test prove that the bound handler ran.
        m.root.RegisterHandler<void(vcl::TObject*)>("Module1Ping", [this](vcl::TObject*) { ++pings; });
    }
    void TearDown() override {
        ClearRegistrations();
        WindowTest::TearDown();
    }
    // Looks the property up on the first selected component's class and makes an editor for the
    // whole selection, so the selection must not be empty. Each call makes a new editor, and the
    // tests use this to read a value again after a change.
    std::unique_ptr<TPropertyEditor> Ed(TSelection sel, const char* prop) {
        const vcl::TPropInfo* p = sel.front()->ClassType().FindProp(prop);
        EXPECT_TRUE(p) << prop;
        auto e = CreatePropertyEditor(&m, sel, *p);
        // The untouched instance is what values are compared with when no default is declared.
        // Letter has no def(), yet its 'a' counts as unchanged.
        e->SetPristine(PristineInstance(sel.front()->ClassType()));  // as the inspector's list does
        return e;
    }
    std::vector<String> Values(TPropertyEditor& e) {
        std::vector<String> v;
        e.GetValues([&](const String& s) { v.push_back(s); });
        return v;
    }
    // Each editor is handed over with its ownership and destroyed once its name is noted, so this
    // yields the names the inspector would list, in their order.
    std::vector<String> Names(TSelection sel) {
        std::vector<String> out;
        GetComponentProperties(sel, &m, [&](std::unique_ptr<TPropertyEditor> e) { out.push_back(e->GetName()); });
        return out;
    }

    TModule m;
    TGadget* a = nullptr;
    TGadget* b = nullptr;
    int pings = 0;
};

TEST_F(DesignIntf, PalettePagesKeepTheOrderOfRegistration) {
    RegisterComponents("Second", {&TBigGadget::ClassInfo()});
    RegisterComponents("First", {&TGadget::ClassInfo(), &TTitled::ClassInfo()});
    // Adds no third page and no second TBigGadget: the page goes from one class to two, with
    // THugeGadget appended.
    RegisterComponents("second", {&THugeGadget::ClassInfo(), &TBigGadget::ClassInfo()});
    ASSERT_EQ(PalettePages().size(), 2u);
    // The page keeps the spelling of its first registration, although a later one wrote it in
    // lower case.
    EXPECT_EQ(PalettePages()[0].Name, "Second");
    EXPECT_EQ(PalettePages()[1].Name, "First");
    const TPalettePage* second = FindPalettePage("SECOND");
    ASSERT_TRUE(second);
    // A page's name matches without regard to case; a class keeps its place.
    ASSERT_EQ(second->Classes.size(), 2u);
    EXPECT_EQ(second->Classes[0], &TBigGadget::ClassInfo());
    EXPECT_EQ(second->Classes[1], &THugeGadget::ClassInfo());
    EXPECT_EQ(PalettePages()[1].Classes[1], &TTitled::ClassInfo());
    // Form files can create what the palette offers.
    EXPECT_EQ(vcl::FindClass("THugeGadget"), &THugeGadget::ClassInfo());
    // An unknown page gives null, not an empty page, so callers have to check the result.
    EXPECT_EQ(FindPalettePage("Third"), nullptr);
}

// The lookups are made for a THugeGadget, and the rules apply in the order of the test's name:
// distance between classes first, then whether the property is named, then which registration came
// later.
TEST_F(DesignIntf, TheNearestClassWinsThenANameThenTheLaterRegistration) {
    const vcl::TTypeInfo& str = vcl::BuiltinTypes::String();
    const auto* A = EditorClass<TEditorA>();
    const auto* B = EditorClass<TEditorB>();
    const auto* C = EditorClass<TEditorC>();
    const vcl::TPropInfo& title = *THugeGadget::ClassInfo().FindProp("Title");
    const vcl::TPropInfo& extra = *THugeGadget::ClassInfo().FindProp("Extra");
    const vcl::TClassInfo& huge = THugeGadget::ClassInfo();

    // Nothing registered: the standard editor of the kind.
    EXPECT_EQ(GetEditorClass(title, huge), EditorClass<TStringProperty>());

    struct Case {
        const char* what;
        // Kept as a function so that it runs inside the loop, after the previous case's
        // registrations have been cleared.
        std::function<void()> registrations;
        const vcl::TPropInfo* prop;
        const TPropertyEditorClass* expected;
    };
    const Case cases[] = {
        {"a nearer class beats a farther one that names the property",
         [&] {
             // TBigGadget is one step from THugeGadget and TGadget is two, so A wins although B
             // names the property and was registered later.
             RegisterPropertyEditor(str, &TBigGadget::ClassInfo(), "", A);
             RegisterPropertyEditor(str, &TGadget::ClassInfo(), "Title", B);
         },
         &title, A},
        {"the same class: a named registration beats one naming none, even an earlier one",
         [&] {
             // Both registrations are for TGadget, so distance does not decide. B names Title and
             // wins over the later A, which shows that naming counts before order.
             RegisterPropertyEditor(str, &TGadget::ClassInfo(), "Title", B);
             RegisterPropertyEditor(str, &TGadget::ClassInfo(), "", A);
         },
         &title, B},
        {"names match without regard to letter case",
         [&] { RegisterPropertyEditor(str, &vcl::TComponent::ClassInfo(), "tITLE", C); }, &title, C},
        {"a name that differs does not fit", [&] { RegisterPropertyEditor(str, &TGadget::ClassInfo(), "Titles", C); },
         &title, EditorClass<TStringProperty>()},
        {"equal registrations: the later wins",
         [&] {
             // Class and name are equal here, so order alone is left to decide.
             RegisterPropertyEditor(str, &TGadget::ClassInfo(), "Title", A);
             RegisterPropertyEditor(str, &TGadget::ClassInfo(), "Title", C);
         },
         &title, C},
        {"a class the component does not derive from does not fit",
         [&] { RegisterPropertyEditor(str, &TTitled::ClassInfo(), "", A); }, &title, EditorClass<TStringProperty>()},
        {"another type does not fit", [&] { RegisterPropertyEditor(vcl::BuiltinTypes::Integer(), nullptr, "", A); },
         &title, EditorClass<TStringProperty>()},
        {"any class (none given) is farther than every class",
         [&] {
             // TObject is the farthest real base, yet it still beats a registration without a
             // class, even though the latter names Extra and comes later.
             RegisterPropertyEditor(str, &vcl::TObject::ClassInfo(), "", B);
             RegisterPropertyEditor(str, nullptr, "Extra", A);
         },
         &extra, B},
        {"the class's own registration beats its base's", [&] {
             // The distances are zero and one, so the earlier registration wins; had order been
             // looked at first, B would be found.
             RegisterPropertyEditor(str, &THugeGadget::ClassInfo(), "", A);
             RegisterPropertyEditor(str, &TBigGadget::ClassInfo(), "", B);
         },
         &extra, A},
    };
    for (const Case& c : cases) {
        // Without this, registrations left by earlier cases would compete with those of the
        // current one.
        ClearRegistrations();
        c.registrations();
        EXPECT_EQ(GetEditorClass(*c.prop, huge), c.expected) << c.what;
    }

    // A class type fits its descendants: TTitled* Twin takes a TComponent registration.
    ClearRegistrations();
    // With nothing registered, a component reference falls back to the standard editor of its
    // kind, which makes the change after the next registration visible.
    EXPECT_EQ(GetEditorClass(*huge.FindProp("Twin"), huge), EditorClass<TComponentProperty>());
    RegisterPropertyEditor(vcl::ClassTypeInfo<vcl::TComponent>(), nullptr, "", A);
    EXPECT_EQ(GetEditorClass(*huge.FindProp("Twin"), huge), A);
}

TEST_F(DesignIntf, StandardEditorsByKind) {
    struct Case {
        const char* prop;
        String value;
        // Whether the inspector shows the value in bold, that is, whether it differs from the
        // default or from the untouched instance.
        bool bold;
        TPropertyAttributes attrs;
    };
    // These two changes are what make Title and Shades the bold rows of the table; the other rows
    // show a gadget as constructed.
    a->FTitle = "Hello";
    a->FShades = {shDark, shGrey};
    const Case cases[] = {
        {"Count", "3", false, {paMultiSelect, paRevertable}},
        {"Title", "Hello", true, {paMultiSelect, paRevertable}},
        {"Shade", "shLight", false, {paMultiSelect, paValueList, paSortList, paRevertable}},
        {"Shades", "[shDark,shGrey]", true, {paMultiSelect, paSubProperties, paReadOnly, paRevertable}},
        {"Enabled", "True", false, {paMultiSelect, paValueList, paRevertable}},
        {"Letter", "a", false, {paMultiSelect, paRevertable}},  // as the class makes it
        {"Color", "clBtnFace", false, {paMultiSelect, paDialog, paValueList, paRevertable}},
        {"Font", "(TFont)", false, {paMultiSelect, paSubProperties, paDialog, paReadOnly}},
        {"Lines", "(TStringList)", false, {paMultiSelect, paDialog, paReadOnly}},
        {"Buddy", "", false, {paMultiSelect, paValueList, paSortList, paRevertable}},
        {"OnPing", "", false, {paMultiSelect, paValueList, paSortList, paRevertable}},
    };
    for (const Case& c : cases) {
        auto e = Ed({a}, c.prop);
        EXPECT_EQ(e->GetValue(), c.value) << c.prop;
        EXPECT_EQ(e->ValueDiffersFromDefault(), c.bold) << c.prop;
        EXPECT_EQ(e->GetAttributes(), c.attrs) << c.prop;
        EXPECT_EQ(e->GetName(), c.prop);
    }
    // The values come in declaration order although Shade has paSortList. The attribute does not
    // reorder what GetValues delivers.
    EXPECT_EQ(Values(*Ed({a}, "Shade")), (std::vector<String>{"shLight", "shDark", "shGrey"}));
    EXPECT_EQ(Values(*Ed({a}, "Enabled")), (std::vector<String>{"False", "True"}));
    std::vector<String> colours = Values(*Ed({a}, "Color"));
    EXPECT_NE(std::find(colours.begin(), colours.end(), "clRed"), colours.end());
    EXPECT_EQ(Ed({a}, "Tag5")->GetEditLimit(), 5);
    // A plain string has no maximum length, and its limit is reported as 0.
    EXPECT_EQ(Ed({a}, "Title")->GetEditLimit(), 0);
}

// The rows run in order on the same gadget, so each starts from what the previous ones left. When
// "4x" is refused, the count that must survive is the 42 set one row earlier.
TEST_F(DesignIntf, TypedValuesAreSetOrRefusedWithTheirReasonChangingNothing) {
    struct Case {
        const char* prop;
        const char* text;
        const char* shownAfter;  // nullptr: refused, and the value stays
    };
    // Some refusals depend on the type behind the text: "#300" is beyond what a one-byte Letter
    // can hold, and Gadget2 exists but is not a TTitled, so Twin refuses it while Buddy takes it.
    const Case cases[] = {
        {"Count", " 42 ", "42"},        {"Count", "4x", nullptr},       {"Count", "", nullptr},
        {"Shade", "SHDARK", "shDark"},  {"Shade", "shBlue", nullptr},
        {"Enabled", "false", "False"},  {"Enabled", "maybe", nullptr},  {"Letter", "#9", "#9"},
        {"Letter", "Z", "Z"},           {"Letter", "ab", nullptr},      {"Letter", "#300", nullptr},
        {"Color", "clRed", "clRed"},    {"Color", "$00112233", "$00112233"}, {"Color", "clNoSuch", nullptr},
        {"Tag5", "abcde", "abcde"},     {"Tag5", "abcdef", nullptr},    {"Title", "", ""},
        {"Buddy", "Gadget2", "Gadget2"}, {"Buddy", "Nobody", nullptr},  {"Buddy", "Module1", "Module1"},
        {"Twin", "Gadget2", nullptr},   {"Buddy", "", ""},
        {"OnPing", "Module1Ping", "Module1Ping"}, {"OnPing", "NoHandler", nullptr}, {"OnPing", "", ""},
    };
    for (const Case& c : cases) {
        auto e = Ed({a}, c.prop);
        // Taken before the attempt, because a refused value must leave both the shown text and the
        // designer's count as they were.
        String before = e->GetValue();
        int modified = m.modified;
        if (c.shownAfter) {
            EXPECT_NO_THROW(e->SetValue(c.text)) << c.prop << " = '" << c.text << "'";
            EXPECT_EQ(e->GetValue(), c.shownAfter) << c.prop << " = '" << c.text << "'";
            // One accepted value reports exactly one change, even if nothing differs afterwards:
            // Title is already empty when its row sets it to "".
            EXPECT_EQ(m.modified, modified + 1) << c.prop;
        } else {
            // Written out instead of using EXPECT_THROW because the message is examined too: it
            // has to contain the property's name. ADD_FAILURE does not leave the block, so the
            // checks after it still run.
            try {
                e->SetValue(c.text);
                ADD_FAILURE() << c.prop << " took '" << c.text << "'";
            } catch (const vcl::Exception& ex) {
                EXPECT_NE(ex.Message().find(c.prop), String::npos) << ex.Message();
            }
            EXPECT_EQ(e->GetValue(), before) << c.prop << " changed by '" << c.text << "'";
            EXPECT_EQ(m.modified, modified) << c.prop;
        }
    }
    // The bound handler runs.
    Ed({a}, "OnPing")->SetValue("Module1Ping");
    a->FOnPing(a);
    EXPECT_EQ(pings, 1);
    EXPECT_EQ(Values(*Ed({a}, "OnPing")), (std::vector<String>{"Module1Ping", "Module1Pong"}));
}

TEST_F(DesignIntf, ComponentReferencesOfferTheModulesComponentsOfTheirClass) {
    auto* t = new TTitled(&m.root);
    t->SetName("Titled1");
    // The gadget itself is among the choices for its own Buddy. The root is not listed, although
    // the table in the previous test shows that its typed name, Module1, is accepted.
    EXPECT_EQ(Values(*Ed({a}, "Buddy")), (std::vector<String>{"Gadget1", "Gadget2", "Titled1"}));
    EXPECT_EQ(Values(*Ed({a}, "Twin")), (std::vector<String>{"Titled1"}));
    // Gadget1 exists in the module but has the wrong class. The reference must still be null
    // afterwards, so the check precedes the assignment.
    EXPECT_THROW(Ed({a}, "Twin")->SetValue("Gadget1"), vcl::EPropertyError);
    EXPECT_EQ(a->Twin(), nullptr);
    // Component names are matched without regard to letter case.
    Ed({a}, "Twin")->SetValue("titled1");
    EXPECT_EQ(a->Twin(), t);
}

TEST_F(DesignIntf, SetsExpandIntoOneTrueFalsePropertyPerElement) {
    // The two sets agree on shLight and shDark and differ on shGrey, so elems[1] is equal across
    // the selection while elems[2] and the set as a whole are not.
    a->FShades = {shDark};
    b->FShades = {shDark, shGrey};
    auto set = Ed({a, b}, "Shades");
    std::vector<std::unique_ptr<TPropertyEditor>> elems;
    // The element editors are moved out and kept, and the code below uses them after GetProperties
    // has returned.
    set->GetProperties([&](std::unique_ptr<TPropertyEditor> e) { elems.push_back(std::move(e)); });
    ASSERT_EQ(elems.size(), 3u);
    EXPECT_EQ(elems[2]->GetName(), "shGrey");
    EXPECT_TRUE(elems[1]->AllEqual());
    EXPECT_FALSE(elems[2]->AllEqual());
    EXPECT_FALSE(set->AllEqual());
    // Each keeps its other elements.
    elems[0]->SetValue("True");
    // Only shLight was added: {shDark} became {shLight,shDark}, and the other gadget kept its
    // shGrey. Writing one common set to both would have lost that difference.
    EXPECT_EQ(a->FShades, (TShades{shLight, shDark}));
    EXPECT_EQ(b->FShades, (TShades{shLight, shDark, shGrey}));
    EXPECT_THROW(elems[0]->SetValue("yes"), vcl::EPropertyError);
}

TEST_F(DesignIntf, SubObjectsExpandIntoTheirProperties) {
    // Makes the two fonts differ, both from each other and, for the second gadget, from the
    // untouched instance.
    b->Font()->SetName("Courier New");
    std::vector<String> names;
    Ed({a}, "Font")->GetProperties([&](std::unique_ptr<TPropertyEditor> e) { names.push_back(e->GetName()); });
    EXPECT_NE(std::find(names.begin(), names.end(), "Name"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Size"), names.end());
    EXPECT_FALSE(Ed({a}, "Font")->ValueDiffersFromDefault());
    EXPECT_TRUE(Ed({b}, "Font")->ValueDiffersFromDefault()) << "a changed font shows in bold";
    // The sub-editors edit the fonts of all selected.
    Ed({a, b}, "Font")->GetProperties([&](std::unique_ptr<TPropertyEditor> e) {
        if (e->GetName() == "Name") {
            EXPECT_FALSE(e->AllEqual());
            e->SetValue("DejaVu Sans");
        }
    });
    EXPECT_EQ(a->Font()->Name(), "DejaVu Sans");
    EXPECT_EQ(b->Font()->Name(), "DejaVu Sans");
}

TEST_F(DesignIntf, SeveralSelectedShareOnlyCommonMultiSelectProperties) {
    // A string editor that is for one component only.
    struct TSingle : TStringProperty {
        using TStringProperty::TStringProperty;
        // Replaces the whole attribute set, so paMultiSelect is gone, and that alone keeps Extra
        // out of the list when two gadgets are selected.
        TPropertyAttributes GetAttributes() override { return {paReadOnly}; }
    };
    RegisterPropertyEditor(vcl::BuiltinTypes::String(), &TBigGadget::ClassInfo(), "Extra", EditorClass<TSingle>());
    auto* big = new TBigGadget(&m.root);
    auto* titled = new TTitled(&m.root);
    // Selecting one component first proves that the property is listed at all, so its absence from
    // the next list must come from the missing attribute.
    std::vector<String> one = Names({big});
    EXPECT_NE(std::find(one.begin(), one.end(), "Extra"), one.end());
    std::vector<String> bigs = Names({big, new TBigGadget(&m.root)});
    EXPECT_EQ(std::find(bigs.begin(), bigs.end(), "Extra"), bigs.end()) << "its editor has no paMultiSelect";
    EXPECT_NE(std::find(bigs.begin(), bigs.end(), "Count"), bigs.end());
    // What TGadget and TTitled both have, of the same type, in TGadget's order.
    // The name is one component's own: never offered for several.
    EXPECT_EQ(Names({a, titled}), (std::vector<String>{"Tag", "Count", "Title"}));
    EXPECT_EQ(Names({a}).front(), "Name");

    // Values that differ show empty (AllEqual false); a typed value reaches both.
    a->FTitle = "x";
    // The property is looked up on TGadget, yet the value must also reach the TTitled, which is no
    // descendant of it. The editor therefore has to find Title separately on each selected
    // object's class.
    auto title = Ed({a, titled}, "Title");
    EXPECT_FALSE(title->AllEqual());
    title->SetValue("same");
    EXPECT_TRUE(title->AllEqual());
    EXPECT_EQ(titled->FTitle, "same");
}

TEST_F(DesignIntf, AValueOneOfSeveralRefusesIsPutBackOnAll) {
    auto* c = new TGadget(&m.root);
    // Three different counts, so that a rollback writing one common value to all would be noticed.
    a->SetCount(1);
    b->SetCount(2);
    c->SetCount(5);
    // The last refuses 13 after the others took it: they get theirs back.
    c->FTitle = "picky";
    auto e = Ed({a, b, c}, "Count");
    // The first two gadgets take 13 and the third throws. They return to 1 and 2, and the setter's
    // own exception reaches the caller unchanged.
    EXPECT_THROW(e->SetValue("13"), vcl::ERangeError);
    EXPECT_EQ(a->Count(), 1);
    EXPECT_EQ(b->Count(), 2);
    EXPECT_EQ(c->Count(), 5);
}

TEST_F(DesignIntf, TheStringListEditorEditsOneItemALine) {
    a->Lines()->SetText("one\ntwo\n");
    // The user's actions have to be queued before Edit, because Edit runs the dialog and returns
    // after it has closed.
    user.When("StringsEditor").Do([] {}).SetText("Memo", "alpha\nbeta\ngamma").Click("OK");
    Ed({a}, "Lines")->Edit();
    user.Finish();
    // The memo's text had no line break at the end. The list holds three items, and its Text ends
    // each of them with one.
    EXPECT_EQ(a->Lines()->Text(), "alpha\nbeta\ngamma\n");
    EXPECT_TRUE(Ed({a}, "Lines")->ValueDiffersFromDefault());

    // A cancelled dialog must leave the lines alone and also report no change, hence the count
    // taken beforehand.
    int modified = m.modified;
    user.When("StringsEditor").SetText("Memo", "lost").Click("Cancel");
    Ed({a}, "Lines")->Edit();
    user.Finish();
    EXPECT_EQ(a->Lines()->Count(), 3);
    EXPECT_EQ(m.modified, modified);
}

TEST_F(DesignIntf, TheColourAndFontEditorsRunTheirDialogs) {
    a->FColor = vcl::clRed;
    int modified = m.modified;
    user.When("ColorDialog").Click("Cancel");
    Ed({a}, "Color")->Edit();
    user.Finish();
    EXPECT_EQ(m.modified, modified);
    // Pressing OK without choosing another colour keeps clRed but still counts as one change,
    // whereas Cancel above counted none.
    user.When("ColorDialog").Click("OK");
    Ed({a}, "Color")->Edit();
    user.Finish();
    EXPECT_EQ(Ed({a}, "Color")->GetValue(), "clRed");
    EXPECT_EQ(m.modified, modified + 1);

    // The first one's font, chosen in the dialog, goes to every selected.
    a->Font()->SetName("DejaVu Serif");
    b->Font()->SetName("DejaVu Sans Mono");
    user.When("FontDialog").Click("Cancel");
    Ed({a, b}, "Font")->Edit();
    user.Finish();
    EXPECT_EQ(b->Font()->Name(), "DejaVu Sans Mono");
    user.When("FontDialog").Click("OK");
    Ed({a, b}, "Font")->Edit();
    user.Finish();
    EXPECT_EQ(b->Font()->Name(), a->Font()->Name());
    EXPECT_EQ(b->Font()->Size(), a->Font()->Size());
}

}  // namespace
