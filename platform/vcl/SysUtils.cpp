/*
 * Supplies the library's byte-oriented text handling, number conversion, formatted output, bounded
 * file reading and pseudo-random draws. These are free functions that keep nothing between calls,
 * except the random draws, which share the global RandSeed, so each depends on the one before.
 * UTF-8 checking runs the decoder along the text, with a quick path for ASCII. Reading a whole
 * file goes in stages: free memory sets the limit, the opened file's kind and size are checked,
 * then a loop collects the bytes. Conversion, formatting and reading report failure by throwing,
 * with the offending input in the message.
 */
#include "vcl/SysUtils.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <new>
#include <cstdio>
#include <vector>

namespace vcl {

// Needs i < s.size(), since s[i] is read before any bound is checked. On a result of 0, cp may
// hold a partly built value, so use it only when the length is not 0. Example: E2 82 AC starts
// with cp = 2, becomes 0x82 after the second byte and 0x20AC after the third.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms. They fall through to
    // the final else, as do stray continuation bytes (80 to BF) and F5 to FF.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;  // no overlong forms
        if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed, and the loop below may then
    // read its bytes without further checks.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = at(i + k);
        // Only the second byte has the narrowed range lo to hi. ED A0 80 would decode to the
        // surrogate D800, but A0 is above hi = 9F, so it is refused.
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return n;
}

bool IsUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time: most text is made of them.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            // One set top bit means a non-ASCII byte somewhere in the eight. i stays at the start
            // of the block, and the decoder below steps through it one character at a time until a
            // block is pure ASCII again.
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        // The fast loop can end exactly at n, where DecodeUtf8 must not be called.
        if (i >= n) break;
        char32_t cp;
        std::size_t len = DecodeUtf8(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Reads at r and writes at w in the same buffer. w never passes r, so no unread byte is
// overwritten. "a\r\nb\rc" becomes "a\nb\nc": the first break moves r to 3 and w to 2, and the
// later pieces slide down by one.
void NormalizeLineBreaks(String& s, std::size_t Skip) {
    char* d = s.data();
    const std::size_t n = s.size();
    // A Skip beyond the end is cut to the length, which leaves an empty string.
    std::size_t r = std::min(Skip, n), w = 0;
    while (r < n) {
        const void* cr = std::memchr(d + r, '\r', n - r);
        const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - d) : n;
        if (w != r) std::memmove(d + w, d + r, end - r);
        w += end - r;
        r = end;
        if (r < n) {
            d[w++] = '\n';
            // CR LF is consumed as a pair so that it yields one line feed and not two. A CR as the
            // last byte has no partner to look at and counts alone.
            r += (r + 1 < n && d[r + 1] == '\n') ? 2 : 1;
        }
    }
    s.resize(w);
}

// The reverse of DecodeUtf8. c is not checked, so it must be a code point outside the surrogates
// and at most U+10FFFF for the result to pass IsUtf8. Example: 0xE9 gives C3 (0xC0 | 3) and A9
// (0x80 | 0x29).
void AppendUtf8(String& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Works without the locale, and the bytes of multi-byte UTF-8 sequences are outside a-z, so
// well-formed text stays well-formed and keeps its length.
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

// Must fold case exactly as SameText does: two keys that compare equal but hash differently would
// not find each other in a map.
std::size_t TextHash::operator()(std::string_view s) const {
    // FNV-1a over the upper-cased bytes.
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 32);
        h = (h ^ u) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

bool IsValidIdent(std::string_view s) {
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    // Only the first character is barred from being a digit. The loop below accepts digits and
    // rejects spaces, dots and non-ASCII bytes.
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

void WipeString(String& s) noexcept {
    // The whole room, not just the text: a shorter value may have replaced
    // a longer one in place.
    s.resize(s.capacity());
    // Growing to the capacity above does not reallocate, so this clears the very buffer that held
    // the text. An ordinary fill before clear() could be optimised away.
    explicit_bzero(s.data(), s.size());
    s.clear();
}

String IntToStr(long long value) { return std::to_string(value); }

// Accepts an optional sign, then decimal digits, or hexadecimal ones after $ or 0x: "$FF" is 255
// and "-0x10" is -16. Blanks are not trimmed and raise EConvertError like any other stray
// character.
long long StrToInt(std::string_view s) {
    String t(s);
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') { base = 16; ++i; }
    else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) { base = 16; i += 2; }
    // Catches empty text as well as a sign or a base prefix with no digits after it.
    if (i >= t.size()) throw EConvertError("'" + t + "' is not a valid integer value");
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        int d = (c >= '0' && c <= '9') ? c - '0'
              : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) throw EConvertError("'" + t + "' is not a valid integer value");
        // Tests before multiplying whether v * base + d would pass the unsigned 64-bit maximum,
        // since afterwards the wrapped result could look valid.
        if (v > (~0ull - unsigned(d)) / unsigned(base)) throw EConvertError("'" + t + "' is not a valid integer value");
        v = v * unsigned(base) + unsigned(d);
    }
    // The negative side reaches one further: 9223372036854775808 is accepted only with a minus
    // sign. This holds for hexadecimal too, so $FFFFFFFFFFFFFFFF is refused rather than read as
    // -1.
    if (v > (neg ? 0x8000000000000000ull : 0x7fffffffffffffffull))
        throw EConvertError("'" + t + "' is not a valid integer value");
    // Negating while still unsigned avoids signed overflow for the lowest value.
    return neg ? static_cast<long long>(0 - v) : static_cast<long long>(v);
}

