/*
 * Turns property table entries into editors that show a value of the selected objects as text and
 * write typed text back to all of them. GetComponentProperties walks the first object's class,
 * makes an editor for each property it can show and hands it to the caller, and set and object
 * editors do the same for their sub-properties. An edit goes from SetValue, which parses and
 * checks the text, through SetAll, which writes object by object and undoes on failure, to
 * Modified, which tells the designer. Editors borrow the designer, the selected objects and the
 * pristine objects, so these must outlive them.
 */
#include "designintf/DesignEditors.h"

#include <algorithm>
#include <cstdio>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

namespace designintf {

using vcl::TObject;
using vcl::TPersistent;
using vcl::TPropInfo;

namespace {
// Typed text without the blanks around it.
String Trim(std::string_view s) {
    // Bytes are compared as unsigned, so those above 127, as in UTF-8 text, are kept. Control
    // characters count as blanks: in a space, "12" and a tab, a stops at 1 and b at 3, leaving
    // "12". Text of blanks alone ends with a equal to b and gives an empty string.
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return String(s.substr(a, b - a));
}
}  // namespace

// ---- the base editor ----

TPropertyEditor::TPropertyEditor(TDesigner* ADesigner, const TSelection& ASelection, const TPropInfo* AProp)
    : FDesigner(ADesigner), FSelection(ASelection) {
    // This test comes first because the next message already reads AProp->Name.
    if (!AProp) throw vcl::EPropertyError("a property editor needs a property");
    if (FSelection.empty()) throw vcl::EPropertyError("a property editor for " + AProp->Name + " needs a selection");
    FProps.push_back(AProp);
    // Each object gets the property entry of its own class, since accessors differ between
    // classes. An object of the first one's class reuses AProp without a lookup; another class
    // must have the name with the identical type object, or construction fails. FProps therefore
    // stays parallel to FSelection.
    const vcl::TClassInfo* firstClass = &FSelection.front()->ClassType();
    for (std::size_t i = 1; i < FSelection.size(); ++i) {
        const vcl::TClassInfo& cls = FSelection[i]->ClassType();
        const TPropInfo* p = &cls == firstClass ? AProp : cls.FindProp(AProp->Name);
        if (!p || p->PropType != AProp->PropType)
            throw vcl::EPropertyError(cls.Name + " has no property " + AProp->Name + " of type " + AProp->PropType->Name);
        FProps.push_back(p);
    }
}

TPropertyEditor::~TPropertyEditor() = default;

void TPropertyEditor::Activate() {}
// With one object the loop does not run and the answer is true, whatever the kind. With several, a
// kind not listed in the switch counts as unequal. Objects are compared by address here, which is
// why TClassProperty overrides this.
bool TPropertyEditor::AllEqual() {
    // By the property's kind: every object holds what the first one does.
    for (int i = 1; i < PropCount(); ++i) {
        const TPropInfo& p = PropAt(i);
        const TPropInfo& p0 = PropAt(0);
        TPersistent* o = GetComponent(i);
        TPersistent* o0 = GetComponent(0);
        switch (p.Kind()) {
        case vcl::tkInteger: case vcl::tkChar: case vcl::tkEnumeration: case vcl::tkSet:
            if (p.GetOrd(o) != p0.GetOrd(o0)) return false;
            break;
        case vcl::tkString:
            if (p.GetStr(o) != p0.GetStr(o0)) return false;
            break;
        case vcl::tkClass:
            if (p.GetObj(o) != p0.GetObj(o0)) return false;
            break;
        case vcl::tkMethod:
            if (p.GetHandlerName(o) != p0.GetHandlerName(o0)) return false;
            break;
        default: return false;
        }
    }
    return true;
}
// Follows the virtual GetAttributes, so a derived editor that offers a value list gets completion
// without overriding this too.
bool TPropertyEditor::AutoFill() { return GetAttributes().Contains(paValueList); }
void TPropertyEditor::Edit() {}
TPropertyAttributes TPropertyEditor::GetAttributes() { return {paMultiSelect, paRevertable}; }
int TPropertyEditor::GetEditLimit() { return 0; }
String TPropertyEditor::GetName() { return GetPropInfo()->Name; }
void TPropertyEditor::GetProperties(const TGetPropProc&) {}
String TPropertyEditor::GetValue() { return "(unknown)"; }
void TPropertyEditor::GetValues(const TGetStrProc&) {}
void TPropertyEditor::Initialize() {}
// Refusing is the default: an editor that does not override this, such as the one for sets, raises
// on typed text and changes nothing.
void TPropertyEditor::SetValue(const String& Value) { Refuse(Value, "this property cannot be set as text"); }

TPersistent* TPropertyEditor::GetComponent(int Index) const {
    if (Index < 0 || Index >= PropCount())
        throw vcl::EListError("selection index " + vcl::IntToStr(Index) + " out of bounds (" +
                              vcl::IntToStr(PropCount()) + " selected)");
    return FSelection[static_cast<std::size_t>(Index)];
}

// FProps and FSelection have the same length, so the bounds check in GetComponent covers both.
const TPropInfo& TPropertyEditor::PropAt(int Index) const {
    GetComponent(Index);  // checks the index
    return *FProps[static_cast<std::size_t>(Index)];
}

long long TPropertyEditor::GetOrdValueAt(int Index) const {
    const TPropInfo& p = PropAt(Index);
    // An entry has accessors just for its own kind. Testing here gives an error that names the
    // property, where calling an empty accessor would not.
    if (!p.GetOrd) throw vcl::EPropertyError(p.Name + " is not an ordinal property");
    return p.GetOrd(GetComponent(Index));
}

String TPropertyEditor::GetStrValueAt(int Index) const {
    const TPropInfo& p = PropAt(Index);
    if (!p.GetStr) throw vcl::EPropertyError(p.Name + " is not a string property");
    return p.GetStr(GetComponent(Index));
}

TObject* TPropertyEditor::GetObjValueAt(int Index) const {
    const TPropInfo& p = PropAt(Index);
    if (!p.GetObj) throw vcl::EPropertyError(p.Name + " is not an object property");
    return p.GetObj(GetComponent(Index));
}

namespace {

// Sets a value on each object in turn; if one refuses, the ones already
// set get their old values back before the error passes on.
template <class Get, class Set>
void SetAll(int count, Get get, Set set) {
    using V = decltype(get(0));
    // All old values are read before the first write, so a getter that raises does so while
    // nothing has changed. It also keeps a write to one object from altering what is remembered
    // for the next.
    std::vector<V> old;
    old.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) old.push_back(get(i));
    int done = 0;
    try {
        // The third argument tells set which way it is going: false writes the new value, true
        // writes old back. When set raises, done is the index of the object that refused, so the
        // undo covers those before it. With three objects and a refusal at index 2, objects 0 and
        // 1 are restored. The refusing setter is expected to have left its own object as it was.
        for (; done < count; ++done) set(done, old[static_cast<std::size_t>(done)], false);
    } catch (...) {
        for (int i = 0; i < done; ++i) {
            try {
                set(i, old[static_cast<std::size_t>(i)], true);
            } catch (...) {
                // The old value was accepted once; nothing better to do.
            }
        }
        // Passes on the original error; errors raised while restoring have been swallowed, so they
        // cannot replace it.
        throw;
    }
}

// Here has says whether the accessor for the kind being written is present; HasSetter alone does
// not tell that.
void CheckWritable(const TPropInfo& p, bool has) {
    if (!p.HasSetter || !has) throw vcl::EPropertyError(p.Name + " is read-only");
}

}  // namespace

