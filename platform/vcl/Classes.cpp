/*
 * Implements the persistence and ownership base of the class library, string lists, and the
 * registries for classes, root components and resources. A component belongs to at most one owner,
 * which keeps it in a list and, when it has a name, in a hash index that FindComponent searches.
 * Insertions, removals and destruction travel through Notification, down the owner's tree and
 * across to components linked by FreeNotification. Names must leave the index before they change
 * and enter it afterwards, because the index looks entries up by their current name. String lists
 * funnel bulk changes through SetFromVector, so that one update bracket covers them.
 */
#include "vcl/Classes.h"

#include <algorithm>
#include <new>
#include <fstream>
#include <map>
#include <sstream>

#include "vcl/TypInfo.h"

#include <sys/mman.h>

namespace vcl {

// ---- TPersistent ----

const TClassInfo& TPersistent::ClassInfo() {
    static const TClassInfo info = describe<TPersistent, TObject>("TPersistent").build();
    return info;
}

// The source gets to choose the conversion: a class that can write itself into this one overrides
// AssignTo. When nobody handles the pair, TPersistent::AssignTo hands back to the destination's
// AssignError, which raises EConvertError naming both classes, or "nil" for a null source.
void TPersistent::Assign(const TPersistent* Source) {
    if (Source) Source->AssignTo(this);
    else AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
    String source = Source ? Source->ClassName() : String("nil");
    throw EConvertError("Cannot assign a " + source + " to a " + ClassName());
}

// ---- TComponentNameIndex ----

namespace {
// 2 MiB (2 << 20 = 2097152 bytes). Requests of exactly this size already take the mmap branch, in
// both the allocating and the freeing function.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

void* AllocateLookupTable(std::size_t bytes) {
    if (bytes < kHugePage) return ::operator new(bytes);
    // Fresh pages of its own: advice about pages already in use comes too
    // late to change them.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // Only advice: where the system has no huge pages to give, small ones do.
    madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

// The byte count must be the one given to AllocateLookupTable, since it alone decides whether the
// block came from operator new or from mmap.
void FreeLookupTable(void* p, std::size_t bytes) noexcept {
    if (bytes < kHugePage) ::operator delete(p);
    else munmap(p, bytes);
}

// Needs a non-empty table whose size is a power of two: the mask replaces a modulo, and size() - 1
// would wrap on an empty one. The loop has no other exit than a match or a free slot, so it ends
// because Insert keeps free slots available.
std::size_t TComponentNameIndex::Probe(std::string_view name, std::size_t hash) const {
    // The slot holding the name, else the first free one on its probe path
    // (linear probing; the table is at most half used).
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = FSlots[i];
        if (!s.comp) return i;
        // The tombstone test comes first because that marker is not a component whose name may be
        // read. Comparing the stored hashes then spares most of the text comparisons.
        if (s.comp != Tombstone() && s.hash == hash && SameText(s.comp->Name(), name)) return i;
    }
}

TComponent* TComponentNameIndex::Find(std::string_view name) const {
    if (FSlots.empty()) return nullptr;
    // A miss lands on a free slot, whose comp is nullptr, so no separate test is needed.
    return FSlots[Probe(name, TextHash()(name))].comp;
}

void TComponentNameIndex::Prefetch(std::string_view name) const {
    // Touches the slot where the probe for this name would start, so that a later Find is less
    // likely to wait for memory. It changes nothing in the index.
    if (!FSlots.empty()) __builtin_prefetch(&FSlots[TextHash()(name) & (FSlots.size() - 1)]);
}

void TComponentNameIndex::Insert(TComponent* c) {
    // FUsed counts tombstones as well as live entries, since both lengthen probe paths. With 16
    // slots and 8 live entries a ninth asks for 36 and gets 64 slots; with 8 used but only 1 live,
    // the rehash stays at 16 and merely sweeps the tombstones out.
    if ((FUsed + 1) * 2 > FSlots.size()) Rehash(std::max<std::size_t>(16, (FCount + 1) * 4));
    const std::size_t hash = TextHash()(c->Name());
    // A free slot on the path: the name is not there; reuse the first
    // tombstone before it.
    const std::size_t mask = FSlots.size() - 1;
    // The table size serves as "no tombstone seen yet", being no valid index.
    std::size_t grave = FSlots.size();
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = FSlots[i];
        if (!s.comp) {
            if (grave == FSlots.size()) {
                grave = i;
                // Only a fresh slot raises FUsed; a reused tombstone was counted when its slot was
                // first taken.
                ++FUsed;
            }
            break;
        }
        if (s.comp == Tombstone()) {
            if (grave == FSlots.size()) grave = i;
        } else if (s.hash == hash && SameText(s.comp->Name(), c->Name())) {
            // The first holder of a name keeps it; a second component with an equal name is not
            // indexed.
            return;
        }
    }
    FSlots[grave] = Slot{hash, c};
    ++FCount;
}

void TComponentNameIndex::Erase(const TComponent* c) {
    if (FSlots.empty()) return;
    Slot& s = FSlots[Probe(c->Name(), TextHash()(c->Name()))];
    // The slot may be free, or may hold another component that has the same name; neither must be
    // disturbed.
    if (s.comp != c) return;
    // A tombstone rather than a free slot: freeing it would cut the probe path, and names stored
    // beyond it could no longer be found. FUsed therefore stays as it is.
    s.comp = Tombstone();
    --FCount;
}

void TComponentNameIndex::Clear() {
    FSlots.clear();
    FSlots.shrink_to_fit();
    FCount = FUsed = 0;
}

void TComponentNameIndex::Reserve(std::size_t count) {
    // Room for count more names at half load, in one step: 100 names in an empty index ask for 200
    // slots and get 256.
    if ((FCount + count) * 2 > FSlots.size()) Rehash((FCount + count) * 2);
}

void TComponentNameIndex::Rehash(std::size_t capacity) {
    std::size_t size = 16;
    while (size < capacity) size *= 2;
    // The new table is allocated before anything is changed, then swapped in, so a failed
    // allocation leaves the index as it was. After the swap, old holds the previous slots.
    decltype(FSlots) old(size, Slot{0, nullptr});
    old.swap(FSlots);
    // Tombstones are not carried over, so used and live counts coincide again.
    FUsed = FCount;
    const std::size_t mask = size - 1;
    for (const Slot& s : old) {
        if (!s.comp || s.comp == Tombstone()) continue;
        // The stored hash is reused, and no names are compared, because the entries are already
        // known to be distinct.
        std::size_t i = s.hash & mask;
        while (FSlots[i].comp) i = (i + 1) & mask;
        FSlots[i] = s;
    }
}

// ---- TComponent ----

const TClassInfo& TComponent::ClassInfo() {
    static const TClassInfo info = describe<TComponent, TPersistent>("TComponent")
        .prop("Name", &TComponent::Name, &TComponent::SetName).stored(false)
        .prop("Tag", &TComponent::Tag, &TComponent::SetTag).def(0)
        .build();
    return info;
}

TComponent::TComponent(TComponent* AOwner) {
    // This runs before the constructors of derived classes, so whoever is notified of the
    // insertion sees just the TComponent part of the new object.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Whoever asked to be told learns it first, while the owner tree is whole.
    while (!FFreeNotifies.empty()) {
        TComponent* c = FFreeNotifies.back();
        // Taken off the list before the call, as the handler may change this list. The loop reads
        // the back afresh each time and holds no iterator across the call.
        FFreeNotifies.pop_back();
        // c no longer needs to tell us about itself either.
        auto& theirs = c->FFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        c->Notification(this, opRemove);
    }
    // Owned components go while this one is still attached to its own owner. RemoveComponent then
    // announces the removal there and clears FOwner.
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
    RemoveGlobalRoot(this);
}

void TComponent::Destroying() { FComponentState.Include(csDestroying); }

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FComponents[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& v = FOwner->FComponents;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Called on the owner, whose index is searched. A change of case alone passes, as does clearing
// the name; InsertComponent passes an empty CurName so that any name the newcomer brings is
// checked.
void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
    if (AComponent && !SameText(CurName, NewName) && !NewName.empty()) {
        TComponent* other = FindComponent(NewName);
        if (other && other != AComponent)
            throw EComponentError("A component named " + NewName + " already exists");
    }
}

void TComponent::SetName(const String& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError("'" + NewName + "' is not a valid component name");
    if (FOwner) {
        FOwner->ValidateRename(this, FName, NewName);
        // Both checks that can raise come before this point, so a refused name leaves the
        // component indexed under its old one. Unindexing has to precede the assignment below,
        // because Erase searches by the name the component has now.
        FOwner->Unindex(this);
    }
    FName = NewName;
    if (FOwner && !FName.empty()) FOwner->FNameIndex.Insert(this);
}

void TComponent::Unindex(TComponent* c) {
    if (c->FName.empty()) return;
    FNameIndex.Erase(c);
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
    if (AName.empty() || FNameIndex.Empty()) return nullptr;
    return FNameIndex.Find(AName);
}

// Insert and Remove only keep the list, the index and FOwner in step; telling others is left to
// InsertComponent and RemoveComponent.
void TComponent::Insert(TComponent* c) {
    FComponents.push_back(c);
    c->FOwner = this;
    if (!c->FName.empty()) FNameIndex.Insert(c);
}

void TComponent::Remove(TComponent* c) {
    // From the back: components mostly go newest first.
    auto it = std::find(FComponents.rbegin(), FComponents.rend(), c);
    // A reverse iterator's base() lies one past its element, hence the extra step. In a, b, c,
    // finding c gives a base() at the end, and std::next(it).base() points at c itself.
    if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
    Unindex(c);
    c->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // A clashing name leaves the component where it was.
    ValidateRename(AComponent, String(), AComponent->FName);
    // Leaving the old owner comes after the name check and sends opRemove there before this owner
    // sends opInsert.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    // Announced first, so that handlers still find the component with its owner and in the index.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::ReserveComponents(std::size_t count) {
    FComponents.reserve(FComponents.size() + count);
    FNameIndex.Reserve(count);
}

void TComponent::DestroyComponents() {
    // FindComponent finds none of the remaining components from here on, and Unindex inside Remove
    // has nothing left to do.
    FNameIndex.Clear();  // all of them go; no need to unindex one by one
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        // Detaching before deleting leaves FOwner null, so the destructor does not call
        // RemoveComponent, and the siblings get no opRemove for each component of a tree that is
        // going anyway.
        Remove(c);
        delete c;
    }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // The owner passes the news to everything it owns. While a form file is
    // read into the owner, insertions are not passed on: each new component
    // would be told of every other (quadratic in the file's size); they see
    // the complete set in Loaded.
    if (Operation == opInsert && FComponentState.Contains(csReading)) return;
    // Newest first, by index, re-checked each step: a handler may free components.
    for (std::size_t i = FComponents.size(); i-- > 0;) {
        // If the handler at index 4 of five frees three components, two remain: indices 3 and 2
        // are skipped and the walk resumes at 1.
        if (i >= FComponents.size()) continue;
        TComponent* c = FComponents[i];
        if (c != AComponent) c->Notification(AComponent, Operation);
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // Both sides are told when the other goes.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    auto& theirs = AComponent->FFreeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    // Both sides forget each other: a one-sided entry would outlive the
    // component it names.
    if (!AComponent) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
    auto& theirs = AComponent->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

// Reaches the whole tree of owned components, not just the direct ones.
void TComponent::SetDesigning(bool value) {
    SetComponentState(csDesigning, value);
    for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::SetComponentState(TComponentStateItem item, bool on) {
    if (on) FComponentState.Include(item);
    else FComponentState.Exclude(item);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const {
    // Owned components that have no streaming parent are written under
    // their owner when it is the root; parented ones under their parent.
    if (Root != this) return;
    for (TComponent* c : FComponents)
        if (!c->HasParent()) proc(c);
}

void TComponent::Loaded() { SetComponentState(csLoading, false); }

// Handler names are identifiers and match without regard to case.
const std::any* TComponent::FindHandler(std::string_view name) const {
    if (!FHandlers) return nullptr;
    auto it = FHandlers->find(name);
    return it == FHandlers->end() ? nullptr : &it->second;
}

// ---- TStrings ----

const TClassInfo& TStrings::ClassInfo() {
    static const TClassInfo info = describe<TStrings, TPersistent>("TStrings")
        .data("Strings", [](const TStrings* s) { return s->ToVector(); },
              [](TStrings* s, const std::vector<String>& v) { s->SetFromVector(v); })
        .build();
    return info;
}

void TStrings::AddStrings(const TStrings& other) {
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i) Add(other.Get(i));
    EndUpdate();
}

// Returns the first match without regard to case, or -1.
int TStrings::IndexOf(const String& s) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Get(i), s)) return i;
    return -1;
}

