// Reading form files: a parser that builds a small tree with the position of
// every node, then a pass that applies it to the root. The apply pass records
// what it changed, so a failure frees what it created and puts back what it
// overwrote.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "vcl/TypInfo.h"

namespace vcl {
namespace {

struct Pos {
    int line = 1;
    int col = 1;
};

struct Value {
    enum Kind { Int, Str, Ident, SetV, List, Binary } kind = Int;
    Pos pos;
    long long i = 0;
    String s;                    // Str, Ident (dotted names stay whole)
    std::vector<String> names;   // SetV
    std::vector<Value> items;    // List
    TBytes bytes;                // Binary
};

struct PropNode {
    String name;  // dotted: Font.Name
    Pos pos;
    Value value;
};

struct ObjNode {
    String name;
    String cls;
    Pos pos;
    Pos clsPos;
    bool inherited = false;
    std::vector<PropNode> props;
    std::vector<ObjNode> children;
};

class Parser {
public:
    Parser(std::string_view text, const String& file) : FText(text), FFile(file) {}

    ObjNode parseFile() {
        skipSpace();
        ObjNode root = parseObject();
        skipSpace();
        if (FPos < FText.size()) fail("end of file after the root object's 'end'");
        return root;
    }

private:
    [[noreturn]] void fail(const String& expected) const { failAt(here(), expected); }
    [[noreturn]] void failAt(Pos p, const String& expected) const {
        String found;
        if (FPos >= FText.size()) found = "end of file";
        else {
            unsigned char c = static_cast<unsigned char>(FText[FPos]);
            found = (c >= 32 && c < 127) ? "'" + String(1, char(c)) + "'" : "byte #" + std::to_string(c);
        }
        throw EFormFileError(FFile, p.line, p.col, "expected " + expected + ", found " + found);
    }
    Pos here() const { return Pos{FLine, static_cast<int>(FPos - FLineStart) + 1}; }

    void advance() {
        if (FText[FPos] == '\n') { ++FLine; FLineStart = FPos + 1; }
        ++FPos;
    }
    void skipSpace() {
        while (FPos < FText.size()) {
            char c = FText[FPos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') advance();
            else if (c == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
            } else break;
        }
    }
    bool at(char c) const { return FPos < FText.size() && FText[FPos] == c; }
    static bool identStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }

    String ident(const char* what) {
        if (FPos >= FText.size() || !identStart(FText[FPos])) fail(what);
        std::size_t s = FPos;
        while (FPos < FText.size() && identChar(FText[FPos])) ++FPos;
        return String(FText.substr(s, FPos - s));
    }
    String dottedIdent(const char* what) {
        String r = ident(what);
        while (at('.')) {
            ++FPos;
            r += '.';
            r += ident("a name after '.'");
        }
        return r;
    }
    void expect(char c, const char* what) {
        skipSpace();
        if (!at(c)) fail(what);
        advance();
    }

    // Nesting deeper than any designed form is refused, so that hostile input
    // cannot exhaust the stack of this recursive parser.
    static constexpr int kMaxDepth = 256;
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser) {
            if (++p.FDepth > kMaxDepth) p.fail("at most " + std::to_string(kMaxDepth) + " levels of nesting");
        }
        ~Nest() { --p.FDepth; }
    };

    ObjNode parseObject() {
        Nest nest(*this);
        ObjNode n;
        n.pos = here();
        String kw = ident("'object'");
        if (SameText(kw, "inherited")) n.inherited = true;
        else if (!SameText(kw, "object") && !SameText(kw, "inline")) failAt(n.pos, "'object'");
        skipSpace();
        n.clsPos = here();
        String first = ident("a component name");
        skipSpace();
        if (at(':')) {
            advance();
            skipSpace();
            n.name = std::move(first);
            n.clsPos = here();
            n.cls = ident("a class name");
        } else {
            n.cls = std::move(first);
        }
        for (;;) {
            skipSpace();
            if (FPos >= FText.size()) fail("'end' of object " + (n.name.empty() ? n.cls : n.name));
            Pos p = here();
            std::size_t save = FPos;
            int saveLine = FLine;
            std::size_t saveStart = FLineStart;
            String word = dottedIdent("a property name, 'object' or 'end'");
            if (SameText(word, "end")) return n;
            if (SameText(word, "object") || SameText(word, "inherited") || SameText(word, "inline")) {
                FPos = save;
                FLine = saveLine;
                FLineStart = saveStart;
                n.children.push_back(parseObject());
                continue;
            }
            PropNode prop;
            prop.name = std::move(word);
            prop.pos = p;
            expect('=', "'=' after the property name");
            skipSpace();
            prop.value = parseValue();
            n.props.push_back(std::move(prop));
        }
    }