void TPropertyEditor::SetOrdValue(long long Value) {
    // All objects are checked before any is written, so a read-only property on a later object
    // stops the edit with nothing to undo. Modified comes last and is not reached when SetAll
    // raises, so the designer hears of completed changes only.
    for (int i = 0; i < PropCount(); ++i) CheckWritable(PropAt(i), static_cast<bool>(PropAt(i).SetOrd));
    SetAll(
        PropCount(), [this](int i) { return GetOrdValueAt(i); },
        [&](int i, long long old, bool back) { PropAt(i).SetOrd(GetComponent(i), back ? old : Value); });
    Modified();
}

void TPropertyEditor::SetStrValue(const String& Value) {
    for (int i = 0; i < PropCount(); ++i) CheckWritable(PropAt(i), static_cast<bool>(PropAt(i).SetStr));
    SetAll(
        PropCount(), [this](int i) { return GetStrValueAt(i); },
        [&](int i, const String& old, bool back) { PropAt(i).SetStr(GetComponent(i), back ? old : Value); });
    Modified();
}

void TPropertyEditor::SetObjValue(TObject* Value) {
    for (int i = 0; i < PropCount(); ++i) CheckWritable(PropAt(i), static_cast<bool>(PropAt(i).SetObj));
    SetAll(
        PropCount(), [this](int i) { return GetObjValueAt(i); },
        [&](int i, TObject* old, bool back) { PropAt(i).SetObj(GetComponent(i), back ? old : Value); });
    Modified();
}

