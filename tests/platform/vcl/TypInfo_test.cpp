// Published-property RTTI: the table of a class, access by name, the class
// registry and binding event handlers by name.
#include <gtest/gtest.h>

#include <climits>

#include "Sample.h"

using namespace vcl;

namespace {

// Inherits TSample's table, redeclares a default, hides nothing, adds three.
class TSampleMore : public TSample {
    // The macro declares the static ClassInfo that is defined after the class.
    VCL_CLASS(TSampleMore)
public:
    // Sets 5 to agree with the default redeclared in ClassInfo. If the two differed, an untouched
    // object would not count as default and the writer would emit a Count line for it.
    explicit TSampleMore(TComponent* AOwner) : TSample(AOwner) { SetCount(5); }
    bool Shown() const { return FShown; }
    void SetShown(bool v) { FShown = v; }
    // Decides whether Note is stored: an empty note is left out of the written text, a non-empty
    // one goes in.
    bool HasNote() const { return !FNote.empty(); }
    String FNote;
    TEvent<bool(TObject*, int)> FOnCheck;

private:
    // Starts as true to match def(true) in the table, so a fresh object writes no Shown line.
    bool FShown = true;
};

const TClassInfo& TSampleMore::ClassInfo() {
    // The table is built once, on the first call, and lives until the program ends. The tests
    // compare the addresses of class infos, so there must be one object per class.
    static const auto info = describe<TSampleMore, TSample>("TSampleMore")
        .redefault("Count", 5)
        .prop("Shown", &TSampleMore::Shown, &TSampleMore::SetShown).def(true)
        .prop("Note", &TSampleMore::FNote).stored(&TSampleMore::HasNote)
        .event("OnCheck", &TSampleMore::FOnCheck)
        .build();
    return info;
}

// Keeps the order of the table, so comparing the result with a list checks order as well as
// content.
std::vector<String> names(const TClassInfo& c) {
    std::vector<String> r;
    for (const TPropInfo& p : c.Props) r.push_back(p.Name);
    return r;
}

struct TypInfo : ::testing::Test {
    // Runs before each test, so the same classes are registered again and again in one process;
    // registering a class twice has to be harmless.
    void SetUp() override {
        RegisterSampleClasses();
        RegisterClass(TSampleMore::ClassInfo());
    }
};

}  // namespace

TEST_F(TypInfo, PropertiesInDeclarationOrderInheritedFirst) {
    const std::vector<String> base = {"Name", "Tag", "Count", "Retries", "Mask", "Active",
                                      "Color", "Colors", "Text", "Details", "Buddy", "OnPing"};
    EXPECT_EQ(names(TSample::ClassInfo()), base);
    // The derived table is the twelve base names followed by the three new ones. Redeclaring the
    // default of Count neither adds a second entry nor moves the first: Count stays third.
    std::vector<String> more = base;
    more.insert(more.end(), {"Shown", "Note", "OnCheck"});
    EXPECT_EQ(names(TSampleMore::ClassInfo()), more);
    // Compares addresses: Parent has to point at the base's one info object, not at a copy with
    // the same content.
    EXPECT_EQ(TSampleMore::ClassInfo().Parent, &TSample::ClassInfo());
    EXPECT_EQ(names(TSampleDetails::ClassInfo()), (std::vector<String>{"Caption", "Size", "Lines"}));
}

