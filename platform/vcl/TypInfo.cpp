/*
 * Finds published properties by name at run time and reads or writes them through the type-erased
 * accessors in their class's table. A named access goes from the object's class to FindProp, then
 * checks that the property exists and has the accessor or kind wanted, and only then calls it;
 * each failed check raises EPropertyError. The built-in type descriptions are function-local
 * statics, made on first use and shared afterwards, so pointers to them can be kept. Lookups in
 * longer tables share a name index that the first of them builds.
 */
#include "vcl/TypInfo.h"

#include <climits>

namespace vcl {

// A name's position in EnumNames is its ordinal, so "true" gives 1 for Boolean.
long long TTypeInfo::EnumValue(std::string_view name) const {
    for (std::size_t i = 0; i < EnumNames.size(); ++i)
        if (SameText(EnumNames[i], name)) return static_cast<long long>(i);
    return -1;
}

String TTypeInfo::EnumName(long long value) const {
    if (value < 0 || value >= static_cast<long long>(EnumNames.size())) return {};
    return EnumNames[static_cast<std::size_t>(value)];
}

bool TPropInfo::IsDefault(const TObject* obj) const {
    switch (Kind()) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet:
        // Without a declared default the answer is false, even for a value of 0, so the value gets
        // written.
        return Default && GetOrd(obj) == *Default;
    case tkMethod:
        return GetHandlerName(obj).empty();
    case tkStringList:
        return GetList(obj).empty();
    case tkBinary:
        return GetBytes(obj).empty();
    case tkClass:
        // A sub-object never counts as default here, since it is streamed by its own properties. A
        // plain reference does when it is null.
        return !IsSubObject && GetObj(obj) == nullptr;
    default:
        // Strings end up here, so even an empty one is not treated as default.
        return false;
    }
}

// Maps names to positions in Props. The keys are views, so the index is valid only while those
// name strings stay where they are.
struct TClassInfo::PropIndex {
    std::unordered_map<std::string_view, std::size_t, TextHash, TextEqual> byName;
};

// Takes nothing from the right-hand side, whose keys view another table's names; the next lookup
// builds a new index. No other thread may be in FindProp on this table meanwhile, as it could
// still be using the deleted map.
TClassInfo::LazyIndex& TClassInfo::LazyIndex::operator=(const LazyIndex&) noexcept {
    delete map.exchange(nullptr);  // the table it indexed is being replaced
    return *this;
}

TClassInfo::LazyIndex::~LazyIndex() { delete map.load(); }

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    // Classes are compared by address, so each needs a single TClassInfo. The walk starts at the
    // class itself, which therefore inherits from itself.
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &other) return true;
    return false;
}

const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
    // Short tables are scanned without an index. Both ways return the first of two equal names,
    // because emplace below keeps the entry already there.
    if (Props.size() < 8) {
        for (const auto& p : Props)
            if (SameText(p.Name, name)) return &p;
        return nullptr;
    }
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the finished map.
    const PropIndex* index = FIndex.map.load(std::memory_order_acquire);
    if (!index) {
        // Keys view the names in Props, which stay put once the table is built.
        auto* built = new PropIndex;
        for (std::size_t i = 0; i < Props.size(); ++i) built->byName.emplace(Props[i].Name, i);
        const PropIndex* expected = nullptr;
        // Several threads may build at once, but only one exchange from null succeeds. A loser
        // deletes its own map and uses the winner's, which the failed exchange has left in
        // expected.
        if (FIndex.map.compare_exchange_strong(expected, built, std::memory_order_acq_rel)) index = built;
        else {
            delete built;
            index = expected;
        }
    }
    auto it = index->byName.find(name);
    return it == index->byName.end() ? nullptr : &Props[it->second];
}

// ---- TObject ----

const TClassInfo& TObject::ClassInfo() {
    static const TClassInfo info = describe<TObject, void>("TObject").build();
    return info;
}

const String& TObject::ClassName() const { return ClassType().Name; }

bool TObject::InheritsFrom(const TClassInfo& other) const { return ClassType().InheritsFrom(other); }

// ---- access by name ----

const TPropInfo* GetPropInfo(const TClassInfo& cls, std::string_view name) { return cls.FindProp(name); }
const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name) {
    return obj ? obj->ClassType().FindProp(name) : nullptr;
}

namespace {
// A null object is reported as a missing property too, because GetPropInfo returns null for it.
const TPropInfo& need(const TObject* obj, std::string_view name) {
    const TPropInfo* p = GetPropInfo(obj, name);
    if (!p) throw EPropertyError("Property " + String(name) + " does not exist");
    return *p;
}
[[noreturn]] void wrongKind(const TPropInfo& p, const char* wanted) {
    throw EPropertyError("Property " + p.Name + " is not " + wanted);
}
}  // namespace

long long GetOrdProp(const TObject* obj, const TPropInfo* prop) {
    if (prop->GetOrd) return prop->GetOrd(obj);
    // An object property gives its pointer as a number, 0 for null. SetOrdProp has no such
    // fallback and rejects a property without SetOrd.
    if (prop->GetObj) return static_cast<long long>(reinterpret_cast<std::intptr_t>(prop->GetObj(obj)));
    wrongKind(*prop, "an ordinal");
}
void SetOrdProp(TObject* obj, const TPropInfo* prop, long long value) {
    if (!prop->SetOrd) wrongKind(*prop, "a writable ordinal");
    prop->SetOrd(obj, value);
}
long long GetOrdProp(const TObject* obj, std::string_view name) { return GetOrdProp(obj, &need(obj, name)); }
void SetOrdProp(TObject* obj, std::string_view name, long long value) { SetOrdProp(obj, &need(obj, name), value); }