    Value parseValue() {
        Nest nest(*this);
        Value v;
        v.pos = here();
        if (FPos >= FText.size()) fail("a value");
        char c = FText[FPos];
        if (c == '-' || c == '+' || (c >= '0' && c <= '9') || c == '$') {
            v.kind = Value::Int;
            v.i = parseInt();
        } else if (c == '\'' || c == '#') {
            v.kind = Value::Str;
            v.s = parseString();
        } else if (identStart(c)) {
            v.kind = Value::Ident;
            v.s = dottedIdent("a value");
        } else if (c == '[') {
            v.kind = Value::SetV;
            advance();
            skipSpace();
            if (at(']')) { advance(); return v; }
            for (;;) {
                skipSpace();
                v.names.push_back(ident("a set element name"));
                skipSpace();
                if (at(',')) { advance(); continue; }
                if (at(']')) { advance(); break; }
                fail("',' or ']' in a set");
            }
        } else if (c == '(') {
            v.kind = Value::List;
            advance();
            for (;;) {
                skipSpace();
                if (at(')')) { advance(); break; }
                if (FPos >= FText.size()) fail("')' closing the list");
                v.items.push_back(parseValue());
            }
        } else if (c == '{') {
            v.kind = Value::Binary;
            advance();
            int nibble = -1;
            for (;;) {
                skipSpace();
                if (at('}')) { advance(); break; }
                if (FPos >= FText.size()) fail("'}' closing the binary data");
                char h = FText[FPos];
                int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                      : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
                if (d < 0) fail("a hexadecimal digit");
                advance();
                if (nibble < 0) nibble = d;
                else { v.bytes.push_back(static_cast<std::uint8_t>(nibble * 16 + d)); nibble = -1; }
            }
            if (nibble >= 0) failAt(v.pos, "an even number of hexadecimal digits");
        } else {
            fail("a value");
        }
        return v;
    }

    long long parseInt() {
        Pos start = here();
        bool neg = false;
        if (at('-') || at('+')) { neg = at('-'); advance(); }
        bool hex = false;
        if (at('$')) { hex = true; advance(); }
        std::size_t s = FPos;
        unsigned long long v = 0;
        bool overflow = false;
        while (FPos < FText.size()) {
            char h = FText[FPos];
            int d = (h >= '0' && h <= '9') ? h - '0'
                  : (hex && h >= 'a' && h <= 'f') ? h - 'a' + 10
                  : (hex && h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
            if (d < 0) break;
            unsigned base = hex ? 16 : 10;
            if (v > (~0ull - unsigned(d)) / base) overflow = true;
            else v = v * base + unsigned(d);
            ++FPos;
        }
        if (FPos == s) fail(hex ? "hexadecimal digits after '$'" : "digits");
        if (at('.')) fail("an integer (floating-point values are not supported)");
        if (FPos < FText.size() && identChar(FText[FPos])) fail("the end of the number");
        // $FFFFFFFF and larger hex values fill 64 bits as written.
        if (overflow || (!hex && v > (neg ? 0x8000000000000000ull : 0x7fffffffffffffffull)))
            failAt(start, "a number that fits 64 bits");
        long long r = static_cast<long long>(v);
        return neg ? static_cast<long long>(0 - v) : r;
    }

    // 'text' with '' for a quote, #nn (decimal) or #$hh for any byte,
    // pieces joined directly or with '+' across lines.
    String parseString() {
        String r;
        for (;;) {
            if (at('\'')) {
                advance();
                for (;;) {
                    if (FPos >= FText.size() || FText[FPos] == '\n') fail("a closing quote");
                    char c = FText[FPos];
                    advance();
                    if (c == '\'') {
                        if (at('\'')) { advance(); r += '\''; continue; }
                        break;
                    }
                    r += c;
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
                    if (v > 255) failAt(p, "a character code from 0 to 255");
                    ++FPos;
                }
                if (FPos == s) fail("a character code after '#'");
                r += static_cast<char>(v);
            } else {
                break;
            }
            // Pieces written side by side form one string; a '+' continues
            // it across a line break. Pieces apart are separate values (a list).
            if (at('\'') || at('#')) continue;
            std::size_t save = FPos;
            int saveLine = FLine;
            std::size_t saveStart = FLineStart;
            skipSpace();
            if (at('+')) {
                advance();
                skipSpace();
                if (!at('\'') && !at('#')) fail("a string after '+'");
            } else {
                FPos = save;
                FLine = saveLine;
                FLineStart = saveStart;
                break;
            }
        }
        return r;
    }

    std::string_view FText;
    const String& FFile;
    std::size_t FPos = 0;
    int FLine = 1;
    std::size_t FLineStart = 0;
    int FDepth = 0;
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
};

struct Fixup {
    TObject* obj;
    const TPropInfo* prop;
    String name;
    Pos pos;
};

class Applier {
public:
    Applier(TComponent* root, const String& file) : FRoot(root), FFile(file) {}

