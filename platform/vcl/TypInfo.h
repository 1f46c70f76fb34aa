#pragma once
// Published-property run-time type information: one table per class, built
// in the class's .cpp with vcl::describe. Streaming, the object inspector and
// tests read that one table.
//
//   const vcl::TClassInfo& TMyDialog::ClassInfo() {
//       static const auto info = vcl::describe<TMyDialog, TComponent>("TMyDialog")
//           .prop("Caption", &TMyDialog::Caption, &TMyDialog::SetCaption)
//           .prop("Retries", &TMyDialog::FRetries).def(3)
//           .event("OnOk", &TMyDialog::FOnOk)
//           .build();
//       return info;
//   }

#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "vcl/Classes.h"

namespace vcl {

enum TTypeKind : std::uint8_t {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkString, tkSet, tkClass, tkMethod,
    // Unpublished data that a class stores in form files itself
    // (TStrings.Strings, TBitmap.Data).
    tkStringList, tkBinary
};

struct TTypeInfo {
    String Name;
    TTypeKind Kind = tkUnknown;
    long long MinValue = 0;          // ordinal kinds
    long long MaxValue = 0;
    std::vector<String> EnumNames;   // enumerations, Boolean: False, True
    const TTypeInfo* CompType = nullptr;             // sets: the element type
    const TClassInfo& (*ClassType)() = nullptr;      // tkClass
    // Integers that form files may spell by name (clRed for a TColor).
    std::vector<std::pair<String, long long>> IntIdents;

    // -1 when the name is not one of the enumeration's (case-blind).
    long long EnumValue(std::string_view name) const;
    String EnumName(long long value) const;  // empty when out of range
};

// A reference-typed value a form file can hold, as read.
using TBytes = std::vector<std::uint8_t>;

class TPropInfo {
public:
    String Name;
    const TTypeInfo* PropType = nullptr;
    TTypeKind Kind() const { return PropType->Kind; }
    bool Published = true;
    std::optional<long long> Default;           // declared default (ordinal kinds)
    std::function<bool(const TObject*)> Stored;  // null: always stored
    bool IsSubObject = false;                   // tkClass: an owned object, streamed by its properties
    bool HasSetter = true;

    // Type-erased accessors; only those of the property's kind are set.
    std::function<long long(const TObject*)> GetOrd;
    std::function<void(TObject*, long long)> SetOrd;
    std::function<String(const TObject*)> GetStr;
    std::function<void(TObject*, const String&)> SetStr;
    std::function<TObject*(const TObject*)> GetObj;
    std::function<void(TObject*, TObject*)> SetObj;
    std::function<std::vector<String>(const TObject*)> GetList;
    std::function<void(TObject*, const std::vector<String>&)> SetList;
    std::function<TBytes(const TObject*)> GetBytes;
    std::function<void(TObject*, const TBytes&)> SetBytes;
    // Events: the handler name, the bound callable (a std::function in a
    // std::any) and binding a callable found by name.
    std::function<String(const TObject*)> GetHandlerName;
    std::function<std::any(const TObject*)> GetMethod;
    std::function<void(TObject*, const std::any&, const String&)> SetMethod;

    bool IsStored(const TObject* obj) const { return !Stored || Stored(obj); }
    // True when the value is the declared default (ordinal kinds), an empty
    // list or data, or an unassigned event; such values are not written.
    bool IsDefault(const TObject* obj) const;
};

class TClassInfo {
public:
    String Name;
    const TClassInfo* Parent = nullptr;
    std::vector<TPropInfo> Props;  // inherited first, in declaration order
    // Creates an instance with the given owner; null for classes that are not components.
    std::function<TComponent*(TComponent*)> Create;
    std::function<bool(const TObject*)> IsInstance;