// Every line, the last included, ends in a line feed, so "a" and "b" give "a\nb\n". SetText reads
// that back as the same two lines.
String TStrings::Text() const {
    String r;
    for (int i = 0; i < Count(); ++i) {
        r += Get(i);
        r += '\n';
    }
    return r;
}

// Accepts CR, LF and CR LF as line ends, even mixed: "a\r\nb\n\nc" becomes "a", "b", "" and "c".
void TStrings::SetText(String text) {
    std::vector<String> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text, start, i - start);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Only an unfinished last line is left here; text that ends in a line break does not gain an
    // empty line.
    if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
    SetFromVector(lines);
}

void TStrings::LoadFromFile(const String& fileName) { SetText(ReadWholeFile(fileName)); }

void TStrings::SaveToFile(const String& fileName) const {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
    out << Text();
    // Closing flushes the buffer, so some write errors, such as a full disk, may show only now.
    // That is why the stream is tested again afterwards.
    out.close();
    if (!out) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

void TStrings::Assign(const TPersistent* Source) {
    if (auto* s = dynamic_cast<const TStrings*>(Source)) {
        // Assigning a list to itself would rebuild the same lines and report a change for nothing.
        if (s != this) SetFromVector(s->ToVector());
        return;
    }
    TPersistent::Assign(Source);
}

std::vector<String> TStrings::ToVector() const {
    std::vector<String> v;
    v.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) v.push_back(Get(i));
    return v;
}

