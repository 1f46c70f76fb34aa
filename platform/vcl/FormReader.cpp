// Reading form files: one pass over the text that creates components and
// sets properties as it meets them. It records what it changed, so a failure
// anywhere (a syntax error included) frees what it created and puts back what
// it overwrote. Component references are resolved once the whole text is read.

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "vcl/TypInfo.h"

namespace vcl {

namespace {

// Visits every component of a list with f, asking for the memory of one a
// few places ahead meanwhile: in a large form the first ones left the caches
// long ago, and the addresses are too scattered for the processor to guess.
template <class List, class F>
void EachComponent(const List& list, F f, bool newestFirst = false) {
    constexpr std::size_t ahead = 8;
    const std::size_t n = list.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = newestFirst ? n - 1 - k : k;
        if (k + ahead < n) __builtin_prefetch(list[newestFirst ? i - ahead : i + ahead], 1);
        f(list[i]);
    }
}

}  // namespace

// Frees the components a failed read created, newest first, in time linear
// in their number. They leave the root's lists in one sweep; the root and
// the components it had before the read are told of each one (opRemove),
// but the doomed ones are not told of one another, which would cost the
// square of their number. They still learn it through FreeNotification,
// which reaches only those who asked.
struct FormReadRollback {
    static void FreeCreated(TComponent* root, const std::vector<TComponent*>& created) noexcept {
        if (created.empty()) return;
        // Marked first: the mark tells them apart in the sweep, and their own
        // handlers stay quiet from now on.
        EachComponent(created, [](TComponent* c) { c->SetComponentState(csDestroying, true); });
        auto& list = root->FComponents;
        std::size_t kept = 0;  // never past the one visited, so the sweep works in place
        EachComponent(list, [&](TComponent* c) {
            if (c->ComponentState().Contains(csDestroying)) c->FOwner = nullptr;
            else list[kept++] = c;
        });
        list.resize(kept);
        // The name index again from what stays, mostly far fewer.
        root->FNameIndex.Clear();
        for (TComponent* c : list)
            if (!c->FName.empty()) root->FNameIndex.Insert(c);
        EachComponent(
            created,
            [&](TComponent* c) {
                try {
                    // One that moved to another owner leaves it the usual way.
                    if (!c->FOwner) root->Notification(c, opRemove);
                    delete c;
                } catch (...) {
                }
            },
            true);
    }
};

namespace {

// Lines and columns count in 64 bits: a file may hold more than 2^31 of either.
struct Pos {
    std::int64_t line = 1;
    std::int64_t col = 1;
};

// A property value as written. Identifiers and set elements point into the
// text; one Value is reused for every property, so reading allocates only
// what the objects keep.
struct Value {
    enum Kind { Int, Str, Ident, SetV, List, Binary } kind = Int;
    Pos pos;
    long long i = 0;
    bool hex = false;                    // Int written as $hex
    String s;                            // Str
    std::string_view ident;              // Ident (dotted names stay whole)
    std::vector<std::string_view> names; // SetV
    std::vector<Value> items;            // List
    TBytes bytes;                        // Binary
};

// A value as it was before the read changed it, to be put back on failure.
struct Saved {
    TObject* obj = nullptr;
    const TPropInfo* prop = nullptr;
    long long ord = 0;
    String str;
    TObject* ref = nullptr;
    std::vector<String> list;
    TBytes bytes;
    std::any method;
    String handler;
};

struct Fixup {
    TObject* obj;
    const TPropInfo* prop;
    String name;
    Pos pos;
};

// The head of an object block: `object Name: TClass`, `inherited Name: TClass`.
struct Header {
    Pos pos, clsPos;
    bool inherited = false;
    std::string_view name, cls;
    String label() const { return String(name.empty() ? cls : name); }
};

class Reader {
public:
    Reader(TComponent* root, std::string_view text, const String& file) : FRoot(root), FText(text), FFile(file) {}

