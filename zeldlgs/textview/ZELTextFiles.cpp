#include "ZELTextFiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The byte order marks, longest first where one begins another.
struct Mark {
    TTextEncoding encoding;
    std::string_view bytes;
};
constexpr Mark kMarks[] = {
    {teUTF8, {"\xEF\xBB\xBF", 3}},          {teUTF32LE, {"\xFF\xFE\x00\x00", 4}}, {teUTF32BE, {"\x00\x00\xFE\xFF", 4}},
    {teUTF16LE, {"\xFF\xFE", 2}},           {teUTF16BE, {"\xFE\xFF", 2}},
};

std::string_view MarkOf(TTextEncoding e) {
    for (const Mark& m : kMarks)
        if (m.encoding == e) return m.bytes;
    return {};
}

int UnitSize(TTextEncoding e) { return e == teUTF16LE || e == teUTF16BE ? 2 : e == teUTF32LE || e == teUTF32BE ? 4 : 1; }
bool BigEndian(TTextEncoding e) { return e == teUTF16BE || e == teUTF32BE; }

// UTF-16 or UTF-32 after its mark, as UTF-8; false when a unit is not a
// character (a lone surrogate, a value past U+10FFFF) or the bytes end
// inside a unit: the file is then not what its mark says.
bool DecodeWide(std::string_view s, TTextEncoding e, String& out) {
    const std::size_t size = static_cast<std::size_t>(UnitSize(e));
    if (s.size() % size != 0) return false;
    const bool big = BigEndian(e);
    auto unit = [&](std::size_t i) {
        char32_t v = 0;
        for (std::size_t k = 0; k < size; ++k) {
            auto b = static_cast<unsigned char>(s[i + (big ? k : size - 1 - k)]);
            v = v << 8 | b;
        }
        return v;
    };
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); i += size) {
        char32_t c = unit(i);
        if (size == 2 && c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= s.size()) return false;
            char32_t lo = unit(i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            return false;
        }
        vcl::AppendUtf8(out, c);
    }
    return true;
}

void PutWide(String& out, char32_t c, TTextEncoding e) {
    auto put = [&](char32_t v, int size) {
        for (int k = 0; k < size; ++k) {
            int shift = 8 * (BigEndian(e) ? size - 1 - k : k);
            out += static_cast<char>((v >> shift) & 0xFF);
        }
    };
    if (UnitSize(e) == 4) return put(c, 4);
    if (c < 0x10000) return put(c, 2);
    c -= 0x10000;
    put(0xD800 + (c >> 10), 2);
    put(0xDC00 + (c & 0x3FF), 2);
}

// Windows-1252 only for a file that is plainly 8-bit: its bytes that are
// not UTF-8 outnumber its well-formed multi-byte sequences.
bool PlainlyEightBit(std::string_view s) {
    std::size_t stray = 0, multi = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        if (std::size_t len = vcl::DecodeUtf8(s, i, cp)) {
            ++multi;
            i += len;
        } else {
            ++stray;
            ++i;
        }
    }
    return stray > multi;
}

// CR LF, CR and LF all become LF, in place from Skip on (the bytes before
// it are dropped); each line break's kind goes to Tags, and the first one
// becomes the format's.
void TakeLineBreaks(String& s, std::size_t Skip, TTextFormat& Format, TBreakTags* Tags) {
    const bool anyCr = std::memchr(s.data() + Skip, '\r', s.size() - Skip) != nullptr;
    if (!anyCr) {
        if (Skip > 0) s.erase(0, Skip);
        return;  // LF only, the format's default
    }
    bool first = true;
    std::size_t breaks = 0;
    std::size_t w = 0;
    const std::size_t n = s.size();
    for (std::size_t r = Skip; r < n; ++r) {
        char c = s[r];
        if (c != '\r' && c != '\n') {
            s[w++] = c;
            continue;
        }
        TLineBreak kind = lbLF;
        if (c == '\r') {
            kind = r + 1 < n && s[r + 1] == '\n' ? lbCRLF : lbCR;
            if (kind == lbCRLF) ++r;
        }
        s[w++] = '\n';
        if (first) {
            Format.LineBreak = kind;
            first = false;
        }
        if (Tags) {
            if (kind != Format.LineBreak && Tags->empty()) Tags->assign(breaks, 0);
            if (!Tags->empty() || kind != Format.LineBreak)
                Tags->push_back(kind == Format.LineBreak ? 0 : static_cast<std::uint8_t>(1 + kind));
        }
        ++breaks;
    }
    s.resize(w);
}