String GetStrProp(const TObject* obj, std::string_view name) {
    const TPropInfo& p = need(obj, name);
    if (!p.GetStr) wrongKind(p, "a string");
    return p.GetStr(obj);
}
void SetStrProp(TObject* obj, std::string_view name, const String& value) {
    const TPropInfo& p = need(obj, name);
    if (!p.SetStr) wrongKind(p, "a writable string");
    p.SetStr(obj, value);
}
String GetEnumProp(const TObject* obj, std::string_view name) {
    const TPropInfo& p = need(obj, name);
    if (p.Kind() != tkEnumeration) wrongKind(p, "an enumeration");
    return p.PropType->EnumName(p.GetOrd(obj));
}
void SetEnumProp(TObject* obj, std::string_view name, const String& value) {
    const TPropInfo& p = need(obj, name);
    // A read-only enumeration has no SetOrd, so it is refused here instead of calling an empty
    // std::function.
    if (p.Kind() != tkEnumeration || !p.SetOrd) wrongKind(p, "a writable enumeration");
    long long v = p.PropType->EnumValue(value);
    // Raised before the setter runs, so an unknown name leaves the object unchanged.
    if (v < 0) throw EPropertyError("Invalid property value " + value + " for " + p.Name);
    p.SetOrd(obj, v);
}
TObject* GetObjectProp(const TObject* obj, std::string_view name) {
    const TPropInfo& p = need(obj, name);
    if (!p.GetObj) wrongKind(p, "an object");
    return p.GetObj(obj);
}
void SetObjectProp(TObject* obj, std::string_view name, TObject* value) {
    const TPropInfo& p = need(obj, name);
    if (!p.SetObj) wrongKind(p, "a writable object");
    // The setter that ClassBuilder makes raises EInvalidCast when value is of an unsuitable class;
    // null passes through and clears the reference.
    p.SetObj(obj, value);
}

// ---- type information ----

namespace {
TTypeInfo ordinal(String name, TTypeKind kind, long long lo, long long hi) {
    TTypeInfo t;
    t.Name = std::move(name);
    t.Kind = kind;
    t.MinValue = lo;
    t.MaxValue = hi;
    return t;
}
}  // namespace

const TTypeInfo& BuiltinTypes::Integer() { static const auto t = ordinal("Integer", tkInteger, INT_MIN, INT_MAX); return t; }
const TTypeInfo& BuiltinTypes::NativeInt() { static const auto t = ordinal("NativeInt", tkInteger, LLONG_MIN, LLONG_MAX); return t; }
const TTypeInfo& BuiltinTypes::Cardinal() { static const auto t = ordinal("Cardinal", tkInteger, 0, UINT_MAX); return t; }
const TTypeInfo& BuiltinTypes::Byte() { static const auto t = ordinal("Byte", tkInteger, 0, 255); return t; }
const TTypeInfo& BuiltinTypes::Word() { static const auto t = ordinal("Word", tkInteger, 0, 65535); return t; }
const TTypeInfo& BuiltinTypes::Char() { static const auto t = ordinal("Char", tkChar, 0, 255); return t; }
const TTypeInfo& BuiltinTypes::Boolean() {
    // The order of the names matters: False must be at 0 and True at 1 to match the ordinals of
    // bool.
    static const TTypeInfo t = [] { auto b = EnumTypeInfo("Boolean", {"False", "True"}); return b; }();
    return t;
}
const TTypeInfo& BuiltinTypes::String() { static const auto t = StringTypeInfo("String"); return t; }
const TTypeInfo& BuiltinTypes::StringList() { static const auto t = ordinal("TStringListData", tkStringList, 0, 0); return t; }
const TTypeInfo& BuiltinTypes::Binary() { static const auto t = ordinal("TBinaryData", tkBinary, 0, 0); return t; }

TTypeInfo EnumTypeInfo(vcl::String name, std::vector<vcl::String> names) {
    // The count is taken before names is moved on the next line. Three names give the range 0 to
    // 2.
    TTypeInfo t = ordinal(std::move(name), tkEnumeration, 0, static_cast<long long>(names.size()) - 1);
    t.EnumNames = std::move(names);
    return t;
}

TTypeInfo SetTypeInfo(vcl::String name, const TTypeInfo& element) {
    TTypeInfo t = ordinal(std::move(name), tkSet, 0, 0);
    // Only the address is kept, so element must outlive this description, as a static does.
    t.CompType = &element;
    // The highest mask, with one bit for each element value: elements 0 to 1 give (1 << 2) - 1 =
    // 3. From 63 upwards it is -1, which has all 64 bits set.
    t.MaxValue = element.MaxValue >= 63 ? -1 : (1ll << (element.MaxValue + 1)) - 1;
    return t;
}

TTypeInfo MethodTypeInfo(vcl::String name) { return ordinal(std::move(name), tkMethod, 0, 0); }

TTypeInfo StringTypeInfo(vcl::String name, int maxLength) {
    // For strings MaxValue carries the maximum length and not an ordinal bound.
    return ordinal(std::move(name), tkString, 0, maxLength);
}

// The pointer only selects the overload and is never read; TypeInfoFor passes null.
const TTypeInfo& TypeInfoOf(TNotifyEvent*) {
    static const TTypeInfo t = MethodTypeInfo("TNotifyEvent");
    return t;
}

}  // namespace vcl