    bool InheritsFrom(const TClassInfo& other) const;
    const TPropInfo* FindProp(std::string_view name) const;  // case-blind

private:
    // The name index of a long table: built on first lookup (by whichever
    // thread gets there first), never copied with the table.
    struct PropIndex;
    struct LazyIndex {
        LazyIndex() = default;
        LazyIndex(const LazyIndex&) noexcept {}
        LazyIndex& operator=(const LazyIndex&) noexcept;
        ~LazyIndex();
        mutable std::atomic<const PropIndex*> map{nullptr};
    };
    LazyIndex FIndex;
};

// ---- access by name, as the class library's TypInfo unit offers ----

const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name);
const TPropInfo* GetPropInfo(const TClassInfo& cls, std::string_view name);
// Each raises EPropertyError naming a property that does not exist or has another kind.
long long GetOrdProp(const TObject* obj, std::string_view name);
void SetOrdProp(TObject* obj, std::string_view name, long long value);
long long GetOrdProp(const TObject* obj, const TPropInfo* prop);
void SetOrdProp(TObject* obj, const TPropInfo* prop, long long value);
String GetStrProp(const TObject* obj, std::string_view name);
void SetStrProp(TObject* obj, std::string_view name, const String& value);
String GetEnumProp(const TObject* obj, std::string_view name);
void SetEnumProp(TObject* obj, std::string_view name, const String& value);
TObject* GetObjectProp(const TObject* obj, std::string_view name);
void SetObjectProp(TObject* obj, std::string_view name, TObject* value);
VCL_EXCEPTION(EPropertyError, Exception);

// ---- type information of C++ types ----

struct BuiltinTypes {
    static const TTypeInfo& Integer();    // int
    static const TTypeInfo& NativeInt();  // intptr_t, long long
    static const TTypeInfo& Cardinal();   // unsigned
    static const TTypeInfo& Byte();       // uint8_t
    static const TTypeInfo& Word();       // uint16_t
    static const TTypeInfo& Char();       // char
    static const TTypeInfo& Boolean();    // bool
    static const TTypeInfo& String();     // String
    static const TTypeInfo& StringList();
    static const TTypeInfo& Binary();
};

// Builds the type information of an enumeration; a header declares
// `const vcl::TTypeInfo& TypeInfoOf(E*);` next to the enumeration, found by
// argument-dependent lookup, and its .cpp returns a static built with this.
TTypeInfo EnumTypeInfo(String name, std::vector<String> names);
TTypeInfo SetTypeInfo(String name, const TTypeInfo& element);
TTypeInfo MethodTypeInfo(String name);
TTypeInfo StringTypeInfo(String name, int maxLength = 0);

// A string type with its own name (and so its own property editors), such as
// a short string of at most N characters.
template <int N, class Tag>
class ShortString {
public:
    ShortString() = default;
    ShortString(const String& s) : FValue(s.size() > N ? s.substr(0, N) : s) {}
    ShortString(const char* s) : ShortString(String(s)) {}
    operator const String&() const { return FValue; }
    const String& str() const { return FValue; }
    bool empty() const { return FValue.empty(); }
    bool operator==(const ShortString&) const = default;
    static constexpr int MaxLength = N;

private:
    String FValue;
};
template <class T> struct IsShortString : std::false_type {};
template <int N, class Tag> struct IsShortString<ShortString<N, Tag>> : std::true_type {};

template <class T> struct IsEvent : std::false_type {};
template <class Sig> struct IsEvent<TEvent<Sig>> : std::true_type {};

const TTypeInfo& TypeInfoOf(TNotifyEvent*);
template <class Sig>
const TTypeInfo& TypeInfoOf(TEvent<Sig>*) {
    static const TTypeInfo info = MethodTypeInfo("TMethod");
    return info;
}

template <class C>
const TTypeInfo& ClassTypeInfo() {
    static const TTypeInfo info = [] {
        TTypeInfo t;
        t.Kind = tkClass;
        t.ClassType = &C::ClassInfo;
        t.Name = C::ClassInfo().Name;
        return t;
    }();
    return info;
}

template <class T>
const TTypeInfo& TypeInfoFor() {
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<U, bool>) return BuiltinTypes::Boolean();
    else if constexpr (std::is_same_v<U, char>) return BuiltinTypes::Char();
    else if constexpr (std::is_same_v<U, std::uint8_t>) return BuiltinTypes::Byte();
    else if constexpr (std::is_same_v<U, std::uint16_t>) return BuiltinTypes::Word();
    else if constexpr (std::is_same_v<U, int>) return BuiltinTypes::Integer();
    else if constexpr (std::is_same_v<U, unsigned>) return BuiltinTypes::Cardinal();
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>) return BuiltinTypes::NativeInt();
    else if constexpr (std::is_same_v<U, String>) return BuiltinTypes::String();
    else if constexpr (std::is_enum_v<U> || IsSet<U>::value || IsEvent<U>::value || IsShortString<U>::value)
        return TypeInfoOf(static_cast<U*>(nullptr));
    else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<U>>>)
        return ClassTypeInfo<std::remove_cv_t<std::remove_pointer_t<U>>>();
    else static_assert(sizeof(U) == 0, "no published type information for this type");
}

// ---- the builder ----