namespace {

// printf into a String of the size the result needs.
template <class V>
String printfValue(const String& directive, V value) {
    // The first call only measures. The directive's length modifier and type must match V, which
    // the compiler cannot check for a format built at run time.
    int n = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (n <= 0) return String();
    // One byte more than the text, for the terminator snprintf writes. The resize below drops it
    // again.
    String r(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(r.data(), r.size(), directive.c_str(), value);
    r.resize(static_cast<std::size_t>(n));
    return r;
}

}  // namespace

// Copies plain text and hands each directive the next argument in order; arguments left over are
// ignored. For "%6.3s" with "abcdef", the precision cuts the text to "abc" and the width pads it
// to "   abc".
String Format(std::string_view format, std::initializer_list<TVarRec> args) {
    auto bad = [&] { return EConvertError("Format '" + String(format) + "' invalid or incompatible with argument"); };
    String out;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') { out += c; continue; }
        if (i + 1 < format.size() && format[i + 1] == '%') { out += '%'; ++i; continue; }
        // %[-][width][.prec]type; width and precision are at most 9 digits each.
        size_t j = i + 1;
        String directive = "%";
        bool left = false;
        if (j < format.size() && format[j] == '-') { left = true; directive += format[j++]; }
        size_t width = 0, prec = 0;
        bool hasPrec = false;
        auto digits = [&](size_t& value) {
            size_t k = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
                // Nine digits at most keep width and precision within an int, which is what
                // snprintf reads them into.
                if (++k > 9) throw bad();
                value = value * 10 + size_t(format[j] - '0');
                directive += format[j++];
            }
        };
        digits(width);
        if (j < format.size() && format[j] == '.') {
            hasPrec = true;
            directive += format[j++];
            digits(prec);
        }
        // Covers a format that ends inside a directive and one with more directives than
        // arguments. It must come before format[j] and *arg are read.
        if (j >= format.size() || arg == args.end()) throw bad();
        char type = format[j];
        const TVarRec& a = *arg++;
        switch (type) {
        case 's': case 'S': {
            if (!std::holds_alternative<String>(a)) throw bad();
            // Width and precision count bytes.
            String body = std::get<String>(a);
            if (hasPrec && body.size() > prec) body.resize(prec);
            if (body.size() < width) {
                if (left) body.append(width - body.size(), ' ');
                else body.insert(0, width - body.size(), ' ');
            }
            out += body;
            break;
        }
        case 'd': case 'D': case 'u': case 'U': case 'x': case 'X': {
            if (!std::holds_alternative<long long>(a)) throw bad();
            out += printfValue(directive + (type == 'x' ? "llx" : type == 'X' ? "llX" : (type == 'u' || type == 'U') ? "llu" : "lld"),
                               std::get<long long>(a));
            break;
        }
        case 'f': case 'g': case 'e': case 'F': case 'G': case 'E': {
            double v;
            if (std::holds_alternative<double>(a)) v = std::get<double>(a);
            else if (std::holds_alternative<long long>(a)) v = double(std::get<long long>(a));
            else throw bad();
            // Setting bit 0x20 lower-cases the letter, so %E and %G print the same as %e and %g.
            // Integers are accepted here and widened to double, while %d does not take a double.
            out += printfValue(directive + char(type | 0x20), v);
            break;
        }
        default:
            throw bad();
        }
        // j is at the type letter, and the loop's ++i then steps past it.
        i = j;
    }
    return out;
}

void FmtStr(String& Result, std::string_view format, std::initializer_list<TVarRec> args) {
    // Result is assigned only once formatting has succeeded, so it keeps its value when Format
    // throws, and format may even view Result itself.
    Result = Format(format, args);
}

