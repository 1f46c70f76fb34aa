#include "ZELTextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace ZELTextFiles {

namespace {

using vcl::String;

// The characters of Windows-1252's bytes 0x80 to 0x9F; its five unassigned
// bytes keep the control character of the same code, so every byte reads
// as a character and writes back as itself.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CharOf1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : b; }

// The Windows-1252 byte of a character, or -1 when it has none.
int ByteOf1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c) return 0x80 + i;
    return -1;
}

// The character at s[i], advancing i past it; a byte that starts no
// well-formed sequence is one Windows-1252 character.
char32_t NextChar(std::string_view s, std::size_t& i) {
    char32_t cp;
    if (std::size_t len = vcl::DecodeUtf8(s, i, cp)) {
        i += len;
        return cp;
    }
    return CharOf1252(static_cast<unsigned char>(s[i++]));
}

const char* BreakOf(TLineBreak b) { return b == lbCRLF ? "\r\n" : b == lbCR ? "\r" : "\n"; }

[[noreturn]] void SaveError(const String& FileName, int err) {
    throw vcl::EInOutError("Cannot save file \"" + FileName + "\": " + std::strerror(err));
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

String Decode(String Bytes, TTextFormat& Format) {
    Format = TTextFormat{};
    std::size_t start = 0;
    bool utf8;
    if (Bytes.size() >= 3 && Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 && vcl::IsUtf8(std::string_view(Bytes).substr(3))) {
        Format.ByteOrderMark = true;
        start = 3;
        utf8 = true;
    } else {
        utf8 = vcl::IsUtf8(Bytes);
    }
    if (!utf8) Format.Encoding = teWindows1252;

    const char* d = Bytes.data() + start;
    const std::size_t n = Bytes.size() - start;
    const void* cr = std::memchr(d, '\r', n);
    const std::size_t firstCr = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - d) : n;
    // The first line break decides: an LF before the first CR, else what the CR starts.
    if (!std::memchr(d, '\n', firstCr) && cr)
        Format.LineBreak = firstCr + 1 < n && d[firstCr + 1] == '\n' ? lbCRLF : lbCR;
    const bool endsWithBreak = n > 0 && (d[n - 1] == '\n' || d[n - 1] == '\r');
    Format.LastLine = n == 0 ? llBreakUnlessEmpty : endsWithBreak ? llBreak : llOpen;

    String text;
    if (utf8) {
        if (cr || start > 0) vcl::NormalizeLineBreaks(Bytes, start);
        text = std::move(Bytes);
    } else {
        std::size_t high = 0;
        for (char c : Bytes) high += static_cast<unsigned char>(c) >= 0x80;
        text.reserve(Bytes.size() + 2 * high);
        for (std::size_t i = 0; i < Bytes.size(); ++i) {
            auto c = static_cast<unsigned char>(Bytes[i]);
            if (c == '\r') {
                text += '\n';
                if (i + 1 < Bytes.size() && Bytes[i + 1] == '\n') ++i;
            } else {
                vcl::AppendUtf8(text, CharOf1252(c));
            }
        }
    }
    if (endsWithBreak) text.pop_back();
    return text;
}

bool CanEncode(std::string_view Text, TTextEncoding Encoding) {
    if (Encoding == teUTF8) return true;
    for (std::size_t i = 0; i < Text.size();) {
        if (static_cast<unsigned char>(Text[i]) < 0x80) {
            ++i;
            continue;
        }
        if (ByteOf1252(NextChar(Text, i)) < 0) return false;
    }
    return true;
}

String Encode(std::string_view Text, const TTextFormat& Format) {
    const char* brk = BreakOf(Format.LineBreak);
    const bool finalBreak = Format.LastLine == llBreak || (Format.LastLine == llBreakUnlessEmpty && !Text.empty());
    String out;
    if (Format.Encoding == teUTF8 && vcl::IsUtf8(Text)) {
        // Whole runs between line breaks: the common case, and the fast one.
        std::size_t breaks = 0;
        if (Format.LineBreak == lbCRLF)
            for (char c : Text) breaks += c == '\n';
        out.reserve(3 + Text.size() + breaks + 2);
        if (Format.ByteOrderMark) out += "\xEF\xBB\xBF";
        if (Format.LineBreak == lbLF) {
            out.append(Text);
        } else {
            std::size_t i = 0;
            while (i < Text.size()) {
                std::size_t lf = Text.find('\n', i);
                if (lf == std::string_view::npos) lf = Text.size();
                out.append(Text.substr(i, lf - i));
                if (lf < Text.size()) out += brk;
                i = lf + 1;
            }
        }
    } else {
        out.reserve(Text.size() + 8);
        if (Format.Encoding == teUTF8 && Format.ByteOrderMark) out += "\xEF\xBB\xBF";
        for (std::size_t i = 0; i < Text.size();) {
            if (Text[i] == '\n') {
                out += brk;
                ++i;
                continue;
            }
            char32_t c = NextChar(Text, i);
            if (Format.Encoding == teUTF8) {
                vcl::AppendUtf8(out, c);
            } else {
                int b = ByteOf1252(c);
                if (b < 0) throw vcl::EConvertError(vcl::Format("Character U+%x has no Windows-1252 code", {(long long)c}));
                out += static_cast<char>(b);
            }
        }
    }
    if (finalBreak) out += brk;
    return out;
}

String LoadFile(const String& FileName, TTextFormat& Format) { return Decode(vcl::ReadWholeFile(FileName), Format); }

void WriteFileSafely(const String& FileName, std::string_view Bytes) {
    // Through a symbolic link the file it names is replaced, and the link stays.
    String target = FileName;
    if (char* real = ::realpath(FileName.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw vcl::EInOutError("Cannot save file \"" + FileName + "\": it is a folder");
    // A write-protected file stays protected, although its folder would let us replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0) SaveError(FileName, errno);

    const String dir = vcl::ExtractFilePath(target);
    const String base = vcl::ExtractFileName(target);
    static std::mt19937 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    String temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        String tag;
        for (int i = 0; i < 8; ++i) tag += digits[random() % 36];
        temp = dir + "." + base + "." + tag + ".tmp";
        // A new file gets the permissions of any new file (0666 less the umask).
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) SaveError(FileName, errno);
    }
    if (fd < 0) SaveError(FileName, EEXIST);

    bool ok = WriteAll(fd, Bytes);
    if (ok && exists) {
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        if (ok && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only root, or the owner within their own groups, can keep the owner:
            // otherwise the new file is ours, with the old one's permissions.
        }
    }
    ok = ok && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SaveError(FileName, err);
    }
    // The new name itself reaches the disk with the folder.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace ZELTextFiles