namespace detail {

template <class V>
long long ToOrd(const V& v) {
    if constexpr (IsSet<V>::value) return static_cast<long long>(v.Bits());
    else if constexpr (std::is_same_v<V, char>) return static_cast<unsigned char>(v);
    else return static_cast<long long>(v);
}
template <class V>
V FromOrd(long long v) {
    if constexpr (IsSet<V>::value) return V::FromBits(static_cast<std::uint64_t>(v));
    else return static_cast<V>(v);
}

template <class V>
constexpr bool IsOrdinal = std::is_integral_v<V> || std::is_enum_v<V> || IsSet<V>::value;

// The value type behind a getter's result or a setter's parameter.
template <class V> using Value = std::remove_cv_t<std::remove_reference_t<V>>;

}  // namespace detail

template <class T, class Base>
class ClassBuilder {
public:
    explicit ClassBuilder(String name) {
        FInfo.Name = std::move(name);
        if constexpr (!std::is_void_v<Base>) {
            const TClassInfo& base = Base::ClassInfo();
            FInfo.Parent = &base;
            FInfo.Props = base.Props;
        }
        FInfo.IsInstance = [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
        if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>)
            FInfo.Create = [](TComponent* owner) -> TComponent* { return new T(owner); };
    }

    // A property read by a getter and written by a setter (member functions
    // of T or of a base of T).
    template <class C, class R, class S, class P>
    ClassBuilder& prop(const char* name, R (C::*getter)() const, void (S::*setter)(P)) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<S, T>);
        using V = detail::Value<R>;
        auto get = [getter](const TObject* o) -> decltype(auto) { return (static_cast<const T*>(o)->*getter)(); };
        auto set = [setter](TObject* o, detail::Value<P> v) { (static_cast<T*>(o)->*setter)(std::move(v)); };
        add<V>(name, get, set, true);
        return *this;
    }
    // A read-only property: an owned sub-object streamed by its own properties.
    template <class C, class R>
    ClassBuilder& prop(const char* name, R (C::*getter)() const) {
        using V = detail::Value<R>;
        auto get = [getter](const TObject* o) -> decltype(auto) { return (static_cast<const T*>(o)->*getter)(); };
        add<V>(name, get, nullptr, false);
        return *this;
    }
    // A property that is a plain field.
    template <class C, class V>
    ClassBuilder& prop(const char* name, V C::*field) {
        static_assert(std::is_base_of_v<C, T>);
        auto get = [field](const TObject* o) -> const V& { return static_cast<const T*>(o)->*field; };
        auto set = [field](TObject* o, V v) { static_cast<T*>(o)->*field = std::move(v); };
        add<V>(name, get, set, true);
        return *this;
    }
    // An event held in a field.
    template <class C, class Sig>
    ClassBuilder& event(const char* name, TEvent<Sig> C::*field) {
        TPropInfo p = base(name, TypeInfoFor<TEvent<Sig>>());
        p.GetHandlerName = [field](const TObject* o) { return (static_cast<const T*>(o)->*field).HandlerName(); };
        p.GetMethod = [field](const TObject* o) { return std::any(static_cast<const T*>(o)->*field); };
        p.SetMethod = [field, n = p.Name](TObject* o, const std::any& fn, const String& handler) {
            TEvent<Sig>& ev = static_cast<T*>(o)->*field;
            if (!fn.has_value()) { ev = TEvent<Sig>(); return; }
            if (auto* e = std::any_cast<TEvent<Sig>>(&fn)) { ev = *e; return; }
            auto* f = std::any_cast<std::function<Sig>>(&fn);
            if (!f) throw EPropertyError("handler '" + handler + "' does not fit event " + n);
            ev = TEvent<Sig>(*f, handler);
        };
        push(std::move(p));
        return *this;
    }
    // Data the class stores in form files itself (a list of lines, or bytes).
    template <class G, class S>
    ClassBuilder& data(const char* name, G get, S set) {
        using R = detail::Value<std::invoke_result_t<G, const T*>>;
        if constexpr (std::is_same_v<R, TBytes>) {
            TPropInfo p = base(name, BuiltinTypes::Binary());
            p.GetBytes = [get](const TObject* o) { return get(static_cast<const T*>(o)); };
            p.SetBytes = [set](TObject* o, const TBytes& v) { set(static_cast<T*>(o), v); };
            p.Published = false;
            push(std::move(p));
        } else {
            TPropInfo p = base(name, BuiltinTypes::StringList());
            p.GetList = [get](const TObject* o) { return get(static_cast<const T*>(o)); };
            p.SetList = [set](TObject* o, const std::vector<String>& v) { set(static_cast<T*>(o), v); };
            p.Published = false;
            push(std::move(p));
        }
        return *this;
    }

    // Modifiers of the property declared last.
    template <class V>
    ClassBuilder& def(V value) { last().Default = detail::ToOrd(value); return *this; }
    ClassBuilder& nodefault() { last().Default.reset(); return *this; }
    ClassBuilder& stored(bool on) {
        if (on) last().Stored = nullptr;
        else last().Stored = [](const TObject*) { return false; };
        return *this;
    }
    template <class C>
    ClassBuilder& stored(bool (C::*pred)() const) {
        last().Stored = [pred](const TObject* o) { return (static_cast<const T*>(o)->*pred)(); };
        return *this;
    }
    ClassBuilder& type(const TTypeInfo& t) { last().PropType = &t; return *this; }
    // Redeclares an inherited property's default (as a descendant class may).
    template <class V>
    ClassBuilder& redefault(const char* name, V value) {
        find(name).Default = detail::ToOrd(value);
        return *this;
    }
    // Hides an inherited property from this class's table.
    ClassBuilder& hide(const char* name) {
        auto& ps = FInfo.Props;
        for (auto it = ps.begin(); it != ps.end(); ++it)
            if (SameText(it->Name, name)) { ps.erase(it); return *this; }
        throw EPropertyError(String("no inherited property ") + name);
    }

    TClassInfo build() { return std::move(FInfo); }