TEST_F(TypInfo, KindsRangesAndNames) {
    const TClassInfo& c = TSample::ClassInfo();
    struct Case {
        const char* prop;
        TTypeKind kind;
        const char* type;
        // The bounds are compared just for the ordinal kinds. For strings, classes and events the
        // zeros are fillers. A set's upper bound is the mask with each member in it: three colours
        // give 1 + 2 + 4 = 7.
        long long lo, hi;
    } cases[] = {
        {"Count", tkInteger, "Integer", INT_MIN, INT_MAX},
        {"Retries", tkInteger, "Byte", 0, 255},
        {"Tag", tkInteger, "NativeInt", LLONG_MIN, LLONG_MAX},
        {"Mask", tkChar, "Char", 0, 255},
        {"Active", tkEnumeration, "Boolean", 0, 1},
        {"Color", tkEnumeration, "TSampleColor", 0, 2},
        {"Colors", tkSet, "TSampleColors", 0, 7},
        {"Text", tkString, "String", 0, 0},
        {"Name", tkString, "String", 0, 0},
        {"Details", tkClass, "TSampleDetails", 0, 0},
        {"Buddy", tkClass, "TComponent", 0, 0},
        {"OnPing", tkMethod, "TNotifyEvent", 0, 0},
    };
    for (const Case& k : cases) {
        const TPropInfo* p = GetPropInfo(c, k.prop);
        // Stops the test here, because the next lines dereference the pointer.
        ASSERT_NE(p, nullptr) << k.prop;
        EXPECT_EQ(p->Kind(), k.kind) << k.prop;
        EXPECT_EQ(p->PropType->Name, k.type) << k.prop;
        if (k.kind == tkInteger || k.kind == tkChar || k.kind == tkEnumeration || k.kind == tkSet) {
            EXPECT_EQ(p->PropType->MinValue, k.lo) << k.prop;
            EXPECT_EQ(p->PropType->MaxValue, k.hi) << k.prop;
        }
    }
    EXPECT_EQ(GetPropInfo(c, "Active")->PropType->EnumNames, (std::vector<String>{"False", "True"}));
    const TTypeInfo& colors = *GetPropInfo(c, "Colors")->PropType;
    ASSERT_NE(colors.CompType, nullptr);
    // A set type has no names of its own; they hang on its element type, reached through CompType.
    EXPECT_EQ(colors.CompType->EnumNames, (std::vector<String>{"scRed", "scGreen", "scBlue"}));
    // Names are matched without regard to case, and an unknown name gives -1 instead of an error.
    EXPECT_EQ(colors.CompType->EnumValue("SCBLUE"), 2);
    EXPECT_EQ(colors.CompType->EnumValue("scPink"), -1);
    // The ordinals run from 0 to 2, so 3 is the first one past the end and yields an empty name.
    EXPECT_EQ(colors.CompType->EnumName(3), "");
    // Details and Buddy are both of kind tkClass; IsSubObject is what tells a part of the object
    // from a reference to another component.
    EXPECT_TRUE(GetPropInfo(c, "Details")->IsSubObject);
    EXPECT_FALSE(GetPropInfo(c, "Buddy")->IsSubObject);
    const TPropInfo* lines = GetPropInfo(TStringList::ClassInfo(), "Strings");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Kind(), tkStringList);
    // A lookup by name also finds entries that are not published, so a caller that wants published
    // properties has to check the flag.
    EXPECT_FALSE(lines->Published);
}

TEST_F(TypInfo, DefaultsAndStoredFlags) {
    TSample s(nullptr);
    TSampleMore m(nullptr);
    // Default is an optional: having no default differs from having the default 0, as Retries and
    // Count show below.
    auto def = [](const TClassInfo& c, const char* n) { return GetPropInfo(c, n)->Default; };
    EXPECT_EQ(def(TSample::ClassInfo(), "Count"), 0);
    EXPECT_EQ(def(TSampleMore::ClassInfo(), "Count"), 5);  // redeclared, the base keeps its own
    EXPECT_EQ(def(TSample::ClassInfo(), "Colors"), 1);      // [scRed] is bit 0
    EXPECT_EQ(def(TSample::ClassInfo(), "Color"), scGreen);
    EXPECT_FALSE(def(TSample::ClassInfo(), "Retries").has_value());
    EXPECT_TRUE(GetPropInfo(&m, "Count")->IsDefault(&m));
    EXPECT_FALSE(GetPropInfo(&s, "Retries")->IsDefault(&s));  // no default: always written
    // An event has no default value in the table; it counts as default while no handler is
    // assigned.
    EXPECT_TRUE(GetPropInfo(&s, "OnPing")->IsDefault(&s));
    s.FOnPing = TNotifyEvent([](TObject*) {}, "Handler");
    EXPECT_FALSE(GetPropInfo(&s, "OnPing")->IsDefault(&s));

    // The name is not stored as a property line: in the text form it stands in the object's
    // header, as in "object M: TSampleMore".
    EXPECT_FALSE(GetPropInfo(&s, "Name")->IsStored(&s));
    const TPropInfo* note = GetPropInfo(&m, "Note");
    // The predicate is asked on each call, so the answer changes as soon as FNote does.
    EXPECT_FALSE(note->IsStored(&m));
    m.FNote = "n";
    EXPECT_TRUE(note->IsStored(&m));

    // The writer follows both.
    TSampleRoot root(nullptr);
    root.SetName("R");
    auto* w = new TSampleMore(&root);
    w->SetName("W");
    String text = WriteComponentToText(&root);
    // Count is 5, Shown is true and the note is empty, so none of the three may leave a line.
    EXPECT_EQ(text.find("Count"), String::npos);
    EXPECT_EQ(text.find("Note"), String::npos);
    EXPECT_EQ(text.find("Shown"), String::npos);
    // 0 is the default in TSample but not in TSampleMore. It has to be written, or reading the
    // text back would leave the 5 from the constructor.
    w->SetCount(0);
    w->SetShown(false);
    w->FNote = "x";
    text = WriteComponentToText(&root);
    // The line break in the searched text pins the end of the value, so a longer value with the
    // same beginning would not match.
    EXPECT_NE(text.find("Count = 0\n"), String::npos);
    EXPECT_NE(text.find("Shown = False\n"), String::npos);
    EXPECT_NE(text.find("Note = 'x'\n"), String::npos);
}