void TPropertyEditor::Modified() {
    if (FDesigner) FDesigner->Modified();
}

void TPropertyEditor::Refuse(const String& Value, const String& Why) const {
    throw vcl::EPropertyError("'" + Value + "' is not a valid value for " + GetPropInfo()->Name + ": " + Why);
}

namespace {

// Declared ahead because the two functions call each other: SameObject compares property by
// property, and SameValue goes back to it for nested sub-objects.
bool SameValue(const TPropInfo& p, const TObject* o, const TPropInfo& q, const TObject* fresh);

// Every published property of a sub-object as it is in the fresh one.
bool SameObject(const TPersistent* sub, const TPersistent* fresh) {
    // Two missing objects are the same; one missing and one present are not.
    if (!sub || !fresh) return sub == fresh;
    if (&sub->ClassType() != &fresh->ClassType()) return false;
    for (const TPropInfo& sp : sub->ClassType().Props) {
        // Handlers and binary data inside a sub-object are left out, so they cannot make it count
        // as changed.
        if (sp.Kind() == vcl::tkMethod || sp.Kind() == vcl::tkBinary) continue;
        if (!SameValue(sp, sub, sp, fresh)) return false;
    }
    return true;
}

bool SameValue(const TPropInfo& p, const TObject* o, const TPropInfo& q, const TObject* fresh) {
    switch (p.Kind()) {
    case vcl::tkInteger: case vcl::tkChar: case vcl::tkEnumeration: case vcl::tkSet:
        return p.GetOrd(o) == q.GetOrd(fresh);
    case vcl::tkString: return p.GetStr(o) == q.GetStr(fresh);
    // An event is not compared with the fresh object: having any handler name bound counts as a
    // change.
    case vcl::tkMethod: return p.GetHandlerName(o).empty();
    case vcl::tkStringList: return p.GetList(o) == q.GetList(fresh);
    case vcl::tkClass: {
        TObject* v = p.GetObj(o);
        if (!p.IsSubObject) {
            // A reference: none, or an unnamed object the class made itself,
            // as in the fresh one.
            TObject* fv = q.GetObj(fresh);
            auto unnamed = [](TObject* x) {
                auto* c = dynamic_cast<vcl::TComponent*>(x);
                return c && c->Name().empty();
            };
            // Two different unnamed components count as equal, since each object makes its own and
            // their addresses would never match. A named component on either side must be the very
            // same one.
            return v == fv || (!v && !fv) || (unnamed(v) && unnamed(fv));
        }
        // String lists are compared by content, line for line, before the general case, which
        // would look at their published properties instead.
        auto* l = dynamic_cast<vcl::TStrings*>(v);
        if (l) {
            auto* fl = dynamic_cast<vcl::TStrings*>(q.GetObj(fresh));
            return fl && l->ToVector() == fl->ToVector();
        }
        return SameObject(dynamic_cast<TPersistent*>(v), dynamic_cast<TPersistent*>(q.GetObj(fresh)));
    }
    default: return true;
    }
}

// Without an object to compare with: the declared default, else zero,
// empty or unassigned.
bool IsPlainDefault(const TPropInfo& p, const TObject* o) {
    switch (p.Kind()) {
    case vcl::tkInteger: case vcl::tkChar: case vcl::tkEnumeration: case vcl::tkSet:
        // The declared default wins over zero: with a default of 5, a value of 0 counts as changed
        // and 5 does not.
        return p.Default ? p.GetOrd(o) == *p.Default : p.GetOrd(o) == 0;
    case vcl::tkString: return p.GetStr(o).empty();
    case vcl::tkClass:
        if (auto* l = dynamic_cast<vcl::TStrings*>(p.GetObj(o))) return l->Count() == 0;
        // A sub-object that is not a string list has nothing to be measured against here, so it
        // counts as default. A reference must be unassigned.
        return !p.IsSubObject ? p.GetObj(o) == nullptr : true;
    default: return p.IsDefault(o);
    }
}

}  // namespace

bool TPropertyEditor::ValueDiffersFromDefault() const {
    const TPropInfo* freshProp = nullptr;
    if (FPristine) {
        // The entry is looked up in the pristine object's own class, because its accessors are the
        // ones that will be run on that object. An entry of another type is dropped, and the
        // comparison falls back to plain defaults.
        freshProp = FPristine->ClassType().FindProp(GetPropInfo()->Name);
        if (freshProp && freshProp->PropType != GetPropInfo()->PropType) freshProp = nullptr;
    }
    for (int i = 0; i < PropCount(); ++i) {
        const TPropInfo& p = PropAt(i);
        TPersistent* o = GetComponent(i);
        // A value the object says is not to be stored is skipped, so it cannot mark the property
        // as changed.
        if (!p.IsStored(o)) continue;
        // A declared default is what form files leave out: it decides.
        bool same = p.Default || !freshProp ? IsPlainDefault(p, o) : SameValue(p, o, *freshProp, FPristine);
        if (!same) return true;
    }
    return false;
}

