#pragma once
// The class model: objects, persistent objects, components with their owner
// tree, string lists, events, sets, and the form-file streaming entry points.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vcl/SysUtils.h"

namespace vcl {

class TClassInfo;
class TComponent;

// Declares the class's run-time type information: a static ClassInfo() built
// in the class's .cpp with vcl::describe, and the virtual ClassType().
#define VCL_CLASS(T)                                                              \
public:                                                                           \
    static const ::vcl::TClassInfo& ClassInfo();                                  \
    const ::vcl::TClassInfo& ClassType() const override { return T::ClassInfo(); }

class TObject {
public:
    virtual ~TObject() = default;
    static const TClassInfo& ClassInfo();
    virtual const TClassInfo& ClassType() const { return ClassInfo(); }
    const String& ClassName() const;
    bool InheritsFrom(const TClassInfo& other) const;
};

// ---- sets: bit n stands for ordinal n ----

template <class E>
class Set {
public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> items) {
        for (E e : items) FBits |= Bit(e);
    }
    static constexpr Set FromBits(std::uint64_t bits) { Set s; s.FBits = bits; return s; }
    constexpr std::uint64_t Bits() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr Set& Include(E e) { FBits |= Bit(e); return *this; }
    constexpr Set& Exclude(E e) { FBits &= ~Bit(e); return *this; }
    constexpr Set operator+(Set o) const { return FromBits(FBits | o.FBits); }
    constexpr Set operator-(Set o) const { return FromBits(FBits & ~o.FBits); }
    constexpr Set operator*(Set o) const { return FromBits(FBits & o.FBits); }
    constexpr bool operator==(const Set&) const = default;

private:
    static constexpr std::uint64_t Bit(E e) { return std::uint64_t(1) << static_cast<unsigned>(e); }
    std::uint64_t FBits = 0;
};

template <class T> struct IsSet : std::false_type {};
template <class E> struct IsSet<Set<E>> : std::true_type { using Element = E; };

// ---- events: a callable plus the name of the handler bound to it ----

template <class Sig> class TEvent;

template <class R, class... Args>
class TEvent<R(Args...)> {
public:
    using Signature = R(Args...);
    using Function = std::function<R(Args...)>;