TEST_F(TypInfo, AccessByName) {
    TSampleRoot root(nullptr);
    auto* s = new TSample(&root);
    auto* other = new TSample(&root);
    // Both lookup paths: a long table (TSample) and a short one (TSampleDetails).
    EXPECT_EQ(GetPropInfo(s, "COUNT"), GetPropInfo(TSample::ClassInfo(), "Count"));
    EXPECT_EQ(GetPropInfo(s->Details(), "caption")->Name, "Caption");
    EXPECT_EQ(GetPropInfo(s, "Nope"), nullptr);
    EXPECT_EQ(GetPropInfo(s->Details(), "Nope"), nullptr);
    // The cast picks the overload that takes an object; a null object gives a null result.
    EXPECT_EQ(GetPropInfo(static_cast<TObject*>(nullptr), "Count"), nullptr);

    SetOrdProp(s, "count", -12);
    EXPECT_EQ(s->Count(), -12);
    EXPECT_EQ(GetOrdProp(s, "Count"), -12);
    // A set travels as its bit mask: scGreen is bit 1 and scBlue bit 2, so the value passed is 2 +
    // 4 = 6.
    SetOrdProp(s, "Colors", TSampleColors{scGreen, scBlue}.Bits());
    EXPECT_EQ(s->FColors, (TSampleColors{scGreen, scBlue}));
    SetOrdProp(s, "Mask", 'z');
    EXPECT_EQ(s->FMask, 'z');
    EXPECT_EQ(GetOrdProp(s, "Mask"), 'z');
    SetOrdProp(s, "Active", 1);
    EXPECT_TRUE(s->FActive);

    EXPECT_EQ(GetStrProp(s, "Text"), "hello");
    // The length is given because the text has a zero byte in the middle; without it the string
    // would end after "a".
    SetStrProp(s, "Text", String("a\0b", 3));
    EXPECT_EQ(s->FText, String("a\0b", 3));
    SetStrProp(s->Details(), "Caption", "cap");
    EXPECT_EQ(s->Details()->Caption(), "cap");

    EXPECT_EQ(GetEnumProp(s, "Color"), "scGreen");
    // Both the property name and the value name are matched without regard to case.
    SetEnumProp(s, "color", "SCBLUE");
    EXPECT_EQ(s->FColor, scBlue);
    // A Boolean is an enumeration with the names False and True, so it reads as text like the
    // others.
    EXPECT_EQ(GetEnumProp(s, "Active"), "True");

    EXPECT_EQ(GetObjectProp(s, "Details"), s->Details());
    EXPECT_EQ(GetObjectProp(s->Details(), "Lines"), s->Details()->Lines());
    SetObjectProp(s, "Buddy", other);
    EXPECT_EQ(s->Buddy(), other);
    // Null is a valid value for a reference and clears it.
    SetObjectProp(s, "Buddy", nullptr);
    EXPECT_EQ(s->Buddy(), nullptr);
    // A sub-object property with a setter copies the value in.
    TSampleDetails d;
    d.SetCaption("copied");
    // d is a local object, so the property must take over its content and not keep the pointer.
    SetObjectProp(s, "Details", &d);
    EXPECT_EQ(s->Details()->Caption(), "copied");
}

