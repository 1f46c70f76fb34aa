#pragma once
// The run-time library: strings, formatting, files, the pseudo-random
// generator and the exception hierarchy.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vcl {

// 8-bit text; lengths and comparisons count bytes.
using String = std::string;

// Folds only the ASCII letters a-z (A-Z for LowerCase); every other byte stays.
String UpperCase(std::string_view s);
String LowerCase(std::string_view s);
// Equal ignoring the case of ASCII letters.
inline bool SameText(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        // Only a letter and its other case differ in bit 5 alone.
        unsigned char lower = static_cast<unsigned char>(x | 0x20);
        if ((x ^ y) != 0x20 || lower < 'a' || lower > 'z') return false;
    }
    return true;
}
// Letters, digits and underscores, not starting with a digit.
bool IsValidIdent(std::string_view s);

// UTF-8. Well-formed means no overlong forms, no surrogates and nothing
// above U+10FFFF.
bool IsUtf8(std::string_view s);
// The well-formed sequence that starts at s[i]: its length (0 when none
// starts there) and its code point.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp);
void AppendUtf8(String& out, char32_t c);
// CR LF and lone CR become LF, in place, after the first Skip bytes are
// dropped (a byte order mark): the text only shrinks, so nothing is copied.
void NormalizeLineBreaks(String& s, std::size_t Skip = 0);

// Hash and equality that ignore the case of ASCII letters, as SameText does:
// for maps keyed by identifiers, looked up by a string_view without a copy.
struct TextHash {
    using is_transparent = void;
    // Deliberately not noexcept: the standard library then keeps each key's
    // hash with it instead of hashing again while it walks a bucket.
    std::size_t operator()(std::string_view s) const;
};
struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return SameText(a, b); }
};

// One argument of Format: a string, an integer or a floating-point number.
using TVarRec = std::variant<String, long long, double>;

// printf-style formatting with the class library's directives:
// %s, %d, %u, %x, %f, %g, %e, %%, with optional width, precision and '-'.
// A directive that does not fit its argument raises EConvertError.
String Format(std::string_view format, std::initializer_list<TVarRec> args);
void FmtStr(String& Result, std::string_view format, std::initializer_list<TVarRec> args);
// Zeroes every byte a string holds (its spare room included) where the
// compiler cannot drop the stores, and empties it: for secrets such as a
// typed password once they have been checked.
void WipeString(String& s) noexcept;

String IntToStr(long long value);
long long StrToInt(std::string_view s);  // raises EConvertError

// True for an existing file that is not a folder (links are followed).
bool FileExists(const String& path);
bool DirectoryExists(const String& path);
// The whole content of a regular file (or of the one a link names), as
// ReadRegularFile reads it, of at most half the memory still free: a FIFO,
// a device, a socket, a folder or a file too large for memory raises
// EInOutError naming the file and why, without waiting.
String ReadWholeFile(const String& fileName);
// The whole content of a regular file (or of the one a link names), of at
// most MaxBytes. Never waits: a FIFO, a device, a socket or a folder is
// refused without being read, as is a file larger than MaxBytes. Raises
// EInOutError naming the file and why.
String ReadRegularFile(const String& fileName, std::uint64_t MaxBytes);
// What a file of this mode is, in words ("a FIFO", "a device", ...), or
// empty for a regular file.
String FileKindOf(unsigned Mode);
// The memory this process can still take, in bytes: what the system has
// available, less nothing for swap, bounded by the process's own limits.
std::uint64_t AvailableMemory();
String ExtractFileName(const String& path);
String ExtractFilePath(const String& path);  // with the trailing separator
String ExtractFileExt(const String& path);   // with the dot, or empty
constexpr char PathDelim = '/';

// The process-wide pseudo-random generator. The library never seeds it, so a
// program draws the same sequence each run unless it calls Randomize or sets
// RandSeed.
extern std::uint32_t RandSeed;
void Randomize();
// A number in 0 .. range-1 (0 when range <= 0), uniform over the range.
int RandInt(int range);

// ---- exceptions ----

class Exception : public std::exception {
public:
    explicit Exception(String message) : FMessage(std::move(message)) {}
    const String& Message() const { return FMessage; }
    void SetMessage(String m) { FMessage = std::move(m); }
    const char* what() const noexcept override { return FMessage.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }

private:
    String FMessage;
};

#define VCL_EXCEPTION(Name, Base)                                    \
    class Name : public Base {                                       \
    public:                                                          \
        using Base::Base;                                            \
        const char* ClassName() const override { return #Name; }     \
    }

VCL_EXCEPTION(EConvertError, Exception);
VCL_EXCEPTION(EInvalidCast, Exception);
VCL_EXCEPTION(EInvalidOperation, Exception);
VCL_EXCEPTION(EInOutError, Exception);
VCL_EXCEPTION(EComponentError, Exception);
VCL_EXCEPTION(EListError, Exception);
VCL_EXCEPTION(ERangeError, Exception);
VCL_EXCEPTION(EOutOfResources, Exception);
VCL_EXCEPTION(EDatabaseError, Exception);
VCL_EXCEPTION(EPrinter, Exception);

// A form file that cannot be read: where, and what was expected there.
class EFormFileError : public Exception {
public:
    EFormFileError(String file, std::int64_t line, std::int64_t column, String what);
    const String& FileName() const { return FFile; }
    std::int64_t Line() const { return FLine; }
    std::int64_t Column() const { return FColumn; }
    // The bare reason, without the position prefix of Message().
    const String& Reason() const { return FReason; }
    const char* ClassName() const override { return "EFormFileError"; }

private:
    String FFile;
    std::int64_t FLine;
    std::int64_t FColumn;
    String FReason;
};

}  // namespace vcl