    void run() {
        try {
            readRoot();
            resolveFixups();
        } catch (...) {
            rollback();
            throw;
        }
        // Loaded runs once everything is in place, the root last. The root
        // stops reading first (a Loaded may create components); each created
        // one just before its own Loaded, in one pass over them.
        for (TComponent* c : FLoading) c->SetComponentState(csReading, false);
        EachComponent(FCreated, [](TComponent* c) {
            c->SetComponentState(csReading, false);
            c->Loaded();
        });
        for (TComponent* c : FLoading)
            if (c != FRoot) c->Loaded();
        FRoot->Loaded();
    }

private:
    // ---- errors ----

    // What was expected at p, and what stands at the current position.
    [[noreturn]] void expected(Pos p, const String& what) const {
        String found;
        if (FPos >= FText.size()) found = "end of file";
        else {
            unsigned char c = static_cast<unsigned char>(FText[FPos]);
            found = (c >= 32 && c < 127) ? "'" + String(1, char(c)) + "'" : "byte #" + std::to_string(c);
        }
        throw EFormFileError(FFile, p.line, p.col, "expected " + what + ", found " + found);
    }
    [[noreturn]] void expected(const String& what) const { expected(here(), what); }
    [[noreturn]] void fail(Pos p, const String& what) const { throw EFormFileError(FFile, p.line, p.col, what); }

    // ---- the text ----

    Pos here() const { return Pos{FLine, static_cast<std::int64_t>(FPos - FLineStart) + 1}; }
    struct Mark {
        std::size_t pos, lineStart;
        std::int64_t line;
    };
    Mark mark() const { return {FPos, FLineStart, FLine}; }
    void restore(const Mark& m) {
        FPos = m.pos;
        FLineStart = m.lineStart;
        FLine = m.line;
    }

    void advance() {
        if (FText[FPos] == '\n') { ++FLine; FLineStart = FPos + 1; }
        ++FPos;
    }
    // A run of blank lines is skipped a block at a time.
    void skipBlankLines() {
        static constexpr std::size_t kBlock = 256;
        static const std::array<char, kBlock> newlines = [] {
            std::array<char, kBlock> a{};
            a.fill('\n');
            return a;
        }();
        std::size_t s = FPos;
        while (FText.size() - FPos >= kBlock && std::memcmp(FText.data() + FPos, newlines.data(), kBlock) == 0)
            FPos += kBlock;
        while (FPos < FText.size() && FText[FPos] == '\n') ++FPos;
        FLine += static_cast<std::int64_t>(FPos - s);
        FLineStart = FPos;
    }
    void skipSpace() {
        while (FPos < FText.size()) {
            char c = FText[FPos];
            if (c == '\n') {
                if (FPos + 1 < FText.size() && FText[FPos + 1] == '\n') skipBlankLines();
                else { ++FLine; FLineStart = ++FPos; }
            }
            else if (c == ' ' || c == '\t' || c == '\r') ++FPos;
            else if (c == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
            } else break;
        }
    }
    bool at(char c) const { return FPos < FText.size() && FText[FPos] == c; }
    // Bit 1: may start an identifier; bit 2: may continue one.
    static constexpr std::array<std::uint8_t, 256> kIdent = [] {
        std::array<std::uint8_t, 256> t{};
        for (int c = 0; c < 256; ++c) {
            bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((alpha ? 3 : 0) | (c >= '0' && c <= '9' ? 2 : 0));
        }
        return t;
    }();
    static bool identStart(char c) { return kIdent[static_cast<unsigned char>(c)] & 1; }
    static bool identChar(char c) { return kIdent[static_cast<unsigned char>(c)] & 2; }

    std::string_view ident(const char* what) {
        if (FPos >= FText.size() || !identStart(FText[FPos])) expected(what);
        std::size_t s = FPos;
        while (FPos < FText.size() && identChar(FText[FPos])) ++FPos;
        return FText.substr(s, FPos - s);
    }
    std::string_view dottedIdent(const char* what) {
        std::size_t s = FPos;
        ident(what);
        while (at('.')) {
            ++FPos;
            ident("a name after '.'");
        }
        return FText.substr(s, FPos - s);
    }

