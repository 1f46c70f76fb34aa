/*
 * Sets a component's properties from option text such as --Name=VALUE or --Sub.Name=VALUE, using
 * the property tables of its class. SetProperty has ResolvePath walk the dotted path to an object
 * and a property, parses the text by the property's kind and stores the result through the setter.
 * OptionRows walks the same tables the other way and lists path, expected form and current value.
 * A bad path, value or input file ends in an EUsageError that names its cause. The one state kept
 * between calls is in TInputs, which remembers who consumed standard input, so the options of one
 * command line must share a single TInputs.
 */
#include "PropertyOptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "vcl/Classes.h"

namespace zelcli {

namespace {

using vcl::String;

// Compares addresses, not names: only the one built-in Boolean type object passes, and a separate
// enumeration that also has the names False and True does not.
bool IsBoolean(const vcl::TTypeInfo& t) { return &t == &vcl::BuiltinTypes::Boolean(); }

// The one data property (lines or bytes) of a sub-object's class, if it has
// exactly one: `--Tips=@FILE` then means `--Tips.Strings=@FILE`.
const vcl::TPropInfo* SoleData(const vcl::TObject* obj) {
    const vcl::TPropInfo* found = nullptr;
    for (const vcl::TPropInfo& p : obj->ClassType().Props)
        if (p.Kind() == vcl::tkStringList || p.Kind() == vcl::tkBinary) {
            // A second data property makes the short form ambiguous, so the answer is the same as
            // for none.
            if (found) return nullptr;
            found = &p;
        }
    return found;
}

// A kind counts as settable only when the setter SetProperty will use for it is present.
// Sub-objects are not replaced as a whole, only through their own properties, and events fall to
// the default.
bool Settable(const vcl::TPropInfo& p) {
    switch (p.Kind()) {
    case vcl::tkInteger: case vcl::tkChar: case vcl::tkEnumeration: case vcl::tkSet: return bool(p.SetOrd);
    case vcl::tkString: return bool(p.SetStr);
    case vcl::tkStringList: return bool(p.SetList);
    case vcl::tkBinary: return bool(p.SetBytes);
    case vcl::tkClass: return !p.IsSubObject && bool(p.SetObj);
    default: return false;
    }
}

String Trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return String(s.substr(b, e - b));
}

// A whole decimal, $hex or 0x hex number; false for anything else.
bool ParseInteger(std::string_view s, long long& out) {
    String t = Trimmed(s);
    if (t.empty()) return false;
    int base = 10;
    std::size_t i = 0;
    bool neg = false;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    // After a lone sign i equals the length; compare accepts that position and simply finds no
    // "$".
    if (t.compare(i, 1, "$") == 0) {
        base = 16;
        i += 1;
    } else if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left after the sign or prefix, as in "-", "$" or "0x".
    if (i >= t.size()) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(t.c_str() + i, &end, base);
    // strtoull itself would skip blanks and take another sign, so the first character must be a
    // digit: "--5" and "- 5" fail here. A leftover such as the "a" in "12a" fails through end, and
    // overflow through errno, which is why errno is cleared first.
    if (errno || *end || !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    // Keeps the magnitude within long long, so neither the cast nor the negation can overflow.
    if (v > static_cast<unsigned long long>(LLONG_MAX)) return false;
    out = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

String Join(const std::vector<String>& names, const char* sep) {
    String out;
    for (const String& n : names) {
        if (!out.empty()) out += sep;
        out += n;
    }
    return out;
}

String RangeText(const vcl::TTypeInfo& t) {
    // Limits that span all of int or all of long long say nothing useful to a user, so they are
    // not spelled out.
    if (t.MinValue == INT_MIN && t.MaxValue == INT_MAX) return "an integer";
    if (t.MinValue == LLONG_MIN && t.MaxValue == LLONG_MAX) return "an integer";
    return "an integer from " + vcl::IntToStr(t.MinValue) + " to " + vcl::IntToStr(t.MaxValue);
}

// What a value of the property may be, as the error messages and --help say it.
String Expected(const vcl::TPropInfo& p) {
    const vcl::TTypeInfo& t = *p.PropType;
    switch (p.Kind()) {
    case vcl::tkInteger:
        if (!t.IntIdents.empty()) return t.Name + ": a number ($hex) or a name such as " + t.IntIdents.front().first;
        return RangeText(t);
    case vcl::tkChar: return "one character, or #N for the character of code N";
    case vcl::tkEnumeration: return IsBoolean(t) ? "True or False" : "one of " + Join(t.EnumNames, ", ");
    case vcl::tkSet:
        return "a set [a,b] of " + (t.CompType ? Join(t.CompType->EnumNames, ", ") : String());
    case vcl::tkString:
        return t.MaxValue > 0 ? "a text of at most " + vcl::IntToStr(t.MaxValue) + " bytes, or @FILE" : "a text, or @FILE";
    case vcl::tkStringList: return "lines: a text (one item a line), @FILE or @-";
    case vcl::tkBinary: return "@FILE (its bytes, such as a picture file)";
    case vcl::tkClass: return "the name of a component, or nil";
    default: return t.Name;
    }
}

// Being noreturn, it can stand in any branch of SetProperty's switch, and the code after it may
// rely on a valid value. The optional reason goes in brackets after the expected form.
[[noreturn]] void Refuse(std::string_view path, std::string_view text, const vcl::TPropInfo& p, const String& why = {}) {
    String msg = "--" + String(path) + "=" + String(text) + ": " + p.Name + " expects " + Expected(p);
    if (!why.empty()) msg += " (" + why + ")";
    throw EUsageError(msg);
}

// Blanks, control codes, bytes from 127 up and '#' itself are written by code, so a space shows as
// #32 and '#' as #35. SetProperty reads that form back.
String FormatChar(long long c) {
    if (c > 32 && c < 127 && c != '#') return String(1, static_cast<char>(c));
    String out = "#";
    out += vcl::IntToStr(c);
    return out;
}

String SetText(const vcl::TTypeInfo& t, long long bits) {
    std::vector<String> names;
    const vcl::TTypeInfo* e = t.CompType;
    // A set is a 64-bit mask with one bit per ordinal, hence the bound of 64. With elements a, b,
    // c at ordinals 0 to 2, bits 5 gives [a,c]. Without an element type the loop does not start
    // and the text is [].
    for (long long v = e ? e->MinValue : 0; e && v <= e->MaxValue && v < 64; ++v)
        if (bits & (1LL << v)) names.push_back(e->EnumName(v));
    String out = "[";
    out += Join(names, ",");
    out += ']';
    return out;
}

// Gives the value for display and calls the getter of the property's kind untested, so that getter
// must exist. Long data is summed up as a count of lines or bytes instead of being shown.
String CurrentText(const vcl::TObject* obj, const vcl::TPropInfo& p) {
    const vcl::TTypeInfo& t = *p.PropType;
    switch (p.Kind()) {
    case vcl::tkInteger: {
        long long v = p.GetOrd(obj);
        // The first name with this value wins when several share it.
        for (const auto& [name, value] : t.IntIdents)
            if (value == v) return name;
        return vcl::IntToStr(v);
    }
    case vcl::tkChar: return FormatChar(p.GetOrd(obj));
    case vcl::tkEnumeration: return t.EnumName(p.GetOrd(obj));
    case vcl::tkSet: return SetText(t, p.GetOrd(obj));
    case vcl::tkString: {
        String out = "'";
        out += p.GetStr(obj);
        out += '\'';
        return out;
    }
    case vcl::tkStringList: {
        std::size_t n = p.GetList(obj).size();
        return n == 1 ? String("1 line") : vcl::IntToStr(static_cast<long long>(n)) + " lines";
    }
    case vcl::tkBinary: {
        std::size_t n = p.GetBytes(obj).size();
        return n ? vcl::IntToStr(static_cast<long long>(n)) + " bytes" : String("empty");
    }
    case vcl::tkClass: {
        // The cast yields null for an empty reference and for an object that is not a component;
        // both show as nil.
        auto* c = dynamic_cast<const vcl::TComponent*>(p.GetObj(obj));
        return c ? c->Name() : String("nil");
    }
    default: return {};
    }
}

void CollectRows(const vcl::TObject* obj, const String& prefix, int depth, std::vector<TOptionRow>& rows) {
    for (const vcl::TPropInfo& p : obj->ClassType().Props) {
        if (p.Kind() == vcl::tkClass && p.IsSubObject) {
            const vcl::TObject* sub = p.GetObj ? p.GetObj(obj) : nullptr;
            // The root is depth 0, so rows reach through at most three sub-objects, as in
            // A.B.C.Name. The limit also ends the walk if sub-objects refer back to each other.
            // ResolvePath has no such limit.
            if (sub && depth < 3) CollectRows(sub, prefix + p.Name + ".", depth + 1, rows);
            continue;
        }
        if (!Settable(p)) continue;
        // A reference to another component means nothing without a form file
        // that holds one; only listed inside one.
        if (p.Kind() == vcl::tkClass && !dynamic_cast<const vcl::TComponent*>(obj)) continue;
        rows.push_back({prefix + p.Name, Expected(p), CurrentText(obj, p)});
    }
}

}  // namespace

// Each round looks up one part of the path in the current object; a part followed by a dot must be
// a sub-object, which becomes the object for the next round. The returned target points into the
// live object and its class table, so it is valid only as long as they are.
TPropTarget ResolvePath(vcl::TObject* root, std::string_view path) {
    vcl::TObject* obj = root;
    std::string_view rest = path;
    while (true) {
        auto dot = rest.find('.');
        std::string_view part = rest.substr(0, dot);
        const vcl::TPropInfo* p = vcl::GetPropInfo(obj, part);
        if (!p || p->Kind() == vcl::tkMethod) {
            // The part of the path already walked, without its dot: for A.B.C failing at B, rest
            // is "B.C" and 5 - 3 - 1 leaves "A".
            String where = obj == root ? String() : " of " + String(path.substr(0, path.size() - rest.size() - 1));
            throw EUsageError("unknown option --" + String(path) + ": " + obj->ClassName() + where +
                              " has no property " + String(part));
        }
        if (dot == std::string_view::npos) {
            if (p->Kind() == vcl::tkClass && p->IsSubObject) {
                vcl::TObject* sub = p->GetObj ? p->GetObj(obj) : nullptr;
                if (const vcl::TPropInfo* data = sub ? SoleData(sub) : nullptr) return {sub, data};
                throw EUsageError("--" + String(path) + " is an object: set its properties (--" + String(path) +
                                  ".NAME=VALUE)");
            }
            if (!Settable(*p)) throw EUsageError("--" + String(path) + ": " + p->Name + " cannot be set");
            return {obj, p};
        }
        vcl::TObject* sub = p->Kind() == vcl::tkClass && p->IsSubObject && p->GetObj ? p->GetObj(obj) : nullptr;
        if (!sub) throw EUsageError("unknown option --" + String(path) + ": " + p->Name + " has no properties");
        obj = sub;
        rest = rest.substr(dot + 1);
    }
}

vcl::String TInputs::File(const vcl::String& path) const {
    try {
        return vcl::ReadWholeFile(path);
    } catch (const vcl::Exception& e) {
        // Turns a read failure into the error type used for bad options, keeping its message.
        throw EUsageError(e.Message());
    }
}

vcl::String TInputs::Stdin(const vcl::String& reader) {
    // Standard input can be read to its end only once, so a second reader is refused, with both
    // named. The reader is recorded before reading, so an attempt that fails counts too; its text
    // must not be empty, since empty means unused.
    if (!FStdinReader.empty())
        throw EUsageError(reader + " and " + FStdinReader + " both read standard input; give one of them a file");
    FStdinReader = reader;
    String all;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(0, buf, sizeof buf);
        // A signal interrupted the read before any data came; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EUsageError(reader + ": cannot read standard input: " + std::strerror(errno));
        if (n == 0) break;
        all.append(buf, static_cast<std::size_t>(n));
    }
    return all;
}

bool TakesBareOption(const TPropTarget& t) {
    return t.Prop->Kind() == vcl::tkEnumeration && IsBoolean(*t.Prop->PropType);
}

// The path is resolved first, so an unknown option is reported before its value is looked at or a
// file is read.
void SetProperty(vcl::TComponent* root, std::string_view path, std::string_view text, TInputs& inputs) {
    TPropTarget target = ResolvePath(root, path);
    const vcl::TPropInfo& p = *target.Prop;
    const vcl::TTypeInfo& t = *p.PropType;
    vcl::TObject* obj = target.Object;
    const String option = "--" + String(path);

    // @FILE and @- read the value; @@ stands for a leading @ of the value itself.
    auto fromSource = [&](bool& read) -> String {
        read = false;
        // Must come before the single @ test: "@@x" is the literal text "@x", not a file named
        // "@x".
        if (text.size() >= 2 && text.substr(0, 2) == "@@") return String(text.substr(1));
        if (text.empty() || text[0] != '@') return String(text);
        read = true;
        String src(text.substr(1));
        if (src.empty()) Refuse(path, text, p, "@ needs a file name");
        return src == "-" ? inputs.Stdin(option + "=@-") : inputs.File(src);
    };

    try {
        switch (p.Kind()) {
        case vcl::tkInteger: {
            long long v = 0;
            String name = Trimmed(text);
            // Names go first, ignoring case; only other text is parsed as a number. For a type
            // with names the declared range is not checked here, so a number outside it goes on to
            // the setter.
            auto it = std::find_if(t.IntIdents.begin(), t.IntIdents.end(),
                                   [&](const auto& id) { return vcl::SameText(id.first, name); });
            if (it != t.IntIdents.end()) v = it->second;
            else if (!ParseInteger(text, v)) Refuse(path, text, p);
            else if (t.IntIdents.empty() && (v < t.MinValue || v > t.MaxValue)) Refuse(path, text, p);
            vcl::SetOrdProp(obj, &p, v);
            break;
        }
        case vcl::tkChar: {
            long long v = 0;
            // The text is not trimmed, so a single space is a valid character. A lone "#" is taken
            // here as itself; with more after it, it introduces a code, so "#65" and "#$41" both
            // give 'A'.
            if (text.size() == 1) v = static_cast<unsigned char>(text[0]);
            else if (text.size() > 1 && text[0] == '#' && ParseInteger(text.substr(1), v) && v >= 0 && v <= 255) {
            } else Refuse(path, text, p);
            vcl::SetOrdProp(obj, &p, v);
            break;
        }
        case vcl::tkEnumeration: {
            long long v = t.EnumValue(Trimmed(text));
            if (v < 0) Refuse(path, text, p);
            vcl::SetOrdProp(obj, &p, v);
            break;
        }
        case vcl::tkSet: {
            String s = Trimmed(text);
            if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
            unsigned long long bits = 0;
            std::size_t start = 0;
            // The bound includes s.size() so that empty text and a trailing comma get one last,
            // empty round, which ends the loop: "[]" clears the set and "a," equals "a". An empty
            // element before a comma, as in "a,,b", is refused. With a and c at ordinals 0 and 2,
            // "[a,c]" gives 1 | 4 = 5.
            while (start <= s.size()) {
                std::size_t comma = s.find(',', start);
                String name = Trimmed(std::string_view(s).substr(start, comma == String::npos ? String::npos : comma - start));
                if (!name.empty()) {
                    long long x = t.CompType ? t.CompType->EnumValue(name) : -1;
                    if (x < 0 || x > 63) Refuse(path, text, p, "'" + name + "' is not one");
                    bits |= 1ull << x;
                } else if (comma != String::npos) {
                    Refuse(path, text, p, "an empty element");
                }
                if (comma == String::npos) break;
                start = comma + 1;
            }
            vcl::SetOrdProp(obj, &p, static_cast<long long>(bits));
            break;
        }
        case vcl::tkString: {
            bool read = false;
            String v = fromSource(read);
            // A file's text without the line break that ends its last line.
            if (read && !v.empty() && v.back() == '\n') {
                v.pop_back();
                if (!v.empty() && v.back() == '\r') v.pop_back();
            }
            // Measured in bytes after the line break is dropped, so a file's final newline does
            // not count against the limit. A limit of 0 means none.
            if (t.MaxValue > 0 && v.size() > static_cast<std::size_t>(t.MaxValue)) Refuse(path, text, p, "too long");
            p.SetStr(obj, v);
            break;
        }
        case vcl::tkStringList: {
            bool read = false;
            vcl::TStringList lines;
            // The flag goes unused here: a file's last line break needs no trimming of its own, as
            // the text is split into lines.
            lines.SetText(fromSource(read));
            p.SetList(obj, lines.Lines());
            break;
        }
        case vcl::tkBinary: {
            // Bytes come only from a source; plain text and the "@@" escape are refused before
            // anything is read.
            if (text.empty() || text[0] != '@' || text.substr(0, 2) == "@@") Refuse(path, text, p);
            bool read = false;
            String bytes = fromSource(read);
            p.SetBytes(obj, vcl::TBytes(bytes.begin(), bytes.end()));
            break;
        }
        case vcl::tkClass: {
            String name = Trimmed(text);
            // Tested before the lookup, so "nil" clears the reference even if a component has that
            // name.
            if (vcl::SameText(name, "nil")) {
                p.SetObj(obj, nullptr);
                break;
            }
            // A component the root owns, or one beside it (as a form file's references name them).
            vcl::TComponent* c = root->FindComponent(name);
            if (!c && root->Owner()) c = root->Owner()->FindComponent(name);
            if (!c) Refuse(path, text, p, "no component " + name);
            p.SetObj(obj, c);
            break;
        }
        default:
            Refuse(path, text, p);
        }
    } catch (const EUsageError&) {
        // A refusal from the switch already carries its full message; rethrowing it keeps the next
        // handler from wrapping it again.
        throw;
    } catch (const vcl::Exception& e) {
        // A setter that refuses the value.
        Refuse(path, text, p, e.Message());
    }
}

std::vector<TOptionRow> OptionRows(const vcl::TObject* obj) {
    std::vector<TOptionRow> rows;
    CollectRows(obj, {}, 0, rows);
    return rows;
}

// Lists the events of the object itself, not those of its sub-objects. They are kept apart from
// OptionRows because no text can set them: ResolvePath treats an event's name as unknown.
std::vector<vcl::String> EventNames(const vcl::TObject* obj) {
    std::vector<String> names;
    for (const vcl::TPropInfo& p : obj->ClassType().Props)
        if (p.Kind() == vcl::tkMethod) names.push_back(p.Name);
    return names;
}

}  // namespace zelcli