    void run(const ObjNode& node) {
        try {
            applyRoot(node);
            resolveFixups();
        } catch (...) {
            rollback();
            throw;
        }
        for (TComponent* c : FLoading) c->SetComponentState(csReading, false);
        for (TComponent* c : FCreated) c->SetComponentState(csReading, false);
        // Loaded runs once everything is in place; the root last.
        for (TComponent* c : FCreated) c->Loaded();
        for (TComponent* c : FLoading)
            if (c != FRoot) c->Loaded();
        FRoot->Loaded();
    }

private:
    [[noreturn]] void fail(Pos p, const String& what) const { throw EFormFileError(FFile, p.line, p.col, what); }

    void applyRoot(const ObjNode& node) {
        const TClassInfo* cls = FindClass(node.cls);
        bool fits = false;
        for (const TClassInfo* c = &FRoot->ClassType(); c; c = c->Parent)
            if (SameText(c->Name, node.cls)) fits = true;
        if (!fits) {
            if (!cls) fail(node.clsPos, "a class name; '" + node.cls + "' is not registered");
            fail(node.clsPos, "class " + FRoot->ClassName() + " (or an ancestor), found " + node.cls);
        }
        markLoading(FRoot);
        if (!node.name.empty() && node.name != FRoot->Name()) {
            save(FRoot, FRoot->ClassType().FindProp("Name"));
            try {
                FRoot->SetName(node.name);
            } catch (const Exception& e) {
                fail(node.pos, e.Message());
            }
        }
        applyBody(FRoot, node, true);
    }

    // Components that existed before the read.
    void markLoading(TComponent* c) {
        if (c->ComponentState().Contains(csLoading)) return;
        c->SetComponentState(csLoading, true);
        c->SetComponentState(csReading, true);
        FLoading.push_back(c);
    }

    void applyBody(TComponent* comp, const ObjNode& node, bool existed) {
        for (const PropNode& p : node.props) applyProp(comp, p, existed);
        for (const ObjNode& child : node.children) applyChild(comp, child);
    }

    void applyChild(TComponent* parent, const ObjNode& node) {
        TComponent* c = nullptr;
        bool existed = false;
        if (node.inherited) {
            c = FRoot->FindComponent(node.name);
            if (!c) fail(node.pos, "an inherited component named " + node.name);
            existed = true;
            markLoading(c);
        } else {
            const TClassInfo* cls = FindClass(node.cls);
            if (!cls) fail(node.clsPos, "a registered class; '" + node.cls + "' is unknown");
            if (!cls->Create) fail(node.clsPos, "a component class; " + node.cls + " cannot be created");
            if (!node.name.empty() && FRoot->FindComponent(node.name))
                fail(node.pos, "a unique name; a component named " + node.name + " already exists");
            c = cls->Create(FRoot);
            FCreated.push_back(c);
            c->SetComponentState(csLoading, true);
            c->SetComponentState(csReading, true);
            try {
                c->SetName(node.name);
                c->SetParentComponent(parent);
            } catch (const EFormFileError&) {
                throw;
            } catch (const Exception& e) {
                fail(node.pos, e.Message());
            }
        }
        applyBody(c, node, existed);
    }

    // Walks Font.Name to the object that holds Name.
    void applyProp(TObject* obj, const PropNode& p, bool existed) {
        std::string_view path = p.name;
        const TPropInfo* prop = nullptr;
        for (;;) {
            std::size_t dot = path.find('.');
            std::string_view part = path.substr(0, dot);
            prop = obj->ClassType().FindProp(part);
            if (!prop) fail(p.pos, "a property of " + obj->ClassName() + "; '" + String(part) + "' is unknown");
            if (dot == std::string_view::npos) break;
            if (prop->Kind() != tkClass || !prop->IsSubObject)
                fail(p.pos, "a property with sub-properties; " + String(part) + " has none");
            TObject* sub = prop->GetObj(obj);
            if (!sub) fail(p.pos, "an object in " + String(part) + ", found none");
            obj = sub;
            path = path.substr(dot + 1);
        }
        if (SameText(prop->Name, "Name") && dynamic_cast<TComponent*>(obj)) return;  // set with the header
        setValue(obj, prop, p.value, existed);
    }