// ---- ordinals ----

bool TOrdinalProperty::AllEqual() {
    long long first = GetOrdValue();
    for (int i = 1; i < PropCount(); ++i)
        if (GetOrdValueAt(i) != first) return false;
    return true;
}

int TOrdinalProperty::GetEditLimit() { return 63; }

String TIntegerProperty::GetValue() { return vcl::IntToStr(GetOrdValue()); }

void TIntegerProperty::SetValue(const String& Value) {
    long long v = 0;
    try {
        v = vcl::StrToInt(Trim(Value));
    } catch (const vcl::EConvertError&) {
        Refuse(Value, "not an integer");
    }
    const vcl::TTypeInfo& t = *GetPropType();
    // The range applies only when the type's minimum is below its maximum; equal bounds mean that
    // the type declares none. The test comes before SetOrdValue, so an out-of-range number reaches
    // no object.
    if (t.MinValue < t.MaxValue && (v < t.MinValue || v > t.MaxValue))
        Refuse(Value, "the value must be between " + vcl::IntToStr(t.MinValue) + " and " + vcl::IntToStr(t.MaxValue));
    SetOrdValue(v);
}

String TCharProperty::GetValue() {
    long long ch = GetOrdValue();
    // A space is shown by its code, as it would be invisible: 65 gives "A", 32 gives "#32" and 9
    // gives "#9".
    if (ch > 32 && ch < 127) return String(1, static_cast<char>(ch));
    return "#" + vcl::IntToStr(ch);
}

void TCharProperty::SetValue(const String& Value) {
    // The text is not trimmed, because a single blank is itself a valid character. The length is
    // tested first, so "#" alone means that character, while "#65" sets "A". The cast keeps bytes
    // above 127 from turning negative.
    if (Value.size() == 1) {
        SetOrdValue(static_cast<unsigned char>(Value[0]));
        return;
    }
    if (Value.size() > 1 && Value[0] == '#') {
        // Stays -1 when the digits cannot be read, so that such text and codes above 255, like
        // "#300", both end at the one refusal below.
        long long v = -1;
        try {
            v = vcl::StrToInt(std::string_view(Value).substr(1));
        } catch (const vcl::EConvertError&) {
        }
        if (v >= 0 && v <= 255) {
            SetOrdValue(v);
            return;
        }
    }
    Refuse(Value, "one character, or # and its code from 0 to 255");
}

TPropertyAttributes TEnumProperty::GetAttributes() { return {paMultiSelect, paValueList, paSortList, paRevertable}; }

String TEnumProperty::GetValue() {
    long long v = GetOrdValue();
    String name = GetPropType()->EnumName(v);
    // A value outside the named ones is shown as its number, so the inspector does not show a
    // blank for it.
    return name.empty() ? vcl::IntToStr(v) : name;
}

void TEnumProperty::GetValues(const TGetStrProc& Proc) {
    const vcl::TTypeInfo& t = *GetPropType();
    for (long long v = t.MinValue; v <= t.MaxValue; ++v) Proc(t.EnumName(v));
}

void TEnumProperty::SetValue(const String& Value) {
    long long v = GetPropType()->EnumValue(Trim(Value));
    if (v < 0) Refuse(Value, "not one of the names of " + GetPropType()->Name);
    SetOrdValue(v);
}

// Without sorting, the values stay in the order in which GetValues gives them, by ordinal.
TPropertyAttributes TBoolProperty::GetAttributes() { return TEnumProperty::GetAttributes() - TPropertyAttributes{paSortList}; }

// ---- sets ----

namespace {
String SetToText(const vcl::TTypeInfo& setType, long long bits) {
    String out = "[";
    const vcl::TTypeInfo* e = setType.CompType;
    // A set is held as bits of one 64-bit number, one per element ordinal, hence the stop at 64.
    // For elements a, b, c with ordinals 0 to 2, bits 5 (binary 101) gives "[a,c]". A set type
    // without an element type gives "[]".
    for (long long v = e ? e->MinValue : 0; e && v <= e->MaxValue && v < 64; ++v)
        if (bits & (1LL << v)) {
            if (out.size() > 1) out += ",";
            out += e->EnumName(v);
        }
    return out + "]";
}
}  // namespace