const char* BreakOf(TLineBreak b) { return b == lbCRLF ? "\r\n" : b == lbCR ? "\r" : "\n"; }

[[noreturn]] void SaveFailed(const String& FileName, const String& why) {
    throw vcl::EInOutError("Cannot save file \"" + FileName + "\": " + why);
}

[[noreturn]] void SaveError(const String& FileName, int err) { SaveFailed(FileName, std::strerror(err)); }

bool WriteAll(int fd, std::string_view bytes, off_t at = -1) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = at < 0 ? ::write(fd, p, left) : ::pwrite(fd, p, left, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        if (at >= 0) at += n;
    }
    return true;
}

// The file that a name finally stands for, following symbolic links.
struct Target {
    String path;
    bool exists = false;
    struct stat st {};
};

Target Resolve(const String& FileName) {
    Target t;
    t.path = FileName;
    for (int hops = 0;; ++hops) {
        if (::lstat(t.path.c_str(), &t.st) != 0) {
            // A new file, or the one a dangling link names: it is created.
            if (errno == ENOENT) return t;
            SaveError(FileName, errno);
        }
        if (!S_ISLNK(t.st.st_mode)) {
            if (String kind = vcl::FileKindOf(t.st.st_mode); !kind.empty()) SaveFailed(FileName, kind);
            t.exists = true;
            return t;
        }
        if (hops >= 40) SaveFailed(FileName, "it is a symbolic link that loops");
        String to(static_cast<std::size_t>(t.st.st_size > 0 ? t.st.st_size : PATH_MAX), '\0');
        ssize_t n = ::readlink(t.path.c_str(), to.data(), to.size());
        if (n < 0) SaveError(FileName, errno);
        to.resize(static_cast<std::size_t>(n));
        t.path = !to.empty() && to[0] == '/' ? to : vcl::ExtractFilePath(t.path) + to;
    }
}

