// Writing form files: every stored property whose value differs from its
// declared default, sub-objects as dotted names, then the children.

#include <fstream>

#include "vcl/TypInfo.h"

namespace vcl {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t utf8Length(const String& s, std::size_t i) {
    // The lead byte alone fixes the length. Bytes 0x80 to 0xC1 give 0, being continuation bytes or
    // overlong leads. 0xF5 and above fall into the 3-byte branch here and are rejected by the next
    // test, which also stops a sequence cut off by the end of the string.
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5 || n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    // Reading s[i + 1] is in range because n is at least 2 by now.
    unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    // The second byte rules out what the bit patterns still allow: overlong forms after E0 and F0,
    // surrogates after ED, and code points above U+10FFFF after F4.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
        return 0;
    return n;
}

}  // namespace

// Printable text and valid UTF-8 stay inside quotes; every other byte is #nn.
String QuoteFormString(const String& s) {
    if (s.empty()) return "''";
    String r;
    bool open = false;
    // Quotes open and close on demand, so It's followed by a line feed becomes 'It''s'#10. A bad
    // byte advances by one only, letting a valid sequence right after it still be recognised.
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c >= 32 && c < 127 ? 1 : c >= 0x80 ? utf8Length(s, i) : 0;
        if (n) {
            if (!open) { r += '\''; open = true; }
            if (c == '\'') r += "''";
            else r.append(s, i, n);
            i += n;
        } else {
            if (open) { r += '\''; open = false; }
            r += '#';
            r += std::to_string(c);
            ++i;
        }
    }
    if (open) r += '\'';
    return r;
}

namespace {

class Writer {
public:
    explicit Writer(const TComponent* root) : FRoot(root) {}

    String run() {
        writeObject(FRoot, 0);
        // FOut is a member, so without the move it would be copied. The writer is spent
        // afterwards.
        return std::move(FOut);
    }

private:
    void indent(int depth) { FOut.append(static_cast<std::size_t>(depth) * 2, ' '); }

    // Only one owner level is written, as in Owner.Name; components owned by the root or by nobody
    // need no qualifier.
    String referenceName(const TComponent* c) const {
        if (c == FRoot) return c->Name();
        if (c->Owner() == FRoot || !c->Owner()) return c->Name();
        return c->Owner()->Name() + "." + c->Name();
    }

    void writeProps(const TObject* obj, const String& prefix, int depth) {
        for (const TPropInfo& p : obj->ClassType().Props) {
            if (!p.IsStored(obj)) continue;
            // Sub-objects are handled before the default test, so each nested property is judged
            // by itself. They add no block or indentation, just a longer prefix such as Font.
            // before the name.
            if (p.Kind() == tkClass && p.IsSubObject) {
                if (const TObject* sub = p.GetObj(obj)) writeProps(sub, prefix + p.Name + ".", depth);
                continue;
            }
            if (p.IsDefault(obj)) continue;
            String value;
            const TTypeInfo& t = *p.PropType;
            switch (t.Kind) {
            case tkInteger: {
                long long x = p.GetOrd(obj);
                value = std::to_string(x);
                // The first identifier with an equal value replaces the number.
                for (const auto& [name, v] : t.IntIdents)
                    if (v == x) { value = name; break; }
                break;
            }
            case tkChar: value = QuoteFormString(String(1, static_cast<char>(p.GetOrd(obj)))); break;
            case tkEnumeration: value = t.EnumName(p.GetOrd(obj)); break;
            case tkSet: {
                unsigned long long bits = static_cast<unsigned long long>(p.GetOrd(obj));
                value.assign(1, '[');
                bool first = true;
                // Bit i stands for EnumNames[i], so bits 5 with names a, b, c gives [a, c]. Bits
                // beyond the last name are not written.
                for (std::size_t i = 0; i < t.CompType->EnumNames.size(); ++i)
                    if (bits & (1ull << i)) {
                        value += (first ? "" : ", ") + t.CompType->EnumNames[i];
                        first = false;
                    }
                value += "]";
                break;
            }
            case tkString: value = QuoteFormString(p.GetStr(obj)); break;
            case tkClass: {
                auto* c = dynamic_cast<const TComponent*>(p.GetObj(obj));
                // This continue acts on the property loop, and since output starts only after the
                // switch, no partial line is left behind.
                if (!c || c->Name().empty()) continue;  // an unnamed object cannot be referred to
                value = referenceName(c);
                break;
            }
            case tkMethod: value = p.GetHandlerName(obj); break;
            case tkStringList: {
                value = "(";
                // Each item takes its own line one level deeper, and the closing parenthesis
                // follows the last item directly.
                for (const String& line : p.GetList(obj)) {
                    value += '\n';
                    value.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
                    value += QuoteFormString(line);
                }
                value += ")";
                break;
            }
            case tkBinary: {
                static const char* hex = "0123456789ABCDEF";
                TBytes b = p.GetBytes(obj);
                value.assign(1, '{');
                for (std::size_t i = 0; i < b.size(); ++i) {
                    // A new row starts every 32 bytes, giving 64 hex digits per row; empty data
                    // yields {}.
                    if (i % 32 == 0) {
                        value += '\n';
                        value.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
                    }
                    value += hex[b[i] >> 4];
                    value += hex[b[i] & 15];
                }
                value += "}";
                break;
            }
            default:
                continue;
            }
            indent(depth);
            FOut += prefix;
            FOut += p.Name;
            FOut += " = ";
            FOut += value;
            FOut += '\n';
        }
    }

    void writeObject(const TComponent* c, int depth) {
        indent(depth);
        FOut += "object ";
        if (!c->Name().empty()) {
            FOut += c->Name();
            FOut += ": ";
        }
        FOut += c->ClassName();
        FOut += '\n';
        writeProps(c, String(), depth + 1);
        // Children come after the properties and before this object's end, which is what expresses
        // the nesting.
        c->GetChildren([&](TComponent* child) { writeObject(child, depth + 1); }, const_cast<TComponent*>(FRoot));
        indent(depth);
        FOut += "end\n";
    }

    const TComponent* FRoot;
    String FOut;
};

}  // namespace

String WriteComponentToText(const TComponent* Root) { return Writer(Root).run(); }

void WriteComponentResFile(const String& fileName, const TComponent* Root) {
    // The text is complete before the file is opened, so an exception while building it leaves an
    // existing file untouched.
    String text = WriteComponentToText(Root);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
    out << text;
    // Closing flushes the buffer, so a late write failure shows in the stream state tested next;
    // the destructor would hide it.
    out.close();
    if (!out) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

}  // namespace vcl