TPropertyAttributes TSetProperty::GetAttributes() {
    return {paMultiSelect, paSubProperties, paReadOnly, paRevertable};
}

// Each element editor is built on the same selection and the same property as the set, and differs
// by its bit number alone. It writes to the selected objects directly, not through this editor,
// which may be gone by then.
void TSetProperty::GetProperties(const TGetPropProc& Proc) {
    const vcl::TTypeInfo* e = GetPropType()->CompType;
    if (!e) return;
    for (long long v = e->MinValue; v <= e->MaxValue && v < 64; ++v) {
        auto ed = std::make_unique<TSetElementProperty>(Designer(), Selection(), GetPropInfo(), static_cast<int>(v));
        ed->Initialize();
        Proc(std::move(ed));
    }
}

String TSetProperty::GetValue() { return SetToText(*GetPropType(), GetOrdValue()); }

TSetElementProperty::TSetElementProperty(TDesigner* ADesigner, const TSelection& ASelection, const TPropInfo* AProp,
                                         int Element)
    : TPropertyEditor(ADesigner, ASelection, AProp), FElement(Element) {}

bool TSetElementProperty::AllEqual() {
    // Compares just this element's bit, so objects whose sets differ elsewhere still agree here.
    auto has = [this](int i) { return (GetOrdValueAt(i) >> FElement) & 1; };
    for (int i = 1; i < PropCount(); ++i)
        if (has(i) != has(0)) return false;
    return true;
}

TPropertyAttributes TSetElementProperty::GetAttributes() { return {paMultiSelect, paValueList}; }

String TSetElementProperty::GetName() { return GetPropType()->CompType->EnumName(FElement); }

String TSetElementProperty::GetValue() { return (GetOrdValue() >> FElement) & 1 ? "True" : "False"; }

void TSetElementProperty::GetValues(const TGetStrProc& Proc) {
    Proc("False");
    Proc("True");
}

void TSetElementProperty::SetValue(const String& Value) {
    long long on = vcl::BuiltinTypes::Boolean().EnumValue(Trim(Value));
    if (on < 0) Refuse(Value, "False or True");
    // Each object keeps its other elements.
    for (int i = 0; i < PropCount(); ++i) CheckWritable(PropAt(i), static_cast<bool>(PropAt(i).SetOrd));
    // The new value is worked out from each object's own old bits, which is why SetOrdValue, with
    // its one value for all, is not used. For element 1, a set of 5 (101) becomes 7 (111) when
    // switched on, and 7 goes back to 5 when switched off.
    long long bit = 1LL << FElement;
    SetAll(
        PropCount(), [this](int i) { return GetOrdValueAt(i); },
        [&](int i, long long old, bool back) {
            PropAt(i).SetOrd(GetComponent(i), back ? old : on ? (old | bit) : (old & ~bit));
        });
    Modified();
}

// ---- strings ----

bool TStringProperty::AllEqual() {
    String first = GetStrValue();
    for (int i = 1; i < PropCount(); ++i)
        if (GetStrValueAt(i) != first) return false;
    return true;
}

int TStringProperty::GetEditLimit() {
    // For string types the type's MaxValue serves as the length limit; zero or less means no
    // limit. SetValue checks it again, so text that was not typed in the inspector is held to it
    // too.
    long long max = GetPropType()->MaxValue;
    return max > 0 ? static_cast<int>(max) : 0;
}

String TStringProperty::GetValue() { return GetStrValue(); }

void TStringProperty::SetValue(const String& Value) {
    int limit = GetEditLimit();
    if (limit > 0 && Value.size() > static_cast<std::size_t>(limit))
        Refuse(Value, "longer than " + vcl::IntToStr(limit) + " characters");
    SetStrValue(Value);
}

// Leaves out paMultiSelect, and GetObjectProperties drops such an editor when several objects are
// selected.
TPropertyAttributes TComponentNameProperty::GetAttributes() { return {}; }

// The mask has a fixed length, so it does not tell how long the secret is; an empty value stays
// visibly empty. The result is not the stored text and must not be handed back to SetValue, which
// would store the asterisks.
String TSecretStringProperty::GetValue() { return GetStrValue().empty() ? String() : String("********"); }

// ---- objects ----

TPropertyAttributes TClassProperty::GetAttributes() { return {paMultiSelect, paSubProperties, paReadOnly}; }