    void save(TObject* obj, const TPropInfo* prop) {
        Saved s;
        s.obj = obj;
        s.prop = prop;
        switch (prop->Kind()) {
        case tkInteger: case tkChar: case tkEnumeration: case tkSet: s.ord = prop->GetOrd(obj); break;
        case tkString: s.str = prop->GetStr(obj); break;
        case tkClass: s.ref = prop->GetObj(obj); break;
        case tkStringList: s.list = prop->GetList(obj); break;
        case tkBinary: s.bytes = prop->GetBytes(obj); break;
        case tkMethod: s.method = prop->GetMethod(obj); break;
        default: break;
        }
        FSaved.push_back(std::move(s));
    }

    [[noreturn]] void wrong(const Value& v, const TPropInfo* prop, const String& expected) const {
        fail(v.pos, "" + expected + " for " + prop->Name + " (" + prop->PropType->Name + ")");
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
                                           [&](const auto& e) { return SameText(e.first, v.s); });
                    if (it == t.IntIdents.end()) wrong(v, prop, "a number or a name of " + t.Name);
                    x = it->second;
                } else if (v.kind != Value::Int) {
                    wrong(v, prop, "an integer");
                }
                // Hex literals may spell a 32-bit value with its top bit set ($80000000).
                if (t.MinValue < 0 && t.MaxValue == 0x7fffffff && x > t.MaxValue && x <= 0xffffffffll)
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
                long long x = t.EnumValue(v.s);
                if (x < 0) {
                    String names;
                    for (auto& n : t.EnumNames) names += (names.empty() ? "" : ", ") + n;
                    wrong(v, prop, "one of " + names);
                }
                prop->SetOrd(obj, x);
                break;
            }
            case tkSet: {
                if (v.kind != Value::SetV) wrong(v, prop, "a set [a, b]");
                unsigned long long bits = 0;
                for (auto& n : v.names) {
                    long long x = t.CompType->EnumValue(n);
                    if (x < 0) wrong(v, prop, "elements of " + t.CompType->Name + "; '" + n + "' is not one");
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
                if (SameText(v.s, "nil")) prop->SetObj(obj, nullptr);
                else FFixups.push_back({obj, prop, v.s, v.pos});
                break;
            case tkMethod: {
                if (v.kind != Value::Ident) wrong(v, prop, "a handler name");
                if (SameText(v.s, "nil")) { prop->SetMethod(obj, std::any(), String()); break; }
                const std::any* h = FRoot->FindHandler(v.s);
                if (!h) wrong(v, prop, "a handler of " + FRoot->ClassName() + "; '" + v.s + "' is unknown");
                prop->SetMethod(obj, *h, v.s);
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
            String rootName = name.substr(0, dot), rest = name.substr(dot + 1);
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
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) {
            try { delete *it; } catch (...) {}
        }
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            const Saved& s = *it;
            const TPropInfo* p = s.prop;
            try {
                switch (p->Kind()) {
                case tkInteger: case tkChar: case tkEnumeration: case tkSet: p->SetOrd(s.obj, s.ord); break;
                case tkString: p->SetStr(s.obj, s.str); break;
                case tkClass: p->SetObj(s.obj, s.ref); break;
                case tkStringList: p->SetList(s.obj, s.list); break;
                case tkBinary: p->SetBytes(s.obj, s.bytes); break;
                case tkMethod: p->SetMethod(s.obj, s.method, String()); break;
                default: break;
                }
            } catch (...) {
            }
        }
        for (TComponent* c : FLoading) {
            c->SetComponentState(csLoading, false);
            c->SetComponentState(csReading, false);
        }
    }

    TComponent* FRoot;
    const String& FFile;
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoading;  // existing components marked loading by this read
    std::vector<Saved> FSaved;
    std::vector<Fixup> FFixups;
};

}  // namespace

void ReadComponentFromText(TComponent* Root, std::string_view text, const String& fileName) {
    RegisterVclClasses();
    ObjNode node = Parser(text, fileName).parseFile();
    Applier(Root, fileName).run(node);
    if (!Root->Name().empty()) AddGlobalRoot(Root);
}

void ReadComponentResFile(const String& fileName, TComponent* Root) {
    ReadComponentFromText(Root, ReadWholeFile(fileName), fileName);
}

}  // namespace vcl