private:
    TPropInfo base(const char* name, const TTypeInfo& t) {
        TPropInfo p;
        p.Name = name;
        p.PropType = &t;
        // A redeclared property replaces the inherited one in place.
        auto& ps = FInfo.Props;
        for (auto it = ps.begin(); it != ps.end(); ++it)
            if (SameText(it->Name, name)) { FReplace = it - ps.begin(); return p; }
        FReplace = -1;
        return p;
    }
    void push(TPropInfo p) {
        if (FReplace >= 0) { FInfo.Props[static_cast<std::size_t>(FReplace)] = std::move(p); FLast = FReplace; }
        else { FInfo.Props.push_back(std::move(p)); FLast = static_cast<long>(FInfo.Props.size()) - 1; }
    }
    TPropInfo& last() {
        if (FLast < 0) throw EPropertyError("no property to modify");
        return FInfo.Props[static_cast<std::size_t>(FLast)];
    }
    TPropInfo& find(const char* name) {
        for (auto& p : FInfo.Props)
            if (SameText(p.Name, name)) return p;
        throw EPropertyError(String("no inherited property ") + name);
    }

    template <class V, class G, class S>
    void add(const char* name, G get, S set, bool hasSetter) {
        TPropInfo p = base(name, TypeInfoFor<V>());
        p.HasSetter = hasSetter;
        if constexpr (detail::IsOrdinal<V>) {
            p.GetOrd = [get](const TObject* o) { return detail::ToOrd<V>(get(o)); };
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                p.SetOrd = [set](TObject* o, long long v) { set(o, detail::FromOrd<V>(v)); };
        } else if constexpr (std::is_same_v<V, String> || IsShortString<V>::value) {
            p.GetStr = [get](const TObject* o) { return String(get(o)); };
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                p.SetStr = [set](TObject* o, const String& v) { set(o, V(v)); };
        } else if constexpr (std::is_pointer_v<V>) {
            using C = std::remove_cv_t<std::remove_pointer_t<V>>;
            p.GetObj = [get](const TObject* o) -> TObject* { return const_cast<C*>(get(o)); };
            // An owned object that is not a component streams by its properties;
            // a component-typed property is a reference to another component.
            p.IsSubObject = !std::is_base_of_v<TComponent, C>;
            if constexpr (!std::is_same_v<S, std::nullptr_t>)
                p.SetObj = [set, n = p.Name](TObject* o, TObject* v) {
                    C* c = dynamic_cast<C*>(v);
                    if (v && !c)
                        throw EInvalidCast("a " + v->ClassName() + " does not fit property " + n);
                    set(o, c);
                };
        } else {
            static_assert(sizeof(V) == 0, "unsupported property type");
        }
        push(std::move(p));
    }

    TClassInfo FInfo;
    long FReplace = -1;
    long FLast = -1;
};

template <class T, class Base>
ClassBuilder<T, Base> describe(String name) { return ClassBuilder<T, Base>(std::move(name)); }

}  // namespace vcl