    TEvent() = default;
    TEvent(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, TEvent>>>
    TEvent(F&& f, String handlerName = {}) : FFunc(std::forward<F>(f)), FName(std::move(handlerName)) {}

    bool Assigned() const { return static_cast<bool>(FFunc); }
    explicit operator bool() const { return Assigned(); }
    R operator()(Args... args) const { return FFunc(std::forward<Args>(args)...); }
    const String& HandlerName() const { return FName; }
    const Function& Func() const { return FFunc; }

private:
    Function FFunc;
    String FName;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// ---- persistent objects ----

class TPersistent : public TObject {
    VCL_CLASS(TPersistent)
public:
    // Copies Source into this object; an unsupported source raises
    // EConvertError "Cannot assign a X to a Y".
    virtual void Assign(const TPersistent* Source);
    // The owner in the sense of a name path (a sub-object's component).
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* Dest) const;
    [[noreturn]] void AssignError(const TPersistent* Source) const;
};

// ---- components ----

enum TOperation : std::uint8_t { opInsert, opRemove };
enum TComponentStateItem : std::uint8_t {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups
};
using TComponentState = Set<TComponentStateItem>;

// Memory for a large table that is read at random places: from a couple of
// megabytes on it is asked to live on huge pages, so that a lookup does not
// also miss the processor's address translation cache.
void* AllocateLookupTable(std::size_t bytes);
void FreeLookupTable(void* p, std::size_t bytes) noexcept;
template <class T>
struct LookupTableAllocator {
    using value_type = T;
    LookupTableAllocator() = default;
    template <class U>
    LookupTableAllocator(const LookupTableAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLookupTable(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeLookupTable(p, n * sizeof(T)); }
    friend bool operator==(LookupTableAllocator, LookupTableAllocator) { return true; }
};

// A component's owned components by name, case-blind. Open addressing over
// (hash, component) slots: a lookup mostly reads one slot, where a node-based
// map reads a bucket and then a node, which shows once the table outgrows the
// caches (a form file of a hundred thousand components).
class TComponentNameIndex {
public:
    TComponentNameIndex() = default;
    TComponentNameIndex(const TComponentNameIndex&) = delete;
    TComponentNameIndex& operator=(const TComponentNameIndex&) = delete;
    TComponent* Find(std::string_view name) const;
    // Starts loading the table's memory where a lookup of name begins, for
    // a caller that knows a name a while before it looks it up.
    void Prefetch(std::string_view name) const;
    // Keyed by c's name; a name that is there already keeps its component.
    void Insert(TComponent* c);
    // Only when c's name stands for c.
    void Erase(const TComponent* c);
    void Clear();
    void Reserve(std::size_t count);
    bool Empty() const { return FCount == 0; }

private:
    struct Slot {
        std::size_t hash;
        TComponent* comp;  // nullptr: free; Tombstone(): erased
    };
    static TComponent* Tombstone() { return reinterpret_cast<TComponent*>(alignof(std::max_align_t)); }
    std::size_t Probe(std::string_view name, std::size_t hash) const;
    void Rehash(std::size_t capacity);
    std::vector<Slot, LookupTableAllocator<Slot>> FSlots;  // a power of two in size, or empty
    std::size_t FCount = 0;    // live entries
    std::size_t FUsed = 0;     // live entries and tombstones
};

class TComponent : public TPersistent {
    VCL_CLASS(TComponent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;

    const String& Name() const { return FName; }
    // An identifier unique among the owner's components (case-blind), or empty.
    virtual void SetName(const String& NewName);
    std::intptr_t Tag() const { return FTag; }
    void SetTag(std::intptr_t v) { FTag = v; }

    // The owned component of that name (case-blind), or nullptr.
    TComponent* FindComponent(std::string_view AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    // Makes room for that many more owned components, so that adding them
    // one by one does not keep regrowing the lists (the form reader uses it).
    void ReserveComponents(std::size_t count);
    // Says that a component of that name is about to be owned or looked
    // up, so that the lookup's memory is on its way meanwhile (the form
    // reader says it of the next component while it reads one).
    void ExpectComponentName(std::string_view AName) const { FNameIndex.Prefetch(AName); }

    // AComponent is told (Notification opRemove) when this component is
    // destroyed, and this one when AComponent is: a reference across owners
    // stays safe either way. Remove undoes both directions.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    TComponentState ComponentState() const { return FComponentState; }
    void SetDesigning(bool value);
    void SetComponentState(TComponentStateItem item, bool on);

    // The streaming parent: controls are written inside their parent control.
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent*) {}
    // Components written as children of this one when Root is the root.
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const;
    // Called once after a form file has been read into this component.
    virtual void Loaded();

    // Event handlers that a form file may name (OnClick = Button1Click).
    // The callable is a std::function of the event's signature.
    template <class Sig, class F>
    void RegisterHandler(const String& name, F&& f) {
        if (!FHandlers) FHandlers = std::make_unique<HandlerMap>();
        (*FHandlers)[name] = std::function<Sig>(std::forward<F>(f));
    }
    const std::any* FindHandler(std::string_view name) const;

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName);
    // Marks the component as being destroyed and tells the components that
    // asked for it; safe to call from the most derived destructor.
    void Destroying();

private:
    friend class TComponentStateAccess;
    friend struct FormReadRollback;  // frees what a failed read created (FormReader.cpp)
    void Insert(TComponent* c);
    void Remove(TComponent* c);
    void Unindex(TComponent* c);
    void NotifyAll(TComponent* c, TOperation op);