// SIGXFSZ held back while a file is written, so that passing the file size
// limit fails the write (EFBIG) instead of killing the program; a signal
// raised meanwhile is taken away before the mask is given back.
class FileSizeSignalBlock {
public:
    FileSizeSignalBlock() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &s, &FOld);
    }
    ~FileSizeSignalBlock() {
        sigset_t pending;
        if (!sigismember(&FOld, SIGXFSZ) && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
            sigset_t s;
            sigemptyset(&s);
            sigaddset(&s, SIGXFSZ);
            const timespec now{0, 0};
            sigtimedwait(&s, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
    FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;

private:
    sigset_t FOld;
};

TSaveWay gLastWay = swReplaced;

// Writes the file over its old bytes, which are kept until the new ones are
// on disk and put back when that fails.
void WriteInPlace(const String& FileName, const Target& t, std::string_view Bytes) {
    int fd = ::open(t.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) SaveError(FileName, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SaveFailed(FileName, "it is no longer a regular file");
    }
    String old(static_cast<std::size_t>(st.st_size), '\0');
    for (std::size_t have = 0; have < old.size();) {
        ssize_t n = ::pread(fd, old.data() + have, old.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            SaveFailed(FileName, "its folder takes no new file, and its old content cannot be kept to write it in place (" +
                                     String(std::strerror(err)) + ")");
        }
        have += static_cast<std::size_t>(n);
    }
    bool ok = WriteAll(fd, Bytes, 0) && ::ftruncate(fd, static_cast<off_t>(Bytes.size())) == 0 && ::fsync(fd) == 0;
    if (ok) {
        ok = ::close(fd) == 0;
        if (ok) return;
        SaveError(FileName, errno);
    }
    const int err = errno;
    const bool back = WriteAll(fd, old, 0) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    SaveFailed(FileName, String(std::strerror(err)) +
                             (back ? " (written in place; the old content was put back)"
                                   : " (written in place; the old content could not be put back)"));
}

}  // namespace

const char* EncodingName(TTextEncoding Encoding) {
    switch (Encoding) {
    case teUTF8: return "UTF-8";
    case teWindows1252: return "Windows-1252";
    case teUTF16LE: return "UTF-16 LE";
    case teUTF16BE: return "UTF-16 BE";
    case teUTF32LE: return "UTF-32 LE";
    case teUTF32BE: return "UTF-32 BE";
    }
    return "";
}

const char* LineBreakName(TLineBreak LineBreak) {
    return LineBreak == lbCRLF ? "CR LF" : LineBreak == lbCR ? "CR" : "LF";
}

String Decode(String Bytes, TTextFormat& Format, TBreakTags* Tags) {
    Format = TTextFormat{};
    if (Tags) Tags->clear();
    std::size_t skip = 0;
    String text;
    bool done = false;
    for (const Mark& m : kMarks) {
        if (!StartsWith(Bytes, m.bytes)) continue;
        if (m.encoding == teUTF8) {
            Format.ByteOrderMark = true;
            skip = 3;
            break;
        }
        // A mark that the rest does not bear out is only bytes.
        String wide;
        if (DecodeWide(std::string_view(Bytes).substr(m.bytes.size()), m.encoding, wide)) {
            Format.Encoding = m.encoding;
            Format.ByteOrderMark = true;
            text = std::move(wide);
            done = true;
            break;
        }
    }
    if (!done) {
        const std::string_view body = std::string_view(Bytes).substr(skip);
        if (!vcl::IsUtf8(body) && PlainlyEightBit(body)) {
            // An 8-bit file has no byte order mark: those bytes are characters too.
            Format.Encoding = teWindows1252;
            Format.ByteOrderMark = false;
            const std::string_view all = Bytes;
            text.reserve(body.size() + body.size() / 4);
            for (char c : all) vcl::AppendUtf8(text, CharOf1252(static_cast<unsigned char>(c)));
        } else {
            // UTF-8, any byte that is not kept as it stands.
            text = std::move(Bytes);
            TakeLineBreaks(text, skip, Format, Tags);
            Format.NewText = text.empty();
            return text;
        }
    }
    TakeLineBreaks(text, 0, Format, Tags);
    Format.NewText = text.empty();
    return text;
}

bool CanEncode(std::string_view Text, TTextEncoding Encoding) {
    if (Encoding == teUTF8) return true;
    if (Encoding != teWindows1252) return vcl::IsUtf8(Text);
    for (std::size_t i = 0; i < Text.size();) {
        char32_t cp;
        std::size_t len = static_cast<unsigned char>(Text[i]) < 0x80 ? 1 : vcl::DecodeUtf8(Text, i, cp);
        if (len > 1 && ByteOf1252(cp) < 0) return false;
        i += std::max<std::size_t>(len, 1);
    }
    return true;
}

String Encode(std::string_view Text, const TTextFormat& Format, const TBreakTags& Tags) {
    const TTextEncoding enc = Format.Encoding;
    const bool finalBreak = Format.NewText && !Text.empty() && Text.back() != '\n';
    String out;
    out.reserve(Text.size() * static_cast<std::size_t>(UnitSize(enc)) + 8);
    if (Format.ByteOrderMark) out.append(MarkOf(enc));
    if (enc == teUTF8 && Format.LineBreak == lbLF && Tags.empty()) {
        out.append(Text);
        if (finalBreak) out += '\n';
        return out;
    }
    auto content = [&](std::string_view run) {
        if (enc == teUTF8) return void(out.append(run));
        for (std::size_t i = 0; i < run.size();) {
            auto b = static_cast<unsigned char>(run[i]);
            char32_t cp = b;
            std::size_t len = b < 0x80 ? 1 : vcl::DecodeUtf8(run, i, cp);
            if (enc == teWindows1252) {
                // A byte that is not UTF-8 is written as it is.
                int byte = len == 0 ? b : ByteOf1252(cp);
                if (byte < 0)
                    throw vcl::EConvertError(vcl::Format("Character U+%x has no Windows-1252 code", {(long long)cp}));
                out += static_cast<char>(byte);
            } else {
                if (len == 0)
                    throw vcl::EConvertError(vcl::Format("Byte %x is not UTF-8 and has no %s form",
                                                         {(long long)b, String(EncodingName(enc))}));
                PutWide(out, cp, enc);
            }
            i += std::max<std::size_t>(len, 1);
        }
    };
    auto lineBreak = [&](TLineBreak kind) {
        if (UnitSize(enc) == 1) return void(out += BreakOf(kind));
        for (const char* p = BreakOf(kind); *p; ++p) PutWide(out, static_cast<unsigned char>(*p), enc);
    };
    std::size_t i = 0, nth = 0;
    while (i <= Text.size()) {
        std::size_t lf = Text.find('\n', i);
        if (lf == std::string_view::npos) {
            content(Text.substr(i));
            break;
        }
        content(Text.substr(i, lf - i));
        const std::uint8_t tag = nth < Tags.size() ? Tags[nth] : 0;
        lineBreak(tag == 0 ? Format.LineBreak : static_cast<TLineBreak>(tag - 1));
        ++nth;
        i = lf + 1;
    }
    if (finalBreak) lineBreak(Format.LineBreak);
    return out;
}

String LoadFile(const String& FileName, TTextFormat& Format, TBreakTags* Tags) {
    // The bytes, the text made of them and the editor's copy live side by
    // side for a moment: a file takes at most a third of what is free.
    const std::uint64_t limit = std::min<std::uint64_t>(vcl::AvailableMemory() / 3, INT_MAX);
    return Decode(vcl::ReadRegularFile(FileName, limit), Format, Tags);
}

TSaveWay LastSaveWay() { return gLastWay; }

void WriteFileSafely(const String& FileName, std::string_view Bytes) {
    const Target t = Resolve(FileName);
    // A write-protected file stays protected, although its folder would let us replace it.
    if (t.exists && ::access(t.path.c_str(), W_OK) != 0) SaveError(FileName, errno);
    FileSizeSignalBlock noSignal;

    const String dir = vcl::ExtractFilePath(t.path);
    const String base = vcl::ExtractFileName(t.path);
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
        if (fd >= 0 || errno == EEXIST) continue;
        // A folder that takes no new file: an existing file is written in place.
        if ((errno == EACCES || errno == EPERM) && t.exists) {
            WriteInPlace(FileName, t, Bytes);
            gLastWay = swInPlace;
            return;
        }
        SaveError(FileName, errno);
    }
    if (fd < 0) SaveError(FileName, EEXIST);

    bool ok = WriteAll(fd, Bytes);
    int err = errno;
    if (ok && t.exists) {
        ok = ::fchmod(fd, t.st.st_mode & 07777) == 0;
        err = errno;
        if (ok && ::fchown(fd, t.st.st_uid, t.st.st_gid) != 0) {
            // Only root, or the owner within their own groups, can keep the owner:
            // otherwise the new file is ours, with the old one's permissions.
        }
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), t.path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SaveError(FileName, err);
    }
    gLastWay = swReplaced;
    // The new name itself reaches the disk with the folder.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace ZELTextFiles