void TStrings::SetFromVector(const std::vector<String>& lines) {
    BeginUpdate();
    Clear();
    for (const auto& l : lines) Add(l);
    EndUpdate();
}

// ---- TStringList ----

const TClassInfo& TStringList::ClassInfo() {
    static const TClassInfo info = describe<TStringList, TStrings>("TStringList").build();
    return info;
}

namespace {
[[noreturn]] void badIndex(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

String TStringList::Get(int index) const {
    if (index < 0 || index >= Count()) badIndex(index);
    return FList[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const String& s) {
    if (index < 0 || index >= Count()) badIndex(index);
    FList[static_cast<std::size_t>(index)] = s;
    Changed();
}

void TStringList::Insert(int index, const String& s) {
    // An index equal to Count() is allowed here, unlike in Get, Put and Delete, and appends.
    if (index < 0 || index > Count()) badIndex(index);
    FList.insert(FList.begin() + index, s);
    Changed();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) badIndex(index);
    FList.erase(FList.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (FList.empty()) return;
    FList.clear();
    Changed();
}

void TStringList::EndUpdate() {
    // The outermost EndUpdate reports one change, whether or not a line was altered in between. A
    // call without an open update is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TStringList::Changed() {
    if (FUpdateCount == 0 && OnChange.Assigned()) OnChange(this);
}

thread_local TComponent* CreatingParent = nullptr;

// ---- class registry, global roots, resources ----

namespace {
// Keyed by a view of each class's own name (the tables are static).
std::unordered_map<std::string_view, const TClassInfo*, TextHash, TextEqual>& classes() {
    // Created on first use, so classes can be registered from static initialisers whatever order
    // they run in. The same holds for the roots and resources below.
    static std::unordered_map<std::string_view, const TClassInfo*, TextHash, TextEqual> m;
    return m;
}
std::vector<TComponent*>& roots() {
    static std::vector<TComponent*> v;
    return v;
}
std::map<String, std::string_view, std::less<>>& resources() {
    static std::map<String, std::string_view, std::less<>> m;
    return m;
}
}  // namespace

void RegisterClass(const TClassInfo& info) {
    // A class registered again under the same name replaces the earlier one.
    classes().erase(info.Name);
    // The erase above matters because emplace leaves an existing entry alone. It also drops the
    // old key, a view of the earlier table's name. The info is kept by address and must outlive
    // the registry's use of it.
    classes().emplace(info.Name, &info);
}

const TClassInfo* FindClass(std::string_view name) {
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : it->second;
}

void AddGlobalRoot(TComponent* root) {
    auto& v = roots();
    if (std::find(v.begin(), v.end(), root) == v.end()) v.push_back(root);
}

void RemoveGlobalRoot(TComponent* root) {
    auto& v = roots();
    v.erase(std::remove(v.begin(), v.end(), root), v.end());
}

TComponent* FindGlobalRoot(std::string_view name) {
    for (TComponent* r : roots())
        if (SameText(r->Name(), name)) return r;
    return nullptr;
}

// Only the view is stored, not the bytes, so the data must stay in place as long as the resource
// can be looked up. Registering a name again replaces its data.
void RegisterResource(const String& name, std::string_view data) { resources()[name] = data; }

bool HasResource(std::string_view name) { return resources().find(name) != resources().end(); }

std::string_view FindResource(std::string_view name) {
    auto it = resources().find(name);
    if (it == resources().end()) throw EInOutError("Resource " + String(name) + " not found");
    return it->second;
}

void InitInheritedComponent(TComponent* Instance, const String& className) {
    // For a class TForm1 this looks up "TForm1.zfm". If that resource is absent, FindResource
    // raises EInOutError before the reader is called for Instance.
    String name = className + ".zfm";
    ReadComponentFromText(Instance, FindResource(name), name);
}

}  // namespace vcl