    // Nesting deeper than any designed form is refused, so that hostile input
    // cannot exhaust the stack of this recursive reader.
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kReserveFrom = 64 * 1024;
    struct Nest {
        Reader& r;
        explicit Nest(Reader& reader) : r(reader) {
            if (++r.FDepth > kMaxDepth) {
                --r.FDepth;
                r.expected("at most " + std::to_string(kMaxDepth) + " levels of nesting");
            }
        }
        ~Nest() { --r.FDepth; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
    };

    // ---- objects ----

    Header header() {
        Header h;
        h.pos = here();
        std::string_view kw = ident("'object'");
        if (SameText(kw, "inherited")) h.inherited = true;
        else if (!SameText(kw, "object") && !SameText(kw, "inline")) expected(h.pos, "'object'");
        skipSpace();
        h.clsPos = here();
        std::string_view first = ident("a component name");
        skipSpace();
        if (at(':')) {
            advance();
            skipSpace();
            h.name = first;
            h.clsPos = here();
            h.cls = ident("a class name");
        } else {
            h.cls = first;
        }
        return h;
    }

    // In a large form a name's slot in the root's index is far from
    // anything recently used, and loading it takes about as long as making
    // a small component. So while one component is read, the slot of the
    // next one's name is on its way: the name is picked out of the next
    // "object NAME:" a little ahead in the text, found by its colon, which
    // the properties between rarely hold. Only a hint: a wrong guess (a
    // colon inside a string) costs a wasted load. A small form's index
    // stays in the caches and needs no hint.
    void expectNextName() const {
        if (FText.size() < kLookAheadFrom) return;
        const std::string_view ahead = FText.substr(FPos, kLookAhead);
        for (std::size_t colon = ahead.find(':'); colon != std::string_view::npos; colon = ahead.find(':', colon + 1)) {
            std::size_t e = colon;
            while (e > 0 && ahead[e - 1] == ' ') --e;
            std::size_t s = e;
            while (s > 0 && identChar(ahead[s - 1])) --s;
            std::size_t k = s;
            while (k > 0 && ahead[k - 1] == ' ') --k;
            if (s < e && k < s && k >= 6 && ahead.substr(k - 6, 6) == "object") {
                FRoot->ExpectComponentName(ahead.substr(s, e - s));
                return;
            }
        }
    }
    static constexpr std::size_t kLookAhead = 1024;
    static constexpr std::size_t kLookAheadFrom = 2 * 1024 * 1024;  // about 17,000 components

    void readRoot() {
        skipSpace();
        Nest nest(*this);
        Header h = header();
        bool fits = false;
        for (const TClassInfo* c = &FRoot->ClassType(); c && !fits; c = c->Parent)
            if (SameText(c->Name, h.cls)) fits = true;
        if (!fits) {
            if (!FindClass(h.cls)) fail(h.clsPos, "a class name; '" + String(h.cls) + "' is not registered");
            fail(h.clsPos, "class " + FRoot->ClassName() + " (or an ancestor), found " + String(h.cls));
        }
        markLoading(FRoot);
        // A large file holds many components: make room for them at once
        // (a designed component takes a hundred bytes or more).
        if (FText.size() >= kReserveFrom) FRoot->ReserveComponents(FText.size() / 128);
        expectNextName();
        if (!h.name.empty() && h.name != FRoot->Name()) {
            save(FRoot, FRoot->ClassType().FindProp("Name"));
            try {
                FRoot->SetName(String(h.name));
            } catch (const Exception& e) {
                fail(h.pos, e.Message());
            }
        }
        readBody(FRoot, h, true);
        skipSpace();
        if (FPos < FText.size()) expected("end of file after the root object's 'end'");
    }