void TClassProperty::GetProperties(const TGetPropProc& Proc) {
    TSelection subs;
    for (int i = 0; i < PropCount(); ++i) {
        auto* sub = dynamic_cast<TPersistent*>(GetObjValueAt(i));
        if (!sub) return;  // one of them holds nothing: nothing to expand
        subs.push_back(sub);
    }
    // The matching sub-object of the pristine object becomes the yardstick for the sub-editors. If
    // there is none it stays null, and they compare with plain defaults.
    TPersistent* fresh = nullptr;
    if (Pristine())
        if (const TPropInfo* fp = Pristine()->ClassType().FindProp(GetPropInfo()->Name); fp && fp->GetObj)
            fresh = dynamic_cast<TPersistent*>(fp->GetObj(Pristine()));
    GetObjectProperties(subs, fresh, Designer(), Proc);
}

bool TClassProperty::AllEqual() {
    TObject* first = GetObjValue();
    for (int i = 1; i < PropCount(); ++i) {
        TObject* o = GetObjValueAt(i);
        // Differing in presence or in class makes them unequal. Two missing objects pass, and
        // first is not dereferenced unless it exists.
        if (!o != !first || (o && &o->ClassType() != &first->ClassType())) return false;
    }
    return true;
}

String TClassProperty::GetValue() {
    TObject* o = GetObjValue();
    return "(" + (o ? o->ClassName() : GetPropType()->Name) + ")";
}

namespace {
vcl::TComponent* DesignRoot(const TPropertyEditor& e) { return e.Designer() ? e.Designer()->Root() : nullptr; }
}  // namespace

bool TComponentProperty::AllEqual() {
    TObject* first = GetObjValue();
    for (int i = 1; i < PropCount(); ++i)
        if (GetObjValueAt(i) != first) return false;
    return true;
}

TPropertyAttributes TComponentProperty::GetAttributes() {
    return {paMultiSelect, paValueList, paSortList, paRevertable};
}

String TComponentProperty::GetValue() {
    TObject* o = GetObjValue();
    auto* c = dynamic_cast<vcl::TComponent*>(o);
    if (!o) return {};
    // An object of no name is not one the module can name.
    if (!c || c->Name().empty()) return "(" + o->ClassName() + ")";
    vcl::TComponent* root = DesignRoot(*this);
    // Components of the module, the root itself and those without an owner go by their plain name.
    // One owned elsewhere gets its owner's name in front, as in "Data.Table".
    if (c == root || c->Owner() == root || !c->Owner()) return c->Name();
    return c->Owner()->Name() + "." + c->Name();
}

void TComponentProperty::GetValues(const TGetStrProc& Proc) {
    vcl::TComponent* root = DesignRoot(*this);
    const vcl::TTypeInfo& t = *GetPropType();
    if (!root || !t.ClassType) return;
    const vcl::TClassInfo& cls = t.ClassType();
    // Only components the root owns directly are offered, and only those that have a name and fit
    // the property's class.
    for (int i = 0; i < root->ComponentCount(); ++i) {
        vcl::TComponent* c = root->Components(i);
        if (!c->Name().empty() && c->InheritsFrom(cls)) Proc(c->Name());
    }
}

void TComponentProperty::SetValue(const String& Value) {
    String name = Trim(Value);
    if (name.empty()) {
        SetObjValue(nullptr);
        return;
    }
    vcl::TComponent* root = DesignRoot(*this);
    vcl::TComponent* c = root ? root->FindComponent(name) : nullptr;
    // The root is not among its own components, so its name is tried separately, ignoring case.
    if (!c && root && vcl::SameText(root->Name(), name)) c = root;
    if (!c) Refuse(Value, "no component of that name in the module");
    const vcl::TTypeInfo& t = *GetPropType();
    // The class is checked before the write, because the setter receives a plain TObject pointer.
    // A type that gives no class accepts any component.
    if (t.ClassType && !c->InheritsFrom(t.ClassType()))
        Refuse(Value, c->Name() + " is a " + c->ClassName() + ", not a " + t.Name);
    SetObjValue(c);
}

// ---- colours, fonts, string lists ----

TPropertyAttributes TColorProperty::GetAttributes() { return {paMultiSelect, paDialog, paValueList, paRevertable}; }

String TColorProperty::GetValue() { return vcl::ColorToString(static_cast<vcl::TColor>(GetOrdValue())); }

void TColorProperty::GetValues(const TGetStrProc& Proc) {
    for (const auto& [name, value] : vcl::TColorTypeInfo().IntIdents) Proc(name);
}

void TColorProperty::SetValue(const String& Value) {
    vcl::TColor c = 0;
    try {
        c = vcl::StringToColor(Trim(Value));
    } catch (const vcl::EConvertError&) {
        Refuse(Value, "a colour name (clRed) or a number ($00BBGGRR)");
    }
    SetOrdValue(c);
}