TEST_F(TypInfo, AccessErrors) {
    TSample s(nullptr);
    TStringList list;
    // One row per refused call: a label for the output, the call itself and the full message
    // expected. The calls capture s and list by reference, so both must outlive the loop.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"unknown ordinal", [&] { GetOrdProp(&s, "Nope"); }, "Property Nope does not exist"},
        {"unknown set", [&] { SetOrdProp(&s, "Nope", 1); }, "Property Nope does not exist"},
        {"unknown string", [&] { GetStrProp(&s, "Nope"); }, "Property Nope does not exist"},
        {"unknown enum", [&] { SetEnumProp(&s, "Nope", "x"); }, "Property Nope does not exist"},
        {"unknown object", [&] { GetObjectProp(&s, "Nope"); }, "Property Nope does not exist"},
        {"string of an integer", [&] { GetStrProp(&s, "Count"); }, "Property Count is not a string"},
        {"ordinal of a string", [&] { SetOrdProp(&s, "Text", 1); }, "Property Text is not a writable ordinal"},
        {"enum of an integer", [&] { GetEnumProp(&s, "Count"); }, "Property Count is not an enumeration"},
        {"bad enum name", [&] { SetEnumProp(&s, "Color", "scPink"); }, "Invalid property value scPink for Color"},
        {"object of a string", [&] { GetObjectProp(&s, "Text"); }, "Property Text is not an object"},
        {"read-only object", [&] { SetObjectProp(s.Details(), "Lines", &list); }, "Property Lines is not a writable object"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "no error: " << c.what;
        } catch (const EPropertyError& e) {
            // The whole message is compared, property name included. An exception of another type
            // is not caught here and fails the test.
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
    // An object of the wrong class does not fit.
    EXPECT_THROW(SetObjectProp(&s, "Details", &list), EInvalidCast);
}

TEST_F(TypInfo, RegistryFindsCaseBlindAndCreates) {
    EXPECT_EQ(FindClass("tsample"), &TSample::ClassInfo());
    EXPECT_EQ(FindClass("TSAMPLEMORE"), &TSampleMore::ClassInfo());
    EXPECT_EQ(FindClass("TNoSuchClass"), nullptr);
    RegisterVclClasses();
    ASSERT_NE(FindClass("TStringList"), nullptr);
    // Create is empty for a class that is not a component, so callers must test it before calling.
    EXPECT_FALSE(FindClass("TStringList")->Create);  // not a component

    TSampleRoot owner(nullptr);
    TComponent* c = FindClass("TSampleMore")->Create(&owner);
    // Stops here if the registry made an object of another class, since c is used below.
    ASSERT_NE(dynamic_cast<TSampleMore*>(c), nullptr);
    EXPECT_EQ(c->Owner(), &owner);
    EXPECT_EQ(c->ClassName(), "TSampleMore");
    EXPECT_TRUE(c->InheritsFrom(TSample::ClassInfo()));
    EXPECT_TRUE(c->InheritsFrom(TComponent::ClassInfo()));
    EXPECT_FALSE(c->InheritsFrom(TSampleRoot::ClassInfo()));
    // IsInstance asks the same question as InheritsFrom, but from the side of the class.
    EXPECT_TRUE(TSampleMore::ClassInfo().IsInstance(c));
    EXPECT_FALSE(TSampleRoot::ClassInfo().IsInstance(c));
    // 5 instead of 0 shows that the constructor of TSampleMore itself ran.
    EXPECT_EQ(dynamic_cast<TSampleMore*>(c)->Count(), 5);
}

TEST_F(TypInfo, EventsBindHandlersByNameAndSignature) {
    TSampleRoot root(nullptr);
    // Shared by the handlers of both forms: the first adds n, the second ten times n, so the sum
    // tells which one was called.
    int checks = 0;
    root.RegisterHandler<bool(TObject*, int)>("RootCheck", [&](TObject*, int n) { checks += n; return true; });
    auto* m = new TSampleMore(&root);

    // By the property's own accessor, with the handler the root offers.
    const TPropInfo* onCheck = GetPropInfo(m, "OnCheck");
    // Handlers are found without regard to case, like properties and classes.
    ASSERT_NE(root.FindHandler("rootcheck"), nullptr);
    // SetMethod takes the handler as a std::any and the name beside it; the event keeps the name,
    // so GetHandlerName can return it.
    onCheck->SetMethod(m, *root.FindHandler("RootCheck"), "RootCheck");
    ASSERT_TRUE(m->FOnCheck.Assigned());
    EXPECT_TRUE(m->FOnCheck(m, 4));
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(onCheck->GetHandlerName(m), "RootCheck");
    // An empty any with an empty name unbinds the event.
    onCheck->SetMethod(m, std::any(), String());
    EXPECT_FALSE(m->FOnCheck.Assigned());
    // A handler of another signature does not fit.
    const TPropInfo* onPing = GetPropInfo(m, "OnPing");
    // OnPing takes a sender alone and returns nothing, while RootCheck returns bool and takes an
    // extra int. The refused call must leave the event unassigned.
    EXPECT_THROW(onPing->SetMethod(m, *root.FindHandler("RootCheck"), "RootCheck"), EPropertyError);
    EXPECT_FALSE(m->FOnPing.Assigned());

    // And through a form file.
    TSampleRoot form(nullptr);
    form.RegisterHandler<bool(TObject*, int)>("RootCheck", [&](TObject*, int n) { checks += 10 * n; return false; });
    // RootPing is not registered in this test, so TSampleRoot has to offer it by itself; RootCheck
    // is the handler registered just above.
    ReadComponentFromText(&form, "object F: TSampleRoot\n  object M: TSampleMore\n    OnCheck = RootCheck\n"
                                 "    OnPing = RootPing\n  end\nend\n");
    auto* fm = dynamic_cast<TSampleMore*>(form.FindComponent("M"));
    ASSERT_NE(fm, nullptr);
    EXPECT_FALSE(fm->FOnCheck(fm, 1));
    // 4 from the first form plus 10 * 1 from this one.
    EXPECT_EQ(checks, 14);
    fm->FOnPing(fm);
    EXPECT_EQ(form.pings, 1);
    EXPECT_EQ(fm->FOnCheck.HandlerName(), "RootCheck");

    TSampleRoot bad(nullptr);
    try {
        ReadComponentFromText(&bad, "object F: TSampleRoot\n  object M: TSampleMore\n    OnCheck = RootPing\n  end\nend\n",
                              "bad.zfm");
        ADD_FAILURE() << "a handler of the wrong signature was bound";
    } catch (const EFormFileError& e) {
        // The position is that of the handler name: the third line, where four spaces and "OnCheck
        // = " take up columns 1 to 14.
        EXPECT_EQ(e.Line(), 3);
        EXPECT_EQ(e.Column(), 15);
        EXPECT_NE(e.Reason().find("does not fit event OnCheck"), String::npos) << e.Message();
    }
    // The component M had been started when the error came; a failed read must not leave it behind
    // in the root.
    EXPECT_EQ(bad.ComponentCount(), 0);
}

TEST(Events, AssignedNameAndCall) {
    TNotifyEvent none;
    EXPECT_FALSE(none.Assigned());
    // An event also converts to bool, with the same meaning as Assigned.
    EXPECT_FALSE(none);
    TObject* seen = nullptr;
    TObject sender;
    TNotifyEvent ev([&](TObject* s) { seen = s; }, "Form1Ok");
    ASSERT_TRUE(ev.Assigned());
    EXPECT_EQ(ev.HandlerName(), "Form1Ok");
    ev(&sender);
    EXPECT_EQ(seen, &sender);
    // Assigning nullptr takes the handler away.
    ev = nullptr;
    EXPECT_FALSE(ev.Assigned());
    TEvent<int(int, int)> sum = [](int a, int b) { return a + b; };
    EXPECT_EQ(sum(2, 3), 5);
    // A plain lambda brings no name, so the handler works but its name is empty.
    EXPECT_EQ(sum.HandlerName(), "");
}

TEST(Sets, BitNIsOrdinalN) {
    TSampleColors s{scRed, scBlue};
    // scRed is ordinal 0 and scBlue ordinal 2: 1 + 4 = 5.
    EXPECT_EQ(s.Bits(), 0b101u);
    EXPECT_TRUE(s.Contains(scBlue));
    EXPECT_FALSE(s.Contains(scGreen));
    // Include returns the set itself, so the calls can be chained: 0b101 becomes 0b111 and then
    // 0b110.
    s.Include(scGreen).Exclude(scRed);
    // The parentheses keep the comma between the braces from splitting the macro's arguments.
    EXPECT_EQ(s, (TSampleColors{scGreen, scBlue}));
    // Plus is union, minus difference and times intersection. They return new sets, so each of
    // these lines starts from the same s.
    EXPECT_EQ(s + TSampleColors{scRed}, (TSampleColors{scRed, scGreen, scBlue}));
    EXPECT_EQ(s - TSampleColors{scBlue}, TSampleColors{scGreen});
    // 0b110 and 0b101 share bit 2 alone, which is scBlue.
    EXPECT_EQ(s * (TSampleColors{scBlue, scRed}), TSampleColors{scBlue});
    EXPECT_TRUE(TSampleColors{}.Empty());
    EXPECT_EQ(TSampleColors::FromBits(2), TSampleColors{scGreen});
}
