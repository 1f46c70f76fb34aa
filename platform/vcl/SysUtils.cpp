#include "vcl/SysUtils.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace vcl {

String UpperCase(std::string_view s) {
    String r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

String LowerCase(std::string_view s) {
    String r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool IsValidIdent(std::string_view s) {
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

String IntToStr(long long value) { return std::to_string(value); }

long long StrToInt(std::string_view s) {
    String t(s);
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') { base = 16; ++i; }
    else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) { base = 16; i += 2; }
    if (i >= t.size()) throw EConvertError("'" + t + "' is not a valid integer value");
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        int d = (c >= '0' && c <= '9') ? c - '0'
              : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) throw EConvertError("'" + t + "' is not a valid integer value");
        if (v > (~0ull - unsigned(d)) / unsigned(base)) throw EConvertError("'" + t + "' is not a valid integer value");
        v = v * unsigned(base) + unsigned(d);
    }
    if (v > (neg ? 0x8000000000000000ull : 0x7fffffffffffffffull))
        throw EConvertError("'" + t + "' is not a valid integer value");
    return neg ? static_cast<long long>(0 - v) : static_cast<long long>(v);
}

String Format(std::string_view format, std::initializer_list<TVarRec> args) {
    String out;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') { out += c; continue; }
        if (i + 1 < format.size() && format[i + 1] == '%') { out += '%'; ++i; continue; }
        // %[-][width][.prec]type
        size_t j = i + 1;
        String spec = "%";
        while (j < format.size() && (format[j] == '-' || (format[j] >= '0' && format[j] <= '9') || format[j] == '.'))
            spec += format[j++];
        if (j >= format.size()) throw EConvertError("Format '" + String(format) + "' invalid or incompatible with argument");
        char type = format[j];
        if (arg == args.end()) throw EConvertError("Format '" + String(format) + "' invalid or incompatible with argument");
        const TVarRec& a = *arg++;
        char buf[512];
        auto bad = [&] { return EConvertError("Format '" + String(format) + "' invalid or incompatible with argument"); };
        switch (type) {
        case 's': case 'S': {
            if (!std::holds_alternative<String>(a)) throw bad();
            const String& s = std::get<String>(a);
            // Width and precision work on bytes; do it by hand so long texts fit.
            size_t dot = spec.find('.');
            String body = s;
            if (dot != String::npos) {
                size_t prec = std::stoul("0" + spec.substr(dot + 1));
                if (body.size() > prec) body.resize(prec);
            }
            bool left = spec.size() > 1 && spec[1] == '-';
            String w = spec.substr(left ? 2 : 1, dot == String::npos ? String::npos : dot - (left ? 2 : 1));
            size_t width = w.empty() ? 0 : std::stoul(w);
            if (body.size() < width) {
                if (left) body.append(width - body.size(), ' ');
                else body.insert(0, width - body.size(), ' ');
            }
            out += body;
            break;
        }
        case 'd': case 'D': case 'u': case 'U': case 'x': case 'X': {
            if (!std::holds_alternative<long long>(a)) throw bad();
            String f = spec + (type == 'x' ? "llx" : type == 'X' ? "llX" : (type == 'u' || type == 'U') ? "llu" : "lld");
            std::snprintf(buf, sizeof buf, f.c_str(), std::get<long long>(a));
            out += buf;
            break;
        }
        case 'f': case 'g': case 'e': case 'F': case 'G': case 'E': {
            double v;
            if (std::holds_alternative<double>(a)) v = std::get<double>(a);
            else if (std::holds_alternative<long long>(a)) v = double(std::get<long long>(a));
            else throw bad();
            String f = spec + char(type | 0x20);
            std::snprintf(buf, sizeof buf, f.c_str(), v);
            out += buf;
            break;
        }
        default:
            throw bad();
        }
        i = j;
    }
    return out;
}

void FmtStr(String& Result, std::string_view format, std::initializer_list<TVarRec> args) {
    Result = Format(format, args);
}

bool FileExists(const String& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

String ExtractFileName(const String& path) {
    size_t p = path.rfind(PathDelim);
    return p == String::npos ? path : path.substr(p + 1);
}

String ExtractFilePath(const String& path) {
    size_t p = path.rfind(PathDelim);
    return p == String::npos ? String() : path.substr(0, p + 1);
}

String ExtractFileExt(const String& path) {
    String name = ExtractFileName(path);
    size_t p = name.rfind('.');
    return p == String::npos ? String() : name.substr(p);
}

std::uint32_t RandSeed = 0;

void Randomize() {
    RandSeed = static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

int RandInt(int range) {
    // A linear congruential step; the high 32 bits of seed * range give a
    // draw that is uniform over the range.
    RandSeed = RandSeed * 134775813u + 1u;
    if (range <= 0) return 0;
    return static_cast<int>((static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint32_t>(range)) >> 32);
}

EFormFileError::EFormFileError(String file, int line, int column, String what)
    : Exception((file.empty() ? String("<form>") : file) + ":" + std::to_string(line) + ":" +
                std::to_string(column) + ": " + what),
      FFile(std::move(file)), FLine(line), FColumn(column), FReason(std::move(what)) {}

}  // namespace vcl