void TColorProperty::Edit() {
    vcl::TColorDialog dlg(nullptr);
    dlg.SetColor(static_cast<vcl::TColor>(GetOrdValue()));
    // The dialog starts from the first object's colour, but the choice goes to the whole
    // selection. Cancelling writes nothing.
    if (dlg.Execute()) SetOrdValue(dlg.Color());
}

TPropertyAttributes TFontProperty::GetAttributes() { return TClassProperty::GetAttributes() + TPropertyAttributes{paDialog}; }

void TFontProperty::Edit() {
    auto* font = dynamic_cast<vcl::TFont*>(GetObjValue());
    if (!font) return;
    vcl::TFontDialog dlg(nullptr);
    dlg.SetFont(font);
    if (!dlg.Execute()) return;
    // Each object keeps its own font and takes over the contents, so no object ends up sharing
    // another's or the dialog's. As this bypasses SetObjValue, Modified has to be called here.
    for (int i = 0; i < PropCount(); ++i)
        if (auto* f = dynamic_cast<vcl::TFont*>(GetObjValueAt(i))) f->Assign(dlg.Font());
    Modified();
}

TPropertyAttributes TStringsProperty::GetAttributes() { return {paMultiSelect, paDialog, paReadOnly}; }

void TStringsProperty::Edit() {
    auto* lines = dynamic_cast<vcl::TStrings*>(GetObjValue());
    if (!lines) return;
    // The form lives on the stack and owns the controls made below with new, so they are freed
    // with it on every way out.
    vcl::TForm form(nullptr);
    form.SetName("StringsEditor");
    form.SetCaption("String List Editor");
    form.SetPosition(vcl::poScreenCenter);
    form.SetClientWidth(420);
    form.SetClientHeight(300);
    auto* prompt = new vcl::TLabel(&form);
    prompt->SetParent(&form);
    prompt->SetBounds(8, 8, 404, 16);
    prompt->SetCaption(vcl::IntToStr(lines->Count()) + (lines->Count() == 1 ? " line" : " lines") + " of " +
                       GetName() + ", one item a line:");
    auto* memo = new vcl::TMemo(&form);
    memo->SetName("Memo");
    memo->SetParent(&form);
    memo->SetBounds(8, 28, 404, 228);
    memo->SetWordWrap(false);
    memo->SetScrollBars(vcl::ssBoth);
    // The memo works on a copy. The selected lists are written only after OK, so Cancel leaves
    // them alone.
    memo->Lines()->Assign(lines);
    auto* ok = new vcl::TButton(&form);
    ok->SetName("OK");
    ok->SetParent(&form);
    ok->SetCaption("OK");
    ok->SetBounds(252, 266, 76, 26);
    ok->SetModalResult(vcl::mrOk);
    auto* cancel = new vcl::TButton(&form);
    cancel->SetName("Cancel");
    cancel->SetParent(&form);
    cancel->SetCaption("Cancel");
    cancel->SetBounds(336, 266, 76, 26);
    cancel->SetModalResult(vcl::mrCancel);
    cancel->SetCancel(true);
    if (form.ShowModal() != vcl::mrOk) return;
    for (int i = 0; i < PropCount(); ++i)
        if (auto* l = dynamic_cast<vcl::TStrings*>(GetObjValueAt(i))) l->Assign(memo->Lines());
    Modified();
}

// ---- events ----

bool TMethodProperty::AllEqual() {
    String first = PropAt(0).GetHandlerName(GetComponent(0));
    for (int i = 1; i < PropCount(); ++i)
        if (PropAt(i).GetHandlerName(GetComponent(i)) != first) return false;
    return true;
}

TPropertyAttributes TMethodProperty::GetAttributes() { return {paMultiSelect, paValueList, paSortList, paRevertable}; }

String TMethodProperty::GetValue() { return GetPropInfo()->GetHandlerName(GetComponent(0)); }

void TMethodProperty::GetValues(const TGetStrProc& Proc) {
    if (!Designer()) return;
    for (const String& n : Designer()->HandlerNames()) Proc(n);
}