    // Properties and nested objects up to the block's 'end'.
    void readBody(TComponent* comp, const Header& h, bool existed) {
        for (;;) {
            skipSpace();
            if (FPos >= FText.size()) expected("'end' of object " + h.label());
            Pos p = here();
            Mark m = mark();
            std::string_view word = dottedIdent("a property name, 'object' or 'end'");
            if (SameText(word, "end")) return;
            if (SameText(word, "object") || SameText(word, "inherited") || SameText(word, "inline")) {
                restore(m);
                readChild(comp);
                continue;
            }
            skipSpace();
            if (!at('=')) expected("'=' after the property name");
            advance();
            skipSpace();
            readValue(FValue);
            applyProp(comp, word, p, FValue, existed);
        }
    }

    void readChild(TComponent* parent) {
        Nest nest(*this);
        Header h = header();
        expectNextName();
        TComponent* c = nullptr;
        bool existed = false;
        if (h.inherited) {
            c = FRoot->FindComponent(h.name);
            if (!c) fail(h.pos, "an inherited component named " + String(h.name));
            // Only what the root had before the read is inherited (and put back on failure).
            if (std::find(FCreated.begin(), FCreated.end(), c) != FCreated.end())
                fail(h.pos, "an inherited component; " + String(h.name) + " is declared in this file");
            existed = true;
            markLoading(c);
        } else {
            const TClassInfo* cls = findClass(h.cls);
            if (!cls) fail(h.clsPos, "a registered class; '" + String(h.cls) + "' is unknown");
            if (!cls->Create) fail(h.clsPos, "a component class; " + String(h.cls) + " cannot be created");
            // A name that is taken fails in SetName (the owner's ValidateRename).
            CreatingParent = parent;
            try {
                c = cls->Create(FRoot);
            } catch (...) {
                CreatingParent = nullptr;
                throw;
            }
            CreatingParent = nullptr;
            FCreated.push_back(c);
            c->SetComponentState(csLoading, true);
            c->SetComponentState(csReading, true);
            try {
                if (!h.name.empty()) c->SetName(String(h.name));
                c->SetParentComponent(parent);
            } catch (const EFormFileError&) {
                throw;
            } catch (const Exception& e) {
                fail(h.pos, e.Message());
            }
        }
        readBody(c, h, existed);
    }

    // Consecutive objects are mostly of one class.
    const TClassInfo* findClass(std::string_view name) {
        if (!FLastClass || !SameText(FLastClass->Name, name)) FLastClass = FindClass(name);
        return FLastClass;
    }

    // Components that existed before the read.
    void markLoading(TComponent* c) {
        if (c->ComponentState().Contains(csLoading)) return;
        c->SetComponentState(csLoading, true);
        c->SetComponentState(csReading, true);
        FLoading.push_back(c);
    }

    // ---- values ----

    void readValue(Value& v) {
        v.pos = here();
        if (FPos >= FText.size()) expected("a value");
        char c = FText[FPos];
        if (c == '-' || c == '+' || (c >= '0' && c <= '9') || c == '$') {
            v.kind = Value::Int;
            v.i = readInt(v.hex);
        } else if (c == '\'' || c == '#') {
            v.kind = Value::Str;
            readString(v.s);
        } else if (identStart(c)) {
            v.kind = Value::Ident;
            v.ident = dottedIdent("a value");
        } else if (c == '[') {
            v.kind = Value::SetV;
            v.names.clear();
            advance();
            skipSpace();
            if (at(']')) { advance(); return; }
            for (;;) {
                skipSpace();
                v.names.push_back(ident("a set element name"));
                skipSpace();
                if (at(',')) { advance(); continue; }
                if (at(']')) { advance(); break; }
                expected("',' or ']' in a set");
            }
        } else if (c == '(') {
            Nest nest(*this);
            v.kind = Value::List;
            v.items.clear();
            advance();
            for (;;) {
                skipSpace();
                if (at(')')) { advance(); break; }
                if (FPos >= FText.size()) expected("')' closing the list");
                v.items.emplace_back();
                readValue(v.items.back());
            }
        } else if (c == '{') {
            v.kind = Value::Binary;
            v.bytes.clear();
            advance();
            int nibble = -1;
            for (;;) {
                skipSpace();
                if (at('}')) { advance(); break; }
                if (FPos >= FText.size()) expected("'}' closing the binary data");
                char h = FText[FPos];
                int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                      : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
                if (d < 0) expected("a hexadecimal digit");
                advance();
                if (nibble < 0) nibble = d;
                else { v.bytes.push_back(static_cast<std::uint8_t>(nibble * 16 + d)); nibble = -1; }
            }
            if (nibble >= 0) expected(v.pos, "an even number of hexadecimal digits");
        } else {
            expected("a value");
        }
    }