    TComponent* FOwner = nullptr;
    // Beside the owner, in the object's first cache line: the reader's
    // passes over every component of a large form touch only these.
    TComponentState FComponentState;
    String FName;
    std::intptr_t FTag = 0;
    std::vector<TComponent*> FComponents;
    // Owned components by name (each one's FName).
    TComponentNameIndex FNameIndex;
    std::vector<TComponent*> FFreeNotifies;
    // Made with the first handler: most components register none, and a
    // form of many components is read faster the less memory each one takes.
    using HandlerMap = std::unordered_map<String, std::any, TextHash, TextEqual>;
    std::unique_ptr<HandlerMap> FHandlers;
};

// ---- string lists ----

class TStrings : public TPersistent {
    VCL_CLASS(TStrings)
public:
    virtual int Count() const = 0;
    virtual String Get(int index) const = 0;
    virtual void Put(int index, const String& s) = 0;
    virtual void Insert(int index, const String& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    String operator[](int index) const { return Get(index); }
    int Add(const String& s) { Insert(Count(), s); return Count() - 1; }
    void AddStrings(const TStrings& other);
    // First index of a line equal to s ignoring ASCII case, or -1.
    virtual int IndexOf(const String& s) const;
    // The lines joined, each ended by a line break (LF).
    virtual String Text() const;
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    virtual void SetText(String text);
    void LoadFromFile(const String& fileName);  // raises EInOutError
    void SaveToFile(const String& fileName) const;
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    void Assign(const TPersistent* Source) override;
    std::vector<String> ToVector() const;
    void SetFromVector(const std::vector<String>& lines);
};

class TStringList : public TStrings {
    VCL_CLASS(TStringList)
public:
    TStringList() = default;
    TStringList(std::initializer_list<String> lines) : FList(lines) {}
    int Count() const override { return static_cast<int>(FList.size()); }
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    void Insert(int index, const String& s) override;
    void Delete(int index) override;
    void Clear() override;
    const std::vector<String>& Lines() const { return FList; }
    void BeginUpdate() override { ++FUpdateCount; }
    void EndUpdate() override;

    TNotifyEvent OnChange;

private:
    void Changed();
    std::vector<String> FList;
    int FUpdateCount = 0;
};

// While the form reader creates a component, the component that will be its
// streaming parent (SetParentComponent follows at once), so that a class can
// build itself in place; nullptr otherwise.
extern thread_local TComponent* CreatingParent;

// ---- class registry ----

void RegisterClass(const TClassInfo& info);
// A registered class by name (case-blind), or nullptr.
const TClassInfo* FindClass(std::string_view name);
// Registers the general part's own classes; idempotent.
void RegisterVclClasses();

// Top-level components that references in form files may name across roots
// (Form1.Button1, DataModule1.Table1): every root read from a form file joins.
void AddGlobalRoot(TComponent* root);
void RemoveGlobalRoot(TComponent* root);
TComponent* FindGlobalRoot(std::string_view name);

// ---- form files (*.zfm) ----

// Reads a form-file text into Root, which must be of the file's root class
// (or derived from it). Creates the nested components by class with Root as
// owner, sets the properties, binds event handlers that Root registered, and
// resolves component references once the whole text is read. On any error
// raises EFormFileError with file, line and column; the components created by
// the read are freed and Root's properties are as they were before.
void ReadComponentFromText(TComponent* Root, std::string_view text, const String& fileName = {});
void ReadComponentResFile(const String& fileName, TComponent* Root);
// Writes Root and its children (see GetChildren). Values equal to the
// declared default and properties that are not stored are left out.
String WriteComponentToText(const TComponent* Root);
void WriteComponentResFile(const String& fileName, const TComponent* Root);
// A string as a form file spells it: quoted text, #nn for other bytes.
String QuoteFormString(const String& s);

// Resources embedded at build time (window descriptions, images).
void RegisterResource(const String& name, std::string_view data);
// The resource's bytes; raises EInOutError naming a resource that is missing.
std::string_view FindResource(std::string_view name);
bool HasResource(std::string_view name);
// Fills a form from its embedded description, registered as "<ClassName>.zfm".
void InitInheritedComponent(TComponent* Instance, const String& className);

}  // namespace vcl