void TMethodProperty::SetValue(const String& Value) {
    String name = Trim(Value);
    std::any handler;
    // An empty name skips the lookup and leaves handler empty, which unbinds the event. Otherwise
    // the handler must exist on the root before any object is touched.
    if (!name.empty()) {
        vcl::TComponent* root = DesignRoot(*this);
        const std::any* h = root ? root->FindHandler(name) : nullptr;
        if (!h) Refuse(Value, "the module has no handler of that name");
        handler = *h;
    }
    // Undoing a binding needs both the callable and its name, so SetAll remembers them as a pair.
    struct Bound {
        std::any method;
        String name;
    };
    SetAll(
        PropCount(),
        [this](int i) { return Bound{PropAt(i).GetMethod(GetComponent(i)), PropAt(i).GetHandlerName(GetComponent(i))}; },
        [&](int i, const Bound& old, bool back) {
            if (back) PropAt(i).SetMethod(GetComponent(i), old.method, old.name);
            else PropAt(i).SetMethod(GetComponent(i), handler, name);
        });
    Modified();
}

// ---- the inspector's list ----

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TDesigner* Designer, const TSelection& Selection,
                                                      const TPropInfo& Prop) {
    if (Selection.empty()) throw vcl::EPropertyError("nothing selected for " + Prop.Name);
    const TPropertyEditorClass* cls = GetEditorClass(Prop, Selection.front()->ClassType());
    std::unique_ptr<TPropertyEditor> ed = cls->Create(Designer, Selection, &Prop);
    // Runs after construction is complete, so a derived class's override is the one called; from
    // the base constructor it would not be.
    ed->Initialize();
    return ed;
}

namespace {
// Made once per class; kept until the registrations are cleared (a host
// that ends without clearing them leaves them to the end of the process).
std::vector<std::pair<const vcl::TClassInfo*, vcl::TComponent*>>& Pristines() {
    // The list is never destroyed at exit, so no component is deleted while static objects are
    // being torn down.
    static auto* made = new std::vector<std::pair<const vcl::TClassInfo*, vcl::TComponent*>>;
    return *made;
}
}  // namespace

void ReleasePristineInstances() {
    auto& made = Pristines();
    // Editors hold the pristine object as a bare pointer, so those made before this call must not
    // use it afterwards.
    for (auto& entry : made) delete entry.second;
    made.clear();
}

TPersistent* PristineInstance(const vcl::TClassInfo& Class) {
    auto& made = Pristines();
    // A stored null is an answer too: a class that could not be made is not tried again until the
    // list is cleared.
    for (auto& [cls, obj] : made)
        if (cls == &Class) return obj;
    vcl::TComponent* obj = nullptr;
    if (Class.Create) {
        try {
            // Made without an owner, so this list is the one that has to delete it.
            obj = Class.Create(nullptr);
        } catch (const vcl::Exception&) {
            obj = nullptr;  // a class that cannot be made alone: no comparison
        }
    }
    made.emplace_back(&Class, obj);
    return obj;
}

void GetComponentProperties(const TSelection& Selection, TDesigner* Designer, const TGetPropProc& Proc) {
    if (Selection.empty()) return;
    GetObjectProperties(Selection, PristineInstance(Selection.front()->ClassType()), Designer, Proc);
}

void GetObjectProperties(const TSelection& Selection, TPersistent* Pristine, TDesigner* Designer,
                         const TGetPropProc& Proc) {
    if (Selection.empty()) return;
    const vcl::TClassInfo& first = Selection.front()->ClassType();
    for (const TPropInfo& p : first.Props) {
        if (!p.Published) continue;
        if (p.Kind() == vcl::tkUnknown || p.Kind() == vcl::tkStringList || p.Kind() == vcl::tkBinary) continue;
        if (Selection.size() > 1) {
            // Every object has it, with the same type; and the editors agree.
            bool shared = true;
            const TPropertyEditorClass* cls = GetEditorClass(p, first);
            for (std::size_t i = 1; i < Selection.size() && shared; ++i) {
                const vcl::TClassInfo& ci = Selection[i]->ClassType();
                const TPropInfo* q = ci.FindProp(p.Name);
                // The same editor class is required as well, since one editor, chosen by the first
                // object's class, will serve all the objects.
                shared = q && q->Published && q->PropType == p.PropType && GetEditorClass(*q, ci) == cls;
            }
            if (!shared) continue;
        }
        std::unique_ptr<TPropertyEditor> ed = CreatePropertyEditor(Designer, Selection, p);
        // The attributes belong to the editor, so it has to be made before it can be asked; one
        // that does not support several objects is discarded here.
        if (Selection.size() > 1 && !ed->GetAttributes().Contains(paMultiSelect)) continue;
        // Set after Initialize has run, so an editor cannot rely on Pristine() there, but has it
        // by the time Proc takes ownership.
        ed->SetPristine(Pristine);
        Proc(std::move(ed));
    }
}

}  // namespace designintf