// False also when stat fails for another reason, such as a folder on the way that may not be
// searched. FIFOs, devices and sockets count as files here, though ReadRegularFile refuses them.
bool FileExists(const String& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

String ReadWholeFile(const String& fileName) {
    // The bytes and what is made of them (lines, components) live side by
    // side for a moment: a file takes at most half of what is free.
    return ReadRegularFile(fileName, AvailableMemory() / 2);
}

String FileKindOf(unsigned Mode) {
    if (S_ISREG(Mode)) return String();
    if (S_ISDIR(Mode)) return "it is a folder";
    if (S_ISFIFO(Mode)) return "it is a FIFO (named pipe), not a regular file";
    if (S_ISCHR(Mode) || S_ISBLK(Mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(Mode)) return "it is a socket, not a regular file";
    if (S_ISLNK(Mode)) return "it is a symbolic link";
    return "it is not a regular file";
}

std::uint64_t AvailableMemory() {
    // Stays at this maximum, meaning no known bound, when neither /proc/meminfo nor a process
    // limit gives a figure.
    std::uint64_t avail = UINT64_MAX;
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                avail = kb * 1024ULL;
                break;
            }
        }
        std::fclose(f);
    }
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit lim {};
        if (::getrlimit(resource, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
            avail = std::min<std::uint64_t>(avail, lim.rlim_cur);
    }
    return avail;
}

String ReadRegularFile(const String& fileName, std::uint64_t MaxBytes) {
    // Always throws, so the descriptor has to be closed before each call made once the file is
    // open.
    auto fail = [&](const String& why) -> void { throw EInOutError("Cannot open file \"" + fileName + "\": " + why); };
    // Not blocking: opening a FIFO would otherwise wait for a writer.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A socket cannot be opened at all: say what it is rather than why not.
        int err = errno;
        struct stat st;
        String kind = ::stat(fileName.c_str(), &st) == 0 ? FileKindOf(st.st_mode) : String();
        fail(kind.empty() ? String(std::strerror(err)) : kind);
    }
    struct stat st;
    // Asks about the open descriptor and not the name, so the kind and size belong to the file
    // that will be read even if the name is pointed elsewhere meanwhile.
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        fail(std::strerror(err));
    }
    if (String kind = FileKindOf(st.st_mode); !kind.empty()) {
        ::close(fd);
        fail(kind);
    }
    if (static_cast<std::uint64_t>(st.st_size) > MaxBytes) {
        ::close(fd);
        fail(Format("it is too large (%d MiB, more than the %d MiB it may take)",
                    {static_cast<long long>(st.st_size >> 20), static_cast<long long>(MaxBytes >> 20)}));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    String data;
    try {
        data.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        fail("there is not enough memory to hold it");
    }
    // The size it had is read in place; whatever it has grown by since (or
    // a file that tells no size) is taken on up to the limit.
    std::size_t have = 0;
    for (;;) {
        char more[65536];
        // Once the expected size is filled, reads go to a side buffer, so the end of the file is
        // noticed without growing data. A file of 10 bytes that gains 5 is read as 10, then 5
        // appended, then 0, which ends the loop. A reported size of 0 takes this path from the
        // start.
        const bool full = have == data.size();
        ssize_t n = full ? ::read(fd, more, sizeof more) : ::read(fd, data.data() + have, data.size() - have);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw EInOutError("Cannot read file \"" + fileName + "\": " + std::strerror(err));
        }
        if (full) {
            // Checked before appending, so data never exceeds MaxBytes.
            if (data.size() + static_cast<std::size_t>(n) > MaxBytes) {
                ::close(fd);
                fail("it grew too large while it was read");
            }
            data.append(more, static_cast<std::size_t>(n));
        }
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trims the unread tail when the file shrank after its size was taken.
    data.resize(have);
    return data;
}

String ExtractFileName(const String& path) {
    size_t p = path.rfind(PathDelim);
    return p == String::npos ? path : path.substr(p + 1);
}

// Keeps the separator, so this result followed by ExtractFileName gives the original path back.
// Without a separator it is empty.
String ExtractFilePath(const String& path) {
    size_t p = path.rfind(PathDelim);
    return p == String::npos ? String() : path.substr(0, p + 1);
}

String ExtractFileExt(const String& path) {
    // Searching the name alone keeps a dot in a folder from counting: "/a.d/file" has no
    // extension. The last dot decides, so "x.tar.gz" gives ".gz", and ".profile" is all extension.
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
    // The seed has already advanced by now, so a call with an empty range still uses up one draw.
    if (range <= 0) return 0;
    // Scales the seed as a fraction of 2^32: a seed of 0x80000000 with range 10 gives 5. The
    // result stays below range because the seed is below 2^32.
    return static_cast<int>((static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint32_t>(range)) >> 32);
}

// The base class is initialised first, so the message is composed from file and what before they
// are moved into the fields. An empty file shows as <form> in the message only; FileName() still
// returns it empty.
EFormFileError::EFormFileError(String file, std::int64_t line, std::int64_t column, String what)
    : Exception((file.empty() ? String("<form>") : file) + ":" + std::to_string(line) + ":" +
                std::to_string(column) + ": " + what),
      FFile(std::move(file)), FLine(line), FColumn(column), FReason(std::move(what)) {}

}  // namespace vcl