    long long readInt(bool& hex) {
        Pos start = here();
        bool neg = false;
        if (at('-') || at('+')) { neg = at('-'); advance(); }
        hex = false;
        if (at('$')) { hex = true; advance(); }
        std::size_t s = FPos;
        unsigned long long v = 0;
        bool overflow = false;
        const unsigned base = hex ? 16 : 10;
        while (FPos < FText.size()) {
            char h = FText[FPos];
            int d = (h >= '0' && h <= '9') ? h - '0'
                  : (hex && h >= 'a' && h <= 'f') ? h - 'a' + 10
                  : (hex && h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
            if (d < 0) break;
            if (v > (~0ull - unsigned(d)) / base) overflow = true;
            else v = v * base + unsigned(d);
            ++FPos;
        }
        if (FPos == s) expected(hex ? "hexadecimal digits after '$'" : "digits");
        if (at('.')) expected("an integer (floating-point values are not supported)");
        if (FPos < FText.size() && identChar(FText[FPos])) expected("the end of the number");
        // $FFFFFFFF and larger hex values fill 64 bits as written.
        if (overflow || (!hex && v > (neg ? 0x8000000000000000ull : 0x7fffffffffffffffull)))
            expected(start, "a number that fits 64 bits");
        return neg ? static_cast<long long>(0 - v) : static_cast<long long>(v);
    }

    // 'text' with '' for a quote, #nn (decimal) or #$hh for any byte,
    // pieces joined directly or with '+' across lines.
    void readString(String& r) {
        r.clear();
        for (;;) {
            if (at('\'')) {
                advance();
                for (;;) {
                    // A run of plain characters at once.
                    std::size_t s = FPos;
                    while (FPos < FText.size() && FText[FPos] != '\'' && FText[FPos] != '\n') ++FPos;
                    r.append(FText.data() + s, FPos - s);
                    if (FPos >= FText.size() || FText[FPos] == '\n') expected("a closing quote");
                    ++FPos;  // the quote
                    if (at('\'')) { ++FPos; r += '\''; continue; }
                    break;
                }
            } else if (at('#')) {
                Pos p = here();
                advance();
                bool hex = at('$');
                if (hex) advance();
                unsigned v = 0;
                std::size_t s = FPos;
                while (FPos < FText.size()) {
                    char h = FText[FPos];
                    int d = (h >= '0' && h <= '9') ? h - '0'
                          : (hex && h >= 'a' && h <= 'f') ? h - 'a' + 10
                          : (hex && h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
                    if (d < 0) break;
                    v = v * (hex ? 16 : 10) + unsigned(d);
                    if (v > 255) expected(p, "a character code from 0 to 255");
                    ++FPos;
                }
                if (FPos == s) expected("a character code after '#'");
                r += static_cast<char>(v);
            } else {
                break;
            }
            // Pieces written side by side form one string; a '+' continues
            // it across a line break. Pieces apart are separate values (a list).
            if (at('\'') || at('#')) continue;
            Mark m = mark();
            skipSpace();
            if (at('+')) {
                advance();
                skipSpace();
                if (!at('\'') && !at('#')) expected("a string after '+'");
            } else {
                restore(m);
                break;
            }
        }
    }

    // ---- applying ----

    // Walks Font.Name to the object that holds Name.
    void applyProp(TObject* obj, std::string_view path, Pos pos, const Value& v, bool existed) {
        // A sub-object's change may show in its component (Font and ParentFont).
        if (existed && path.find('.') != std::string_view::npos) snapshot(obj);
        const TPropInfo* prop = nullptr;
        for (;;) {
            std::size_t dot = path.find('.');
            std::string_view part = path.substr(0, dot);
            prop = obj->ClassType().FindProp(part);
            if (!prop) fail(pos, "a property of " + obj->ClassName() + "; '" + String(part) + "' is unknown");
            if (dot == std::string_view::npos) break;
            if (prop->Kind() != tkClass || !prop->IsSubObject)
                fail(pos, "a property with sub-properties; " + String(part) + " has none");
            TObject* sub = prop->GetObj(obj);
            if (!sub) fail(pos, "an object in " + String(part) + ", found none");
            obj = sub;
            path = path.substr(dot + 1);
        }
        if (SameText(prop->Name, "Name") && dynamic_cast<TComponent*>(obj)) return;  // set with the header
        setValue(obj, prop, v, existed);
    }

    static Saved capture(TObject* obj, const TPropInfo* prop) {
        Saved s;
        s.obj = obj;
        s.prop = prop;
        switch (prop->Kind()) {
        case tkInteger: case tkChar: case tkEnumeration: case tkSet: s.ord = prop->GetOrd(obj); break;
        case tkString: s.str = prop->GetStr(obj); break;
        case tkClass: s.ref = prop->GetObj(obj); break;
        case tkStringList: s.list = prop->GetList(obj); break;
        case tkBinary: s.bytes = prop->GetBytes(obj); break;
        case tkMethod:
            s.method = prop->GetMethod(obj);
            s.handler = prop->GetHandlerName(obj);
            break;
        default: break;
        }
        return s;
    }

    void save(TObject* obj, const TPropInfo* prop) {
        snapshot(obj);
        FSaved.push_back(capture(obj, prop));
    }

    // Setting one property may change others (ShowHint clears
    // ParentShowHint, a font change clears ParentFont): the first time the
    // read changes an object that existed before it, its plain values
    // (ordinals, strings, references) are kept, so a rollback can put back
    // what changed on the side as well.
    static bool plain(const TPropInfo& p) {
        switch (p.Kind()) {
        case tkInteger: case tkChar: case tkEnumeration: case tkSet: return p.GetOrd && p.SetOrd;
        case tkString: return p.GetStr && p.SetStr;
        case tkClass: return !p.IsSubObject && p.GetObj && p.SetObj;
        default: return false;
        }
    }
    void snapshot(TObject* obj) {
        if (!FSnapshotted.insert(obj).second) return;
        for (const TPropInfo& p : obj->ClassType().Props)
            if (plain(p)) FSnapshot.push_back(capture(obj, &p));
    }
    static bool same(const Saved& s) {
        const TPropInfo* p = s.prop;
        switch (p->Kind()) {
        case tkInteger: case tkChar: case tkEnumeration: case tkSet: return p->GetOrd(s.obj) == s.ord;
        case tkString: return p->GetStr(s.obj) == s.str;
        case tkClass: return p->GetObj(s.obj) == s.ref;
        default: return true;
        }
    }
    static void put(const Saved& s) {
        const TPropInfo* p = s.prop;
        switch (p->Kind()) {
        case tkInteger: case tkChar: case tkEnumeration: case tkSet: p->SetOrd(s.obj, s.ord); break;
        case tkString: p->SetStr(s.obj, s.str); break;
        case tkClass: p->SetObj(s.obj, s.ref); break;
        case tkStringList: p->SetList(s.obj, s.list); break;
        case tkBinary: p->SetBytes(s.obj, s.bytes); break;
        case tkMethod: p->SetMethod(s.obj, s.method, s.handler); break;
        default: break;
        }
    }

    [[noreturn]] void wrong(const Value& v, const TPropInfo* prop, const String& expected) const {
        fail(v.pos, expected + " for " + prop->Name + " (" + prop->PropType->Name + ")");
    }

    void setValue(TObject* obj, const TPropInfo* prop, const Value& v, bool existed) {
        bool writable = prop->SetOrd || prop->SetStr || prop->SetObj || prop->SetList || prop->SetBytes || prop->SetMethod;
        if (!writable) fail(v.pos, "a writable property; " + prop->Name + " is read-only");
        // Values of objects that existed before the read are put back on
        // failure; those of created components (and their sub-objects) go
        // with them.
        if (existed) save(obj, prop);
        const TTypeInfo& t = *prop->PropType;
        try {
            switch (t.Kind) {
            case tkInteger: {
                long long x = v.i;
                if (v.kind == Value::Ident && !t.IntIdents.empty()) {
                    auto it = std::find_if(t.IntIdents.begin(), t.IntIdents.end(),
                                           [&](const auto& e) { return SameText(e.first, v.ident); });
                    if (it == t.IntIdents.end()) wrong(v, prop, "a number or a name of " + t.Name);
                    x = it->second;
                } else if (v.kind != Value::Int) {
                    wrong(v, prop, "an integer");
                }
                // A hex literal may spell a 32-bit value with its top bit set
                // ($80000000); a decimal one means the number it says.
                if (v.kind == Value::Int && v.hex && t.MinValue < 0 && t.MaxValue == 0x7fffffff && x > t.MaxValue &&
                    x <= 0xffffffffll)
                    x = static_cast<int>(static_cast<unsigned>(x));
                if (x < t.MinValue || x > t.MaxValue)
                    wrong(v, prop, "an integer from " + std::to_string(t.MinValue) + " to " + std::to_string(t.MaxValue));
                prop->SetOrd(obj, x);
                break;
            }
            case tkChar:
                if (v.kind == Value::Str && v.s.size() == 1) prop->SetOrd(obj, static_cast<unsigned char>(v.s[0]));
                else if (v.kind == Value::Int && v.i >= 0 && v.i <= 255) prop->SetOrd(obj, v.i);
                else wrong(v, prop, "one character");
                break;
            case tkEnumeration: {
                if (v.kind != Value::Ident) wrong(v, prop, "an identifier");
                long long x = t.EnumValue(v.ident);
                if (x < 0) {
                    String names;
                    for (auto& n : t.EnumNames) {
                        if (!names.empty()) names += ", ";
                        names += n;
                    }
                    wrong(v, prop, "one of " + names);
                }
                prop->SetOrd(obj, x);
                break;
            }
            case tkSet: {
                if (v.kind != Value::SetV) wrong(v, prop, "a set [a, b]");
                unsigned long long bits = 0;
                for (std::string_view n : v.names) {
                    long long x = t.CompType->EnumValue(n);
                    if (x < 0 || x > 63)
                        wrong(v, prop, "elements of " + t.CompType->Name + "; '" + String(n) + "' is not one");
                    bits |= 1ull << x;
                }
                prop->SetOrd(obj, static_cast<long long>(bits));
                break;
            }
            case tkString:
                if (v.kind != Value::Str) wrong(v, prop, "a string");
                if (t.MaxValue > 0 && v.s.size() > static_cast<std::size_t>(t.MaxValue))
                    wrong(v, prop, "a string of at most " + std::to_string(t.MaxValue) + " characters");
                prop->SetStr(obj, v.s);
                break;
            case tkClass:
                if (prop->IsSubObject) wrong(v, prop, "sub-properties (" + prop->Name + ".Name = ...)");
                if (v.kind != Value::Ident) wrong(v, prop, "a component name");
                if (SameText(v.ident, "nil")) prop->SetObj(obj, nullptr);
                else FFixups.push_back({obj, prop, String(v.ident), v.pos});
                break;
            case tkMethod: {
                if (v.kind != Value::Ident) wrong(v, prop, "a handler name");
                if (SameText(v.ident, "nil")) { prop->SetMethod(obj, std::any(), String()); break; }
                const std::any* h = FRoot->FindHandler(v.ident);
                if (!h) wrong(v, prop, "a handler of " + FRoot->ClassName() + "; '" + String(v.ident) + "' is unknown");
                prop->SetMethod(obj, *h, String(v.ident));
                break;
            }
            case tkStringList: {
                if (v.kind != Value::List) wrong(v, prop, "a list of strings ('a' 'b')");
                std::vector<String> lines;
                lines.reserve(v.items.size());
                for (auto& item : v.items) {
                    if (item.kind != Value::Str) wrong(item, prop, "a string in the list");
                    lines.push_back(item.s);
                }
                prop->SetList(obj, lines);
                break;
            }
            case tkBinary:
                if (v.kind != Value::Binary) wrong(v, prop, "binary data {...}");
                prop->SetBytes(obj, v.bytes);
                break;
            default:
                wrong(v, prop, "a property that form files can set");
            }
        } catch (const EFormFileError&) {
            throw;
        } catch (const Exception& e) {
            // A setter that refuses the value: report it where the value stands.
            fail(v.pos, "a valid value for " + prop->Name + ": " + e.Message());
        }
    }

    TComponent* resolve(const String& name) const {
        std::size_t dot = name.find('.');
        if (dot != String::npos) {
            std::string_view rootName = std::string_view(name).substr(0, dot), rest = std::string_view(name).substr(dot + 1);
            TComponent* r = SameText(rootName, FRoot->Name()) ? FRoot : FindGlobalRoot(rootName);
            return r ? r->FindComponent(rest) : nullptr;
        }
        if (TComponent* c = FRoot->FindComponent(name)) return c;
        if (SameText(name, FRoot->Name())) return FRoot;
        return FindGlobalRoot(name);
    }

    void resolveFixups() {
        for (const Fixup& f : FFixups) {
            TComponent* c = resolve(f.name);
            if (!c) fail(f.pos, "a component; '" + f.name + "' is not found");
            try {
                f.prop->SetObj(f.obj, c);
            } catch (const Exception& e) {
                fail(f.pos, "a component that fits " + f.prop->Name + ": " + e.Message());
            }
        }
    }

    void rollback() noexcept {
        // Created components go first (newest first: children before parents),
        // then the old values come back, newest change first.
        FormReadRollback::FreeCreated(FRoot, FCreated);
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            try { put(*it); } catch (...) {}
        }
        // Then whatever changed on the side, until nothing differs (a few
        // passes: one value put back may move another once more).
        for (int pass = 0; pass < 4; ++pass) {
            bool changed = false;
            for (const Saved& s : FSnapshot) {
                try {
                    if (same(s)) continue;
                    put(s);
                    changed = true;
                } catch (...) {
                }
            }
            if (!changed) break;
        }
        for (TComponent* c : FLoading) {
            c->SetComponentState(csLoading, false);
            c->SetComponentState(csReading, false);
        }
    }

    TComponent* FRoot;
    std::string_view FText;
    const String& FFile;
    std::size_t FPos = 0;
    std::int64_t FLine = 1;
    std::size_t FLineStart = 0;
    int FDepth = 0;
    Value FValue;
    const TClassInfo* FLastClass = nullptr;
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoading;  // existing components marked loading by this read
    std::vector<Saved> FSaved;
    std::vector<Saved> FSnapshot;
    std::unordered_set<const TObject*> FSnapshotted;
    std::vector<Fixup> FFixups;
};

}  // namespace

void ReadComponentFromText(TComponent* Root, std::string_view text, const String& fileName) {
    RegisterVclClasses();
    Reader(Root, text, fileName).run();
    if (!Root->Name().empty()) AddGlobalRoot(Root);
}

void ReadComponentResFile(const String& fileName, TComponent* Root) {
    ReadComponentFromText(Root, ReadWholeFile(fileName), fileName);
}

}  // namespace vcl
